#include "platform/UrlOpener.h"

#include <QDesktopServices>

namespace {
std::function<void(const QUrl&)>& testHandler() {
    static std::function<void(const QUrl&)> handler;
    return handler;
}
} // namespace

namespace UrlOpener {

void open(const QUrl& url) {
    if (const auto& handler = testHandler()) {
        handler(url);
        return;
    }
    QDesktopServices::openUrl(url);
}

void setHandlerForTesting(std::function<void(const QUrl&)> handler) {
    testHandler() = std::move(handler);
}

} // namespace UrlOpener
