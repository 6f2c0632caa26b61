#pragma once

#include <QObject>

#include <memory>

// A system-wide hot key: U with Ctrl, Alt, Shift and Super, grabbed on the X11 root window (also with CapsLock
// and NumLock set). `pressed` carries the registration's id. Without X11 nothing is grabbed and isRegistered()
// is false.
class GlobalHotKey : public QObject {
    Q_OBJECT
public:
    explicit GlobalHotKey(quint32 id, QObject* parent = nullptr);
    ~GlobalHotKey() override;

    bool isRegistered() const;

Q_SIGNALS:
    void pressed(quint32 id);

private:
    class Grab;
    std::unique_ptr<Grab> m_grab;
};
