/*
 * Interprets texts from the target's map address, DID display and amount fields, and decides how a
 * payment is to be entered. The functions keep no state and touch no window. ParseLogiMapQuery
 * relies on LogiLeadingNumber for its values, and DecideLogiPayment on LogiAmountAbove0, which in
 * turn uses LogiAmountValue. The number readers are lenient: they take what stands at the front
 * and give 0 when there is nothing to read.
 */
#include "ports/logi_texts.h"

#include "window_system/window_find.h"

#include <charconv>
#include <limits>

namespace tavlin::bridge {
namespace {

// Must stay in the order of LogiMapKey, which indexes this table and the values. The "=" belongs
// to the key, so a longer key that merely begins the same does not match.
constexpr std::u16string_view kMapKeys[kLogiMapKeyCount] = {
    u"strSPosX=",  u"strSPosY=",  u"strDPosX=",  u"strDPosY=",  u"strV1PosX=",
    u"strV1PosY=", u"strV2PosX=", u"strV2PosY=", u"strV3PosX=", u"strV3PosY=",
};

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f';
}

std::u16string Without(std::u16string_view text, char16_t drop)
{
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text)
        if (c != drop)
            out.push_back(c);
    return out;
}

} // namespace

double LogiLeadingNumber(std::u16string_view text)
{
    // from_chars does not skip blanks, so they have to go first.
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    // Only ASCII can continue a number; anything else ends it.
    std::string ascii;
    for (char16_t c : text) {
        if (c > 0x7f)
            break;
        ascii.push_back(static_cast<char>(c));
        if (ascii.size() >= 64)
            break;
    }
    std::string_view digits = ascii;
    if (digits.starts_with('+'))
        digits.remove_prefix(1);
    double value = 0;
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    (void)ptr;
    // What follows the number is ignored, so "37.5abc" gives 37.5. No number, or one out of range,
    // gives 0.
    return ec == std::errc() ? value : 0.0;
}

int ParseLogiMapQuery(std::u16string_view url, LogiMapValues &values)
{
    const auto question = url.find(u'?');
    if (url.empty() || question == std::u16string_view::npos || question == 0)
        return 97;
    std::u16string_view rest = url.substr(question + 1);
    std::array<bool, kLogiMapKeyCount> seen{};
    while (true) {
        const auto amp = rest.find(u'&');
        // For the last pair amp is npos, and substr then takes all that is left.
        const std::u16string_view pair = rest.substr(0, amp);
        for (int key = 0; key < kLogiMapKeyCount; ++key) {
            // The first occurrence of a key wins; a repeated one is passed over.
            if (seen[key] || !pair.starts_with(kMapKeys[key]))
                continue;
            seen[key] = true;
            // A key with an empty value counts as seen and gives 0. Entries whose key is absent
            // keep what the caller had in them.
            values[key] = LogiLeadingNumber(pair.substr(kMapKeys[key].size()));
        }
        if (amp == std::u16string_view::npos)
            break;
        rest.remove_prefix(amp + 1);
    }
    // Via keys are optional and do not influence the result.
    return seen[kStartX] && seen[kStartY] && seen[kDestX] && seen[kDestY] ? 0 : 98;
}

long long LogiAmountValue(std::u16string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == u'-' || text.front() == u'+')) {
        negative = text.front() == u'-';
        text.remove_prefix(1);
    }
    long long value = 0;
    constexpr long long kMax = std::numeric_limits<int>::max();
    for (char16_t c : text) {
        if (c < u'0' || c > u'9')
            break;
        value = value * 10 + (c - u'0');
        // Capping inside the loop stops the next multiplication from ever overflowing:
        // "99999999999" gives 2147483647. A comma ends the number, so "12,000" gives 12 unless
        // LogiPlainAmount has removed it.
        if (value > kMax) {
            value = kMax;
            break;
        }
    }
    return negative ? -value : value;
}

std::u16string LogiPlainAmount(std::u16string_view text)
{
    return Without(trimmed(text), u',');
}

bool LogiAmountAbove0(std::u16string_view text)
{
    return !text.empty() && LogiAmountValue(text) > 0;
}

std::optional<LogiDid> ParseLogiDidDisplay(std::u16string_view text)
{
    // Dashes go from the whole text, label included, so "(0-2-3)" yields the number "023".
    const std::u16string plain = Without(trimmed(text), u'-');
    const auto open = plain.rfind(u'(');
    const auto close = plain.rfind(u')');
    if (open == std::u16string::npos || close == std::u16string::npos || close < open)
        return std::nullopt;
    LogiDid out;
    out.did = trimmed(std::u16string_view(plain).substr(open + 1, close - open - 1));
    out.label = trimmed(std::u16string_view(plain).substr(0, open));
    // Only the part after the last ">" is kept: "A > B (0-2-3)" gives the label "B".
    if (const auto arrow = out.label.rfind(u'>'); arrow != std::u16string::npos)
        out.label = trimmed(std::u16string_view(out.label).substr(arrow + 1));
    return out;
}

LogiPayStep DecideLogiPayment(int payKind, std::u16string_view feeDeferred,
                              std::u16string_view feeMileage, std::u16string_view feeCard)
{
    switch (payKind) {
    case 1:
        return LogiPayStep::Keep;
    case 3:
        return LogiPayStep::SelectDeferred;
    case 0:
        // A deferred amount is looked at first, so it decides even when mileage or card amounts
        // are present too. Refuse77 remains for an order in which none of the three is above 0.
        if (LogiAmountAbove0(feeDeferred))
            return LogiPayStep::SelectDeferred;
        if (LogiAmountAbove0(feeMileage) || LogiAmountAbove0(feeCard))
            return LogiPayStep::Refuse65;
        return LogiPayStep::Refuse77;
    default:
        return LogiPayStep::Refuse65;
    }
}

} // namespace tavlin::bridge
