#pragma once

#include <QAbstractButton>

#include <optional>

class CapsuleBadge;

// One row of the main window's sidebar: the section's symbol and title, and an optional count badge at the
// trailing end. A selected row sits on the accent highlight with its symbol, title and badge in white.
//
// It is a page tab in the accessibility tree, named by its title, selectable, with its selected state; pressing
// it there selects it like a click. The badge is a label child that reads its number.
class SidebarRow : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int rowHeight = 28;

    SidebarRow(const QString& title, const QString& symbol, QWidget* parent = nullptr);

    QString title() const { return m_title; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    // The badge with `count`; nothing hides it.
    void setCount(std::optional<qint64> count);
    CapsuleBadge* badge() const { return m_badge; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // A click, Space or an accessible press, with the keyboard modifiers held for a click.
    void activated(Qt::KeyboardModifiers modifiers);
    // Up or Down: the row above (-1) or below (+1) is wanted.
    void stepRequested(int step);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void styleBadge();

    QString m_title;
    QString m_symbol;
    bool m_selected = false;
    Qt::KeyboardModifiers m_clickModifiers;
    CapsuleBadge* m_badge;
};
