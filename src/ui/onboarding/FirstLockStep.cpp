#include "ui/onboarding/FirstLockStep.h"
#include "ui/style/FileDrops.h"
#include "ui/style/FileOrFolderDialog.h"

#include "store/VaultStore.h"
#include "ui/models/BiometryLabel.h"
#include "ui/screens/apps/AppPickerSheet.h"
#include "ui/style/OmbrelBrand.h"
#include "ui/style/StoreTask.h"
#include "ui/style/SymbolView.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QSet>
#include <QVBoxLayout>

using namespace OnboardingBlocks;
using namespace OnboardingColors;

namespace {

const QList<qreal> dashes{7, 5};
constexpr qreal idleSymbolSide = 34;
constexpr qreal sealedSymbolSide = 36;

QString cleanPathOf(const QUrl& url) {
    return QDir::cleanPath(QFileInfo(url.toLocalFile()).absoluteFilePath());
}

QSet<QUuid> sealedIDs(const VaultStore& store) {
    QSet<QUuid> ids;
    for (const ProtectedFileItem& item : store.protectedFiles())
        if (item.isLocked)
            ids.insert(item.id);
    return ids;
}

// Whether the store now holds a sealed record of `path` that was not there before the seal.
bool recordedAsSealed(const VaultStore& store, const QString& path, const QSet<QUuid>& before) {
    for (const ProtectedFileItem& item : store.protectedFiles())
        if (item.isLocked && !before.contains(item.id) && QDir::cleanPath(item.originalPath) == path)
            return true;
    return false;
}

} // namespace

// The large drop zone: a button that takes drops of local files and folders.
class FirstLockStep::DropZone : public CardFrame {
public:
    DropZone(FirstLockStep* step, QWidget* parent) : CardFrame(16, parent), m_step(step) {
        setObjectName(QStringLiteral("dropZone"));
        setClickable(true);
        setAcceptDrops(true);
        setFixedHeight(155);
    }
    bool isDropTargeted() const { return m_targeted; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (FileDrops::localFileUrls(event->mimeData()).isEmpty())
            return event->ignore();
        event->acceptProposedAction();
        setTargeted(true);
    }
    void dragLeaveEvent(QDragLeaveEvent*) override { setTargeted(false); }
    void dropEvent(QDropEvent* event) override {
        setTargeted(false);
        const QList<QUrl> files = FileDrops::localFileUrls(event->mimeData());
        if (files.isEmpty())
            return event->ignore();
        event->acceptProposedAction();
        m_step->sealItems(files);
    }

private:
    void setTargeted(bool targeted) {
        m_targeted = targeted;
        m_step->showZone();
    }

    FirstLockStep* m_step;
    bool m_targeted = false;
};

FirstLockStep::FirstLockStep(VaultStore& store, QWidget* parent) : OnboardingStep(parent), m_store(store) {
    setObjectName(QStringLiteral("firstLockStep"));
    QVBoxLayout* layout = column(18);
    layout->addWidget(new AppLogo(56, withOpacity(accentBlue(), 0.45), 14, QPointF(0, 4), this), 0, Qt::AlignHCenter);
    layout->addLayout(heading(QStringLiteral("Lock your first file or app"), 24,
                              QStringLiteral("Drop any file or folder below to seal it in-place with AES-256-GCM, or "
                                             "pick an app to lock."),
                              13, 5, this, 490));

    m_zone = new DropZone(this, this);
    auto* zone = new QVBoxLayout(m_zone);
    zone->setSpacing(10);
    zone->addStretch(1);
    // One frame for both looks, so the zone's lines stay where they are.
    m_zoneSymbol = new SymbolView(QString(), sealedSymbolSide, ColorRef(), m_zone);
    m_zoneSymbol->setObjectName(QStringLiteral("dropZoneSymbol"));
    zone->addWidget(m_zoneSymbol, 0, Qt::AlignHCenter);
    m_zoneTitle = text(QString(), 15, QFont::Bold, Qt::white, m_zone, false, Qt::AlignHCenter);
    m_zoneTitle->setObjectName(QStringLiteral("dropZoneTitle"));
    zone->addWidget(m_zoneTitle);
    m_zoneSubtitle = text(QString(), 12, QFont::Normal, &mutedText, m_zone, true, Qt::AlignHCenter);
    m_zoneSubtitle->setObjectName(QStringLiteral("dropZoneSubtitle"));
    zone->addWidget(m_zoneSubtitle);
    m_zoneFailure = text(QString(), 12, QFont::Normal, &OmbrelBrand::danger, m_zone, true, Qt::AlignHCenter);
    m_zoneFailure->setObjectName(QStringLiteral("sealFailureLabel"));
    zone->addWidget(m_zoneFailure);
    zone->addStretch(1);
    connect(m_zone, &CardFrame::clicked, this, &FirstLockStep::pickFirstFileOrFolder);
    layout->addWidget(m_zone);

    ButtonLook appLook = tintedLook(12.5, QMargins(14, 8, 14, 8), 10, ColorRef(&accentBlue, 0.14), &accentSoft,
                                    ColorRef(&accentBlue, 0.35));
    appLook.spacing = 6;
    auto* lockApp =
        new KitButton(QStringLiteral("Or Lock Your First App..."), QStringLiteral("lock.app.dashed"), appLook, this);
    lockApp->setObjectName(QStringLiteral("lockFirstAppButton"));
    connect(lockApp, &QPushButton::clicked, this, &FirstLockStep::lockFirstApp);
    layout->addWidget(lockApp, 0, Qt::AlignHCenter);
    layout->addStretch(1);

    auto* finish = new QWidget(this);
    auto* finishLayout = new QHBoxLayout(finish);
    finishLayout->setContentsMargins(0, 0, 0, 0);
    m_skipButton =
        new KitButton(QStringLiteral("Skip, take me to dashboard"),
                      tintedLook(13, QMargins(14, 8, 14, 8), 9, ColorRef(&accentBlue, 0.14), &accentSoft), finish);
    m_skipButton->setObjectName(QStringLiteral("skipToDashboardButton"));
    m_openDashboardButton = primaryButton(QStringLiteral("Open Dashboard ✓"), finish);
    m_openDashboardButton->setObjectName(QStringLiteral("openDashboardButton"));
    for (KitButton* button : {m_skipButton, m_openDashboardButton}) {
        connect(button, &QPushButton::clicked, this, &FirstLockStep::finishRequested);
        finishLayout->addWidget(button);
    }
    layout->addWidget(
        navigationRow(stepButton(ghostButton(QStringLiteral("← Back"), this), "backButton", 3), finish, this));

    connect(&store, &VaultStore::lockedAppsChanged, this, &FirstLockStep::showFooter);
    connect(&BiometryLabel::instance(), &BiometryLabel::changed, this, &FirstLockStep::showZone);
    showZone();
    showFooter();
}

void FirstLockStep::showZone() {
    const bool targeted = m_zone->isDropTargeted();
    const bool sealed = m_lockedFirstItemName.has_value();
    m_zone->setFill(targeted ? ColorRef(&accentBlue, 0.16) : ColorRef(&cardFill));
    if (sealed)
        m_zone->setStroke(ColorRef(&greenText, 0.6), 1.5);
    else
        m_zone->setStroke(targeted ? ColorRef(&accentBlue) : ColorRef(&cardStroke), 1.5, dashes);
    if (sealed) {
        m_zoneSymbol->setSymbol(QStringLiteral("checkmark.shield.fill"));
        m_zoneSymbol->setSide(sealedSymbolSide);
        m_zoneSymbol->setColor(&greenText);
        m_zoneTitle->setText(QStringLiteral("Sealed ") + *m_lockedFirstItemName + QStringLiteral(".qkeep"));
        followColor(m_zoneTitle, QPalette::WindowText, &greenText);
        m_zoneSubtitle->setText(QStringLiteral("Double-click it in the file manager anytime to unlock with ") +
                                (BiometryLabel::instance().isFingerprint() ? QStringLiteral("fingerprint")
                                                                           : QStringLiteral("your login password")));
    } else {
        m_zoneSymbol->setSymbol(QStringLiteral("tray.and.arrow.down.fill"));
        m_zoneSymbol->setSide(idleSymbolSide);
        m_zoneSymbol->setColor(targeted ? ColorRef(&accentBlue) : ColorRef(&accentSoft));
        m_zoneTitle->setText(QStringLiteral("Drag & drop a file or folder"));
        followColor(m_zoneTitle, QPalette::WindowText, Qt::white);
        m_zoneSubtitle->setText(QStringLiteral("or click to choose from the file manager"));
    }
    m_zone->setAccessibleName(m_zoneTitle->text());
    m_zoneFailure->setText(m_sealFailure.value_or(QString()));
    m_zoneFailure->setVisible(m_sealFailure.has_value());
}

void FirstLockStep::showFooter() {
    const bool nothingYet = !m_lockedFirstItemName && m_store.lockedApps().isEmpty();
    m_skipButton->setVisible(nothingYet);
    m_openDashboardButton->setVisible(!nothingYet);
}

void FirstLockStep::pickFirstFileOrFolder() {
    if (m_panel)
        return;
    m_panel = new FileOrFolderDialog(QStringLiteral("Seal with AES-256"), window(), false);
    m_panel->setObjectName(QStringLiteral("sealPanel"));
    connect(m_panel, &FileOrFolderDialog::pathsChosen, this, [this](const QStringList& paths) {
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls.append(QUrl::fromLocalFile(path));
        sealItems(urls);
    });
    m_panel->open();
}

void FirstLockStep::sealItems(const QList<QUrl>& urls) {
    for (const QUrl& url : urls) {
        const QString path = cleanPathOf(url);
        startStoreTask(this, [&store = m_store, url, path](QPointer<FirstLockStep> step) -> QCoro::Task<> {
            const QSet<QUuid> before = sealedIDs(store);
            co_await store.protectFileOrFolder(url);
            // The sealed look only for an item the store really holds sealed now; otherwise its failure text.
            const bool sealed = recordedAsSealed(store, path, before);
            if (step)
                step->showOutcome(QFileInfo(path).fileName(), sealed, store.statusBanner());
        });
    }
}

void FirstLockStep::showOutcome(const QString& name, bool sealed, const std::optional<QString>& failure) {
    if (sealed) {
        m_lockedFirstItemName = name;
        m_sealFailure.reset();
    } else {
        m_sealFailure = failure;
    }
    showZone();
    showFooter();
}

void FirstLockStep::lockFirstApp() {
    if (m_appPicker)
        return;
    m_store.refreshInstalledApps();
    m_appPicker = new AppPickerSheet(m_store, window());
    m_appPicker->open();
}
