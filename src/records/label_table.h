#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tavlin {

// The label at a code of a fixed table; the empty text for a code outside it, so a
// value the server invents never indexes past the table.
template <std::size_t N> std::string labelAt(const std::array<std::string_view, N> &table, int code)
{
    if (code < 0 || code >= static_cast<int>(N))
        return {};
    return std::string(table[static_cast<std::size_t>(code)]);
}

} // namespace tavlin
