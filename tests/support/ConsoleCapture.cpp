#include "support/ConsoleCapture.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

ConsoleCapture::ConsoleCapture() {
    std::fflush(stdout);
    char name[] = "/tmp/qk-console-XXXXXX";
    m_file = ::mkstemp(name);
    ::unlink(name);
    m_savedStdout = ::dup(STDOUT_FILENO);
    ::dup2(m_file, STDOUT_FILENO);
}

ConsoleCapture::~ConsoleCapture() {
    std::fflush(stdout);
    ::dup2(m_savedStdout, STDOUT_FILENO);
    ::close(m_savedStdout);
    ::close(m_file);
}

QByteArray ConsoleCapture::text() {
    std::fflush(stdout);
    QByteArray bytes;
    char buffer[4096];
    for (off_t offset = 0;;) {
        const ssize_t n = ::pread(m_file, buffer, sizeof buffer, offset);
        if (n <= 0)
            break;
        bytes.append(buffer, n);
        offset += n;
    }
    return bytes;
}
