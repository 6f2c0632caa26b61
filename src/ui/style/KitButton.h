#pragma once

#include "ui/style/Palette.h"

#include <QFont>
#include <QMargins>
#include <QPushButton>

// How a kit button is painted. Colours are resolved at paint time; an invalid one paints nothing.
struct ButtonLook {
    QFont font;
    QMargins padding;
    qreal radius = 6;     // corner radius; a negative value makes a capsule
    ColorRef fill;        // background (the top of a gradient when fillBottom is set)
    ColorRef fillBottom;  // the bottom of a vertical gradient
    ColorRef hoverFill;   // background while the pointer is over it; the fill when invalid
    ColorRef pressedFill; // background while pressed; the fill, a little darker, when invalid
    ColorRef text;        // title and symbol
    ColorRef hoverText;   // title and symbol while hovered; the text colour when invalid
    ColorRef border;      // a line inside the shape
    qreal borderWidth = 1;
    qreal symbolSize = 0; // the symbol's square; the font's design size when 0
    int spacing = 5;      // between symbol and title
};

enum class ControlSize { small, regular };

// The button styles of the design.
namespace ButtonStyles {
// Filled in `tint` with white text ("bordered-prominent").
ButtonLook prominent(ControlSize size = ControlSize::regular, ColorRef tint = ColorRef());
// A neutral bordered button; also the "default button style" of headers and sheets.
ButtonLook bordered(ControlSize size = ControlSize::regular);
// The small capsule of list rows: solid accent with white text, or accent-tinted with an accent border.
ButtonLook pill(bool accent);
// A bare symbol ("plain" style with an image only: remove, decoy toggle).
ButtonLook plainIcon(qreal symbolSize, ColorRef colour);
// Bare text ("plain" style: "Dismiss").
ButtonLook plainText(const QFont& font, ColorRef colour);
} // namespace ButtonStyles

// A push button painted in a ButtonLook, with an optional symbol before its title. It is a QPushButton, so it
// takes part in a dialog's default-button handling and is in the accessibility tree as a push button named by
// its title. Not an auto-default button (a sheet's Return goes only to the button made default).
//
// A button that shows only a symbol needs its help text (setHelp): tool tip and accessible name.
class KitButton : public QPushButton {
    Q_OBJECT
public:
    KitButton(const QString& title, const ButtonLook& look, QWidget* parent = nullptr);
    KitButton(const QString& title, const QString& symbol, const ButtonLook& look, QWidget* parent = nullptr);

    // The title as shown ("Drag & drop" shows its ampersand; it is no mnemonic). Use these, not setText().
    QString title() const { return m_title; }
    void setTitle(const QString& title);

    const ButtonLook& look() const { return m_look; }
    void setLook(const ButtonLook& look);
    QString symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);
    // The tool tip, and the accessible name of a button without a title.
    void setHelp(const QString& help);
    // The sheet's confirming button: Return presses it.
    void makeDefault();

    bool isHovered() const { return m_hovered; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    qreal symbolSide() const;

    ButtonLook m_look;
    QString m_title;
    QString m_symbol;
    bool m_hovered = false;
};
