/*
 * Reads, writes and abbreviates one place of a call. fromJson and toJson carry the full record,
 * while toJsonForExport writes a smaller form whose texts come from getKeyword and getDesc. When
 * no keyword is stored, getKeyword cuts one out of addr1, guided by addrDong, which setSiGuDong
 * can fill. The two text helpers return views, valid only while the source string lives.
 */
#include "records/call/address.h"

#include <string_view>
#include <vector>

namespace tavlin {

namespace {

// Blanks in a row give empty pieces: "a  b" becomes "a", "" and "b". The result has at least one
// piece, even for an empty text, so callers may use front() and back().
std::vector<std::string_view> splitAtBlanks(std::string_view text)
{
    std::vector<std::string_view> pieces;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t blank = text.find(' ', begin);
        if (blank == std::string_view::npos) {
            pieces.push_back(text.substr(begin));
            return pieces;
        }
        pieces.push_back(text.substr(begin, blank - begin));
        begin = blank + 1;
    }
}

std::string_view trimmed(std::string_view text)
{
    constexpr std::string_view blanks = " \t\r\n\v\f";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    // A non-blank character exists at this point, so find_last_not_of cannot return npos.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

} // namespace

std::string toString(AddressFormat format)
{
    switch (format) {
    case AddressFormat::none:
        return "AddressFormat.none";
    case AddressFormat::jibeon:
        return "AddressFormat.jibeon";
    case AddressFormat::road:
        return "AddressFormat.road";
    }
    // Reached only by a value outside the enumerators. Without a default case the compiler can
    // warn when a new enumerator is not handled.
    return "AddressFormat." + std::to_string(static_cast<int>(format));
}

std::string toString(AddressType type)
{
    switch (type) {
    case AddressType::general:
        return "AddressType.general";
    case AddressType::start:
        return "AddressType.start";
    case AddressType::destination:
        return "AddressType.destination";
    case AddressType::via:
        return "AddressType.via";
    }
    return "AddressType." + std::to_string(static_cast<int>(type));
}

Address Address::empty(AddressType type)
{
    Address place;
    place.addressType = type;
    return place;
}

Expected<Address> Address::fromJson(json::Element element)
{
    json::ObjectReader in(element, "Address");
    Address place;
    // The limits 3 and 4 match the number of enumerators and have to grow with them.
    place.addressFormat = static_cast<AddressFormat>(in.enumIndex("addressFormat", 3, 0));
    place.addressType = static_cast<AddressType>(in.enumIndex("addressType", 4, 0));
    place.addr1 = in.textOrEmpty("addr1");
    place.addr2 = in.textOrEmpty("addr2");
    place.latitude = in.coordinate("latitude");
    place.longitude = in.coordinate("longitude");
    place.addrSi = in.textOrEmpty("addr_si");
    place.addrGu = in.textOrEmpty("addr_gu");
    place.addrDong = in.textOrEmpty("addr_dong");
    place.addrJibeon = in.textOrEmpty("addr_jibeon");
    place.keyword = in.textOrEmpty("keyword");
    place.desc = in.textOrEmpty("desc");
    return in.finish(std::move(place));
}

json::JsonOut Address::toJson() const
{
    json::JsonOut out = json::JsonOut::object();
    out["addressFormat"] = static_cast<int>(addressFormat);
    out["addressType"] = static_cast<int>(addressType);
    out["addr1"] = addr1;
    out["addr2"] = addr2;
    out["latitude"] = json::toWireCoordinate(latitude);
    out["longitude"] = json::toWireCoordinate(longitude);
    out["addr_si"] = addrSi;
    out["addr_gu"] = addrGu;
    out["addr_dong"] = addrDong;
    out["addr_jibeon"] = addrJibeon;
    // The derived word is written, not the stored one, so an empty keyword can come back filled
    // after a round trip.
    out["keyword"] = getKeyword();
    out["desc"] = desc;
    return out;
}

json::JsonOut Address::toJsonForExport() const
{
    json::JsonOut out = json::JsonOut::object();
    out["search"] = getKeyword();
    out["desc"] = getDesc();
    out["latitude"] = json::toWireCoordinate(latitude);
    out["longitude"] = json::toWireCoordinate(longitude);
    return out;
}

std::string Address::getKeyword() const
{
    if (!keyword.empty())
        return keyword;
    if (addr1.empty())
        return {};
    if (!addrDong.empty()) {
        const std::size_t at = addr1.find(addrDong);
        // With addrDong "Yeoksam-dong", addr1 "Seoul Yeoksam-dong 12" gives "Yeoksam-dong 12". A
        // match at position 0 would return the whole address, so it falls through to the last two
        // words.
        if (at != std::string::npos && at > 0)
            return std::string(trimmed(std::string_view(addr1).substr(at)));
    }
    const auto pieces = splitAtBlanks(addr1);
    if (pieces.size() >= 2) {
        std::string word(pieces[pieces.size() - 2]);
        word += ' ';
        word += pieces.back();
        return word;
    }
    return std::string(pieces.front());
}

std::string Address::getDesc() const
{
    return desc.empty() ? getKeyword() : desc;
}

void Address::setSiGuDong(const std::string &regionText)
{
    const auto words = splitAtBlanks(regionText);
    // Each limit is one above the words used so far: "Seoul Gangnam-gu" sets only addrSi, and a
    // fourth word is needed for addrDong. Names that are not reached keep their old values.
    if (words.size() >= 2)
        addrSi = std::string(words[0]);
    if (words.size() >= 3)
        addrGu = std::string(words[1]);
    if (words.size() >= 4)
        addrDong = std::string(words[2]);
}

std::string Address::toString() const
{
    return addr2.empty() ? addr1 : addr1 + " " + addr2;
}

} // namespace tavlin
