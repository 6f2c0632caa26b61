#include "ui/screens/about/AboutStudioView.h"

#include "ui/screens/about/StudioCatalog.h"
#include "ui/style/CapsuleBadge.h"
#include "ui/style/CardFrame.h"
#include "ui/style/OmbrelBrand.h"
#include "ui/style/ScreenHeader.h"
#include "ui/style/SymbolView.h"
#include "ui/style/TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

using TextStyles::Style;

constexpr int tileSide = 36;
constexpr qreal tileRadius = 10;
constexpr qreal cardRadius = 12;
constexpr double tintOpacity = 0.16;
constexpr double otherBadgeOpacity = 0.07;

QVBoxLayout* textColumn(QWidget* parent, const QString& title, const QFont& titleFont, const QString& line,
                        const QFont& lineFont) {
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(TextStyles::label(title, titleFont, &OmbrelBrand::primaryText, parent));
    column->addWidget(TextStyles::label(line, lineFont, &OmbrelBrand::mutedText, parent));
    return column;
}

QWidget* appCard(const OmbrelBrand::StudioApp& app, bool active) {
    auto* card = new CardFrame(cardRadius);
    card->setObjectName(QStringLiteral("studioCard-") + app.id);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);

    auto* tile = new CardFrame(tileRadius, card);
    tile->setFill(ColorRef(&OmbrelBrand::accent, tintOpacity));
    tile->setStroke(ColorRef());
    tile->setFixedSize(tileSide, tileSide);
    auto* tileLayout = new QVBoxLayout(tile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    tileLayout->addWidget(
        new SymbolView(app.symbol, TextStyles::designSize(Style::title3), &OmbrelBrand::accentSoft, tile), 0,
        Qt::AlignCenter);
    row->addWidget(tile);

    row->addLayout(textColumn(card, app.name, TextStyles::font(Style::body, QFont::DemiBold), app.subtitle,
                              TextStyles::font(Style::caption)),
                   1);

    const QFont badgeFont = TextStyles::font(Style::caption, QFont::DemiBold);
    auto* badge = active ? new CapsuleBadge(QStringLiteral("Active"), badgeFont, QMargins(10, 4, 10, 4),
                                            ColorRef(&OmbrelBrand::success, tintOpacity), &OmbrelBrand::success, card)
                         : new CapsuleBadge(app.status, badgeFont, QMargins(10, 4, 10, 4),
                                            ColorRef(Qt::white, otherBadgeOpacity), &OmbrelBrand::mutedText, card);
    badge->setObjectName(QStringLiteral("studioBadge"));
    row->addWidget(badge, 0, Qt::AlignVCenter);
    return card;
}

} // namespace

AboutStudioView::AboutStudioView(const QString& currentAppID, QWidget* parent)
    : QWidget(parent), m_currentAppID(currentAppID) {
    setObjectName(QStringLiteral("aboutStudioView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(18);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new SymbolView(QStringLiteral("arrow.up.right.diamond.fill"), 32, &OmbrelBrand::accentSoft, this),
                      0, Qt::AlignVCenter);
    header->addLayout(textColumn(this, OmbrelBrand::studioName(), TextStyles::font(Style::title2, QFont::Bold),
                                 OmbrelBrand::tagline(), TextStyles::font(Style::subheadline)));
    header->addStretch(1);
    column->addLayout(header);

    column->addWidget(new Divider(this));
    column->addWidget(TextStyles::label(QStringLiteral("Ombrelian Suite"), TextStyles::font(Style::headline),
                                        &OmbrelBrand::primaryText, this));

    auto* cards = new QVBoxLayout;
    cards->setSpacing(10);
    for (const OmbrelBrand::StudioApp& app : OmbrelBrand::catalog())
        cards->addWidget(appCard(app, app.id == currentAppID));
    column->addLayout(cards);
    column->addStretch(1);
}
