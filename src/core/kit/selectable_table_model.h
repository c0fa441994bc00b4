#pragma once

#include "common/expected.h"
#include "core/kit/keyed_table_model.h"
#include "records/json_rules.h"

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

    // After a reload: false, with the selection cleared, when the selected row is gone.
    bool keepSelectionListed()
    {
        const auto id = selectedId();
        if (!id || listed(*id))
            return true;
        select(std::nullopt);
        return false;
    }
};

// A management list (staff, drivers, notices, suggestions) in the order of the last list
// reply, at most one row selected, kept by id so a reload that still lists it keeps it. The
// selection is remembered apart from whether it is drawn: a screen may keep acting on the
// selected row while showing no highlight (a tap on it again, a reload drawn afresh).
//
//     m_model.select(idnotice);              // remembered and drawn
//     m_model.setSelectionShown(false);      // remembered, not drawn
//     if (!m_model.keepSelectionListed()) closeEditPanel();  // after setRows
template <class Row> class SelectableTableModel : public KeyedTableModel<Row, int>, public RowSelection
{
public:
    using KeyedTableModel<Row, int>::KeyedTableModel;

    std::optional<int> selectedId() const override { return this->selectedKey(); }
    // Selects and draws the row of id; none (or an id not listed) clears the selection.
    void select(std::optional<int> id) override
    {
        const bool shownBefore = selectionShown();
        m_shown = true;
        const auto before = this->selectedKey();
        this->selectKey(id);
        if (before == this->selectedKey() && shownBefore != selectionShown())
            this->redrawKey(this->selectedKey());
    }
    bool listed(int id) const override { return this->rowOf(id) >= 0; }
    // The row of id, or null.
    const Row *find(int id) const
    {
        const int at = this->rowOf(id);
        return at < 0 ? nullptr : &this->rowAt(at);
    }
    const Row *selectedRow() const { return selectedId() ? find(*selectedId()) : nullptr; }

    bool selectionShown() const { return this->selectedKey() && m_shown; }
    void setSelectionShown(bool shown)
    {
        if (m_shown == shown)
            return;
        m_shown = shown;
        this->redrawKey(this->selectedKey());
    }

protected:
    // Whether row is the selected one and drawn so.
    bool isDrawnSelected(const Row &row) const { return m_shown && this->isSelected(row); }

private:
    bool m_shown = true;
};

} // namespace tavlin
