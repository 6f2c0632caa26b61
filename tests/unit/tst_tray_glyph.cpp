// The tray icon's glyph as panels show it: its white lines stand out from what lies right round them by at least
// 3:1 on light and dark panels, active and paused, at the tray sizes; the symbolic icons installed for
// StatusNotifier hosts are the same glyph.
#include "ui/shell/TrayGlyph.h"

#include "support/TestFiles.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

double linear(int channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Relative luminance of an opaque colour.
double luminance(QRgb colour) {
    return 0.2126 * linear(qRed(colour)) + 0.7152 * linear(qGreen(colour)) + 0.0722 * linear(qBlue(colour));
}

double contrast(double a, double b) {
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

double median(QList<double> values) {
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// The contrast between the glyph's lines and the pixels right round them, with the icon drawn on `panel`: the
// lines are where the white glyph alone covers a pixel well; round them are the uncovered pixels next to those.
double lineContrast(const QImage& icon, const QImage& lines, const QColor& panel) {
    QImage shown(icon.size(), QImage::Format_ARGB32_Premultiplied);
    shown.fill(panel);
    {
        QPainter painter(&shown);
        painter.drawImage(0, 0, icon);
    }
    QList<double> inside, round;
    const auto covered = [&](int x, int y) { return qAlpha(lines.pixel(x, y)) >= 180; };
    for (int y = 0; y < lines.height(); ++y)
        for (int x = 0; x < lines.width(); ++x) {
            if (covered(x, y)) {
                inside.append(luminance(shown.pixel(x, y)));
                continue;
            }
            if (qAlpha(lines.pixel(x, y)) > 0)
                continue;
            bool next = false;
            for (const QPoint step : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                const QPoint at = QPoint(x, y) + step;
                next = next || (lines.rect().contains(at) && covered(at.x(), at.y()));
            }
            if (next)
                round.append(luminance(shown.pixel(x, y)));
        }
    return inside.isEmpty() || round.isEmpty() ? 0 : contrast(median(inside), median(round));
}

QImage linesAlone(int pixels, bool active) {
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    TrayGlyph::paint(painter, QRectF(0, 0, pixels, pixels), active, Qt::white);
    return image;
}

} // namespace

class TrayGlyphTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theLinesStandOutOnEveryPanel_data() {
        QTest::addColumn<QColor>("panel");
        QTest::addColumn<bool>("active");
        const QList<std::pair<const char*, QColor>> panels{
            {"white", QColor(255, 255, 255)},        {"light grey", QColor(0xf6, 0xf5, 0xf4)},
            {"silver", QColor(0xd6, 0xd6, 0xd6)},    {"black", QColor(0, 0, 0)},
            {"charcoal", QColor(0x24, 0x24, 0x24)},  {"slate", QColor(0x2e, 0x34, 0x36)},
            {"dark grey", QColor(0x3c, 0x3c, 0x3c)}, {"midnight", QColor(0x1d, 0x28, 0x3d)},
        };
        for (const auto& [name, colour] : panels)
            for (const bool active : {true, false})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(
                    QLatin1String(name), active ? QStringLiteral("active") : QStringLiteral("paused"))))
                    << colour << active;
    }
    void theLinesStandOutOnEveryPanel() {
        QFETCH(QColor, panel);
        QFETCH(bool, active);
        for (const int pixels : {16, 22, 24, 32, 48}) {
            const double ratio = lineContrast(TrayGlyph::render(pixels, active), linesAlone(pixels, active), panel);
            QVERIFY2(ratio >= 3.0, qPrintable(QStringLiteral("%1 px: %2:1").arg(pixels).arg(ratio, 0, 'f', 2)));
        }
    }

    // What a StatusNotifier host is handed: the icon's theme name, with the tray sizes drawn from the glyph.
    void theIconIsNamedAfterItsSymbolicIcon() {
        for (const bool active : {true, false}) {
            const QIcon icon = TrayGlyph::icon(active);
            QCOMPARE(icon.name(), TrayGlyph::iconName(active));
            QVERIFY(icon.name().endsWith(QLatin1String("-symbolic")));
            QVERIFY(icon.availableSizes().contains(QSize(22, 22)));
            QCOMPARE(icon.pixmap(22, 22).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                     TrayGlyph::render(22, active));
        }
        QVERIFY(TrayGlyph::iconName(true) != TrayGlyph::iconName(false));
    }

    // The installed symbolic icons are today's glyph: the file as written, and drawn the same as the outline.
    void theInstalledSymbolicIconsAreTheGlyph() {
        const QDir folder(qEnvironmentVariable("QK_SOURCE_DIR") + QStringLiteral("/packaging/icons/symbolic"));
        for (const bool active : {true, false}) {
            const QString file = folder.filePath(TrayGlyph::iconName(active) + QStringLiteral(".svg"));
            if (TestFiles::readFile(file) != TrayGlyph::symbolicSvg(active)) {
                // The current form, for the developer to copy over the stale file.
                const QString fresh =
                    qEnvironmentVariable("QK_BINARY_DIR") + QStringLiteral("/tray-icons/") + QFileInfo(file).fileName();
                TestFiles::writeOrFail(fresh, TrayGlyph::symbolicSvg(active));
                QFAIL(qPrintable(file + QStringLiteral(" differs from the glyph; its current form is in ") + fresh));
            }
            // Drawn by Qt's SVG icon engine, as a desktop draws the installed file.
            const QImage drawn = QIcon(file).pixmap(36, 36).toImage();
            QCOMPARE(drawn.size(), QSize(36, 36));
            const QImage lines = linesAlone(36, active);
            int differing = 0;
            for (int y = 0; y < 36; ++y)
                for (int x = 0; x < 36; ++x)
                    differing += qAbs(qAlpha(drawn.pixel(x, y)) - qAlpha(lines.pixel(x, y))) > 64;
            QVERIFY2(differing <= 8, qPrintable(QString::number(differing)));
        }
    }
};

QK_TEST_MAIN(TrayGlyphTest)
#include "tst_tray_glyph.moc"
