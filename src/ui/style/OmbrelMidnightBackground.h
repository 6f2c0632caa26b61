#pragma once

#include <QWidget>

// The main window's background: bgBase with an accent glow from the top-leading corner and an indigo glow from
// the bottom-trailing one, stronger in the dark appearance.
class OmbrelMidnightBackground : public QWidget {
    Q_OBJECT
public:
    explicit OmbrelMidnightBackground(QWidget* parent = nullptr);

    // The colour scheme the background draws for: the application's current appearance.
    bool isDarkScheme() const;
    double accentGlowOpacity() const { return isDarkScheme() ? 0.18 : 0.07; }
    double indigoGlowOpacity() const { return isDarkScheme() ? 0.14 : 0.05; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
};
