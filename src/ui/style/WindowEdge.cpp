#include "ui/style/WindowEdge.h"

#include "ui/style/AppTheme.h"
#include "ui/style/KitPainting.h"

#include <QEvent>
#include <QPainter>

QColor WindowEdge::defaultColour() {
    return AppThemeModes::isDarkAppearance() ? QColor::fromRgbF(1, 1, 1, 0.18f) : QColor::fromRgbF(0, 0, 0, 0.3f);
}

WindowEdge::WindowEdge(QWidget* window, ColorRef colour) : QWidget(window), m_colour(colour) {
    setObjectName(QStringLiteral("windowEdge"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(window->rect());
    window->installEventFilter(this);
}

bool WindowEdge::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        setGeometry(parentWidget()->rect());
        raise();
    }
    return false;
}

void WindowEdge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(QPen(m_colour.resolve(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

void WindowEdge::changeEvent(QEvent* event) {
    if (KitPainting::isAppearanceChange(event->type()))
        update();
    QWidget::changeEvent(event);
}
