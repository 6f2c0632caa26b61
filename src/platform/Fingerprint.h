#pragma once

#include <QObject>
#include <QString>

#include <memory>

// Fingerprint verification of the current user through the system's fingerprint service.
namespace Fingerprint {

struct Availability {
    bool usable = false; // a reader exists and the user has an enrolled finger
    QString reason;      // why not, for the user, when not usable
};

// Asks the fingerprint service (blocking, bounded by a short time limit).
Availability availability();

enum class Result { match, noMatch, error };

// One verification attempt: claims the default reader, waits for a scan of any enrolled finger and releases the
// reader again; emits `finished` once (unless cancelled first).
class Verification : public QObject {
    Q_OBJECT
public:
    explicit Verification(QObject* parent = nullptr);
    ~Verification() override;

    void start();
    // Stops the scan and releases the reader; nothing is emitted afterwards.
    void cancel();

Q_SIGNALS:
    // `message` says what went wrong for Result::error.
    void finished(Fingerprint::Result result, const QString& message);
    // The scan was unusable and the reader waits for another one.
    void retryNeeded(const QString& message);

private Q_SLOTS:
    void onVerifyStatus(const QString& result, bool done);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace Fingerprint
