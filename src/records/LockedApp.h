#pragma once

#include <QString>

#include <nlohmann/json.hpp>

// An application under lock, identified by its desktop-entry id.
struct LockedApp {
    QString id;
    QString name;
    QString appPath;
    bool isEnabled = true;
    bool fakeCrashEnabled = false;

    nlohmann::ordered_json toJson() const;
    static LockedApp fromJson(const nlohmann::json& json); // throws JsonShapeError

    bool operator==(const LockedApp& other) const;
};

size_t qHash(const LockedApp& app, size_t seed = 0);
