/*
 * Converts between the texts that target windows and scripts use and the values in an order
 * record. The functions share no state; those for places write only the place's name.
 * formatSetScript and parseScriptAnswer serve the two directions of CCallPort::RunScript, and both
 * refuse doubtful input with nullopt instead of giving a partial result. The UTF conversions
 * replace malformed input by U+FFFD and carry on.
 */
#include "ports/call_port_text.h"

#include "window_system/window_find.h"

#include <charconv>
#include <vector>

namespace tavlin::bridge {

namespace {
bool startsWith(std::u16string_view text, std::u16string_view prefix)
{
    // substr stops at the end of the text, so a text shorter than the prefix simply compares
    // unequal.
    return text.substr(0, prefix.size()) == prefix;
}
} // namespace

std::u16string FormatPhone(std::u16string_view text)
{
    std::u16string digits;
    for (char16_t c : text) {
        // Only these two characters are dropped. Blanks or letters stay, and they count towards
        // the seven below.
        if (c != u'-' && c != u'_')
            digits.push_back(c);
    }
    if (digits.size() < 7)
        return std::u16string(text);

    // Cuts before the last four characters: "1234567" gives "123" and "4567". With four or fewer
    // the first part is empty.
    auto lastFour = [](std::u16string_view rest) {
        const std::size_t cut = rest.size() > 4 ? rest.size() - 4 : 0;
        return std::pair{std::u16string(rest.substr(0, cut)), std::u16string(rest.substr(cut))};
    };
    const std::u16string_view d(digits);
    // A leading 0 means an area code of three digits unless one of the listed prefixes says
    // otherwise. "0212345678" becomes "02-1234-5678", "01012345678" becomes "010-1234-5678" and
    // "050412345678" becomes "0504-1234-5678". Without the 0 there is one dash only: "15881234"
    // becomes "1588-1234".
    if (startsWith(d, u"0")) {
        std::size_t areaLen = 3;
        if (startsWith(d, u"02"))
            areaLen = 2;
        else if (startsWith(d, u"0504") || startsWith(d, u"0505"))
            areaLen = 4;
        const auto [middle, last] = lastFour(d.substr(areaLen));
        return std::u16string(d.substr(0, areaLen)) + u"-" + middle + u"-" + last;
    }
    const auto [middle, last] = lastFour(d);
    return middle + u"-" + last;
}

void ExtractPlaceName(std::u16string_view text, CallPortPlace &place)
{
    std::u16string_view name = text;
    const std::size_t open = text.find(u'[');
    if (open != std::u16string_view::npos) {
        // The search starts behind the "[", so an earlier "]" does not count: "a] [b]" gives "b".
        // An empty pair gives an empty name.
        const std::size_t close = text.find(u']', open + 1);
        if (close != std::u16string_view::npos)
            name = text.substr(open + 1, close - open - 1);
    }
    setFieldText(place.name, trimmed(name));
}

void AddressMerge(CallPortPlace &place)
{
    const std::u16string name = fieldText(place.name);
    const std::u16string rawAddress = fieldText(place.address);
    if (rawAddress == name)
        return;
    const std::u16string address = trimmed(rawAddress);
    // An address of one word has no separate last word to borrow, so the name stays as it is.
    const std::size_t blank = address.rfind(u' ');
    if (blank == std::u16string::npos || blank == 0)
        return;
    const std::u16string lastWord = address.substr(blank + 1);
    // Found anywhere in the name is enough, even inside a longer word. For the name "Station" and
    // the address "Seoul Jung" the result is "Jung Station", and a second call then changes
    // nothing.
    if (name.find(lastWord) != std::u16string::npos)
        return;
    setFieldText(place.name, lastWord + u" " + name);
}

std::optional<std::u16string> formatSetScript(std::u16string_view tmpl, double coord1, double coord2,
                                              std::optional<std::u16string_view> name)
{
    std::u16string out;
    // These two variables enforce the order of the directives: two numbers at most, then one name.
    // Using fewer is allowed, so a template without directives passes unchanged.
    int numbersUsed = 0;
    bool nameUsed = false;
    for (std::size_t i = 0; i < tmpl.size(); ++i) {
        const char16_t c = tmpl[i];
        if (c != u'%') {
            out.push_back(c);
            continue;
        }
        // A single percent sign at the end has no directive letter and is refused.
        if (i + 1 >= tmpl.size())
            return std::nullopt;
        const char16_t d = tmpl[++i];
        if (d == u'%') {
            out.push_back(u'%');
        } else if (d == u'f' && numbersUsed < 2 && !nameUsed) {
            char buf[64];
            const double v = numbersUsed == 0 ? coord1 : coord2;
            // Writes 37.5 as "37.500000". A value too long for the buffer is reported as an error,
            // not cut.
            const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
            if (res.ec != std::errc())
                return std::nullopt;
            out.append(buf, res.ptr); // ASCII digits, sign and point widen as they are
            ++numbersUsed;
        } else if (d == u's' && numbersUsed == 2 && !nameUsed && name) {
            out.append(*name);
            nameUsed = true;
        } else {
            return std::nullopt;
        }
        if (out.size() >= kScriptBufferChars)
            return std::nullopt;
    }
    // Ordinary characters skip the check inside the loop through continue, so the length is tested
    // once more here.
    if (out.size() >= kScriptBufferChars)
        return std::nullopt;
    return out;
}

std::optional<Position> parseScriptAnswer(std::u16string_view answer, bool stripLabels)
{
    auto separator = [](char16_t c) {
        return c == u'(' || c == u')' || c == u'[' || c == u']' || c == u',' || c == u' ' || c == u'\t';
    };
    std::vector<std::u16string> pieces;
    std::u16string piece;
    // Runs one step past the last character so that the final piece is closed like the others. The
    // end must be tested before answer[i] is read. "(37.5, 127.0)" gives "37.5" and "127.0".
    for (std::size_t i = 0; i <= answer.size(); ++i) {
        if (i == answer.size() || separator(answer[i])) {
            if (!piece.empty())
                pieces.push_back(std::move(piece));
            // A moved-from string has no guaranteed content, so it is emptied before the next
            // piece.
            piece.clear();
        } else {
            piece.push_back(answer[i]);
        }
    }
    if (pieces.size() != 2)
        return std::nullopt;
    double values[2] = {};
    for (int k = 0; k < 2; ++k) {
        std::u16string p = pieces[static_cast<std::size_t>(k)];
        if (stripLabels) {
            const std::size_t colon = p.find(u':');
            if (colon != std::u16string::npos && colon > 0)
                p = trimmed(std::u16string_view(p).substr(colon + 1));
        }
        // Measured after the label is gone, so the label's length does not count.
        if (p.empty() || p.size() > 31)
            return std::nullopt;
        std::string ascii;
        for (char16_t c : p) {
            // The cast to char below would cut a wider character down to an unrelated one.
            if (c > 0x7F)
                return std::nullopt;
            ascii.push_back(static_cast<char>(c));
        }
        const char *first = ascii.data();
        const char *last = ascii.data() + ascii.size();
        // from_chars accepts a minus sign but no plus sign.
        if (*first == '+')
            ++first;
        const auto res = std::from_chars(first, last, values[k], std::chars_format::general);
        // The whole piece must be a number: "37.5N" stops before the N and is refused.
        if (res.ec != std::errc() || res.ptr != last)
            return std::nullopt;
    }
    return Position{values[0], values[1]};
}

std::string toUtf8(std::u16string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
        // 0x1F600. The second half is then skipped.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            // Half a pair on its own has no valid UTF-8 form.
            cp = 0xFFFD;
        }
        // The code point's size decides between one and four bytes, each following byte carrying
        // six bits: U+D55C becomes ED 95 9C.
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::u16string fromUtf8(std::string_view text)
{
    std::u16string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        // These defaults stand for a byte that cannot begin a character, such as a stray
        // continuation byte.
        char32_t cp = 0xFFFD;
        std::size_t len = 1;
        if (b < 0x80) {
            cp = b;
        } else if ((b >> 5) == 0x6) {
            len = 2;
        } else if ((b >> 4) == 0xE) {
            len = 3;
        } else if ((b >> 3) == 0x1E) {
            len = 4;
        }
        if (len > 1) {
            // The text ends inside the character: one U+FFFD is written for this byte and the next
            // byte is tried as a new start.
            if (i + len > text.size()) {
                len = 1;
            } else {
                // Keeps the payload bits of the lead byte; for a length of 3 the mask is 0x0F.
                cp = b & (0x7F >> len);
                for (std::size_t k = 1; k < len; ++k) {
                    const auto c = static_cast<unsigned char>(text[i + k]);
                    if ((c >> 6) != 0x2) {
                        cp = 0xFFFD;
                        // Going on by one byte only saves what follows a broken sequence: E2 41 42
                        // gives U+FFFD, "A", "B".
                        len = 1;
                        break;
                    }
                    cp = (cp << 6) | (c & 0x3F);
                }
            }
        }
        // UTF-16 holds such a code point as two units: 0x1F600 becomes D83D DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return out;
}

} // namespace tavlin::bridge
