// The symbol table drawn from the Adwaita theme with its tints, and application icons from desktop entries.
#include "support/TestFiles.h"
#include "support/TestMain.h"
#include "ui/style/ApplicationIcon.h"
#include "ui/style/SymbolIcons.h"

#include <QDir>
#include <QFile>
#include <QImage>

namespace {

struct Census {
    int transparent = 0;
    QHash<QRgb, int> opaque; // fully covered pixels by colour
};

Census census(const QImage& image) {
    Census result;
    const QImage plain = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) {
            const QRgb pixel = plain.pixel(x, y);
            if (qAlpha(pixel) == 0)
                ++result.transparent;
            else if (qAlpha(pixel) == 255)
                ++result.opaque[pixel];
        }
    return result;
}

void writePNG(const QString& path, const QColor& colour) {
    QDir().mkpath(QFileInfo(path).path());
    QImage image(48, 48, QImage::Format_ARGB32);
    image.fill(colour);
    QVERIFY(image.save(path));
}

} // namespace

class SymbolIconsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everySymbolHasAnInstalledIcon() {
        QVERIFY(!SymbolIcons::table().isEmpty());
        QSet<QString> names;
        for (const SymbolIcons::Symbol& symbol : SymbolIcons::table()) {
            const QString name = QString::fromLatin1(symbol.name);
            QVERIFY2(!names.contains(name), symbol.name); // one row per symbol
            names.insert(name);
            if (symbol.layers == SymbolIcons::Layers::halfCircle || symbol.layers == SymbolIcons::Layers::drawn) {
                QCOMPARE(SymbolIcons::iconName(name), QString()); // drawn in code
            } else {
                QVERIFY2(SymbolIcons::iconName(name).endsWith(QLatin1String("-symbolic")), symbol.name);
                QVERIFY2(QFileInfo::exists(SymbolIcons::iconFile(SymbolIcons::iconName(name))), symbol.iconName);
            }
            const QString badge = QString::fromLatin1(symbol.badgeIconName);
            QCOMPARE(symbol.layers == SymbolIcons::Layers::badged, !badge.isEmpty());
            if (!badge.isEmpty()) {
                QVERIFY2(badge.endsWith(QLatin1String("-symbolic")), symbol.badgeIconName);
                QVERIFY2(QFileInfo::exists(SymbolIcons::iconFile(badge)), symbol.badgeIconName);
            }
            const Census drawn = census(SymbolIcons::image(name, 32, Qt::red, Qt::blue));
            QVERIFY2(!drawn.opaque.isEmpty(), symbol.name);
            QVERIFY2(drawn.transparent > 0, symbol.name);
        }
        QCOMPARE(SymbolIcons::iconName(QStringLiteral("no.such.symbol")), QString());
        const Census unknown = census(SymbolIcons::image(QStringLiteral("no.such.symbol"), 16, Qt::red));
        QCOMPARE(unknown.transparent, 256);
    }

    void theGlyphTakesThePrimaryColour() {
        const QImage key = SymbolIcons::image(QStringLiteral("key.fill"), 32, QColor(10, 200, 30), Qt::blue);
        QCOMPARE(key.size(), QSize(32, 32));
        const Census drawn = census(key);
        QCOMPARE(drawn.opaque.keys(), QList<QRgb>{qRgb(10, 200, 30)}); // one layer: the second colour is unused
        const QImage sharp = SymbolIcons::image(QStringLiteral("key.fill"), 32, Qt::white, QColor(), 2.0);
        QCOMPARE(sharp.size(), QSize(64, 64));
        QCOMPARE(sharp.devicePixelRatio(), 2.0);
    }

    void enclosedAreasTakeTheSecondaryColour() {
        const QRgb yellow = qRgb(255, 204, 0);
        const Census layered =
            census(SymbolIcons::image(QStringLiteral("exclamationmark.triangle.fill"), 40, QColor(yellow), Qt::black));
        QVERIFY(layered.opaque.value(yellow) > 200);
        QVERIFY(layered.opaque.value(qRgb(0, 0, 0)) > 20); // the exclamation mark
        QVERIFY(layered.transparent > 200);                // outside the triangle
        const Census single =
            census(SymbolIcons::image(QStringLiteral("exclamationmark.triangle.fill"), 40, QColor(yellow)));
        QCOMPARE(single.opaque.value(qRgb(0, 0, 0)), 0);
        QVERIFY(single.transparent > layered.transparent + 20); // the mark is a hole
    }

    // An outline symbol is drawn as an outline next to its filled form (the decoy button's off and on): inside its
    // edge, where the filled form is solid, it is clear. The studio's diamond is a diamond: its corners stay clear.
    void outlinesAreOutlinesOfTheFilledForms_data() {
        QTest::addColumn<QString>("outline");
        QTest::addColumn<QString>("filled");
        QTest::addColumn<QPoint>("inside"); // within the edge, off any inner mark, in a 40-pixel square
        QTest::newRow("warning") << "exclamationmark.triangle"
                                 << "exclamationmark.triangle.fill" << QPoint(13, 29);
        QTest::newRow("diamond") << "arrow.up.right.diamond"
                                 << "arrow.up.right.diamond.fill" << QPoint(11, 20);
    }
    void outlinesAreOutlinesOfTheFilledForms() {
        QFETCH(QString, outline);
        QFETCH(QString, filled);
        QFETCH(QPoint, inside);
        const QImage line = SymbolIcons::image(outline, 40, Qt::red);
        const QImage solid = SymbolIcons::image(filled, 40, Qt::red);
        QCOMPARE(qAlpha(solid.pixel(inside)), 255);
        QCOMPARE(qAlpha(line.pixel(inside)), 0);
        QVERIFY(census(line).opaque.value(qRgb(255, 0, 0)) < census(solid).opaque.value(qRgb(255, 0, 0)));
        if (outline.contains(QLatin1String("diamond"))) {
            for (const QPoint corner : {QPoint(3, 3), QPoint(36, 3), QPoint(3, 36), QPoint(36, 36)})
                QCOMPARE(qAlpha(solid.pixel(corner)), 0);
            QCOMPARE(solid.pixel(20, 5), qRgb(255, 0, 0)); // the top of the diamond
        }
    }

    void aDiscUnderTheGlyph() {
        const QRgb accent = qRgb(59, 130, 246);
        const QImage badge = SymbolIcons::image(QStringLiteral("lock.circle.fill"), 44, Qt::white, QColor(accent));
        const Census drawn = census(badge);
        QVERIFY(drawn.opaque.value(accent) > 300);
        QVERIFY(drawn.opaque.value(qRgb(255, 255, 255)) > 50);
        QCOMPARE(qAlpha(badge.pixel(0, 0)), 0); // corners lie outside the disc
        QCOMPARE(badge.pixel(22, 3), accent);   // the rim is the disc's
        // In one colour the glyph is cut out of the disc.
        const Census cut = census(SymbolIcons::image(QStringLiteral("lock.circle.fill"), 44, QColor(accent)));
        QCOMPARE(cut.opaque.value(qRgb(255, 255, 255)), 0);
        QVERIFY(cut.transparent > drawn.transparent + 50);
    }

    void combinedSymbolsCarryABadgeLowerRight() {
        const QRgb base = qRgb(200, 0, 0);
        const QRgb badge = qRgb(0, 0, 200);
        const QImage folder = SymbolIcons::image(QStringLiteral("folder.fill"), 48, QColor(base));
        const QImage combined =
            SymbolIcons::image(QStringLiteral("folder.fill.badge.minus"), 48, QColor(base), QColor(badge));
        auto countIn = [](const QImage& image, const QRect& area, QRgb colour) {
            int count = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    count += image.pixel(x, y) == colour;
            return count;
        };
        const QRect lowerRight(24, 24, 24, 24);
        const QRect upperLeft(0, 0, 24, 24);
        // The badge sits in the lower-right quarter only; the base glyph keeps its upper-left part.
        QVERIFY(countIn(combined, lowerRight, badge) > 10);
        QCOMPARE(countIn(combined, upperLeft, badge), 0);
        QCOMPARE(countIn(combined, upperLeft, base), countIn(folder, upperLeft, base));
        // A clear margin parts the badge from the base, which loses some of its lower-right pixels.
        QVERIFY(countIn(combined, lowerRight, base) < countIn(folder, lowerRight, base));
        // In one colour the badge takes the glyph's colour.
        const Census single = census(SymbolIcons::image(QStringLiteral("lock.doc.fill"), 48, QColor(base)));
        QCOMPARE(single.opaque.keys(), QList<QRgb>{base});
    }

    void theHalfFilledCircleIsDrawn() {
        const QImage circle = SymbolIcons::image(QStringLiteral("circle.lefthalf.filled"), 40, Qt::black);
        int left = 0, right = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                (x < 20 ? left : right) += qAlpha(circle.pixel(x, y)) > 128;
        QVERIFY(left > 2 * right); // the left half filled, the right one a ring
        QVERIFY(right > 20);
        QCOMPARE(qAlpha(circle.pixel(30, 20)), 0); // inside the ring's open half
    }

    void symbolsAsIcons() {
        const QIcon icon = SymbolIcons::icon(QStringLiteral("checkmark"), QColor(Qt::green));
        for (const int side : {12, 32}) {
            const QImage pixels = icon.pixmap(side, side).toImage();
            QCOMPARE(pixels.size(), QSize(side, side));
            QVERIFY(!census(pixels).opaque.isEmpty());
        }
    }

    void applicationIconsFromDesktopEntries() {
        const QString data = qEnvironmentVariable("XDG_DATA_HOME");
        // The icon theme as a desktop session sets it up (the offscreen platform names none).
        QIcon::setThemeSearchPaths({data + QStringLiteral("/icons"), QStringLiteral("/usr/share/icons")});
        QIcon::setThemeName(QStringLiteral("hicolor"));
        // A theme icon the entry names (in the fallback theme every theme inherits), and an absolute image path.
        writePNG(data + QStringLiteral("/icons/hicolor/48x48/apps/qk-test-green.png"), Qt::green);
        TestFiles::writeOrFail(
            data + QStringLiteral("/icons/hicolor/index.theme"),
            "[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps\n\n[48x48/apps]\nSize=48\nType=Fixed\n");
        const QString redFile = data + QStringLiteral("/pictures/red.png");
        writePNG(redFile, Qt::red);
        const QString apps = data + QStringLiteral("/applications/");
        TestFiles::writeOrFail(
            apps + QStringLiteral("themed.desktop"),
            "[Desktop Entry]\nType=Application\nName=Themed\nIcon[de]=other\nIcon = qk-test-green\nExec=x\n"
            "[Desktop Action new]\nIcon=qk-missing\n");
        TestFiles::writeOrFail(apps + QStringLiteral("absolute.desktop"),
                               "[Desktop Action new]\nIcon=qk-test-green\n\n[Desktop Entry]\nIcon=" + redFile.toUtf8() +
                                   "\n");
        TestFiles::writeOrFail(apps + QStringLiteral("none.desktop"),
                               "[Desktop Entry]\nName=None\n[Other]\nIcon=qk-test-green\n");

        QCOMPARE(ApplicationIcon::iconKey(apps + QStringLiteral("themed.desktop")), QStringLiteral("qk-test-green"));
        QCOMPARE(ApplicationIcon::iconKey(apps + QStringLiteral("absolute.desktop")), redFile);
        QCOMPARE(ApplicationIcon::iconKey(apps + QStringLiteral("none.desktop")), QString());
        QCOMPARE(ApplicationIcon::iconKey(apps + QStringLiteral("missing.desktop")), QString());

        auto centre = [](const QIcon& icon) { return icon.pixmap(32, 32).toImage().pixelColor(16, 16); };
        QCOMPARE(centre(ApplicationIcon::forDesktopEntry(apps + QStringLiteral("themed.desktop"))), QColor(Qt::green));
        QCOMPARE(centre(ApplicationIcon::forDesktopEntry(apps + QStringLiteral("absolute.desktop"))), QColor(Qt::red));
        // Nothing named, or nothing readable: the generic program icon.
        for (const QString& entry : {QStringLiteral("none.desktop"), QStringLiteral("missing.desktop")}) {
            const QIcon generic = ApplicationIcon::forDesktopEntry(apps + entry);
            QVERIFY2(!generic.isNull(), qPrintable(entry));
            QVERIFY(!census(generic.pixmap(32, 32).toImage()).opaque.isEmpty());
        }
    }
};

QK_TEST_MAIN(SymbolIconsTest)
#include "tst_symbol_icons.moc"
