#include "ui/onboarding/OnboardingView.h"

#include "store/VaultStore.h"
#include "ui/style/AppTheme.h"
#include "ui/style/Palette.h"
#include "ui/style/TextStyles.h"

#include <QLabel>
#include <QVBoxLayout>

OnboardingView::OnboardingView(VaultStore& store, QWidget* parent) : QDialog(parent), m_store(store) {
    setObjectName(QStringLiteral("onboardingView"));
    setFixedSize(sheetWidth, sheetHeight);
    setPalette(AppThemeModes::palette(true));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 18, 28, 14);
    layout->addWidget(TextStyles::label(QStringLiteral("Quietkeep — by Ombrelian"),
                                        TextStyles::system(12, QFont::DemiBold), &OnboardingColors::mutedText, this));
    layout->addStretch(1);
}
