#pragma once

#include <QDialog>

class CardList;
class PickableAppsModel;
class QLineEdit;
class SearchFilterModel;
class VaultStore;

// The sheet in which the user chooses applications to lock: the installed applications that are not locked yet,
// filtered by name as typed; "Lock" locks one, "Browse..." locks any desktop entry chosen in a file dialog. It stays
// open while apps are locked one after another (each leaves the list once the store holds it) and closes through
// "Done" (Return) or Escape.
//
// A window-modal child of `parent`: open it with open(); it deletes itself once closed. Presenters call
// VaultStore::refreshInstalledApps() just before opening it; the sheet never rescans by itself.
//
// Children: "searchEdit", "browseButton", "doneButton", "appList"; each row "appRow-<id>" holds "lockButton".
class AppPickerSheet : public QDialog {
    Q_OBJECT
public:
    explicit AppPickerSheet(VaultStore& store, QWidget* parent = nullptr);

    QString query() const;

    // Closes the sheet and gives the keyboard back to the presenting window.
    void done(int result) override;

private:
    QWidget* makeRow(const QModelIndex& index);
    void browseCustomApp();
    void lockChosenEntry(const QString& path);

    VaultStore& m_store;
    PickableAppsModel* m_apps;
    SearchFilterModel* m_filter;
    QLineEdit* m_search;
    CardList* m_list;
};
