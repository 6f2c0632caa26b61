#pragma once

#include <QScrollArea>

// A vertical scroll area over the window's background (no frame, transparent viewport) with the kit's thin scroll
// bar in the brand's text colour, drawn again for each appearance. The card list uses the same bar.
class KitScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit KitScrollArea(QWidget* parent = nullptr);

    // Gives `area`'s vertical scroll bar the kit's look for the current appearance.
    static void styleScrollBar(QScrollArea* area);

protected:
    void changeEvent(QEvent* event) override;
};
