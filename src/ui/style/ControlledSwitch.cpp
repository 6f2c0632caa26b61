#include "ui/style/ControlledSwitch.h"

#include "ui/style/Animations.h"
#include "ui/style/AppTheme.h"
#include "ui/style/KitAccessibility.h"
#include "ui/style/KitPainting.h"
#include "ui/style/OmbrelBrand.h"
#include "ui/style/TextStyles.h"

#include <QEvent>
#include <QPainter>

namespace {

constexpr int labelSpacing = 8;

QColor offTrack() {
    return AppThemeModes::isDarkAppearance() ? QColor::fromRgbF(1, 1, 1, 0.2f) : QColor::fromRgbF(0, 0, 0, 0.14f);
}

// The edge of the off track in the light appearance, where a light grey track on a near-white card would vanish:
// at least 3:1 against a white card. The dark appearance needs none.
QColor offTrackEdge() {
    return AppThemeModes::isDarkAppearance() ? QColor() : QColor::fromRgbF(0, 0, 0, 0.45f);
}

QColor mix(const QColor& a, const QColor& b, qreal t) {
    return QColor::fromRgbF(
        float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
        float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

} // namespace

ControlledSwitch::ControlledSwitch(Size size, QWidget* parent)
    : QAbstractButton(parent), m_size(size), m_tint(&OmbrelBrand::accent), m_labelColor(&OmbrelBrand::primaryText) {
    KitAccessibility::install();
    setCheckable(false);
    setFocusPolicy(Qt::StrongFocus);
    setFont(TextStyles::font(TextStyles::Style::body));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] { Q_EMIT toggleRequested(!m_on); });
}

void ControlledSwitch::setOnImmediately(bool on) {
    Animations::stop(this, "knob");
    const bool changed = m_on != on;
    m_on = on;
    m_knob = on ? 1 : 0;
    update();
    if (changed)
        KitAccessibility::notifyCheckedChanged(this);
}

void ControlledSwitch::setOn(bool on) {
    if (on == m_on)
        return;
    if (!isVisible()) {
        setOnImmediately(on);
        return;
    }
    m_on = on;
    KitAccessibility::notifyCheckedChanged(this);
    Animations::animate(this, "knob", m_knob, on ? 1.0 : 0.0, Animations::spring, [this](const QVariant& value) {
        m_knob = value.toReal();
        update();
    });
}

void ControlledSwitch::setLabel(const QString& label) {
    m_label = label;
    setSizePolicy(label.isEmpty() ? QSizePolicy::Fixed : QSizePolicy::Preferred, QSizePolicy::Fixed);
    updateGeometry();
    update();
}

void ControlledSwitch::setLabelFont(const QFont& font) {
    setFont(font);
    updateGeometry();
}

void ControlledSwitch::setLabelColor(ColorRef colour) {
    m_labelColor = colour;
    update();
}

void ControlledSwitch::setTint(ColorRef tint) {
    m_tint = tint.isValid() ? tint : ColorRef(&OmbrelBrand::accent);
    update();
}

void ControlledSwitch::setOffTint(ColorRef tint) {
    m_offTint = tint;
    update();
}

QSize ControlledSwitch::trackSize() const {
    return m_size == Size::small ? QSize(32, 18) : QSize(38, 22);
}

QSize ControlledSwitch::sizeHint() const {
    const QSize track = trackSize();
    if (m_label.isEmpty())
        return track;
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(m_label) + labelSpacing + track.width(),
                 qMax(track.height(), metrics.height()));
}

QSize ControlledSwitch::minimumSizeHint() const {
    return sizeHint();
}

QRectF ControlledSwitch::trackRect() const {
    const QSize track = trackSize();
    return QRectF(width() - track.width(), (height() - track.height()) / 2.0, track.width(), track.height());
}

bool ControlledSwitch::hitButton(const QPoint& pos) const {
    return rect().contains(pos);
}

void ControlledSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.45);
    if (!m_label.isEmpty()) {
        painter.setPen(m_labelColor.resolve());
        painter.setFont(font());
        painter.drawText(QRectF(0, 0, trackRect().left() - labelSpacing, height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_label);
    }
    const QRectF track = trackRect();
    const QColor fill = mix(m_offTint.isValid() ? m_offTint.resolve() : offTrack(), m_tint.resolve(), m_knob);
    QColor edge = m_offTint.isValid() ? QColor() : offTrackEdge();
    if (edge.isValid())
        edge.setAlphaF(float(edge.alphaF() * (1 - m_knob))); // fades as the tint comes in
    KitPainting::fillAndStroke(painter, track, -1, fill, edge);
    if (KitPainting::showsFocusRing(this))
        KitPainting::paintFocusRing(painter, track.adjusted(-2, -2, 2, 2), -1);

    const qreal inset = 2;
    const qreal diameter = track.height() - 2 * inset;
    const qreal travel = track.width() - 2 * inset - diameter;
    const QRectF knob(track.left() + inset + travel * m_knob, track.top() + inset, diameter, diameter);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 40));
    painter.drawEllipse(knob.translated(0, 0.75));
    painter.setBrush(Qt::white);
    painter.drawEllipse(knob);
}

void ControlledSwitch::changeEvent(QEvent* event) {
    if (KitPainting::isAppearanceChange(event->type()))
        update();
    QAbstractButton::changeEvent(event);
}
