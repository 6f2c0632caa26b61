#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <memory>
#include <string>

#include <string.h>

// An allocator whose blocks are overwritten with zeros before they are given back: a container of secrets leaves
// no copy behind in the blocks it grows out of, nor in its last one.
template <typename T> struct WipingAllocator {
    using value_type = T;
    WipingAllocator() noexcept = default;
    template <typename U> WipingAllocator(const WipingAllocator<U>&) noexcept {}
    T* allocate(std::size_t count) { return std::allocator<T>().allocate(count); }
    void deallocate(T* block, std::size_t count) noexcept {
        ::explicit_bzero(static_cast<void*>(block), count * sizeof(T));
        std::allocator<T>().deallocate(block, count);
    }
    template <typename U> bool operator==(const WipingAllocator<U>&) const noexcept { return true; }
};

// Text that holds secrets (serialised keystores and backups). Short values live inside the object itself: wipe
// them with SecretMemory::wipe.
using SecretString = std::basic_string<char, std::char_traits<char>, WipingAllocator<char>>;

// Copies of secrets (passphrases, the keystore's plaintext) are overwritten before their memory is given back.
namespace SecretMemory {

// Overwrites the characters with zeros and empties the value. A buffer that another copy still shares is only let
// go here: its last owner wipes it.
void wipe(QByteArray& bytes);
void wipe(QString& text);
void wipe(std::string& text);
void wipe(SecretString& text);

} // namespace SecretMemory

// A secret text whose characters are wiped when it goes. Not copyable: pass it by reference, or share one through
// std::shared_ptr<const SecretText> across threads, so that exactly one copy exists and its end wipes it.
class SecretText {
public:
    SecretText() = default;
    explicit SecretText(QString text) : m_text(std::move(text)) {}
    ~SecretText() { SecretMemory::wipe(m_text); }
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;

    const QString& text() const { return m_text; }

private:
    QString m_text;
};

using SharedSecret = std::shared_ptr<const SecretText>;

// Wipes a value that held a secret when the scope ends, however it ends.
template <typename T> class WipeOnExit {
public:
    explicit WipeOnExit(T& value) : m_value(value) {}
    ~WipeOnExit() { SecretMemory::wipe(m_value); }
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;

private:
    T& m_value;
};
