#include "app/QuietkeepApp.h"
#include "base/ProcessHardening.h"
#include "platform/TerminationSignals.h"

#include <QApplication>

int main(int argc, char** argv) {
    ProcessHardening::keepMemoryPrivate();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quietkeep"));
    QApplication::setOrganizationName(QStringLiteral("Ombrelian"));
    QApplication::setDesktopFileName(QStringLiteral("com.ombrelian.quietkeep"));
    QApplication::setQuitOnLastWindowClosed(false); // closing the main window never ends the program

    TerminationSignals::quitApplicationOnTermination();

    QuietkeepApp app;
    app.showMainWindow();
    return application.exec();
}
