#include "ui/style/CardList.h"

#include "ui/style/KitPainting.h"
#include "ui/style/KitScrollArea.h"
#include "ui/style/OmbrelBrand.h"
#include "ui/style/Palette.h"

#include <QAbstractItemModel>
#include <QAbstractProxyModel>
#include <QEvent>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

CardList::CardList(QWidget* parent) : QScrollArea(parent), m_container(new QWidget) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    m_column = new QVBoxLayout(m_container);
    m_column->setContentsMargins(18, 18, 18, 18);
    m_column->setSpacing(10);
    m_column->addStretch(1);
    setWidget(m_container);
    // The window's background shows through (setWidget makes the container fill itself).
    m_container->setAutoFillBackground(false);
    m_container->installEventFilter(this);
    styleScrollBar();
}

// The kit's thin scroll bar, drawn again for each appearance.
void CardList::styleScrollBar() {
    KitScrollArea::styleScrollBar(this);
}

void CardList::changeEvent(QEvent* event) {
    if (KitPainting::isAppearanceChange(event->type()))
        styleScrollBar();
    QScrollArea::changeEvent(event);
}

void CardList::setSpacing(int spacing) {
    m_column->setSpacing(spacing);
}

void CardList::setPadding(int padding) {
    m_column->setContentsMargins(padding, padding, padding, padding);
}

void CardList::setModel(QAbstractItemModel* model, MakeCard make, UpdateCard update, QAbstractProxyModel* filter) {
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    if (m_filter)
        disconnect(m_filter, nullptr, this, nullptr);
    Q_ASSERT(!filter || filter->sourceModel() == model);
    m_model = model;
    m_filter = filter;
    m_make = std::move(make);
    m_update = std::move(update);
    if (model) {
        // The filter has followed a change of the model before the cards do; until then its rows and the cards'
        // differ, and the cards follow the filter once they have followed the model.
        const auto changing = [this] { m_modelChanging = true; };
        for (auto signal : {&QAbstractItemModel::rowsAboutToBeInserted, &QAbstractItemModel::rowsAboutToBeRemoved})
            connect(model, signal, this, changing);
        connect(model, &QAbstractItemModel::modelAboutToBeReset, this, changing);
        connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, changing);
        connect(model, &QAbstractItemModel::rowsAboutToBeMoved, this, changing);
        connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent, int first, int last) {
            rowsChanged();
            if (parent.isValid() || first > builtCount())
                return buildLater();
            beginBurst();
            for (int row = first; row <= last; ++row)
                place(row, makeCard(row));
        });
        connect(model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex& parent, int first, int last) {
            rowsChanged();
            if (parent.isValid() || first >= builtCount())
                return;
            beginBurst();
            for (int row = qMin(last, builtCount() - 1); row >= first; --row)
                discard(m_cards.takeAt(row));
        });
        connect(model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& top, const QModelIndex& bottom) {
                    if (!m_update && top.row() < builtCount())
                        beginBurst();
                    for (int row = top.row(); row <= bottom.row() && row < builtCount(); ++row) {
                        if (m_update) {
                            m_update(m_cards.at(row), m_model->index(row, 0));
                            continue;
                        }
                        discard(m_cards.takeAt(row));
                        place(row, makeCard(row));
                    }
                });
        connect(model, &QAbstractItemModel::modelReset, this, &CardList::rebuild);
        connect(model, &QAbstractItemModel::layoutChanged, this, &CardList::rebuild);
        connect(model, &QAbstractItemModel::rowsMoved, this, &CardList::rebuild);
    }
    if (filter)
        followFilter();
    rebuild();
}

void CardList::followFilter() {
    const auto refilter = [this] {
        if (!m_modelChanging)
            showFiltered();
    };
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_filter, signal, this, refilter);
    connect(m_filter, &QAbstractItemModel::modelReset, this, refilter);
    connect(m_filter, &QAbstractItemModel::layoutChanged, this, refilter);
}

bool CardList::isComplete() const {
    return !m_model || builtCount() >= m_model->rowCount();
}

bool CardList::isShown(int row) const {
    return !m_filter || m_filter->mapFromSource(m_model->index(row, 0)).isValid();
}

// Shows the cards of the rows the filter keeps and hides the others, as far as the first few cards it keeps at once
// and the rest in batches on the next turns of the event loop (as cards are built); only cards whose state changes
// are touched.
void CardList::showFiltered() {
    int kept = 0;
    int row = 0;
    for (; row < builtCount() && kept < firstBatch; ++row)
        kept += applyFilter(row) ? 1 : 0;
    m_filterFrom = row;
    filterLater();
}

bool CardList::applyFilter(int row) {
    QWidget* card = m_cards.at(row);
    const bool shown = isShown(row);
    if (card->isHidden() == shown) {
        beginBurst();
        card->setVisible(shown);
    }
    return shown;
}

void CardList::filterLater() {
    if (m_filterFrom >= builtCount() || m_filterPending)
        return;
    m_filterPending = true;
    QTimer::singleShot(0, this, [this] {
        m_filterPending = false;
        const int end = qMin(builtCount(), m_filterFrom + laterBatch);
        for (; m_filterFrom < end; ++m_filterFrom)
            applyFilter(m_filterFrom);
        filterLater();
    });
}

// Cards change in bursts (a search removes and inserts many runs of rows, a batch adds many cards): the column is
// laid out once when the burst is over instead of once for every card shown. The burst ends on the next turn of
// the event loop, or before that when the window is about to paint or the list is shown.
void CardList::beginBurst() {
    if (!m_column->isEnabled())
        return;
    m_column->setEnabled(false);
    m_burstWindow = window();
    m_burstWindow->installEventFilter(this);
    QMetaObject::invokeMethod(this, &CardList::endBurst, Qt::QueuedConnection);
}

void CardList::endBurst() {
    if (m_column->isEnabled())
        return;
    if (m_burstWindow)
        m_burstWindow->removeEventFilter(this);
    m_burstWindow = nullptr;
    m_column->setEnabled(true);
    m_column->activate();
}

// A new card at `row`, shown at once (when the filter keeps it): shown later, each card would lay out the whole
// column again.
void CardList::place(int row, QWidget* card) {
    m_cards.insert(row, card);
    m_column->insertWidget(row, card);
    card->setVisible(isShown(row));
}

// Out of the list at once, deleted later: the change may come from a click on one of the card's own buttons (a
// remove), whose handling goes on after the store has changed. It leaves the name lookups with the list (it is not
// reparented: that would resolve the fonts and colours of all its children again).
void CardList::discard(QWidget* card) {
    m_column->removeWidget(card);
    card->hide();
    card->setObjectName(QString());
    card->deleteLater();
}

QWidget* CardList::makeCard(int row) {
    QWidget* card = m_make(m_model->index(row, 0));
    card->setParent(m_container);
    return card;
}

// The cards follow a change of the model's rows: the filter's later batches start again from the top.
void CardList::rowsChanged() {
    m_modelChanging = false;
    m_filterFrom = 0;
}

void CardList::rebuild() {
    rowsChanged();
    beginBurst();
    for (QWidget* card : std::as_const(m_cards))
        discard(card);
    m_cards.clear();
    buildUpTo(firstBatch);
    buildLater();
}

void CardList::buildUpTo(int rows) {
    if (!m_model)
        return;
    const int target = qMin(rows, m_model->rowCount());
    if (builtCount() < target)
        beginBurst();
    for (int row = builtCount(); row < target; ++row)
        place(row, makeCard(row));
    if (isComplete())
        Q_EMIT completed();
}

// The remaining cards are built in batches once the list has been painted, one batch per turn of the event loop.
void CardList::buildLater() {
    if (isComplete() || !m_painted || m_batchPending)
        return;
    m_batchPending = true;
    QTimer::singleShot(0, this, [this] {
        m_batchPending = false;
        buildUpTo(builtCount() + laterBatch);
        buildLater();
    });
}

bool CardList::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == m_burstWindow && event->type() == QEvent::UpdateRequest) ||
        (watched == m_container && event->type() == QEvent::Show))
        endBurst();
    if (watched == m_container && event->type() == QEvent::Paint && !m_painted) {
        m_painted = true;
        buildLater();
    }
    return QScrollArea::eventFilter(watched, event);
}
