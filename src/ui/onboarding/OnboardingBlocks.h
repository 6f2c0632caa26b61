#pragma once

#include "ui/style/Animations.h"
#include "ui/style/CardFrame.h"
#include "ui/style/KitButton.h"
#include "ui/style/Palette.h"

#include <QFont>
#include <QImage>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QLayout;
class QVBoxLayout;

// The guide's shared pieces, all drawn in its fixed dark colours (OnboardingColors) so it looks the same under
// every appearance. None keeps state or calls the store.
namespace OnboardingBlocks {

// The colour a share `t` of the way from `from` to `to`.
QColor mix(const QColor& from, const QColor& to, qreal t);

// The system font at `points` design points.
QFont designFont(qreal points, QFont::Weight weight = QFont::Normal);

// A plain-text label; `wrap` breaks it onto as many lines as it needs.
QLabel* text(const QString& text, qreal points, QFont::Weight weight, ColorRef colour, QWidget* parent,
             bool wrap = false, Qt::Alignment alignment = Qt::AlignLeft);

// The forward button: white on the accent gradient, with a glow under it.
KitButton* primaryButton(const QString& title, QWidget* parent);
// The back button: muted text only.
KitButton* ghostButton(const QString& title, QWidget* parent);
// The small accent button inside the cards.
KitButton* miniAccentButton(const QString& title, QWidget* parent);
// A flat button in an accent tint: `points` font, `padding`, `radius`, `fill`, `text`, optional `border`.
ButtonLook tintedLook(qreal points, const QMargins& padding, qreal radius, ColorRef fill, ColorRef text,
                      ColorRef border = ColorRef());

// A soft drop shadow under `widget` (blur `radius` and `offset` in design points).
void addShadow(QWidget* widget, const QColor& colour, qreal radius, const QPointF& offset);

// A card whose fill is a gradient brush made for its rectangle.
class GradientCard : public CardFrame {
public:
    using Brush = std::function<QBrush(const QRectF& area)>;
    GradientCard(qreal radius, Brush brush, QWidget* parent = nullptr);
    void setBrush(Brush brush);

protected:
    void paintFill(QPainter& painter, const QPainterPath& shape, const QColor& fill) override;

private:
    Brush m_brush;
};

// A radial gradient centred at `centre`: `inner` out to `startRadius`, fading to `outer` at `endRadius`.
QBrush radialGradient(const QPointF& centre, const QColor& inner, const QColor& outer, qreal startRadius,
                      qreal endRadius);

// The welcome hero's tile: symbol, title and a capsule tag on a dark floating plate.
QWidget* floatingTile(const QString& icon, const QString& title, const QString& tag, QWidget* parent);
// A capsule with a symbol and a title.
QWidget* capabilityPill(const QString& icon, const QString& title, QWidget* parent);
// A row of the permissions step: icon tile, title over subtitle, and `control` at the right edge.
CardFrame* permissionRow(const QString& icon, const QString& title, const QString& subtitle, QWidget* control,
                         QWidget* parent);
// A key of the panic shortcut, wide enough for its text.
QWidget* keyCap(const QString& key, QWidget* parent);
// The step's heading: a white bold title over a muted subtitle, both centred, the subtitle wrapped (at most
// `subtitleWidth` wide when given). Object names "stepTitle" and "stepSubtitle".
QLayout* heading(const QString& title, qreal titlePoints, const QString& subtitle, qreal subtitlePoints, int spacing,
                 QWidget* parent, int subtitleWidth = 0);
// `label` centred in a row, at most `maximumWidth` wide, its lines wrapped at that width.
QLayout* centredText(QLabel* label, int maximumWidth);
// A row: `leading`, a flexible space, `trailing` (either may be null).
QWidget* navigationRow(QWidget* leading, QWidget* trailing, QWidget* parent);

// The app's logo: the ":/QuietkeepIcon.png" resource, else the application's icon, else a drawn shield.
QImage appLogoImage();

// The logo, scaled to fit `side`, with a glow of `glow` under it. setScale() scales it about its centre.
class AppLogo : public QWidget {
    Q_OBJECT
public:
    AppLogo(int side, const QColor& glow, qreal glowRadius, const QPointF& glowOffset, QWidget* parent = nullptr);
    void setScale(qreal scale);
    qreal scale() const { return m_scale; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
    int m_side;
    qreal m_scale = 1.0;
};

// Lays a picture of `widget` as it looks now over it and fades the picture out with `timing`, so that changes
// made to the widget right after come in with that animation. Nothing while the widget is hidden.
void crossFade(QWidget* widget, Animations::Timing timing);
// Brings `widget` in from transparent with `timing` (after a crossFade, the new look comes in as the old goes).
void fadeIn(QWidget* widget, Animations::Timing timing);

} // namespace OnboardingBlocks

// One step of the guide. A step asks for a change of step; the guide makes it, with the step's animation.
class OnboardingStep : public QWidget {
    Q_OBJECT
public:
    enum class Animation { spring, standard };
    using QWidget::QWidget;

Q_SIGNALS:
    void stepRequested(int step, OnboardingStep::Animation animation);

protected:
    // The step's column: no margins, `spacing` between its parts.
    QVBoxLayout* column(int spacing);
    // A button that asks for `step` when clicked.
    KitButton* stepButton(KitButton* button, const char* objectName, int step,
                          Animation animation = Animation::standard);
};
