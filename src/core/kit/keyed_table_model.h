#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QSortFilterProxyModel>

#include <concepts>
#include <functional>
#include <optional>
#include <vector>

namespace tavlin {

// The list pattern every screen follows: rows keyed by id in a table model, patched from
// the new list of a reply (one dataChanged per changed row, batched inserts and removals,
// moves for reordered rows) so views keep their selection and scroll position. A screen
// derives one model per list:
//
//     class NoticeListModel final : public KeyedTableModel<Notice, int> {
//     public:
//         enum Column { Title, Date, ColumnCount };
//         NoticeListModel() : KeyedTableModel(ColumnCount) {}
//     protected:
//         int keyOf(const Notice &n) const override { return n.idnotice; }
//         QVariant cell(const Notice &n, int column, int role) const override;
//     };
//     m_model.setRows(std::move(notices));   // after each reply
//
// Filters go in a RowFilterProxy; colours and badges in a RowDelegate (app/kit/list_view.h).
template <class Row, class Key> class KeyedTableModel : public QAbstractTableModel
{
public:
    explicit KeyedTableModel(int columnCount, QObject *parent = nullptr)
        : QAbstractTableModel(parent), m_columnCount(columnCount)
    {
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : m_columnCount;
    }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid))
            return {};
        return cell(m_rows[size_t(index.row())], index.column(), role);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return columnTitle(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

    const std::vector<Row> &rows() const { return m_rows; }
    const Row &rowAt(int row) const { return m_rows[size_t(row)]; }
    // The row of key, or -1.
    int rowOf(const Key &key) const
    {
        for (size_t i = 0; i < m_rows.size(); ++i)
            if (keyOf(m_rows[i]) == key)
                return int(i);
        return -1;
    }

    // Makes the model hold `rows`, in their order, by the fewest changes.
    void setRows(std::vector<Row> rows)
    {
        QHash<Key, int> wanted;
        for (size_t i = 0; i < rows.size(); ++i)
            wanted.insert(keyOf(rows[i]), int(i));
        removeMissing(wanted);
        int i = 0;
        while (i < int(rows.size())) {
            const Key key = keyOf(rows[size_t(i)]);
            const int at = findFrom(key, i);
            if (at < 0) {
                i = insertRun(rows, i);
                continue;
            }
            if (at != i) {
                beginMoveRows({}, at, at, {}, i);
                Row moved = std::move(m_rows[size_t(at)]);
                m_rows.erase(m_rows.begin() + at);
                m_rows.insert(m_rows.begin() + i, std::move(moved));
                endMoveRows();
            }
            if (rowChanged(m_rows[size_t(i)], rows[size_t(i)])) {
                m_rows[size_t(i)] = std::move(rows[size_t(i)]);
                emit dataChanged(index(i, 0), index(i, m_columnCount - 1));
            }
            ++i;
        }
    }

    // The one selected (highlighted) row, by key, or none. A new list keeps the key as it
    // is; whoever reloads decides what a key no longer listed means (selectKey(selectedKey())
    // drops it).
    std::optional<Key> selectedKey() const { return m_selected; }
    bool isSelected(const Row &row) const { return m_selected && keyOf(row) == *m_selected; }
    // Selects the row of key (none for nothing or a key not listed); both rows are redrawn.
    void selectKey(std::optional<Key> key)
    {
        if (key && rowOf(*key) < 0)
            key.reset();
        if (key == m_selected)
            return;
        const std::optional<Key> before = m_selected;
        m_selected = key;
        redrawKey(before);
        redrawKey(m_selected);
    }

    // Replaces one row in place (a reply about a single row); false when its key is absent.
    bool patchRow(Row row)
    {
        const int at = rowOf(keyOf(row));
        if (at < 0)
            return false;
        if (rowChanged(m_rows[size_t(at)], row)) {
            m_rows[size_t(at)] = std::move(row);
            emit dataChanged(index(at, 0), index(at, m_columnCount - 1));
        }
        return true;
    }

protected:
    // Repaints the row of key, if listed.
    void redrawKey(const std::optional<Key> &key)
    {
        const int at = key ? rowOf(*key) : -1;
        if (at >= 0)
            emit dataChanged(index(at, 0), index(at, m_columnCount - 1));
    }

    virtual Key keyOf(const Row &row) const = 0;
    virtual QVariant cell(const Row &row, int column, int role) const = 0;
    virtual QVariant columnTitle(int) const { return {}; }
    // Whether a row with the same key needs redrawing.
    virtual bool rowChanged(const Row &before, const Row &after) const
    {
        if constexpr (std::equality_comparable<Row>)
            return !(before == after);
        else
            return true;
    }

private:
    int findFrom(const Key &key, int from) const
    {
        for (size_t i = size_t(from); i < m_rows.size(); ++i)
            if (keyOf(m_rows[i]) == key)
                return int(i);
        return -1;
    }

    // Runs of rows no longer wanted, removed from the bottom up, one signal per run.
    void removeMissing(const QHash<Key, int> &wanted)
    {
        int last = int(m_rows.size()) - 1;
        while (last >= 0) {
            if (wanted.contains(keyOf(m_rows[size_t(last)]))) {
                --last;
                continue;
            }
            int first = last;
            while (first > 0 && !wanted.contains(keyOf(m_rows[size_t(first - 1)])))
                --first;
            beginRemoveRows({}, first, last);
            m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
            endRemoveRows();
            last = first - 1;
        }
    }

    // The run of new rows starting at `at`, inserted with one signal; returns its end.
    int insertRun(std::vector<Row> &rows, int at)
    {
        int end = at;
        while (end < int(rows.size()) && findFrom(keyOf(rows[size_t(end)]), at) < 0)
            ++end;
        beginInsertRows({}, at, end - 1);
        m_rows.insert(m_rows.begin() + at, std::make_move_iterator(rows.begin() + at),
                      std::make_move_iterator(rows.begin() + end));
        endInsertRows();
        return end;
    }

    int m_columnCount;
    std::vector<Row> m_rows;
    std::optional<Key> m_selected;
};

// A filter over a list model: rows pass while `accepts` (a source row) says so. Call
// refilter() when the filter's inputs change.
class RowFilterProxy final : public QSortFilterProxyModel
{
public:
    using Accepts = std::function<bool(int sourceRow)>;

    explicit RowFilterProxy(QObject *parent = nullptr) : QSortFilterProxyModel(parent) {}

    void setAccepts(Accepts accepts)
    {
        m_accepts = std::move(accepts);
        refilter();
    }
    void refilter() { invalidateFilter(); }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &) const override
    {
        return !m_accepts || m_accepts(sourceRow);
    }

private:
    Accepts m_accepts;
};

} // namespace tavlin
