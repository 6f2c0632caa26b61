#include "ui/onboarding/UnlockMethodStep.h"

#include "base/Failure.h"
#include "secrets/PINManager.h"
#include "store/VaultStore.h"
#include "ui/models/BiometryLabel.h"
#include "ui/style/ControlledSwitch.h"
#include "ui/style/OmbrelBrand.h"
#include "ui/style/StoreTask.h"
#include "ui/style/SymbolView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

using namespace OnboardingBlocks;
using namespace OnboardingColors;

namespace {

constexpr int minimumPINLength = 4;

// Characters as the user perceives them: a letter with its accents, or an emoji, counts once.
int perceivedLength(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

// A circle with a ring and a symbol in its centre: the icon of the two cards.
CardFrame* iconDisc(SymbolView*& symbol, qreal symbolSide, QWidget* parent) {
    auto* disc = new CardFrame(26, parent);
    disc->setFixedSize(52, 52);
    symbol = new SymbolView(QString(), symbolSide, ColorRef(), disc);
    auto* layout = new QVBoxLayout(disc);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(symbol, 0, Qt::AlignCenter);
    return disc;
}

CardFrame* choiceCard(QVBoxLayout*& layout, QWidget* parent) {
    auto* card = new CardFrame(15, parent);
    card->setMinimumHeight(185);
    layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);
    layout->addStretch(1);
    return card;
}

} // namespace

UnlockMethodStep::UnlockMethodStep(VaultStore& store, QWidget* parent)
    : OnboardingStep(parent), m_store(store), m_pinSaved(PINManager::hasPIN()) {
    setObjectName(QStringLiteral("unlockMethodStep"));
    QVBoxLayout* layout = column(14);
    layout->addLayout(heading(QStringLiteral("Choose how you unlock."), 24,
                              QStringLiteral("Combine fingerprint with a Quietkeep PIN so nobody with your login "
                                             "password gets in."),
                              13, 4, this));

    // The biometry card.
    QVBoxLayout* biometry = nullptr;
    m_biometryCard = choiceCard(biometry, this);
    m_biometryCard->setObjectName(QStringLiteral("biometryCard"));
    m_biometryDisc = iconDisc(m_biometrySymbol, 24, m_biometryCard);
    biometry->addWidget(m_biometryDisc, 0, Qt::AlignHCenter);
    m_biometryTitle = text(QString(), 15, QFont::Bold, Qt::white, m_biometryCard);
    m_biometryTitle->setObjectName(QStringLiteral("biometryTitle"));
    biometry->addWidget(m_biometryTitle, 0, Qt::AlignHCenter);
    m_biometryDescription = text(QString(), 11.5, QFont::Normal, &mutedText, m_biometryCard, true, Qt::AlignHCenter);
    m_biometryDescription->setObjectName(QStringLiteral("biometryDescription"));
    biometry->addWidget(m_biometryDescription);
    connect(&BiometryLabel::instance(), &BiometryLabel::changed, this, &UnlockMethodStep::showBiometryMethod);
    showBiometryMethod();
    auto* biometrySwitch = new ControlledSwitch(ControlledSwitch::Size::small, m_biometryCard);
    biometrySwitch->setObjectName(QStringLiteral("biometrySwitch"));
    biometrySwitch->setLabel(QStringLiteral("Enabled"));
    biometrySwitch->setLabelFont(designFont(11));
    biometrySwitch->setLabelColor(Qt::white);
    biometrySwitch->setTint(&accentBlue);
    biometrySwitch->setOffTint(ColorRef(Qt::white, 0.2));
    biometrySwitch->follow(&store, &VaultStore::useTouchIDChanged, [&store] { return store.useTouchID(); });
    connect(biometrySwitch, &ControlledSwitch::toggleRequested, &store, &VaultStore::setUseTouchID);
    biometry->addWidget(biometrySwitch, 0, Qt::AlignHCenter);
    biometry->addStretch(1);
    connect(&store, &VaultStore::useTouchIDChanged, this, &UnlockMethodStep::showBiometryState);

    // The PIN card: the entry row with its hint or error, or the saved state.
    QVBoxLayout* pin = nullptr;
    m_pinCard = choiceCard(pin, this);
    m_pinCard->setObjectName(QStringLiteral("pinCard"));
    m_pinDisc = iconDisc(m_pinSymbol, 23, m_pinCard);
    pin->addWidget(m_pinDisc, 0, Qt::AlignHCenter);
    pin->addWidget(text(QStringLiteral("Quietkeep PIN"), 15, QFont::Bold, Qt::white, m_pinCard), 0, Qt::AlignHCenter);

    m_pinEntry = new QWidget(m_pinCard);
    auto* entry = new QVBoxLayout(m_pinEntry);
    entry->setContentsMargins(0, 0, 0, 0);
    entry->setSpacing(10);
    auto* entryRow = new QHBoxLayout;
    entryRow->setSpacing(6);
    entryRow->addStretch(1);
    auto* fieldFrame = new CardFrame(8, m_pinEntry);
    fieldFrame->setFill(ColorRef(Qt::black, 0.35));
    fieldFrame->setStroke(&cardStroke);
    fieldFrame->setFixedWidth(110);
    auto* fieldLayout = new QHBoxLayout(fieldFrame);
    fieldLayout->setContentsMargins(10, 6, 10, 6);
    m_pinField = new QLineEdit(fieldFrame);
    m_pinField->setObjectName(QStringLiteral("pinField"));
    m_pinField->setAccessibleName(QStringLiteral("Quietkeep PIN"));
    m_pinField->setEchoMode(QLineEdit::Password);
    m_pinField->setPlaceholderText(QStringLiteral("••••"));
    m_pinField->setFrame(false);
    m_pinField->setFont(designFont(13));
    followColor(m_pinField, QPalette::Base, Qt::transparent);
    followColor(m_pinField, QPalette::Text, Qt::white);
    followColor(m_pinField, QPalette::PlaceholderText, ColorRef(Qt::white, 0.3));
    followColor(m_pinField, QPalette::Highlight, &accentBlue);
    fieldLayout->addWidget(m_pinField);
    entryRow->addWidget(fieldFrame);
    KitButton* save = miniAccentButton(QStringLiteral("Save"), m_pinEntry);
    save->setObjectName(QStringLiteral("savePINButton"));
    connect(save, &QPushButton::clicked, this, &UnlockMethodStep::saveOnboardingPIN);
    entryRow->addWidget(save);
    entryRow->addStretch(1);
    entry->addLayout(entryRow);
    m_pinHint = text(QString(), 11, QFont::Normal, &mutedText, m_pinEntry, true, Qt::AlignHCenter);
    m_pinHint->setObjectName(QStringLiteral("pinHintLabel"));
    entry->addWidget(m_pinHint);
    pin->addWidget(m_pinEntry);

    m_pinSavedBox = new QWidget(m_pinCard);
    auto* saved = new QVBoxLayout(m_pinSavedBox);
    saved->setContentsMargins(0, 0, 0, 0);
    saved->setSpacing(10);
    QLabel* savedText =
        text(QStringLiteral("PIN saved (salted SHA-256)"), 12, QFont::DemiBold, &greenText, m_pinSavedBox);
    savedText->setObjectName(QStringLiteral("pinSavedLabel"));
    saved->addWidget(savedText, 0, Qt::AlignHCenter);
    KitButton* change = miniAccentButton(QStringLiteral("Change PIN"), m_pinSavedBox);
    change->setObjectName(QStringLiteral("changePINButton"));
    connect(change, &QPushButton::clicked, this, &UnlockMethodStep::changePIN);
    saved->addWidget(change, 0, Qt::AlignHCenter);
    pin->addWidget(m_pinSavedBox);
    pin->addStretch(1);

    auto* cards = new QHBoxLayout;
    cards->setSpacing(14);
    cards->addWidget(m_biometryCard, 1);
    cards->addWidget(m_pinCard, 1);
    layout->addLayout(cards);

    // Blocking the login password: shown inverted, and only with a saved PIN.
    m_fallbackSwitch = new ControlledSwitch(ControlledSwitch::Size::regular);
    m_fallbackSwitch->setObjectName(QStringLiteral("fallbackSwitch"));
    m_fallbackSwitch->setAccessibleName(QStringLiteral("Block login password fallback"));
    m_fallbackSwitch->setTint(&accentBlue);
    m_fallbackSwitch->setOffTint(ColorRef(Qt::white, 0.2));
    m_fallbackSwitch->follow(&store, &VaultStore::allowMacPasswordFallbackChanged,
                             [&store] { return !store.allowMacPasswordFallback(); });
    connect(m_fallbackSwitch, &ControlledSwitch::toggleRequested, &store,
            [&store](bool block) { store.setAllowMacPasswordFallback(!block); });
    auto* fallbackTexts = new QWidget;
    auto* fallbackTextLayout = new QVBoxLayout(fallbackTexts);
    fallbackTextLayout->setContentsMargins(0, 0, 0, 0);
    fallbackTextLayout->setSpacing(2);
    fallbackTextLayout->addWidget(
        text(QStringLiteral("Block login password fallback"), 12.5, QFont::DemiBold, Qt::white, fallbackTexts));
    fallbackTextLayout->addWidget(text(QStringLiteral("Only fingerprint or your Quietkeep PIN can unlock protected "
                                                      "items."),
                                       11, QFont::Normal, &mutedText, fallbackTexts, true));
    auto* fallback = new CardFrame(12, this);
    fallback->setFill(&cardFill);
    fallback->setStroke(&cardStroke);
    auto* fallbackLayout = new QHBoxLayout(fallback);
    fallbackLayout->setContentsMargins(11, 11, 11, 11);
    fallbackLayout->addWidget(fallbackTexts, 1);
    fallbackLayout->addWidget(m_fallbackSwitch);
    fallbackTexts->setParent(fallback);
    m_fallbackSwitch->setParent(fallback);
    layout->addWidget(fallback);

    // The recovery warning.
    auto* warning = new CardFrame(11, this);
    warning->setObjectName(QStringLiteral("recoveryWarning"));
    warning->setFill(ColorRef(&SystemColors::orange, 0.11));
    warning->setStroke(ColorRef(&SystemColors::orange, 0.32));
    auto* warningLayout = new QHBoxLayout(warning);
    warningLayout->setContentsMargins(11, 11, 11, 11);
    warningLayout->setSpacing(10);
    auto* warningSymbol = new QVBoxLayout;
    warningSymbol->setContentsMargins(0, 1, 0, 0);
    warningSymbol->addWidget(new SymbolView(QStringLiteral("exclamationmark.triangle.fill"), 14, &amberText, warning));
    warningSymbol->addStretch(1);
    warningLayout->addLayout(warningSymbol);
    warningLayout->addWidget(text(QStringLiteral("Quietkeep cannot recover lost encryption keys — not even us. Export "
                                                 "your Recovery Key (.qkkey) in Settings -> Recovery & Backup and "
                                                 "save it safely."),
                                  11.5, QFont::Normal, ColorRef(&amberText, 0.95), warning, true),
                             1);
    layout->addWidget(warning);
    layout->addStretch(1);

    // Back; Skip PIN (until a PIN is saved) and Save & Continue.
    auto* forward = new QWidget(this);
    auto* forwardLayout = new QHBoxLayout(forward);
    forwardLayout->setContentsMargins(0, 0, 0, 0);
    forwardLayout->setSpacing(12);
    m_skipButton = stepButton(ghostButton(QStringLiteral("Skip PIN"), forward), "skipPINButton", 3);
    forwardLayout->addWidget(m_skipButton);
    KitButton* saveAndContinue = primaryButton(QStringLiteral("Save & Continue →"), forward);
    saveAndContinue->setObjectName(QStringLiteral("saveAndContinueButton"));
    connect(saveAndContinue, &QPushButton::clicked, this, &UnlockMethodStep::saveAndContinue);
    forwardLayout->addWidget(saveAndContinue);
    layout->addWidget(
        navigationRow(stepButton(ghostButton(QStringLiteral("← Back"), this), "backButton", 1), forward, this));

    showBiometryState();
    showPINState();
}

// The card speaks of the method really used: the fingerprint, or the login password where there is no reader.
void UnlockMethodStep::showBiometryMethod() {
    const bool fingerprint = BiometryLabel::instance().isFingerprint();
    m_biometrySymbol->setSymbol(fingerprint ? QStringLiteral("touchid") : QStringLiteral("key.fill"));
    m_biometryTitle->setText(BiometryLabel::instance().text());
    m_biometryDescription->setText(fingerprint
                                       ? QStringLiteral("Instant biometric unlock for apps, .qkeep files, and vaults.")
                                       : QStringLiteral("Unlock apps, .qkeep files, and vaults with your login "
                                                        "password."));
}

void UnlockMethodStep::showBiometryState() {
    const bool on = m_store.useTouchID();
    m_biometryCard->setFill(on ? ColorRef(&accentBlue, 0.1) : ColorRef(&cardFill));
    m_biometryCard->setStroke(on ? ColorRef(&accentBlue) : ColorRef(&cardStroke), 1.5);
    m_biometryDisc->setFill(ColorRef(&accentBlue, on ? 0.22 : 0.08));
    m_biometryDisc->setStroke(ColorRef(&accentBlue, on ? 0.55 : 0.18), 1.5);
    m_biometrySymbol->setColor(on ? ColorRef(&accentSoft) : ColorRef(&mutedText));
}

void UnlockMethodStep::showPINState() {
    const bool saved = m_pinSaved;
    m_pinEntry->setVisible(!saved);
    m_pinSavedBox->setVisible(saved);
    m_pinCard->setFill(saved ? ColorRef(&SystemColors::green, 0.06) : ColorRef(&cardFill));
    m_pinCard->setStroke(saved ? ColorRef(&SystemColors::green, 0.5) : ColorRef(&cardStroke), 1.5);
    m_pinDisc->setFill(saved ? ColorRef(&SystemColors::green, 0.18) : ColorRef(&accentBlue, 0.18));
    m_pinDisc->setStroke(saved ? ColorRef(&SystemColors::green, 0.5) : ColorRef(&accentBlue, 0.5), 1.5);
    m_pinSymbol->setSymbol(saved ? QStringLiteral("checkmark.shield.fill") : QStringLiteral("number.square.fill"));
    m_pinSymbol->setColor(saved ? ColorRef(&greenText) : ColorRef(&accentSoft));
    m_pinHint->setText(m_pinError.value_or(QStringLiteral("Optional 4–8 digit PIN")));
    followColor(m_pinHint, QPalette::WindowText, m_pinError ? ColorRef(&OmbrelBrand::danger) : ColorRef(&mutedText));
    m_skipButton->setVisible(!saved);
    m_fallbackSwitch->setEnabled(saved);
}

void UnlockMethodStep::saveOnboardingPIN() {
    const QString typed = m_pinField->text();
    if (perceivedLength(typed) < minimumPINLength) {
        m_pinError = QStringLiteral("Minimum 4 digits.");
        showPINState();
        return;
    }
    // A first PIN set on a replay of the guide, while the controls are protected, needs the owner: the PIN is
    // itself a way through the admin gate. The guide's first run sets it freely.
    if (m_store.hasCompletedOnboarding() && m_store.protectQuietkeepControls() && !PINManager::hasPIN()) {
        if (m_gateRunning)
            return;
        m_gateRunning = true;
        startStoreTask(this, [&store = m_store, typed](QPointer<UnlockMethodStep> step) -> QCoro::Task<> {
            const QString reason = QStringLiteral("Set Quietkeep PIN");
            const bool allowed = co_await store.authenticateAdminAction(reason);
            if (step)
                step->gateAnswered(allowed, typed);
        });
        return;
    }
    storePIN(typed);
}

// The owner's answer to a first PIN: stored when allowed, else the refusal shows on this step. A "Save &
// Continue →" that waited for the answer moves on only after a stored PIN.
void UnlockMethodStep::gateAnswered(bool allowed, const QString& typed) {
    m_gateRunning = false;
    const bool continuing = std::exchange(m_continueAfterGate, false);
    if (!allowed) {
        m_pinError = m_store.statusBanner().value_or(QStringLiteral("Authentication required."));
        showPINState();
        return;
    }
    storePIN(typed);
    if (continuing)
        Q_EMIT stepRequested(3, Animation::standard);
}

void UnlockMethodStep::storePIN(const QString& typed) {
    try {
        PINManager::setPIN(typed);
    } catch (const Failure& error) {
        m_pinError = error.description();
        showPINState();
        return;
    }
    m_pinSaved = true;
    m_pinError.reset();
    m_pinField->clear();
    showPINState();
}

void UnlockMethodStep::saveAndContinue() {
    if (!m_gateRunning && !m_pinSaved && perceivedLength(m_pinField->text()) >= minimumPINLength)
        saveOnboardingPIN();
    // The owner is being asked for a first PIN: the step waits for the answer.
    if (m_gateRunning && !m_pinSaved) {
        m_continueAfterGate = true;
        return;
    }
    Q_EMIT stepRequested(3, Animation::standard);
}

void UnlockMethodStep::changePIN() {
    // Replacing a stored PIN needs the owner while the controls are protected; a refusal changes nothing.
    if (!m_store.protectQuietkeepControls() || !PINManager::hasPIN()) {
        enterPINAgain();
        return;
    }
    if (m_gateRunning)
        return;
    m_gateRunning = true;
    startStoreTask(this, [&store = m_store](QPointer<UnlockMethodStep> step) -> QCoro::Task<> {
        const QString reason = QStringLiteral("Change Quietkeep PIN");
        const bool allowed = co_await store.authenticateAdminAction(reason);
        if (!step)
            co_return;
        step->m_gateRunning = false;
        if (allowed)
            step->enterPINAgain();
    });
}

void UnlockMethodStep::enterPINAgain() {
    m_pinSaved = false;
    m_pinField->clear();
    showPINState();
}
