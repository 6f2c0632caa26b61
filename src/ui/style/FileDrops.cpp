#include "ui/style/FileDrops.h"

#include <QDir>
#include <QMimeData>

namespace FileDrops {

QList<QUrl> localFileUrls(const QMimeData* data) {
    QList<QUrl> local;
    if (!data || !data->hasUrls())
        return local;
    const QList<QUrl> urls = data->urls();
    for (QUrl url : urls) {
        if (!url.isValid() || !url.isLocalFile() || !QDir::isAbsolutePath(url.toLocalFile()))
            continue;
        if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
            url.setHost(QString());
        else if (!url.host().isEmpty())
            continue;
        local << url;
    }
    return local;
}

} // namespace FileDrops
