/*
 * Reads a comma-separated number text into a row that can be rearranged, and writes it back. The
 * first bad or repeated piece drops the numbers read so far and locks the row, after which moves
 * are refused and the original text is written out. A move changes the entries but not the stored
 * text, which still counts in equality: a row read from "3, 2" writes "3,2" yet differs from
 * of({3, 2}).
 */
#include "core/app_service/chip_order.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <set>

namespace tavlin {

namespace {

std::string_view trimmed(std::string_view s)
{
    constexpr std::string_view blanks = " \t\r\n\v\f";
    const auto first = s.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

// A leading plus is dropped by hand because from_chars does not accept one. The piece must be used
// up to its end: "12a", an empty piece and a number too large for int all give nothing.
std::optional<int> wholeNumber(std::string_view piece)
{
    if (!piece.empty() && piece.front() == '+')
        piece.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    if (piece.empty() || error != std::errc() || end != piece.data() + piece.size())
        return std::nullopt;
    return value;
}

} // namespace

ChipOrder ChipOrder::of(std::vector<int> entries)
{
    ChipOrder order;
    order.m_entries = std::move(entries);
    order.m_storedText = order.toText();
    return order;
}

ChipOrder ChipOrder::fromText(std::string_view text)
{
    ChipOrder order;
    order.m_storedText = std::string(text);
    if (trimmed(text).empty())
        return order;
    std::set<int> seen;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        // On the last piece comma is npos, and substr cuts the huge count down to what is left.
        // "3," ends in an empty piece, so that row becomes read-only.
        const auto number = wholeNumber(trimmed(text.substr(start, comma - start)));
        if (!number || !seen.insert(*number).second) {
            order.m_entries.clear();
            order.m_readOnly = true;
            return order;
        }
        order.m_entries.push_back(*number);
        if (comma == std::string_view::npos)
            return order;
        start = comma + 1;
    }
}

std::string ChipOrder::toText() const
{
    if (m_readOnly)
        return m_storedText;
    std::string text;
    for (const int entry : m_entries) {
        if (!text.empty())
            text += ',';
        text += std::to_string(entry);
    }
    return text;
}

bool ChipOrder::move(int oldIndex, int dropPosition)
{
    const int size = static_cast<int>(m_entries.size());
    if (m_readOnly || oldIndex < 0 || oldIndex >= size || dropPosition < 0 || dropPosition > size)
        return false;
    // Taking the chip out shifts the gaps after it left by one. In 3,2,1,0, move(0, 2) inserts at
    // index 1 and gives 2,3,1,0.
    int target = dropPosition;
    if (oldIndex < target)
        --target;
    if (target == oldIndex)
        return false;
    const int entry = m_entries[static_cast<std::size_t>(oldIndex)];
    m_entries.erase(m_entries.begin() + oldIndex);
    m_entries.insert(m_entries.begin() + target, entry);
    return true;
}

int ChipOrder::step(int index, int by)
{
    const int target = index + by;
    // Right by one is the gap after the right neighbour.
    if (by == 0 || !move(index, by > 0 ? target + 1 : target))
        return -1;
    return target;
}

QString chipOrderReadOnlyNote(const ChipOrder &order)
{
    return QStringLiteral("저장된 순서 \"%1\"를 읽을 수 없어 변경할 수 없습니다. 저장하면 그대로 유지됩니다.")
        .arg(QString::fromStdString(order.storedText()));
}

} // namespace tavlin
