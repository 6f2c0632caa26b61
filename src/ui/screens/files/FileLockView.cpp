#include "ui/screens/files/FileLockView.h"

#include "store/VaultStore.h"
#include "ui/style/ScreenHeader.h"

#include <QVBoxLayout>

FileLockView::FileLockView(VaultStore& store, QWidget* parent) : QWidget(parent), m_store(store) {
    setObjectName(QStringLiteral("fileLockView"));
    auto* header = new ScreenHeader(QStringLiteral("File & Folder Lock"), QString());
    header->frame(this)->addStretch(1);
}
