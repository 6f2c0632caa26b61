#pragma once

#include "records/EncryptedVault.h"
#include "ui/style/CardFrame.h"

#include <optional>

class ElidedLabel;
class KitButton;
class Spinner;
class SymbolView;

// One vault's card on the folder vault screen: its state, capacity and space on disk, and its actions (a spinner in
// their place while the vault is busy). It asks for the actions through its signals; the screen performs them.
//
// Object name "vaultCard-<UUID>"; children "vaultIcon", "nameLabel", "stateLabel", "capacityLabel", "usageLabel",
// "spinner", "unlockButton", "openButton", "lockButton", "removeButton".
class VaultCard : public CardFrame {
    Q_OBJECT
public:
    explicit VaultCard(QWidget* parent = nullptr);

    struct State {
        EncryptedVault vault;
        QString mountPoint; // empty while locked
        bool busy = false;
        std::optional<QString> usage; // nothing until measured
    };
    void setState(const State& state);
    const EncryptedVault& vault() const { return m_state.vault; }
    const QString& mountPoint() const { return m_state.mountPoint; }

Q_SIGNALS:
    void unlockRequested();
    void openRequested();
    void lockRequested();
    void removeRequested();

private:
    State m_state;
    SymbolView* m_icon;
    ElidedLabel* m_name;
    ElidedLabel* m_stateText;
    ElidedLabel* m_capacity;
    ElidedLabel* m_usage;
    Spinner* m_spinner;
    KitButton* m_unlock;
    KitButton* m_open;
    KitButton* m_lock;
};
