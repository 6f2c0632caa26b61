#include "records/Timestamp.h"

#include <QHashFunctions>
#include <QTimeZone>

#include <algorithm>
#include <chrono>
#include <cmath>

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
    // A state file may hold any number: it is clamped to the years 1 to 9999, and a value that is no number at all
    // stands for the reference date.
    constexpr double earliestMilliseconds = -62135596800000.0; // 0001-01-01T00:00:00Z
    constexpr double latestMilliseconds = 253402300799999.0;   // 9999-12-31T23:59:59.999Z
    const double seconds = std::isnan(secondsSinceReferenceDate) ? 0 : secondsSinceReferenceDate;
    const double milliseconds = (seconds + referenceDateUnixSeconds) * 1000.0;
    return QDateTime::fromMSecsSinceEpoch(qint64(std::clamp(milliseconds, earliestMilliseconds, latestMilliseconds)),
                                          Qt::UTC);
}

size_t qHash(Timestamp timestamp, size_t seed) noexcept {
    return ::qHash(timestamp.secondsSinceReferenceDate, seed);
}

void Clock::setSourceForTesting(std::function<Timestamp()> source) {
    clockSource() = std::move(source);
}
