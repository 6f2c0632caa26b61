#pragma once

#include "ui/style/Palette.h"

#include <QWidget>

// A symbol of the icon table drawn in a colour that follows the appearance: the icon of a card, a row or a tile.
// The glyph fills a square of `side` pixels (the design's symbol or font size), centred in the widget.
class SymbolView : public QWidget {
    Q_OBJECT
public:
    SymbolView(const QString& symbol, qreal side, ColorRef colour, QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);
    void setColor(ColorRef colour);
    void setSecondaryColor(ColorRef colour);
    // The glyph's square; the widget only grows for it.
    void setSide(qreal side);
    // The widget's size, when it is to be larger than the glyph (a 36-wide icon column).
    void setFrameSize(const QSize& size);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString m_symbol;
    qreal m_side;
    ColorRef m_colour;
    ColorRef m_secondary;
};
