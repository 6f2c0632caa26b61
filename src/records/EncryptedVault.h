#pragma once

#include "records/Timestamp.h"

#include <QString>
#include <QUuid>

#include <nlohmann/json.hpp>

// A folder vault: an encrypted disk-image bundle.
struct EncryptedVault {
    QUuid id;
    QString name;
    QString bundlePath;
    qint64 maxSizeGB = 0;
    Timestamp createdAt;

    nlohmann::ordered_json toJson() const;
    static EncryptedVault fromJson(const nlohmann::json& json); // throws JsonShapeError

    bool operator==(const EncryptedVault& other) const;
};

size_t qHash(const EncryptedVault& vault, size_t seed = 0);
