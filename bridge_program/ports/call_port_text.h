#pragma once
// Text rules shared by the ports: phone formatting, place names, position scripts.

#include "startup/call_port_request.h"

#include <optional>
#include <string>
#include <string_view>

namespace tavlin::bridge {

// Removes "-" and "_" and puts dashes back by Korean area-code rules; texts of fewer than
// 7 digits come back as given.
std::u16string FormatPhone(std::u16string_view text);

// The part between the first "[" and the next "]", else the whole text; trimmed, into name.
void ExtractPlaceName(std::u16string_view text, CallPortPlace &place);

// Prefixes the name with the last word of the address when the name lacks it.
void AddressMerge(CallPortPlace &place);

inline constexpr std::size_t kScriptBufferChars = 512; // at most 511 characters of script

// Fills a set-position template: the first "%f" with coord1, the second with coord2 (fixed,
// six decimals, "." point, no locale), then "%s" with the name when one is given; "%%" is a
// literal percent. Any other directive, directives out of that order, or a result longer
// than 511 characters gives nothing. The template is never handed to printf.
std::optional<std::u16string> formatSetScript(std::u16string_view tmpl, double coord1, double coord2,
                                              std::optional<std::u16string_view> name = std::nullopt);

// Reads a get-position answer: split at ( ) [ ] , blank and tab, exactly two decimal pieces
// of at most 31 characters. With stripLabels, a piece holding ":" after its first character
// keeps only what follows the first ":" (answers like "(lat:37.5,lng:127.0)").
struct Position {
    double coord1 = 0;
    double coord2 = 0;
};
std::optional<Position> parseScriptAnswer(std::u16string_view answer, bool stripLabels = false);

// ASCII/UTF-8 conversions for messages and logs.
std::string toUtf8(std::u16string_view text);
std::u16string fromUtf8(std::string_view text);

} // namespace tavlin::bridge
