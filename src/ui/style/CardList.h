#pragma once

#include <QList>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QScrollArea>

#include <functional>

class QAbstractItemModel;
class QAbstractProxyModel;
class QVBoxLayout;

// The scrolling list of cards of a screen: one card widget per row of a model, in a column with `spacing`
// between cards and `padding` around them, over a transparent background. Cards follow the model: inserted and
// removed rows add and remove their cards, changed rows are handed to `update` (or rebuilt when there is none),
// a reset rebuilds them all.
//
// Cards are built lazily: the first few at once, the rest in small batches after the list has first been painted,
// so a long list shows at once.
//
// A search filters in place: with a `filter` (a proxy over the same model) every row keeps its card, and the cards
// of the rows the filter leaves out are hidden, so a keystroke or a cleared query builds no card.
class CardList : public QScrollArea {
    Q_OBJECT
public:
    using MakeCard = std::function<QWidget*(const QModelIndex& index)>;
    using UpdateCard = std::function<void(QWidget* card, const QModelIndex& index)>;

    static constexpr int firstBatch = 12;
    static constexpr int laterBatch = 24;

    explicit CardList(QWidget* parent = nullptr);

    void setSpacing(int spacing);
    void setPadding(int padding);
    // `filter`, when given, has `model` as its source model already (so it follows a change of the model first).
    void setModel(QAbstractItemModel* model, MakeCard make, UpdateCard update = {},
                  QAbstractProxyModel* filter = nullptr);
    QAbstractItemModel* model() const { return m_model; }

    // The card of `row` of the model; nullptr while it is not built yet.
    QWidget* cardAt(int row) const { return m_cards.value(row); }
    int builtCount() const { return int(m_cards.size()); }
    bool isComplete() const;
    // Whether the filter keeps `row` (every row without a filter).
    bool isShown(int row) const;

Q_SIGNALS:
    // Every row has its card.
    void completed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    void styleScrollBar();
    void buildUpTo(int rows);
    void buildLater();
    QWidget* makeCard(int row);
    void place(int row, QWidget* card);
    void discard(QWidget* card);
    void beginBurst();
    void endBurst();
    void followFilter();
    void rowsChanged();
    void showFiltered();
    bool applyFilter(int row);
    void filterLater();

    QPointer<QAbstractItemModel> m_model;
    QPointer<QAbstractProxyModel> m_filter;
    QPointer<QWidget> m_burstWindow; // watched for its paint while the column waits to be laid out
    MakeCard m_make;
    UpdateCard m_update;
    QWidget* m_container;
    QVBoxLayout* m_column;
    QList<QWidget*> m_cards;
    bool m_painted = false;
    bool m_batchPending = false;
    bool m_modelChanging = false; // between the model's "about to" signal and the cards following the change
    int m_filterFrom = 0;         // the cards from this row follow the filter in later batches
    bool m_filterPending = false;
};
