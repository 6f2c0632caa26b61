#include "ui/models/RecordListModel.h"

void RecordListModel::refreshRows(const std::function<bool(int row)>& changed, const QList<int>& roles) {
    const int count = rowCount();
    for (int first = 0; first < count; ++first) {
        if (!changed(first))
            continue;
        int last = first;
        while (last + 1 < count && changed(last + 1))
            ++last;
        Q_EMIT dataChanged(index(first), index(last), roles);
        first = last;
    }
}
