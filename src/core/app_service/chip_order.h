#pragma once

#include <QString>

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace tavlin {

// The order of a row of chips stored as numbers joined by "," ("3,2,1,0"). The row only
// reorders: it never adds or drops a number, and each number names its chip, so a stored
// text with a piece that is not a whole number or with a number given twice cannot be
// shown as chips. Such a row is read-only and gives its stored text back unchanged.
class ChipOrder final
{
public:
    ChipOrder() = default;
    static ChipOrder of(std::vector<int> entries);
    // Split at ",", each piece trimmed and read as a whole number, in text order; an empty
    // (or blank) text is a row without chips.
    static ChipOrder fromText(std::string_view text);

    const std::vector<int> &entries() const { return m_entries; }
    bool isReadOnly() const { return m_readOnly; }
    // The text as read (for the read-only row's note).
    const std::string &storedText() const { return m_storedText; }
    // The numbers joined by "," with no blanks; the stored text for a read-only row.
    std::string toText() const;

    // Takes the chip at oldIndex out and puts it into the gap dropPosition, gaps counted in
    // the row as it was before (0 before the first chip, size() after the last). False when
    // nothing moved: read-only, an index out of range, or a drop beside the chip itself.
    bool move(int oldIndex, int dropPosition);
    // One place left (step -1) or right (+1), as the keyboard moves a chip; the chip's new
    // index, or -1 when it cannot go that way.
    int step(int index, int by);

    bool operator==(const ChipOrder &) const = default;

private:
    std::vector<int> m_entries;
    bool m_readOnly = false;
    std::string m_storedText;
};

// A chip's label: the table's name for its number, or the number itself for one the
// table does not know (a newer app's type stays visible and keeps its place).
template <std::size_t N>
QString chipLabel(const std::array<std::string_view, N> &table, int code)
{
    if (code < 0 || code >= static_cast<int>(N))
        return QString::number(code);
    const std::string_view name = table[static_cast<std::size_t>(code)];
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

// The note under a row whose stored order cannot be shown as chips.
QString chipOrderReadOnlyNote(const ChipOrder &order);

} // namespace tavlin
