#pragma once

#include <QIcon>
#include <QWidget>

// The icon of an application's desktop entry in a square of `side` pixels (a card's or a picker row's icon).
class AppIconView : public QWidget {
    Q_OBJECT
public:
    AppIconView(const QString& desktopEntryPath, int side, QWidget* parent = nullptr);

    // Shows the icon of another entry file; the file is read only when the path changes.
    void setDesktopEntry(const QString& desktopEntryPath);
    QString desktopEntry() const { return m_path; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_path;
    QIcon m_icon;
};
