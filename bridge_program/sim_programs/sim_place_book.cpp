/*
 * Looks up typed place names, formats amounts and coordinates as text, and reads coordinates back
 * out of map scripts. Apart from the two helpers that read or change a window of the desktop, the
 * functions work on their arguments alone and keep no state. Coordinates go out through one
 * formatter, so pairs and map URLs show the same six decimals. The two script readers differ in
 * strictness: one takes the first LatLng in a script, the other also wants map.panTo and a closing
 * parenthesis.
 */
#include "sim_programs/sim_place_book.h"

#include "ports/call_port_text.h"

#include <charconv>
#include <string>

namespace tavlin::bridge {

namespace {
std::u16string withoutBlanks(std::u16string_view text)
{
    std::u16string out;
    for (char16_t c : text) {
        if (c != u' ')
            out.push_back(c);
    }
    return out;
}

// Fixed notation keeps trailing zeros and ignores the locale: 127.1 becomes 127.100000.
std::u16string number(double v)
{
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 6);
    return std::u16string(buffer, r.ptr);
}
} // namespace

std::u16string simText(const SimDesktop &desk, Hwnd window)
{
    const SimWindow *w = desk.find(window);
    return w ? w->text : std::u16string();
}

void simSetOwnText(SimDesktop &desk, Hwnd window, std::u16string text)
{
    if (!desk.find(window))
        return;
    SimWindow &w = desk.window(window);
    w.text = std::move(text);
    w.selStart = w.selEnd = static_cast<int>(w.text.size());
}

std::vector<SimPlace> simDefaultPlaces()
{
    return {
        {u"역삼역", u"서울 강남구 역삼동", {37.500622, 127.036456}},
        {u"강남역", u"서울 강남구 역삼동", {37.497942, 127.027621}},
        {u"서울역", u"서울 중구 봉래동2가", {37.554648, 126.972559}},
        {u"잠실역", u"서울 송파구 잠실동", {37.513294, 127.100204}},
        {u"홍대입구역", u"서울 마포구 동교동", {37.557192, 126.925381}},
        {u"신촌역", u"서울 서대문구 창천동", {37.555134, 126.936893}},
    };
}

std::optional<SimPlace> simFindPlace(const std::vector<SimPlace> &places, std::u16string_view name)
{
    const std::u16string wanted = withoutBlanks(name);
    // A blank name finds nothing, even if the book held a place with a blank name.
    if (wanted.empty())
        return std::nullopt;
    for (const SimPlace &p : places) {
        // The whole name must match and the first hit wins: "강남 역" finds 강남역, "강남" finds nothing.
        if (withoutBlanks(p.name) == wanted)
            return p;
    }
    return std::nullopt;
}

std::u16string simGroupThousands(std::u16string_view text)
{
    std::u16string digits;
    for (char16_t c : text) {
        // Dropping commas first lets grouped text pass through again unchanged: 25,000 stays
        // 25,000.
        if (c == u',')
            continue;
        if (c < u'0' || c > u'9')
            return std::u16string(text);
        digits.push_back(c);
    }
    std::u16string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where a multiple of three digits remains: in 25000 at i = 2, with three
        // left. The test for i > 0 keeps 100000 from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out.push_back(u',');
        out.push_back(digits[i]);
    }
    return out;
}

std::u16string simFormatPair(SimLatLng p, std::u16string_view separator)
{
    return number(p.lat) + std::u16string(separator) + number(p.lng);
}

std::optional<SimLatLng> simScriptLatLng(std::u16string_view script)
{
    const std::size_t at = script.find(u"LatLng(");
    if (at == std::u16string_view::npos)
        return std::nullopt;
    std::string ascii;
    // Characters beyond ASCII become '?', so narrowing cannot turn them into digits.
    for (std::size_t i = at + 7; i < script.size() && script[i] != u')'; ++i)
        ascii.push_back(static_cast<char>(script[i] < 0x80 ? script[i] : '?'));
    const std::size_t comma = ascii.find(',');
    if (comma == std::string::npos)
        return std::nullopt;
    auto parse = [](std::string_view s, double &out) {
        // from_chars does not skip leading blanks, so "LatLng(37.5, 127.0)" needs this for its
        // second number.
        while (!s.empty() && s.front() == ' ')
            s.remove_prefix(1);
        const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
        return r.ec == std::errc();
    };
    SimLatLng p;
    if (!parse(std::string_view(ascii).substr(0, comma), p.lat) || !parse(std::string_view(ascii).substr(comma + 1), p.lng))
        return std::nullopt;
    return p;
}

std::u16string simLogiMapUrl(SimLatLng start, SimLatLng destination, const std::array<std::optional<SimLatLng>, 3> &vias)
{
    std::u16string url = u"http://map.logi.local/map.asp?a=1";
    // X carries the longitude and Y the latitude.
    auto pair = [&url](std::u16string_view key, SimLatLng p) {
        url += u"&strV" + std::u16string(key) + u"X=" + number(p.lng);
        url += u"&strV" + std::u16string(key) + u"Y=" + number(p.lat);
    };
    url += u"&strSPosX=" + number(start.lng) + u"&strSPosY=" + number(start.lat);
    url += u"&strDPosX=" + number(destination.lng) + u"&strDPosY=" + number(destination.lat);
    const std::u16string_view keys[3] = {u"1Pos", u"2Pos", u"3Pos"};
    // Keys follow the slot, so a lone second via is written as strV2PosX and strV2PosY.
    for (std::size_t i = 0; i < 3; ++i)
        if (vias[i])
            pair(keys[i], *vias[i]);
    return url;
}

std::optional<SimLatLng> simLogiPanTarget(std::u16string_view script)
{
    const auto at = script.find(u"LatLng(");
    if (at == std::u16string_view::npos || script.find(u"map.panTo") == std::u16string_view::npos)
        return std::nullopt;
    const std::string rest = toUtf8(script.substr(at + 7, 80));
    SimLatLng target;
    const char *p = rest.data();
    const char *end = rest.data() + rest.size();
    auto r = std::from_chars(p, end, target.lat);
    if (r.ec != std::errc())
        return std::nullopt;
    p = r.ptr;
    while (p < end && (*p == ',' || *p == ' '))
        ++p;
    r = std::from_chars(p, end, target.lng);
    // The parenthesis must directly follow the second number, within the 80 characters taken
    // above; the end check comes before the pointer is read.
    if (r.ec != std::errc() || r.ptr >= end || *r.ptr != ')')
        return std::nullopt;
    return target;
}

} // namespace tavlin::bridge
