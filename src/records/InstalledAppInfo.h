#pragma once

#include <QString>

// An application found among the desktop entries; never stored.
struct InstalledAppInfo {
    QString id;
    QString name;
    QString path;

    bool operator==(const InstalledAppInfo& other) const;
};

size_t qHash(const InstalledAppInfo& info, size_t seed = 0);
