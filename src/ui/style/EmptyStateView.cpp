#include "ui/style/EmptyStateView.h"

#include "ui/style/KitButton.h"
#include "ui/style/OmbrelBrand.h"
#include "ui/style/SymbolView.h"
#include "ui/style/TextStyles.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
constexpr int symbolSide = 44;
constexpr int textWidth = 380;
} // namespace

EmptyStateView::EmptyStateView(const QString& symbol, const QString& title, const QString& text, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(8);
    layout->addStretch(1);

    m_symbol = new SymbolView(symbol, symbolSide, &OmbrelBrand::mutedText, this);
    m_symbol->setObjectName(QStringLiteral("emptyStateSymbol"));
    layout->addWidget(m_symbol, 0, Qt::AlignHCenter);
    layout->addSpacing(4);

    m_title = TextStyles::label(title, TextStyles::system(17, QFont::DemiBold), &OmbrelBrand::primaryText, this);
    m_title->setObjectName(QStringLiteral("emptyStateTitle"));
    m_title->setAlignment(Qt::AlignHCenter);
    layout->addWidget(m_title, 0, Qt::AlignHCenter);

    m_text = TextStyles::label(text, TextStyles::system(13), &OmbrelBrand::mutedText, this);
    m_text->setObjectName(QStringLiteral("emptyStateText"));
    m_text->setAlignment(Qt::AlignHCenter);
    m_text->setWordWrap(true);
    m_text->setMaximumWidth(textWidth);
    m_text->setMinimumWidth(0);
    m_text->setVisible(!text.isEmpty());
    // Centred by stretches, not by an alignment, so the wrapped text gets the height its lines need.
    auto* centred = new QHBoxLayout;
    centred->addStretch(1);
    centred->addWidget(m_text, 100);
    centred->addStretch(1);
    layout->addLayout(centred);

    layout->addStretch(1);
}

QString EmptyStateView::title() const {
    return m_title->text();
}

QString EmptyStateView::text() const {
    return m_text->text();
}

void EmptyStateView::setText(const QString& text) {
    m_text->setText(text);
    m_text->setVisible(!text.isEmpty());
    balanceText();
}

void EmptyStateView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    balanceText();
}

// The text is wrapped at the narrowest width that still needs no more lines than the room allows, so that its
// lines come out about equally long and no word is left alone on the last one.
void EmptyStateView::balanceText() {
    const QMargins margins = layout()->contentsMargins();
    const int room = qMin(textWidth, width() - margins.left() - margins.right());
    if (room <= 0 || m_text->text().isEmpty())
        return;
    const QFontMetrics metrics(m_text->font());
    const auto lines = [&](int width) {
        return metrics.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap | Qt::AlignHCenter, m_text->text())
                   .height() /
               qMax(1, metrics.lineSpacing());
    };
    const int wanted = lines(room);
    int narrow = room / 2, wide = room; // lines(wide) == wanted
    while (wide - narrow > 1) {
        const int middle = (narrow + wide) / 2;
        (lines(middle) <= wanted ? wide : narrow) = middle;
    }
    m_text->setMaximumWidth(wide + 2);
}

KitButton* EmptyStateView::setAction(const QString& title) {
    if (m_action) {
        m_action->setTitle(title);
        return m_action;
    }
    m_action = new KitButton(title, ButtonStyles::prominent(), this);
    m_action->setObjectName(QStringLiteral("emptyStateButton"));
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    // Below the text, above the lower stretch.
    layout->insertSpacing(layout->count() - 1, 8);
    layout->insertWidget(layout->count() - 1, m_action, 0, Qt::AlignHCenter);
    m_action->show();
    return m_action;
}
