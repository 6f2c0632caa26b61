#pragma once

#include "ui/style/Palette.h"
#include "ui/style/WindowEdge.h"

#include <QString>

class KitButton;
class QDialog;
class QLabel;
class QVBoxLayout;

// The parts every sheet has: a sheet (attach() below) that deletes itself when closed, of a fixed width, its column
// with the sheet's padding and spacing starting with the bold title-3 title; the error line; and the trailing row
// of "Cancel" (reject, Escape) and the confirming button (accent, the dialog's default: Return).
//
// Child object names: "sheetTitle", "errorLabel", "cancelButton"; the confirming button gets `confirmName`.
namespace SheetFrame {

// Makes `sheet` a sheet of the window it is presented over (its parent's window): window-modal, without a title
// bar of its own (its heading names it; the window title, its name for taskbars and for a window manager that
// still draws a title bar, is set by the caller), an `edge` line round it, and centred over that window's content
// area whenever it shows and while that window moves or changes size. Its framed text fields get inner padding.
void attach(QDialog* sheet, ColorRef edge = ColorRef(&WindowEdge::defaultColour));

QVBoxLayout* frame(QDialog* sheet, const QString& objectName, const QString& title, int width, int padding,
                   int spacing);

// Caption text in the danger colour, wrapped; hidden until the sheet shows it.
QLabel* errorLabel(QDialog* sheet);

// Appends the button row to `column` and returns the confirming button; connect its clicked signal.
KitButton* addButtons(QVBoxLayout* column, QDialog* sheet, const QString& confirmTitle, const QString& confirmName);

} // namespace SheetFrame
