// Appearance modes, their effect on the application and its windows, the brand colours and the window background.
#include "support/TestMain.h"
#include "ui/style/AppTheme.h"
#include "ui/style/OmbrelBrand.h"
#include "ui/style/OmbrelMidnightBackground.h"

#include <QImage>
#include <QWidget>

// A window whose class name marks it as the tray panel's.
class PanelStatusBarWindow : public QWidget {
    Q_OBJECT
};

class ThemeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rawValues() {
        QCOMPARE(AppThemeModes::allCases(),
                 (QList<AppThemeMode>{AppThemeMode::system, AppThemeMode::light, AppThemeMode::dark}));
        for (const AppThemeMode mode : AppThemeModes::allCases())
            QCOMPARE(AppThemeModes::fromRaw(AppThemeModes::rawValue(mode)), mode);
        QCOMPARE(AppThemeModes::rawValue(AppThemeMode::system), QStringLiteral("System"));
        QVERIFY(!AppThemeModes::fromRaw(QStringLiteral("dark")));
        QVERIFY(!AppThemeModes::fromRaw(QStringLiteral(" Dark")));
        QCOMPARE(AppThemeModes::symbol(AppThemeMode::light), QStringLiteral("sun.max.fill"));
    }

    void windowsFollowTheMode() {
        QWidget titled;
        QWidget frameless(nullptr, Qt::FramelessWindowHint);
        PanelStatusBarWindow panel;
        QPalette own;
        own.setColor(QPalette::Window, Qt::magenta);
        panel.setPalette(own);

        AppThemeModes::applyToApp(AppThemeMode::dark);
        const QColor darkBase = OmbrelBrand::bgBaseColor().dark;
        QCOMPARE(titled.palette().color(QPalette::Window), darkBase);
        QVERIFY(titled.autoFillBackground());
        QCOMPARE(frameless.palette().color(QPalette::Window), darkBase);
        QVERIFY(!frameless.autoFillBackground()); // an untitled window gets the appearance only
        QCOMPARE(panel.palette().color(QPalette::Window), QColor(Qt::magenta));
        QCOMPARE(OmbrelBrand::primaryText(), QColor(Qt::white));

        AppThemeModes::applyToApp(AppThemeMode::light);
        QCOMPARE(titled.palette().color(QPalette::Window), OmbrelBrand::bgBaseColor().light);
        QCOMPARE(OmbrelBrand::bgBase(), OmbrelBrand::bgBaseColor().light);
        QCOMPARE(panel.palette().color(QPalette::Window), QColor(Qt::magenta));

        // Following the desktop hands every window back to the application's palette, still bgBase and filled.
        AppThemeModes::applyToApp(AppThemeMode::system);
        QVERIFY(!titled.testAttribute(Qt::WA_SetPalette));
        QVERIFY(titled.autoFillBackground());
        QCOMPARE(titled.palette().color(QPalette::Window), OmbrelBrand::bgBase());
        QCOMPARE(panel.palette().color(QPalette::Window), QColor(Qt::magenta));
    }

    void adaptiveAndFixedColours() {
        AppThemeModes::applyToApp(AppThemeMode::light);
        const QColor lightStroke = OmbrelBrand::cardStroke();
        const QColor lightAccent = OmbrelBrand::accent();
        QVERIFY(qAbs(lightStroke.alphaF() - 0.09f) < 0.001f);
        QVERIFY(lightStroke.blueF() > lightStroke.redF()); // a dark blue-grey
        AppThemeModes::applyToApp(AppThemeMode::dark);
        QCOMPARE(OmbrelBrand::cardStroke(), QColor::fromRgbF(1, 1, 1, 0.18f));
        QCOMPARE(OmbrelBrand::accent(), lightAccent);
        QCOMPARE(OmbrelBrand::danger(), QColor::fromRgbF(0.92f, 0.27f, 0.27f));
    }

    void backgroundGlowsByScheme() {
        OmbrelMidnightBackground background;
        background.resize(600, 400);
        AppThemeModes::applyToApp(AppThemeMode::light);
        QCOMPARE(background.accentGlowOpacity(), 0.07);
        QCOMPARE(background.indigoGlowOpacity(), 0.05);
        AppThemeModes::applyToApp(AppThemeMode::dark);
        QCOMPARE(background.accentGlowOpacity(), 0.18);

        const QImage image = background.grab().toImage();
        const QColor corner = image.pixelColor(2, 2);
        const QColor middle = image.pixelColor(300, 200);
        // The accent glow brightens and blues the top-leading corner over the plain bgBase further in.
        QVERIFY(corner.blue() > middle.blue());
        QVERIFY(qAbs(middle.red() - OmbrelBrand::bgBase().red()) < 12);
    }
};

QK_TEST_MAIN(ThemeTest)
#include "tst_theme.moc"
