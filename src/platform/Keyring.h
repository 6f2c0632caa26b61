#pragma once

#include <QString>

#include <optional>

// Generic-password items of the desktop keyring (the Secret Service), found by the attributes "service" and
// "account". Used only to move secrets that older versions kept there. Both calls block until the keyring answers.
namespace Keyring {

// The item's secret as UTF-8 text; nothing when there is no such item, no keyring or the secret is not UTF-8.
std::optional<QString> readPassword(const QString& service, const QString& account);

// Removes every item of that service and account; true when the keyring answered without an error.
bool deletePassword(const QString& service, const QString& account);

} // namespace Keyring
