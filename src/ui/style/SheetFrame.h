#pragma once

#include <QString>

class KitButton;
class QDialog;
class QLabel;
class QVBoxLayout;

// The parts every sheet has: a window-modal dialog that deletes itself when closed, of a fixed width, its column
// with the sheet's padding and spacing starting with the bold title-3 title; the error line; and the trailing row
// of "Cancel" (reject, Escape) and the confirming button (accent, the dialog's default: Return).
//
// Child object names: "sheetTitle", "errorLabel", "cancelButton"; the confirming button gets `confirmName`.
namespace SheetFrame {

QVBoxLayout* frame(QDialog* sheet, const QString& objectName, const QString& title, int width, int padding,
                   int spacing);

// Caption text in the danger colour, wrapped; hidden until the sheet shows it.
QLabel* errorLabel(QDialog* sheet);

// Appends the button row to `column` and returns the confirming button; connect its clicked signal.
KitButton* addButtons(QVBoxLayout* column, QDialog* sheet, const QString& confirmTitle, const QString& confirmName);

} // namespace SheetFrame
