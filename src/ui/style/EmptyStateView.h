#pragma once

#include <QWidget>

class KitButton;
class QLabel;
class SymbolView;

// The placeholder for an empty list, centred in the space it is given: a 44-pixel muted symbol, a 17-point
// semibold title, a 13-point muted text centred on its lines and an optional prominent button.
//
// Child object names: "emptyStateSymbol", "emptyStateTitle", "emptyStateText", "emptyStateButton".
class EmptyStateView : public QWidget {
    Q_OBJECT
public:
    EmptyStateView(const QString& symbol, const QString& title, const QString& text, QWidget* parent = nullptr);

    QString title() const;
    QString text() const;
    // The text changes where it names something that may change (the biometry label).
    void setText(const QString& text);
    // Adds the prominent button (once) and returns it; connect its clicked signal.
    KitButton* setAction(const QString& title);
    KitButton* action() const { return m_action; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void balanceText();

    SymbolView* m_symbol;
    QLabel* m_title;
    QLabel* m_text;
    KitButton* m_action = nullptr;
};
