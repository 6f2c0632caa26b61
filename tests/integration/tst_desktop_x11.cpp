// The taskbar policy of our windows and the global hot key, under Xvfb with openbox.
#include "platform/ActivationPolicy.h"
#include "platform/GlobalHotKey.h"
#include "support/TestMain.h"
#include "support/X11TestSupport.h"

#include <QProcess>
#include <QSignalSpy>
#include <QWidget>

namespace {
// The _NET_WM_STATE atoms of a window, as xprop prints them.
QString netWmState(const QWidget& window) {
    QProcess xprop;
    xprop.start(QStringLiteral("/usr/bin/xprop"),
                {QStringLiteral("-id"), QString::number(window.winId()), QStringLiteral("_NET_WM_STATE")});
    xprop.waitForFinished(5000);
    return QString::fromUtf8(xprop.readAllStandardOutput());
}
} // namespace

class DesktopX11Test : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        if (!X11Test::displayAvailable())
            QSKIP("no X server");
    }

    void windowsSkipTheTaskbarOnlyAsAnAccessory() {
        ActivationPolicy::setAccessory(true);
        QWidget shownLater;
        shownLater.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shownLater));
        QTRY_VERIFY(netWmState(shownLater).contains(QLatin1String("_NET_WM_STATE_SKIP_TASKBAR")));
        QVERIFY(netWmState(shownLater).contains(QLatin1String("_NET_WM_STATE_SKIP_PAGER")));

        ActivationPolicy::setAccessory(false); // applies to the window already on screen
        QTRY_VERIFY(!netWmState(shownLater).contains(QLatin1String("SKIP_TASKBAR")));
        QWidget regular;
        regular.show();
        QVERIFY(QTest::qWaitForWindowExposed(&regular));
        QTest::qWait(200);
        QVERIFY(!netWmState(regular).contains(QLatin1String("SKIP_TASKBAR")));
    }

    void theHotKeyFiresForItsCombinationOnly_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("fires");
        QTest::newRow("ctrl alt shift super u") << "ctrl+alt+shift+super+u" << true;
        QTest::newRow("with caps lock on") << "caps" << true;
        QTest::newRow("without super") << "ctrl+alt+shift+u" << false;
        QTest::newRow("another letter") << "ctrl+alt+shift+super+i" << false;
    }
    void theHotKeyFiresForItsCombinationOnly() {
        QFETCH(QString, keys);
        QFETCH(bool, fires);
        GlobalHotKey hotKey(1);
        QVERIFY(hotKey.isRegistered());
        QSignalSpy pressed(&hotKey, &GlobalHotKey::pressed);
        if (keys == QLatin1String("caps")) {
            QVERIFY(X11Test::xdotool({QStringLiteral("key"), QStringLiteral("Caps_Lock")}));
            QVERIFY(X11Test::xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+shift+super+u")}));
            QVERIFY(X11Test::xdotool({QStringLiteral("key"), QStringLiteral("Caps_Lock")}));
        } else {
            QVERIFY(X11Test::xdotool({QStringLiteral("key"), keys}));
        }
        if (fires) {
            QTRY_COMPARE(pressed.count(), 1);
            QCOMPARE(pressed.first().first().toUInt(), 1u);
        } else {
            QTest::qWait(300);
            QCOMPARE(pressed.count(), 0);
        }
    }
};

QK_TEST_MAIN(DesktopX11Test)
#include "tst_desktop_x11.moc"
