// The activity screen, filled (one denied unlock with its intruder photo) and empty.
#include "Shot.h"

#include "store/VaultStore.h"
#include "ui/screens/activity/ActivityLogView.h"

#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

namespace {

// A stand-in snapshot in the shot's data folder.
QString writePhoto() {
    QImage photo(640, 480, QImage::Format_RGB32);
    QPainter painter(&photo);
    QLinearGradient shade(0, 0, 640, 480);
    shade.setColorAt(0, QColor(70, 62, 58));
    shade.setColorAt(1, QColor(160, 140, 120));
    painter.fillRect(photo.rect(), shade);
    painter.setBrush(QColor(220, 190, 160));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(320, 220), 110, 140);
    painter.end();
    const QString path = QDir(qEnvironmentVariable("XDG_DATA_HOME")).filePath(QStringLiteral("intruder-sample.jpg"));
    photo.save(path, "JPG");
    return path;
}

const Shot filled("activity", QSize(660, 540), [](ShotContext& context) {
    QList<AuditEvent> events = context.store.events();
    for (AuditEvent& event : events)
        if (event.kind == AuditEvent::Kind::appDenied)
            event.photoPath = writePhoto();
    context.store.setEvents(events);
    return new ActivityLogView(context.store);
});
const Shot empty("activity-empty", QSize(660, 540), [](ShotContext& context) {
    context.store.setEvents({});
    return new ActivityLogView(context.store);
});

} // namespace
