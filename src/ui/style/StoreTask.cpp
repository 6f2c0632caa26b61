#include "ui/style/StoreTask.h"

#include "base/Failure.h"

#include <QDebug>

namespace StoreTasks {

void reportEscaped(const QString& ownerClass, std::exception_ptr error) noexcept {
    QString what;
    try {
        std::rethrow_exception(error);
    } catch (const Failure& failure) {
        what = failure.description();
    } catch (const std::exception& exception) {
        what = QString::fromUtf8(exception.what());
    } catch (...) {
        what = QStringLiteral("an unknown error");
    }
    qWarning().noquote() << "Quietkeep: a task of" << ownerClass << "failed:" << what;
}

QCoro::Task<> guarded(QString ownerClass, QCoro::Task<> operation) {
    try {
        co_await operation;
    } catch (...) {
        reportEscaped(ownerClass, std::current_exception());
    }
}

} // namespace StoreTasks
