#pragma once

#include <QDialog>
#include <QList>

class KitButton;
class QLabel;
class QLineEdit;
class SegmentedControl;
class VaultStore;

// The sheet that creates a folder vault: its name, maximum capacity and optional passphrase. "Create & Open" asks
// the store to create, record, mount and open the vault and closes the sheet when that succeeded; a failure is
// shown in the sheet, which keeps what was typed. A creation goes on when the sheet is closed meanwhile. Opened
// window-modally with open(); it deletes itself when closed.
//
// Object name "createVaultSheet"; children "nameField", "capacityControl", "passphraseField", "errorLabel",
// "cancelButton", "createButton".
class CreateVaultSheet : public QDialog {
    Q_OBJECT
public:
    // The capacities offered, in gigabytes, and the one chosen at first.
    static const QList<int>& sizeOptions();
    static constexpr int defaultSizeGB = 10;

    explicit CreateVaultSheet(VaultStore& store, QWidget* parent = nullptr);

    bool isCreating() const { return m_isCreating; }

protected:
    void done(int result) override;

private:
    void create();
    void showFailure(const QString& message);
    void updateCreateButton();

    VaultStore& m_store;
    QLineEdit* m_name;
    SegmentedControl* m_capacity;
    QLineEdit* m_passphrase;
    QLabel* m_error;
    KitButton* m_create;
    bool m_isCreating = false;
};
