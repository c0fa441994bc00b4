#pragma once

#include "common/expected.h"
#include "core/keyed_table_model.h"
#include "models/json_rules.h"

#include <optional>
#include <string>
#include <vector>

namespace tavlin {

// The rows of a list reply's "data": null is no rows, a list is read row by row (a row that
// does not read fails the whole list), anything else fails.
//
//     readListData(data, "driver list", [id](json::Element e) { return Driver2::fromJson(id, e); })
template <class ReadRow>
auto readListData(json::Element data, const char *what, ReadRow &&readRow)
    -> Expected<std::vector<typename decltype(readRow(std::declval<json::Element>()))::value_type>>
{
    using Rows = std::vector<typename decltype(readRow(std::declval<json::Element>()))::value_type>;
    if (data.is_null())
        return Rows();
    json::Array list;
    if (data.get_array().get(list) != simdjson::SUCCESS)
        return Expected<Rows>::failure(std::string(what) + ": not a list");
    return json::readList(list, readRow);
}

// The one selected row of a list keyed by an int id, as the management controllers see it.
class RowSelection
{
public:
    virtual ~RowSelection() = default;
    virtual std::optional<int> selectedId() const = 0;
    // Selects the row of id (nothing for none or an id not listed).
    virtual void select(std::optional<int> id) = 0;
    virtual bool listed(int id) const = 0;
};

// A register's rows (staff, drivers, ...) in the order of the last list reply, at most one of
// them selected: the keyed model's selection, seen as a RowSelection.
template <class Row> class SelectableTableModel : public KeyedTableModel<Row, int>, public RowSelection
{
public:
    using KeyedTableModel<Row, int>::KeyedTableModel;

    std::optional<int> selectedId() const override { return this->selectedKey(); }
    void select(std::optional<int> id) override { this->selectKey(id); }
    bool listed(int id) const override { return this->rowOf(id) >= 0; }
    // The row of id, or null.
    const Row *find(int id) const
    {
        const int at = this->rowOf(id);
        return at < 0 ? nullptr : &this->rowAt(at);
    }

protected:
    // Repaints the row of id, if listed.
    void redraw(std::optional<int> id)
    {
        const int at = id ? this->rowOf(*id) : -1;
        if (at >= 0)
            emit this->dataChanged(this->index(at, 0), this->index(at, this->columnCount() - 1));
    }
};

} // namespace tavlin
