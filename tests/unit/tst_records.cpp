// JSON form, equality and hashing of the persisted records.
#include "records/AuditEvent.h"
#include "records/EncryptedVault.h"
#include "records/InstalledAppInfo.h"
#include "records/JsonFields.h"
#include "records/LockedApp.h"
#include "records/ProtectedFileItem.h"
#include "support/TestMain.h"

#include <limits>

using nlohmann::json;

class RecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lockedAppDefaultsAndNulls_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("fakeCrash");
        QTest::newRow("absent") << R"({"id":"a","name":"A","appPath":"/p"})" << true << false;
        QTest::newRow("null") << R"({"id":"a","name":"A","appPath":"/p","isEnabled":null,"fakeCrashEnabled":null})"
                              << true << false;
        QTest::newRow("given") << R"({"id":"a","name":"A","appPath":"/p","isEnabled":false,"fakeCrashEnabled":true})"
                               << false << true;
    }
    void lockedAppDefaultsAndNulls() {
        QFETCH(QString, input);
        const LockedApp app = LockedApp::fromJson(json::parse(input.toStdString()));
        QFETCH(bool, enabled);
        QFETCH(bool, fakeCrash);
        QCOMPARE(app.isEnabled, enabled);
        QCOMPARE(app.fakeCrashEnabled, fakeCrash);
    }

    void lockedAppWritesAllKeysInOrder() {
        const LockedApp app = LockedApp::fromJson(json::parse(R"({"id":"org.x","name":"X","appPath":"/x","extra":1})"));
        QCOMPARE(
            QString::fromStdString(app.toJson().dump()),
            QStringLiteral(R"({"id":"org.x","name":"X","appPath":"/x","isEnabled":true,"fakeCrashEnabled":false})"));
    }

    void badRecordsFail_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("input");
        const QString item = QStringLiteral(R"("id":"9F3C1E2A-1B2C-4D5E-8F90-A1B2C3D4E5F6","originalName":"a",)"
                                            R"("originalPath":"/a","lockedPath":"/a.qkeep","isDirectory":false,)"
                                            R"("isLocked":true)");
        const QString vault = QStringLiteral(R"("id":"9F3C1E2A-1B2C-4D5E-8F90-A1B2C3D4E5F6","name":"V",)"
                                             R"("bundlePath":"/v.sparsebundle","createdAt":1.5)");
        const QString event = QStringLiteral(R"("id":"9F3C1E2A-1B2C-4D5E-8F90-A1B2C3D4E5F6","timestamp":3.25,)"
                                             R"("targetName":"T","detail":"D")");
        QTest::newRow("app without name") << "app"
                                          << R"({"id":"a","appPath":"/p"})";
        QTest::newRow("app name null") << "app"
                                       << R"({"id":"a","name":null,"appPath":"/p"})";
        QTest::newRow("app isEnabled as text") << "app"
                                               << R"({"id":"a","name":"A","appPath":"/p","isEnabled":"yes"})";
        QTest::newRow("app as array") << "app"
                                      << R"(["a"])";
        QTest::newRow("item without createdAt") << "item"
                                                << "{" + item + "}";
        QTest::newRow("item bad uuid") << "item"
                                       << "{" + QString(item).replace("9F3C1E2A", "XYZ") + ",\"createdAt\":1}";
        QTest::newRow("vault without maxSizeGB") << "vault"
                                                 << "{" + vault + "}";
        QTest::newRow("vault maxSizeGB as text") << "vault"
                                                 << "{" + vault + ",\"maxSizeGB\":\"5\"}";
        QTest::newRow("vault maxSizeGB fraction") << "vault"
                                                  << "{" + vault + ",\"maxSizeGB\":5.5}";
        QTest::newRow("event kind capitalised") << "event"
                                                << "{" + event + ",\"kind\":\"AppUnlocked\"}";
        QTest::newRow("event kind unknown") << "event"
                                            << "{" + event + ",\"kind\":\"opened\"}";
        QTest::newRow("event without kind") << "event"
                                            << "{" + event + "}";
        QTest::newRow("event photo as number") << "event"
                                               << "{" + event + ",\"kind\":\"appDenied\",\"photoPath\":3}";
    }
    void badRecordsFail() {
        QFETCH(QString, kind);
        QFETCH(QString, input);
        const json value = json::parse(input.toStdString());
        if (kind == "app")
            QVERIFY_THROWS_EXCEPTION(JsonShapeError, LockedApp::fromJson(value));
        else if (kind == "item")
            QVERIFY_THROWS_EXCEPTION(JsonShapeError, ProtectedFileItem::fromJson(value));
        else if (kind == "vault")
            QVERIFY_THROWS_EXCEPTION(JsonShapeError, EncryptedVault::fromJson(value));
        else
            QVERIFY_THROWS_EXCEPTION(JsonShapeError, AuditEvent::fromJson(value));
    }

    void eventPhotoPathIsOptional() {
        const QUuid id = QUuid::createUuid();
        AuditEvent event{id, Timestamp{12.5}, AuditEvent::Kind::fileLocked, "T", "D", std::nullopt};
        const std::string written = event.toJson().dump();
        QVERIFY(written.find("photoPath") == std::string::npos);
        QVERIFY(written.find(id.toString(QUuid::WithoutBraces).toUpper().toStdString()) != std::string::npos);

        json withNull = json::parse(written);
        withNull["photoPath"] = nullptr;
        QVERIFY(!AuditEvent::fromJson(withNull).photoPath);

        event.photoPath = QStringLiteral("/i/intruder.jpg");
        const AuditEvent back = AuditEvent::fromJson(json::parse(event.toJson().dump()));
        QCOMPARE(back.photoPath.value_or(QString()), QStringLiteral("/i/intruder.jpg"));
        QCOMPARE(back.kind, AuditEvent::Kind::fileLocked);
        QCOMPARE(back.id, id);
    }

    void kindTexts() {
        QCOMPARE(AuditEvent::allKinds().size(), 7);
        for (const AuditEvent::Kind kind : AuditEvent::allKinds())
            QCOMPARE(AuditEvent::kindFromRaw(AuditEvent::rawValue(kind)), kind);
        QVERIFY(!AuditEvent::kindFromRaw(QStringLiteral("SystemAutoLock")));
        QCOMPARE(AuditEvent::rawValue(AuditEvent::Kind::systemAutoLock), QStringLiteral("systemAutoLock"));
    }

    void datesKeepTheirFractionAndEqualityIsExact() {
        ProtectedFileItem a{QUuid::createUuid(), "a", "/a", "/a.qkeep", false, true, Timestamp{787654321.123456}};
        const ProtectedFileItem back = ProtectedFileItem::fromJson(json::parse(a.toJson().dump()));
        QCOMPARE(back, a);
        QCOMPARE(qHash(back), qHash(a));
        ProtectedFileItem b = a;
        b.createdAt = Timestamp{787654321.123457};
        QVERIFY(!(a == b));
        QVERIFY(a.toJson().dump().find("\"createdAt\":787654321.123456") != std::string::npos);
    }

    // Any number a state file holds becomes a date the screens can show: far ones are clamped to the years 1 and
    // 9999 instead of overflowing the milliseconds.
    void datesFromAnyNumber_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("expected");
        QTest::newRow("reference date") << 0.0 << "2001-01-01T00:00:00.000Z";
        QTest::newRow("fraction") << 787654321.125 << "2025-12-17T08:52:01.125Z";
        QTest::newRow("before 1970") << -1e9 << "1969-04-24T22:13:20.000Z";
        QTest::newRow("milliseconds beyond 64 bits") << 1e300 << "9999-12-31T23:59:59.999Z";
        QTest::newRow("far past") << -1e300 << "0001-01-01T00:00:00.000Z";
        QTest::newRow("just past the year 9999") << 2.6e11 << "9999-12-31T23:59:59.999Z";
        QTest::newRow("largest double") << std::numeric_limits<double>::max() << "9999-12-31T23:59:59.999Z";
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "2001-01-01T00:00:00.000Z";
    }
    void datesFromAnyNumber() {
        QFETCH(double, seconds);
        QFETCH(QString, expected);
        const QDateTime date = Timestamp{seconds}.toDateTime();
        QVERIFY(date.isValid());
        QCOMPARE(date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'")), expected);
    }

    void uuidsAreWrittenUpperCaseAndReadInAnyCase() {
        const QUuid id = QUuid::fromString(QStringLiteral("9f3c1e2a-1b2c-4d5e-8f90-a1b2c3d4e5f6"));
        const EncryptedVault vault{id, "V", "/v", 5, Timestamp{1}};
        const std::string written = vault.toJson().dump();
        QVERIFY(written.find("\"9F3C1E2A-1B2C-4D5E-8F90-A1B2C3D4E5F6\"") != std::string::npos);
        QCOMPARE(EncryptedVault::fromJson(json::parse(written)).id, id);
    }

    void textEqualityIsCanonical() {
        // "é" precomposed and as e + combining acute are one text; case still matters.
        const QString composed = QString::fromUtf8("Caf\xC3\xA9");
        const QString decomposed = QString::fromUtf8("Cafe\xCC\x81");
        const InstalledAppInfo a{"id", composed, "/p"};
        const InstalledAppInfo b{"id", decomposed, "/p"};
        QCOMPARE(a, b);
        QCOMPARE(qHash(a), qHash(b));
        QVERIFY(!(a == InstalledAppInfo{"ID", composed, "/p"}));
        const LockedApp x{"id", composed, "/p", true, false};
        LockedApp y = x;
        y.isEnabled = false;
        QVERIFY(!(x == y)); // same id, other field: not equal
    }
};

QK_TEST_MAIN(RecordsTest)
#include "tst_records.moc"
