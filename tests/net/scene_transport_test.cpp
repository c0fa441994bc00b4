/*
 * Runs a screen's server, gateway and address calls over a real connection to a local test server
 * and checks what is sent, what comes back and how long the wait overlay stays. Each test scripts
 * the server's answer, starts a call through the screen's commands, and lets waitFor run until the
 * callback or a server-side sign shows up. Held replies let a test look at the state in
 * mid-flight, or end the screen, before releaseHeld lets the answer go. The configuration and the
 * gateway bookkeeping live in DataHome and are shared by the whole process, so SetUp puts them in
 * order before each test.
 */
#include "app/screen_base/wait_overlay.h"
#include "core/home/data_home.h"
#include "screen_base/probe_scene.h"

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
        StandinFixture::SetUp();
        AppConfig config;
        config.serverRoot = QString::fromStdString(m_server.serverRoot());
        config.gatewayHost = QString::fromStdString(m_server.host());
        config.addressHost = QString::fromStdString(m_server.host());
        config.updateHost = QString::fromStdString(m_server.host());
        config.caFile = QString::fromStdString(m_server.caFile().string());
        config.addressAuthScheme = QStringLiteral("KakaoAK");
        m_config = config;
        DataHome::setConfig(config);
        // This list is static and outlives a test. An entry left behind would end the wait for a
        // recorded answer too early and be read as the first one.
        DataHome::unclaimedGatewayAnswers.clear();
        // Two screens are pushed so that a test can pop the upper one and still question the one
        // beneath it.
        m_root = m_nav.push(QStringLiteral("/"));
        m_screen = m_nav.push(QStringLiteral("/a"));
    }

    // Scripts a command whose reply the server holds back until releaseHeld, which keeps the
    // request in flight for as long as the test needs.
    void hang(const std::string &command)
    {
        m_server.onCommand(command, [](const Request &) {
            Reply r = Reply::json("{}");
            r.hang = true;
            return r;
        });
    }

    // Does the same for a gateway path. The reply carries an authorisation and a card number so
    // that a test can check that neither reaches the console.
    void hangPath(const std::string &path)
    {
        m_server.onPath(path, [](const Request &) {
            Reply r = Reply::json(R"({"resCd":"0000","authno":"30012345","cardno":"9410123412341234"})");
            r.hang = true;
            return r;
        });
    }

    // A copy of the configuration in force: a test changes a field here and hands the whole to
    // DataHome::setConfig again.
    AppConfig m_config;
    ProbeNavigator m_nav;
    ProbeSceneState *m_root = nullptr;
    ProbeSceneState *m_screen = nullptr;
};

TEST_F(SceneTransportTest, RequestToServerFramesTheCallWithTheOverlay)
{
    hang("CUSTGET");
    std::vector<ReplyBytes> got;
    json::JsonOut body;
    body["data"]["idstaff"] = 3;
    body["data"]["cid"] = "암호문";
    m_screen->host().commands().requestToServer(true, QStringLiteral("CUSTGET"), body, [&](ReplyBytes t) { got.push_back(t); });
    // No event has been processed since the call, so the overlay must be up by the time
    // requestToServer returns, not once the request has left.
    EXPECT_EQ(m_screen->host().progressHeld(), 1);
    ASSERT_TRUE(waitFor([&] { return m_server.requests().size() == 1; }));
    EXPECT_EQ(m_screen->host().progressHeld(), 1) << "held while the request is in flight";
    m_server.releaseHeld();
    ASSERT_TRUE(waitFor([&] { return !got.empty(); }));
    // Further events run before the count is checked, so a second callback would be seen.
    testing::settle();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], QByteArray("{}"));
    EXPECT_EQ(m_screen->host().progressHeld(), 0);
    const Request sent = m_server.requests().at(0);
    EXPECT_EQ(sent.target, "/tavlin/if/branch.mobileif.php?command=CUSTGET");
    EXPECT_EQ(sent.body, R"({"data":{"idstaff":3,"cid":"암호문"}})");
    EXPECT_EQ(sent.header("Content-Type"), "application/json; charset=UTF-8");
}

// A read under the wait tells no write's outcome: the window's close does not wait for it. Work
// the screen holds the wait for itself keeps the close, and its releases never let go of the
// read's hold.
TEST_F(SceneTransportTest, AReadUnderTheWaitKeepsNoCloseWhileOtherWorkDoes)
{
    hang("CUSTGET");
    m_screen->host().commands().requestToServer(true, QStringLiteral("CUSTGET"), json::JsonOut::object(),
                                                [](ReplyBytes) {});
    ASSERT_TRUE(waitFor([&] { return m_server.requests().size() == 1; }));
    ASSERT_TRUE(WaitOverlay::heldOver(m_screen));
    EXPECT_TRUE(m_screen->windowCloseGuard());
    m_screen->host().holdProgress();
    EXPECT_FALSE(m_screen->windowCloseGuard());
    m_screen->host().releaseProgress();
    // The second release finds no hold of the screen's own left. The count must stay at 1 for the
    // read; dropping to 0 would lift the overlay while the request is still open.
    m_screen->host().releaseProgress();
    EXPECT_EQ(m_screen->host().progressHeld(), 1);
    EXPECT_TRUE(WaitOverlay::heldOver(m_screen)) << "the read's wait stays";
    EXPECT_TRUE(m_screen->windowCloseGuard());
    m_server.releaseHeld();
    ASSERT_TRUE(waitFor([&] { return !WaitOverlay::heldOver(m_screen); }));
    EXPECT_EQ(m_screen->host().progressHeld(), 0);
}

TEST_F(SceneTransportTest, AFailedRequestReleasesTheOverlayAndAnswersNothing)
{
    m_server.onCommand("DRCALLGET", [](const Request &) { return Reply::make(500, "oops"); });
    ConsoleCapture console;
    std::vector<ReplyBytes> got;
    m_screen->host().commands().requestToServer(true, QStringLiteral("DRCALLGET"), json::JsonOut::object(),
                              [&](ReplyBytes t) { got.push_back(t); });
    ASSERT_TRUE(waitFor([&] { return !got.empty(); }));
    testing::settle();
    ASSERT_EQ(got.size(), 1u);
    // A failure still calls back, once, with an empty optional, so a caller has to test for a
    // value before reading. The body "oops" is not passed on.
    EXPECT_FALSE(got[0].has_value());
    EXPECT_EQ(m_screen->host().progressHeld(), 0);
    EXPECT_TRUE(console.lines().contains(QStringLiteral("response.statusCode: 500")));
}

TEST_F(SceneTransportTest, AReplyAfterTheScreenEndedChangesNothing)
{
    hang("CALLLISTGET");
    bool called = false;
    m_screen->host().commands().requestToServer(true, QStringLiteral("CALLLISTGET"), json::JsonOut::object(),
                              [&](ReplyBytes) { called = true; });
    ASSERT_TRUE(waitFor([&] { return m_server.requests().size() == 1; }));
    m_nav.navigator.pop();
    // Objects given to deleteLater normally wait for the event loop. Flushing them here has the
    // popped screen gone before the reply is released, which is the case under test. From here on
    // m_screen may dangle, so nothing below touches it.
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
    // The callback is paired with the tab as its owner, while the overlay is held by the board.
    // Deleting the tab must therefore drop the callback and yet leave the release of the hold in
    // place.
    m_screen->host().commands().requestToServer(true, QStringLiteral("DRCALLGET"), json::JsonOut::object(),
                              {tab, [&](ReplyBytes) { called = true; }});
    ASSERT_TRUE(waitFor([&] { return m_server.requests().size() == 1; }));
    EXPECT_EQ(m_screen->host().progressHeld(), 1);
    delete tab;
    m_server.releaseHeld();
    ASSERT_TRUE(waitFor([&] { return m_screen->host().progressHeld() == 0; }));
    testing::settle();
    EXPECT_FALSE(called);
    EXPECT_TRUE(m_screen->isAlive()) << "the board lives on";
}

TEST_F(SceneTransportTest, AReplyReachesTheReaderAsTheBytesTheServerSent)
{
    // The car sign takes four bytes in UTF-8 and two units in UTF-16, so a faulty conversion on
    // the way would show in the name.
    const std::string body = R"({"result":0,"message":"","data":{"name":"홍길동 🚗"}})";
    m_server.onCommand("CUSTGET", [body](const Request &) { return Reply::json(body); });
    std::optional<std::string> name;
    m_screen->host().commands().requestToServer(false, QStringLiteral("CUSTGET"), json::JsonOut::object(),
                              replyTo(m_screen->host(), kNoReplyText, [&](const CommandReply &reply) {
                                  // The name is copied into a string of its own, because it is
                                  // read after the callback and its reply are gone.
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
    // The caller names the path without /api, which is put in front on the way out. A status code
    // of 0 means that an answer arrived; its text is handed over unparsed.
    m_screen->host().commands().requestToQvrServer(QStringLiteral("/card_cancel.php"), body, [&](QvrResult r) { got.push_back(r); });
    EXPECT_EQ(m_screen->host().progressHeld(), 1);
    ASSERT_TRUE(waitFor([&] { return !got.empty(); }));
    EXPECT_EQ(got[0].statusCode, 0);
    EXPECT_EQ(got[0].content, QStringLiteral(R"({"resCd":"0000"})"));
    EXPECT_EQ(m_screen->host().progressHeld(), 0);
    EXPECT_EQ(m_server.requests().at(0).target, "/api/card_cancel.php");
    EXPECT_EQ(m_server.requests().at(0).body, R"({"tid":"T1"})");
}

TEST_F(SceneTransportTest, AddressLookupAlwaysAnswersAndReleasesTheOverlay)
{
    m_server.onPath("/v2/local/geo/coord2address.json", [](const Request &) { return Reply::make(500, ""); });
    std::optional<Address> got;
    m_screen->host().commands().getAddressByPosition(true, AddressType::general, 37.5, 126.9, [&](Address a) { got = a; });
    EXPECT_EQ(m_screen->host().progressHeld(), 1);
    ASSERT_TRUE(waitFor([&] { return got.has_value(); }));
    // On a failed lookup the caller still gets an Address, with this fixed text in addr1, so code
    // waiting for one is not left hanging.
    EXPECT_EQ(got->addr1, "위도/경도");
    EXPECT_EQ(m_screen->host().progressHeld(), 0);
    EXPECT_TRUE(m_server.requests().at(0).header("Authorization").starts_with("KakaoAK"));
}

TEST_F(SceneTransportTest, OnlyTheCardAuthorisationGetsTheLongTimeOut)
{
    // The two limits are set far apart so that only one can run out during the test. In the first
    // half the cancellation gives up after 300 ms with -4 while the authorisation, started right
    // after it, keeps waiting.
    m_config.requestTimeoutMs = 300;
    m_config.gatewayAuthTimeoutMs = 60000;
    DataHome::setConfig(m_config);
    hangPath("/api/card_cancel.php");
    hangPath("/api/card_auth.php");
    std::vector<QvrResult> cancel, auth;
    m_screen->host().commands().requestToQvrServer(QStringLiteral("/card_cancel.php"), json::JsonOut::object(),
                                 [&](QvrResult r) { cancel.push_back(r); });
    m_screen->host().commands().requestToQvrServer(QStringLiteral("/card_auth.php"), json::JsonOut::object(),
                                 [&](QvrResult r) { auth.push_back(r); });
    ASSERT_TRUE(waitFor([&] { return !cancel.empty(); }));
    EXPECT_EQ(cancel[0].statusCode, -4);
    // Waiting 700 ms more takes the authorisation to well over twice the ordinary limit.
    testing::settle(700);
    EXPECT_TRUE(auth.empty()) << "the authorisation outlives the ordinary time-out";
    m_server.releaseHeld();
    ASSERT_TRUE(waitFor([&] { return !auth.empty(); }));
    EXPECT_EQ(auth[0].statusCode, 0);

    m_config.requestTimeoutMs = 60000;
    m_config.gatewayAuthTimeoutMs = 300;
    // Both earlier calls have been answered by now. That matters, because replacing the
    // configuration answers whatever is still open.
    DataHome::setConfig(m_config);
    // Without this the next wait would end at once on the answer from the first half.
    auth.clear();
    m_screen->host().commands().requestToQvrServer(QStringLiteral("/card_auth.php"), json::JsonOut::object(),
                                 [&](QvrResult r) { auth.push_back(r); });
    ASSERT_TRUE(waitFor([&] { return !auth.empty(); }));
    EXPECT_EQ(auth[0].statusCode, -4);
    // A time-out does not tell whether the gateway charged the card, so the result has to say so
    // and not pass for a refusal.
    EXPECT_TRUE(auth[0].outcomeUnknown);
    m_server.releaseHeld();
}

TEST_F(SceneTransportTest, AGatewayAnswerAfterItsScreenEndedIsRecordedAndHoldsTheWindow)
{
    hangPath("/api/card_auth.php");
    bool called = false;
    m_screen->host().commands().requestToQvrServer(QStringLiteral("/card_auth.php"), json::JsonOut::object(),
                                 [&](QvrResult) { called = true; });
    ASSERT_TRUE(waitFor([&] { return m_server.requests().size() == 1; }));
    EXPECT_EQ(DataHome::gatewayRequestsInFlight(), 1);
    EXPECT_FALSE(m_screen->windowCloseGuard()) << "a card may be charged right now";
    m_nav.navigator.pop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The screen beneath never made the call, yet its close is refused too: the count of open
    // gateway requests is shared, not kept by the screen that asked.
    EXPECT_FALSE(m_root->windowCloseGuard());

    // Capturing starts before the release, since the line about the unclaimed answer is written
    // when the reply comes in.
    ConsoleCapture console;
    m_server.releaseHeld();
    ASSERT_TRUE(waitFor([&] { return !DataHome::unclaimedGatewayAnswers.isEmpty(); }));
    testing::settle();
    EXPECT_FALSE(called);
    // With no screen left to take it, the answer is kept with its path and result code, so that a
    // payment that went through can still be traced.
    const auto &answer = DataHome::unclaimedGatewayAnswers.at(0);
    EXPECT_EQ(answer.path, QStringLiteral("/card_auth.php"));
    EXPECT_EQ(answer.statusCode, 0);
    EXPECT_EQ(answer.resCd, QStringLiteral("0000"));
    EXPECT_TRUE(console.all().contains(QStringLiteral("/card_auth.php"))) << console.all().toStdString();
    EXPECT_FALSE(console.all().contains(QStringLiteral("9410123412341234")));
    EXPECT_FALSE(console.all().contains(QStringLiteral("30012345")));
    // Once the answer is recorded nothing is open any more, and the window may close again.
    EXPECT_EQ(DataHome::gatewayRequestsInFlight(), 0);
    EXPECT_TRUE(m_root->windowCloseGuard());
}

TEST_F(SceneTransportTest, WithoutAValidFieldKeyACommandWithEncryptedFieldsIsNotSent)
{
    // A key that is present but not accepted must act like a missing one. The server's request
    // list is not cleared between the rounds, so it has to stay empty through both.
    for (const QByteArray &key : {QByteArray(), QByteArray("0123456789abcdef")}) {
        m_config.fieldKey = key;
        DataHome::setConfig(m_config);
        ConsoleCapture console;
        std::vector<std::optional<QString>> got;
        m_screen->host().commands().loginStaff(QStringLiteral("kim"), QStringLiteral("secret"),
                             [&](std::optional<QString> t) { got.push_back(t); });
        ASSERT_TRUE(waitFor([&] { return !got.empty(); }));
        testing::settle();
        ASSERT_EQ(got.size(), 1u) << key.size();
        // The refusal comes as the same empty answer that a failed request gives, so the login
        // code needs no separate path for it.
        EXPECT_EQ(got[0], std::nullopt);
        EXPECT_TRUE(m_server.requests().empty()) << "nothing may go out with a blank password";
        EXPECT_TRUE(console.all().contains(QStringLiteral("field-encryption key"))) << console.all().toStdString();
        EXPECT_EQ(m_screen->host().progressHeld(), 0);
    }
}

TEST_F(SceneTransportTest, ReplacingTheConfigurationAnswersOpenRequestsOnce)
{
    hang("CUSTGET");
    std::vector<std::optional<QString>> got;
    m_screen->host().commands().requestToServer(true, QStringLiteral("CUSTGET"), json::JsonOut::object(),
                              [&](std::optional<QString> t) { got.push_back(t); });
    ASSERT_TRUE(waitFor([&] { return m_server.requests().size() == 1; }));
    // The values are the same as before; the act of replacing is what ends the open request, with
    // an empty answer and the overlay released.
    DataHome::setConfig(m_config);
    testing::settle();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], std::nullopt);
    EXPECT_EQ(m_screen->host().progressHeld(), 0);
    // The server's late reply now belongs to a request already answered, and the count must stay
    // at one.
    m_server.releaseHeld();
    testing::settle();
    EXPECT_EQ(got.size(), 1u);
}

} // namespace
} // namespace tavlin
