#include "secrets/OmbrelKeychain.h"

#include "base/AesGcmBox.h"
#include "base/AppPaths.h"
#include "base/AtomicFile.h"
#include "base/Failure.h"
#include "base/PrivateFolders.h"
#include "base/SecretMemory.h"
#include "platform/Keyring.h"
#include "platform/MachineIdentity.h"
#include "records/Timestamp.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace OmbrelKeychain {

namespace {

// JSON whose texts, nodes and serialised forms live in wiping memory: parsing and writing a table of secrets leave
// no copy behind in the blocks that the parser's and the writer's buffers grow out of.
using Json = nlohmann::basic_json<std::map, std::vector, SecretString, bool, std::int64_t, std::uint64_t, double,
                                  WipingAllocator>;

// The table of secrets; each value that no other copy shares any more is wiped when the table goes.
struct Table : std::map<QString, QString> {
    Table() = default;
    Table(const Table&) = default;
    Table(Table&&) = default;
    Table& operator=(const Table&) = default;
    Table& operator=(Table&&) = default;
    ~Table() {
        for (auto& entry : *this)
            SecretMemory::wipe(entry.second);
    }
};

// Wipes every text inside a JSON value (secrets that were parsed or are about to be written).
void wipeTexts(Json& json) {
    if (json.is_string()) {
        SecretMemory::wipe(json.get_ref<SecretString&>());
        return;
    }
    if (json.is_structured()) {
        for (Json& element : json)
            wipeTexts(element);
    }
}

// A secret as the UTF-8 text the JSON writer takes, without an unwiped copy on the way.
SecretString utf8Text(const QString& text) {
    QByteArray bytes = text.toUtf8();
    SecretString result(bytes.constData(), size_t(bytes.size()));
    SecretMemory::wipe(bytes);
    return result;
}

QString fromUtf8(const SecretString& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The serialised JSON as bytes; the text is wiped.
QByteArray takeBytes(SecretString& text) {
    QByteArray bytes(text.data(), qsizetype(text.size()));
    SecretMemory::wipe(text);
    return bytes;
}

// Constants of the key derivation: every build that must open the same keystore files uses these same texts.
constexpr char keyLabel[] = "com.ombrelian.quietkeep.store::";
constexpr char fallbackIdentity[] = "quietkeep-no-machine-id";
static_assert(sizeof(keyLabel) - 1 == 31 && sizeof(fallbackIdentity) - 1 == 23);

const QString legacyService = QStringLiteral("com.ombrelian.quietkeep");
const QString pinAccountPrefix = QStringLiteral("quietkeep.pin.");

std::recursive_mutex& storeLock() {
    static std::recursive_mutex lock;
    return lock;
}

QByteArray machineKey() {
    const QString identity = MachineIdentity::machineId().value_or(QString::fromLatin1(fallbackIdentity));
    const QByteArray material = QByteArray(keyLabel) + identity.toUtf8();
    return QCryptographicHash::hash(material, QCryptographicHash::Sha256);
}

Failure unopenable() {
    return Failure(QStringLiteral("The secret store could not be opened: it is damaged or was written on another "
                                  "computer."));
}

// The table as read and opened; `problem` is set when the file exists but does not open (the table is then empty
// and the file must not be replaced by a table that lacks its entries).
struct Loaded {
    Table table;
    std::optional<Failure> problem;
};

std::optional<Table> decodeTable(const QByteArray& plaintext) {
    Json json = Json::parse(plaintext.constBegin(), plaintext.constEnd(), nullptr, false);
    if (!json.is_object())
        return std::nullopt;
    Table table;
    bool allTexts = true;
    for (const auto& [account, secret] : json.items()) {
        if (!secret.is_string()) {
            allTexts = false;
            break;
        }
        table[fromUtf8(account)] = fromUtf8(secret.get_ref<const SecretString&>());
    }
    wipeTexts(json);
    if (!allTexts)
        return std::nullopt;
    return table;
}

Loaded loadKeystore() {
    const QString path = keystorePath();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (!QFileInfo::exists(path))
            return {};
        return {{},
                Failure(QStringLiteral("The secret store “%1” could not be read: %2").arg(path, file.errorString()))};
    }
    const QByteArray box = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {{},
                Failure(QStringLiteral("The secret store “%1” could not be read: %2").arg(path, file.errorString()))};
    std::optional<QByteArray> plaintext = AesGcmBox::open(box, machineKey());
    if (!plaintext)
        return {{}, unopenable()};
    std::optional<Table> table = decodeTable(*plaintext);
    SecretMemory::wipe(*plaintext);
    if (!table)
        return {{}, unopenable()};
    return {std::move(*table), std::nullopt};
}

void persistKeystore(const Table& table) {
    PrivateFolders::ensure(AppPaths::dataFolder());
    Json json = Json::object();
    for (const auto& [account, secret] : table)
        json[utf8Text(account)] = utf8Text(secret);
    SecretString text = json.dump();
    wipeTexts(json);
    QByteArray plaintext = takeBytes(text);
    QByteArray box;
    try {
        box = AesGcmBox::seal(plaintext, machineKey());
    } catch (...) {
        SecretMemory::wipe(plaintext);
        throw;
    }
    SecretMemory::wipe(plaintext);
    writeFileAtomically(keystorePath(), box, 0600);
}

// The table to change, or the loading step's error when the file exists but does not open.
Table loadForWriting() {
    Loaded loaded = loadKeystore();
    if (loaded.problem)
        throw *loaded.problem;
    return std::move(loaded.table);
}

bool isPinAccount(const QString& account) {
    return account.startsWith(pinAccountPrefix);
}

// Keeps an unopenable keystore file under a new name beside it (a second link to the same file, so there is no
// moment without it). Returns the new name.
QString keepUnopenableKeystore() {
    const QString path = keystorePath();
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    for (int attempt = 1; attempt < 1000; ++attempt) {
        QString kept = path + QStringLiteral(".unopenable-") + stamp;
        if (attempt > 1)
            kept += QStringLiteral("-%1").arg(attempt);
        if (::link(QFile::encodeName(path).constData(), QFile::encodeName(kept).constData()) == 0) {
            syncFolder(QFileInfo(path).absolutePath());
            return kept;
        }
        if (errno != EEXIST)
            throw systemFailure(QStringLiteral("Could not keep the unopenable secret store “%1”").arg(path), errno);
    }
    throw Failure(QStringLiteral("Could not keep the unopenable secret store “%1”.").arg(path));
}

bool isSameFile(const QString& first, const QString& second) {
    struct stat a {};
    struct stat b {};
    return ::stat(QFile::encodeName(first).constData(), &a) == 0 &&
           ::stat(QFile::encodeName(second).constData(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

QString exportDate() {
    QDateTime now = Timestamp::now().toDateTime().toUTC();
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    return now.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

} // namespace

QString describe(KeychainError error) {
    switch (error) {
    case KeychainError::invalidRecoveryKeyFile:
        return QStringLiteral("Invalid Quietkeep recovery key file.");
    }
    return {};
}

QString keystorePath() {
    return QDir(AppPaths::dataFolder()).filePath(QStringLiteral(".keystore.enc"));
}

std::optional<QString> readSecret(const QString& account) {
    std::lock_guard lock(storeLock());
    const Loaded loaded = loadKeystore();
    if (const auto found = loaded.table.find(account); found != loaded.table.end())
        return found->second;
    std::optional<QString> legacy = Keyring::readPassword(legacyService, account);
    if (!legacy)
        return std::nullopt;
    try {
        saveSecret(*legacy, account);
        Keyring::deletePassword(legacyService, account);
    } catch (const Failure&) {
        // The legacy item stays, so the move is tried again on the next read.
    }
    return legacy;
}

void saveSecret(const QString& secret, const QString& account) {
    saveSecrets({{account, secret}});
}

void saveSecrets(const QMap<QString, QString>& secrets) {
    std::lock_guard lock(storeLock());
    Table table = loadForWriting();
    for (auto entry = secrets.constBegin(); entry != secrets.constEnd(); ++entry)
        table[entry.key()] = entry.value();
    persistKeystore(table);
}

void deleteSecret(const QString& account) {
    deleteSecrets({account});
}

void deleteSecrets(const QStringList& accounts) {
    std::lock_guard lock(storeLock());
    Loaded loaded = loadKeystore();
    bool changed = false;
    for (const QString& account : accounts)
        changed = loaded.table.erase(account) > 0 || changed;
    if (changed && !loaded.problem) {
        try {
            persistKeystore(loaded.table);
        } catch (const Failure&) {
            // Not reported: the entry stays until the next successful write.
        }
    }
    for (const QString& account : accounts)
        Keyring::deletePassword(legacyService, account);
}

QByteArray exportRecoveryKeys() {
    std::lock_guard lock(storeLock());
    const Loaded loaded = loadKeystore();
    Json keys = Json::object();
    for (const auto& [account, secret] : loaded.table) {
        if (!isPinAccount(account))
            keys[utf8Text(account)] = utf8Text(secret);
    }
    Json file = Json::object();
    file["app"] = "Quietkeep";
    file["exportedAt"] = utf8Text(exportDate());
    file["keys"] = std::move(keys);
    file["studio"] = "Ombrelian";
    file["version"] = 1;
    SecretString text;
    try {
        text = file.dump(2);
    } catch (const Json::exception& error) {
        wipeTexts(file);
        throw Failure(QString::fromUtf8(error.what()));
    }
    wipeTexts(file);
    return takeBytes(text);
}

int importRecoveryKeys(const QByteArray& bytes) {
    // Whatever the parser objects to (not JSON, a number no double holds) is a file of the wrong
    // form, like a wrong shape.
    Json file = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    const auto keys = file.is_object() ? file.find("keys") : file.end();
    bool valid = file.is_object() && keys != file.end() && keys->is_object();
    for (auto secret = valid ? keys->cbegin() : file.cend(); valid && secret != keys->cend(); ++secret)
        valid = secret->is_string();
    if (!valid) {
        wipeTexts(file);
        throw CodedFailure(KeychainError::invalidRecoveryKeyFile);
    }

    std::lock_guard lock(storeLock());
    Loaded loaded = loadKeystore();
    int count = 0;
    for (const auto& [account, secret] : keys->items()) {
        const QString name = fromUtf8(account);
        if (isPinAccount(name))
            continue;
        loaded.table[name] = fromUtf8(secret.get_ref<const SecretString&>());
        ++count;
    }
    wipeTexts(file);
    // The import exists to bring passphrases to a computer whose keystore does not open: that file is kept
    // under another name (the computer that wrote it can still open it) and a new keystore is written.
    QString kept;
    if (loaded.problem)
        kept = keepUnopenableKeystore();
    try {
        persistKeystore(loaded.table);
    } catch (...) {
        // Drop the extra name only while the old file still stands at the keystore's path.
        if (!kept.isEmpty() && isSameFile(kept, keystorePath()))
            ::unlink(QFile::encodeName(kept).constData());
        throw;
    }
    if (!kept.isEmpty())
        qWarning("The secret store that could not be opened was kept as “%s”.", qUtf8Printable(kept));
    return count;
}

} // namespace OmbrelKeychain
