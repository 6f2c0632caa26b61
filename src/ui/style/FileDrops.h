#pragma once

#include <QList>
#include <QUrl>

class QMimeData;

// Drops of files and folders from other programs (a text/uri-list read through QMimeData::urls()).
namespace FileDrops {

// The local files and folders a drag carries, in order: file URLs of this computer (no host, or "localhost") with
// an absolute path; every other URL is left out.
QList<QUrl> localFileUrls(const QMimeData* data);

} // namespace FileDrops
