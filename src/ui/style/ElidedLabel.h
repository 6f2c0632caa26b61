#pragma once

#include "ui/style/Palette.h"

#include <QLabel>

// A one-line plain-text label that cuts its text to the width it is given, with an ellipsis (a path "limited to
// one line"). text() and the accessible name keep the whole text; the tool tip shows it while it is cut.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    ElidedLabel(const QString& text, const QFont& font, ColorRef colour, QWidget* parent = nullptr,
                Qt::TextElideMode mode = Qt::ElideRight);

    // Replaces the text (hides QLabel::setText, so the tool tip follows).
    void setText(const QString& text);
    // Whether the text is cut at the current width.
    bool isElided() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateToolTip();

    Qt::TextElideMode m_mode;
};
