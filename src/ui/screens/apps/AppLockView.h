#pragma once

#include <QWidget>

class VaultStore;

// The app lock screen: the locked applications and the guard. Built anew each time its section is selected, over the
// store alone.
class AppLockView : public QWidget {
    Q_OBJECT
public:
    explicit AppLockView(VaultStore& store, QWidget* parent = nullptr);

private:
    VaultStore& m_store;
};
