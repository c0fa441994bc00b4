#pragma once

#include <vector>

#include <QAbstractTableModel>
#include <QDateTime>

#include "models/model_dr_call_item.h"

namespace tavlin {

// The rows the board shows, keyed by iddrcall and patched from a diff: a new list removes
// the rows that are gone, inserts the new ones and marks the changed ones, so the view
// keeps its scroll position and repaints only what changed. Cell texts are made when the
// view asks for them.
class DrCallListModel final : public QAbstractTableModel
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
        SelectedRole,
    };
    enum class StatePrefix { none, unpaid, card };

    explicit DrCallListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    void setRows(std::vector<DrCallItemPtr> rows);
    const std::vector<DrCallItemPtr> &rows() const { return m_rows; }
    DrCallItemPtr rowAt(int row) const;
    int rowOf(int iddrcall) const;

    // The selected row is drawn framed, with its arrow up once its call is loaded.
    void setSelectedId(int iddrcall);
    // The clock of the "경과" cells.
    void setNow(const QDateTime &now);

    static QString cellText(const DrCallItem &item, int column, const QDateTime &now,
                            bool selected);
    static StatePrefix statePrefix(const DrCallItem &item);

private:
    void resetRows(std::vector<DrCallItemPtr> rows);
    void emitRowsChanged(const std::vector<int> &sortedRows);

    std::vector<DrCallItemPtr> m_rows;
    int m_selectedId = 0;
    QDateTime m_now;
};

} // namespace tavlin
