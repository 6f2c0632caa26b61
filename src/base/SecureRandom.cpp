#include "base/SecureRandom.h"

#include "base/Failure.h"

#include <openssl/rand.h>

QByteArray secureRandomBytes(int count) {
    QByteArray bytes(count, Qt::Uninitialized);
    if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), count) != 1)
        throw Failure(QStringLiteral("The system's random number generator failed."));
    return bytes;
}
