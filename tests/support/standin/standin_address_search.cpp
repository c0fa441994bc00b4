/*
 * Answers place searches and point lookups from a fixed table, as JSON. installAddressSearch binds
 * three paths to two handlers. searchPage reads the query text and page number from the raw
 * request target, filters the table with matches and cuts out one page; addressAt parses a
 * longitude and a latitude and picks the closest entry. The table is constant and the handlers
 * keep no state between requests, so several server threads can run them at once.
 */
#include "standin/standin_address_search.h"

#include "core/net/geocoding.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdlib>
#include <string>
#include <vector>

namespace tavlin::standin {

namespace {

// The coordinates stay decimal text because searchPage sends them unchanged as JSON strings; x is
// the longitude, y the latitude.
struct Place
{
    const char *name;
    const char *parcel; // si gu dong number
    const char *road;
    const char *x;
    const char *y;
};

const Place kPlaces[] = {
    {"강남역 2호선", "서울 강남구 역삼동 858", "서울 강남구 강남대로 396", "127.027610", "37.497942"},
    {"역삼역 2호선", "서울 강남구 역삼동 804", "서울 강남구 테헤란로 156", "127.036377", "37.500622"},
    {"서울특별시청", "서울 중구 태평로1가 31", "서울 중구 세종대로 110", "126.978370", "37.566295"},
    {"서울역", "서울 용산구 동자동 43-205", "서울 용산구 한강대로 405", "126.970606", "37.554648"},
    {"잠실종합운동장", "서울 송파구 잠실동 10", "서울 송파구 올림픽로 25", "127.073572", "37.515805"},
    {"판교역 신분당선", "경기 성남시 분당구 백현동 536", "경기 성남시 분당구 판교역로 160", "127.111217", "37.394761"},
    {"수원역", "경기 수원시 팔달구 매산로1가 18", "경기 수원시 팔달구 덕영대로 924", "127.000112", "37.265701"},
    {"인천국제공항 제1여객터미널", "인천 중구 운서동 2850", "인천 중구 공항로 272", "126.450515", "37.449542"},
    // The places of the demo office's calls, so a practice call can go where they go.
    {"잠실역 2호선", "서울 송파구 잠실동 40-1", "서울 송파구 올림픽로 265", "127.100100", "37.513300"},
    {"홍대입구역 2호선", "서울 마포구 동교동 165", "서울 마포구 양화로 160", "126.924500", "37.557200"},
    {"여의도공원", "서울 영등포구 여의도동 2", "서울 영등포구 여의공원로 68", "126.922600", "37.526200"},
    {"광화문", "서울 종로구 세종로 1-68", "서울 종로구 사직로 161", "126.976800", "37.575900"},
    {"서초구청", "서울 서초구 서초동 1376-3", "서울 서초구 남부순환로 2584", "127.032400", "37.483700"},
    {"건대입구역 2호선", "서울 광진구 화양동 7-3", "서울 광진구 아차산로 243", "127.069200", "37.540400"},
};
constexpr std::size_t kPageSize = 5;

// Finds key in the raw target and percent-decodes its value. A missing key and an empty value both
// give an empty string, the first match wins when a key repeats, and a '+' stays a plus sign.
std::string queryValue(const std::string &target, const std::string &key)
{
    const auto q = target.find('?');
    if (q == std::string::npos)
        return {};
    std::string rest = target.substr(q + 1);
    std::size_t start = 0;
    while (start <= rest.size()) {
        const auto end = std::min(rest.find('&', start), rest.size());
        const std::string item = rest.substr(start, end - start);
        if (item.rfind(key + "=", 0) == 0) {
            std::string out;
            const std::string raw = item.substr(key.size() + 1);
            for (std::size_t i = 0; i < raw.size(); ++i) {
                // An escape needs two characters after the '%': for "%EA", i is 0 and 2 < 3 holds,
                // so the byte 0xEA is added. A cut-off "%E" is copied as it stands.
                if (raw[i] == '%' && i + 2 < raw.size()) {
                    out += char(std::strtol(raw.substr(i + 1, 2).c_str(), nullptr, 16));
                    i += 2;
                } else {
                    out += raw[i];
                }
            }
            return out;
        }
        start = end + 1;
    }
    return {};
}

// Keyword search finds places by name or road address; address search by parcel address.
std::vector<const Place *> matches(const std::string &query, bool keyword)
{
    const auto has = [&](const char *text) { return std::string(text).find(query) != std::string::npos; };
    std::vector<const Place *> out;
    for (const Place &p : kPlaces) {
        // Every string contains the empty one, so without this test a request with no query would
        // match the whole table.
        if (!query.empty() && (keyword ? has(p.name) || has(p.road) : has(p.parcel)))
            out.push_back(&p);
    }
    return out;
}

std::vector<std::string> words(const std::string &text)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = std::min(text.find(' ', start), text.size());
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// A place's parcel address with its regions, as the address service writes it.
nlohmann::ordered_json parcelAddress(const Place &p)
{
    const auto w = words(p.parcel);
    // The third region is the word before the lot number, counted from the end because some
    // addresses have an extra district: in "경기 성남시 분당구 백현동 536" it is w[3], 백현동, while the second
    // stays w[1], 성남시.
    return {{"address_name", p.parcel},
            {"region_1depth_name", w.size() > 0 ? w[0] : ""},
            {"region_2depth_name", w.size() > 1 ? w[1] : ""},
            {"region_3depth_name", w.size() > 2 ? w[w.size() - 2] : ""}};
}

Reply searchPage(const Request &request, bool keyword)
{
    const auto found = matches(queryValue(request.target, "query"), keyword);
    // atoi gives 0 for a missing or non-numeric page, which max raises to 1. Page 2 then covers
    // indexes 5 to 9, and a page past the last match has no documents.
    const int page = std::max(1, std::atoi(queryValue(request.target, "page").c_str()));
    nlohmann::ordered_json documents = nlohmann::ordered_json::array();
    for (std::size_t i = std::size_t(page - 1) * kPageSize; i < found.size() && i < std::size_t(page) * kPageSize; ++i) {
        const Place &p = *found[i];
        if (keyword) {
            documents.push_back({{"address_name", p.parcel}, {"road_address_name", p.road},
                                 {"place_name", p.name}, {"x", p.x}, {"y", p.y}});
        } else {
            nlohmann::ordered_json address = parcelAddress(p);
            address["x"] = p.x;
            address["y"] = p.y;
            documents.push_back(
                {{"address", address},
                 {"road_address", {{"address_name", p.road}, {"building_name", p.name}}}});
        }
    }
    // Five matches on page 1 give 5 >= 5, so a full last page counts as the end, as does an empty
    // result.
    const bool isEnd = std::size_t(page) * kPageSize >= found.size();
    nlohmann::ordered_json reply = {{"documents", documents},
                                    {"meta", {{"is_end", isEnd}, {"total_count", found.size()}}}};
    return Reply::json(reply.dump());
}

// Text that does not start with a number leaves the value at 0; from_chars reads a decimal point
// whatever the locale.
double degrees(const std::string &text)
{
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// The address at a point: the known place nearest to it within its grounds (a station, a
// park); anywhere else there is none, as at sea.
Reply addressAt(const Request &request)
{
    constexpr double kGroundsMetres = 300;
    const double lng = degrees(queryValue(request.target, "x"));
    const double lat = degrees(queryValue(request.target, "y"));
    const Place *nearest = nullptr;
    // Starting from the limit lets one comparison both reject places beyond 300 metres and keep
    // the closest; at equal distance the later entry wins.
    double nearestMetres = kGroundsMetres;
    for (const Place &p : kPlaces) {
        const double metres = getDistance(lat, lng, degrees(p.y), degrees(p.x));
        if (metres <= nearestMetres) {
            nearest = &p;
            nearestMetres = metres;
        }
    }
    nlohmann::ordered_json documents = nlohmann::ordered_json::array();
    if (nearest) {
        const Place &p = *nearest;
        // The road address borrows its regions from the parcel address; only the full address text
        // is replaced.
        nlohmann::ordered_json road = parcelAddress(p);
        road["address_name"] = p.road;
        road["building_name"] = p.name;
        documents.push_back({{"road_address", road}, {"address", parcelAddress(p)}});
    }
    nlohmann::ordered_json reply = {{"meta", {{"total_count", documents.size()}}},
                                    {"documents", documents}};
    return Reply::json(reply.dump());
}

} // namespace

void installAddressSearch(StandinServer &server)
{
    server.onPath("/v2/local/search/keyword.json", [](const Request &r) { return searchPage(r, true); });
    server.onPath("/v2/local/search/address.json", [](const Request &r) { return searchPage(r, false); });
    server.onPath("/v2/local/geo/coord2address.json", addressAt);
}

} // namespace tavlin::standin
