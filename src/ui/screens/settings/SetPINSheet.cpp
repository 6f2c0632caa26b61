#include "ui/screens/settings/SetPINSheet.h"

#include "base/Failure.h"
#include "secrets/PINManager.h"
#include "ui/style/KitButton.h"
#include "ui/style/OmbrelBrand.h"
#include "ui/style/TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

namespace {
constexpr int sheetWidth = 340;

QLineEdit* secureField(const QString& placeholder, const char* name, QWidget* sheet) {
    auto* field = new QLineEdit(sheet);
    field->setObjectName(QString::fromLatin1(name));
    field->setEchoMode(QLineEdit::Password);
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(placeholder);
    return field;
}
} // namespace

SetPINSheet::SetPINSheet(std::function<void()> onSaved, QWidget* parent)
    : QDialog(parent), m_onSaved(std::move(onSaved)) {
    setObjectName(QStringLiteral("setPINSheet"));
    setWindowTitle(QStringLiteral("Set Quietkeep PIN"));
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedWidth(sheetWidth);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(14);
    column->addWidget(TextStyles::label(QStringLiteral("Set Quietkeep PIN"),
                                        TextStyles::font(TextStyles::Style::title3, QFont::Bold),
                                        &OmbrelBrand::primaryText, this));
    QLabel* help =
        TextStyles::label(QStringLiteral("Enter a 4 to 8 character PIN. Stored as a salted SHA-256 hash in keyring."),
                          TextStyles::font(TextStyles::Style::caption), &SystemColors::secondaryLabel, this);
    help->setWordWrap(true);
    column->addWidget(help);
    m_pin = secureField(QStringLiteral("New PIN"), "pinField", this);
    column->addWidget(m_pin);
    m_confirm = secureField(QStringLiteral("Confirm PIN"), "confirmField", this);
    column->addWidget(m_confirm);
    m_error = TextStyles::label(QString(), TextStyles::font(TextStyles::Style::caption), &OmbrelBrand::danger, this);
    m_error->setObjectName(QStringLiteral("errorLabel"));
    m_error->setWordWrap(true);
    m_error->hide();
    column->addWidget(m_error);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new KitButton(QStringLiteral("Cancel"), ButtonStyles::bordered(), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    buttons->addWidget(cancel);
    auto* saveButton = new KitButton(QStringLiteral("Save PIN"),
                                     ButtonStyles::prominent(ControlSize::regular, &OmbrelBrand::accent), this);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    saveButton->makeDefault();
    buttons->addWidget(saveButton);
    column->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(saveButton, &QPushButton::clicked, this, &SetPINSheet::save);
    m_pin->setFocus();
}

SetPINSheet::~SetPINSheet() {
    clearFields(); // also when closed with its parent
}

int SetPINSheet::perceivedLength(const QString& text) {
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (graphemes.toNextBoundary() > 0)
        ++count;
    return count;
}

void SetPINSheet::save() {
    const QString pin = m_pin->text();
    QString error;
    if (perceivedLength(pin) < minimumLength) {
        error = QStringLiteral("PIN must be at least 4 characters.");
    } else if (pin != m_confirm->text()) {
        error = QStringLiteral("PINs do not match.");
    } else {
        try {
            PINManager::setPIN(pin);
        } catch (const Failure& failure) {
            error = failure.description();
        }
    }
    if (!error.isEmpty()) {
        m_error->setText(error);
        m_error->show();
        return;
    }
    if (m_onSaved)
        m_onSaved();
    accept();
}

void SetPINSheet::clearFields() {
    // clear() also drops the undo history that holds the typed characters.
    m_pin->clear();
    m_confirm->clear();
}

void SetPINSheet::done(int result) {
    clearFields();
    QDialog::done(result);
}
