#include "ui/style/SheetFrame.h"

#include "ui/style/KitButton.h"
#include "ui/style/OmbrelBrand.h"
#include "ui/style/TextStyles.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace SheetFrame {

QVBoxLayout* frame(QDialog* sheet, const QString& objectName, const QString& title, int width, int padding,
                   int spacing) {
    sheet->setObjectName(objectName);
    sheet->setWindowTitle(title);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setFixedWidth(width);
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);
    QLabel* heading = TextStyles::label(title, TextStyles::font(TextStyles::Style::title3, QFont::Bold),
                                        &OmbrelBrand::primaryText, sheet);
    heading->setObjectName(QStringLiteral("sheetTitle"));
    heading->setWordWrap(true);
    column->addWidget(heading);
    return column;
}

QLabel* errorLabel(QDialog* sheet) {
    QLabel* error =
        TextStyles::label(QString(), TextStyles::font(TextStyles::Style::caption), &OmbrelBrand::danger, sheet);
    error->setObjectName(QStringLiteral("errorLabel"));
    error->setWordWrap(true);
    error->hide();
    return error;
}

KitButton* addButtons(QVBoxLayout* column, QDialog* sheet, const QString& confirmTitle, const QString& confirmName) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* cancel = new KitButton(QStringLiteral("Cancel"), ButtonStyles::bordered(), sheet);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    QObject::connect(cancel, &QPushButton::clicked, sheet, &QDialog::reject);
    row->addWidget(cancel);
    auto* confirm =
        new KitButton(confirmTitle, ButtonStyles::prominent(ControlSize::regular, &OmbrelBrand::accent), sheet);
    confirm->setObjectName(confirmName);
    confirm->makeDefault();
    row->addWidget(confirm);
    column->addLayout(row);
    return confirm;
}

} // namespace SheetFrame
