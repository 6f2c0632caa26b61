// The activity screen offscreen over a real store and real photo files: cards with their kind's symbol and
// colour, texts and live relative times, intruder thumbnails decoded small off the GUI thread and opened only when
// they decoded, "Clear Log" and the empty state.
#include "platform/UrlOpener.h"
#include "records/Text.h"
#include "store/VaultStore.h"
#include "support/TestMain.h"
#include "ui/models/AuditEventsModel.h"
#include "ui/screens/activity/ActivityLogView.h"
#include "ui/style/CardList.h"
#include "ui/style/EmptyStateView.h"
#include "ui/style/KitButton.h"
#include "ui/style/OmbrelBrand.h"
#include "ui/style/SymbolView.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QThread>

Q_DECLARE_METATYPE(AuditEvent::Kind)

namespace {

AuditEvent makeEvent(AuditEvent::Kind kind, const QString& target, double age,
                     const std::optional<QString>& photo = std::nullopt) {
    return {QUuid::createUuid(),
            Timestamp::now().addingSeconds(-age),
            kind,
            target,
            QStringLiteral("detail of ") + target,
            photo};
}

QWidget* cardOf(QWidget& view, const AuditEvent& e) {
    return view.findChild<QWidget*>(QStringLiteral("eventCard-") + uuidText(e.id));
}

QString textOf(QWidget* card, const char* name) {
    auto* label = card->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<none>");
}

// A photo of `size` with a red left half and a blue right half, as the camera would write it.
QString writePhoto(const QString& folder, const QSize& size, const char* format = "JPG") {
    QImage photo(size, QImage::Format_RGB32);
    QPainter painter(&photo);
    painter.fillRect(QRect(0, 0, size.width() / 2, size.height()), Qt::red);
    painter.fillRect(QRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height()), Qt::blue);
    painter.end();
    const QString path = QDir(folder).filePath(
        QStringLiteral("intruder-%1.jpg").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    photo.save(path, format);
    return path;
}

// The colour that most opaque pixels of `image` have.
QColor dominantColour(const QImage& image) {
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255)
                ++counts[image.pixel(x, y) | 0xff000000];
    QRgb best = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    return QColor::fromRgb(best);
}

} // namespace

class ActivityLogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<VaultStore> m_store;
    QString m_data;
    QList<QUrl> m_opened;

private Q_SLOTS:
    void init() {
        m_data = TestEnvironment::freshDataHome();
        m_store = std::make_unique<VaultStore>();
        m_opened.clear();
        UrlOpener::setHandlerForTesting([this](const QUrl& url) { m_opened.append(url); });
    }
    void cleanup() {
        UrlOpener::setHandlerForTesting(nullptr);
        m_store.reset();
    }

    void anEmptyLogShowsThePlaceholder() {
        ActivityLogView view(*m_store);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto* empty = view.findChild<EmptyStateView*>(QStringLiteral("emptyState"));
        QVERIFY(empty && empty->isVisible());
        QCOMPARE(empty->title(), QStringLiteral("No Activity Yet"));
        QCOMPARE(empty->text(),
                 QStringLiteral("App unlock attempts, intruder photos, and file lock events appear here."));
        QVERIFY(!view.findChild<CardList*>(QStringLiteral("eventList"))->isVisible());
        auto* clear = view.findChild<KitButton*>(QStringLiteral("clearLogButton"));
        QCOMPARE(clear->title(), QStringLiteral("Clear Log"));
        QVERIFY(!clear->isEnabled());
        QCOMPARE(view.findChild<QLabel*>(QStringLiteral("screenTitle"))->text(), QStringLiteral("Activity"));
        QCOMPARE(view.findChild<QLabel*>(QStringLiteral("screenSubtitle"))->text(),
                 QStringLiteral("Local audit trail of unlocks, intruder snapshots, and auto-lock rules."));

        // An event arriving while the screen is open replaces the placeholder.
        m_store->logEvent(AuditEvent::Kind::fileLocked, QStringLiteral("a.txt"), QStringLiteral("Sealed"));
        QVERIFY(!empty->isVisible());
        QVERIFY(clear->isEnabled());
        QVERIFY(cardOf(view, m_store->events().first()));
    }

    void cardsShowTheirKind_data() {
        QTest::addColumn<AuditEvent::Kind>("kind");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("appUnlocked") << AuditEvent::Kind::appUnlocked << "lock.open.fill" << OmbrelBrand::success();
        QTest::newRow("appDenied") << AuditEvent::Kind::appDenied << "hand.raised.fill" << OmbrelBrand::danger();
        QTest::newRow("fileLocked") << AuditEvent::Kind::fileLocked << "lock.fill" << OmbrelBrand::accent();
        QTest::newRow("fileUnlocked") << AuditEvent::Kind::fileUnlocked << "lock.open.fill" << OmbrelBrand::success();
        QTest::newRow("vaultMounted") << AuditEvent::Kind::vaultMounted << "folder.fill" << OmbrelBrand::success();
        QTest::newRow("vaultLocked") << AuditEvent::Kind::vaultLocked << "lock.fill" << OmbrelBrand::accent();
        QTest::newRow("systemAutoLock") << AuditEvent::Kind::systemAutoLock << "moon.zzz.fill" << OmbrelBrand::accent();
    }
    void cardsShowTheirKind() {
        QFETCH(AuditEvent::Kind, kind);
        QFETCH(QString, symbol);
        QFETCH(QColor, colour);
        const AuditEvent shown = makeEvent(kind, QStringLiteral("Target"), 125);
        m_store->setEvents({shown});
        m_store->setNowTick(shown.timestamp.addingSeconds(125));
        ActivityLogView view(*m_store);
        view.resize(660, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QWidget* card = cardOf(view, shown);
        QVERIFY(card);
        auto* icon = card->findChild<SymbolView*>(QStringLiteral("eventSymbol"));
        QCOMPARE(icon->symbol(), symbol);
        QCOMPARE(icon->width(), 24);
        QImage glyph(icon->size(), QImage::Format_ARGB32);
        glyph.fill(Qt::transparent);
        icon->render(&glyph, QPoint(), QRegion(), QWidget::RenderFlags()); // the glyph alone, no background
        QCOMPARE(dominantColour(glyph).rgb(), colour.rgb());
        QCOMPARE(textOf(card, "eventTarget"), QStringLiteral("Target"));
        QCOMPARE(textOf(card, "eventDetail"), QStringLiteral("detail of Target"));
        QCOMPARE(textOf(card, "eventTime"), QStringLiteral("2 min, 5 sec"));
        QVERIFY(!card->findChild<QWidget*>(QStringLiteral("photoButton")));
    }

    void relativeTimesFollowTheClockAndNewEventsComeFirst() {
        const AuditEvent older = makeEvent(AuditEvent::Kind::appUnlocked, QStringLiteral("Old"), 0);
        m_store->setEvents({older});
        m_store->setNowTick(older.timestamp.addingSeconds(45));
        ActivityLogView view(*m_store);
        QWidget* card = cardOf(view, older);
        QCOMPARE(textOf(card, "eventTime"), QStringLiteral("45 sec"));
        m_store->setNowTick(older.timestamp.addingSeconds(125));
        QCOMPARE(textOf(card, "eventTime"), QStringLiteral("2 min, 5 sec"));
        QCOMPARE(cardOf(view, older), card); // the same card, its text changed in place

        m_store->logEvent(AuditEvent::Kind::appDenied, QStringLiteral("New"), QStringLiteral("Wrong PIN"));
        auto* list = view.findChild<CardList*>(QStringLiteral("eventList"));
        QCOMPARE(textOf(list->cardAt(0), "eventTarget"), QStringLiteral("New"));
        QCOMPARE(list->cardAt(1), card);
    }

    void theIntruderThumbnail_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("shown");
        QTest::newRow("a large JPEG") << "jpeg" << true;
        QTest::newRow("a PNG") << "png" << true;
        QTest::newRow("a missing file") << "missing" << false;
        QTest::newRow("not an image") << "text" << false;
        QTest::newRow("an empty path") << "empty" << false;
    }
    void theIntruderThumbnail() {
        QFETCH(QString, file);
        QFETCH(bool, shown);
        QString path;
        if (file == QLatin1String("jpeg"))
            path = writePhoto(m_data, QSize(1600, 1200));
        else if (file == QLatin1String("png"))
            path = writePhoto(m_data, QSize(640, 480), "PNG");
        else if (file == QLatin1String("missing"))
            path = QDir(m_data).filePath(QStringLiteral("intruder-gone.jpg"));
        else if (file == QLatin1String("text")) {
            path = QDir(m_data).filePath(QStringLiteral("intruder-text.jpg"));
            QFile text(path);
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write("not a picture");
        }
        const AuditEvent denied = makeEvent(AuditEvent::Kind::appDenied, QStringLiteral("Telegram"), 60, path);
        m_store->setEvents({denied});
        ActivityLogView view(*m_store);
        view.resize(660, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QWidget* card = cardOf(view, denied);
        auto* photo = card->findChild<IntruderPhotoButton*>(QStringLiteral("photoButton"));
        if (!shown) {
            QTest::qWait(200); // a decode that fails shows nothing; give it the time one that works takes
            QVERIFY(!photo || !photo->isVisible());
            return;
        }
        QVERIFY(photo);
        QTRY_VERIFY(photo->isVisible());
        QCOMPARE(photo->size(), QSize(44, 32));
        const QSize pixels = (QSizeF(44, 32) * view.devicePixelRatioF()).toSize();
        QCOMPARE(photo->thumbnail().size(), pixels);
        // Scaled to fill and centred: red on the left, blue on the right.
        const QImage thumbnail = photo->thumbnail();
        QVERIFY(qRed(thumbnail.pixel(2, pixels.height() / 2)) > 200);
        QVERIFY(qBlue(thumbnail.pixel(pixels.width() - 3, pixels.height() / 2)) > 200);
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(photo);
        QCOMPARE(node->role(), QAccessible::Button);
        QCOMPARE(node->text(QAccessible::Name), QStringLiteral("Click to view intruder snapshot"));
        QCOMPARE(photo->toolTip(), QStringLiteral("Click to view intruder snapshot"));

        QTest::mouseClick(photo, Qt::LeftButton);
        QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(path)});
    }

    void thumbnailsAreDecodedSmall() {
        // A 4000 × 3000 JPEG comes out of the decoder at the thumbnail's size, whatever its shape.
        const QString wide = writePhoto(m_data, QSize(4000, 3000));
        const QImage thumbnail = ActivityLogView::decodeThumbnail(wide, QSize(88, 64));
        QCOMPARE(thumbnail.size(), QSize(88, 64));
        const QString tall = writePhoto(m_data, QSize(300, 900), "PNG");
        QCOMPARE(ActivityLogView::decodeThumbnail(tall, QSize(44, 32)).size(), QSize(44, 32));
        QVERIFY(ActivityLogView::decodeThumbnail(QDir(m_data).filePath(QStringLiteral("none.jpg")), QSize(44, 32))
                    .isNull());
    }

    void clearLogEmptiesTheListAndKeepsThePhotos() {
        const QString photo = writePhoto(m_data, QSize(320, 240));
        m_store->setEvents({makeEvent(AuditEvent::Kind::appDenied, QStringLiteral("A"), 10, photo),
                            makeEvent(AuditEvent::Kind::fileLocked, QStringLiteral("B"), 20)});
        ActivityLogView view(*m_store);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto* clear = view.findChild<KitButton*>(QStringLiteral("clearLogButton"));
        QVERIFY(clear->isEnabled());
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(clear);
        QCOMPARE(node->text(QAccessible::Name), QStringLiteral("Clear Log"));
        QTest::mouseClick(clear, Qt::LeftButton);
        QVERIFY(m_store->events().isEmpty());
        QVERIFY(view.findChild<EmptyStateView*>(QStringLiteral("emptyState"))->isVisible());
        QVERIFY(!clear->isEnabled());
        QTRY_VERIFY(view.findChildren<QWidget*>(QRegularExpression(QStringLiteral("^eventCard-"))).isEmpty());
        QVERIFY(QFile::exists(photo));
        VaultStore reloaded; // and it was saved
        QVERIFY(reloaded.events().isEmpty());
    }
};

QK_TEST_MAIN(ActivityLogTest)
#include "tst_activity_log.moc"
