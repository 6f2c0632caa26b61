#pragma once

#include "records/Timestamp.h"

#include <QString>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <optional>

// One entry of the audit trail. No equality: every event is its own.
struct AuditEvent {
    enum class Kind { appUnlocked, appDenied, fileLocked, fileUnlocked, vaultMounted, vaultLocked, systemAutoLock };

    static QString rawValue(Kind kind);
    static std::optional<Kind> kindFromRaw(const QString& raw); // exactly the seven texts, case-sensitive
    static const QList<Kind>& allKinds();

    QUuid id;
    Timestamp timestamp;
    Kind kind = Kind::appUnlocked;
    QString targetName;
    QString detail;
    std::optional<QString> photoPath;

    nlohmann::ordered_json toJson() const;
    static AuditEvent fromJson(const nlohmann::json& json); // throws JsonShapeError
};

size_t qHash(AuditEvent::Kind kind, size_t seed = 0);
