#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// The one exception type the services raise. Its description is the user-visible text that banners and screens
// show. Errors of the operating system, the secret store and the process launcher are plain Failures carrying the
// system's own text; a service's own failures are CodedFailure<TheirErrorEnum>.
class Failure : public std::exception {
public:
    explicit Failure(QString description) : m_description(std::move(description)), m_what(m_description.toUtf8()) {}

    const QString& description() const noexcept { return m_description; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_description;
    QByteArray m_what;
};

// A service's own failure: one case of its error enumeration. `describe(Code)` (found by argument-dependent
// lookup) gives the case's description.
template <typename Code> class CodedFailure : public Failure {
public:
    explicit CodedFailure(Code code) : Failure(describe(code)), m_code(code) {}
    CodedFailure(Code code, QString description) : Failure(std::move(description)), m_code(code) {}

    Code code() const noexcept { return m_code; }

private:
    Code m_code;
};

// A Failure for an errno value, worded like the system's message: "<context>: <strerror>".
Failure systemFailure(const QString& context, int errnoValue);
