#include "ui/models/SearchFilterModel.h"

SearchFilterModel::SearchFilterModel(const QList<int>& roles, QObject* parent)
    : QSortFilterProxyModel(parent), m_roles(roles) {
    setDynamicSortFilter(true);
}

void SearchFilterModel::setQuery(const QString& query) {
    if (query == m_query)
        return;
    m_query = query;
    invalidateRowsFilter();
}

bool SearchFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    if (m_query.isEmpty())
        return true;
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    for (const int role : m_roles)
        if (index.data(role).toString().contains(m_query, Qt::CaseInsensitive))
            return true;
    return false;
}
