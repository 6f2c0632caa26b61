#include "ui/style/SegmentedControl.h"

#include "ui/style/KitAccessibility.h"
#include "ui/style/KitPainting.h"
#include "ui/style/OmbrelBrand.h"
#include "ui/style/Palette.h"
#include "ui/style/TextStyles.h"

#include <QButtonGroup>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QPainter>

namespace {
constexpr qreal trackRadius = 7;
constexpr qreal segmentRadius = 5;
constexpr int trackInset = 2;
} // namespace

SegmentButton::SegmentButton(const QString& title, QWidget* parent) : QAbstractButton(parent), m_title(title) {
    KitAccessibility::install();
    QString escaped = title;
    setText(escaped.replace(QLatin1Char('&'), QLatin1String("&&"))); // a literal ampersand, no mnemonic
    setCheckable(true);
    setAutoExclusive(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setFont(TextStyles::font(TextStyles::Style::body));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize SegmentButton::sizeHint() const {
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(m_title) + 20, metrics.height() + 6);
}

void SegmentButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.45);
    const QRectF area = QRectF(rect());
    if (isChecked())
        KitPainting::fillAndStroke(painter, area, segmentRadius, OmbrelBrand::accent(), QColor());
    else if (isDown())
        KitPainting::fillAndStroke(painter, area, segmentRadius, withOpacity(OmbrelBrand::primaryText(), 0.12),
                                   QColor());
    else if (m_hovered)
        KitPainting::fillAndStroke(painter, area, segmentRadius, withOpacity(OmbrelBrand::primaryText(), 0.06),
                                   QColor());
    if (KitPainting::showsFocusRing(this))
        KitPainting::paintFocusRing(painter, area, segmentRadius);
    painter.setPen(isChecked() ? QColor(Qt::white) : OmbrelBrand::primaryText());
    painter.setFont(font());
    painter.drawText(area, Qt::AlignCenter | Qt::TextSingleLine, m_title);
}

void SegmentButton::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SegmentButton::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

SegmentedControl::SegmentedControl(const QStringList& titles, QWidget* parent)
    : QWidget(parent), m_group(new QButtonGroup(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(trackInset, trackInset, trackInset, trackInset);
    layout->setSpacing(trackInset);
    for (int i = 0; i < titles.size(); ++i) {
        auto* segment = new SegmentButton(titles.at(i), this);
        segment->setObjectName(QStringLiteral("segment") + QString::number(i));
        m_group->addButton(segment, i);
        layout->addWidget(segment);
        m_segments.append(segment);
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(m_group, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (!checked || id == m_current)
            return;
        m_current = id;
        Q_EMIT currentIndexChanged(id);
    });
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) { Q_EMIT activated(id); });
}

QString SegmentedControl::title(int index) const {
    if (index < 0 || index >= count())
        return {};
    return m_segments.at(index)->title();
}

void SegmentedControl::setCurrentIndex(int index) {
    if (index < 0 || index >= count() || index == m_current)
        return;
    m_segments.at(index)->setChecked(true);
}

void SegmentedControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!isEnabled())
        painter.setOpacity(0.45);
    KitPainting::fillAndStroke(painter, QRectF(rect()), trackRadius, withOpacity(OmbrelBrand::primaryText(), 0.06),
                               OmbrelBrand::cardStroke());
}

void SegmentedControl::changeEvent(QEvent* event) {
    if (KitPainting::isAppearanceChange(event->type()))
        update();
    QWidget::changeEvent(event);
}
