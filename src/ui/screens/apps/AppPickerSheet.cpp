#include "ui/screens/apps/AppPickerSheet.h"

#include "platform/DesktopEntries.h"
#include "store/VaultStore.h"
#include "ui/models/PickableAppsModel.h"
#include "ui/models/SearchFilterModel.h"
#include "ui/screens/apps/AppIconView.h"
#include "ui/style/CardList.h"
#include "ui/style/ElidedLabel.h"
#include "ui/style/KitButton.h"
#include "ui/style/OmbrelBrand.h"
#include "ui/style/ScreenHeader.h"
#include "ui/style/SheetFrame.h"
#include "ui/style/TextStyles.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {
constexpr int iconSide = 28;
const QSize smallestList(440, 340);
const QString applicationsFolder = QStringLiteral("/usr/share/applications");
} // namespace

AppPickerSheet::AppPickerSheet(VaultStore& store, QWidget* parent)
    : QDialog(parent), m_store(store), m_apps(new PickableAppsModel(store, this)),
      m_filter(new SearchFilterModel({PickableAppsModel::NameRole}, this)) {
    setObjectName(QStringLiteral("appPickerSheet"));
    setWindowTitle(QStringLiteral("Choose App to Lock"));
    SheetFrame::attach(this);
    setAttribute(Qt::WA_DeleteOnClose);
    m_filter->setSourceModel(m_apps);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 16, 16, 16);
    header->setSpacing(8);
    header->addWidget(TextStyles::label(QStringLiteral("Choose App to Lock"),
                                        TextStyles::font(TextStyles::Style::headline), &OmbrelBrand::primaryText,
                                        this));
    header->addStretch(1);
    auto* browse = new KitButton(QStringLiteral("Browse..."), ButtonStyles::bordered(), this);
    browse->setObjectName(QStringLiteral("browseButton"));
    header->addWidget(browse);
    // The default action, drawn in the accent as the desktop draws its default buttons.
    auto* done = new KitButton(QStringLiteral("Done"), ButtonStyles::prominent(), this);
    done->setObjectName(QStringLiteral("doneButton"));
    done->makeDefault();
    header->addWidget(done);
    column->addLayout(header);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("searchEdit"));
    m_search->setPlaceholderText(QStringLiteral("Search applications..."));
    m_search->setAccessibleName(m_search->placeholderText());
    m_search->setFont(TextStyles::font(TextStyles::Style::body));
    auto* search = new QHBoxLayout;
    search->setContentsMargins(16, 0, 16, 12);
    search->addWidget(m_search);
    column->addLayout(search);
    column->addWidget(new Divider(this));

    m_list = new CardList(this);
    m_list->setObjectName(QStringLiteral("appList"));
    m_list->setPadding(6);
    m_list->setSpacing(0);
    m_list->setMinimumSize(smallestList);
    m_list->setModel(
        m_apps, [this](const QModelIndex& index) { return makeRow(index); }, {}, m_filter);
    column->addWidget(m_list, 1);

    connect(m_search, &QLineEdit::textChanged, m_filter, &SearchFilterModel::setQuery);
    connect(browse, &QPushButton::clicked, this, &AppPickerSheet::browseCustomApp);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    m_search->setFocus();
}

QString AppPickerSheet::query() const {
    return m_search->text();
}

void AppPickerSheet::done(int result) {
    QDialog::done(result);
    // Some window managers leave no window active when a modal window closes.
    if (QWidget* presenter = parentWidget())
        presenter->window()->activateWindow();
}

QWidget* AppPickerSheet::makeRow(const QModelIndex& index) {
    const InstalledAppInfo app = m_apps->record(index.row());
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("appRow-") + app.id);
    auto* layout = new QHBoxLayout(row);
    // The row's own 2 pixels above and below, inside the list's row inset.
    layout->setContentsMargins(10, 5, 10, 5);
    layout->setSpacing(12);
    layout->addWidget(new AppIconView(app.path, iconSide, row));

    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* name = new ElidedLabel(app.name, TextStyles::font(TextStyles::Style::body), &OmbrelBrand::primaryText, row);
    name->setObjectName(QStringLiteral("nameLabel"));
    texts->addWidget(name);
    auto* path =
        new ElidedLabel(app.path, TextStyles::font(TextStyles::Style::caption2), &SystemColors::secondaryLabel, row);
    path->setObjectName(QStringLiteral("pathLabel"));
    path->setKeepsExtension(true);
    texts->addWidget(path);
    layout->addLayout(texts, 1);

    auto* lock = new KitButton(QStringLiteral("Lock"), ButtonStyles::bordered(ControlSize::small), row);
    lock->setObjectName(QStringLiteral("lockButton"));
    layout->addWidget(lock);
    connect(lock, &QPushButton::clicked, this, [this, app] { m_store.addLockedApp(app); });
    return row;
}

void AppPickerSheet::browseCustomApp() {
    auto* dialog = new QFileDialog(this, QString(), applicationsFolder, QStringLiteral("Applications (*.desktop)"));
    dialog->setObjectName(QStringLiteral("browseDialog"));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, this, &AppPickerSheet::lockChosenEntry);
    dialog->open();
}

void AppPickerSheet::lockChosenEntry(const QString& path) {
    const std::optional<DesktopEntries::Entry> entry = DesktopEntries::readChosenFile(path);
    if (!entry)
        return;
    m_store.addLockedApp(InstalledAppInfo{entry->id, entry->name, entry->path});
}
