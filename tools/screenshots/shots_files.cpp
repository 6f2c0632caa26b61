// The file-lock screen.
#include "Shot.h"

#include "store/VaultStore.h"
#include "ui/screens/files/FileLockView.h"

#include <QDragEnterEvent>
#include <QMimeData>

namespace {

const Shot filled("file-lock", QSize(660, 540), [](ShotContext& context) { return new FileLockView(context.store); });
const Shot empty("file-lock-empty", QSize(660, 540), [](ShotContext& context) {
    context.store.setProtectedFiles({});
    return new FileLockView(context.store);
});
const Shot banner("file-lock-banner", QSize(660, 540), [](ShotContext& context) {
    context.store.setStatusBanner(QStringLiteral("Key for Budget.xlsx.qkeep not found. Import your .qkkey Recovery "
                                                 "Backup in Settings."));
    return new FileLockView(context.store);
});
// A file dragged over the screen.
const Shot targeted("file-lock-drop-targeted", QSize(660, 540), [](ShotContext& context) {
    auto* view = new FileLockView(context.store);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/home/sam/Documents/notes.txt"))});
    QDragEnterEvent enter(QPoint(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &enter);
    return view;
});

} // namespace
