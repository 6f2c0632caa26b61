#pragma once

#include "records/Timestamp.h"

#include <QString>
#include <QUuid>

#include <nlohmann/json.hpp>

// A file or folder sealed in place into a container beside it.
struct ProtectedFileItem {
    QUuid id;
    QString originalName;
    QString originalPath;
    QString lockedPath;
    bool isDirectory = false;
    bool isLocked = true;
    Timestamp createdAt;

    nlohmann::ordered_json toJson() const;
    static ProtectedFileItem fromJson(const nlohmann::json& json); // throws JsonShapeError

    bool operator==(const ProtectedFileItem& other) const;
};

size_t qHash(const ProtectedFileItem& item, size_t seed = 0);
