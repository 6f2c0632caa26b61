#include "ui/screens/settings/SettingsView.h"

#include "store/VaultStore.h"
#include "ui/style/ScreenHeader.h"

#include <QVBoxLayout>

SettingsView::SettingsView(VaultStore& store, QWidget* parent) : QWidget(parent), m_store(store) {
    setObjectName(QStringLiteral("settingsView"));
    auto* header = new ScreenHeader(QStringLiteral("Settings"), QString());
    header->frame(this)->addStretch(1);
}
