#include "records/Timestamp.h"

#include <QHashFunctions>
#include <QTimeZone>

#include <chrono>

namespace {
// 2001-01-01T00:00:00Z as seconds since the Unix epoch.
constexpr double referenceDateUnixSeconds = 978307200.0;

std::function<Timestamp()>& clockSource() {
    static std::function<Timestamp()> source;
    return source;
}
} // namespace

Timestamp Timestamp::now() {
    if (const auto& source = clockSource())
        return source();
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    const double unixSeconds = std::chrono::duration<double>(sinceEpoch).count();
    return {unixSeconds - referenceDateUnixSeconds};
}

Timestamp Timestamp::fromDateTime(const QDateTime& dateTime) {
    return {double(dateTime.toMSecsSinceEpoch()) / 1000.0 - referenceDateUnixSeconds};
}

QDateTime Timestamp::toDateTime() const {
    const double unixSeconds = secondsSinceReferenceDate + referenceDateUnixSeconds;
    return QDateTime::fromMSecsSinceEpoch(qint64(unixSeconds * 1000.0), Qt::UTC);
}

size_t qHash(Timestamp timestamp, size_t seed) noexcept {
    return ::qHash(timestamp.secondsSinceReferenceDate, seed);
}

void Clock::setSourceForTesting(std::function<Timestamp()> source) {
    clockSource() = std::move(source);
}
