#pragma once

// The one way tests and the benchmark wait for a coroutine: awaitTask(task) runs the event loop until the task
// ends and returns its value, or rethrows the exception it ended with. A task that is still running after the time
// limit ends the program with a fatal error naming the place it was awaited: a test fails, it never hangs.
// (QCoro::waitFor alone hangs when the task throws.)

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <source_location>
#include <type_traits>

namespace AwaitTaskDetail {

template <typename T> struct Outcome {
    bool done = false;
    std::exception_ptr error;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    QEventLoop* loop = nullptr;
};

// Owns the task; reports through `outcome` alone, which outlives this frame should the wait give up first.
template <typename T> QCoro::Task<> settle(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> outcome) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            outcome->value.emplace(true);
        } else {
            outcome->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
    if (outcome->loop)
        outcome->loop->quit();
}

} // namespace AwaitTaskDetail

template <typename T>
T awaitTask(QCoro::Task<T> task, std::chrono::milliseconds timeLimit = std::chrono::seconds(60),
            std::source_location where = std::source_location::current()) {
    auto outcome = std::make_shared<AwaitTaskDetail::Outcome<T>>();
    AwaitTaskDetail::settle(std::move(task), outcome);
    if (!outcome->done) {
        QEventLoop loop;
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        deadline.start(timeLimit);
        outcome->loop = &loop;
        loop.exec();
        outcome->loop = nullptr;
    }
    if (!outcome->done)
        qFatal("awaitTask: the task awaited at %s:%u did not end within %lld ms", where.file_name(), where.line(),
               static_cast<long long>(timeLimit.count()));
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome->value);
}
