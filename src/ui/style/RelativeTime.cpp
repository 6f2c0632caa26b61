#include "ui/style/RelativeTime.h"

#include "store/VaultStore.h"

#include <QLabel>
#include <QTimeZone>

#include <cmath>

namespace RelativeTime {

namespace {

struct Unit {
    qint64 value;
    const char* singular;
    const char* plural;
};

QString part(const Unit& unit) {
    return QString::number(unit.value) + QLatin1Char(' ') +
           QString::fromLatin1(unit.value == 1 ? unit.singular : unit.plural);
}

// Whole calendar months from `from` to `to` (from <= to), and the date-time they reach.
qint64 wholeMonths(const QDateTime& from, const QDateTime& to, QDateTime* reached) {
    qint64 months = (to.date().year() - from.date().year()) * 12 + (to.date().month() - from.date().month());
    if (months > 0 && from.addMonths(int(months)) > to)
        --months;
    *reached = from.addMonths(int(qMax<qint64>(months, 0)));
    return qMax<qint64>(months, 0);
}

// Moments further than about 3000 years from 2001 are taken as that far: the calendar and the whole seconds stay
// in range for any timestamp a state file can hold.
Timestamp clamped(Timestamp moment) {
    constexpr double limit = 1e11;
    const double seconds = moment.secondsSinceReferenceDate;
    return {std::isfinite(seconds) ? qBound(-limit, seconds, limit) : 0.0};
}

} // namespace

QString text(Timestamp moment, Timestamp now) {
    Timestamp earlier = clamped(moment);
    Timestamp later = clamped(now);
    if (later < earlier)
        std::swap(earlier, later);
    const double span = later.secondsSince(earlier);

    QList<Unit> units;
    constexpr qint64 minute = 60, hour = 3600, day = 86400, week = 7 * day;
    qint64 seconds = qint64(std::floor(span));
    if (seconds >= 28 * day) {
        // Months and years by the calendar; the rest in days.
        const QDateTime from = earlier.toDateTime().toLocalTime();
        const QDateTime to = later.toDateTime().toLocalTime();
        QDateTime reached;
        const qint64 months = wholeMonths(from, to, &reached);
        if (months >= 1) {
            units.append({months / 12, "yr", "yrs"});
            units.append({months % 12, "mth", "mths"});
            seconds = qMax<qint64>(0, reached.secsTo(to));
        }
    }
    units.append({seconds / week, "wk", "wks"});
    units.append({seconds % week / day, "day", "days"});
    units.append({seconds % day / hour, "hr", "hr"});
    units.append({seconds % hour / minute, "min", "min"});
    units.append({seconds % minute, "sec", "sec"});

    // The largest unit that is not zero, and the next one when it is not zero either.
    qsizetype first = 0;
    while (first < units.size() && units.at(first).value == 0)
        ++first;
    if (first == units.size())
        return QStringLiteral("0 sec");
    QString result = part(units.at(first));
    if (first + 1 < units.size() && units.at(first + 1).value > 0)
        result += QStringLiteral(", ") + part(units.at(first + 1));
    return result;
}

void follow(QLabel* label, VaultStore& store, std::function<QString()> make) {
    auto refresh = [label, make = std::move(make)] {
        const QString next = make();
        if (label->text() != next)
            label->setText(next);
    };
    refresh();
    QObject::connect(&store, &VaultStore::nowTickChanged, label, refresh);
}

} // namespace RelativeTime
