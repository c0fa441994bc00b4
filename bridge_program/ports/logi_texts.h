#pragma once
// Text rules the two Logi ports share: the map page's URL query, the DID display, amounts and
// the payment decision. Pure functions, no windows.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tavlin::bridge {

// Keys of the map page's query in the order start X/Y, destination X/Y, via 1 to 3 X/Y.
// Logi's X is a place's coord2 and its Y the coord1.
enum LogiMapKey { kStartX, kStartY, kDestX, kDestY, kVia1X, kVia1Y, kVia2X, kVia2Y, kVia3X, kVia3Y,
                  kLogiMapKeyCount };

using LogiMapValues = std::array<std::optional<double>, kLogiMapKeyCount>;

// Reads the position keys out of the map page's URL: 0, 97 (no query) or 98 (a start or
// destination key missing). Values found are set also when the result is 98.
int ParseLogiMapQuery(std::u16string_view url, LogiMapValues &values);

// Reads a decimal number as Logi's map writes it: leading blanks skipped, reading stops at the
// first character that cannot continue the number, 0 when there is none.
double LogiLeadingNumber(std::u16string_view text);

// The leading decimal integer of an amount text (0 without digits), saturated to the int range.
long long LogiAmountValue(std::u16string_view text);

// An amount as Logi shows it, made comparable: trimmed, without thousands separators.
std::u16string LogiPlainAmount(std::u16string_view text);

// True when the text is not empty and its value is above 0.
bool LogiAmountAbove0(std::u16string_view text);

struct LogiDid final
{
    std::u16string label;
    std::u16string did;
};

// Reads the DID display ("label (0-2-3)"): nullopt when no "(" is followed by a ")".
std::optional<LogiDid> ParseLogiDidDisplay(std::u16string_view text);

enum class LogiPayStep { Keep, SelectDeferred, Refuse65, Refuse77 };

// What the write does with the payment combo for the order's payment kind and amounts.
LogiPayStep DecideLogiPayment(int payKind, std::u16string_view feeDeferred,
                              std::u16string_view feeMileage, std::u16string_view feeCard);

} // namespace tavlin::bridge
