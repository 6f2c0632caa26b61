#pragma once

#include "records/Timestamp.h"

#include <QString>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>

// Reading records from JSON: a required key that is missing, null or of another type, or a value outside its
// form, throws JsonShapeError, which fails the record and with it the whole file that holds it.
class JsonShapeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace JsonFields {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// The object itself; anything else is a shape error.
const Json& object(const Json& value, const char* what);

// nullptr when the key is absent or null.
const Json* optionalValue(const Json& object, const char* key);
const Json& requiredValue(const Json& object, const char* key);

QString toText(const Json& value, const char* key);
bool toBool(const Json& value, const char* key);
qint64 toInt64(const Json& value, const char* key);
QUuid toUuid(const Json& value, const char* key);
Timestamp toTimestamp(const Json& value, const char* key);

QString requiredText(const Json& object, const char* key);
QUuid requiredUuid(const Json& object, const char* key);
Timestamp requiredTimestamp(const Json& object, const char* key);
qint64 requiredInt64(const Json& object, const char* key);
bool requiredBool(const Json& object, const char* key);
bool optionalBool(const Json& object, const char* key, bool fallback);

std::string utf8(const QString& text);
std::string uuidString(const QUuid& id);
double timestampNumber(Timestamp timestamp);

} // namespace JsonFields
