#pragma once

#include "core/kit/keyed_table_model.h"
#include "scenes/editor/address_search.h"

namespace tavlin {

// One hit as the list shows it; hits are keyed by their place in the list.
struct AddressHitRow final
{
    int index = 0;
    AddressItem item;
    bool selected = false;
};

// The address search's hit list as a model: patched from the search after each change, so
// only the hits that changed are redrawn.
class AddressHitModel final : public KeyedTableModel<AddressHitRow, int>
{
public:
    enum Column { AddressColumn, ColumnCount };

    explicit AddressHitModel(QObject *parent = nullptr);

    // The search's hits and selection, now.
    void follow(const AddressSearch &search);

protected:
    int keyOf(const AddressHitRow &row) const override { return row.index; }
    QVariant cell(const AddressHitRow &row, int column, int role) const override;
    bool rowChanged(const AddressHitRow &before, const AddressHitRow &after) const override;
};

} // namespace tavlin
