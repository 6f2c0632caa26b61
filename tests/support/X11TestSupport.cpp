#include "support/X11TestSupport.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTest>

#include <xcb/xcb.h>

#include <csignal>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace X11Test {

namespace {

xcb_connection_t* connection() {
    static xcb_connection_t* c = [] {
        xcb_connection_t* opened = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(opened)) {
            xcb_disconnect(opened);
            return static_cast<xcb_connection_t*>(nullptr);
        }
        return opened;
    }();
    return c;
}

xcb_window_t root() {
    return xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root;
}

xcb_atom_t atom(const char* name) {
    auto* reply = xcb_intern_atom_reply(connection(),
                                        xcb_intern_atom(connection(), 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return value;
}

std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> property(xcb_window_t window, const char* name) {
    return {xcb_get_property_reply(connection(),
                                   xcb_get_property(connection(), 0, window, atom(name), XCB_ATOM_ANY, 0, 64), nullptr),
            &std::free};
}

// Runs /usr/bin/xdotool within the time bound: its standard output when it exited with 0.
std::optional<QString> xdotoolRun(const QStringList& arguments, int seconds) {
    QProcess process;
    process.start(QStringLiteral("/usr/bin/timeout"),
                  QStringList{QStringLiteral("-s"), QStringLiteral("KILL"), QString::number(seconds),
                              QStringLiteral("/usr/bin/xdotool")} +
                      arguments);
    if (!process.waitForFinished((seconds + 2) * 1000)) {
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

} // namespace

bool displayAvailable() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") && connection();
}

QString writeDesktopEntry(const QString& folder, const QString& id, const QStringList& lines) {
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(id + QStringLiteral(".desktop"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(
            (QStringLiteral("[Desktop Entry]\nType=Application\n") + lines.join(QLatin1Char('\n')) + QLatin1Char('\n'))
                .toUtf8());
    return path;
}

QString testWindowProgram() {
    return qEnvironmentVariable("QK_TEST_WINDOW");
}

QString toolOutput(const QString& tool, const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("/usr/bin/timeout"),
                  QStringList{QStringLiteral("-s"), QStringLiteral("KILL"), QStringLiteral("5"), tool} + arguments);
    if (!process.waitForFinished(7000)) {
        process.kill();
        process.waitForFinished();
    }
    return QString::fromLatin1(process.readAllStandardOutput());
}

QRect windowOnScreen(const QString& window) {
    QHash<QString, int> values;
    const QString info = toolOutput(QStringLiteral("/usr/bin/xwininfo"), {QStringLiteral("-id"), window});
    for (QString line : info.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon > 0)
            values.insert(line.left(colon), line.mid(colon + 1).trimmed().toInt());
    }
    return QRect(values.value(QStringLiteral("Absolute upper-left X")),
                 values.value(QStringLiteral("Absolute upper-left Y")), values.value(QStringLiteral("Width")),
                 values.value(QStringLiteral("Height")));
}

QStringList visibleWindowsOf(pid_t pid) {
    return toolOutput(QStringLiteral("/usr/bin/xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                           QStringLiteral("--pid"), QString::number(pid)})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool xdotool(const QStringList& arguments, int seconds) {
    return xdotoolRun(arguments, seconds).has_value();
}

QString xdotoolOutput(const QStringList& arguments, int seconds) {
    return xdotoolRun(arguments, seconds).value_or(QString());
}

bool xdotoolWhileRunning(const QStringList& arguments, int seconds) {
    QProcess process;
    process.start(QStringLiteral("/usr/bin/timeout"),
                  QStringList{QStringLiteral("-s"), QStringLiteral("KILL"), QString::number(seconds),
                              QStringLiteral("/usr/bin/xdotool")} +
                      arguments);
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, (seconds + 3) * 1000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

quint32 activeWindow() {
    auto reply = property(root(), "_NET_ACTIVE_WINDOW");
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return 0;
    return *static_cast<const quint32*>(xcb_get_property_value(reply.get()));
}

bool isIconic(quint32 window) {
    auto reply = property(window, "WM_STATE");
    return reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) >= 4 &&
           *static_cast<const quint32*>(xcb_get_property_value(reply.get())) == 3;
}

bool isViewable(quint32 window) {
    auto* reply =
        xcb_get_window_attributes_reply(connection(), xcb_get_window_attributes(connection(), window), nullptr);
    const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return viewable;
}

QList<quint32> frameExtents(quint32 window) {
    auto reply = property(window, "_NET_FRAME_EXTENTS");
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 16)
        return {};
    const auto* values = static_cast<const quint32*>(xcb_get_property_value(reply.get()));
    return {values[0], values[1], values[2], values[3]};
}

QRect rootGeometry(quint32 window) {
    auto* geometry = xcb_get_geometry_reply(connection(), xcb_get_geometry(connection(), window), nullptr);
    auto* translated = xcb_translate_coordinates_reply(
        connection(), xcb_translate_coordinates(connection(), window, root(), 0, 0), nullptr);
    QRect result;
    if (geometry && translated)
        result = QRect(translated->dst_x, translated->dst_y, geometry->width, geometry->height);
    std::free(geometry);
    std::free(translated);
    return result;
}

void setRootWindowList(const char* name, const QList<quint32>& windows) {
    xcb_change_property(connection(), XCB_PROP_MODE_REPLACE, root(), atom(name), XCB_ATOM_WINDOW, 32,
                        uint32_t(windows.size()), windows.constData());
    xcb_flush(connection());
}

} // namespace X11Test

ProgramRun::~ProgramRun() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

bool ProgramRun::start() {
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    m_process.start(qEnvironmentVariable("QK_PROGRAM"), {});
    if (!m_process.waitForStarted(5000))
        return false;
    return X11Test::xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                             QStringLiteral("--pid"), QString::number(m_process.processId())},
                            15);
}

bool ProgramRun::quit() {
    if (m_process.state() == QProcess::NotRunning)
        return false;
    ::kill(pid(), SIGTERM);
    return m_process.waitForFinished(10000) && m_process.exitStatus() == QProcess::NormalExit;
}

TestWindow::TestWindow(Options options) : m_options(std::move(options)) {}

TestWindow::~TestWindow() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool TestWindow::start() {
    QStringList arguments{QStringLiteral("--windows"), QString::number(m_options.windows)};
    if (m_options.claimedPid > 0)
        arguments << QStringLiteral("--claim-pid") << QString::number(m_options.claimedPid);
    else if (m_options.netWmPid)
        arguments << QStringLiteral("--net-wm-pid");
    if (!m_options.wmClass.isEmpty())
        arguments << QStringLiteral("--wm-class") << m_options.wmInstance << m_options.wmClass;
    if (!m_options.gtkID.isEmpty())
        arguments << QStringLiteral("--gtk-id") << m_options.gtkID;
    if (!m_options.deleteProtocol)
        arguments << QStringLiteral("--no-delete");
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(X11Test::testWindowProgram(), arguments);
    if (!m_process.waitForStarted(5000))
        return false;
    while (!m_process.canReadLine())
        if (!m_process.waitForReadyRead(5000))
            return false;
    const QList<QByteArray> words = m_process.readLine().trimmed().split(' ');
    if (words.value(0) != "ready")
        return false;
    for (qsizetype i = 1; i < words.size(); ++i)
        m_windows << words.at(i).toUInt();
    return true;
}

pid_t TestWindow::pid() const {
    return pid_t(m_process.processId());
}

void TestWindow::command(const QByteArray& line) {
    m_process.write(line + '\n');
    m_process.waitForBytesWritten(2000);
}

bool TestWindow::waitForExit(int milliseconds) {
    return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(milliseconds);
}
