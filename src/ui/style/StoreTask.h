#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <type_traits>
#include <utility>

// The one way a widget starts an asynchronous store operation. The control starts a task and returns at once; the
// task is not kept, runs to its end even when the widget is gone, and the widget learns the outcome from the store
// (its lists, busy sets and banner). Every error that escapes the task is caught and reported as a warning on the
// console, so none is lost in a discarded task.
//
// The rule after an await: the widget may have been closed and deleted by then. Code that goes on after a
// co_await touches the widget only through the QPointer it is handed, checked after EVERY co_await. The body never
// captures `this`, a widget pointer or a reference to view state; it captures copies (records, texts) and the store
// by reference (the store outlives every widget).
//
//   // The outcome is the store's: nothing to do afterwards.
//   startStoreTask(this, m_store.lockVault(vault));
//
//   // Going on afterwards: the body gets a QPointer to the owner.
//   startStoreTask(this, [&store = m_store, name](QPointer<CreateVaultSheet> sheet) -> QCoro::Task<> {
//       try {
//           co_await store.createVault(name, 10, QString());
//       } catch (const Failure& error) {
//           if (sheet)
//               sheet->showError(error.description());
//           co_return;
//       }
//       if (sheet)
//           sheet->accept();
//   });
//
// g++ 12 and QCoro: inside the body never put a temporary (a lambda, a braced list, a QStringLiteral argument)
// in a co_await expression, and never co_await inside an if condition: name the task or value in a local first.

namespace StoreTasks {

// Writes the escaped error as a warning with the owner's class; never throws.
void reportEscaped(const QString& ownerClass, std::exception_ptr error) noexcept;

QCoro::Task<> guarded(QString ownerClass, QCoro::Task<> operation);

template <typename Owner, typename Body>
QCoro::Task<> guardedBody(QString ownerClass, QPointer<Owner> owner, Body body) {
    // `body` lives in this frame, so what it captured outlives the coroutine it makes.
    try {
        QCoro::Task<> task = body(owner);
        co_await task;
    } catch (...) {
        reportEscaped(ownerClass, std::current_exception());
    }
}

} // namespace StoreTasks

// Runs a store operation already started, catching whatever it throws.
inline void startStoreTask(const QObject* owner, QCoro::Task<> operation) {
    StoreTasks::guarded(QString::fromLatin1(owner->metaObject()->className()), std::move(operation));
}

// Starts `body(QPointer<Owner>)`, a coroutine returning QCoro::Task<>, catching whatever it throws.
template <typename Owner, typename Body>
requires std::is_invocable_r_v<QCoro::Task<>, Body, QPointer<Owner>>
void startStoreTask(Owner* owner, Body body) {
    StoreTasks::guardedBody<Owner, Body>(QString::fromLatin1(owner->metaObject()->className()), QPointer<Owner>(owner),
                                         std::move(body));
}
