#pragma once
// Small rules the Icon 2013 and Callmaner XE4 ports read and fill their targets' fields with.

#include "startup/call_port_request.h"
#include "window_system/window_system.h"

#include <array>
#include <cstdint>
#include <optional>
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
// The decimal digits of a text, in order (a number as a target shows it, dashed or not).
std::u16string digitsOf(std::u16string_view text);
// True when the digits of `shown` hold the digits of `number`.
bool showsNumber(std::u16string_view shown, std::u16string_view number);

// An amount as a target shows it ("25,000 "): trimmed, the commas taken out.
std::u16string amountShown(std::u16string_view text);

// Takes an amount field's text into `out` (cut to `capacity`): 0, or `code` with the text as
// the message when it holds a negative number.
int takeAmount(std::u16string_view shown, char16_t *out, std::size_t capacity, int code, std::u16string &message);

// Reads the via rows a start text marks, in order, until a row with an empty name: the name
// and address fields' texts trimmed, the name standing in for an empty address, then `merge`.
// Returns how many vias were read.
int readVias(WindowSystem &ws, const std::array<std::pair<Hwnd, Hwnd>, 3> &fields,
             const std::array<CallPortPlace *, 3> &places, void (*merge)(CallPortPlace &));

// An amount text that holds a number above 0.
bool positiveAmount(std::u16string_view text);

// The leading decimal integer of a text, "-" allowed in front; a text without digits is 0.
std::int64_t leadingInteger(std::u16string_view text);

std::u16string decimalText(std::int64_t value);

// The text a memo field should get so that it holds `memo` after what it shows already
// (joined with ", "); nothing when it holds the memo already.
std::optional<std::u16string> memoJoined(std::u16string_view shown, std::u16string_view memo);

// A DID as a target shows it, a label and then the number between two brackets: the text
// trimmed and without dashes, split at the last `open` and the last `close`; nothing when
// there is no `open` with a `close` after it. Both parts come back trimmed.
struct DidParts {
    std::u16string label;
    std::u16string number;
};
std::optional<DidParts> splitDid(std::u16string_view shown, char16_t open, char16_t close);

// A start or destination text as the target shows it: the whole text trimmed is the address,
// the bracketed part the name. False for an empty text.
bool takePlaceText(std::u16string_view text, CallPortPlace &place);

// The button of a final action (RegType 1 close, 2 register, 3 hold, 4 inquiry); null for
// any other value, which leaves the order window open.
Hwnd finalActionButton(std::int32_t regType, Hwnd close, Hwnd reg, Hwnd hold, Hwnd inquiry);

// Markers a target puts into a start text: the order has vias / is a consignment (탁송).
inline constexpr std::array<std::u16string_view, 5> kViaMarkers{u"경유)", u"경)", u"경유]", u"경유/", u"경유}"};
inline constexpr std::array<std::u16string_view, 5> kConsignmentMarkers{u"탁송", u"탁)", u"탁]", u"탁/", u"탁}"};

} // namespace tavlin::bridge
