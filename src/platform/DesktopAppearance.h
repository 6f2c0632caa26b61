#pragma once

#include <QObject>

// The desktop's colour-scheme preference (light or dark), read from the desktop settings portal and followed live.
class DesktopAppearance : public QObject {
    Q_OBJECT
public:
    static DesktopAppearance& instance();

    bool prefersDark() const { return m_prefersDark; }

Q_SIGNALS:
    void changed(bool prefersDark);

private:
    DesktopAppearance();
    friend class PortalSettingsWatcher;
    void update(bool prefersDark);

    bool m_prefersDark = false;
};
