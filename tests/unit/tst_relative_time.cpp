// Times since an event in the abbreviated style, and texts kept current on the store's clock tick.
#include "store/VaultStore.h"
#include "support/TestMain.h"
#include "ui/style/RelativeTime.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTimeZone>

#include <limits>

namespace {
// 15 January 2024, 10:00 UTC.
const Timestamp noon = Timestamp::fromDateTime(QDateTime(QDate(2024, 1, 15), QTime(10, 0), QTimeZone::utc()));
} // namespace

class RelativeTimeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { qputenv("TZ", "UTC"); }

    void abbreviatedText_data() {
        QTest::addColumn<double>("secondsAgo");
        QTest::addColumn<QString>("text");
        QTest::newRow("now") << 0.0 << "0 sec";
        QTest::newRow("under a second") << 0.9 << "0 sec";
        QTest::newRow("one second") << 1.0 << "1 sec";
        QTest::newRow("seconds") << 45.7 << "45 sec";
        QTest::newRow("a whole minute") << 60.0 << "1 min";
        QTest::newRow("minutes and seconds") << 125.0 << "2 min, 5 sec";
        QTest::newRow("an hour, no minutes") << 3605.0 << "1 hr";
        QTest::newRow("hours and minutes") << 7440.0 << "2 hr, 4 min";
        QTest::newRow("one day") << 86400.0 + 59 << "1 day";
        QTest::newRow("days and hours") << 3 * 86400.0 + 2 * 3600 + 30 << "3 days, 2 hr";
        QTest::newRow("weeks and a day") << 15 * 86400.0 << "2 wks, 1 day";
        QTest::newRow("four weeks are not a month") << 28 * 86400.0 << "4 wks";
        QTest::newRow("a calendar month") << 34 * 86400.0 << "1 mth"; // from 12 December: no whole week after it
        QTest::newRow("a month and weeks") << 46 * 86400.0 << "1 mth, 2 wks"; // from 30 November
        QTest::newRow("years and a month") << (365 + 366 + 31) * 86400.0 + 86400.0 << "2 yrs, 1 mth";
    }
    void abbreviatedText() {
        QFETCH(double, secondsAgo);
        QFETCH(QString, text);
        QCOMPARE(RelativeTime::text(noon.addingSeconds(-secondsAgo), noon), text);
        // A moment ahead of the clock reads the same distance.
        if (secondsAgo < 28 * 86400.0)
            QCOMPARE(RelativeTime::text(noon.addingSeconds(secondsAgo), noon), text);
    }

    void timestampsOutOfRange() {
        const Timestamp huge{1e300};
        const Timestamp infinite{std::numeric_limits<double>::infinity()};
        QVERIFY(RelativeTime::text(huge, noon).startsWith(QLatin1String("3145 yrs"))); // about 3000 years from 2001
        QCOMPARE(RelativeTime::text(infinite, noon), RelativeTime::text(Timestamp{0}, noon));
        QCOMPARE(RelativeTime::text(Timestamp{std::numeric_limits<double>::quiet_NaN()}, Timestamp{0}),
                 QStringLiteral("0 sec"));
    }

    void labelsFollowTheClockTick() {
        TestEnvironment::freshDataHome();
        VaultStore store;
        store.setNowTick(noon);
        auto* label = new QLabel;
        int made = 0;
        RelativeTime::follow(label, store, [&store, &made] {
            ++made;
            return RelativeTime::text(noon.addingSeconds(-50), store.nowTick());
        });
        QCOMPARE(label->text(), QStringLiteral("50 sec"));
        store.setNowTick(noon.addingSeconds(70));
        QCOMPARE(label->text(), QStringLiteral("2 min"));
        QCOMPARE(made, 2);
        delete label; // the connection ends with the label
        store.setNowTick(noon.addingSeconds(90));
        QCOMPARE(made, 2);
    }
};

QK_TEST_MAIN(RelativeTimeTest)
#include "tst_relative_time.moc"
