#include "ui/style/ElidedLabel.h"

#include <QEvent>
#include <QPainter>

namespace {
// Longer "extensions" (a dot inside a name of words) are cut like the rest of the text.
constexpr qsizetype longestExtension = 10;
} // namespace

ElidedLabel::ElidedLabel(const QString& text, const QFont& font, ColorRef colour, QWidget* parent,
                         Qt::TextElideMode mode)
    : QLabel(text, parent), m_mode(mode) {
    setTextFormat(Qt::PlainText);
    setFont(font);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    if (colour.isValid())
        followColor(this, QPalette::WindowText, colour);
}

void ElidedLabel::setText(const QString& text) {
    QLabel::setText(text);
    updateToolTip();
}

void ElidedLabel::setKeepsExtension(bool keeps) {
    m_keepsExtension = keeps;
    update();
}

bool ElidedLabel::isElided() const {
    return fontMetrics().horizontalAdvance(text()) > contentsRect().width();
}

QString ElidedLabel::elidedText(int width) const {
    const QFontMetrics metrics = fontMetrics();
    const QString full = text();
    if (metrics.horizontalAdvance(full) <= width)
        return full;
    if (m_keepsExtension) {
        const qsizetype dot = full.lastIndexOf(QLatin1Char('.'));
        const QString extension = full.mid(dot);
        if (dot > 0 && extension.size() <= longestExtension && !extension.contains(QLatin1Char('/'))) {
            const int room = width - metrics.horizontalAdvance(extension);
            if (room > metrics.horizontalAdvance(QChar(0x2026)))
                return metrics.elidedText(full.left(dot), Qt::ElideMiddle, room) + extension;
        }
    }
    return metrics.elidedText(full, m_keepsExtension ? Qt::ElideMiddle : m_mode, width);
}

QSize ElidedLabel::minimumSizeHint() const {
    return QSize(0, QLabel::minimumSizeHint().height());
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QRect area = contentsRect();
    painter.drawText(area, int(alignment()) | Qt::TextSingleLine, elidedText(area.width()));
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    updateToolTip();
}

void ElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateToolTip();
}

void ElidedLabel::updateToolTip() {
    setToolTip(isElided() ? text() : QString());
}
