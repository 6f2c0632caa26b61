#pragma once

#include <QByteArray>

// Captures what the process writes to its standard output while the object lives.
class ConsoleCapture {
public:
    ConsoleCapture();
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    // Everything written so far.
    QByteArray text();

private:
    int m_savedStdout = -1;
    int m_file = -1;
};
