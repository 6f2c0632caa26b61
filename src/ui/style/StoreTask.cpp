#include "ui/style/StoreTask.h"

#include "base/Failure.h"

#include <QTextStream>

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
    try {
        QTextStream err(stderr);
        err << "Quietkeep: a task of " << ownerClass << " failed: " << what << Qt::endl;
    } catch (...) {
    }
}

QCoro::Task<> guarded(QString ownerClass, QCoro::Task<> operation) {
    try {
        co_await operation;
    } catch (...) {
        reportEscaped(ownerClass, std::current_exception());
    }
}

} // namespace StoreTasks
