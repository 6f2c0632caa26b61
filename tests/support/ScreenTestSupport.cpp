#include "support/ScreenTestSupport.h"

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

} // namespace ScreenTest
