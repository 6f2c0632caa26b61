#include "support/ScreenTestSupport.h"

#include "support/X11TestSupport.h"
#include "ui/style/CardList.h"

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

bool click(const QWidget* widget) {
    if (!widget || !widget->isVisible())
        return false;
    const QPoint centre = widget->mapToGlobal(widget->rect().center());
    return X11Test::xdotoolWhileRunning({QStringLiteral("mousemove"), QString::number(centre.x()),
                                          QString::number(centre.y()), QStringLiteral("click"), QStringLiteral("1")});
}

bool typeText(const QString& text) {
    return X11Test::xdotoolWhileRunning(
        {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), text}, 30);
}

bool pressKeys(const QString& keys) {
    return X11Test::xdotoolWhileRunning({QStringLiteral("key"), keys});
}

} // namespace ScreenTest
