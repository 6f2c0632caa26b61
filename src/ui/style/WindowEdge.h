#pragma once

#include "ui/style/Palette.h"

#include <QWidget>

// The line round a window that has no frame of its own (a sheet, the tray panel), drawn over its content and
// following its size, so that it stays apart from a window of the same colour below it. Mouse events pass
// through to the content.
class WindowEdge : public QWidget {
    Q_OBJECT
public:
    // The default colour: dark on the light appearance, light on the dark one.
    static QColor defaultColour();

    explicit WindowEdge(QWidget* window, ColorRef colour = ColorRef(&WindowEdge::defaultColour));

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    ColorRef m_colour;
};
