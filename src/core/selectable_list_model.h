#pragma once

#include "core/keyed_table_model.h"

#include <optional>

namespace tavlin {

// A keyed list with one selected row, kept by key so it survives a reload that still lists
// it. The selection is remembered apart from whether it is drawn: a screen may keep acting
// on the selected row while showing no highlight (a list reload draws every row afresh).
//
//     class NoticeModel final : public SelectableListModel<Notice, int> { ... };
//     m_model.select(idnotice);              // remembered and drawn
//     m_model.setSelectionShown(false);      // remembered, not drawn
//     if (!m_model.keepSelectionListed()) closeEditPanel();  // after setRows
template <class Row, class Key> class SelectableListModel : public KeyedTableModel<Row, Key>
{
public:
    using KeyedTableModel<Row, Key>::KeyedTableModel;

    std::optional<Key> selectedId() const { return m_selected; }
    bool selectionShown() const { return m_selected && m_shown; }
    // The row of key, or none.
    const Row *find(const Key &key) const
    {
        const int at = this->rowOf(key);
        return at < 0 ? nullptr : &this->rowAt(at);
    }
    const Row *selectedRow() const { return m_selected ? find(*m_selected) : nullptr; }

    // Selects and draws the row of key; none (or a key not listed) clears the selection.
    void select(std::optional<Key> key)
    {
        if (key && this->rowOf(*key) < 0)
            key.reset();
        const auto before = m_selected;
        const bool shownBefore = selectionShown();
        m_selected = key;
        m_shown = key.has_value();
        if (before != m_selected || shownBefore != selectionShown()) {
            redraw(before);
            redraw(m_selected);
        }
    }
    void setSelectionShown(bool shown)
    {
        if (m_shown == shown)
            return;
        m_shown = shown;
        redraw(m_selected);
    }
    // After a reload: false, with the selection cleared, when the selected row is gone.
    bool keepSelectionListed()
    {
        if (!m_selected || this->rowOf(*m_selected) >= 0)
            return true;
        m_selected.reset();
        return false;
    }

protected:
    // Whether row is the selected one and drawn so.
    bool isDrawnSelected(const Row &row) const { return selectionShown() && this->keyOf(row) == *m_selected; }

private:
    void redraw(std::optional<Key> key)
    {
        const int at = key ? this->rowOf(*key) : -1;
        if (at >= 0)
            emit this->dataChanged(this->index(at, 0), this->index(at, this->columnCount() - 1));
    }

    std::optional<Key> m_selected;
    bool m_shown = false;
};

} // namespace tavlin
