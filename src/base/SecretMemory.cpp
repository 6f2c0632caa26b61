#include "base/SecretMemory.h"

#include <string.h>

namespace SecretMemory {

void wipe(QByteArray& bytes) {
    if (bytes.isDetached() && bytes.size() > 0)
        ::explicit_bzero(bytes.data(), size_t(bytes.size()));
    bytes = QByteArray();
}

void wipe(QString& text) {
    if (text.isDetached() && text.size() > 0)
        ::explicit_bzero(text.data(), size_t(text.size()) * sizeof(QChar));
    text = QString();
}

namespace {

template <typename String> void wipeString(String& text) {
    // The whole allocation: a shorter value may have followed a longer one.
    text.resize(text.capacity());
    ::explicit_bzero(text.data(), text.size());
    text.clear();
    text.shrink_to_fit();
}

} // namespace

void wipe(std::string& text) {
    wipeString(text);
}

void wipe(SecretString& text) {
    wipeString(text);
}

} // namespace SecretMemory
