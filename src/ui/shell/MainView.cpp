#include "ui/shell/MainView.h"

#include "store/VaultStore.h"
#include "ui/style/OmbrelMidnightBackground.h"

#include <QVBoxLayout>

MainView::MainView(VaultStore& store, QWidget* parent) : QWidget(parent), m_store(store) {
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("Quietkeep — by Ombrelian"));
    resize(860, 560);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new OmbrelMidnightBackground(this));
}
