#include "ui/screens/vaults/CreateVaultSheet.h"

#include "base/Failure.h"
#include "store/VaultStore.h"
#include "ui/style/KitButton.h"
#include "ui/style/OmbrelBrand.h"
#include "ui/style/SegmentedControl.h"
#include "ui/style/SheetFrame.h"
#include "ui/style/StoreTask.h"
#include "ui/style/TextStyles.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <optional>

namespace {

constexpr int sheetWidth = 440;

// A caption over its field, 6 pixels apart.
void addGroup(QVBoxLayout* column, const QString& caption, QWidget* field, QWidget* sheet) {
    auto* group = new QVBoxLayout;
    group->setSpacing(6);
    QLabel* label = TextStyles::label(caption, TextStyles::font(TextStyles::Style::caption, QFont::Medium),
                                      &OmbrelBrand::primaryText, sheet);
    label->setWordWrap(true);
    if (field->accessibleName().isEmpty())
        field->setAccessibleName(caption); // not a buddy: that would read the '&' as a mnemonic
    group->addWidget(label);
    group->addWidget(field);
    column->addLayout(group);
}

} // namespace

const QList<int>& CreateVaultSheet::sizeOptions() {
    static const QList<int> options{2, 5, 10, 25, 50, 100};
    return options;
}

CreateVaultSheet::CreateVaultSheet(VaultStore& store, QWidget* parent) : QDialog(parent), m_store(store) {
    QVBoxLayout* column = SheetFrame::frame(this, QStringLiteral("createVaultSheet"),
                                            QStringLiteral("New AES-256 Folder Vault"), sheetWidth, 24, 16);

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("nameField"));
    m_name->setPlaceholderText(QStringLiteral("e.g. Private Docs, Tax Files"));
    addGroup(column, QStringLiteral("Vault Name"), m_name, this);

    QStringList titles;
    for (const int size : sizeOptions())
        titles.append(QStringLiteral("%1 GB").arg(size));
    m_capacity = new SegmentedControl(titles, this);
    m_capacity->setObjectName(QStringLiteral("capacityControl"));
    m_capacity->setAccessibleName(QStringLiteral("Capacity"));
    m_capacity->setCurrentIndex(int(sizeOptions().indexOf(defaultSizeGB)));
    addGroup(column, QStringLiteral("Maximum Capacity (Sparse — grows only as you add files)"), m_capacity, this);

    m_passphrase = new QLineEdit(this);
    m_passphrase->setObjectName(QStringLiteral("passphraseField"));
    m_passphrase->setEchoMode(QLineEdit::Password);
    m_passphrase->setPlaceholderText(QStringLiteral("Leave blank for 256-bit auto key"));
    addGroup(column, QStringLiteral("Recovery Passphrase (Optional — auto-generated & saved in keyring if blank)"),
             m_passphrase, this);

    m_error = SheetFrame::errorLabel(this);
    column->addWidget(m_error);
    m_create = SheetFrame::addButtons(column, this, QStringLiteral("Create & Open"), QStringLiteral("createButton"));

    connect(m_create, &QPushButton::clicked, this, &CreateVaultSheet::create);
    connect(m_name, &QLineEdit::textChanged, this, &CreateVaultSheet::updateCreateButton);
    updateCreateButton();
    m_name->setFocus();
}

void CreateVaultSheet::updateCreateButton() {
    m_create->setTitle(m_isCreating ? QStringLiteral("Creating...") : QStringLiteral("Create & Open"));
    m_create->setEnabled(!m_isCreating && !m_name->text().trimmed().isEmpty());
}

void CreateVaultSheet::create() {
    if (m_isCreating || m_name->text().trimmed().isEmpty())
        return;
    m_isCreating = true;
    m_error->hide();
    updateCreateButton();
    const QString name = m_name->text();
    const qint64 sizeGB = sizeOptions().value(m_capacity->currentIndex(), defaultSizeGB);
    const QString passphrase = m_passphrase->text();
    startStoreTask(this,
                   [&store = m_store, name, sizeGB, passphrase](QPointer<CreateVaultSheet> sheet) -> QCoro::Task<> {
                       std::optional<QString> failure;
                       try {
                           co_await store.createVault(name, sizeGB, passphrase);
                       } catch (const Failure& error) {
                           failure = error.description();
                       } catch (const std::exception& error) {
                           failure = QString::fromUtf8(error.what());
                       }
                       if (!sheet)
                           co_return; // closed meanwhile: the vault is the store's now
                       if (failure)
                           sheet->showFailure(*failure);
                       else
                           sheet->accept();
                   });
}

void CreateVaultSheet::showFailure(const QString& message) {
    m_isCreating = false;
    m_error->setText(message);
    m_error->show();
    updateCreateButton();
}

void CreateVaultSheet::done(int result) {
    m_passphrase->clear();
    QDialog::done(result);
}
