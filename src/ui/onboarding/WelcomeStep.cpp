#include "ui/onboarding/WelcomeStep.h"

#include "ui/style/KitPainting.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSequentialAnimationGroup>
#include <QVBoxLayout>

using namespace OnboardingBlocks;
using namespace OnboardingColors;

namespace {

constexpr qreal restingScale = 0.99;
constexpr qreal pulsedScale = 1.035;

} // namespace

// The logo on its rounded square, both scaled about their centre by the pulse.
class WelcomeStep::LogoBadge : public QWidget {
public:
    explicit LogoBadge(QWidget* parent)
        : QWidget(parent), m_logo(new AppLogo(96, withOpacity(accentBlue(), 0.55), 24, QPointF(0, 8), this)) {
        setFixedSize(qCeil(squareSide * pulsedScale) + 2, qCeil(squareSide * pulsedScale) + 2);
        m_logo->move((width() - m_logo->width()) / 2, (height() - m_logo->height()) / 2);
        setScale(restingScale);
    }

    void setScale(qreal scale) {
        m_scale = scale;
        m_logo->setScale(scale);
        update();
    }
    qreal scale() const { return m_scale; }

    void startPulse() {
        if (m_pulse)
            return;
        m_pulse = Animations::pulse(this, restingScale, pulsedScale,
                                    [this](const QVariant& value) { setScale(value.toReal()); });
        if (!isVisible())
            m_pulse->pause();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal side = squareSide * m_scale;
        const QRectF square(QPointF(width() - side, height() - side) / 2, QSizeF(side, side));
        painter.fillPath(KitPainting::shape(square, squareRadius * m_scale), withOpacity(accentBlue(), 0.16));
    }
    // Only while the step is shown.
    void showEvent(QShowEvent*) override {
        if (m_pulse && m_pulse->state() == QAbstractAnimation::Paused)
            m_pulse->resume();
    }
    void hideEvent(QHideEvent*) override {
        if (m_pulse && m_pulse->state() == QAbstractAnimation::Running)
            m_pulse->pause();
    }

private:
    static constexpr int squareSide = 112;
    static constexpr int squareRadius = 26;
    AppLogo* m_logo;
    qreal m_scale = restingScale;
    QSequentialAnimationGroup* m_pulse = nullptr;
};

namespace {

// The hero: a glowing card with a tile in each corner and the logo in its centre.
class HeroCard : public GradientCard {
public:
    HeroCard(QWidget* badge, QWidget* parent)
        : GradientCard(
              16,
              [](const QRectF& area) {
                  return radialGradient(area.center(), withOpacity(accentBlue(), 0.28), withOpacity(Qt::white, 0.02), 8,
                                        220);
              },
              parent),
          m_badge(badge) {
        setStroke(&cardStroke);
        setFixedHeight(210);
        auto* tiles = new QGridLayout(this);
        tiles->setContentsMargins(18, 18, 18, 18);
        tiles->setSpacing(0);
        tiles->addWidget(
            floatingTile(QStringLiteral("photo.fill"), QStringLiteral("Photos"), QStringLiteral("Locked"), this), 0, 0,
            Qt::AlignLeft | Qt::AlignTop);
        tiles->addWidget(floatingTile(QStringLiteral("message.fill"), QStringLiteral("WhatsApp"),
                                      QStringLiteral("Fingerprint"), this),
                         0, 2, Qt::AlignRight | Qt::AlignTop);
        tiles->addWidget(floatingTile(QStringLiteral("folder.fill"), QStringLiteral("Taxes-2026.qkeep"),
                                      QStringLiteral("AES-256"), this),
                         2, 0, Qt::AlignLeft | Qt::AlignBottom);
        tiles->addWidget(floatingTile(QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("Fake Crash"),
                                      QStringLiteral("Stealth"), this),
                         2, 2, Qt::AlignRight | Qt::AlignBottom);
        tiles->setRowStretch(1, 1);
        tiles->setColumnStretch(1, 1);
        badge->setParent(this);
        badge->raise();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        GradientCard::resizeEvent(event);
        m_badge->move((width() - m_badge->width()) / 2, (height() - m_badge->height()) / 2);
    }

private:
    QWidget* m_badge;
};

} // namespace

WelcomeStep::WelcomeStep(QWidget* parent) : OnboardingStep(parent), m_badge(new LogoBadge(this)) {
    setObjectName(QStringLiteral("welcomeStep"));
    QVBoxLayout* layout = column(20);
    layout->addWidget(new HeroCard(m_badge, this));
    layout->addLayout(heading(QStringLiteral("Privacy that feels built into Linux."), 26,
                              QStringLiteral("Freeze & blur any app behind fingerprint, seal folders in-place with "
                                             "AES-256-GCM, and auto-lock the moment you walk away."),
                              13.5, 6, this, 500));

    auto* pills = new QHBoxLayout;
    pills->setSpacing(10);
    pills->addStretch(1);
    pills->addWidget(capabilityPill(QStringLiteral("lock.fill"), QStringLiteral("AES-256-GCM"), this));
    pills->addWidget(capabilityPill(QStringLiteral("bolt.fill"), QStringLiteral("Instant Full-Screen Freeze"), this));
    pills->addWidget(capabilityPill(QStringLiteral("laptopcomputer"), QStringLiteral("100% On-Device"), this));
    pills->addStretch(1);
    layout->addLayout(pills);
    layout->addStretch(1);

    layout->addWidget(navigationRow(
        text(QStringLiteral("No account. Zero analytics. 100% offline."), 12, QFont::Normal, ColorRef(Qt::white, 0.45),
             this),
        stepButton(primaryButton(QStringLiteral("Get Started →"), this), "getStartedButton", 1, Animation::spring),
        this));
}

void WelcomeStep::startPulse() {
    m_badge->startPulse();
}

qreal WelcomeStep::logoScale() const {
    return m_badge->scale();
}
