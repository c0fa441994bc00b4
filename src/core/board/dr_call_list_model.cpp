/*
 * Turns call rows into what the table view draws: cell texts, row colour, state prefix and
 * selected flag, plus header titles and widths. The keyed base class hands a row to cell(), which
 * answers by role and leaves the wording to cellText(). Two values besides the rows shape a cell,
 * the selected id and a stored clock; their setters store the new value first and then announce
 * the cells it touches.
 */
#include "core/board/dr_call_list_model.h"

#include "common/public.h"
#include "core/board/dr_call_list_filters.h"
#include "core/screen_base/wall_clock.h"

#include <QSize>

#include <algorithm>

namespace tavlin {

DrCallListModel::DrCallListModel(QObject *parent)
    : KeyedTableModel(ColumnCount, parent), m_now(wallNow())
{
}

DrCallListModel::StatePrefix DrCallListModel::statePrefix(const DrCallItem &item)
{
    // Unpaid is tested before card, so a payable call with card 30000 and unpaidCard 10000 gives
    // unpaid; once unpaidCard is 0 the same call gives card.
    if (item.isPayableCall() && item.unpaidCard > 0)
        return StatePrefix::unpaid;
    if (item.card > 0)
        return StatePrefix::card;
    return StatePrefix::none;
}

QString DrCallListModel::cellText(const DrCallItem &item, int column, const QDateTime &now,
                                  bool selected)
{
    const auto text = [](std::string_view s) { return QString::fromUtf8(s); };
    switch (column) {
    case Branch: return text(item.name());
    case OrderNo: return QString::number(item.iddrcall);
    case State:
        switch (statePrefix(item)) {
        case StatePrefix::unpaid: return QStringLiteral("미/") + item.getStateString();
        case StatePrefix::card: return QStringLiteral("카/") + item.getStateString();
        case StatePrefix::none: return item.getStateString();
        }
        // Stops a value outside the enum from falling through into the Telno case.
        return {};
    case Telno: return formatPhoneNo(text(item.telno()));
    case Start: return text(item.start());
    case Dest: return text(item.dest());
    case Date: return item.getDateString();
    case Time: return item.getTimeString();
    case Elapsed: return item.getElepsedTime(now);
    case Fee: return formatNumber(0, item.fee);
    case Staff: return text(item.staffname());
    case ReceptType: return item.getReceptTypeString();
    case CallType: return item.getCallTypeString();
    case RelatedApp: return item.getRelatedProgram();
    case Arrow: return selected && item.drCall ? QStringLiteral("▲") : QStringLiteral("▼");
    default: return {};
    }
}

QVariant DrCallListModel::cell(const DrCallItemPtr &item, int column, int role) const
{
    // Id 0 means no selection, so a row whose iddrcall is 0 is not drawn as selected.
    const bool selected = m_selectedId != 0 && item->iddrcall == m_selectedId;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return cellText(*item, column, m_now, selected);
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
    // Arrow, section 14, lies past the 14 listed headers; without this test headers[section] would
    // read beyond the list.
    const bool arrow = section >= headers.size();
    if (role == Qt::DisplayRole)
        return arrow ? QString() : headers[section].title;
    if (role == Qt::SizeHintRole)
        return QSize(arrow ? 24 : headers[section].width, 24);
    return {};
}

void DrCallListModel::rowsTouched(std::vector<int> rows)
{
    // Sorting lets neighbouring rows share one signal: {7, 3, 4} is announced as 3 to 4, then 7.
    std::sort(rows.begin(), rows.end());
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t last = i;
        while (last + 1 < rows.size() && rows[last + 1] == rows[last] + 1)
            ++last;
        emit dataChanged(index(rows[i], 0), index(rows[last], ColumnCount - 1));
        i = last + 1;
    }
}

void DrCallListModel::setSelectedId(int iddrcall)
{
    if (iddrcall == m_selectedId)
        return;
    // Both the row losing the selection and the one gaining it need a repaint; an id of 0 or one
    // without a row adds nothing.
    std::vector<int> touched;
    for (int id : {m_selectedId, iddrcall})
        if (const int row = id ? rowOf(id) : -1; row >= 0)
            touched.push_back(row);
    m_selectedId = iddrcall;
    rowsTouched(std::move(touched));
}

void DrCallListModel::setNow(const QDateTime &now)
{
    m_now = now;
    // With no rows the last index would be row -1, hence the guard. Elapsed is the one column
    // whose text reads the clock.
    if (rowCount() > 0)
        emit dataChanged(index(0, Elapsed), index(rowCount() - 1, Elapsed), {Qt::DisplayRole});
}

} // namespace tavlin
