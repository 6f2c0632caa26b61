#include "ui/screens/activity/ActivityLogView.h"

#include "store/VaultStore.h"
#include "ui/style/ScreenHeader.h"

#include <QVBoxLayout>

ActivityLogView::ActivityLogView(VaultStore& store, QWidget* parent) : QWidget(parent), m_store(store) {
    setObjectName(QStringLiteral("activityLogView"));
    auto* header = new ScreenHeader(QStringLiteral("Activity"), QString());
    header->frame(this)->addStretch(1);
}
