#include "ui/shell/MenuCommandRow.h"

#include "ui/style/KitPainting.h"
#include "ui/style/OmbrelBrand.h"
#include "ui/style/SymbolIcons.h"
#include "ui/style/TextStyles.h"

#include <QEnterEvent>
#include <QPainter>

namespace {

constexpr qreal radius = 9;
constexpr int spacing = 9;
constexpr int symbolColumn = 18;
constexpr int symbolSide = 12;
constexpr qreal minimumShortcutScale = 0.8;
const QMargins padding(11, 8, 11, 8);

QFont titleFont(bool isPrimary) {
    return TextStyles::system(12.5, isPrimary ? QFont::DemiBold : QFont::Medium);
}

QFont shortcutFont() {
    return TextStyles::system(11, QFont::Normal, TextStyles::Design::monospaced);
}

} // namespace

MenuCommandRow::MenuCommandRow(const QString& symbol, const QString& title, const QString& shortcut, bool isPrimary,
                               bool isDestructive, QWidget* parent)
    : QPushButton(parent), m_symbol(symbol), m_title(title), m_shortcut(shortcut), m_isPrimary(isPrimary),
      m_isDestructive(isDestructive) {
    // The title as the button's text names it for assistive technology; it holds no mnemonic.
    QString escaped = title;
    setText(escaped.replace(QLatin1Char('&'), QLatin1String("&&")));
    setAutoDefault(false);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setFont(titleFont(isPrimary));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

ColorRef MenuCommandRow::backgroundFill() const {
    if (m_isPrimary)
        return m_hovered ? ColorRef(&OmbrelBrand::accentDeep) : ColorRef(&OmbrelBrand::accent);
    if (!m_hovered)
        return &OmbrelBrand::cardFill;
    return m_isDestructive ? ColorRef(&OmbrelBrand::danger, 0.85) : ColorRef(&OmbrelBrand::accent, 0.85);
}

QSize MenuCommandRow::sizeHint() const {
    const QFontMetrics title(titleFont(m_isPrimary));
    const QFontMetrics shortcut(shortcutFont());
    const int width = symbolColumn + spacing + title.horizontalAdvance(m_title) + spacing +
                      shortcut.horizontalAdvance(m_shortcut) + padding.left() + padding.right();
    const int height = qMax(symbolSide, qMax(title.height(), shortcut.height())) + padding.top() + padding.bottom();
    return QSize(width, height);
}

QSize MenuCommandRow::minimumSizeHint() const {
    return sizeHint();
}

void MenuCommandRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect());
    const bool light = m_isPrimary || m_hovered; // white content
    QColor border;
    if (m_isPrimary)
        border = withOpacity(Qt::white, 0.18);
    else if (!m_hovered)
        border = OmbrelBrand::cardStroke();
    KitPainting::fillAndStroke(painter, area, radius, backgroundFill().resolve(), border);
    if (KitPainting::showsFocusRing(this))
        KitPainting::paintFocusRing(painter, area, radius);

    const QRectF inner = area.marginsRemoved(QMarginsF(padding));
    QColor symbolColour = OmbrelBrand::accentSoft();
    if (light)
        symbolColour = Qt::white;
    else if (m_isDestructive)
        symbolColour = OmbrelBrand::danger();
    const QImage glyph = SymbolIcons::image(m_symbol, symbolSide, symbolColour, QColor(), devicePixelRatioF());
    painter.drawImage(QPointF(qRound(inner.left() + (symbolColumn - symbolSide) / 2.0),
                              qRound(inner.center().y() - symbolSide / 2.0)),
                      glyph);

    // The title is shown whole where it can be: a shortcut label that leaves it too little room is drawn smaller
    // (to minimumShortcutScale), and only then is the title shortened.
    const QFontMetricsF titleMetrics(titleFont(m_isPrimary));
    const qreal titleLeft = inner.left() + symbolColumn + spacing;
    const qreal room = inner.right() - titleLeft - titleMetrics.horizontalAdvance(m_title) - spacing;
    QFont shortcut = shortcutFont();
    qreal shortcutWidth = QFontMetricsF(shortcut).horizontalAdvance(m_shortcut);
    if (shortcutWidth > room && shortcutWidth > 0) {
        shortcut.setPointSizeF(shortcut.pointSizeF() * qMax(minimumShortcutScale, room / shortcutWidth));
        shortcutWidth = QFontMetricsF(shortcut).horizontalAdvance(m_shortcut);
    }
    painter.setFont(shortcut);
    painter.setPen(light ? withOpacity(Qt::white, 0.8) : OmbrelBrand::mutedText());
    painter.drawText(QRectF(inner.right() - shortcutWidth, inner.top(), shortcutWidth, inner.height()),
                     Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, m_shortcut);

    const QRectF titleArea(titleLeft, inner.top(), inner.right() - shortcutWidth - spacing - titleLeft, inner.height());
    painter.setFont(titleFont(m_isPrimary));
    painter.setPen(light ? QColor(Qt::white) : OmbrelBrand::primaryText());
    painter.drawText(titleArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     titleMetrics.elidedText(m_title, Qt::ElideRight, titleArea.width() + 0.5));
}

void MenuCommandRow::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QPushButton::enterEvent(event);
}

void MenuCommandRow::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QPushButton::leaveEvent(event);
}

void MenuCommandRow::changeEvent(QEvent* event) {
    if (KitPainting::isAppearanceChange(event->type()))
        update();
    QPushButton::changeEvent(event);
}
