#pragma once

#include "ui/onboarding/OnboardingBlocks.h"

#include <QList>
#include <QPointer>
#include <QUrl>

#include <optional>

class FileOrFolderDialog;
class QDialog;
class QLabel;
class SymbolView;
class VaultStore;

// The last step: seal a first file or folder (dropped on the zone, or chosen in the open dialog the zone opens)
// or lock a first app through the app picker; then finish the guide.
class FirstLockStep : public OnboardingStep {
    Q_OBJECT
public:
    explicit FirstLockStep(VaultStore& store, QWidget* parent = nullptr);

    // The name of the item last sealed here; the zone shows it once the store holds the item sealed.
    std::optional<QString> lockedFirstItemName() const { return m_lockedFirstItemName; }
    // The store's failure text of the last seal that did not succeed, until the next seal succeeds.
    std::optional<QString> sealFailure() const { return m_sealFailure; }

    // Seals each local file or folder in place, one task each.
    void sealItems(const QList<QUrl>& urls);

Q_SIGNALS:
    void finishRequested();

private:
    class DropZone;

    void pickFirstFileOrFolder();
    void lockFirstApp();
    void showOutcome(const QString& name, bool sealed, const std::optional<QString>& failure);
    void showZone();
    void showFooter();

    VaultStore& m_store;
    std::optional<QString> m_lockedFirstItemName;
    std::optional<QString> m_sealFailure;
    DropZone* m_zone;
    SymbolView* m_zoneSymbol;
    QLabel* m_zoneTitle;
    QLabel* m_zoneSubtitle;
    QLabel* m_zoneFailure;
    KitButton* m_skipButton;
    KitButton* m_openDashboardButton;
    QPointer<FileOrFolderDialog> m_panel;
    QPointer<QDialog> m_appPicker;
};
