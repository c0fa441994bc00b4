/*
 * Turns the address search's hits into rows of a one-column table. follow copies the hits and the
 * selection into a fresh row list and passes it to setRows; rowChanged decides which rows count as
 * changed.
 */
#include "scenes/editor/address_hit_model.h"

#include "app/colors.h"

namespace tavlin {

AddressHitModel::AddressHitModel(QObject *parent) : KeyedTableModel(ColumnCount, parent) {}

void AddressHitModel::follow(const AddressSearch &search)
{
    std::vector<AddressHitRow> rows;
    const auto &items = search.addressItems();
    const auto selected = search.selectedIndex();
    rows.reserve(items.size());
    // The selection is optional: with none, no row is marked; with 2, only the third is.
    for (size_t i = 0; i < items.size(); ++i)
        rows.push_back({int(i), items[i], selected && size_t(*selected) == i});
    setRows(std::move(rows));
}

QVariant AddressHitModel::cell(const AddressHitRow &row, int column, int role) const
{
    if (column != AddressColumn)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(row.item.address.toString());
    case Qt::ForegroundRole:
        return row.selected ? accentButtonTextColor : primaryTextColor;
    default:
        return {};
    }
}

// herePosition is not compared, so moving the map counts as a change only when hereVisible flips.
bool AddressHitModel::rowChanged(const AddressHitRow &before, const AddressHitRow &after) const
{
    return !(before.item.address == after.item.address) || before.item.mapOpen != after.item.mapOpen ||
           before.item.hereVisible != after.item.hereVisible || before.selected != after.selected;
}

} // namespace tavlin
