#include "records/JsonFields.h"

#include "records/Text.h"

#include <cmath>
#include <limits>

namespace JsonFields {

namespace {
[[noreturn]] void fail(const char* key, const char* expected) {
    throw JsonShapeError(std::string("\"") + key + "\": expected " + expected);
}
} // namespace

const Json& object(const Json& value, const char* what) {
    if (!value.is_object())
        fail(what, "an object");
    return value;
}

const Json* optionalValue(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

const Json& requiredValue(const Json& object, const char* key) {
    const Json* value = optionalValue(object, key);
    if (!value)
        fail(key, "a value");
    return *value;
}

QString toText(const Json& value, const char* key) {
    if (!value.is_string())
        fail(key, "a string");
    return QString::fromStdString(value.get_ref<const std::string&>());
}

bool toBool(const Json& value, const char* key) {
    if (!value.is_boolean())
        fail(key, "true or false");
    return value.get<bool>();
}

qint64 toInt64(const Json& value, const char* key) {
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<std::uint64_t>();
        if (unsignedValue <= std::uint64_t(std::numeric_limits<qint64>::max()))
            return qint64(unsignedValue);
    } else if (value.is_number_float()) {
        // A number written with a fraction part is accepted only when it is a whole number that fits.
        const double number = value.get<double>();
        if (std::isfinite(number) && std::trunc(number) == number && number >= -9.2233720368547758e18 &&
            number < 9.2233720368547758e18)
            return qint64(number);
    }
    fail(key, "a whole number");
}

QUuid toUuid(const Json& value, const char* key) {
    const QString text = toText(value, key);
    const QUuid id = QUuid::fromString(text);
    if (text.size() != 36 || id.isNull())
        fail(key, "a UUID");
    return id;
}

Timestamp toTimestamp(const Json& value, const char* key) {
    if (!value.is_number())
        fail(key, "a number of seconds");
    return {value.get<double>()};
}

QString requiredText(const Json& object, const char* key) {
    return toText(requiredValue(object, key), key);
}
QUuid requiredUuid(const Json& object, const char* key) {
    return toUuid(requiredValue(object, key), key);
}
Timestamp requiredTimestamp(const Json& object, const char* key) {
    return toTimestamp(requiredValue(object, key), key);
}
qint64 requiredInt64(const Json& object, const char* key) {
    return toInt64(requiredValue(object, key), key);
}
bool requiredBool(const Json& object, const char* key) {
    return toBool(requiredValue(object, key), key);
}

bool optionalBool(const Json& object, const char* key, bool fallback) {
    const Json* value = optionalValue(object, key);
    return value ? toBool(*value, key) : fallback;
}

std::string utf8(const QString& text) {
    return text.toStdString();
}
std::string uuidString(const QUuid& id) {
    return uuidText(id).toStdString();
}
double timestampNumber(Timestamp timestamp) {
    return timestamp.secondsSinceReferenceDate;
}

} // namespace JsonFields
