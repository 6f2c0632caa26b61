#include "ui/onboarding/OnboardingView.h"

#include "store/VaultStore.h"
#include "ui/onboarding/DemoStep.h"
#include "ui/onboarding/FirstLockStep.h"
#include "ui/onboarding/PermissionsStep.h"
#include "ui/onboarding/UnlockMethodStep.h"
#include "ui/onboarding/WelcomeStep.h"
#include "ui/style/KitPainting.h"
#include "ui/style/SheetFrame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QShowEvent>
#include <QVBoxLayout>

using namespace OnboardingBlocks;
using namespace OnboardingColors;

namespace {

Animations::Timing timingOf(OnboardingStep::Animation animation) {
    return animation == OnboardingStep::Animation::spring ? Animations::spring : Animations::standard;
}

} // namespace

// The five step dots: the current one wide and blue, the others small and faint; a change slides between them.
class StepDots : public QWidget {
public:
    explicit StepDots(QWidget* parent) : QWidget(parent), m_widths(OnboardingView::stepCount, 0.0) {
        setObjectName(QStringLiteral("stepDots"));
        m_widths[0] = 1.0;
        setFixedSize(wide + (OnboardingView::stepCount - 1) * (narrow + spacing), dotHeight);
    }

    int current() const { return m_current; }

    // The wide dot slides with the spring, whatever the step change's own animation.
    void setCurrent(int step, bool animated) {
        m_current = step;
        for (int dot = 0; dot < OnboardingView::stepCount; ++dot) {
            const QByteArray name = "dot" + QByteArray::number(dot);
            const qreal target = dot == step ? 1.0 : 0.0;
            if (!animated) {
                Animations::stop(this, name);
                m_widths[dot] = target;
                continue;
            }
            Animations::animate(this, name, m_widths[dot], target, Animations::spring,
                                [this, dot](const QVariant& value) {
                                    m_widths[dot] = value.toReal();
                                    update();
                                });
        }
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        qreal x = 0;
        for (const qreal t : m_widths) {
            const qreal width = narrow + (wide - narrow) * t;
            painter.fillPath(KitPainting::shape(QRectF(x, 0, width, dotHeight), -1),
                             mix(withOpacity(Qt::white, 0.2), accentBlue(), t));
            x += width + spacing;
        }
    }

private:
    static constexpr int wide = 24;
    static constexpr int narrow = 7;
    static constexpr int dotHeight = 7;
    static constexpr int spacing = 6;
    QList<qreal> m_widths; // 0 narrow … 1 wide
    int m_current = 0;
};

OnboardingView::OnboardingView(VaultStore& store, QWidget* parent) : QDialog(parent), m_store(store) {
    setObjectName(QStringLiteral("onboardingView"));
    // The sheet's own name; the header inside shows the program's.
    setWindowTitle(QStringLiteral("Welcome Setup"));
    SheetFrame::attach(this, ColorRef(&cardStroke));
    setFixedSize(sheetWidth, sheetHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(28, 18, 28, 14);
    QLabel* title = text(QStringLiteral("Quietkeep — by Ombrelian"), 12, QFont::DemiBold, &mutedText, this);
    title->setObjectName(QStringLiteral("headerTitle"));
    header->addWidget(title);
    header->addStretch(1);
    m_dots = new StepDots(this);
    header->addWidget(m_dots);
    layout->addLayout(header);

    auto* divider = new CardFrame(0, this);
    divider->setFill(ColorRef(Qt::white, 0.08));
    divider->setStroke(ColorRef());
    divider->setFixedHeight(1);
    layout->addWidget(divider);

    m_stepArea = new QWidget(this);
    auto* steps = new QVBoxLayout(m_stepArea);
    steps->setContentsMargins(32, 22, 32, 22);
    m_welcome = new WelcomeStep(m_stepArea);
    m_permissions = new PermissionsStep(store, m_stepArea);
    auto* firstLock = new FirstLockStep(store, m_stepArea);
    m_steps = {m_welcome, new DemoStep(m_stepArea), new UnlockMethodStep(store, m_stepArea), m_permissions, firstLock};
    for (OnboardingStep* view : std::as_const(m_steps)) {
        steps->addWidget(view);
        view->setVisible(view == m_welcome);
        connect(view, &OnboardingStep::stepRequested, this, &OnboardingView::goToStep);
    }
    connect(firstLock, &FirstLockStep::finishRequested, this, &OnboardingView::finishOnboarding);
    layout->addWidget(m_stepArea, 1);
}

int OnboardingView::wideDot() const {
    return m_dots->current();
}

void OnboardingView::goToStep(int step, OnboardingStep::Animation animation) {
    step = qBound(0, step, stepCount - 1);
    if (step == m_step)
        return;
    const bool animated = isVisible();
    OnboardingStep* leaving = m_steps.at(m_step);
    if (animated)
        crossFade(leaving, timingOf(animation));
    leaving->hide();
    m_step = step;
    m_steps.at(step)->show();
    m_dots->setCurrent(step, animated);
}

void OnboardingView::finishOnboarding() {
    QPointer<OnboardingView> self(this);
    m_store.setHasCompletedOnboarding(true);
    m_store.setShowingOnboarding(false);
    // The main window may close the sheet itself when the flag falls.
    if (self && self->isVisible())
        self->accept();
}

void OnboardingView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    m_permissions->refreshLaunchAtLogin();
    m_welcome->startPulse();
}

void OnboardingView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF area(rect());
    painter.fillRect(area, bgBase());
    const QColor blue = withOpacity(accentBlue(), 0.24);
    const QColor indigo = withOpacity(OnboardingColors::indigo(), 0.2);
    painter.fillRect(area, radialGradient(area.topLeft(), blue, withOpacity(blue, 0), 20, 420));
    painter.fillRect(area, radialGradient(area.bottomRight(), indigo, withOpacity(indigo, 0), 20, 420));
}
