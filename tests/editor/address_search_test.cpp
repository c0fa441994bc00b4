/*
 * Tests the address search's logic with the service replaced by a recorder: requests are stored
 * with their reply callbacks, and a test answers them by index when and in whatever order it
 * likes. That makes late, repeated and failed replies easy to stage without a server. The tests
 * follow a search from typing through paging and the switch from keyword to address search, then
 * on to opening a hit's map and choosing a hit or the map's centre. Position and point lookup are
 * fixture members too, which tests set or complete by hand.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "lat_lng_steps.h"
#include "qt_test_helpers.h"
#include "scenes/editor/address_search.h"

namespace tavlin {
namespace {

using tavlin::testing::kMetresPerDegreeLat;

// One request as the search handed it over. The reply callback is kept, so the request stays open
// until a test answers it.
struct SentRequest
{
    QString url;
    QByteArray authorization;
    AddressSearchServices::Reply reply;
};

// A whole, valid page with no hits. As a first keyword page it triggers the address search; as a
// later page it just ends the paging.
const char *kEmptyPage = R"({"documents":[],"meta":{"is_end":true}})";

QByteArray keywordPage(const QStringList &places, bool isEnd)
{
    QStringList docs;
    for (const QString &place : places)
        docs << QStringLiteral(R"({"address_name":"서울 강남구 역삼동 %1","road_address_name":"","place_name":"%1",)"
                               R"("x":"127.0","y":"37.5"})")
                    .arg(place);
    // The two values go in with one arg call, so a percent sign inside the documents is not taken
    // for a marker.
    return QStringLiteral(R"({"documents":[%1],"meta":{"is_end":%2}})")
        .arg(docs.join(','), isEnd ? "true" : "false")
        .toUtf8();
}

// One address document with neither regions nor a building name, so its hit has no keyword of its
// own. The name fallback test depends on that.
QByteArray addressPage(const QString &name, bool isEnd)
{
    return QStringLiteral(R"({"documents":[{"address":{"address_name":"%1","x":"127.0","y":"37.5"}}],)"
                          R"("meta":{"is_end":%2}})")
        .arg(name, isEnd ? "true" : "false")
        .toUtf8();
}

// The search over a recording stand-in of the address service.
class AddressSearchTest : public ::testing::Test
{
protected:
    AddressSearchTest() : search(services()) {}

    AddressSearchServices services()
    {
        AddressSearchServices s;
        s.host = QStringLiteral("address.test");
        s.authorization = QByteArrayLiteral("KakaoAK secret-rest-key");
        // Nothing is answered here; the search stays waiting until answer() is called.
        s.get = [this](const QString &url, const QByteArray &authorization, AddressSearchServices::Reply reply) {
            sent.push_back({url, authorization, std::move(reply)});
        };
        // Read at the time of the call, so a test can set the position after the search has been
        // built.
        s.currentPosition = [this] { return position; };
        s.addressAt = [this](const LatLng &p, std::function<void(const Address &)> done) {
            lookedUp.push_back(p);
            // Holds the latest lookup only; a second one replaces the callback of the first.
            pendingLookup = std::move(done);
        };
        return s;
    }

    QStringList urls() const
    {
        QStringList out;
        for (const auto &r : sent)
            out << r.url;
        return out;
    }
    // The index counts requests in sending order over both services. One that was never sent makes
    // at() throw and the test fail.
    void answer(size_t index, int status, const QByteArray &body) { sent.at(index).reply(status, body); }

    std::vector<SentRequest> sent;
    std::optional<LatLng> position;
    std::vector<LatLng> lookedUp;
    std::function<void(const Address &)> pendingLookup;
    // Declared last on purpose: its initialiser calls services(), whose callbacks use the members
    // above, and those must be constructed by then.
    AddressSearch search;
};

TEST_F(AddressSearchTest, TypingBurstSendsOneRequestForTheLastText)
{
    testing::ConsoleCapture console;
    // The four texts come without the event loop running in between, so the delay has no chance to
    // expire. The last text repeats the second, which must not stop it from being sent.
    for (const char *text : {"강", "강남", "강남역", "강남"})
        search.beginSearch(QString::fromUtf8(text));
    ASSERT_TRUE(testing::waitFor([&] { return !sent.empty(); }));
    EXPECT_EQ(urls(), QStringList({"https://address.test/v2/local/search/keyword.json?sort=accuracy&page=1&query=%EA%B0%95%EB%82%A8"}));
    EXPECT_EQ(sent[0].authorization, QByteArrayLiteral("KakaoAK secret-rest-key"));
    // The address is printed; the key never is.
    EXPECT_TRUE(console.all().contains("keyword.json: https://address.test/v2/local/search/keyword.json"));
    EXPECT_FALSE(console.all().contains("secret-rest-key"));

    // The same text again is not searched again.
    search.searchByKeyword(QStringLiteral("강남"), 1);
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(AddressSearchTest, KeywordSearchCarriesThePositionWhenKnown)
{
    position = LatLng{37.4979, 127.0276};
    search.searchByKeyword(QStringLiteral("역"), 1);
    answer(0, 200, kEmptyPage);
    // The position goes with the keyword request only, even though it is still known when the
    // address search starts.
    EXPECT_EQ(urls(), QStringList({"https://address.test/v2/local/search/keyword.json?sort=accuracy&page=1&query=%EC%97%AD&x=127.0276&y=37.4979",
                                   "https://address.test/v2/local/search/address.json?page=1&query=%EC%97%AD"}));
}

TEST_F(AddressSearchTest, AddressSearchFollowsAnEmptyFirstPageOnly)
{
    // Whether the address search follows depends on the hits gained, not on the status alone. The
    // row with status 500 carries a good page, and its hit must still not count.
    const struct {
        int status;
        QByteArray body;
        bool fallback;
    } cases[] = {
        {200, kEmptyPage, true},
        {500, keywordPage({"a"}, true), true}, // a failed page adds nothing
        {0, {}, true},                         // no reply
        {200, "garbage", true},
        {200, keywordPage({"a"}, true), false},
    };
    for (const auto &c : cases) {
        sent.clear();
        // A fresh search for each row, since the same object would not search the same text twice.
        // Clearing the list first makes index 0 this row's request.
        AddressSearch s(services());
        s.searchByKeyword(QStringLiteral("역삼"), 1);
        answer(0, c.status, c.body);
        EXPECT_EQ(sent.size(), c.fallback ? 2u : 1u) << c.status << c.body.toStdString();
        if (c.fallback) {
            EXPECT_EQ(sent[1].url, QStringLiteral("https://address.test/v2/local/search/address.json?page=1&query=%EC%97%AD%EC%82%BC"));
            // The switch shows as soon as the address request is out, before it has been answered.
            EXPECT_FALSE(s.isKeywordSearch());
        }
    }
}

TEST_F(AddressSearchTest, PagesAppendAndMorePagesTheSearchThatGaveTheHits)
{
    search.searchByKeyword(QStringLiteral("역삼"), 1);
    answer(0, 200, keywordPage({"a", "b"}, false));
    EXPECT_TRUE(search.hasMoreResults());
    search.onNextPressed();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_TRUE(sent[1].url.contains("keyword.json?sort=accuracy&page=2&query="));
    // A page that finds nothing is not followed by the address search.
    answer(1, 200, kEmptyPage);
    EXPECT_EQ(sent.size(), 2u);
    // An empty second page keeps the hits of the first and takes its own is_end, so "more" goes
    // away.
    EXPECT_EQ(search.addressItems().size(), 2u);
    EXPECT_FALSE(search.hasMoreResults());

    // An address search pages the address search.
    search.searchByKeyword(QStringLiteral("역삼동 1"), 1);
    // The old hits go when the new search starts, not when its first reply arrives.
    EXPECT_TRUE(search.addressItems().empty());
    // Requests 0 and 1 belonged to the first search. This one sends 2 for the keyword page and 3
    // for the address page, so "more" is request 4.
    answer(2, 200, kEmptyPage);
    answer(3, 200, addressPage("서울 강남구 역삼동 1", false));
    search.onNextPressed();
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[4].url, QStringLiteral("https://address.test/v2/local/search/address.json?page=2&query=%EC%97%AD%EC%82%BC%EB%8F%99%201"));
    answer(4, 200, addressPage("서울 강남구 역삼동 2", true));
    ASSERT_EQ(search.addressItems().size(), 2u);
    EXPECT_EQ(search.addressItems()[1].address.addr1, "서울 강남구 역삼동 2");
    EXPECT_FALSE(search.hasMoreResults());
}

TEST_F(AddressSearchTest, RepliesOfAnEarlierSearchOrPageAreDropped)
{
    search.searchByKeyword(QStringLiteral("강남"), 1);
    search.searchByKeyword(QStringLiteral("역삼"), 1);
    answer(0, 200, keywordPage({"old"}, false)); // "강남" arrives late
    EXPECT_TRUE(search.addressItems().empty());
    EXPECT_EQ(sent.size(), 2u); // and starts no address search either
    answer(1, 200, keywordPage({"new"}, false));
    ASSERT_EQ(search.addressItems().size(), 1u);
    EXPECT_EQ(search.addressItems()[0].address.keyword, "new");

    // "더 보기" waits for the page it asked for.
    search.onNextPressed();
    search.onNextPressed();
    // The second press came while page 2 was open and sent nothing. Once page 2 is in, the next
    // press asks for page 3, so the ignored press did not advance the page number either.
    EXPECT_EQ(sent.size(), 3u);
    answer(2, 200, keywordPage({"p2"}, false));
    search.onNextPressed();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_TRUE(sent[3].url.contains("page=3"));
}

TEST_F(AddressSearchTest, HereShowsOnceTheMapMovedEightMetres)
{
    search.searchByKeyword(QStringLiteral("역삼"), 1);
    answer(0, 200, keywordPage({"a", "b"}, true));
    search.toggleAddressItem(0);
    const auto &item = search.addressItems()[0];
    ASSERT_TRUE(item.mapOpen);
    // The distance is taken from the hit's own point, not from the last centre. Going from 10 to
    // 7.9 metres moves the map only 2.1 but hides the button, and going on to 8.1 moves it 0.2 and
    // shows it again.
    const struct {
        double metres;
        bool shown;
    } moves[] = {{5, false}, {10, true}, {7.9, false}, {8.1, true}, {0, false}};
    for (const auto &m : moves) {
        // The hits lie at 37.5/127.0, so shifting the latitude alone turns metres into degrees
        // with one division.
        search.onCenterChanged(0, LatLng{37.5 + m.metres / kMetresPerDegreeLat, 127.0});
        EXPECT_EQ(search.addressItems()[0].hereVisible, m.shown) << m.metres;
    }

    // Opening another hit closes the first; closing forgets the point.
    search.onCenterChanged(0, LatLng{37.6, 127.0});
    search.toggleAddressItem(1);
    EXPECT_FALSE(search.addressItems()[0].mapOpen);
    EXPECT_TRUE(search.addressItems()[1].mapOpen);
    // The selected index follows the hit whose map is open.
    EXPECT_EQ(search.selectedIndex(), 1);
    search.toggleAddressItem(1);
    EXPECT_FALSE(search.addressItems()[1].mapOpen);
    EXPECT_FALSE(search.addressItems()[1].herePosition);
}

TEST_F(AddressSearchTest, ChoosingAHitFillsTheTargetPlace)
{
    std::vector<AddressChoice> chosen;
    QObject::connect(&search, &AddressSearch::addressSelected, [&](const AddressChoice &c) { chosen.push_back(c); });
    search.searchByKeyword(QStringLiteral("역삼"), 1);
    answer(0, 200, keywordPage({"a"}, false));
    answer(0, 200, {}); // a second answer to the same request changes nothing
    search.toggleAddressItem(0);

    // Target 0 is the start, 1 and 3 are stops on the way and 4 is the destination. A target
    // outside that range, such as 5 or -1, must emit nothing.
    const struct {
        int target;
        std::optional<AddressType> type;
    } targets[] = {{0, AddressType::start}, {1, AddressType::via}, {3, AddressType::via},
                   {4, AddressType::destination}, {5, std::nullopt}, {-1, std::nullopt}};
    for (const auto &t : targets) {
        chosen.clear();
        search.setSearchTarget(t.target);
        search.onSelectPressed(0);
        ASSERT_EQ(chosen.size(), t.type ? 1u : 0u) << t.target;
        if (t.type) {
            EXPECT_EQ(chosen[0].target, t.target);
            // The type comes from the target. The hit itself was read from the reply without
            // knowing what it would be used for.
            EXPECT_EQ(chosen[0].address.addressType, *t.type);
            EXPECT_EQ(chosen[0].address.addr1, "서울 강남구 역삼동 a");
            EXPECT_EQ(chosen[0].name, QStringLiteral("a"));
            EXPECT_EQ(chosen[0].searchKeyword, QStringLiteral("역삼"));
        }
        // The page had is_end false, so choosing a hit is what ends the paging. The hits
        // themselves stay in the list, which lets the next row choose the same one again.
        EXPECT_FALSE(search.hasMoreResults());
        EXPECT_FALSE(search.addressItems()[0].mapOpen);
    }
}

TEST_F(AddressSearchTest, NameFallsBackToTheSearchWordThenTheKeyword)
{
    std::vector<AddressChoice> chosen;
    QObject::connect(&search, &AddressSearch::addressSelected, [&](const AddressChoice &c) { chosen.push_back(c); });
    search.setSearchTarget(4);
    search.searchByKeyword(QStringLiteral("역삼"), 1);
    answer(0, 200, kEmptyPage);
    // This hit has no building name, so the choice has to find its name in the address: "역삼동 737"
    // out of "서울 강남구 역삼동 737".
    answer(1, 200, addressPage("서울 강남구 역삼동 737", true));
    search.onSelectPressed(0);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].name, QStringLiteral("역삼동 737")); // the address's own search word

    // "여기": the point's address, looked up with the wait dialog by the host.
    search.toggleAddressItem(0);
    // Ten metres north, past the eight that make the "here" button appear.
    const LatLng moved{37.5 + 10 / kMetresPerDegreeLat, 127.0};
    search.onCenterChanged(0, moved);
    search.onSelectHerePressed(0);
    ASSERT_EQ(lookedUp.size(), 1u);
    EXPECT_EQ(lookedUp[0], moved);
    Address fallback = Address::empty(AddressType::general);
    fallback.addr1 = "위도/경도";
    fallback.addr2 = "(37.5/127.0)";
    // The choice is emitted when the lookup completes, not on the press. The looked-up address
    // arrives as general and leaves as destination because the target is 4.
    pendingLookup(fallback);
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[1].address.addr1, "위도/경도");
    EXPECT_EQ(chosen[1].address.addressType, AddressType::destination);
    EXPECT_EQ(chosen[1].name, QStringLiteral("위도/경도")); // getKeyword of a one-word addr1
    EXPECT_FALSE(search.addressItems()[0].hereVisible);

    Address blank = Address::empty(AddressType::general);
    search.onSelectHerePressed(0); // no point after the map closed
    // Choosing closed the map and dropped its point, so this press starts no lookup. The map has
    // to be opened and moved again first.
    EXPECT_EQ(lookedUp.size(), 1u);
    search.toggleAddressItem(0);
    search.onCenterChanged(0, moved);
    search.onSelectHerePressed(0);
    pendingLookup(blank);
    // A blank address offers no words to name the place by, so the text that was searched for is
    // used.
    EXPECT_EQ(chosen.back().name, QStringLiteral("역삼"));
}

} // namespace
} // namespace tavlin
