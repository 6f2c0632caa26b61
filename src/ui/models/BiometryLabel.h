#pragma once

#include <QObject>
#include <QString>

// The name of the biometric method for the user interface ("Fingerprint" or "Login Password"), cached. Asking
// the fingerprint service is a D-Bus round trip, so it never happens while drawing: the answer is fetched on a
// worker thread when the cache is first used and again whenever the application becomes active, and `changed`
// is emitted when it differs. Until the first answer the text is "Login Password". GUI thread only.
class BiometryLabel : public QObject {
    Q_OBJECT
public:
    static BiometryLabel& instance();

    QString text() const { return m_text; }
    // Whether the method is the fingerprint; otherwise it is the login password.
    bool isFingerprint() const { return m_text == QLatin1String("Fingerprint"); }
    // True once the fingerprint service has answered at least once.
    bool isKnown() const { return m_known; }
    // Asks again, off the GUI thread; a request while one is running is served by one more run afterwards.
    void refresh();

Q_SIGNALS:
    void changed();
    // Each answer, changed or not.
    void refreshed();

private:
    BiometryLabel();
    void ask();

    QString m_text;
    bool m_known = false;
    bool m_running = false;
    bool m_again = false;
};
