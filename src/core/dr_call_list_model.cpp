/*
 * Serves call records as table cells and turns each new list into row signals. setRows works in a
 * fixed order: drop the rows that are gone, check that the rest kept their order, then merge the
 * new ones in; a change this cannot express becomes a full reset. The selection and the clock are
 * held apart from the rows, as an id and a time, so a new list leaves both as they were.
 */
#include "core/dr_call_list_model.h"

#include "common/public.h"
#include "core/dr_call_list_filters.h"

#include <QSize>

#include <algorithm>
#include <unordered_map>

namespace tavlin {

DrCallListModel::DrCallListModel(QObject *parent)
    : QAbstractTableModel(parent), m_now(QDateTime::currentDateTime())
{
}

int DrCallListModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int DrCallListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

DrCallItemPtr DrCallListModel::rowAt(int row) const
{
    return row >= 0 && row < int(m_rows.size()) ? m_rows[std::size_t(row)] : nullptr;
}

int DrCallListModel::rowOf(int iddrcall) const
{
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i]->iddrcall == iddrcall)
            return int(i);
    return -1;
}

DrCallListModel::StatePrefix DrCallListModel::statePrefix(const DrCallItem &item)
{
    // Unpaid is tested first: a payable call with unpaidCard 5000 and card 3000 shows as unpaid,
    // while the same amounts on a call that is not payable show as card.
    if (item.isPayableCall() && item.unpaidCard > 0)
        return StatePrefix::unpaid;
    if (item.card > 0)
        return StatePrefix::card;
    return StatePrefix::none;
}

QString DrCallListModel::cellText(const DrCallItem &item, int column, const QDateTime &now,
                                  bool selected)
{
    const auto text = [](const std::string &s) { return QString::fromStdString(s); };
    switch (column) {
    case Branch: return text(item.name);
    case OrderNo: return QString::number(item.iddrcall);
    case State:
        switch (statePrefix(item)) {
        case StatePrefix::unpaid: return QStringLiteral("미/") + item.getStateString();
        case StatePrefix::card: return QStringLiteral("카/") + item.getStateString();
        case StatePrefix::none: return item.getStateString();
        }
        return {};
    case Telno: return formatPhoneNo(text(item.telno));
    case Start: return text(item.start);
    case Dest: return text(item.dest);
    case Date: return item.getDateString();
    case Time: return item.getTimeString();
    case Elapsed: return item.getElepsedTime(now);
    case Fee: return formatNumber(0, item.fee);
    case Staff: return text(item.staffname);
    case ReceptType: return item.getReceptTypeString();
    case CallType: return item.getCallTypeString();
    case RelatedApp: return item.getRelatedProgram();
    case Arrow: return selected && item.drCall ? QStringLiteral("▲") : QStringLiteral("▼");
    default: return {};
    }
}

QVariant DrCallListModel::data(const QModelIndex &index, int role) const
{
    const DrCallItemPtr item = index.isValid() ? rowAt(index.row()) : nullptr;
    if (!item)
        return {};
    // 0 stands for no selection, so it must not match a row whose id is 0.
    const bool selected = m_selectedId != 0 && item->iddrcall == m_selectedId;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return cellText(*item, index.column(), m_now, selected);
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case IdRole:
        return item->iddrcall;
    case RowColorRole:
        if (const auto argb = item->getColor())
            return uint(*argb);
        return {};
    case StatePrefixRole:
        return int(statePrefix(*item));
    case SelectedRole:
        return selected;
    default:
        return {};
    }
}

QVariant DrCallListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    const QList<ListHeader> &headers = callListHeaders();
    // Sections past the end of the shared header list count as the arrow column, with no title and
    // a fixed width.
    const bool arrow = section >= headers.size();
    if (role == Qt::DisplayRole)
        return arrow ? QString() : headers[section].title;
    if (role == Qt::SizeHintRole)
        return QSize(arrow ? 24 : headers[section].width, 24);
    return {};
}

void DrCallListModel::resetRows(std::vector<DrCallItemPtr> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void DrCallListModel::emitRowsChanged(const std::vector<int> &sortedRows)
{
    // Joins neighbouring rows into one signal: 2, 3, 4, 7 gives 2 to 4, then 7 alone. This needs
    // ascending input.
    for (std::size_t i = 0; i < sortedRows.size();) {
        std::size_t last = i;
        while (last + 1 < sortedRows.size() && sortedRows[last + 1] == sortedRows[last] + 1)
            ++last;
        emit dataChanged(index(sortedRows[i], 0), index(sortedRows[last], ColumnCount - 1));
        i = last + 1;
    }
}

void DrCallListModel::setRows(std::vector<DrCallItemPtr> rows)
{
    // With one side empty there is nothing to match, so the rows are swapped whole; with both
    // empty no signal goes out.
    if (m_rows.empty() || rows.empty()) {
        if (!m_rows.empty() || !rows.empty())
            resetRows(std::move(rows));
        return;
    }
    std::unordered_map<int, int> newPosition;
    newPosition.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Ids repeated in one reply cannot be keyed.
        if (!newPosition.emplace(rows[i]->iddrcall, int(i)).second)
            return resetRows(std::move(rows));
    }
    const auto kept = [&](const DrCallItemPtr &row) { return newPosition.count(row->iddrcall) > 0; };

    // Removed rows, in batches from the bottom up.
    for (int i = int(m_rows.size()) - 1; i >= 0;) {
        if (kept(m_rows[std::size_t(i)])) {
            --i;
            continue;
        }
        // Going upwards leaves the indices still to be visited valid. Old ids 1, 2, 3, 4, 5
        // against new 1, 5: last is 3, i falls to 0, and rows 1 to 3 go in one batch.
        const int last = i;
        while (i >= 0 && !kept(m_rows[std::size_t(i)]))
            --i;
        beginRemoveRows({}, i + 1, last);
        m_rows.erase(m_rows.begin() + i + 1, m_rows.begin() + last + 1);
        endRemoveRows();
    }
    // Rows that changed places: the list is new.
    int previous = -1;
    for (const DrCallItemPtr &row : m_rows) {
        // Only kept rows are left, so the lookup always finds its id. Old A, B, C against new C,
        // A: B is gone, A is at 1, then C at 0 is lower, so the model resets. Nothing has been
        // moved out of rows yet, so it can still be handed over whole.
        const int at = newPosition[row->iddrcall];
        if (at < previous)
            return resetRows(std::move(rows));
        previous = at;
    }
    // New rows go in between the kept ones; the kept ones take their new values.
    std::vector<int> changed;
    std::size_t i = 0;
    for (std::size_t j = 0; j < rows.size();) {
        if (i < m_rows.size() && m_rows[i]->iddrcall == rows[j]->iddrcall) {
            // Compared before the move below empties rows[j]. The index noted stays right, since
            // later inserts land only below this row.
            if (*m_rows[i] != *rows[j])
                changed.push_back(int(i));
            m_rows[i] = std::move(rows[j]);
            ++i;
            ++j;
            continue;
        }
        // The batch runs up to the next kept row, or to the end once none is left. Kept 10, 20
        // against new 10, 11, 12, 20: at i = 1 the batch is 11 and 12, inserted as rows 1 to 2,
        // and i moves to 3, where 20 now stands.
        std::size_t end = j;
        while (end < rows.size() && (i >= m_rows.size() || rows[end]->iddrcall != m_rows[i]->iddrcall))
            ++end;
        beginInsertRows({}, int(i), int(i + (end - j) - 1));
        m_rows.insert(m_rows.begin() + std::ptrdiff_t(i), std::make_move_iterator(rows.begin() + std::ptrdiff_t(j)),
                      std::make_move_iterator(rows.begin() + std::ptrdiff_t(end)));
        endInsertRows();
        i += end - j;
        j = end;
    }
    emitRowsChanged(changed);
}

void DrCallListModel::setSelectedId(int iddrcall)
{
    if (iddrcall == m_selectedId)
        return;
    // Both the row losing the selection and the one gaining it need repainting; an id of 0 or one
    // not listed adds none. The new id is set before the signal, so a view that reads at once gets
    // the new state.
    std::vector<int> touched;
    for (int id : {m_selectedId, iddrcall})
        if (const int row = id ? rowOf(id) : -1; row >= 0)
            touched.push_back(row);
    m_selectedId = iddrcall;
    std::sort(touched.begin(), touched.end());
    emitRowsChanged(touched);
}

void DrCallListModel::setNow(const QDateTime &now)
{
    m_now = now;
    // Only the Elapsed column depends on the clock, so the other cells are not announced as
    // changed.
    if (!m_rows.empty())
        emit dataChanged(index(0, Elapsed), index(int(m_rows.size()) - 1, Elapsed),
                         {Qt::DisplayRole});
}

} // namespace tavlin
