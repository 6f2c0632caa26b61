#include "ui/screens/apps/AppLockView.h"

#include "store/VaultStore.h"
#include "ui/style/ScreenHeader.h"

#include <QVBoxLayout>

AppLockView::AppLockView(VaultStore& store, QWidget* parent) : QWidget(parent), m_store(store) {
    setObjectName(QStringLiteral("appLockView"));
    auto* header = new ScreenHeader(QStringLiteral("App Lock"), QString());
    header->frame(this)->addStretch(1);
}
