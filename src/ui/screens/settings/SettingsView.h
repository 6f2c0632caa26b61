#pragma once

#include <QWidget>

class VaultStore;

// The settings screen: the store's settings, the PIN and the recovery-key backup. Built anew each time its section is
// selected, over the store alone.
class SettingsView : public QWidget {
    Q_OBJECT
public:
    explicit SettingsView(VaultStore& store, QWidget* parent = nullptr);

private:
    VaultStore& m_store;
};
