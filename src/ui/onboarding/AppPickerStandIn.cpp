#include "ui/onboarding/AppPickerStandIn.h"

#include "store/VaultStore.h"
#include "ui/models/PickableAppsModel.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

QDialog* openAppPickerStandIn(VaultStore& store, QWidget* parent) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("appPickerSheet"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(dialog);
    auto* list = new QListView(dialog);
    list->setObjectName(QStringLiteral("appList"));
    auto* model = new PickableAppsModel(store, dialog);
    list->setModel(model);
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* lock = buttons->addButton(QStringLiteral("Lock"), QDialogButtonBox::ActionRole);
    lock->setObjectName(QStringLiteral("lockAppButton"));
    QPushButton* done = buttons->addButton(QStringLiteral("Done"), QDialogButtonBox::AcceptRole);
    done->setObjectName(QStringLiteral("doneButton"));
    QObject::connect(lock, &QPushButton::clicked, dialog, [&store, list, model] {
        const QModelIndex current = list->currentIndex();
        if (current.isValid())
            store.addLockedApp(model->record(current.row()));
    });
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    layout->addWidget(buttons);
    dialog->open();
    return dialog;
}
