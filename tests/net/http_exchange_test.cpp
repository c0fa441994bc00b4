/*
 * Checks how an HTTPS request is written, which host names a certificate may speak for, and when a
 * reply that ends with its connection counts as whole. The first three tests need no network: they
 * compare request bytes, name decisions, and the reader's verdict for made-up connection ends. The
 * last one runs HttpExchange against a local server that ends its connections in chosen ways, and
 * adjusts the socket's signals before the connection is made. Throughout, a body without a length
 * or chunks is complete only if the peer announced the end through TLS.
 */
#include "core/net/http_exchange.h"

#include "standin/misbehaving_server.h"
#include "qt_test_helpers.h"

#include <QSslCertificate>
#include <QSslSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace tavlin {
namespace {

// No "Connection: close": a server asked to close may end the reply by closing, not framing it.
TEST(HttpExchangeTest, TheRequestNamesItsHostAndLengthAndDoesNotAskToClose)
{
    // The port appears in Host only when the URL names one, an IPv6 host keeps its brackets, an
    // empty path becomes a slash, the query is percent-encoded, and the fragment is dropped. A
    // POST without a body still states a length of 0, while a GET states none. Rows with no
    // expected bytes are requests that must be refused whole, not sent with the bad header
    // removed. The value with a NUL is given its length, since the literal would otherwise end
    // there.
    const struct { HttpRequest request; QByteArray bytes; } cases[] = {
        {{"POST", QUrl(QStringLiteral("https://example.com:8443/a/b?c=한&d=1#top")), {{"Content-Type", "application/json"}}, "{}"},
         "POST /a/b?c=%ED%95%9C&d=1 HTTP/1.1\r\nHost: example.com:8443\r\nUser-Agent: Mozilla/5.0\r\n"
         "Accept-Encoding: identity\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}"},
        {{"GET", QUrl(QStringLiteral("https://example.com")), {{"Authorization", "KakaoAK k"}}, {}},
         "GET / HTTP/1.1\r\nHost: example.com\r\nUser-Agent: Mozilla/5.0\r\n"
         "Accept-Encoding: identity\r\nAuthorization: KakaoAK k\r\n\r\n"},
        {{"POST", QUrl(QStringLiteral("https://[::1]:444/x")), {}, {}},
         "POST /x HTTP/1.1\r\nHost: [::1]:444\r\nUser-Agent: Mozilla/5.0\r\n"
         "Accept-Encoding: identity\r\nContent-Length: 0\r\n\r\n"},
        // A header can never smuggle a second header or request.
        {{"GET", QUrl(QStringLiteral("https://example.com/")), {{"Authorization", "k\r\nX-Evil: 1"}}, {}}, {}},
        {{"GET", QUrl(QStringLiteral("https://example.com/")), {{"X-A: b", "c"}}, {}}, {}},
        {{"GET", QUrl(QStringLiteral("https://example.com/")), {{"X-A", QByteArray("b\0c", 3)}}, {}}, {}},
    };
    // Compared as std::string so that a failure prints readable text.
    for (const auto &c : cases)
        EXPECT_EQ(HttpExchange::requestBytes(c.request).toStdString(), c.bytes.toStdString()) << c.request.url.toString().toStdString();
}

TEST(HttpExchangeTest, AlternativeNamesAloneDecideTheHostWhenACertificateHasThem)
{
    using Names = QMultiMap<QSsl::AlternativeNameEntryType, QString>;
    // Names and addresses are kept as separate kinds of entry, and a host that is an address is
    // compared only with the address entries.
    const Names office{{QSsl::DnsEntry, QStringLiteral("office.example.com")},
                       {QSsl::DnsEntry, QStringLiteral("*.pay.example.com")},
                       {QSsl::IpAddressEntry, QStringLiteral("10.0.0.7")},
                       {QSsl::IpAddressEntry, QStringLiteral("::1")}};
    // A wildcard stands for exactly one whole label at the left: with *.pay.example.com,
    // gw.pay.example.com matches, but a.gw.pay.example.com and pay.example.com do not. Names match
    // whole, ignoring case and a trailing dot. With no name or address entry to go by, the answer
    // is true, which means only that this check does not object.
    const struct { const char *what; Names names; const char *host; bool allowed; } cases[] = {
        {"listed name", office, "office.example.com", true},
        {"listed name in another case, trailing dot", office, "OFFICE.example.com.", true},
        {"one label under a wildcard", office, "gw.pay.example.com", true},
        {"two labels under a wildcard", office, "a.gw.pay.example.com", false},
        {"the wildcard's own domain", office, "pay.example.com", false},
        {"an unlisted name", office, "other.example.com", false},
        {"a name that only ends like a listed one", office, "evil-office.example.com", false},
        {"listed address", office, "10.0.0.7", true},
        {"listed IPv6 address", office, "::1", true},
        {"an unlisted address", office, "10.0.0.8", false},
        {"an address never matches a name", {{QSsl::DnsEntry, QStringLiteral("127.0.0.1")}}, "127.0.0.1", false},
        {"a wildcard over a top-level domain", {{QSsl::DnsEntry, QStringLiteral("*.com")}}, "example.com", false},
        {"a partial wildcard", {{QSsl::DnsEntry, QStringLiteral("f*.example.com")}}, "foo.example.com", false},
        {"only an e-mail name: the subject decides", {{QSsl::EmailEntry, QStringLiteral("a@example.com")}}, "x.example", true},
        {"no alternative names: the subject decides", {}, "x.example", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(alternativeNamesAllow(c.names, QString::fromLatin1(c.host)), c.allowed) << c.what;
}

// A reply read to the connection's end, and what the socket said of that end, as each form of
// TLS backend reports it: only a body framed by the close depends on it, and only a close_notify
// makes that body whole. A bare close and a reset are refused whatever the backend.
TEST(HttpExchangeTest, ABodyThatRunsToTheCloseIsWholeOnlyAfterACloseNotify)
{
    using E = QAbstractSocket::SocketError;
    // The text of an error counts only together with this code; rows that pair the same text with
    // another error are refused.
    const E closedError = E::RemoteHostClosedError;
    // Looked up through QSslSocket's own translation context, so the expected text follows any
    // translation that is loaded.
    const QString openSsl = QSslSocket::tr("The TLS/SSL connection has been closed");
    const QString contextExpired = QStringLiteral("Unknown error occurred: 590615"); // SEC_I_CONTEXT_EXPIRED
    const QString bareClose = QStringLiteral("The remote host closed the connection");
    const QByteArray byLength = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello";
    // Promises nine bytes and delivers five, so no kind of ending can make it whole.
    const QByteArray byLengthCut = "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nhello";
    const QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n";
    // Lacks the zero-size chunk that ends a chunked body, although its one data chunk is complete.
    const QByteArray chunkedCut = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n";
    const QByteArray byClose = "HTTP/1.1 200 OK\r\n\r\nhello";
    const struct
    {
        const char *what;
        QByteArray reply;
        // In order: whether a close_notify alert was seen, the socket's error if it reported one,
        // and the text of that error.
        TlsConnectionEnd end;
        bool whole;
    } cases[] = {
        {"OpenSSL: the alert and its text", byClose, {true, closedError, openSsl}, true},
        {"OpenSSL: the alert alone", byClose, {true, std::nullopt, {}}, true},
        {"OpenSSL: its text alone", byClose, {false, closedError, openSsl}, true},
        {"OpenSSL: its text on another error", byClose, {false, E::SslInternalError, openSsl}, false},
        {"Schannel in Qt 5.15: SEC_I_CONTEXT_EXPIRED", byClose, {false, closedError, contextExpired}, true},
        {"Schannel in Qt 5.15: SEC_I_CONTEXT_EXPIRED and an alert", byClose, {true, closedError, contextExpired}, true},
        {"Schannel in Qt 5.15: another code in the same words", byClose,
         {false, closedError, QStringLiteral("Unknown error occurred: 590614")}, false},
        {"Schannel in Qt 5.15: SEC_I_CONTEXT_EXPIRED on another error", byClose, {false, E::SslInternalError, contextExpired}, false},
        // Its close_notify, and no more than timing sets it apart from a cut.
        {"Schannel in Qt 6: disconnected with nothing said", byClose, {false, std::nullopt, {}}, false},
        {"any backend: a bare TCP close", byClose, {false, closedError, bareClose}, false},
        {"any backend: a reset", byClose, {false, E::NetworkError, QStringLiteral("Connection reset by peer")}, false},
        {"by length, nothing said", byLength, {false, std::nullopt, {}}, true},
        {"by length, a bare close", byLength, {false, closedError, bareClose}, true},
        {"by length, cut, SEC_I_CONTEXT_EXPIRED", byLengthCut, {false, closedError, contextExpired}, false},
        {"by length, cut, the alert", byLengthCut, {true, closedError, openSsl}, false},
        {"by chunks, SEC_I_CONTEXT_EXPIRED", chunked, {false, closedError, contextExpired}, true},
        {"by chunks, cut, the alert", chunkedCut, {true, closedError, openSsl}, false},
    };
    for (const auto &c : cases) {
        HttpReplyReader reader({});
        reader.feed(c.reply);
        // For a reply framed by length or chunks, feed() has already decided. A bare close
        // afterwards must not undo a complete body, nor a close_notify complete a short one.
        reader.endOfInput(endedWithCloseNotify(c.end));
        EXPECT_EQ(reader.done(), c.whole) << c.what;
    }
}

// Each of the socket's two reports of a close_notify alone, over a real connection whose reply
// runs to the close. OpenSSL gives both at once, so one is taken away here: the alerts are held
// back (Schannel reports none), or the alert is given by hand before a bare close (a backend
// whose error for the close says nothing of it).
TEST(HttpExchangeSocketTest, EitherReportOfACloseNotifyAloneMakesTheBodyWhole)
{
    using Fault = standin::MisbehavingServer::Fault;
    // heldBack leaves the socket's error as the only report. The other two raise the alert by
    // hand, once the connection is encrypted or as soon as TCP connects.
    enum class Alerts { heldBack, byHandAfterHandshake, byHandDuringHandshake };
    const struct
    {
        const char *what;
        // In these cases raw ends with a close_notify, rawThenFin with a bare close, and
        // rawThenReset with a reset.
        Fault end;
        Alerts alerts;
        bool whole;
    } cases[] = {
        {"close_notify, its error alone", Fault::raw, Alerts::heldBack, true},
        {"bare close, no alert", Fault::rawThenFin, Alerts::heldBack, false},
        {"reset, no alert", Fault::rawThenReset, Alerts::heldBack, false},
        {"bare close after the alert", Fault::rawThenFin, Alerts::byHandAfterHandshake, true},
        // Nothing is authenticated before the handshake ends.
        {"bare close after an alert during the handshake", Fault::rawThenFin, Alerts::byHandDuringHandshake, false},
    };
    QTemporaryDir dir;
    standin::MisbehavingServer server(dir.path().toStdString());
    ASSERT_TRUE(dir.isValid() && server.start()) << server.error();
    // The reply names neither a length nor chunks, so its end is the end of the connection, and
    // the cases turn on that alone.
    server.setBody("HTTP/1.1 200 OK\r\n\r\nhello");
    HttpExchange::Setup setup;
    setup.ssl = QSslConfiguration::defaultConfiguration();
    // Read only after the server has started, because the temporary directory is empty until the
    // server puts its certificate there.
    setup.ssl.setCaCertificates(QSslCertificate::fromPath(dir.filePath(QStringLiteral("ca.pem"))));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        server.setFault(c.end);
        // A new exchange for each case, so no connection or signal change carries over.
        HttpExchange exchange({"GET", QUrl(QStringLiteral("https://%1/").arg(QString::fromStdString(server.host()))), {}, {}},
                              setup);
        std::vector<HttpReply> got;
        exchange.start([&](const HttpReply &r) { got.push_back(r); });
        // Its socket, made by start() on the next turn and not yet connected.
        QCoreApplication::sendPostedEvents(&exchange, QEvent::MetaCall);
        // The socket is found as a child of the exchange, and the exchange has already connected
        // its own slots to it.
        auto *socket = exchange.findChild<QSslSocket *>();
        ASSERT_NE(socket, nullptr);
        // Emits the socket's own signal, so the exchange receives it just as it would a real
        // alert.
        const auto closeNotify = [socket] {
            emit socket->alertReceived(QSsl::AlertLevel::Warning, QSsl::AlertType::CloseNotify, QStringLiteral("close notify"));
        };
        // Disconnecting with no receiver named drops all listeners of this signal, the exchange's
        // included. The socket's errors still reach it. The connected signal comes before the TLS
        // handshake and encrypted after it, which is what separates the two cases by hand.
        if (c.alerts == Alerts::heldBack)
            QObject::disconnect(socket, &QSslSocket::alertReceived, nullptr, nullptr);
        else if (c.alerts == Alerts::byHandAfterHandshake)
            QObject::connect(socket, &QSslSocket::encrypted, socket, closeNotify);
        else
            QObject::connect(socket, &QSslSocket::connected, socket, closeNotify);
        // The event loop runs again only here, so the signal changes above are in place before the
        // socket connects.
        ASSERT_TRUE(testing::waitFor([&] { return !got.empty(); }));
        // A reply that is not whole is reported with status 0 and no body, even though its head
        // and all five bytes arrived.
        EXPECT_EQ(got[0].status, c.whole ? 200 : 0) << got[0].errorText.toStdString();
        EXPECT_EQ(got[0].body, c.whole ? "hello" : "");
    }
}

} // namespace
} // namespace tavlin
