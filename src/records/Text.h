#pragma once

#include <QString>
#include <QUuid>

// Text in the records compares case-sensitively by canonical Unicode equivalence.
bool sameText(const QString& a, const QString& b);
size_t textHash(const QString& text, size_t seed);

// The canonical 36-character form of a UUID with upper-case digits, as records and secret accounts write it.
QString uuidText(const QUuid& id);
