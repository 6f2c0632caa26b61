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

class SwitchAccessible : public PressableAccessible {
public:
    explicit SwitchAccessible(ControlledSwitch* control) : PressableAccessible(control, QAccessible::CheckBox, true) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return nameOf(widget(), control()->label());
        return PressableAccessible::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State state = PressableAccessible::state();
        state.checkable = true;
        state.checked = control()->isOn();
        return state;
    }

protected:
    void press() override { control()->click(); }

private:
    ControlledSwitch* control() const { return static_cast<ControlledSwitch*>(widget()); }
};

class SegmentAccessible : public PressableAccessible {
public:
    explicit SegmentAccessible(SegmentButton* segment)
        : PressableAccessible(segment, QAccessible::RadioButton, false) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return nameOf(widget(), segment()->title());
        return PressableAccessible::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State state = PressableAccessible::state();
        state.checkable = true;
        state.checked = segment()->isChecked();
        return state;
    }

protected:
    void press() override { segment()->click(); }

private:
    SegmentButton* segment() const { return static_cast<SegmentButton*>(widget()); }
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
        return new SwitchAccessible(static_cast<ControlledSwitch*>(object));
    if (className == QLatin1String("SegmentButton"))
        return new SegmentAccessible(static_cast<SegmentButton*>(object));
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
