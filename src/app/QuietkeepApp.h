#pragma once

#include <QObject>

#include <memory>

class VaultStore;
class QWidget;

// The application: owns the one store for the life of the process and its main window.
class QuietkeepApp : public QObject {
    Q_OBJECT
public:
    explicit QuietkeepApp(QObject* parent = nullptr);
    ~QuietkeepApp() override;

    VaultStore& store() { return *m_store; }
    void showMainWindow();

private:
    VaultStore* m_store = nullptr;
    std::unique_ptr<QWidget> m_mainWindow;
};
