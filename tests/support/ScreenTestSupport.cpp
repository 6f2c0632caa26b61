#include "support/ScreenTestSupport.h"

#include "ui/style/CardList.h"

#include <QProcess>
#include <QTest>

namespace ScreenTest {

bool shows(const QWidget* widget) {
    return widget && widget->isVisibleTo(widget->window());
}

QStringList cardIds(const CardList* list, const QString& prefix) {
    QStringList ids;
    for (int row = 0; list && row < list->builtCount(); ++row) {
        const QString name = list->cardAt(row)->objectName();
        ids << (name.startsWith(prefix) ? name.mid(prefix.size()) : name);
    }
    return ids;
}

bool xdotool(const QStringList& arguments, int seconds) {
    QProcess process;
    process.start(QStringLiteral("/usr/bin/timeout"),
                  QStringList{QStringLiteral("-s"), QStringLiteral("KILL"), QString::number(seconds),
                              QStringLiteral("/usr/bin/xdotool")} +
                      arguments);
    if (!process.waitForStarted(5000))
        return false;
    if (!QTest::qWaitFor([&process] { return process.state() == QProcess::NotRunning; }, (seconds + 2) * 1000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool click(const QWidget* widget) {
    if (!widget || !widget->isVisible())
        return false;
    const QPoint centre = widget->mapToGlobal(widget->rect().center());
    return xdotool({QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y()),
                    QStringLiteral("click"), QStringLiteral("1")});
}

} // namespace ScreenTest
