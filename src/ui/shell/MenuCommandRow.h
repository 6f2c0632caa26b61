#pragma once

#include "ui/style/Palette.h"

#include <QPushButton>

// One command of the tray panel: a full-width button with a symbol, a title and a shortcut label, filled in the
// brand colours and highlighted while the pointer is over it. The shortcut is a label only: no key is registered
// for it. The primary row is filled with the accent; a destructive row turns to the danger colour on hover.
class MenuCommandRow : public QPushButton {
    Q_OBJECT
public:
    MenuCommandRow(const QString& symbol, const QString& title, const QString& shortcut, bool isPrimary,
                   bool isDestructive, QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    QString title() const { return m_title; }
    QString shortcutLabel() const { return m_shortcut; }
    bool isPrimary() const { return m_isPrimary; }
    bool isDestructive() const { return m_isDestructive; }
    bool isHovered() const { return m_hovered; }

    // The row's fill for its kind and hover state.
    ColorRef backgroundFill() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString m_symbol;
    QString m_title;
    QString m_shortcut;
    bool m_isPrimary;
    bool m_isDestructive;
    bool m_hovered = false;
};
