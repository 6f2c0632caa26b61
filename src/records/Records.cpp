// JSON form, equality and hashing of the persisted records.
#include "records/AuditEvent.h"
#include "records/EncryptedVault.h"
#include "records/InstalledAppInfo.h"
#include "records/JsonFields.h"
#include "records/LockedApp.h"
#include "records/ProtectedFileItem.h"
#include "records/Text.h"

#include <QHashFunctions>

using namespace JsonFields;

// LockedApp

OrderedJson LockedApp::toJson() const {
    return OrderedJson{{"id", utf8(id)},
                       {"name", utf8(name)},
                       {"appPath", utf8(appPath)},
                       {"isEnabled", isEnabled},
                       {"fakeCrashEnabled", fakeCrashEnabled}};
}

LockedApp LockedApp::fromJson(const Json& json) {
    const Json& o = object(json, "LockedApp");
    return LockedApp{requiredText(o, "id"), requiredText(o, "name"), requiredText(o, "appPath"),
                     optionalBool(o, "isEnabled", true), optionalBool(o, "fakeCrashEnabled", false)};
}

bool LockedApp::operator==(const LockedApp& other) const {
    return sameText(id, other.id) && sameText(name, other.name) && sameText(appPath, other.appPath) &&
           isEnabled == other.isEnabled && fakeCrashEnabled == other.fakeCrashEnabled;
}

size_t qHash(const LockedApp& app, size_t seed) {
    seed = textHash(app.id, seed);
    seed = textHash(app.name, seed);
    seed = textHash(app.appPath, seed);
    return qHashMulti(seed, app.isEnabled, app.fakeCrashEnabled);
}

// ProtectedFileItem

OrderedJson ProtectedFileItem::toJson() const {
    return OrderedJson{{"id", uuidString(id)},
                       {"originalName", utf8(originalName)},
                       {"originalPath", utf8(originalPath)},
                       {"lockedPath", utf8(lockedPath)},
                       {"isDirectory", isDirectory},
                       {"isLocked", isLocked},
                       {"createdAt", timestampNumber(createdAt)}};
}

ProtectedFileItem ProtectedFileItem::fromJson(const Json& json) {
    const Json& o = object(json, "ProtectedFileItem");
    return ProtectedFileItem{requiredUuid(o, "id"),
                             requiredText(o, "originalName"),
                             requiredText(o, "originalPath"),
                             requiredText(o, "lockedPath"),
                             requiredBool(o, "isDirectory"),
                             requiredBool(o, "isLocked"),
                             requiredTimestamp(o, "createdAt")};
}

bool ProtectedFileItem::operator==(const ProtectedFileItem& other) const {
    return id == other.id && sameText(originalName, other.originalName) && sameText(originalPath, other.originalPath) &&
           sameText(lockedPath, other.lockedPath) && isDirectory == other.isDirectory && isLocked == other.isLocked &&
           createdAt == other.createdAt;
}

size_t qHash(const ProtectedFileItem& item, size_t seed) {
    seed = qHash(item.id, seed);
    seed = textHash(item.originalName, seed);
    seed = textHash(item.originalPath, seed);
    seed = textHash(item.lockedPath, seed);
    return qHashMulti(seed, item.isDirectory, item.isLocked, item.createdAt);
}

// EncryptedVault

OrderedJson EncryptedVault::toJson() const {
    return OrderedJson{{"id", uuidString(id)},
                       {"name", utf8(name)},
                       {"bundlePath", utf8(bundlePath)},
                       {"maxSizeGB", std::int64_t(maxSizeGB)},
                       {"createdAt", timestampNumber(createdAt)}};
}

EncryptedVault EncryptedVault::fromJson(const Json& json) {
    const Json& o = object(json, "EncryptedVault");
    return EncryptedVault{requiredUuid(o, "id"), requiredText(o, "name"), requiredText(o, "bundlePath"),
                          requiredInt64(o, "maxSizeGB"), requiredTimestamp(o, "createdAt")};
}

bool EncryptedVault::operator==(const EncryptedVault& other) const {
    return id == other.id && sameText(name, other.name) && sameText(bundlePath, other.bundlePath) &&
           maxSizeGB == other.maxSizeGB && createdAt == other.createdAt;
}

size_t qHash(const EncryptedVault& vault, size_t seed) {
    seed = qHash(vault.id, seed);
    seed = textHash(vault.name, seed);
    seed = textHash(vault.bundlePath, seed);
    return qHashMulti(seed, vault.maxSizeGB, vault.createdAt);
}

// AuditEvent

namespace {
using Kind = AuditEvent::Kind;
const std::pair<Kind, const char*> kindNames[] = {
    {Kind::appUnlocked, "appUnlocked"},       {Kind::appDenied, "appDenied"},       {Kind::fileLocked, "fileLocked"},
    {Kind::fileUnlocked, "fileUnlocked"},     {Kind::vaultMounted, "vaultMounted"}, {Kind::vaultLocked, "vaultLocked"},
    {Kind::systemAutoLock, "systemAutoLock"},
};
} // namespace

QString AuditEvent::rawValue(Kind kind) {
    for (const auto& [k, name] : kindNames)
        if (k == kind)
            return QString::fromLatin1(name);
    return {};
}

std::optional<Kind> AuditEvent::kindFromRaw(const QString& raw) {
    for (const auto& [k, name] : kindNames)
        if (raw == QLatin1String(name))
            return k;
    return std::nullopt;
}

const QList<Kind>& AuditEvent::allKinds() {
    static const QList<Kind> kinds = [] {
        QList<Kind> list;
        for (const auto& entry : kindNames)
            list.append(entry.first);
        return list;
    }();
    return kinds;
}

OrderedJson AuditEvent::toJson() const {
    OrderedJson json{{"id", uuidString(id)},
                     {"timestamp", timestampNumber(timestamp)},
                     {"kind", utf8(rawValue(kind))},
                     {"targetName", utf8(targetName)},
                     {"detail", utf8(detail)}};
    if (photoPath)
        json["photoPath"] = utf8(*photoPath);
    return json;
}

AuditEvent AuditEvent::fromJson(const Json& json) {
    const Json& o = object(json, "AuditEvent");
    const std::optional<Kind> kind = kindFromRaw(requiredText(o, "kind"));
    if (!kind)
        throw JsonShapeError("\"kind\": not a known event kind");
    std::optional<QString> photo;
    if (const Json* value = optionalValue(o, "photoPath"))
        photo = toText(*value, "photoPath");
    return AuditEvent{requiredUuid(o, "id"),         requiredTimestamp(o, "timestamp"), *kind,
                      requiredText(o, "targetName"), requiredText(o, "detail"),         photo};
}

size_t qHash(AuditEvent::Kind kind, size_t seed) {
    return qHash(AuditEvent::rawValue(kind), seed);
}

// InstalledAppInfo

bool InstalledAppInfo::operator==(const InstalledAppInfo& other) const {
    return sameText(id, other.id) && sameText(name, other.name) && sameText(path, other.path);
}

size_t qHash(const InstalledAppInfo& info, size_t seed) {
    seed = textHash(info.id, seed);
    seed = textHash(info.name, seed);
    return textHash(info.path, seed);
}
