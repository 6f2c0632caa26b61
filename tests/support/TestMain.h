#pragma once

#include <QApplication>

#include "ui/UserInterface.h"
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

// Runs a QtTest class with the program's data, config and runtime folders in a private temporary folder, and the
// offscreen platform unless the test's environment names one (integration tests under Xvfb set "xcb").
namespace TestEnvironment {

// The private home of this test run; set before the application object exists.
QString root();

// Points XDG_DATA_HOME at a fresh empty folder below root() and returns it (one data folder per test case).
QString freshDataHome();

void prepare();

// Lets work the tests left running end before the program does: runs the event loop (10 s at most) until no
// program this one started is running, so the tasks that wait for them finish and free what they hold; then waits
// for the worker threads to end.
void finishPendingWork();

} // namespace TestEnvironment

#define QK_TEST_MAIN(TestClass)                                                                                        \
    int main(int argc, char** argv) {                                                                                  \
        TestEnvironment::prepare();                                                                                    \
        QApplication app(argc, argv);                                                                                  \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        UserInterface::install();                                                                                      \
        QApplication::setQuitOnLastWindowClosed(false); /* as the program: windows closing never quit */               \
        TestClass test;                                                                                                \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        const int status = QTest::qExec(&test, argc, argv);                                                            \
        TestEnvironment::finishPendingWork();                                                                          \
        return status;                                                                                                 \
    }
