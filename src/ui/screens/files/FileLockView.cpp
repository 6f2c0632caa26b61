#include "ui/screens/files/FileLockView.h"

#include "platform/FileManagerReveal.h"
#include "platform/UrlOpener.h"
#include "records/Text.h"
#include "store/VaultStore.h"
#include "ui/models/ProtectedFilesModel.h"
#include "ui/models/SearchFilterModel.h"
#include "ui/style/CapsuleBadge.h"
#include "ui/style/CardFrame.h"
#include "ui/style/CardList.h"
#include "ui/style/ElidedLabel.h"
#include "ui/style/EmptyStateView.h"
#include "ui/style/FileDrops.h"
#include "ui/style/FileOrFolderDialog.h"
#include "ui/style/KitButton.h"
#include "ui/style/OmbrelBrand.h"
#include "ui/style/ScreenHeader.h"
#include "ui/style/SearchField.h"
#include "ui/style/Spinner.h"
#include "ui/style/StatusBannerRow.h"
#include "ui/style/StoreTask.h"
#include "ui/style/SymbolView.h"
#include "ui/style/TextStyles.h"

#include <QDragEnterEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
constexpr qreal trashSide = 14;
const QString sealedText = QStringLiteral("Locked • AES-256-GCM (.qkeep)");
const QString openText = QStringLiteral("Unlocked in file manager");
const QString idleDropText =
    QStringLiteral("Drag & drop any file or folder here to seal as .qkeep — or click to browse");
const QString targetedDropText = QStringLiteral("Release to seal with AES-256-GCM");

// Always a copy: a source told the item was moved could delete it while it is being sealed.
void acceptAsCopy(QDropEvent* event) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

bool isContainer(const QUrl& url) {
    return QFileInfo(url.toLocalFile()).suffix().toLower() == QLatin1String("qkeep");
}
} // namespace

// The dashed drop zone: a button that opens the file dialog, and the look that tells a drag over the screen it
// will be sealed.
class DropZone : public CardFrame {
public:
    explicit DropZone(QWidget* parent) : CardFrame(11, parent) {
        setObjectName(QStringLiteral("dropZone"));
        setClickable(true);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14, 11, 14, 11);
        row->setSpacing(10);
        m_symbol = new SymbolView(QStringLiteral("tray.and.arrow.down.fill"), 14, &OmbrelBrand::accentSoft, this);
        row->addWidget(m_symbol);
        m_text = TextStyles::label(idleDropText, TextStyles::system(12, QFont::Medium), &OmbrelBrand::mutedText, this);
        m_text->setObjectName(QStringLiteral("dropZoneText"));
        // A narrow window or a large font wraps the sentence rather than cutting it.
        m_text->setWordWrap(true);
        row->addWidget(m_text, 1);
        auto* badge =
            new CapsuleBadge(QStringLiteral("AES-256"), TextStyles::system(10, QFont::Bold), QMargins(7, 3, 7, 3),
                             ColorRef(&OmbrelBrand::accent, 0.16), &OmbrelBrand::accentSoft, this);
        row->addWidget(badge);
        setTargeted(false);
    }

    void setTargeted(bool targeted) {
        m_symbol->setColor(targeted ? ColorRef(&OmbrelBrand::accent) : ColorRef(&OmbrelBrand::accentSoft));
        m_text->setText(targeted ? targetedDropText : idleDropText);
        followColor(m_text, QPalette::WindowText,
                    targeted ? ColorRef(&OmbrelBrand::primaryText) : ColorRef(&OmbrelBrand::mutedText));
        setFill(targeted ? ColorRef(&OmbrelBrand::accent, 0.14) : ColorRef(&OmbrelBrand::cardFill));
        setStroke(targeted ? ColorRef(&OmbrelBrand::accent) : ColorRef(&OmbrelBrand::cardStroke), 1.2, {6, 4});
        setAccessibleName(m_text->text());
    }

private:
    SymbolView* m_symbol;
    QLabel* m_text;
};

// One sealed item: its icon by kind and state, name, state and folder, and the actions of that state (a spinner
// while the store works on it). It keeps the copy of the record it shows; every action hands that copy on.
class FileCard : public CardFrame {
public:
    FileCard(FileLockView& view, const ProtectedFileItem& item) : CardFrame(13), m_item(item) {
        setObjectName(QStringLiteral("fileCard-") + uuidText(item.id));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14, 14, 14, 14);
        row->setSpacing(14);
        m_icon = new SymbolView(ProtectedFilesModel::symbolFor(item), 24, &OmbrelBrand::accentSoft, this);
        m_icon->setObjectName(QStringLiteral("fileIcon"));
        m_icon->setFrameSize(QSize(36, 24));
        row->addWidget(m_icon);

        auto* texts = new QVBoxLayout;
        texts->setSpacing(3);
        m_name = new ElidedLabel(item.originalName, TextStyles::font(TextStyles::Style::body, QFont::DemiBold),
                                 &OmbrelBrand::primaryText, this);
        m_name->setObjectName(QStringLiteral("nameLabel"));
        m_name->setKeepsExtension(true);
        texts->addWidget(m_name);
        auto* line2 = new QHBoxLayout;
        line2->setSpacing(6);
        const QFont caption = TextStyles::font(TextStyles::Style::caption);
        // The state keeps its width while the folder gives way.
        m_state = new ElidedLabel(QString(), caption, ColorRef(), this);
        m_state->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        m_state->setObjectName(QStringLiteral("stateLabel"));
        line2->addWidget(m_state);
        m_location = new ElidedLabel(QString(), caption, &OmbrelBrand::subtleText, this);
        m_location->setObjectName(QStringLiteral("locationLabel"));
        line2->addWidget(m_location, 1);
        texts->addLayout(line2);
        row->addLayout(texts, 1);

        m_spinner = new Spinner(this);
        m_spinner->setObjectName(QStringLiteral("spinner"));
        row->addWidget(m_spinner);
        const ButtonLook bordered = ButtonStyles::bordered(ControlSize::small);
        const ButtonLook prominent = ButtonStyles::prominent(ControlSize::small, &OmbrelBrand::accent);
        m_reveal = addButton(row, QStringLiteral("revealButton"), new KitButton(QStringLiteral("Reveal"), bordered));
        m_unlock = addButton(row, QStringLiteral("unlockButton"),
                             new KitButton(QStringLiteral("Unlock"), QStringLiteral("touchid"), prominent));
        m_open = addButton(row, QStringLiteral("openButton"), new KitButton(QStringLiteral("Open"), bordered));
        m_relock = addButton(row, QStringLiteral("relockButton"), new KitButton(QStringLiteral("Re-lock"), prominent));
        m_remove = addButton(row, QStringLiteral("removeButton"),
                             new KitButton(QString(), QStringLiteral("trash"),
                                           ButtonStyles::plainIcon(trashSide, &OmbrelBrand::mutedText)));
        m_remove->setHelp(QStringLiteral("Unlock & stop protecting this item"));

        VaultStore& store = view.m_store;
        connect(m_reveal, &QPushButton::clicked, this, [this] { FileManagerReveal::showItem(m_item.lockedPath); });
        connect(m_open, &QPushButton::clicked, this, [this] {
            if (QFileInfo::exists(m_item.originalPath))
                UrlOpener::open(QUrl::fromLocalFile(m_item.originalPath));
        });
        connect(m_unlock, &QPushButton::clicked, this,
                [this, &store] { startStoreTask(this, store.unlockProtectedFile(m_item)); });
        connect(m_relock, &QPushButton::clicked, this,
                [this, &store] { startStoreTask(this, store.relockProtectedFile(m_item)); });
        connect(m_remove, &QPushButton::clicked, this,
                [this, &store] { startStoreTask(this, store.removeProtectedFileRecord(m_item)); });
    }

    void showItem(const ProtectedFileItem& item, bool busy) {
        m_item = item;
        m_icon->setSymbol(ProtectedFilesModel::symbolFor(item));
        m_icon->setColor(item.isLocked ? ColorRef(&OmbrelBrand::accentSoft) : ColorRef(&OmbrelBrand::success));
        m_name->setText(item.originalName);
        m_state->setText(item.isLocked ? sealedText : openText);
        followColor(m_state, QPalette::WindowText,
                    item.isLocked ? ColorRef(&OmbrelBrand::accentSoft) : ColorRef(&OmbrelBrand::success));
        m_location->setText(QStringLiteral("• ") + ProtectedFilesModel::folderOf(item));
        m_spinner->setVisible(busy);
        m_reveal->setVisible(!busy && item.isLocked);
        m_unlock->setVisible(!busy && item.isLocked);
        m_open->setVisible(!busy && !item.isLocked);
        m_relock->setVisible(!busy && !item.isLocked);
    }

private:
    KitButton* addButton(QHBoxLayout* row, const QString& name, KitButton* button) {
        button->setParent(this);
        button->setObjectName(name);
        row->addWidget(button);
        return button;
    }

    ProtectedFileItem m_item;
    SymbolView* m_icon;
    ElidedLabel* m_name;
    ElidedLabel* m_state;
    ElidedLabel* m_location;
    Spinner* m_spinner;
    KitButton* m_reveal;
    KitButton* m_unlock;
    KitButton* m_open;
    KitButton* m_relock;
    KitButton* m_remove;
};

FileLockView::FileLockView(VaultStore& store, QWidget* parent)
    : QWidget(parent), m_store(store), m_files(new ProtectedFilesModel(store, this)),
      m_filter(new SearchFilterModel({ProtectedFilesModel::NameRole, ProtectedFilesModel::OriginalPathRole}, this)) {
    setObjectName(QStringLiteral("fileLockView"));
    setAcceptDrops(true);
    m_filter->setSourceModel(m_files);

    auto* header = new ScreenHeader(
        QStringLiteral("File & Folder Lock"),
        QStringLiteral("Encrypts files/folders in-place as .qkeep. Double-click in the file manager to unlock."));
    m_relockAll = new KitButton(QStringLiteral("Re-lock All"), QStringLiteral("lock.fill"), ButtonStyles::bordered());
    m_relockAll->setObjectName(QStringLiteral("relockAllButton"));
    header->addAction(m_relockAll);
    auto* lock = new KitButton(QStringLiteral("Lock File / Folder"), QStringLiteral("plus"),
                               ButtonStyles::prominent(ControlSize::regular, &OmbrelBrand::accent));
    lock->setObjectName(QStringLiteral("lockFileButton"));
    header->addAction(lock);
    QVBoxLayout* column = header->frame(this);

    column->addWidget(new StatusBannerRow(store, this));

    auto* dropRow = new QHBoxLayout;
    dropRow->setContentsMargins(18, 12, 18, 0);
    m_dropZone = new DropZone(this);
    dropRow->addWidget(m_dropZone);
    column->addLayout(dropRow);

    m_searchRow = new QWidget(this);
    auto* searchLayout = new QHBoxLayout(m_searchRow);
    searchLayout->setContentsMargins(18, 10, 18, 0);
    m_search = new SearchField(QStringLiteral("Search locked files & folders..."), m_searchRow);
    searchLayout->addWidget(m_search);
    column->addWidget(m_searchRow);

    m_cards = new CardList(this);
    m_cards->setObjectName(QStringLiteral("fileCards"));
    m_cards->setModel(
        m_files, [this](const QModelIndex& index) { return makeCard(index); },
        [this](QWidget* card, const QModelIndex& index) { updateCard(card, index); }, m_filter);
    column->addWidget(m_cards, 1);

    m_empty = new EmptyStateView(
        QStringLiteral("doc.badge.gearshape"), QStringLiteral("No Locked Files Yet"),
        QStringLiteral("Drop any file or folder above, or right-click in the file manager → Lock with Quietkeep."),
        this);
    m_empty->setObjectName(QStringLiteral("emptyState"));
    column->addWidget(m_empty, 1);

    connect(m_relockAll, &QPushButton::clicked, this, [this] { startStoreTask(this, m_store.relockAllFiles()); });
    connect(lock, &QPushButton::clicked, this, &FileLockView::pickFileOrFolder);
    connect(m_dropZone, &CardFrame::clicked, this, &FileLockView::pickFileOrFolder);
    connect(m_search, &SearchField::textChanged, m_filter, &SearchFilterModel::setQuery);
    connect(&store, &VaultStore::protectedFilesChanged, this, &FileLockView::showStoreState);
    showStoreState();
}

void FileLockView::showStoreState() {
    const QList<ProtectedFileItem>& items = m_store.protectedFiles();
    const bool empty = items.isEmpty();
    m_relockAll->setEnabled(
        std::any_of(items.cbegin(), items.cend(), [](const ProtectedFileItem& item) { return !item.isLocked; }));
    m_searchRow->setVisible(!empty);
    m_cards->setVisible(!empty);
    m_empty->setVisible(empty);
}

void FileLockView::pickFileOrFolder() {
    auto* dialog = new FileOrFolderDialog(QStringLiteral("Lock with AES-256"), this);
    dialog->setObjectName(QStringLiteral("lockDialog"));
    connect(dialog, &FileOrFolderDialog::pathsChosen, this, [this](const QStringList& paths) {
        for (const QString& path : paths)
            startStoreTask(this, m_store.protectFileOrFolder(QUrl::fromLocalFile(path)));
    });
    dialog->open();
}

void FileLockView::setDropTargeted(bool targeted) {
    if (targeted == m_dropTargeted)
        return;
    m_dropTargeted = targeted;
    m_dropZone->setTargeted(targeted);
}

void FileLockView::dragEnterEvent(QDragEnterEvent* event) {
    if (FileDrops::localFileUrls(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    acceptAsCopy(event);
    setDropTargeted(true);
}

void FileLockView::dragMoveEvent(QDragMoveEvent* event) {
    // A drag whose entry was refused stays refused while it moves: its source would take the drop for accepted.
    if (!m_dropTargeted) {
        event->ignore();
        return;
    }
    acceptAsCopy(event);
}

void FileLockView::dragLeaveEvent(QDragLeaveEvent* event) {
    setDropTargeted(false);
    QWidget::dragLeaveEvent(event);
}

void FileLockView::dropEvent(QDropEvent* event) {
    setDropTargeted(false);
    const QList<QUrl> urls = FileDrops::localFileUrls(event->mimeData());
    if (urls.isEmpty()) {
        event->ignore();
        return;
    }
    acceptAsCopy(event);
    for (const QUrl& url : urls)
        startStoreTask(this, isContainer(url) ? m_store.handleOpenQkeepURL(url) : m_store.protectFileOrFolder(url));
}

QWidget* FileLockView::makeCard(const QModelIndex& index) {
    auto* card = new FileCard(*this, m_files->record(index.row()));
    updateCard(card, index);
    return card;
}

void FileLockView::updateCard(QWidget* card, const QModelIndex& index) {
    static_cast<FileCard*>(card)->showItem(m_files->record(index.row()),
                                           index.data(ProtectedFilesModel::IsBusyRole).toBool());
}
