#pragma once

#include <QString>

class KitButton;
class QDialog;
class QLabel;
class QMessageBox;
class QVBoxLayout;
class QWidget;

// The look of the program's own alerts and authentication windows, in light and dark: the program's icon beside a
// bold title and the reason line, the window's content below them (a field, a status line), then the trailing row
// of kit buttons, inside the sheets' padding.
//
// Child object names: "alertIcon", "alertTitle"; the reason label keeps the name its window gives it.
namespace AlertLook {

// The windows' width: a reason of one sentence keeps its last word on its line.
constexpr int width = 420;

enum class Role { cancel, confirm, destructive };

// Lays `dialog` out with `title` and `reason` (an empty reason is hidden) and returns the column, below the title
// and the reason, to which the window adds its content.
QVBoxLayout* frame(QDialog* dialog, const QString& title, QLabel* reason);

// A caption line in the secondary colour, wrapped.
QLabel* reasonLabel(const QString& text, QWidget* parent);

// A kit button: bordered for `cancel`, prominent in the accent for `confirm`, in the danger colour for
// `destructive`. Not an automatic default button.
KitButton* button(const QString& title, Role role, QWidget* parent);

// Appends the trailing row of `buttons`, in order, to the dialog's layout.
void addButtonRow(QDialog* dialog, std::initializer_list<KitButton*> buttons);

// Gives a message box the same look: the program's icon, the title and reason fonts, the padding.
void apply(QMessageBox* box);

// A notice of the program ("sessionNotice"): `text` under the program's name, an "OK" button ("okButton") that
// Return and Escape press. It blocks no window and deletes itself when closed.
QMessageBox* notice(const QString& text);

} // namespace AlertLook
