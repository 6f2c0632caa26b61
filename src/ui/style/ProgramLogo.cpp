#include "ui/style/ProgramLogo.h"

#include <QApplication>
#include <QIcon>

namespace ProgramLogo {

QImage image() {
    QImage logo(QStringLiteral(":/QuietkeepIcon.png"));
    if (!logo.isNull())
        return logo;
    const QIcon icon = QApplication::windowIcon();
    if (icon.isNull())
        return {};
    const QList<QSize> sizes = icon.availableSizes();
    return icon.pixmap(sizes.isEmpty() ? QSize(256, 256) : sizes.constLast()).toImage();
}

} // namespace ProgramLogo
