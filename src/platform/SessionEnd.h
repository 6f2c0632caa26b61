#pragma once

#include <QObject>

class BusNameOwners;
class QDBusMessage;

// The end of the session, announced ahead: the login manager's PrepareForShutdown(true) (the computer shuts down
// or restarts; accepted only from the current owner of org.freedesktop.login1) and the X session manager asking
// its clients to save before the session ends (QGuiApplication::commitDataRequest). ending() follows each
// announcement. Main thread only.
class SessionEnd : public QObject {
    Q_OBJECT
public:
    explicit SessionEnd(QObject* parent = nullptr);
    ~SessionEnd() override;

Q_SIGNALS:
    void ending();

private Q_SLOTS:
    void onPrepareForShutdown(bool starting, const QDBusMessage& message);

private:
    BusNameOwners* m_owners = nullptr;
};
