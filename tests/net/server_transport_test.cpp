#include "core/net/server_transport.h"

#include "core/screen_base/wall_clock.h"
#include "standin_fixture.h"

#include <optional>
#include <vector>

namespace tavlin {
namespace {

using standin::Reply;
using standin::Request;
using testing::ConsoleCapture;
using testing::settle;
using testing::waitFor;

// Every answer a command call produced; more than one would be a fault.
struct Answers
{
    // The vector counts the answers and the optional tells their kinds apart: nullopt is no reply,
    // an empty QString is a reply with an empty body.
    std::vector<std::optional<QString>> got;
    auto sink()
    {
        // The callback keeps a pointer to this object, which therefore must not move or go away
        // while a call may still answer.
        return [this](std::optional<QByteArray> bytes) {
            // The transport hands over UTF-8 whatever charset the server used: the text/html case
            // below comes back through this line as Latin-1 characters.
            got.push_back(bytes ? std::optional<QString>(QString::fromUtf8(*bytes)) : std::nullopt);
        };
    }
};

class ServerTransportTest : public StandinFixture
{
protected:
    // Sends one command and waits for its answer, then settles before counting so that a repeated
    // callback is caught too. A refused reply and no answer at all both return nullopt, but in the
    // second case the EXPECT on waitFor has already failed the test.
    std::optional<QString> postOnce(const QString &command, const QByteArray &json = "{\"data\":{}}")
    {
        Answers answers;
        m_transport.postCommand(commandUrl(command), json, answers.sink());
        EXPECT_TRUE(waitFor([&] { return !answers.got.empty(); }));
        settle();
        EXPECT_EQ(answers.got.size(), 1u);
        return answers.got.empty() ? std::nullopt : answers.got.front();
    }

    // The base constructor runs before this initialiser, so the server has already been started
    // when trustingOptions reads its CA file.
    ServerTransport m_transport{trustingOptions()};
};

TEST_F(ServerTransportTest, PostsExactUrlHeaderAndBody)
{
    m_server.onCommand("CUSTGET", [](const Request &) { return Reply::json(R"({"result":0,"message":"","data":{}})"); });
    // The Korean text makes the byte comparison below cover multi-byte UTF-8, which has to leave
    // unchanged.
    const QByteArray body = R"({"data":{"idstaff":7,"cid":"홍길동"}})";

    const auto reply = postOnce(QStringLiteral("CUSTGET"), body);

    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, QStringLiteral(R"({"result":0,"message":"","data":{}})"));
    const auto requests = m_server.requests();
    // One call makes one request; the ASSERT also guards the indexing below.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/tavlin/if/branch.mobileif.php?command=CUSTGET");
    EXPECT_EQ(requests[0].command, "CUSTGET");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json; charset=UTF-8");
    EXPECT_EQ(requests[0].body, body.toStdString());
    // A command carries neither a cookie nor credentials, while get sends the Authorization header
    // it is handed, as GetSendsTheGivenHeaders shows.
    EXPECT_EQ(requests[0].header("Cookie"), "");
    EXPECT_EQ(requests[0].header("Authorization"), "");
}

TEST_F(ServerTransportTest, OnlyStatus200CarriesAReply)
{
    // 201 is in the table to show that success means exactly 200, not the whole 2xx range.
    const struct { int status; bool answered; } cases[] = {{200, true}, {201, false}, {400, false},
                                                           {404, false}, {500, false}, {503, false}};
    for (const auto &c : cases) {
        // Capturing the loop variable by reference holds because postOnce waits for the answer
        // within the same pass. Registering the same command again replaces the handler of the
        // pass before.
        m_server.onCommand("PING", [&](const Request &) { return Reply::make(c.status, ""); });
        // The capture starts before the call, since the status is logged while the reply is being
        // handled.
        ConsoleCapture console;
        const auto reply = postOnce(QStringLiteral("PING"));
        EXPECT_EQ(reply.has_value(), c.answered) << c.status;
        if (c.answered)
            EXPECT_EQ(*reply, QString()) << "an empty 200 body is an empty text";
        else
            EXPECT_TRUE(console.lines().contains(QStringLiteral("response.statusCode: %1").arg(c.status))) << console.all().toStdString();
    }
}

// The app server's clock is the Date of its 200 replies, read against this PC's clock as
// they come: the stand-in's own clock three days ahead moves it; a proxy's error page, or a
// Date that does not read, leaves what the last 200 told.
TEST_F(ServerTransportTest, TheServersClockIsTheDateOfItsAnswers)
{
    // No 200 has reached this fresh transport, so there is no server time to tell and at gives
    // nullopt.
    EXPECT_EQ(m_transport.serverClock().at(wallNow()), std::nullopt) << "before any reply";
    // Whole calendar days from this PC's date to the server's. The -99 stands for an unknown clock
    // and cannot be mistaken for the expected 3.
    const auto daysAhead = [this] {
        const auto server = m_transport.serverClock().at(wallNow());
        return server ? wallNow().date().daysTo(server->date()) : -99;
    };
    // 3 * 24 * 3600 is 259200 seconds, so the Date of the next 200 lies three days ahead and
    // daysAhead gives 3.
    m_server.setClock([] { return wallTime() + 3 * 24 * 3600; });
    m_server.onCommand("PING", [](const Request &) { return Reply::json("{}"); });
    ASSERT_TRUE(postOnce(QStringLiteral("PING")));
    EXPECT_EQ(daysAhead(), 3);
    // Each row fails one condition: the 502 has a readable Date but the wrong status, the 200 has
    // the right status but a Date that is no date.
    const struct
    {
        int status;
        const char *date;
    } ignored[] = {{502, "Tue, 01 Dec 2026 10:00:00 GMT"}, {200, "yesterday"}};
    for (const auto &c : ignored) {
        m_server.onCommand("PING", [&](const Request &) {
            Reply r = Reply::make(c.status, "{}");
            r.headers.push_back({"Date", c.date});
            return r;
        });
        ConsoleCapture console;
        // The text is dropped on purpose: what counts is the clock after the exchange.
        postOnce(QStringLiteral("PING"));
        EXPECT_EQ(daysAhead(), 3) << c.status << " " << c.date;
    }
}

TEST_F(ServerTransportTest, RedirectIsNotFollowed)
{
    m_server.onCommand("MOVED", [&](const Request &) {
        Reply r = Reply::make(302, "");
        r.headers.emplace_back("Location", "https://" + m_server.host() + "/elsewhere");
        return r;
    });
    EXPECT_FALSE(postOnce(QStringLiteral("MOVED")).has_value());
    EXPECT_EQ(m_server.requests().size(), 1u);
}

TEST_F(ServerTransportTest, DecodesTheReplyByItsCharset)
{
    // Each row is a Content-Type, raw bytes and the expected text. JSON without a charset is read
    // as UTF-8; text/html, a missing type and EUC-KR are read as Latin-1, where byte E9 gives
    // U+00E9. That is why C3 A9 under text/html gives two characters, U+00C3 and U+00A9. Bytes
    // that break UTF-8 or us-ascii give nullopt instead of replacement characters: FF FE, a lone
    // C3, or E9 in us-ascii.
    const struct { const char *contentType; QByteArray body; std::optional<QString> expected; } cases[] = {
        {"application/json", "{\"message\":\"대리운전\"}", QStringLiteral("{\"message\":\"대리운전\"}")},
        {"application/json; charset=UTF-8", "\"서울\"", QStringLiteral("\"서울\"")},
        {"text/plain; charset=\"utf-8\"", "\"서울\"", QStringLiteral("\"서울\"")},
        {"text/html", "caf\xc3\xa9", QStringLiteral("caf\u00c3\u00a9")},
        {"", "caf\xe9", QStringLiteral("caf\u00e9")},
        {"text/plain; charset=ISO-8859-1", "caf\xe9", QStringLiteral("caf\u00e9")},
        {"text/plain; charset=EUC-KR", "caf\xe9", QStringLiteral("caf\u00e9")},
        {"application/json", "bad \xff\xfe bytes", std::nullopt},
        {"text/plain; charset=utf-8", "\xc3", std::nullopt},
        {"text/plain; charset=us-ascii", "caf\xe9", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(decodeReplyText(c.contentType, c.body), c.expected) << c.contentType << " " << c.body.toStdString();

    // The same over the wire, header and all.
    m_server.onCommand("KO", [](const Request &) { return Reply::make(200, "{\"name\":\"홍길동\"}", "application/json"); });
    EXPECT_EQ(postOnce(QStringLiteral("KO")), QStringLiteral("{\"name\":\"홍길동\"}"));
    m_server.onCommand("HTML", [](const Request &) { return Reply::make(200, "caf\xc3\xa9", "text/html"); });
    EXPECT_EQ(postOnce(QStringLiteral("HTML")), QStringLiteral("caf\u00c3\u00a9"));
    // FF cannot occur in UTF-8, so this 200 counts as no reply, just like a failed status.
    m_server.onCommand("BAD", [](const Request &) { return Reply::make(200, "\xff\xfe", "application/json"); });
    EXPECT_EQ(postOnce(QStringLiteral("BAD")), std::nullopt);
}

TEST_F(ServerTransportTest, ConnectionRefusedAnswersOnceWithNothing)
{
    const int port = refusedPort();

    Answers answers;
    m_transport.postCommand(QUrl(QStringLiteral("https://127.0.0.1:%1/tavlin/if/branch.mobileif.php?command=X").arg(port)),
                            "{}", answers.sink());
    ASSERT_TRUE(waitFor([&] { return !answers.got.empty(); }));
    settle();
    ASSERT_EQ(answers.got.size(), 1u);
    EXPECT_FALSE(answers.got[0].has_value());
}

TEST_F(ServerTransportTest, HungServerTimesOutOnce)
{
    // A transport of its own with a 300 ms limit; the shared one would wait 20000 ms for the held
    // reply.
    ServerTransport quick(trustingOptions(300));
    m_server.onCommand("HANG", [](const Request &) {
        Reply r = Reply::json("{}");
        r.hang = true;
        return r;
    });
    Answers answers;
    quick.postCommand(commandUrl(QStringLiteral("HANG")), "{}", answers.sink());
    ASSERT_TRUE(waitFor([&] { return !answers.got.empty(); }));
    // The late reply is let go after the time-out on purpose: it must not produce a second answer
    // while settle runs.
    m_server.releaseHeld();
    settle();
    ASSERT_EQ(answers.got.size(), 1u);
    EXPECT_FALSE(answers.got[0].has_value());
}

// The stand-in's lost answer (`lose`) is acted on and never answered: past its hold limit the
// connection is closed without the answer and the server's thread serves again. A dozen in a
// row, more than the server has threads, and the next request is still answered.
TEST_F(ServerTransportTest, LostAnswersEndAtTheHoldLimitAndNeverUseUpTheServer)
{
    // The client waits longer than the whole test may: only the server can end these.
    ServerTransport patient(trustingOptions(120000));
    m_server.setHoldLimit(std::chrono::milliseconds(200));
    m_server.onCommand("PING", [](const Request &) { return Reply::json(R"({"result":0})"); });
    constexpr std::size_t kLost = 12;
    // Each request uses up one planned fault. After twelve of them the ordinary handler answers
    // again, which the thirteenth call relies on.
    m_server.planFaults("PING", std::vector<standin::Fault>(kLost, standin::Fault::lose));
    Answers lost;
    // The calls go out without waiting for one another, so the lost answers are held at the server
    // side by side.
    for (std::size_t i = 0; i < kLost; ++i)
        patient.postCommand(commandUrl(QStringLiteral("PING")), "{}", lost.sink());
    ASSERT_TRUE(waitFor([&] { return lost.got.size() == kLost; })) << lost.got.size() << " ended";
    for (const auto &answer : lost.got)
        EXPECT_FALSE(answer.has_value()) << "closed without the answer: " << answer->toStdString();
    // A client that retried a closed connection would push this count past twelve.
    EXPECT_EQ(m_server.requests().size(), kLost) << "each went once";

    Answers next;
    patient.postCommand(commandUrl(QStringLiteral("PING")), "{}", next.sink());
    ASSERT_TRUE(waitFor([&] { return !next.got.empty(); }));
    EXPECT_EQ(next.got.front(), QStringLiteral(R"({"result":0})"));
}

TEST_F(ServerTransportTest, OverlappingCallsAnswerInArrivalOrder)
{
    m_server.onCommand("SLOW", [](const Request &) {
        Reply r = Reply::json("slow");
        r.hang = true;
        return r;
    });
    m_server.onCommand("FAST", [](const Request &) { return Reply::json("fast"); });
    // Texts are recorded as they arrive. A call without a reply would add a dash and fail the
    // final comparison.
    QStringList order;
    m_transport.postCommand(commandUrl(QStringLiteral("SLOW")), "{}", [&](std::optional<QByteArray> t) { order << QString::fromUtf8(t.value_or("-")); });
    // SLOW has to be at the server before FAST leaves, or the test would not show one call
    // overtaking another.
    ASSERT_TRUE(waitFor([&] { return m_server.requests().size() == 1; }));
    m_transport.postCommand(commandUrl(QStringLiteral("FAST")), "{}", [&](std::optional<QByteArray> t) { order << QString::fromUtf8(t.value_or("-")); });
    // FAST answers while SLOW is still held, so an open call does not block the next one.
    ASSERT_TRUE(waitFor([&] { return order.size() == 1; }));
    m_server.releaseHeld();
    ASSERT_TRUE(waitFor([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (QStringList{QStringLiteral("fast"), QStringLiteral("slow")}));
}

TEST_F(ServerTransportTest, UntrustedCertificateIsRefused)
{
    ServerTransport distrusting(ServerTransport::Options{});
    m_server.onCommand("PING", [](const Request &) { return Reply::json("{}"); });
    Answers answers;
    distrusting.postCommand(commandUrl(QStringLiteral("PING")), "{}", answers.sink());
    ASSERT_TRUE(waitFor([&] { return !answers.got.empty(); }));
    EXPECT_FALSE(answers.got[0].has_value());
    // The handshake fails before any HTTP is exchanged, so the command never shows up at the
    // server.
    EXPECT_TRUE(m_server.requests().empty());
}

TEST_F(ServerTransportTest, PlainHttpIsRefusedWithoutSending)
{
    Answers answers;
    m_transport.postCommand(QUrl(QStringLiteral("http://%1/x").arg(QString::fromStdString(m_server.host()))), "{}",
                            answers.sink());
    // Even a refusal has to come after postCommand has returned, so that a caller never finds its
    // callback running inside its own call.
    EXPECT_TRUE(answers.got.empty()) << "answered before returning";
    ASSERT_TRUE(waitFor([&] { return !answers.got.empty(); }));
    EXPECT_FALSE(answers.got[0].has_value());
}

TEST_F(ServerTransportTest, BodiesStayOffTheConsoleUnlessAskedForAndAreThenMasked)
{
    m_server.onCommand("SIGNIN", [](const Request &) { return Reply::json(R"({"result":0,"data":{"telno":"01012345678"}})"); });
    const QByteArray body = R"({"data":{"loginId":"kim","pwd":"c2VjcmV0c2VjcmV0"}})";
    {
        // The inner scope ends this capture before the next begins, which keeps the output of the
        // two transports apart.
        ConsoleCapture console;
        postOnce(QStringLiteral("SIGNIN"), body);
        // The login id is in the request and the phone number in the reply, so both directions are
        // checked.
        EXPECT_FALSE(console.all().contains(QLatin1String("kim"))) << console.all().toStdString();
        EXPECT_FALSE(console.all().contains(QLatin1String("01012345678")));
    }
    ServerTransport::Options o = trustingOptions();
    o.logBodies = true;
    ServerTransport logging(o);
    ConsoleCapture console;
    bool done = false;
    logging.postCommand(commandUrl(QStringLiteral("SIGNIN")), body, [&](std::optional<QByteArray>) { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    // This shows that bodies are now logged at all; without it the two masking checks below would
    // pass on an empty console.
    EXPECT_TRUE(console.all().contains(QLatin1String("kim")));
    EXPECT_FALSE(console.all().contains(QLatin1String("c2VjcmV0c2VjcmV0"))) << console.all().toStdString();
    EXPECT_FALSE(console.all().contains(QLatin1String("01012345678"))) << console.all().toStdString();
}

TEST_F(ServerTransportTest, GetSendsTheGivenHeaders)
{
    m_server.onPath("/notice.txt", [](const Request &) { return Reply::make(200, "공지", "text/plain; charset=UTF-8"); });
    std::optional<HttpReply> got;
    m_transport.get(url(QStringLiteral("/notice.txt")), {{"Authorization", "KakaoAK abc"}},
                    [&](const HttpReply &r) { got = r; });
    ASSERT_TRUE(waitFor([&] { return got.has_value(); }));
    EXPECT_EQ(got->status, 200);
    // get passes on the raw body with its content type, so the decoding that a command gets from
    // the transport is done here by hand.
    EXPECT_EQ(decodeReplyText(got->contentType, got->body), QStringLiteral("공지"));
    EXPECT_EQ(m_server.requests().at(0).header("Authorization"), "KakaoAK abc");
}

// The gateway's outcome table.
class GatewayTransportTest : public StandinFixture
{
protected:
    // Posts to a path under /api and waits for the single result. The time limit is an argument of
    // the call, separate from the one in the transport's options.
    QvrResult postOnce(ServerTransport &transport, const QString &path)
    {
        std::vector<QvrResult> got;
        transport.postGateway(url(QStringLiteral("/api") + path), R"({"amount":1000})", 20000,
                              [&](QvrResult r) { got.push_back(r); });
        EXPECT_TRUE(waitFor([&] { return !got.empty(); }));
        settle();
        EXPECT_EQ(got.size(), 1u);
        return got.empty() ? QvrResult{} : got.front();
    }

    ServerTransport m_transport{trustingOptions()};
};

TEST_F(GatewayTransportTest, MapsStatusesToResultCodes)
{
    // Any status but 200 may come from a proxy after the gateway acted: the outcome is
    // unknown, and the status's own text is kept inside the message.
    const QString refusal = QStringLiteral(R"({"resCd":"9999","resMsg":"한도초과"})");
    // 400, 401 and 500 have codes and texts of their own; the other failing rows give the negated
    // status, so 502 becomes -502, with the general text. A 200 gives 0 even though this body
    // holds a refusal: its content goes to the caller, who has to judge it.
    const struct { int status; int code; QString content; } cases[] = {
        {200, 0, refusal},
        {201, -201, QStringLiteral("미정의 오류")},
        {302, -302, QStringLiteral("미정의 오류")},
        {400, -1, QStringLiteral("잘못된 요청")},
        {401, -2, QStringLiteral("인증 실패")},
        {404, -404, QStringLiteral("미정의 오류")},
        {500, -3, QStringLiteral("내부 서버 오류")},
        {502, -502, QStringLiteral("미정의 오류")},
        {504, -504, QStringLiteral("미정의 오류")},
    };
    for (const auto &c : cases) {
        // The same body goes with each status, which shows that it reaches content at 200 and is
        // replaced elsewhere.
        m_server.onPath("/api/card_auth.php", [&](const Request &) { return Reply::make(c.status, refusal.toStdString()); });
        const QvrResult r = postOnce(m_transport, QStringLiteral("/card_auth.php"));
        EXPECT_EQ(r.statusCode, c.code) << c.status;
        if (c.status == 200) {
            EXPECT_EQ(r.content, c.content);
            EXPECT_FALSE(r.outcomeUnknown);
            continue;
        }
        EXPECT_TRUE(r.outcomeUnknown) << c.status;
        // The warning comes first and the status text follows in brackets, so 401 ends in "(인증
        // 실패)".
        EXPECT_EQ(r.content, QvrResult::outcomeUnknownText() + QStringLiteral(" (") + c.content + u')') << c.status;
    }
    const auto sent = m_server.requests().back();
    EXPECT_EQ(sent.target, "/api/card_auth.php");
    EXPECT_EQ(sent.header("Content-Type"), "application/json; charset=UTF-8");
    EXPECT_EQ(sent.body, R"({"amount":1000})");
}

TEST_F(GatewayTransportTest, NoNetworkIsMinusFourAndKnownNotSent)
{
    const int port = refusedPort();
    std::vector<QvrResult> got;
    m_transport.postGateway(QUrl(QStringLiteral("https://127.0.0.1:%1/api/card_cancel.php").arg(port)), "{}", 20000,
                            [&](QvrResult r) { got.push_back(r); });
    ASSERT_TRUE(waitFor([&] { return !got.empty(); }));
    settle();
    ASSERT_EQ(got.size(), 1u);
    // -4 means that no usable HTTP reply came; outcomeUnknown tells the two kinds of it apart. A
    // refused connection carried nothing to the gateway, so the flag is false and the text has no
    // warning.
    EXPECT_EQ(got[0].statusCode, -4);
    EXPECT_EQ(got[0].content, QStringLiteral("미정의 오류"));
    EXPECT_FALSE(got[0].outcomeUnknown);
    EXPECT_EQ(got[0].toString(), QStringLiteral("QvrResult, statusCode: -4, content: 미정의 오류"));
}

TEST_F(GatewayTransportTest, TimeOutIsMinusFourWithOutcomeUnknown)
{
    m_server.onPath("/api/card_auth.php", [](const Request &) {
        Reply r = Reply::json("{}");
        r.hang = true;
        return r;
    });
    std::vector<QvrResult> got;
    // The 300 ms limit belongs to this call alone; the transport's own is 20000 ms.
    m_transport.postGateway(url(QStringLiteral("/api/card_auth.php")), "{}", 300, [&](QvrResult r) { got.push_back(r); });
    ASSERT_TRUE(waitFor([&] { return !got.empty(); }));
    m_server.releaseHeld();
    settle();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].statusCode, -4);
    // The code is the same as for a refused connection, but the request had gone out and the
    // gateway may have acted, so the flag is set and the text warns.
    EXPECT_TRUE(got[0].outcomeUnknown);
    EXPECT_TRUE(got[0].content.contains(QStringLiteral("결제 결과를 확인할 수 없습니다"))) << got[0].content.toStdString();
}

} // namespace
} // namespace tavlin
