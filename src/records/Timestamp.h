#pragma once

#include <QDateTime>

#include <compare>
#include <cstdint>
#include <functional>

// An instant, held as the records hold it: seconds (with fraction) since 1 January 2001 00:00:00 UTC.
struct Timestamp {
    double secondsSinceReferenceDate = 0;

    // The current time, from the process clock (replaceable for tests that drive time).
    static Timestamp now();
    static Timestamp fromDateTime(const QDateTime& dateTime);

    QDateTime toDateTime() const; // clamped to the years 1 to 9999
    Timestamp addingSeconds(double seconds) const { return {secondsSinceReferenceDate + seconds}; }
    double secondsSince(Timestamp earlier) const {
        return secondsSinceReferenceDate - earlier.secondsSinceReferenceDate;
    }

    auto operator<=>(const Timestamp&) const = default;
};

size_t qHash(Timestamp timestamp, size_t seed = 0) noexcept;

// The process clock behind Timestamp::now(). Tests install a source they advance by hand; nullptr restores the
// system clock.
namespace Clock {
void setSourceForTesting(std::function<Timestamp()> source);
}
