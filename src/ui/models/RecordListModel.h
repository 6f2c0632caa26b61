#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>

#include <functional>

// A list model over one of the store's record lists. When the store publishes a new list, the rows follow it with
// the least signalling the change allows: removed rows are removed, new rows inserted, changed rows reported
// through dataChanged; only a change of the order of kept rows (or duplicate keys) resets the model.
class RecordListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

protected:
    // Makes `rows` equal to `next`, rows matched by `keyOf`, changed when `same` says they differ.
    template <typename Record, typename KeyOf, typename Same>
    void replaceRows(QList<Record>& rows, const QList<Record>& next, KeyOf keyOf, Same same);

    // dataChanged for each run of rows whose `changed(row)` holds, for `roles`.
    void refreshRows(const std::function<bool(int row)>& changed, const QList<int>& roles);

    // dataChanged for `roles` of the rows whose record reads differently through `before` and `after`.
    template <typename Record, typename Before, typename After>
    void refreshWhereDiffers(const QList<Record>& rows, Before before, After after, const QList<int>& roles) {
        refreshRows([&](int row) { return !(before(rows.at(row)) == after(rows.at(row))); }, roles);
    }

    // Computes each row's derived value anew (unlock state, relative time), keeps them in `cache` by key, and
    // reports `roles` of the rows whose value changed. Rows new to the cache were reported when they came.
    template <typename Record, typename Key, typename Value, typename KeyOf, typename Compute>
    void refreshCached(const QList<Record>& rows, QHash<Key, Value>& cache, KeyOf keyOf, Compute compute,
                       const QList<int>& roles) {
        QHash<Key, Value> next;
        QList<bool> changed(rows.size(), false);
        for (qsizetype row = 0; row < rows.size(); ++row) {
            const Key key = keyOf(rows.at(row));
            const Value value = compute(rows.at(row));
            const auto before = cache.constFind(key);
            changed[row] = before != cache.constEnd() && !(*before == value);
            next.insert(key, value);
        }
        cache = std::move(next);
        refreshRows([&changed](int row) { return changed.at(row); }, roles);
    }
};

template <typename Record, typename KeyOf, typename Same>
void RecordListModel::replaceRows(QList<Record>& rows, const QList<Record>& next, KeyOf keyOf, Same same) {
    using Key = std::decay_t<decltype(keyOf(next.first()))>;
    QSet<Key> nextKeys;
    for (const Record& record : next)
        nextKeys.insert(keyOf(record));
    QSet<Key> currentKeys;
    for (const Record& record : rows)
        currentKeys.insert(keyOf(record));
    if (nextKeys.size() != next.size() || currentKeys.size() != rows.size()) {
        beginResetModel();
        rows = next;
        endResetModel();
        return;
    }

    // 1. Rows that are gone, from the end, one run at a time.
    for (qsizetype last = rows.size() - 1; last >= 0; --last) {
        if (nextKeys.contains(keyOf(rows.at(last))))
            continue;
        qsizetype first = last;
        while (first > 0 && !nextKeys.contains(keyOf(rows.at(first - 1))))
            --first;
        beginRemoveRows(QModelIndex(), int(first), int(last));
        rows.remove(first, last - first + 1);
        endRemoveRows();
        last = first;
    }

    // 2. The rows kept must be in the new order; otherwise start over.
    QSet<Key> kept;
    for (const Record& record : rows)
        kept.insert(keyOf(record));
    qsizetype position = 0;
    for (const Record& record : next) {
        if (!kept.contains(keyOf(record)))
            continue;
        if (keyOf(rows.at(position)) != keyOf(record)) {
            beginResetModel();
            rows = next;
            endResetModel();
            return;
        }
        ++position;
    }

    // 3. New rows, one run at a time.
    for (qsizetype i = 0; i < next.size();) {
        if (kept.contains(keyOf(next.at(i)))) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < next.size() && !kept.contains(keyOf(next.at(end))))
            ++end;
        beginInsertRows(QModelIndex(), int(i), int(end - 1));
        for (qsizetype j = i; j < end; ++j)
            rows.insert(j, next.at(j));
        endInsertRows();
        i = end;
    }

    // 4. Rows whose record changed.
    QList<bool> changed(rows.size(), false);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (!same(rows.at(i), next.at(i))) {
            rows[i] = next.at(i);
            changed[i] = true;
        }
    }
    refreshRows([&changed](int row) { return changed.at(row); }, {});
}

// Equality of two records for the models; a record type without operator== declares its own overload.
template <typename Record> bool sameRecord(const Record& a, const Record& b) {
    return a == b;
}

// A RecordListModel holding its rows as records. A model over `Record` declares `recordKey(const Record&)` (the id
// that identifies a row) before it derives from this.
template <typename Record> class RecordRowsModel : public RecordListModel {
public:
    using RecordListModel::RecordListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : int(m_rows.size());
    }

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override {
        const bool valid = checkIndex(index, QAbstractItemModel::CheckIndexOption::IndexIsValid |
                                                 QAbstractItemModel::CheckIndexOption::ParentIsInvalid);
        return valid ? dataOf(m_rows.at(index.row()), role) : QVariant();
    }

    // The record of `row` as the store holds it.
    const Record& record(int row) const { return m_rows.at(row); }

    // The row of the record with `key`; -1 when there is none.
    template <typename Key> int rowOf(const Key& key) const {
        for (qsizetype row = 0; row < m_rows.size(); ++row)
            if (recordKey(m_rows.at(row)) == key)
                return int(row);
        return -1;
    }

protected:
    // `role` of a row's record.
    virtual QVariant dataOf(const Record& record, int role) const = 0;

    // Makes the rows the store's new list.
    void follow(const QList<Record>& next) {
        replaceRows(
            m_rows, next, [](const Record& record) { return recordKey(record); },
            [](const Record& a, const Record& b) { return sameRecord(a, b); });
    }

    QList<Record> m_rows;
};
