#pragma once

#include <QUrl>

#include <functional>

// Opens a file, folder or URL with the desktop's default handler. Tests install a handler to see what was opened.
namespace UrlOpener {

void open(const QUrl& url);
void setHandlerForTesting(std::function<void(const QUrl&)> handler); // nullptr restores the desktop's

} // namespace UrlOpener
