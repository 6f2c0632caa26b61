#include "ui/style/AlertLook.h"

#include "ui/style/KitButton.h"
#include "ui/style/OmbrelBrand.h"
#include "ui/style/ProgramLogo.h"
#include "ui/style/TextStyles.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QVBoxLayout>

namespace AlertLook {

namespace {

constexpr int padding = 22;
constexpr int spacing = 12;
constexpr int iconSide = 48;

QPixmap programIcon(qreal ratio) {
    const QImage image = ProgramLogo::image();
    if (image.isNull())
        return {};
    QPixmap pixmap = QPixmap::fromImage(
        image.scaled(QSize(iconSide, iconSide) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

QFont titleFont() {
    return TextStyles::font(TextStyles::Style::headline);
}

QFont reasonFont() {
    return TextStyles::font(TextStyles::Style::subheadline);
}

} // namespace

QLabel* reasonLabel(const QString& text, QWidget* parent) {
    QLabel* label = TextStyles::label(text, reasonFont(), &SystemColors::secondaryLabel, parent);
    label->setWordWrap(true);
    return label;
}

QVBoxLayout* frame(QDialog* dialog, const QString& title, QLabel* reason) {
    dialog->setFixedWidth(width);
    auto* outer = new QVBoxLayout(dialog);
    outer->setContentsMargins(padding, padding, padding, padding);
    outer->setSpacing(spacing + 4);
    auto* top = new QHBoxLayout;
    top->setSpacing(spacing + 2);
    auto* icon = new QLabel(dialog);
    icon->setObjectName(QStringLiteral("alertIcon"));
    icon->setPixmap(programIcon(dialog->devicePixelRatioF()));
    icon->setFixedSize(iconSide, iconSide);
    top->addWidget(icon, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(spacing - 6);
    QLabel* heading = TextStyles::label(title, titleFont(), &OmbrelBrand::primaryText, dialog);
    heading->setObjectName(QStringLiteral("alertTitle"));
    heading->setWordWrap(true);
    column->addWidget(heading);
    if (reason) {
        reason->setParent(dialog);
        reason->setVisible(!reason->text().isEmpty());
        column->addWidget(reason);
    }
    column->addSpacing(spacing - 6);
    top->addLayout(column, 1);
    outer->addLayout(top);
    return column;
}

KitButton* button(const QString& title, Role role, QWidget* parent) {
    ButtonLook look;
    switch (role) {
    case Role::cancel:
        look = ButtonStyles::bordered();
        break;
    case Role::confirm:
        look = ButtonStyles::prominent(ControlSize::regular, &OmbrelBrand::accent);
        break;
    case Role::destructive:
        look = ButtonStyles::prominent(ControlSize::regular, &OmbrelBrand::danger);
        break;
    }
    auto* result = new KitButton(title, look, parent);
    result->setAutoDefault(false);
    return result;
}

void addButtonRow(QDialog* dialog, std::initializer_list<KitButton*> buttons) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    for (KitButton* b : buttons)
        row->addWidget(b);
    if (auto* outer = qobject_cast<QVBoxLayout*>(dialog->layout()))
        outer->addLayout(row);
}

void apply(QMessageBox* box) {
    box->setIconPixmap(programIcon(box->devicePixelRatioF()));
    if (auto* text = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        text->setFont(titleFont());
        text->setWordWrap(true);
    }
    // As wide as the other alerts: a notice of several sentences keeps to a few lines.
    if (auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        informative->setFont(reasonFont());
        informative->setMinimumWidth(width - 2 * padding - iconSide - 2 * spacing);
    }
    if (QLayout* layout = box->layout())
        layout->setContentsMargins(padding, padding, padding, padding);
}

QMessageBox* notice(const QString& text) {
    auto* box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Quietkeep"), QStringLiteral("Quietkeep"),
                                QMessageBox::NoButton);
    box->setObjectName(QStringLiteral("sessionNotice"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->setInformativeText(text);
    KitButton* ok = button(QStringLiteral("OK"), Role::confirm, box);
    ok->setObjectName(QStringLiteral("okButton"));
    box->addButton(ok, QMessageBox::AcceptRole);
    box->setDefaultButton(ok);
    box->setEscapeButton(ok);
    apply(box);
    return box;
}

} // namespace AlertLook
