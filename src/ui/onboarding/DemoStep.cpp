#include "ui/onboarding/DemoStep.h"

#include "ui/style/SymbolView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace OnboardingBlocks;
using namespace OnboardingColors;

namespace {

// One look of a preview.
struct Look {
    QString symbol;
    QString caption;
    ColorRef symbolColour;
    ColorRef captionColour;
};

struct CardTexts {
    const char* name;
    QString title;
    QString description;
    QString lockLabel;
    int previewSpacing;
    Look open;
    Look locked;
    QString badge; // a third line of the protected look; empty for none
};

// The preview box: its glow and border move between the open and the protected look with the spring.
class PreviewBox : public GradientCard {
public:
    explicit PreviewBox(QWidget* parent) : GradientCard(11, nullptr, parent) {
        setBrush([this](const QRectF& area) {
            const QColor inner = mix(withOpacity(bgBase(), 0.85), withOpacity(accentBlue(), 0.28), m_glow);
            return radialGradient(area.center(), inner, withOpacity(bgBase(), 0.95), 5, 120);
        });
        setFixedHeight(128);
        applyGlow(0);
    }

    void setProtected(bool on) {
        Animations::animate(this, "glow", m_glow, on ? 1.0 : 0.0, Animations::spring,
                            [this](const QVariant& value) { applyGlow(value.toReal()); });
        if (!isVisible()) {
            Animations::stop(this, "glow");
            applyGlow(on ? 1.0 : 0.0);
        }
    }

private:
    void applyGlow(qreal glow) {
        m_glow = glow;
        setStroke(mix(withOpacity(Qt::white, 0.08), withOpacity(accentBlue(), 0.6), glow));
    }

    qreal m_glow = 0;
};

} // namespace

// A demonstration card: the preview, the title, the description and the button that flips the look.
class DemoStep::DemoCard : public CardFrame {
public:
    DemoCard(const CardTexts& texts, bool& flag, QWidget* parent)
        : CardFrame(14, parent), m_texts(texts), m_flag(flag) {
        setObjectName(QLatin1String(texts.name) + QStringLiteral("Card"));
        setFill(&cardFill);
        setStroke(&cardStroke);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->setSpacing(12);

        m_preview = new PreviewBox(this);
        auto* previewLayout = new QVBoxLayout(m_preview);
        previewLayout->setContentsMargins(0, 0, 0, 0);
        // The preview's lines in one transparent widget, so that a change of look fades them as a whole.
        m_content = new QWidget(m_preview);
        m_content->setObjectName(QStringLiteral("previewContent"));
        auto* contentLayout = new QVBoxLayout(m_content);
        contentLayout->setSpacing(texts.previewSpacing);
        contentLayout->addStretch(1);
        m_symbol = new SymbolView(texts.open.symbol, 30, texts.open.symbolColour, m_content);
        m_symbol->setObjectName(QStringLiteral("previewSymbol"));
        contentLayout->addWidget(m_symbol, 0, Qt::AlignHCenter);
        m_caption = text(texts.open.caption, 12, QFont::DemiBold, texts.open.captionColour, m_content);
        m_caption->setObjectName(QStringLiteral("previewCaption"));
        contentLayout->addWidget(m_caption, 0, Qt::AlignHCenter);
        if (!texts.badge.isEmpty()) {
            m_badge = text(texts.badge, 10.5, QFont::DemiBold, &greenText, m_content);
            m_badge->setObjectName(QStringLiteral("previewBadge"));
            m_badge->hide();
            contentLayout->addWidget(m_badge, 0, Qt::AlignHCenter);
        }
        contentLayout->addStretch(1);
        previewLayout->addWidget(m_content);
        layout->addWidget(m_preview);

        layout->addWidget(text(texts.title, 14, QFont::Bold, Qt::white, this));
        layout->addWidget(text(texts.description, 12, QFont::Normal, &mutedText, this, true));
        m_button = miniAccentButton(texts.lockLabel, this);
        m_button->setObjectName(QLatin1String(texts.name) + QStringLiteral("Button"));
        layout->addWidget(m_button, 0, Qt::AlignLeft);
        layout->addStretch(1);
        connect(m_button, &QPushButton::clicked, this, [this] {
            m_flag = !m_flag;
            showLook(m_flag);
        });
    }

private:
    void showLook(bool locked) {
        const Look& look = locked ? m_texts.locked : m_texts.open;
        // The symbol, the caption, the badge and the button's label come in with the spring, as the glow does.
        crossFade(m_content, Animations::spring);
        crossFade(m_button, Animations::spring);
        m_preview->setProtected(locked);
        m_symbol->setSymbol(look.symbol);
        m_symbol->setColor(look.symbolColour);
        m_caption->setText(look.caption);
        followColor(m_caption, QPalette::WindowText, look.captionColour);
        if (m_badge)
            m_badge->setVisible(locked);
        m_button->setTitle(locked ? QStringLiteral("Simulate Unlock") : m_texts.lockLabel);
        fadeIn(m_content, Animations::spring);
        fadeIn(m_button, Animations::spring);
    }

    CardTexts m_texts;
    bool& m_flag;
    PreviewBox* m_preview;
    QWidget* m_content;
    SymbolView* m_symbol;
    QLabel* m_caption;
    QLabel* m_badge = nullptr;
    KitButton* m_button;
};

DemoStep::DemoStep(QWidget* parent) : OnboardingStep(parent) {
    setObjectName(QStringLiteral("demoStep"));
    QVBoxLayout* layout = column(18);
    layout->addLayout(heading(QStringLiteral("See how Quietkeep protects you."), 24,
                              QStringLiteral("Click either card below to preview the exact lock behavior on your "
                                             "computer."),
                              13.5, 5, this));

    const ColorRef openCaption(Qt::white, 0.75);
    const CardTexts app{
        "appDemo",
        QStringLiteral("Full-Screen App Freeze"),
        QStringLiteral("Covers all displays with dark blur & freezes playback/audio until fingerprint."),
        QStringLiteral("Simulate App Lock"),
        8,
        {QStringLiteral("message.fill"), QStringLiteral("WhatsApp • Private Chats"), Qt::white, openCaption},
        {QStringLiteral("lock.fill"), QStringLiteral("Frozen & Blurred • Fingerprint"), &accentSoft, &accentSoft},
        QString()};
    const CardTexts file{
        "fileDemo",
        QStringLiteral("In-Place .qkeep Encryption"),
        QStringLiteral("Right-click in the file manager -> Lock with Quietkeep, or drop inside the app."),
        QStringLiteral("Simulate File Seal"),
        6,
        {QStringLiteral("doc.text.fill"), QStringLiteral("tax-return-2026.pdf"), Qt::white, openCaption},
        {QStringLiteral("lock.doc.fill"), QStringLiteral("tax-return-2026.pdf.qkeep"), &accentSoft, &accentSoft},
        QStringLiteral("AES-256-GCM Sealed")};
    auto* cards = new QHBoxLayout;
    cards->setSpacing(14);
    cards->addWidget(new DemoCard(app, m_appLocked, this), 1);
    cards->addWidget(new DemoCard(file, m_fileLocked, this), 1);
    layout->addLayout(cards);
    layout->addStretch(1);

    layout->addWidget(navigationRow(stepButton(ghostButton(QStringLiteral("← Back"), this), "backButton", 0),
                                    stepButton(primaryButton(QStringLiteral("Continue →"), this), "continueButton", 2),
                                    this));
}
