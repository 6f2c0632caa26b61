#include "base/Failure.h"

#include <cstring>

Failure systemFailure(const QString& context, int errnoValue) {
    return Failure(context + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errnoValue)));
}
