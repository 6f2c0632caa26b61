#pragma once

#include "ui/style/Palette.h"

#include <QLabel>

// A one-line plain-text label that cuts its text to the width it is given, with an ellipsis (a path "limited to
// one line", a long name). text() and the accessible name keep the whole text; the tool tip shows it while it is
// cut.
//
// Its horizontal size policy is Ignored: it takes the width its layout gives it (a column's stretch). With
// Preferred it asks for its whole text and gives way only when there is not room for it.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    ElidedLabel(const QString& text, const QFont& font, ColorRef colour, QWidget* parent = nullptr,
                Qt::TextElideMode mode = Qt::ElideRight);

    // Replaces the text (hides QLabel::setText, so the tool tip follows).
    void setText(const QString& text);
    // A file name or path: cut in the middle, its extension kept whole ("Quarterly re…draft.pdf").
    void setKeepsExtension(bool keeps);
    // Whether the text is cut at the current width.
    bool isElided() const;
    // The text as it is drawn at `width`.
    QString elidedText(int width) const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateToolTip();

    Qt::TextElideMode m_mode;
    bool m_keepsExtension = false;
};
