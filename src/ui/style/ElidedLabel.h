#pragma once

#include "ui/style/Palette.h"

#include <QLabel>

// A one-line plain-text label that ends in an ellipsis when it is given less width than its text needs (a name in
// a list row). It asks for its whole text's width but can be narrowed to nothing; text() and what assistive
// technology reads stay the whole text.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    ElidedLabel(const QString& text, const QFont& font, ColorRef colour, QWidget* parent = nullptr);

    // The text as drawn at the current width.
    QString shownText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
