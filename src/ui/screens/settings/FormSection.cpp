#include "ui/screens/settings/FormSection.h"

#include "ui/style/CardFrame.h"
#include "ui/style/OmbrelBrand.h"
#include "ui/style/ScreenHeader.h"
#include "ui/style/TextStyles.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {
constexpr int cardRadius = 10;
constexpr QMargins rowPadding{12, 8, 12, 8};
} // namespace

FormSection::FormSection(const QString& title, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    QLabel* heading =
        TextStyles::label(title, TextStyles::font(TextStyles::Style::headline), &OmbrelBrand::primaryText, this);
    heading->setContentsMargins(rowPadding.left(), 0, 0, 0);
    column->addWidget(heading);
    m_card = new CardFrame(cardRadius, this);
    m_rows = new QVBoxLayout(m_card);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    column->addWidget(m_card);
}

QWidget* FormSection::newRow() {
    auto* row = new QWidget(m_card);
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (m_rows->count() > 0) {
        auto* line = new QHBoxLayout;
        line->setContentsMargins(rowPadding.left(), 0, 0, 0);
        line->addWidget(new Divider(row));
        layout->addLayout(line);
    }
    m_rows->addWidget(row);
    return row;
}

QWidget* FormSection::addRow(QWidget* content) {
    auto* inner = new QVBoxLayout;
    inner->addWidget(content);
    return addRow(inner);
}

QWidget* FormSection::addRow(QLayout* content) {
    QWidget* row = newRow();
    content->setContentsMargins(rowPadding);
    static_cast<QVBoxLayout*>(row->layout())->addLayout(content);
    return row;
}
