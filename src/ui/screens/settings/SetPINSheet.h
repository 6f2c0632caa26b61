#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;

// The sheet that sets or replaces the program's PIN: two masked fields that must be equal and at least 4
// characters long (as the user sees them), saved through PINManager. `onSaved` runs once after a save, before the
// sheet closes. Both fields are emptied however the sheet closes. Opened window-modally with open(); it deletes
// itself when closed.
//
// Object name "setPINSheet"; children "pinField", "confirmField", "errorLabel", "cancelButton", "saveButton".
class SetPINSheet : public QDialog {
    Q_OBJECT
public:
    static constexpr int minimumLength = 4;

    SetPINSheet(std::function<void()> onSaved, QWidget* parent = nullptr);
    ~SetPINSheet() override;

    // The number of characters of `text` as the user perceives them (grapheme clusters).
    static int perceivedLength(const QString& text);

protected:
    void done(int result) override;

private:
    void save();
    void clearFields();

    std::function<void()> m_onSaved;
    QLineEdit* m_pin;
    QLineEdit* m_confirm;
    QLabel* m_error;
};
