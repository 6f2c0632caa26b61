#include "ui/screens/vaults/VaultCard.h"

#include "records/Text.h"
#include "ui/style/ElidedLabel.h"
#include "ui/style/KitButton.h"
#include "ui/style/OmbrelBrand.h"
#include "ui/style/Spinner.h"
#include "ui/style/SymbolView.h"
#include "ui/style/TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
constexpr int iconSide = 26;
constexpr int iconColumn = 36;
} // namespace

VaultCard::VaultCard(QWidget* parent) : CardFrame(13, parent) {
    using TextStyles::Style;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(14);

    m_icon = new SymbolView(QStringLiteral("lock.doc.fill"), iconSide, &OmbrelBrand::accentSoft, this);
    m_icon->setObjectName(QStringLiteral("vaultIcon"));
    m_icon->setFrameSize(QSize(iconColumn, iconSide));
    row->addWidget(m_icon);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    m_name =
        new ElidedLabel(QString(), TextStyles::font(Style::body, QFont::DemiBold), &OmbrelBrand::primaryText, this);
    m_name->setObjectName(QStringLiteral("nameLabel"));
    texts->addWidget(m_name);
    auto* details = new QHBoxLayout;
    details->setSpacing(8);
    const QFont caption = TextStyles::font(Style::caption);
    m_stateText = new ElidedLabel(QString(), caption, &OmbrelBrand::mutedText, this);
    m_stateText->setObjectName(QStringLiteral("stateLabel"));
    m_capacity = new ElidedLabel(QString(), caption, &OmbrelBrand::subtleText, this);
    m_capacity->setObjectName(QStringLiteral("capacityLabel"));
    m_usage = new ElidedLabel(QString(), caption, &OmbrelBrand::subtleText, this);
    m_usage->setObjectName(QStringLiteral("usageLabel"));
    // Each asks for its whole text and gives way when the card is narrow.
    for (ElidedLabel* label : {m_stateText, m_capacity, m_usage}) {
        label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        details->addWidget(label);
    }
    details->addStretch(1);
    texts->addLayout(details);
    row->addLayout(texts, 1);

    m_spinner = new Spinner(this);
    m_spinner->setObjectName(QStringLiteral("spinner"));
    row->addWidget(m_spinner);
    m_unlock = new KitButton(QStringLiteral("Unlock"), QStringLiteral("touchid"),
                             ButtonStyles::prominent(ControlSize::small, &OmbrelBrand::accent), this);
    m_unlock->setObjectName(QStringLiteral("unlockButton"));
    m_open = new KitButton(QStringLiteral("Open"), ButtonStyles::bordered(ControlSize::small), this);
    m_open->setObjectName(QStringLiteral("openButton"));
    m_lock =
        new KitButton(QStringLiteral("Lock"), ButtonStyles::prominent(ControlSize::small, &OmbrelBrand::accent), this);
    m_lock->setObjectName(QStringLiteral("lockButton"));
    for (KitButton* button : {m_unlock, m_open, m_lock})
        row->addWidget(button);
    auto* remove =
        new KitButton(QString(), QStringLiteral("trash"), ButtonStyles::plainIcon(13, &OmbrelBrand::mutedText), this);
    remove->setObjectName(QStringLiteral("removeButton"));
    remove->setHelp(QStringLiteral("Delete encrypted vault permanently"));
    row->addWidget(remove);

    connect(m_unlock, &QPushButton::clicked, this, &VaultCard::unlockRequested);
    connect(m_open, &QPushButton::clicked, this, &VaultCard::openRequested);
    connect(m_lock, &QPushButton::clicked, this, &VaultCard::lockRequested);
    connect(remove, &QPushButton::clicked, this, &VaultCard::removeRequested);
}

void VaultCard::setState(const State& state) {
    m_state = state;
    const EncryptedVault& vault = state.vault;
    const bool mounted = !state.mountPoint.isEmpty();
    setObjectName(QStringLiteral("vaultCard-") + uuidText(vault.id));
    m_icon->setSymbol(mounted ? QStringLiteral("folder.fill") : QStringLiteral("lock.doc.fill"));
    m_icon->setColor(mounted ? ColorRef(&OmbrelBrand::success) : ColorRef(&OmbrelBrand::accentSoft));
    m_name->setText(vault.name);
    m_stateText->setText(mounted ? QStringLiteral("Unlocked in file manager") : QStringLiteral("Encrypted (AES-256)"));
    followColor(m_stateText, QPalette::WindowText,
                mounted ? ColorRef(&OmbrelBrand::success) : ColorRef(&OmbrelBrand::mutedText));
    m_capacity->setText(QStringLiteral("• Max %1 GB").arg(vault.maxSizeGB));
    m_usage->setText(QStringLiteral("• On disk: ") + state.usage.value_or(QStringLiteral("…")));

    // Busy first (the spinner alone), then mounted ("Open" and "Lock"), else "Unlock".
    m_spinner->setVisible(state.busy);
    m_unlock->setVisible(!state.busy && !mounted);
    m_open->setVisible(!state.busy && mounted);
    m_lock->setVisible(!state.busy && mounted);
}
