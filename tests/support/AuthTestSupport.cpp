#include "support/AuthTestSupport.h"

#include "support/AwaitTask.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <deque>

namespace AuthTestSupport {

namespace {

const QString passwordDialogName = QStringLiteral("quietkeepPasswordDialog");
const QString fingerprintPanelName = QStringLiteral("quietkeepFingerprintPanel");

struct Action {
    enum class Kind { answerPassword, cancel, usePassword } kind;
    QString password;
};

struct Queue {
    std::deque<Action> actions;
    QTimer* poller = nullptr;
    QString lastReason;
};

Queue& queue() {
    static Queue value;
    return value;
}

QWidget* waitingWindow(const QStringList& names) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (names.contains(window->objectName()) && window->isVisible() && window->property("readyForInput").toBool())
            return window;
    }
    return nullptr;
}

bool press(QWidget* window, const QString& buttonName) {
    auto* button = window->findChild<QPushButton*>(buttonName);
    if (!button || !button->isEnabled())
        return false;
    button->click();
    return true;
}

// Takes the first queued action if its window waits for input.
void poll() {
    Queue& q = queue();
    if (q.actions.empty())
        return;
    const Action& action = q.actions.front();
    const QStringList names = action.kind == Action::Kind::answerPassword ? QStringList{passwordDialogName}
                              : action.kind == Action::Kind::usePassword
                                  ? QStringList{fingerprintPanelName}
                                  : QStringList{passwordDialogName, fingerprintPanelName};
    QWidget* window = waitingWindow(names);
    if (!window)
        return;
    if (auto* reason = window->findChild<QLabel*>(QStringLiteral("reasonLabel")))
        q.lastReason = reason->text();
    const Action taken = action;
    q.actions.pop_front();
    switch (taken.kind) {
    case Action::Kind::answerPassword:
        window->findChild<QLineEdit*>(QStringLiteral("passwordField"))->setText(taken.password);
        press(window, QStringLiteral("okButton"));
        break;
    case Action::Kind::cancel:
        press(window, QStringLiteral("cancelButton"));
        break;
    case Action::Kind::usePassword:
        press(window, QStringLiteral("passwordButton"));
        break;
    }
}

void enqueue(Action action) {
    Queue& q = queue();
    q.actions.push_back(std::move(action));
    if (!q.poller) {
        q.poller = new QTimer(qApp);
        q.poller->setInterval(10);
        QObject::connect(q.poller, &QTimer::timeout, &poll);
    }
    q.poller->start();
}

} // namespace

QString loginPassword() {
    return qEnvironmentVariable("QK_TEST_LOGIN_PASSWORD");
}

void answerNextPasswordDialog(const QString& password) {
    enqueue({Action::Kind::answerPassword, password});
}
void cancelNextAuthDialog() {
    enqueue({Action::Kind::cancel, {}});
}
void choosePasswordOnNextFingerprintPanel() {
    enqueue({Action::Kind::usePassword, {}});
}

bool waitForQueuedActions(int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!queue().actions.empty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return queue().actions.empty();
}

void clearQueuedActions() {
    queue().actions.clear();
}
int queuedActions() {
    return int(queue().actions.size());
}

QWidget* visibleAuthWindow() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if ((window->objectName() == passwordDialogName || window->objectName() == fingerprintPanelName) &&
            window->isVisible())
            return window;
    }
    return nullptr;
}

QString lastReasonShown() {
    return queue().lastReason;
}

std::optional<BiometricAuthError> authenticate(const QString& reason, bool allowPasswordFallback, int timeoutMs) {
    // Unanswered windows are cancelled after the time limit, so a test fails instead of hanging.
    bool timedOut = false;
    QTimer watchdog;
    watchdog.setInterval(100);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        timedOut = true;
        clearQueuedActions();
        if (QWidget* window = visibleAuthWindow())
            press(window, QStringLiteral("cancelButton"));
    });
    QTimer::singleShot(timeoutMs, &watchdog, qOverload<>(&QTimer::start));

    std::optional<BiometricAuthError> error;
    try {
        awaitTask(BiometricAuth::authenticate(reason, allowPasswordFallback),
                  std::chrono::milliseconds(timeoutMs) + std::chrono::seconds(30));
    } catch (const BiometricAuthError& failure) {
        error = failure;
    } catch (const std::exception& other) {
        error = BiometricAuthError::failed(QStringLiteral("unexpected exception: ") + QString::fromUtf8(other.what()));
    }
    if (timedOut)
        return BiometricAuthError::failed(QStringLiteral("No answer to the authentication window in time."));
    return error;
}

} // namespace AuthTestSupport
