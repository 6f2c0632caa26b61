#pragma once

#include <QString>

class QWidget;

// The accessibility interfaces of the kit's painted controls (switch, segments, clickable cards, spinner), so
// each is in the accessibility tree with its name, role and state and can be pressed from there. Each control
// installs them when it is first built.
namespace KitAccessibility {

void install();

// The name of a painted control: its accessible name, else `visibleText`, else its tool tip (the help text of a
// control that shows only a symbol).
QString nameOf(const QWidget* widget, const QString& visibleText);

// Tells assistive technology that the checked state of `widget` changed.
void notifyCheckedChanged(QWidget* widget);

} // namespace KitAccessibility
