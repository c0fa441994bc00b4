#include <gtest/gtest.h>

#include "core/home/app_config.h"
#include "net/standin_fixture.h"
#include "standin/standin_address_search.h"
#include "scenes/editor/address_search.h"

namespace tavlin {
namespace {

// The search against the stand-in address service over the app's real transport.
class AddressSearchStandinTest : public StandinFixture
{
};

TEST_F(AddressSearchStandinTest, RequestsGoOutExactlyWithTheKeyHeader)
{
    // An empty keyword page, so that the search goes on to the address path and one call exercises
    // both requests.
    m_server.onPath("/v2/local/search/keyword.json", [](const standin::Request &) {
        return standin::Reply::json(R"({"documents":[],"meta":{"is_end":true,"total_count":0}})");
    });
    m_server.onPath("/v2/local/search/address.json", [](const standin::Request &) {
        return standin::Reply::json(R"({"documents":[{"address":{"address_name":"서울 중구 태평로1가 31",)"
                                    R"("x":"126.9779","y":"37.5663","region_1depth_name":"서울","region_2depth_name":"중구",)"
                                    R"("region_3depth_name":"태평로1가"},"road_address":{"building_name":"서울특별시청"}}],)"
                                    R"("meta":{"is_end":true}})");
    });

    // Declared before the search, so it is destroyed after it; the services are built over this
    // transport.
    ServerTransport transport(trustingOptions());
    AppConfig config;
    config.addressHost = QString::fromStdString(m_server.host());
    config.addressAuthScheme = QStringLiteral("KakaoAK");
    AddressSearchServices services = AddressSearchServices::overTransport(transport, config, QStringLiteral("rest-key-1"));
    // Both numbers are exact in binary and print short, as x=127.25&y=37.5. They are expected in
    // the keyword request and must be absent from the address one.
    services.currentPosition = [] { return std::optional<LatLng>(LatLng{37.5, 127.25}); };
    AddressSearch search(services);

    search.searchByKeyword(QStringLiteral("시청 A&B+C#1"), 1);
    ASSERT_TRUE(testing::waitFor([&] { return !search.addressItems().empty(); }));

    const auto requests = m_server.requests();
    // The keyword request must come first: the address search starts from its empty reply and does
    // not run beside it.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/v2/local/search/keyword.json?sort=accuracy&page=1"
                                  "&query=%EC%8B%9C%EC%B2%AD%20A%26B%2BC%231&x=127.25&y=37.5");
    EXPECT_EQ(requests[1].target, "/v2/local/search/address.json?page=1&query=%EC%8B%9C%EC%B2%AD%20A%26B%2BC%231");
    for (const auto &r : requests)
        EXPECT_EQ(r.header("Authorization"), "KakaoAK rest-key-1");

    const Address &hit = search.addressItems()[0].address;
    // The address and the building name are joined for display, so both parts of the nested
    // document have arrived.
    EXPECT_EQ(hit.toString(), "서울 중구 태평로1가 31 서울특별시청");
    EXPECT_EQ(hit.addrDong, "태평로1가");
}

TEST_F(AddressSearchStandinTest, ServiceErrorAddsNothing)
{
    // Both services fail, in different ways: a 401 with a JSON body and a 500 with plain text. The
    // first failure still leads to the address search, which is why two requests are awaited.
    m_server.onPath("/v2/local/search/keyword.json",
                    [](const standin::Request &) { return standin::Reply::make(401, R"({"errorType":"AccessDeniedError"})"); });
    m_server.onPath("/v2/local/search/address.json",
                    [](const standin::Request &) { return standin::Reply::make(500, "oops", "text/plain"); });
    ServerTransport transport(trustingOptions());
    AppConfig config;
    config.addressHost = QString::fromStdString(m_server.host());
    config.addressAuthScheme = QStringLiteral("KakaoAK");
    AddressSearch search(AddressSearchServices::overTransport(transport, config, QString()));
    search.searchByKeyword(QStringLiteral("없는곳"), 1);
    // Two requests at the server do not mean the second reply is in. Without isSearching() the
    // checks below could pass before it was handled.
    ASSERT_TRUE(testing::waitFor([&] { return m_server.requests().size() == 2 && !search.isSearching(); }));
    EXPECT_TRUE(search.addressItems().empty());
    EXPECT_FALSE(search.hasMoreResults());
    // An empty key still goes out under the scheme word (the blank is trimmed on the way).
    EXPECT_EQ(m_server.requests()[0].header("Authorization"), "KakaoAK");
}

TEST_F(AddressSearchStandinTest, DemoServiceFindsPlacesAndFallsBackToAddresses)
{
    standin::installAddressSearch(m_server);
    ServerTransport transport(trustingOptions());
    AppConfig config;
    config.addressHost = QString::fromStdString(m_server.host());
    config.addressAuthScheme = QStringLiteral("KakaoAK");
    AddressSearch search(AddressSearchServices::overTransport(transport, config, QStringLiteral("k")));

    search.searchByKeyword(QStringLiteral("구"), 1); // every place's road address
    ASSERT_TRUE(testing::waitFor([&] { return !search.isSearching() && !search.addressItems().empty(); }));
    EXPECT_TRUE(search.isKeywordSearch());
    // The 14 places come in pages of five: 5, then 10, then 14 hits in the list, the last page
    // bringing four and ending the paging.
    EXPECT_EQ(search.addressItems().size(), 5u);
    EXPECT_TRUE(search.hasMoreResults());
    search.onNextPressed();
    // Waiting for the page to finish matters, because a press on "more" while a page is under way
    // is ignored.
    ASSERT_TRUE(testing::waitFor([&] { return !search.isSearching() && search.addressItems().size() == 10; }));
    EXPECT_TRUE(search.hasMoreResults());
    search.onNextPressed();
    ASSERT_TRUE(testing::waitFor([&] { return !search.isSearching() && search.addressItems().size() == 14; }));
    EXPECT_FALSE(search.hasMoreResults());

    search.searchByKeyword(QStringLiteral("강남구 역삼동"), 1);
    // A new search empties the list when it starts, so a list with hits here can't be the 14 from
    // before.
    ASSERT_TRUE(testing::waitFor([&] { return !search.isSearching() && !search.addressItems().empty(); }));
    // No place matched these words, so the hit came from the address search.
    EXPECT_FALSE(search.isKeywordSearch());
    EXPECT_EQ(search.addressItems()[0].address.toString(), "서울 강남구 역삼동 858 강남역 2호선");
}

} // namespace
} // namespace tavlin
