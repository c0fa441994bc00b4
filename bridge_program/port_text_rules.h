#pragma once
// Small text rules the Icon 2013 and Callmaner XE4 ports read their targets' fields with.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavlin::bridge {

inline bool contains(std::u16string_view text, std::u16string_view part)
{
    return text.find(part) != std::u16string_view::npos;
}

template <std::size_t N>
bool containsAny(std::u16string_view text, const std::array<std::u16string_view, N> &parts)
{
    for (std::u16string_view p : parts) {
        if (contains(text, p))
            return true;
    }
    return false;
}

std::u16string removeAll(std::u16string_view text, std::u16string_view what);
inline std::u16string noDashes(std::u16string_view text)
{
    return removeAll(text, u"-");
}

// An amount text that holds a number above 0.
bool positiveAmount(std::u16string_view text);

// The leading decimal integer of a text, "-" allowed in front; a text without digits is 0.
std::int64_t leadingInteger(std::u16string_view text);

std::u16string decimalText(std::int64_t value);

// Markers a target puts into a start text: the order has vias / is a consignment (탁송).
inline constexpr std::array<std::u16string_view, 5> kViaMarkers{u"경유)", u"경)", u"경유]", u"경유/", u"경유}"};
inline constexpr std::array<std::u16string_view, 5> kConsignmentMarkers{u"탁송", u"탁)", u"탁]", u"탁/", u"탁}"};

} // namespace tavlin::bridge
