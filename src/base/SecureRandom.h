#pragma once

#include <QByteArray>

// Bytes from the system's secure random generator (OpenSSL). Throws Failure when the generator fails.
QByteArray secureRandomBytes(int count);
