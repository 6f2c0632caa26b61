#pragma once

#include <QWidget>

class VaultStore;

// The main window "Quietkeep — by Ombrelian". For now it shows the window background only.
class MainView : public QWidget {
    Q_OBJECT
public:
    explicit MainView(VaultStore& store, QWidget* parent = nullptr);

private:
    VaultStore& m_store;
};
