#include "ui/screens/settings/SetPINSheet.h"

#include "base/Failure.h"
#include "secrets/PINManager.h"
#include "ui/style/KitButton.h"
#include "ui/style/OmbrelBrand.h"
#include "ui/style/SheetFrame.h"
#include "ui/style/TextStyles.h"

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
    QVBoxLayout* column =
        SheetFrame::frame(this, QStringLiteral("setPINSheet"), QStringLiteral("Set Quietkeep PIN"), sheetWidth, 22, 14);
    QLabel* help =
        TextStyles::label(QStringLiteral("Enter a 4 to 8 character PIN. Stored as a salted SHA-256 hash in keyring."),
                          TextStyles::font(TextStyles::Style::caption), &SystemColors::secondaryLabel, this);
    help->setWordWrap(true);
    column->addWidget(help);
    m_pin = secureField(QStringLiteral("New PIN"), "pinField", this);
    column->addWidget(m_pin);
    m_confirm = secureField(QStringLiteral("Confirm PIN"), "confirmField", this);
    column->addWidget(m_confirm);
    m_error = SheetFrame::errorLabel(this);
    column->addWidget(m_error);
    KitButton* saveButton =
        SheetFrame::addButtons(column, this, QStringLiteral("Save PIN"), QStringLiteral("saveButton"));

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
