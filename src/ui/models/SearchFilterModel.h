#pragma once

#include <QList>
#include <QSortFilterProxyModel>

// The rows of a source model whose text in one of `roles` contains the query, case-insensitively, in source
// order. The query is used as typed (not trimmed); an empty query keeps every row.
class SearchFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    SearchFilterModel(const QList<int>& roles, QObject* parent = nullptr);

    QString query() const { return m_query; }
    void setQuery(const QString& query);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QList<int> m_roles;
    QString m_query;
};
