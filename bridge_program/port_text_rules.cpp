/*
 * Cuts substrings out of UTF-16 texts and converts between such texts and whole numbers;
 * unreadable input counts as 0 or as not positive, not as an error.
 */
#include "port_text_rules.h"

#include "call_port_request.h"

namespace tavlin::bridge {

std::u16string removeAll(std::u16string_view text, std::u16string_view what)
{
    std::u16string out(text);
    // An empty pattern matches everywhere and erases nothing, so the loop would never end.
    if (what.empty())
        return out;
    // The search goes on from the cut, not the start: removing "ab" from "aabb" leaves "ab".
    for (std::size_t at = out.find(what); at != std::u16string::npos; at = out.find(what, at))
        out.erase(at, what.size());
    return out;
}

std::int64_t leadingInteger(std::u16string_view text)
{
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == u'-';
    if (negative)
        ++i;
    std::int64_t value = 0;
    // Past 18 digits the value stops growing: amounts never get near it.
    for (int digits = 0; i < text.size() && text[i] >= u'0' && text[i] <= u'9' && digits < 18; ++i, ++digits)
        value = value * 10 + (text[i] - u'0');
    return negative ? -value : value;
}

bool positiveAmount(std::u16string_view text)
{
    return amountValue(text).value_or(0) > 0;
}

std::u16string decimalText(std::int64_t value)
{
    const std::string s = std::to_string(value);
    return std::u16string(s.begin(), s.end());
}

} // namespace tavlin::bridge
