#include "ui/onboarding/OnboardingBlocks.h"

#include "ui/style/CapsuleBadge.h"
#include "ui/style/KitPainting.h"
#include "ui/style/ProgramLogo.h"
#include "ui/style/SymbolIcons.h"
#include "ui/style/SymbolView.h"
#include "ui/style/TextStyles.h"

#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QRadialGradient>
#include <QVBoxLayout>

namespace OnboardingBlocks {

using namespace OnboardingColors;

namespace {

// A drop shadow's blur radius in the design is about half the spread Qt's blur radius covers.
constexpr qreal shadowSpread = 2.0;

// A picture of a widget as it was, fading out over the widget as it is now.
class FadingPicture : public QWidget {
public:
    FadingPicture(const QPixmap& picture, QWidget* parent) : QWidget(parent), m_picture(picture) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setOpacity(qreal opacity) {
        m_opacity = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setOpacity(m_opacity);
        painter.drawPixmap(0, 0, m_picture);
    }

private:
    QPixmap m_picture;
    qreal m_opacity = 1;
};

QHBoxLayout* row(QWidget* owner, const QMargins& padding, int spacing) {
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(padding);
    layout->setSpacing(spacing);
    return layout;
}

// A key cap: the key's text on a dark gradient with a hard edge under it.
class KeyCap : public QWidget {
public:
    KeyCap(const QString& key, QWidget* parent) : QWidget(parent), m_key(key) {
        setFont(TextStyles::system(11.5, QFont::Bold, TextStyles::Design::rounded));
        setAccessibleName(key);
        const int textWidth = qCeil(QFontMetricsF(font()).horizontalAdvance(key));
        setFixedSize(qMax(capSide, textWidth + 2 * capPadding), capSide + edge);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF cap(0, 0, width(), capSide);
        painter.fillPath(KitPainting::shape(cap.translated(0, edge), capRadius), withOpacity(Qt::black, 0.7));
        QLinearGradient gradient(cap.topLeft(), cap.bottomLeft());
        gradient.setColorAt(0, FixedColors::keyCapTop());
        gradient.setColorAt(1, FixedColors::keyCapBottom());
        KitPainting::fillAndStroke(painter, cap, capRadius, gradient, withOpacity(Qt::white, 0.2));
        painter.setPen(Qt::white);
        painter.drawText(cap, Qt::AlignCenter, m_key);
    }

private:
    static constexpr int capSide = 26;
    static constexpr int capPadding = 6;
    static constexpr int capRadius = 6;
    static constexpr int edge = 2;
    QString m_key;
};

// The shield drawn when no logo picture is to be had.
QImage placeholderLogo() {
    return SymbolIcons::image(QStringLiteral("lock.shield.fill"), 256, accentSoft());
}

} // namespace

QColor mix(const QColor& from, const QColor& to, qreal t) {
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t),
                            float(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
}

QFont designFont(qreal points, QFont::Weight weight) {
    return TextStyles::system(points, weight);
}

QLabel* text(const QString& content, qreal points, QFont::Weight weight, ColorRef colour, QWidget* parent, bool wrap,
             Qt::Alignment alignment) {
    QLabel* label = TextStyles::label(content, designFont(points, weight), colour, parent);
    label->setWordWrap(wrap);
    label->setAlignment(alignment | (wrap ? Qt::AlignTop : Qt::AlignVCenter));
    if (wrap) {
        // Wide as the space allows; its height follows the width (the policy keeps word wrap's height-for-width).
        QSizePolicy policy = label->sizePolicy();
        policy.setHorizontalPolicy(QSizePolicy::Expanding);
        label->setSizePolicy(policy);
    }
    return label;
}

ButtonLook tintedLook(qreal points, const QMargins& padding, qreal radius, ColorRef fill, ColorRef textColour,
                      ColorRef border) {
    ButtonLook look;
    look.font = designFont(points, QFont::DemiBold);
    look.padding = padding;
    look.radius = radius;
    look.fill = fill;
    look.text = textColour;
    look.border = border;
    return look;
}

KitButton* primaryButton(const QString& title, QWidget* parent) {
    ButtonLook look = tintedLook(13, QMargins(18, 9, 18, 9), 10, &accentBlue, Qt::white);
    look.fillBottom = &accentDeep;
    auto* button = new KitButton(title, look, parent);
    addShadow(button, withOpacity(accentBlue(), 0.4), 12, QPointF(0, 4));
    return button;
}

KitButton* ghostButton(const QString& title, QWidget* parent) {
    return new KitButton(title, tintedLook(13, QMargins(10, 8, 10, 8), 0, ColorRef(), &mutedText), parent);
}

KitButton* miniAccentButton(const QString& title, QWidget* parent) {
    return new KitButton(title,
                         tintedLook(12, QMargins(11, 5, 11, 5), 8, ColorRef(&accentBlue, 0.16), &accentSoft,
                                    ColorRef(&accentBlue, 0.38)),
                         parent);
}

void addShadow(QWidget* widget, const QColor& colour, qreal radius, const QPointF& offset) {
    auto* shadow = new QGraphicsDropShadowEffect(widget);
    shadow->setColor(colour);
    shadow->setBlurRadius(radius * shadowSpread);
    shadow->setOffset(offset);
    widget->setGraphicsEffect(shadow);
}

GradientCard::GradientCard(qreal radius, Brush brush, QWidget* parent)
    : CardFrame(radius, parent), m_brush(std::move(brush)) {}

void GradientCard::setBrush(Brush brush) {
    m_brush = std::move(brush);
    update();
}

void GradientCard::paintFill(QPainter& painter, const QPainterPath& shape, const QColor& fill) {
    if (m_brush)
        painter.fillPath(shape, m_brush(QRectF(rect())));
    else
        CardFrame::paintFill(painter, shape, fill);
}

QBrush radialGradient(const QPointF& centre, const QColor& inner, const QColor& outer, qreal startRadius,
                      qreal endRadius) {
    QRadialGradient gradient(centre, endRadius);
    gradient.setColorAt(0, inner);
    gradient.setColorAt(startRadius / endRadius, inner);
    gradient.setColorAt(1, outer);
    return gradient;
}

QWidget* floatingTile(const QString& icon, const QString& title, const QString& tag, QWidget* parent) {
    auto* tile = new CardFrame(11, parent);
    tile->setObjectName(QStringLiteral("floatingTile"));
    tile->setFill(ColorRef(FixedColors::floatingTileFill(), 0.88));
    tile->setStroke(ColorRef(Qt::white, 0.12));
    QHBoxLayout* layout = row(tile, QMargins(12, 8, 12, 8), 8);
    layout->addWidget(new SymbolView(icon, 12, &accentSoft, tile));
    layout->addWidget(text(title, 12, QFont::DemiBold, Qt::white, tile));
    layout->addWidget(new CapsuleBadge(tag, designFont(10, QFont::Bold), QMargins(6, 2, 6, 2),
                                       ColorRef(&accentBlue, 0.24), &accentSoft));
    tile->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    addShadow(tile, withOpacity(Qt::black, 0.45), 12, QPointF(0, 5));
    return tile;
}

QWidget* capabilityPill(const QString& icon, const QString& title, QWidget* parent) {
    auto* pill = new CardFrame(-1, parent);
    pill->setFill(&cardFill);
    pill->setStroke(&cardStroke);
    QHBoxLayout* layout = row(pill, QMargins(12, 6, 12, 6), 5);
    layout->addWidget(new SymbolView(icon, 11, &accentSoft, pill));
    layout->addWidget(text(title, 12, QFont::DemiBold, ColorRef(Qt::white, 0.82), pill));
    pill->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return pill;
}

CardFrame* permissionRow(const QString& icon, const QString& title, const QString& subtitle, QWidget* control,
                         QWidget* parent) {
    auto* card = new CardFrame(12, parent);
    card->setFill(&cardFill);
    card->setStroke(&cardStroke);
    QHBoxLayout* layout = row(card, QMargins(11, 11, 11, 11), 12);

    auto* tile = new CardFrame(9, card);
    tile->setFill(ColorRef(&accentBlue, 0.16));
    tile->setStroke(ColorRef());
    tile->setFixedSize(34, 34);
    auto* symbol = new SymbolView(icon, 15, &accentSoft, tile);
    if (const SymbolIcons::Symbol* entry = SymbolIcons::find(icon);
        entry && entry->layers == SymbolIcons::Layers::onDisc) {
        // A filled disc with the glyph cut out of it.
        symbol->setColor(&bgBase);
        symbol->setSecondaryColor(&accentSoft);
    }
    auto* tileLayout = new QVBoxLayout(tile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    tileLayout->addWidget(symbol, 0, Qt::AlignCenter);
    layout->addWidget(tile);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(text(title, 13, QFont::DemiBold, Qt::white, card));
    texts->addWidget(text(subtitle, 11, QFont::Normal, &mutedText, card, true));
    layout->addLayout(texts, 1);
    control->setParent(card);
    layout->addWidget(control, 0, Qt::AlignVCenter);
    return card;
}

QWidget* keyCap(const QString& key, QWidget* parent) {
    return new KeyCap(key, parent);
}

QLayout* heading(const QString& title, qreal titlePoints, const QString& subtitle, qreal subtitlePoints, int spacing,
                 QWidget* parent, int subtitleWidth) {
    auto* layout = new QVBoxLayout;
    layout->setSpacing(spacing);
    QLabel* titleLabel = text(title, titlePoints, QFont::Bold, Qt::white, parent);
    titleLabel->setObjectName(QStringLiteral("stepTitle"));
    layout->addWidget(titleLabel, 0, Qt::AlignHCenter);
    QLabel* subtitleLabel = text(subtitle, subtitlePoints, QFont::Normal, &mutedText, parent, true, Qt::AlignHCenter);
    subtitleLabel->setObjectName(QStringLiteral("stepSubtitle"));
    if (subtitleWidth > 0)
        layout->addLayout(centredText(subtitleLabel, subtitleWidth));
    else
        layout->addWidget(subtitleLabel);
    return layout;
}

QLayout* centredText(QLabel* label, int maximumWidth) {
    label->setMaximumWidth(maximumWidth);
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    layout->addWidget(label, 1000);
    layout->addStretch(1);
    return layout;
}

QWidget* navigationRow(QWidget* leading, QWidget* trailing, QWidget* parent) {
    auto* holder = new QWidget(parent);
    QHBoxLayout* layout = row(holder, QMargins(), 8);
    if (leading) {
        leading->setParent(holder);
        layout->addWidget(leading);
    }
    layout->addStretch(1);
    if (trailing) {
        trailing->setParent(holder);
        layout->addWidget(trailing);
    }
    return holder;
}

QImage appLogoImage() {
    const QImage logo = ProgramLogo::image();
    return logo.isNull() ? placeholderLogo() : logo;
}

AppLogo::AppLogo(int side, const QColor& glow, qreal glowRadius, const QPointF& glowOffset, QWidget* parent)
    : QWidget(parent), m_image(appLogoImage()), m_side(side) {
    // Room for the largest scale of the pulse.
    const int room = qCeil(side * 1.05);
    setFixedSize(room, room);
    addShadow(this, glow, glowRadius, glowOffset);
}

void AppLogo::setScale(qreal scale) {
    m_scale = scale;
    update();
}

void AppLogo::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    const QSizeF fitted = QSizeF(m_image.size()).scaled(QSizeF(m_side, m_side), Qt::KeepAspectRatio) * m_scale;
    const QRectF target(QPointF(width() - fitted.width(), height() - fitted.height()) / 2, fitted);
    painter.drawImage(target, m_image);
}

void crossFade(QWidget* widget, Animations::Timing timing) {
    QWidget* parent = widget->parentWidget();
    if (!parent || !widget->isVisible())
        return;
    // The widget alone, over nothing: no window background beneath it.
    const qreal ratio = widget->devicePixelRatioF();
    QPixmap shot(widget->size() * ratio);
    shot.setDevicePixelRatio(ratio);
    shot.fill(Qt::transparent);
    widget->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    auto* picture = new FadingPicture(shot, parent);
    picture->setGeometry(widget->geometry());
    picture->show();
    picture->raise();
    QPointer<FadingPicture> fading(picture);
    Animations::animate(picture, "fade", 1.0, 0.0, timing, [fading](const QVariant& value) {
        if (!fading)
            return;
        fading->setOpacity(value.toReal());
        if (value.toReal() <= 0.0)
            fading->deleteLater();
    });
}

void fadeIn(QWidget* widget, Animations::Timing timing) {
    // A widget with an effect of its own (a glow) keeps it and comes in at once.
    if (!widget->isVisible() || widget->graphicsEffect())
        return;
    auto* effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(0);
    widget->setGraphicsEffect(effect);
    QPointer<QGraphicsOpacityEffect> fading(effect);
    QPointer<QWidget> target(widget);
    Animations::animate(widget, "fadeIn", 0.0, 1.0, timing, [fading, target](const QVariant& value) {
        if (!fading || !target)
            return;
        fading->setOpacity(value.toReal());
        if (value.toReal() >= 1.0 && target->graphicsEffect() == fading)
            target->setGraphicsEffect(nullptr); // deletes the effect
    });
}

} // namespace OnboardingBlocks

QVBoxLayout* OnboardingStep::column(int spacing) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

KitButton* OnboardingStep::stepButton(KitButton* button, const char* objectName, int step, Animation animation) {
    button->setObjectName(QLatin1String(objectName));
    connect(button, &QPushButton::clicked, this, [this, step, animation] { Q_EMIT stepRequested(step, animation); });
    return button;
}
