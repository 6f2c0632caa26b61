#pragma once

#include "base/Failure.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// The program's secret store: one table from account name to secret, sealed with AES-256-GCM in ".keystore.enc"
// in the data folder under a key bound to this computer. Items that older versions kept in the desktop keyring
// move into the file on their first read. Every operation reads the whole file anew and rewrites it whole, under
// one process-wide lock, so it may be called from any thread.
namespace OmbrelKeychain {

// The store's own failure, thrown as CodedFailure<KeychainError>: a recovery-key file of the wrong shape (code 422).
enum class KeychainError { invalidRecoveryKeyFile = 422 };
QString describe(KeychainError error);

// The keystore's value; else a legacy keyring item's value, moved into the keystore; else nothing. Never throws.
std::optional<QString> readSecret(const QString& account);

// Sets the entry (new or replacing) and rewrites the file. Throws Failure; an unopenable file stays untouched.
void saveSecret(const QString& secret, const QString& account);

// Removes the entry if present (rewriting the file only then) and always deletes the legacy keyring item of that
// account. Never throws.
void deleteSecret(const QString& account);

// The recovery-key file: every entry except the PIN's, with the app's name and the export time. Throws Failure.
QByteArray exportRecoveryKeys();

// Merges a recovery-key file's keys (PIN entries skipped) into the keystore and returns how many were written.
// An existing file that does not open is kept beside under a new name before the new keystore is written.
// Throws Failure (code 422 for bytes that are not such a file, JSON or not, or the write's error); then the keystore
// is unchanged.
int importRecoveryKeys(const QByteArray& bytes);

// For callers whose entries belong together (the PIN's salt and hash): several changes in one update of the file.
// saveSecrets throws like saveSecret; deleteSecrets never throws and deletes the legacy item of every account.
void saveSecrets(const QMap<QString, QString>& secrets);
void deleteSecrets(const QStringList& accounts);

// The keystore's path: ".keystore.enc" in the data folder.
QString keystorePath();

} // namespace OmbrelKeychain
