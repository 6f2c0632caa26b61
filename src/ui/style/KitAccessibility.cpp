#include "ui/style/KitAccessibility.h"

#include "ui/style/CardFrame.h"
#include "ui/style/ControlledSwitch.h"
#include "ui/style/SegmentedControl.h"
#include "ui/style/Spinner.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace KitAccessibility {

namespace {

// A painted control that can be pressed: the press (and, where it toggles, the toggle) action clicks it.
class PressableAccessible : public QAccessibleWidget {
public:
    PressableAccessible(QWidget* widget, QAccessible::Role role, bool toggles)
        : QAccessibleWidget(widget, role), m_toggles(toggles) {}

    QStringList actionNames() const override {
        if (!widget()->isEnabled())
            return {};
        QStringList names{pressAction()};
        if (m_toggles)
            names << toggleAction();
        return names;
    }

    void doAction(const QString& action) override {
        if (!widget()->isEnabled() || !actionNames().contains(action))
            return;
        press();
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

protected:
    virtual void press() = 0;

private:
    bool m_toggles;
};

// A painted button that shows a checked state: the switch (a check box) and a segment (a radio button).
class CheckableAccessible : public PressableAccessible {
public:
    using Label = QString (*)(const QAbstractButton*);
    using Checked = bool (*)(const QAbstractButton*);

    CheckableAccessible(QAbstractButton* button, QAccessible::Role role, bool toggles, Label label, Checked checked)
        : PressableAccessible(button, role, toggles), m_label(label), m_checked(checked) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return nameOf(widget(), m_label(button()));
        return PressableAccessible::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State state = PressableAccessible::state();
        state.checkable = true;
        state.checked = m_checked(button());
        return state;
    }

protected:
    void press() override { button()->click(); }

private:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }

    Label m_label;
    Checked m_checked;
};

// A card is a button while it is clickable, else a plain group of its children.
class CardAccessible : public PressableAccessible {
public:
    explicit CardAccessible(CardFrame* card) : PressableAccessible(card, QAccessible::Button, false) {}

    QAccessible::Role role() const override {
        return card()->isClickable() ? QAccessible::Button : QAccessible::Grouping;
    }

    QStringList actionNames() const override {
        return card()->isClickable() ? PressableAccessible::actionNames() : QStringList();
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return nameOf(widget(), QString());
        return PressableAccessible::text(t);
    }

protected:
    void press() override { Q_EMIT card()->clicked(); }

private:
    CardFrame* card() const { return static_cast<CardFrame*>(widget()); }
};

class SpinnerAccessible : public QAccessibleWidget {
public:
    explicit SpinnerAccessible(QWidget* spinner) : QAccessibleWidget(spinner, QAccessible::ProgressBar) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.busy = true;
        return state;
    }
};

QAccessibleInterface* factory(const QString& className, QObject* object) {
    if (className == QLatin1String("ControlledSwitch"))
        return new CheckableAccessible(
            static_cast<ControlledSwitch*>(object), QAccessible::CheckBox, true,
            [](const QAbstractButton* b) { return static_cast<const ControlledSwitch*>(b)->label(); },
            [](const QAbstractButton* b) { return static_cast<const ControlledSwitch*>(b)->isOn(); });
    if (className == QLatin1String("SegmentButton"))
        return new CheckableAccessible(
            static_cast<SegmentButton*>(object), QAccessible::RadioButton, false,
            [](const QAbstractButton* b) { return static_cast<const SegmentButton*>(b)->title(); },
            [](const QAbstractButton* b) { return b->isChecked(); });
    if (className == QLatin1String("CardFrame"))
        return new CardAccessible(static_cast<CardFrame*>(object));
    if (className == QLatin1String("Spinner"))
        return new SpinnerAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

void install() {
    static const bool installed = [] {
        QAccessible::installFactory(&factory);
        return true;
    }();
    Q_UNUSED(installed);
}

QString nameOf(const QWidget* widget, const QString& visibleText) {
    if (!widget->accessibleName().isEmpty())
        return widget->accessibleName();
    if (!visibleText.isEmpty())
        return visibleText;
    return widget->toolTip();
}

void notifyCheckedChanged(QWidget* widget) {
    if (!QAccessible::isActive())
        return;
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(widget, changed);
    QAccessible::updateAccessibility(&event);
}

} // namespace KitAccessibility
