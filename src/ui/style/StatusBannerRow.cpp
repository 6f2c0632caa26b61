#include "ui/style/StatusBannerRow.h"

#include "store/VaultStore.h"
#include "ui/style/KitButton.h"
#include "ui/style/OmbrelBrand.h"
#include "ui/style/SymbolView.h"
#include "ui/style/TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {
constexpr qreal fillOpacity = 0.12;
constexpr int symbolSide = 13;
} // namespace

StatusBannerRow::StatusBannerRow(VaultStore& store, QWidget* parent) : QWidget(parent), m_store(store) {
    setObjectName(QStringLiteral("statusBanner"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(8);
    auto* symbol =
        new SymbolView(QStringLiteral("exclamationmark.triangle.fill"), symbolSide, &SystemColors::orange, this);
    layout->addWidget(symbol);
    m_text =
        TextStyles::label(QString(), TextStyles::font(TextStyles::Style::caption), &OmbrelBrand::primaryText, this);
    m_text->setObjectName(QStringLiteral("statusBannerText"));
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_text, 1);
    m_dismiss = new KitButton(
        QStringLiteral("Dismiss"),
        ButtonStyles::plainText(TextStyles::font(TextStyles::Style::caption, QFont::Bold), &OmbrelBrand::primaryText),
        this);
    m_dismiss->setObjectName(QStringLiteral("statusBannerDismiss"));
    layout->addWidget(m_dismiss);
    connect(m_dismiss, &QPushButton::clicked, this, [this] { m_store.setStatusBanner(std::nullopt); });
    connect(&store, &VaultStore::statusBannerChanged, this, &StatusBannerRow::showBanner);
    showBanner();
}

QString StatusBannerRow::text() const {
    return m_text->text();
}

void StatusBannerRow::showBanner() {
    const std::optional<QString>& banner = m_store.statusBanner();
    m_text->setText(banner.value_or(QString()));
    // A row without a parent yet stays an unshown child-to-be instead of opening as a window.
    if (!banner || parentWidget())
        setVisible(banner.has_value());
}

void StatusBannerRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), withOpacity(SystemColors::orange(), fillOpacity));
}
