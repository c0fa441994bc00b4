#pragma once

#include <vector>

#include <QDateTime>

#include "core/kit/keyed_table_model.h"
#include "core/kit/list_roles.h"
#include "records/call/dr_call_item.h"

namespace tavlin {

// The rows the board shows, keyed by iddrcall and patched from a diff, so the view keeps
// its scroll position and repaints only what changed. Cell texts are made when the view
// asks for them.
class DrCallListModel final : public KeyedTableModel<DrCallItemPtr, int>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DrCallListModel)

public:
    enum Column {
        Branch,
        OrderNo,
        State,
        Telno,
        Start,
        Dest,
        Date,
        Time,
        Elapsed,
        Fee,
        Staff,
        ReceptType,
        CallType,
        RelatedApp,
        Arrow,
        ColumnCount
    };
    enum Role {
        IdRole = Qt::UserRole + 1,
        // ARGB of the row (uint), or nothing for the theme's darkCircleColor.
        RowColorRole,
        // StatePrefix of the "상태" cell.
        StatePrefixRole,
        // The list keys read the selected row where every list of the app keeps it.
        SelectedRole = SelectedRowRole,
    };
    enum class StatePrefix { none, unpaid, card };

    explicit DrCallListModel(QObject *parent = nullptr);

    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The selected row is drawn framed, with its arrow up once its call is loaded.
    void setSelectedId(int iddrcall);
    // The clock of the "경과" cells.
    void setNow(const QDateTime &now);

    static QString cellText(const DrCallItem &item, int column, const QDateTime &now,
                            bool selected);
    static StatePrefix statePrefix(const DrCallItem &item);

protected:
    int keyOf(const DrCallItemPtr &row) const override { return row->iddrcall; }
    QVariant cell(const DrCallItemPtr &row, int column, int role) const override;
    // A row the reply repeats keeps its object; a new object counts when its values changed.
    bool rowChanged(const DrCallItemPtr &before, const DrCallItemPtr &after) const override
    {
        return before != after && *before != *after;
    }

private:
    void rowsTouched(std::vector<int> rows);

    int m_selectedId = 0;
    QDateTime m_now;
};

} // namespace tavlin
