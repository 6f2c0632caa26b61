#pragma once

#include <QWidget>

class VaultStore;

// The activity screen: the audit trail, newest first. Built anew each time its section is selected, over the store
// alone.
class ActivityLogView : public QWidget {
    Q_OBJECT
public:
    explicit ActivityLogView(VaultStore& store, QWidget* parent = nullptr);

private:
    VaultStore& m_store;
};
