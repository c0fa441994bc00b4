/*
 * Turns the texts shown in order fields into values and builds the texts to write back. The
 * amount, DID and number helpers rest on removeAll, digitsOf and leadingInteger, which work on
 * plain strings; only readVias touches windows.
 */
#include "ports/port_text_rules.h"

#include "startup/call_port_request.h"
#include "ports/call_port_text.h"
#include "window_system/window_find.h"

namespace tavlin::bridge {

std::u16string amountShown(std::u16string_view text)
{
    return removeAll(trimmed(text), u",");
}

int takeAmount(std::u16string_view shown, char16_t *out, std::size_t capacity, int code, std::u16string &message)
{
    const std::u16string amount = amountShown(shown);
    // The field is written before the sign check, so it is filled even when `code` is returned.
    // For "-25,000 " it gets "-25000", while the message keeps the text as shown.
    writeFieldText(out, capacity, amount);
    if (leadingInteger(amount) < 0) {
        message = shown;
        return code;
    }
    return result::kSuccess;
}

int readVias(WindowSystem &ws, const std::array<std::pair<Hwnd, Hwnd>, 3> &fields,
             const std::array<CallPortPlace *, 3> &places, void (*merge)(CallPortPlace &))
{
    int count = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::u16string name = trimmed(readText(ws, fields[i].first));
        // A blank name ends the list, so rows after a gap are not read.
        if (name.empty())
            break;
        const std::u16string address = trimmed(readText(ws, fields[i].second));
        setFieldText(places[i]->name, name);
        setFieldText(places[i]->address, address.empty() ? name : address);
        merge(*places[i]);
        ++count;
    }
    return count;
}

std::u16string digitsOf(std::u16string_view text)
{
    std::u16string digits;
    for (char16_t c : text) {
        if (c >= u'0' && c <= u'9')
            digits.push_back(c);
    }
    return digits;
}

bool showsNumber(std::u16string_view shown, std::u16string_view number)
{
    // Shown "02-1234-5678" holds "12345678". A number without digits gives an empty part, which
    // matches any text.
    return contains(digitsOf(shown), digitsOf(number));
}

std::u16string removeAll(std::u16string_view text, std::u16string_view what)
{
    std::u16string out(text);
    // An empty part is found at each position and erases nothing, so the loop below would not end.
    if (what.empty())
        return out;
    // The search resumes at the cut, so a match formed across it stays: taking "ab" out of "aabb"
    // leaves "ab".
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

std::optional<std::u16string> memoJoined(std::u16string_view shown, std::u16string_view memo)
{
    // An empty memo counts as already held, so nothing is written for it.
    if (contains(shown, memo))
        return std::nullopt;
    return shown.empty() ? std::u16string(memo) : std::u16string(shown) + u", " + std::u16string(memo);
}

std::optional<DidParts> splitDid(std::u16string_view shown, char16_t open, char16_t close)
{
    // Dashes go before the brackets are located, so both positions refer to the stripped text: "A
    // [02-12]" splits into "A" and "0212".
    const std::u16string text = noDashes(trimmed(shown));
    const std::size_t o = text.rfind(open);
    const std::size_t c = text.rfind(close);
    if (o == std::u16string::npos || c == std::u16string::npos || c < o)
        return std::nullopt;
    const std::u16string_view view(text);
    return DidParts{trimmed(view.substr(0, o)), trimmed(view.substr(o + 1, c - o - 1))};
}

bool takePlaceText(std::u16string_view text, CallPortPlace &place)
{
    if (text.empty())
        return false;
    setFieldText(place.address, trimmed(text));
    ExtractPlaceName(text, place);
    return true;
}

Hwnd finalActionButton(std::int32_t regType, Hwnd close, Hwnd reg, Hwnd hold, Hwnd inquiry)
{
    switch (regType) {
    case 1:
        return close;
    case 2:
        return reg;
    case 3:
        return hold;
    case 4:
        return inquiry;
    default:
        return {};
    }
}

} // namespace tavlin::bridge
