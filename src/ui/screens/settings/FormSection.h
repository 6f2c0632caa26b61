#pragma once

#include <QWidget>

class CardFrame;
class QLabel;
class QLayout;
class QVBoxLayout;

// One titled group of a settings form: the title over a card whose rows are parted by thin lines. A row is a
// widget of its own, so hiding it hides its line too.
class FormSection : public QWidget {
    Q_OBJECT
public:
    FormSection(const QString& title, QWidget* parent = nullptr);

    // Appends a row holding `content` (a widget or a layout) with the form's padding; returns the row.
    QWidget* addRow(QWidget* content);
    QWidget* addRow(QLayout* content);

private:
    QWidget* newRow();

    CardFrame* m_card;
    QVBoxLayout* m_rows;
};
