#pragma once

#include <QWidget>

// The screen about the studio: its name and tagline, and one card per app of the catalog, the running app's
// badge reading "Active". Read-only.
//
// Object names: "aboutStudioView"; cards "studioCard-<id>", each with "studioBadge".
class AboutStudioView : public QWidget {
    Q_OBJECT
public:
    explicit AboutStudioView(const QString& currentAppID, QWidget* parent = nullptr);

    QString currentAppID() const { return m_currentAppID; }

private:
    QString m_currentAppID;
};
