/*
 * Checks the two pure ends of the address search, the request address that is built and the reply
 * body that is read, with no network or event loop. The request cases compare whole strings, so
 * parameter order and escaping are part of the contract. The reply cases feed JSON through a small
 * helper and look at three outcomes: documents that become hits, documents that are counted as
 * skipped, and bodies that are refused as a whole.
 */
#include <gtest/gtest.h>

#include <QUrl>

#include "scenes/editor/address_search_documents.h"

namespace tavlin {
namespace {

TEST(AddressSearchUrlTest, ExactRequestStrings)
{
    // The host carries its port, and both must come out unchanged between the scheme and the path.
    const QString host = QStringLiteral("local.test:4443");
    const struct {
        AddressSearchKind kind;
        QString keyword;
        int page;
        // Longitude goes out as x and latitude as y, the reverse of the LatLng order. A whole
        // number keeps its decimal: LatLng{37.4979, 127.0} gives x=127.0&y=37.4979.
        std::optional<LatLng> position;
        // The keyword is escaped as UTF-8 bytes, so 강 becomes %EA%B0%95. In "a&b+c#d e" the marks
        // must become %26, %2B, %23 and %20, or they would end the value, read as a blank or start
        // a fragment. Marks such as ' ( ) ! ~ * stay as typed.
        QString url;
    } cases[] = {
        {AddressSearchKind::keyword, QStringLiteral("강남역"), 1, std::nullopt,
         "https://local.test:4443/v2/local/search/keyword.json?sort=accuracy&page=1&query=%EA%B0%95%EB%82%A8%EC%97%AD"},
        {AddressSearchKind::keyword, QStringLiteral("a&b+c#d e"), 2, LatLng{37.4979, 127.0},
         "https://local.test:4443/v2/local/search/keyword.json?sort=accuracy&page=2&query=a%26b%2Bc%23d%20e&x=127.0&y=37.4979"},
        {AddressSearchKind::keyword, QStringLiteral("it's (1)!~*._-"), 1, std::nullopt,
         "https://local.test:4443/v2/local/search/keyword.json?sort=accuracy&page=1&query=it's%20(1)!~*._-"},
        {AddressSearchKind::address, QStringLiteral("역삼동 1&2"), 3, std::nullopt,
         "https://local.test:4443/v2/local/search/address.json?page=3&query=%EC%97%AD%EC%82%BC%EB%8F%99%201%262"},
        // The address search never carries the position.
        {AddressSearchKind::address, QStringLiteral("x=1"), 1, LatLng{37.5, 127.0},
         "https://local.test:4443/v2/local/search/address.json?page=1&query=x%3D1"},
    };
    for (const auto &c : cases) {
        const QString url = addressSearchUrl(c.kind, host, c.keyword, c.page, c.position);
        EXPECT_EQ(url, c.url);
        // The address goes out exactly as built.
        EXPECT_EQ(QUrl::fromEncoded(url.toLatin1(), QUrl::StrictMode).toEncoded(), url.toLatin1());
    }
}

Expected<AddressSearchPage> read(AddressSearchKind kind, const char *body)
{
    return readAddressSearchReply(kind, QByteArray(body));
}

TEST(AddressSearchReplyTest, KeywordDocumentsBecomePlaces)
{
    // Four documents, two usable. The third has an x that is no number and the fourth lacks
    // address_name altogether, which differs from the second, where the key is present but empty.
    const auto page = read(AddressSearchKind::keyword, R"({"documents":[
        {"address_name":"서울 강남구 역삼동 858","road_address_name":"서울 강남구 강남대로 396","place_name":"강남역 2호선",
         "x":"127.02800140627488","y":"37.49808633653005"},
        {"address_name":"","road_address_name":"서울 강남구 테헤란로 152","x":"127.0","y":"37.5"},
        {"address_name":"서울 중구","road_address_name":"","place_name":"시청","x":"bad","y":"37.5"},
        {"road_address_name":"서울","x":"127.0","y":"37.5"}
    ],"meta":{"is_end":false,"total_count":3}})");
    ASSERT_TRUE(page.ok()) << page.error();
    EXPECT_FALSE(page->isEnd);
    // Bad documents are counted and passed over; they do not fail the page or disturb the order of
    // the good ones.
    EXPECT_EQ(page->skipped, 2);
    ASSERT_EQ(page->hits.size(), 2u);

    // With both names given the parcel address wins, and the place name becomes addr2 and the
    // keyword. The region fields come from the words of the address: 서울, 강남구 and 역삼동 out of "서울
    // 강남구 역삼동 858".
    const Address &parcel = page->hits[0];
    EXPECT_EQ(parcel.addressFormat, AddressFormat::jibeon);
    EXPECT_EQ(parcel.addressType, AddressType::general);
    EXPECT_EQ(parcel.addr1, "서울 강남구 역삼동 858");
    EXPECT_EQ(parcel.addr2, "강남역 2호선");
    EXPECT_DOUBLE_EQ(parcel.latitude, 37.49808633653005);
    EXPECT_DOUBLE_EQ(parcel.longitude, 127.02800140627488);
    EXPECT_EQ(parcel.addrSi, "서울");
    EXPECT_EQ(parcel.addrGu, "강남구");
    EXPECT_EQ(parcel.addrDong, "역삼동");
    EXPECT_EQ(parcel.addrJibeon, "서울 강남구 역삼동 858");
    EXPECT_EQ(parcel.keyword, "강남역 2호선");
    EXPECT_EQ(parcel.desc, "서울 강남구 역삼동 858");

    // An empty parcel name lets the road address take over addr1 and the format. The parcel and
    // region fields then stay empty, and a missing place_name leaves addr2 empty without costing
    // the hit.
    const Address &road = page->hits[1];
    EXPECT_EQ(road.addressFormat, AddressFormat::road);
    EXPECT_EQ(road.addr1, "서울 강남구 테헤란로 152");
    EXPECT_EQ(road.addr2, "");
    EXPECT_EQ(road.addrJibeon, "");
    EXPECT_EQ(road.addrSi, "");
    EXPECT_EQ(road.desc, "서울 강남구 테헤란로 152");
}

TEST(AddressSearchReplyTest, AddressDocumentsBecomeParcelAddressesWithRegions)
{
    // Here the data sits one level down, under "address". The last two documents are skipped, one
    // for a null address and one for having no coordinates.
    const auto page = read(AddressSearchKind::address, R"({"documents":[
        {"address":{"address_name":"서울 강남구 역삼동 737","x":"127.036","y":"37.5","region_1depth_name":"서울",
                    "region_2depth_name":"강남구","region_3depth_name":"역삼동","region_3depth_h_name":"역삼1동"},
         "road_address":{"building_name":"강남파이낸스센터"}},
        {"address":{"address_name":"경기 성남시 분당구 정자동 1","x":"127.1","y":"37.3","region_3depth_name":"정자동"},
         "road_address":null},
        {"address":{"address_name":"부산 해운대구 우동 1","x":"129.1","y":"35.1"},"road_address":{}},
        {"address":null},
        {"address":{"address_name":"nowhere"}}
    ],"meta":{"is_end":true}})");
    ASSERT_TRUE(page.ok()) << page.error();
    EXPECT_TRUE(page->isEnd);
    EXPECT_EQ(page->skipped, 2);
    ASSERT_EQ(page->hits.size(), 3u);

    const Address &withBuilding = page->hits[0];
    EXPECT_EQ(withBuilding.addressFormat, AddressFormat::jibeon);
    EXPECT_EQ(withBuilding.addr1, "서울 강남구 역삼동 737");
    EXPECT_EQ(withBuilding.addr2, "강남파이낸스센터");
    EXPECT_EQ(withBuilding.keyword, "강남파이낸스센터");
    EXPECT_EQ(withBuilding.addrSi, "서울");
    EXPECT_EQ(withBuilding.addrGu, "강남구");
    EXPECT_EQ(withBuilding.addrDong, "역삼1동"); // the administrative name first
    EXPECT_EQ(withBuilding.addrJibeon, "서울 강남구 역삼동 737");
    EXPECT_EQ(withBuilding.desc, "서울 강남구 역삼동 737");
    EXPECT_EQ(withBuilding.toString(), "서울 강남구 역삼동 737 강남파이낸스센터");
    EXPECT_DOUBLE_EQ(withBuilding.latitude, 37.5);
    EXPECT_DOUBLE_EQ(withBuilding.longitude, 127.036);

    // Without region_3depth_h_name the plain third-level name is used. The first level is missing
    // too, and it stays empty although the address text begins with 경기.
    EXPECT_EQ(page->hits[1].addrDong, "정자동");
    EXPECT_EQ(page->hits[1].addrSi, "");
    // A null road_address and an empty object (the next hit) both mean no building name; neither
    // makes the document unusable.
    EXPECT_EQ(page->hits[1].addr2, "");
    EXPECT_EQ(page->hits[1].keyword, "");
    EXPECT_EQ(page->hits[2].addr2, "");
}

TEST(AddressSearchReplyTest, ABodyWithoutItsFrameIsAnError)
{
    // The frame is an array under "documents" together with a meta object holding is_end. Each
    // body breaks one part of that, for example an object in place of the array, or a meta without
    // is_end.
    for (const char *body : {"", "not json", "[]", R"({"documents":[]})", R"({"meta":{"is_end":true}})",
                             R"({"documents":{},"meta":{"is_end":true}})", R"({"documents":[],"meta":{}})"}) {
        EXPECT_FALSE(read(AddressSearchKind::keyword, body).ok()) << body;
    }
    // No documents inside a whole frame is a valid answer. Callers can tell "nothing found" from a
    // reply that could not be read.
    EXPECT_TRUE(read(AddressSearchKind::keyword, R"({"documents":[],"meta":{"is_end":true}})").ok());
}

} // namespace
} // namespace tavlin
