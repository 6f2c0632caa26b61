#pragma once

#include <QWidget>

class VaultStore;

// The file lock screen: sealing files and folders in place, and the sealed items. Built anew each time its section is
// selected, over the store alone.
class FileLockView : public QWidget {
    Q_OBJECT
public:
    explicit FileLockView(VaultStore& store, QWidget* parent = nullptr);

private:
    VaultStore& m_store;
};
