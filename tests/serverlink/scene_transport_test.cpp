/*
 * Runs a screen's network calls against a test server and checks both ends: the request that
 * arrives, and the answer and progress overlay on the screen. The fixture sets the configuration
 * from the server's addresses and then pushes the screen. Calls are asynchronous, so the tests
 * wait for a request or an answer before they check it. Held replies let a test inspect or remove
 * the screen while a request is in flight.
 */
#include "core/data_home.h"
#include "app/probe_scene.h"

#include "standin_fixture.h"

#include <QCoreApplication>

namespace tavlin {
namespace {

using standin::Reply;
using standin::Request;
using testing::ConsoleCapture;
using testing::waitFor;

// A screen on a real navigator whose server link points at the stand-in.
class SceneTransportTest : public StandinFixture
{
protected:
    void SetUp() override
    {
        // Comes first, because the configuration below is read from the base fixture's server.
        StandinFixture::SetUp();
        AppConfig config;
        config.serverRoot = QString::fromStdString(m_server.serverRoot());
        config.gatewayHost = QString::fromStdString(m_server.host());
        config.addressHost = QString::fromStdString(m_server.host());
        config.updateHost = QString::fromStdString(m_server.host());
        config.caFile = QString::fromStdString(m_server.caFile().string());
        config.addressAuthScheme = QStringLiteral("KakaoAK");
        DataHome::setConfig(config);
        // Home lies under the tested screen, so a test can pop "/a" and still leave a route on the
        // navigator.
        m_nav.push(QStringLiteral("/"));
        m_screen = m_nav.push(QStringLiteral("/a"));
    }

    // The reply stays held until releaseHeld(), which keeps the request in flight for as long as
    // the test needs.
    void hang(const std::string &command)
    {
        m_server.onCommand(command, [](const Request &) {
            Reply r = Reply::json("{}");
            r.hang = true;
            return r;
        });
    }

    ProbeNavigator m_nav;
    // Not owned here; once its route is popped the screen may be gone, and this pointer must not
    // be used.
    ProbeSceneState *m_screen = nullptr;
};

TEST_F(SceneTransportTest, RequestToServerFramesTheCallWithTheOverlay)
{
    hang("CUSTGET");
    // Collects answers instead of setting a flag, so a second call of the reader would show up as
    // size 2.
    std::vector<ReplyBytes> got;
    json::JsonOut body;
    body["data"]["idstaff"] = 3;
    body["data"]["cid"] = "암호문";
    m_screen->requestToServer(true, QStringLiteral("CUSTGET"), body, [&](ReplyBytes t) { got.push_back(t); });
    // The overlay is up as soon as the call returns, before the event loop has run.
    EXPECT_EQ(m_screen->progressHeld(), 1);
    ASSERT_TRUE(waitFor([&] { return m_server.requests().size() == 1; }));
    EXPECT_EQ(m_screen->progressHeld(), 1) << "held while the request is in flight";
    m_server.releaseHeld();
    ASSERT_TRUE(waitFor([&] { return !got.empty(); }));
    // Leaves time for an unwanted second answer before the count is checked.
    testing::settle();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], QByteArray("{}"));
    EXPECT_EQ(m_screen->progressHeld(), 0);
    const Request sent = m_server.requests().at(0);
    EXPECT_EQ(sent.target, "/tavlin/if/branch.mobileif.php?command=CUSTGET");
    // Keys keep the order in which they were set, and the Korean text goes out as plain UTF-8
    // instead of escapes.
    EXPECT_EQ(sent.body, R"({"data":{"idstaff":3,"cid":"암호문"}})");
    EXPECT_EQ(sent.header("Content-Type"), "application/json; charset=UTF-8");
}

TEST_F(SceneTransportTest, AFailedRequestReleasesTheOverlayAndAnswersNothing)
{
    m_server.onCommand("DRCALLGET", [](const Request &) { return Reply::make(500, "oops"); });
    // Capturing starts before the request so that the status line cannot be missed.
    ConsoleCapture console;
    std::vector<ReplyBytes> got;
    m_screen->requestToServer(true, QStringLiteral("DRCALLGET"), json::JsonOut::object(),
                              [&](ReplyBytes t) { got.push_back(t); });
    ASSERT_TRUE(waitFor([&] { return !got.empty(); }));
    testing::settle();
    ASSERT_EQ(got.size(), 1u);
    // The reader is still called once, with an empty optional. That sets a failure apart from a
    // reply with an empty body, and the text "oops" is not passed on.
    EXPECT_FALSE(got[0].has_value());
    EXPECT_EQ(m_screen->progressHeld(), 0);
    EXPECT_TRUE(console.lines().contains(QStringLiteral("response.statusCode: 500")));
}

TEST_F(SceneTransportTest, AReplyAfterTheScreenEndedChangesNothing)
{
    hang("CALLLISTGET");
    bool called = false;
    m_screen->requestToServer(true, QStringLiteral("CALLLISTGET"), json::JsonOut::object(),
                              [&](ReplyBytes) { called = true; });
    ASSERT_TRUE(waitFor([&] { return m_server.requests().size() == 1; }));
    m_nav.navigator.pop();
    // Deletion of the popped screen may only be queued; delivering these events makes sure it
    // happens before the reply is released.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_server.releaseHeld();
    testing::settle(400);
    EXPECT_FALSE(called);
}

TEST_F(SceneTransportTest, AReplyForAClosedEditorTabDoesNothingAndReleasesTheOverlay)
{
    hang("DRCALLGET");
    auto *tab = new QWidget(m_screen); // an editor tab's content, living on the board
    bool called = false;
    // The callback is tied to the tab, so deleting the tab cancels it even though the screen that
    // sent the request lives on.
    m_screen->requestToServer(true, QStringLiteral("DRCALLGET"), json::JsonOut::object(),
                              {tab, [&](ReplyBytes) { called = true; }});
    ASSERT_TRUE(waitFor([&] { return m_server.requests().size() == 1; }));
    EXPECT_EQ(m_screen->progressHeld(), 1);
    delete tab;
    m_server.releaseHeld();
    // The overlay belongs to the screen and not to the tab, so it must come down although the
    // callback is dropped.
    ASSERT_TRUE(waitFor([&] { return m_screen->progressHeld() == 0; }));
    testing::settle();
    EXPECT_FALSE(called);
    EXPECT_TRUE(m_screen->isAlive()) << "the board lives on";
}

TEST_F(SceneTransportTest, AReplyReachesTheReaderAsTheBytesTheServerSent)
{
    // The emoji takes four bytes in UTF-8 and two units in UTF-16, so a lossy conversion on the
    // way would show.
    const std::string body = R"({"result":0,"message":"","data":{"name":"홍길동 🚗"}})";
    m_server.onCommand("CUSTGET", [body](const Request &) { return Reply::json(body); });
    std::optional<std::string> name;
    m_screen->requestToServer(false, QStringLiteral("CUSTGET"), json::JsonOut::object(),
                              m_screen->replyTo(kNoReplyText, [&](const CommandReply &reply) {
                                  // Copied into a string of its own, so the name does not depend
                                  // on the reply after the callback returns.
                                  name = std::string(reply.data()["name"].get_string().value());
                              }));
    ASSERT_TRUE(waitFor([&] { return name.has_value(); }));
    EXPECT_EQ(*name, "홍길동 🚗");
}

TEST_F(SceneTransportTest, GatewayCallsGoUnderTheOverlayToTheApiPath)
{
    m_server.onPath("/api/card_cancel.php", [](const Request &) { return Reply::json(R"({"resCd":"0000"})"); });
    std::vector<QvrResult> got;
    json::JsonOut body;
    body["tid"] = "T1";
    // The caller gives the path without "/api"; the transport puts it in front.
    m_screen->requestToQvrServer(QStringLiteral("/card_cancel.php"), body, [&](QvrResult r) { got.push_back(r); });
    EXPECT_EQ(m_screen->progressHeld(), 1);
    ASSERT_TRUE(waitFor([&] { return !got.empty(); }));
    // An answered call reports 0 here, not an HTTP status such as 200, and the content is the body
    // as unparsed text.
    EXPECT_EQ(got[0].statusCode, 0);
    EXPECT_EQ(got[0].content, QStringLiteral(R"({"resCd":"0000"})"));
    EXPECT_EQ(m_screen->progressHeld(), 0);
    EXPECT_EQ(m_server.requests().at(0).target, "/api/card_cancel.php");
    EXPECT_EQ(m_server.requests().at(0).body, R"({"tid":"T1"})");
}

TEST_F(SceneTransportTest, AddressLookupAlwaysAnswersAndReleasesTheOverlay)
{
    m_server.onPath("/v2/local/geo/coord2address.json", [](const Request &) { return Reply::make(500, ""); });
    std::optional<Address> got;
    m_screen->getAddressByPosition(true, AddressType::general, 37.5, 126.9, [&](Address a) { got = a; });
    EXPECT_EQ(m_screen->progressHeld(), 1);
    ASSERT_TRUE(waitFor([&] { return got.has_value(); }));
    // Even a 500 yields an address, with this fixed text in place of a looked-up one, so the
    // caller always gets something to show.
    EXPECT_EQ(got->addr1, "위도/경도");
    EXPECT_EQ(m_screen->progressHeld(), 0);
    // The scheme is the one set in SetUp; only the start of the header is compared, so the key
    // after it is left open.
    EXPECT_TRUE(m_server.requests().at(0).header("Authorization").starts_with("KakaoAK"));
}

} // namespace
} // namespace tavlin
