#include "support/ScreenTestSupport.h"

#include "ui/style/CardList.h"

#include <QAccessible>

namespace ScreenTest {

bool shows(const QWidget* widget) {
    return widget && widget->isVisibleTo(widget->window());
}

QStringList cardIds(const CardList* list, const QString& prefix) {
    QStringList ids;
    for (int row = 0; list && row < list->builtCount(); ++row) {
        if (list->cardAt(row)->isHidden())
            continue;
        const QString name = list->cardAt(row)->objectName();
        ids << (name.startsWith(prefix) ? name.mid(prefix.size()) : name);
    }
    return ids;
}

QString accessibleName(QWidget* widget) {
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(widget);
    return node ? node->text(QAccessible::Name) : QString();
}

QList<QWidget*> reachableControls(QWidget* root) {
    static const QList<QAccessible::Role> controls{QAccessible::PushButton,   QAccessible::Button,
                                                   QAccessible::CheckBox,     QAccessible::RadioButton,
                                                   QAccessible::EditableText, QAccessible::PageTab};
    QList<QWidget*> found;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(widget);
        if (shows(widget) && node && controls.contains(node->role()))
            found << widget;
    }
    return found;
}

} // namespace ScreenTest
