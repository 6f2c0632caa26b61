#pragma once

#include <QDialog>

#include <optional>

class QLineEdit;

// The admin gate's PIN prompt "adminPINPrompt": "Quietkeep Authentication", the reason, the secure field
// "adminPINField", "Confirm" (Return) and "Cancel" (Escape). Window-modal on the window it is given, opened with
// open(); `answered` reports once: the PIN, or nothing when cancelled or closed otherwise.
class AdminPinDialog : public QDialog {
    Q_OBJECT
public:
    explicit AdminPinDialog(const QString& reason, QWidget* parent = nullptr);
    ~AdminPinDialog() override;

    void done(int result) override;

Q_SIGNALS:
    void answered(std::optional<QString> pin);

private:
    void answer(std::optional<QString> pin);

    QLineEdit* m_field;
    bool m_answered = false;
};

// Carries the answer of an AdminPinDialog to whoever awaits it, also when the dialog is gone by then.
class AdminPinAnswer : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void answered(std::optional<QString> pin);
};
