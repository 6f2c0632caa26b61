#pragma once

#include <QWidget>

class ElidedLabel;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

// The header row of a main-window screen: the title (title-2, bold) over a one-line caption subtitle in the
// secondary foreground, the screen's actions at the trailing end; 20 pixels left and right, 14 top and bottom.
//
// Children "screenTitle", "screenSubtitle" (hidden while the subtitle is empty).
class ScreenHeader : public QWidget {
    Q_OBJECT
public:
    ScreenHeader(const QString& title, const QString& subtitle, QWidget* parent = nullptr);

    QString title() const;
    QString subtitle() const;
    void setSubtitle(const QString& subtitle);
    // Appends a control at the trailing end, after those added before.
    void addAction(QWidget* action);

    // Lays `screen` out as every main-window screen is: a column without spacing of this header and a divider;
    // the screen adds the rest (banner, search field, list or empty state) to the returned column.
    QVBoxLayout* frame(QWidget* screen);

private:
    QLabel* m_title;
    ElidedLabel* m_subtitle;
    QHBoxLayout* m_actions;
};

// A plain divider: one pixel of cardStroke across the width.
class Divider : public QWidget {
    Q_OBJECT
public:
    explicit Divider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
};
