#include "ui/style/Spinner.h"

#include "ui/style/KitAccessibility.h"
#include "ui/style/OmbrelBrand.h"

#include <QPainter>
#include <QVariantAnimation>
#include <QtMath>

namespace {
constexpr int spokes = 8;
constexpr int turnMs = 800;
} // namespace

Spinner::Spinner(QWidget* parent, int diameter)
    : QWidget(parent), m_diameter(diameter), m_colour(&OmbrelBrand::mutedText), m_turn(new QVariantAnimation(this)) {
    KitAccessibility::install();
    setFixedSize(diameter, diameter);
    m_turn->setStartValue(0);
    m_turn->setEndValue(spokes);
    m_turn->setDuration(turnMs);
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const int phase = value.toInt() % spokes;
        if (phase != m_phase) {
            m_phase = phase;
            update();
        }
    });
}

void Spinner::setColor(ColorRef colour) {
    m_colour = colour;
    update();
}

bool Spinner::isSpinning() const {
    return m_turn->state() == QAbstractAnimation::Running;
}

QSize Spinner::sizeHint() const {
    return QSize(m_diameter, m_diameter);
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = m_colour.resolve();
    const qreal radius = m_diameter / 2.0;
    const qreal width = qMax<qreal>(1.5, m_diameter / 8.0);
    painter.translate(radius, radius);
    for (int i = 0; i < spokes; ++i) {
        // The spoke at the phase is the strongest, the ones behind it fade.
        const int age = (m_phase - i + spokes) % spokes;
        painter.setPen(QPen(withOpacity(colour, 1.0 - age * 0.11), width, Qt::SolidLine, Qt::RoundCap));
        const qreal angle = 2 * M_PI * i / spokes - M_PI / 2;
        painter.drawLine(QPointF(qCos(angle) * radius * 0.45, qSin(angle) * radius * 0.45),
                         QPointF(qCos(angle) * (radius - width / 2), qSin(angle) * (radius - width / 2)));
    }
}

void Spinner::showEvent(QShowEvent* event) {
    m_turn->start();
    QWidget::showEvent(event);
}

void Spinner::hideEvent(QHideEvent* event) {
    m_turn->stop();
    QWidget::hideEvent(event);
}
