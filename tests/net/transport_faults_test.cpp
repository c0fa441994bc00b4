/*
 * Breaks the exchange at chosen points with MisbehavingServer and checks that ServerTransport
 * tells three things apart: a whole reply, a failure before the request left, and a failure after
 * it, when a payment may already have gone through. A test sets a fault, and often a body, on the
 * server, makes a call and waits for the callback. What the server recorded then shows whether a
 * request was repeated and whether the client stopped reading. Those records grow through a test,
 * so loops compare them with a count taken at the start of the pass.
 */
#include "core/net/server_transport.h"

#include "standin/misbehaving_server.h"
#include "qt_test_helpers.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSslCertificate>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace tavlin {
namespace {

using standin::MisbehavingServer;
using Fault = MisbehavingServer::Fault;
using testing::settle;
using testing::waitFor;

const QByteArray kAuthBody = R"({"amount":1000,"cardno":"9410123412341234"})";

const char *faultName(Fault f)
{
    switch (f) {
    case Fault::closeAfterRead: return "close after read";
    case Fault::reset: return "reset";
    case Fault::garbageStatus: return "garbage status line";
    case Fault::cutBody: return "body cut mid-way";
    case Fault::silentAfterHeaders: return "silence after the headers";
    default: return "other";
    }
}

// A transport against a server that breaks the exchange after reading the request.
class TransportFaultsTest : public ::testing::Test
{
protected:
    // The server has to run before options and url are used, since they need its CA file and its
    // host.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid() && m_server.start()) << m_server.error(); }

    ServerTransport::Options options(int timeoutMs = 20000) const
    {
        ServerTransport::Options o;
        o.extraCaCertificates = QSslCertificate::fromPath(m_dir.filePath(QStringLiteral("ca.pem")));
        o.timeoutMs = timeoutMs;
        return o;
    }

    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("https://%1%2").arg(QString::fromStdString(m_server.host()), path));
    }

    // One gateway call; exactly one answer is expected.
    QvrResult gateway(ServerTransport &transport, const QString &path, int timeoutMs = 20000)
    {
        std::vector<QvrResult> got;
        transport.postGateway(url(QStringLiteral("/api") + path), kAuthBody, timeoutMs,
                              [&](QvrResult r) { got.push_back(r); });
        EXPECT_TRUE(waitFor([&] { return !got.empty(); }));
        // The pause gives a second callback, or a resent request that received() would count, time
        // to show.
        settle(300);
        EXPECT_EQ(got.size(), 1u);
        return got.empty() ? QvrResult{} : got.front();
    }

    // Sends one command and expects one answer. nullopt is what the failure tests look for, so a
    // call that was never answered returns the text "no answer" instead and cannot pass for it.
    std::optional<QString> command(ServerTransport &transport)
    {
        std::vector<std::optional<QString>> got;
        // The transport's bytes turn into a QString through Qt's implicit conversion, which reads
        // them as UTF-8.
        transport.postCommand(url(QStringLiteral("/tavlin/if/branch.mobileif.php?command=DRCALLREG")),
                              R"({"data":{}})", [&](std::optional<QString> t) { got.push_back(t); });
        EXPECT_TRUE(waitFor([&] { return !got.empty(); }));
        settle(300);
        EXPECT_EQ(got.size(), 1u);
        return got.empty() ? QString(QStringLiteral("no answer")) : got.front();
    }

    QTemporaryDir m_dir;
    // Declared after m_dir because it takes its path here, and so destroyed while the directory
    // still exists.
    MisbehavingServer m_server{m_dir.path().toStdString()};
};

TEST_F(TransportFaultsTest, ADropAfterTheRequestWasReadNeverResendsIt)
{
    // In all three cases the server has read the request before the exchange breaks, so it may
    // have acted. A client that quietly retried on a dropped connection could charge the card
    // twice.
    for (const Fault fault : {Fault::closeAfterRead, Fault::reset, Fault::garbageStatus}) {
        SCOPED_TRACE(faultName(fault));
        m_server.setFault(fault);
        ServerTransport transport(options());
        // The server keeps the requests of earlier passes, so each pass counts from here: one more
        // after the gateway call, two more after the command.
        const size_t before = m_server.received().size();

        const QvrResult r = gateway(transport, QStringLiteral("/card_auth.php"));
        EXPECT_EQ(m_server.received().size(), before + 1) << "one authorisation, one POST";
        EXPECT_EQ(r.statusCode, -4);
        EXPECT_TRUE(r.outcomeUnknown);
        // The text has to tell the user not to pay again, since the first payment may stand.
        EXPECT_TRUE(r.content.contains(QStringLiteral("다시 결제하지 마세요"))) << r.content.toStdString();
        // A failed call has to leave the in-flight count as well, or the transport would seem busy
        // for good.
        EXPECT_EQ(transport.gatewayRequestsInFlight(), 0);

        EXPECT_EQ(command(transport), std::nullopt);
        EXPECT_EQ(m_server.received().size(), before + 2) << "one command, one POST";
    }
    // The newest entry is the command of the last pass, and its body arrived whole.
    EXPECT_EQ(m_server.received().back().body, R"({"data":{}})");
}

TEST_F(TransportFaultsTest, AReplyThatEndsInAnErrorIsNoReply)
{
    // The JSON stops inside a string, but the part before that already names a resCd. Passed on,
    // such a fragment could be read as the gateway's verdict.
    m_server.setBody(R"({"resCd":"0000","approvalNo":"12)");
    for (const Fault fault : {Fault::cutBody, Fault::silentAfterHeaders}) {
        SCOPED_TRACE(faultName(fault));
        m_server.setFault(fault);
        // A server that falls silent never ends the exchange, so 800 ms does: through these
        // options for the command, through its own argument for the gateway call.
        ServerTransport transport(options(800));

        const QvrResult r = gateway(transport, QStringLiteral("/card_auth.php"), 800);
        EXPECT_EQ(r.statusCode, -4);
        EXPECT_TRUE(r.outcomeUnknown);
        EXPECT_FALSE(r.content.contains(QStringLiteral("resCd")));

        EXPECT_EQ(command(transport), std::nullopt);
    }
}

TEST_F(TransportFaultsTest, ACancellationOfUnknownOutcomeHasItsOwnWarning)
{
    m_server.setFault(Fault::closeAfterRead);
    ServerTransport transport(options());
    // The wording follows the request path: card_auth.php warns against paying again, while these
    // two say that the cancellation could not be confirmed. The payment warning would be the wrong
    // advice here and must not appear.
    for (const QString &path : {QStringLiteral("/card_cancel.php"), QStringLiteral("/app_cancel.php")}) {
        const QvrResult r = gateway(transport, path);
        EXPECT_EQ(r.statusCode, -4);
        EXPECT_TRUE(r.outcomeUnknown);
        EXPECT_TRUE(r.content.contains(QStringLiteral("취소 결과를 확인할 수 없습니다"))) << r.content.toStdString();
        EXPECT_FALSE(r.content.contains(QStringLiteral("결제하지 마세요")));
    }
}

TEST_F(TransportFaultsTest, NothingSentIsAPlainFailure)
{
    // The certificate is not trusted: the handshake fails before the body leaves.
    ServerTransport distrusting(ServerTransport::Options{});
    QvrResult r = gateway(distrusting, QStringLiteral("/card_auth.php"));
    EXPECT_EQ(r.statusCode, -4);
    // The code is -4 as after a drop, but no request left, so there is no charge to warn about.
    EXPECT_FALSE(r.outcomeUnknown);
    EXPECT_EQ(r.content, QStringLiteral("미정의 오류"));

    // The deadline passes while the handshake is still waiting.
    m_server.setFault(Fault::stallHandshake);
    ServerTransport transport(options());
    // The limit of 300 ms has to cover the handshake too, not just the wait for a reply.
    r = gateway(transport, QStringLiteral("/card_auth.php"), 300);
    EXPECT_EQ(r.statusCode, -4);
    EXPECT_FALSE(r.outcomeUnknown);
    EXPECT_EQ(r.content, QStringLiteral("미정의 오류"));
    // Checked once for both calls: neither request reached the server.
    EXPECT_TRUE(m_server.received().empty());
}

// The error each failure carries decides whether a POST may have acted (toQvrResult).
TEST_F(TransportFaultsTest, EachFailureCarriesItsNetworkError)
{
    QTemporaryDir goneDir;
    MisbehavingServer gone(goneDir.path().toStdString());
    ASSERT_TRUE(gone.start()) << gone.error();
    // The address is taken while the server runs. Stopping it then leaves a port that refuses
    // connections, for the last check of this test.
    const QString refused = QStringLiteral("https://%1/x").arg(QString::fromStdString(gone.host()));
    gone.stop();

    // The last column is what mayHaveBeenSent has to report: false while the handshake has not
    // succeeded, true once the request went out, whatever came back.
    const struct { const char *what; Fault fault; bool trusted; QNetworkReply::NetworkError error; bool sent; } cases[] = {
        {"untrusted certificate", Fault::answer, false, QNetworkReply::SslHandshakeFailedError, false},
        {"closed after the request", Fault::closeAfterRead, true, QNetworkReply::RemoteHostClosedError, true},
        {"garbage for an answer", Fault::garbageStatus, true, QNetworkReply::ProtocolFailure, true},
        // Last: the server then holds this connection until it stops.
        {"handshake never ends", Fault::stallHandshake, true, QNetworkReply::OperationCanceledError, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        m_server.setFault(c.fault);
        // The 500 ms limit is what ends the stalled handshake; the abort then shows as
        // OperationCanceledError.
        ServerTransport transport(c.trusted ? options(500) : ServerTransport::Options{});
        std::vector<HttpReply> got;
        transport.postFile(url(QStringLiteral("/up")), "file", QStringLiteral("a.txt"), "abc",
                           [&](const HttpReply &r) { got.push_back(r); });
        ASSERT_TRUE(waitFor([&] { return !got.empty(); }));
        // Status 0 stands for no usable HTTP reply, so error and errorText have to carry the
        // reason.
        EXPECT_EQ(got[0].status, 0);
        EXPECT_EQ(got[0].error, c.error) << got[0].errorText.toStdString();
        EXPECT_EQ(got[0].mayHaveBeenSent, c.sent);
        EXPECT_FALSE(got[0].errorText.isEmpty());
    }
    ServerTransport transport(options());
    std::vector<HttpReply> got;
    // This goes to the stopped server's port, so the connection still stalled on m_server does not
    // matter.
    transport.get(QUrl(refused), {}, [&](const HttpReply &r) { got.push_back(r); });
    ASSERT_TRUE(waitFor([&] { return !got.empty(); }));
    EXPECT_EQ(got[0].error, QNetworkReply::ConnectionRefusedError) << got[0].errorText.toStdString();
    EXPECT_FALSE(got[0].mayHaveBeenSent);
}

TEST_F(TransportFaultsTest, ATricklingServerHitsTheTotalDeadline)
{
    // One byte every 100 ms never leaves a 600 ms gap, but the whole takes 4 s.
    m_server.setFault(Fault::trickle);
    m_server.setTrickleMs(100);
    m_server.setBody(std::string(40, ' '));
    // A limit on silence would start afresh with each byte and never fire, so the 600 ms has to
    // bound the whole exchange.
    ServerTransport transport(options(600));
    std::vector<HttpReply> got;
    transport.get(url(QStringLiteral("/slow")), {}, [&](const HttpReply &r) { got.push_back(r); });
    ASSERT_TRUE(waitFor([&] { return !got.empty(); }));
    settle();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].timedOut);
    EXPECT_EQ(got[0].status, 0);
    // About six bytes fit into 600 ms; all 40 would mean that the deadline did not cut in.
    EXPECT_LT(got[0].bytesReceived, 40);

    // A command is bound by the same deadline, and the part that did arrive is not passed on.
    EXPECT_EQ(command(transport), std::nullopt);
}

TEST_F(TransportFaultsTest, AnOverCapReplyIsAbortedAndHoldsNoMoreThanTheCap)
{
    constexpr qint64 cap = 1024 * 1024;
    // 64 MiB is 64 times the cap, far more than socket buffers are expected to absorb, so
    // bytesWritten can show whether the client went on reading.
    constexpr long long sent = 64LL * 1024 * 1024;
    m_server.setOversizeBytes(sent);
    // A length announces the size before the body comes. Chunks do not, so there the cap can only
    // be kept by counting while reading.
    for (const Fault fault : {Fault::oversize, Fault::oversizeChunked}) {
        SCOPED_TRACE(fault == Fault::oversize ? "with a length" : "chunked");
        m_server.setFault(fault);
        ServerTransport::Options o = options();
        o.maxReplyBytes = cap;
        ServerTransport transport(o);
        std::vector<HttpReply> got;
        transport.get(url(QStringLiteral("/big")), {}, [&](const HttpReply &r) { got.push_back(r); });
        ASSERT_TRUE(waitFor([&] { return !got.empty(); }));
        settle();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_TRUE(got[0].tooLarge);
        EXPECT_EQ(got[0].status, 0);
        // What was read up to the cap is dropped; the caller gets the flag and no partial body.
        EXPECT_TRUE(got[0].body.isEmpty());
        EXPECT_LE(got[0].bytesReceived, cap) << "never more than the cap kept";
        // The client stopped reading: the server could not push the whole reply out.
        const int connections = fault == Fault::oversize ? 1 : 2;
        // connectionsDone counts over both passes, so the second waits for 2. Waiting first also
        // means that bytesWritten is read after the server has given up, not while it still grows.
        ASSERT_TRUE(waitFor([&] { return m_server.connectionsDone() == connections; }));
        EXPECT_LT(m_server.bytesWritten(), sent);
    }
}

// A header that never ends is cut at its bound, long before the deadline (the wait below is
// shorter than the deadline): no reply, sent once, and the server could not push it all out.
TEST_F(TransportFaultsTest, AnEndlessReplyHeaderEndsAtItsBoundAsNoReply)
{
    constexpr long long endless = 400LL * 1024 * 1024;
    m_server.setOversizeBytes(endless);
    // The two shapes need separate bounds: a limit on the length of a line would never stop an
    // endless run of lines.
    for (const Fault fault : {Fault::hugeHeaderLine, Fault::manyHeaderLines}) {
        SCOPED_TRACE(fault == Fault::hugeHeaderLine ? "one endless line" : "endless lines");
        m_server.setFault(fault);
        const std::size_t sentBefore = m_server.received().size();
        ServerTransport transport(options(120000));
        std::vector<HttpReply> got;
        transport.get(url(QStringLiteral("/headers")), {}, [&](const HttpReply &r) { got.push_back(r); });
        ASSERT_TRUE(waitFor([&] { return !got.empty(); }));
        // The command runs into the same endless header, and the counts below cover both requests.
        EXPECT_EQ(command(transport), std::nullopt);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_FALSE(got[0].timedOut);
        EXPECT_TRUE(got[0].tooLarge);
        EXPECT_EQ(got[0].status, 0);
        // bytesReceived counts the body, which never began, so the header data read so far leaves
        // it at 0.
        EXPECT_EQ(got[0].bytesReceived, 0);
        EXPECT_TRUE(got[0].errorText.contains(QLatin1String("header"))) << got[0].errorText.toStdString();
        // Each pass makes two connections, one for the get and one for the command. sentBefore is
        // 0 and then 2, so the waits are for 2 and 4.
        ASSERT_TRUE(waitFor([&] { return m_server.connectionsDone() == int(sentBefore) + 2; }));
        EXPECT_GT(m_server.bytesWritten(), 0);
        // An eighth of 400 MiB is 50 MiB, which leaves ample room for what the socket buffers take
        // in before the server is stopped.
        EXPECT_LT(m_server.bytesWritten(), endless / 8) << "the client stopped reading";
        EXPECT_EQ(m_server.received().size(), sentBefore + 2) << "neither request sent again";
    }
}

// Replies framed every way HTTP/1.1 allows, and broken ones, written raw onto the wire.
TEST_F(TransportFaultsTest, RawRepliesAreReadByTheirFramingAndARedirectIsNotFollowed)
{
    // The target is this same server, so following it would add a second entry to received().
    const std::string redirect = "HTTP/1.1 302 Found\r\nLocation: https://" + m_server.host() +
                                 "/elsewhere\r\nContent-Length: 0\r\n\r\n";
    // Status 0 marks a reply that is thrown away. The first row joins a chunk of 4 bytes, {"a",
    // and one of 3, :1}, into {"a":1}, ignoring the extension ;x=1. The interim 100 gives way to
    // the 200 behind it. A 500 page that is cut keeps its status and the bytes that came, but a
    // cut 200 becomes 0, because a partial success must not pass for a whole one. A length
    // together with chunks is refused as well.
    const struct { const char *what; std::string raw; int status; QByteArray body; } cases[] = {
        {"chunked", "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"
                    "4\r\n{\"a\"\r\n3;x=1\r\n:1}\r\n0\r\n\r\n", 200, R"({"a":1})"},
        {"to the close", "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n{\"b\":2}",
         200, R"({"b":2})"},
        {"after an interim answer", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}", 200,
         "{}"},
        {"a redirect", redirect, 302, ""},
        {"an error page cut off", "HTTP/1.1 500 Oops\r\nContent-Length: 50\r\n\r\nhalf", 500, "half"},
        {"a bad chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nxyz\r\n", 0, ""},
        {"a length and chunks", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
         0, ""},
        {"a 200 cut off", "HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nhalf", 0, ""},
    };
    m_server.setFault(Fault::raw);
    // One transport serves all the rows, so a broken reply must leave nothing behind that spoils
    // the next call.
    ServerTransport transport(options());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        m_server.setBody(c.raw);
        const std::size_t sentBefore = m_server.received().size();
        std::vector<HttpReply> got;
        transport.get(url(QStringLiteral("/raw")), {}, [&](const HttpReply &r) { got.push_back(r); });
        ASSERT_TRUE(waitFor([&] { return !got.empty(); }));
        settle();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].status, c.status) << got[0].errorText.toStdString();
        EXPECT_EQ(got[0].body, c.body);
        // The whole 200s and the redirect come without an error text; the cut 500 page has both a
        // status and a text.
        EXPECT_EQ(got[0].errorText.isEmpty(), c.status == 200 || c.status == 302) << got[0].errorText.toStdString();
        EXPECT_EQ(m_server.received().size(), sentBefore + 1) << "one request, nothing followed";
    }
    // A gateway reply that cannot be read leaves the outcome unknown.
    m_server.setBody("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nxyz\r\n");
    const QvrResult r = gateway(transport, QStringLiteral("/card_auth.php"));
    EXPECT_EQ(r.statusCode, -4);
    EXPECT_TRUE(r.outcomeUnknown);
}

TEST_F(TransportFaultsTest, ADownloadStreamsIntoItsFileAndLeavesNoFileWhenItFails)
{
    // The data holds a zero byte, at which a plain C string would end. So the length is taken from
    // sizeof, less one for the closing NUL.
    const char chunked[] = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nMZ\x90\r\n2\r\n\x00\x01\r\n0\r\n\r\n";
    // A row with an empty file expects that none is left on disk. The first row joins chunks of 3
    // and 2 bytes into the 5 that are compared. The cap passed to download is 64 * 1024 = 65536,
    // the number the last message has to name.
    const struct { const char *what; Fault fault; QByteArray raw; QByteArray file; const char *error; } cases[] = {
        {"chunked", Fault::raw, QByteArray(chunked, sizeof chunked - 1), QByteArray("MZ\x90\x00\x01", 5), ""},
        {"error page", Fault::raw, "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\nnope", {}, "status 404"},
        {"cut off", Fault::raw, "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nMZ", {}, "cut off"},
        {"over the cap", Fault::oversizeChunked, {}, {}, "larger than 65536"},
    };
    ServerTransport transport(options());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        m_server.setFault(c.fault);
        m_server.setBody(c.raw.toStdString());
        const QString path = m_dir.filePath(QStringLiteral("setup-%1.exe").arg(QLatin1String(c.what)));
        std::vector<QString> got;
        transport.download(url(QStringLiteral("/dn/setup.exe")), path, 64 * 1024,
                           [&](const QString &error) { got.push_back(error); });
        ASSERT_TRUE(waitFor([&] { return !got.empty(); }));
        settle();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_TRUE(got[0].contains(QLatin1String(c.error))) << got[0].toStdString();
        // An empty report means success, and it has to go together with a file on disk.
        EXPECT_EQ(got[0].isEmpty(), c.file.size() > 0);
        QFile file(path);
        EXPECT_EQ(file.exists(), c.file.size() > 0);
        // Opening fails in the rows that must leave no file, so the content is compared for the
        // successful download alone.
        if (file.open(QIODevice::ReadOnly)) {
            EXPECT_EQ(file.readAll(), c.file);
        }
    }
}

// A body without a length or chunks runs to the close, and only the server's TLS close_notify
// says it is whole: a bare close or a reset may be anyone's, cutting the reply short.
TEST_F(TransportFaultsTest, ABodyRunningToTheCloseCountsOnlyAfterCloseNotify)
{
    // The JSON itself breaks off in mid-string, yet the first call below expects it as a good 200:
    // the transport judges the framing, not whether the content makes sense.
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n{\"resCd\":\"0000\",\"appr";
    m_server.setBody(reply);
    ServerTransport transport(options());

    m_server.setFault(Fault::raw);
    std::vector<HttpReply> whole;
    transport.get(url(QStringLiteral("/raw")), {}, [&](const HttpReply &r) { whole.push_back(r); });
    ASSERT_TRUE(waitFor([&] { return !whole.empty(); }));
    EXPECT_EQ(whole[0].status, 200) << whole[0].errorText.toStdString();
    EXPECT_EQ(whole[0].body, R"({"resCd":"0000","appr)");

    // The cut reply goes through get, a command, the gateway and a download, because each reports
    // failure in its own form: status 0, nullopt, -4 with the outcome unknown, and an error text
    // with no file.
    for (const Fault fault : {Fault::rawThenFin, Fault::rawThenReset}) {
        SCOPED_TRACE(fault == Fault::rawThenFin ? "bare close" : "reset");
        m_server.setFault(fault);
        std::vector<HttpReply> got;
        transport.get(url(QStringLiteral("/raw")), {}, [&](const HttpReply &r) { got.push_back(r); });
        ASSERT_TRUE(waitFor([&] { return !got.empty(); }));
        EXPECT_EQ(got[0].status, 0);
        EXPECT_TRUE(got[0].body.isEmpty());
        EXPECT_FALSE(got[0].errorText.isEmpty());

        EXPECT_EQ(command(transport), std::nullopt);

        const QvrResult r = gateway(transport, QStringLiteral("/card_auth.php"));
        EXPECT_EQ(r.statusCode, -4);
        EXPECT_TRUE(r.outcomeUnknown);
        EXPECT_FALSE(r.content.contains(QStringLiteral("resCd")));

        // The fault's number in the name gives each pass its own path, so a file left by the first
        // cannot affect the second.
        const QString path = m_dir.filePath(QStringLiteral("setup-%1.exe").arg(int(fault)));
        std::vector<QString> error;
        transport.download(url(QStringLiteral("/dn/setup.exe")), path, 64 * 1024,
                           [&](const QString &e) { error.push_back(e); });
        ASSERT_TRUE(waitFor([&] { return !error.empty(); }));
        EXPECT_FALSE(error[0].isEmpty());
        EXPECT_FALSE(QFile::exists(path)) << "no cut installer left behind";
    }
}

// A command and a card authorisation take every whole reply: framed by length or chunks from a
// server that keeps the connection open for another request (it is not asked to close), and
// running to the close once the server's close_notify ends it. The bare close is refused above.
TEST_F(TransportFaultsTest, ACommandAndAnAuthorisationTakeEveryWholeReply)
{
    const std::string json = R"({"resCd":"0000","approvalNo":"12345678"})";
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=UTF-8\r\n";
    // Frames data as one HTTP chunk: the size in hexadecimal, CRLF, the data, CRLF. The 40 bytes
    // of json are split into 9 and 31, which are announced as 9 and 1f.
    const auto chunk = [](const std::string &data) {
        char size[16];
        std::snprintf(size, sizeof size, "%zx\r\n", data.size());
        return size + data + "\r\n";
    };
    // In the rows kept open, the end has to be found from the length or the zero chunk. A client
    // that waited for the close would run into the 5000 ms limit instead.
    const struct { const char *what; Fault fault; std::string body; } cases[] = {
        {"by length, kept open", Fault::rawThenHold,
         head + "Content-Length: " + std::to_string(json.size()) + "\r\n\r\n" + json},
        {"by chunks, kept open", Fault::rawThenHold,
         head + "Transfer-Encoding: chunked\r\n\r\n" + chunk(json.substr(0, 9)) + chunk(json.substr(9)) + "0\r\n\r\n"},
        {"to the close_notify", Fault::raw, head + "\r\n" + json},
        {"HTTP/1.0 to the close_notify", Fault::raw, "HTTP/1.0 200 OK\r\nContent-Type: application/json\r\n\r\n" + json},
        // A server that would end it by closing, were it asked to close.
        {"of a length the server does not know", Fault::lengthUnknown, json},
    };
    ServerTransport transport(options(5000));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        m_server.setFault(c.fault);
        m_server.setBody(c.body);

        EXPECT_EQ(command(transport).value_or(QStringLiteral("no reply")).toStdString(), json);

        const QvrResult r = gateway(transport, QStringLiteral("/card_auth.php"), 5000);
        EXPECT_EQ(r.statusCode, 0);
        EXPECT_FALSE(r.outcomeUnknown);
        EXPECT_EQ(r.content.toStdString(), json);
    }
    // The head is put in lower case and searched from the start of a line, so spelling does not
    // matter and a header such as Proxy-Connection is not mistaken for it. The check covers the
    // requests of all the rows.
    for (const MisbehavingServer::Received &request : m_server.received())
        EXPECT_FALSE(QByteArray::fromStdString(request.head).toLower().contains("\r\nconnection:")) << request.head;
}

// One byte every 100 ms never leaves the 600 ms silence a command allows, so only the
// transfer's own total deadline ends it.
TEST_F(TransportFaultsTest, AFileTransferEndsAtItsOwnTotalDeadline)
{
    m_server.setFault(Fault::trickle);
    m_server.setTrickleMs(100);
    ServerTransport::Options o = options(600);
    // Two limits apply: timeoutMs bounds the silence between bytes, transferTimeoutMs the whole
    // transfer. Forty bytes at 100 ms each take about 4 s, so the download has to be cut after
    // about 1.5 s.
    o.transferTimeoutMs = 1500;
    ServerTransport transport(o);

    m_server.setBody(std::string(40, 'x'));
    const QString path = m_dir.filePath(QStringLiteral("setup.exe"));
    std::vector<QString> error;
    QElapsedTimer clock;
    clock.start();
    transport.download(url(QStringLiteral("/dn/setup.exe")), path, 64 * 1024,
                       [&](const QString &e) { error.push_back(e); });
    ASSERT_TRUE(waitFor([&] { return !error.empty(); }));
    // 3500 ms lies between the 1500 ms deadline and the 4 s of the full body, with room for a slow
    // machine.
    EXPECT_LT(clock.elapsed(), 3500);
    EXPECT_TRUE(error[0].contains(QLatin1String("timed out"))) << error[0].toStdString();
    EXPECT_FALSE(QFile::exists(path));

    // A receipt upload whose answer takes longer than a command may still finish within it.
    m_server.setBody(R"({"ok":1})");
    std::vector<HttpReply> got;
    // Eight bytes at 100 ms each take about 800 ms: more than the 600 ms a command has in all,
    // less than the 1500 ms of a transfer.
    transport.postFile(url(QStringLiteral("/up")), "upfile", QStringLiteral("r.png"), "png",
                       [&](const HttpReply &r) { got.push_back(r); });
    ASSERT_TRUE(waitFor([&] { return !got.empty(); }));
    EXPECT_EQ(got[0].status, 200) << got[0].errorText.toStdString();
    EXPECT_EQ(got[0].body, R"({"ok":1})");
}

// A certificate from a trusted CA that names the host only in its subject, its alternative
// names listing another: refused before the request leaves.
TEST_F(TransportFaultsTest, ACertificateWhoseAlternativeNamesLeaveTheHostOutIsRefused)
{
    m_server.setMisnamedCertificate(true);
    ServerTransport transport(options());
    std::vector<HttpReply> got;
    transport.get(url(QStringLiteral("/x")), {}, [&](const HttpReply &r) { got.push_back(r); });
    ASSERT_TRUE(waitFor([&] { return !got.empty(); }));
    EXPECT_EQ(got[0].status, 0);
    EXPECT_EQ(got[0].error, QNetworkReply::SslHandshakeFailedError);
    EXPECT_FALSE(got[0].mayHaveBeenSent);
    // The message has to name the host that the certificate does not cover, the one url puts into
    // the address.
    EXPECT_TRUE(got[0].errorText.contains(QLatin1String("127.0.0.1"))) << got[0].errorText.toStdString();

    const QvrResult r = gateway(transport, QStringLiteral("/card_auth.php"));
    EXPECT_EQ(r.statusCode, -4);
    EXPECT_FALSE(r.outcomeUnknown);
    settle();
    // Looked at after settle, so that a request from either call would have had time to arrive.
    EXPECT_TRUE(m_server.received().empty());
}

TEST_F(TransportFaultsTest, DestroyingTheTransportAnswersEveryOpenRequestOnce)
{
    m_server.setFault(Fault::silentAfterHeaders);
    // Held by pointer so that the test can destroy the transport while its calls are still open.
    auto transport = std::make_unique<ServerTransport>(options());
    std::vector<QvrResult> gatewayAnswers;
    std::vector<std::optional<QString>> commandAnswers;
    transport->postGateway(url(QStringLiteral("/api/card_auth.php")), kAuthBody, 20000,
                           [&](QvrResult r) { gatewayAnswers.push_back(r); });
    // The server must have read the payment before the transport goes, because only then is the
    // outcome unknown and not a plain failure.
    ASSERT_TRUE(waitFor([&] { return m_server.received().size() == 1; }));
    EXPECT_EQ(transport->gatewayRequestsInFlight(), 1);
    // This call is not waited for, so the transport may go at an early stage of it; the answer has
    // to be nullopt all the same.
    transport->postCommand(url(QStringLiteral("/tavlin/if/branch.mobileif.php?command=X")), "{}",
                           [&](std::optional<QString> t) { commandAnswers.push_back(t); });

    // The destructor answers the open calls itself, before reset returns, which is why the sizes
    // are checked without a wait. The callbacks write into locals of this test, which outlive the
    // transport.
    transport.reset();
    ASSERT_EQ(gatewayAnswers.size(), 1u);
    EXPECT_EQ(gatewayAnswers[0].statusCode, -4);
    EXPECT_TRUE(gatewayAnswers[0].outcomeUnknown);
    ASSERT_EQ(commandAnswers.size(), 1u);
    EXPECT_EQ(commandAnswers[0], std::nullopt);
    // Nothing left in the event loop may answer a second time once the transport is gone.
    settle();
    EXPECT_EQ(gatewayAnswers.size(), 1u);
    EXPECT_EQ(commandAnswers.size(), 1u);
}

} // namespace
} // namespace tavlin

