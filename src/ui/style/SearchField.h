#pragma once

#include <QWidget>

class KitButton;
class QLineEdit;

// The search field above the app and file lists: a magnifying glass, a plain text field with the placeholder,
// and, while there is text, a button that empties it. It edits only its own text; the screen filters with it.
// It takes no drops (a file dropped on it goes to the screen).
//
// Object name "searchField"; children "searchFieldEdit", "searchFieldClear".
class SearchField : public QWidget {
    Q_OBJECT
public:
    explicit SearchField(const QString& placeholder, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    QLineEdit* lineEdit() const { return m_edit; }

Q_SIGNALS:
    void textChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QLineEdit* m_edit;
    KitButton* m_clear;
};
