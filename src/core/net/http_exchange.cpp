/*
 * Carries one HTTPS request over a TLS socket of its own and reports the outcome through a single
 * callback. start() arms the timers and queues the connect; from there socket signals drive the
 * work: encrypted leads to send(), incoming bytes pass through read() into the reply reader, and a
 * close or an error lands in closed() or socketError(). Each ending goes through succeed() or
 * fail() into finish(). m_done doubles as the flag for a running exchange: finish() empties it,
 * and handlers that may run late test it first.
 */
#include "core/net/http_exchange.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkProxyFactory>
#include <QSslSocket>

#include <algorithm>
#include <optional>
#include <utility>

namespace tavlin {

namespace {

// Two names, so that stillMoving() can start the idle timer again and again while the deadline is
// started once, in start().
const QString kDeadline = QStringLiteral("deadline");
const QString kIdle = QStringLiteral("idle");

// What Qt's own client sent, kept so servers see no change.
const QByteArray kUserAgent = QByteArrayLiteral("Mozilla/5.0");
// Bounds what the socket holds between two reads.
constexpr qint64 kSocketBufferBytes = 64 * 1024;

// A CR or LF inside a header would end its line early and let the rest pass as further header
// lines; NUL is refused along with them.
bool holdsLineBreak(const QByteArray &text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

// `encrypted` matters only for the two SSL errors: before the handshake is over they count as a
// failed handshake, afterwards as a plain network error. The proxy errors all fold into
// UnknownProxyError, which isProxyError() relies on.
QNetworkReply::NetworkError networkError(QAbstractSocket::SocketError e, bool encrypted)
{
    switch (e) {
    case QAbstractSocket::ConnectionRefusedError:
        return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::RemoteHostClosedError:
        return QNetworkReply::RemoteHostClosedError;
    case QAbstractSocket::HostNotFoundError:
        return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError:
        return QNetworkReply::TimeoutError;
    case QAbstractSocket::SslHandshakeFailedError:
        return QNetworkReply::SslHandshakeFailedError;
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return encrypted ? QNetworkReply::UnknownNetworkError : QNetworkReply::SslHandshakeFailedError;
    case QAbstractSocket::ProxyConnectionRefusedError:
    case QAbstractSocket::ProxyConnectionClosedError:
    case QAbstractSocket::ProxyConnectionTimeoutError:
    case QAbstractSocket::ProxyNotFoundError:
    case QAbstractSocket::ProxyProtocolError:
    case QAbstractSocket::ProxyAuthenticationRequiredError:
        return QNetworkReply::UnknownProxyError;
    default:
        return QNetworkReply::UnknownNetworkError;
    }
}

bool isProxyError(QAbstractSocket::SocketError e)
{
    return networkError(e, false) == QNetworkReply::UnknownProxyError;
}

// Only a proxy that can tunnel carries TLS to the host.
std::optional<QNetworkProxy> proxyFor(const QUrl &url)
{
    // The first usable entry wins. NoProxy means a direct connection; a proxy without the
    // tunnelling capability is passed over.
    for (const QNetworkProxy &proxy : QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url))) {
        if (proxy.type() == QNetworkProxy::NoProxy || proxy.capabilities().testFlag(QNetworkProxy::TunnelingCapability))
            return proxy;
    }
    return std::nullopt;
}

QString proxyName(const QNetworkProxy &proxy)
{
    return QStringLiteral("%1:%2").arg(proxy.hostName()).arg(proxy.port());
}

QString withoutTrailingDot(const QString &name)
{
    return name.endsWith(u'.') ? name.chopped(1) : name;
}

// `host` must come without a trailing dot, as only the pattern is trimmed here. For
// "*.example.com" the suffix is ".example.com": "a.example.com" matches, "a.b.example.com" does
// not, because its part from the first dot is ".b.example.com". "*.com" leaves a suffix with one
// dot and is refused.
bool dnsNameMatches(QString pattern, const QString &host)
{
    pattern = withoutTrailingDot(pattern);
    if (!pattern.startsWith(QLatin1String("*.")))
        return pattern.compare(host, Qt::CaseInsensitive) == 0;
    // A wildcard stands for exactly one whole leftmost label, and never for the registered
    // domain itself ("*.com").
    const QString suffix = pattern.mid(1);
    const qsizetype firstDot = host.indexOf(u'.');
    return suffix.count(u'.') >= 2 && firstDot > 0 && !suffix.contains(u'*')
        && host.mid(firstDot).compare(suffix, Qt::CaseInsensitive) == 0;
}

} // namespace

bool alternativeNamesAllow(const QMultiMap<QSsl::AlternativeNameEntryType, QString> &names, const QString &host)
{
    const QList<QString> dns = names.values(QSsl::DnsEntry);
    const QList<QString> ips = names.values(QSsl::IpAddressEntry);
    if (dns.isEmpty() && ips.isEmpty())
        return true;
    // Null unless the host is an IP literal. A literal is checked against the IP entries alone,
    // and as a parsed address, so different spellings of one IPv6 address agree.
    const QHostAddress address(host);
    if (!address.isNull())
        return std::any_of(ips.begin(), ips.end(), [&](const QString &ip) { return QHostAddress(ip).isEqual(address); });
    const QString name = withoutTrailingDot(host);
    // A certificate that lists only IP addresses refuses a host name here, since `dns` is then
    // empty.
    return !name.isEmpty() && std::any_of(dns.begin(), dns.end(), [&](const QString &d) { return dnsNameMatches(d, name); });
}

bool endedWithCloseNotify(const TlsConnectionEnd &end)
{
    if (end.closeNotifyAlert)
        return true;
    // An absent error also compares unequal, so a mere disconnect does not count as a
    // close_notify.
    if (end.error != QAbstractSocket::RemoteHostClosedError)
        return false;
    constexpr long kSecIContextExpired = 0x00090317; // Schannel: the peer's close_notify
    // The socket's text is translated, so the expected text goes through the same tr() context; a
    // literal English string would stop matching under a translation.
    return end.errorText == QSslSocket::tr("The TLS/SSL connection has been closed")
        || end.errorText == QSslSocket::tr("Unknown error occurred: %1").arg(kSecIContextExpired);
}

// The reader's limits come from m_setup, not from the moved-from parameter, so m_setup has to stay
// declared before m_reader.
HttpExchange::HttpExchange(HttpRequest request, Setup setup, QObject *parent)
    : QObject(parent), m_request(std::move(request)), m_setup(std::move(setup)),
      m_reader({.maxHeadBytes = m_setup.maxHeadBytes, .maxBodyBytes = m_setup.maxBodyBytes})
{
}

// An exchange still running answers `done` from inside the destructor. One that has finished or
// was never started has an empty m_done, and nothing happens.
HttpExchange::~HttpExchange()
{
    cancel(QStringLiteral("ended"));
}

QByteArray HttpExchange::requestBytes(const HttpRequest &request)
{
    QByteArray target = request.url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    // A URL without a path still needs one on the request line: "?x=1" becomes "/?x=1".
    if (!target.startsWith('/'))
        target.prepend('/');
    // QUrl gives an IPv6 host without brackets; they are put back to keep its colons apart from
    // the port, so ::1 on port 8443 becomes "[::1]:8443".
    QByteArray host = request.url.host(QUrl::FullyEncoded).toUtf8();
    if (host.contains(':'))
        host = '[' + host + ']';
    if (const int port = request.url.port(443); port != 443)
        host += ':' + QByteArray::number(port);

    QByteArray out = request.verb + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    // No "Connection: close": asked to close, a server may end its reply by closing instead of
    // framing it, and such a body is only whole after a close_notify that not every TLS
    // backend reports (Qt 6's Schannel plugin does not). The socket is closed after the reply
    // all the same.
    out += "User-Agent: " + kUserAgent + "\r\nAccept-Encoding: identity\r\n";
    for (const auto &[name, value] : request.headers) {
        // One bad header voids the whole request. The empty result is the only sign of it, and
        // start() turns that into an error before connecting.
        if (name.isEmpty() || name.contains(':') || holdsLineBreak(name) || holdsLineBreak(value))
            return {};
        out += name + ": " + value + "\r\n";
    }
    // A request other than GET states its length even when the body is empty ("Content-Length:
    // 0"); a GET without a body sends no such line.
    if (request.verb != "GET" || !request.body.isEmpty())
        out += "Content-Length: " + QByteArray::number(request.body.size()) + "\r\n";
    return out + "\r\n" + request.body;
}

void HttpExchange::start(std::function<void(const HttpReply &)> done)
{
    m_done = std::move(done);
    // Started before the queued part, so the proxy lookup, the connect and the handshake all count
    // against the deadline.
    m_timers.start(kDeadline, m_setup.timeoutMs, [this] { timeOut(); });
    stillMoving();
    // Connecting can fail at once; the caller still hears of it only later.
    QMetaObject::invokeMethod(this, [this] {
        // cancel() may have ended the exchange before this queued call got its turn.
        if (!m_done)
            return;
        if (requestBytes(m_request).isEmpty()) {
            fail(QNetworkReply::ProtocolInvalidOperationError, QStringLiteral("a request header holds a line break"));
            return;
        }
        const std::optional<QNetworkProxy> proxy = proxyFor(m_request.url);
        if (!proxy) {
            fail(QNetworkReply::ProxyNotFoundError, QStringLiteral("the system names no proxy that can tunnel HTTPS"));
            return;
        }
        m_proxy = *proxy;
        m_socket = new QSslSocket(this);
        m_socket->setProxy(m_proxy);
        QSslConfiguration ssl = m_setup.ssl;
        // Offering HTTP/1.1 alone keeps the server from choosing HTTP/2, which the reply reader
        // cannot parse.
        ssl.setAllowedNextProtocols({QSslConfiguration::NextProtocolHttp1_1});
        m_socket->setSslConfiguration(ssl);
        m_socket->setReadBufferSize(kSocketBufferBytes);
        // Connected before connectToHostEncrypted(), so that a failure raised inside that call is
        // not missed.
        connect(m_socket, &QSslSocket::encrypted, this, &HttpExchange::send);
        connect(m_socket, &QSslSocket::readyRead, this, &HttpExchange::read);
        connect(m_socket, &QSslSocket::bytesWritten, this, &HttpExchange::stillMoving);
        connect(m_socket, &QSslSocket::disconnected, this, &HttpExchange::closed);
        connect(m_socket, &QSslSocket::errorOccurred, this, &HttpExchange::socketError);
        // Only remembered: nothing here tells the socket to ignore them, so the handshake fails
        // and socketError() puts them into the error text.
        connect(m_socket, &QSslSocket::sslErrors, this, [this](const QList<QSslError> &errors) { m_sslErrors = errors; });
        connect(m_socket, &QSslSocket::alertReceived, this, [this](QSsl::AlertLevel, QSsl::AlertType type, const QString &) {
            if (m_encrypted && type == QSsl::AlertType::CloseNotify)
                m_end.closeNotifyAlert = true;
        });
        m_socket->connectToHostEncrypted(m_request.url.host(), quint16(m_request.url.port(443)));
    }, Qt::QueuedConnection);
}

void HttpExchange::cancel(const QString &reason)
{
    fail(QNetworkReply::OperationCanceledError, reason);
}

void HttpExchange::send()
{
    // Set first, since networkError() and closed() judge later errors by whether the handshake was
    // over.
    m_encrypted = true;
    // Qt still takes the subject's name when no alternative name fits; refused before a byte
    // of the request leaves.
    const QString host = m_request.url.host(QUrl::FullyEncoded);
    if (!alternativeNamesAllow(m_socket->peerCertificate().subjectAlternativeNames(), host)) {
        fail(QNetworkReply::SslHandshakeFailedError,
             QStringLiteral("the certificate's alternative names do not include %1").arg(host));
        return;
    }
    // Set before the write: from here on bytes may leave, and a failure must then be reported as
    // possibly sent.
    m_written = true;
    m_socket->write(requestBytes(m_request));
}

void HttpExchange::read()
{
    if (!m_done || !m_socket)
        return;
    const QByteArray bytes = m_socket->readAll();
    if (bytes.isEmpty())
        return;
    // Only bytes that really arrived push the idle limit back.
    stillMoving();
    m_reader.feed(bytes);
    // Body bytes reach the sink before any parse error found in the same piece is reported. False
    // means the sink refused them and fail() has already finished the exchange.
    if (!passBody())
        return;
    if (m_reader.failed())
        fail(QNetworkReply::ProtocolFailure, m_reader.errorText());
    else if (m_reader.done())
        succeed();
}

void HttpExchange::closed()
{
    if (!m_done || !m_socket)
        return;
    // The last bytes may still sit in the socket's buffer and can complete the reply, which is why
    // m_done is tested again afterwards.
    read();
    if (!m_done)
        return;
    if (!m_encrypted) {
        fail(m_sslErrors.isEmpty() ? QNetworkReply::RemoteHostClosedError : QNetworkReply::SslHandshakeFailedError,
             QStringLiteral("connection closed before TLS was set up"));
        return;
    }
    // Decides a body framed by the close: whole after a close_notify, otherwise cut off. A reply
    // still short of its stated length fails either way.
    m_reader.endOfInput(endedWithCloseNotify(m_end));
    if (m_reader.done())
        succeed();
    else
        fail(QNetworkReply::ProtocolFailure, m_reader.errorText());
}

void HttpExchange::socketError()
{
    if (!m_done || !m_socket)
        return;
    const QAbstractSocket::SocketError e = m_socket->error();
    if (e == QAbstractSocket::RemoteHostClosedError) {
        // Whether it was a close_notify is decided once the reply is read to its end.
        m_end.error = e;
        m_end.errorText = m_socket->errorString();
        closed();
        return;
    }
    QStringList text;
    for (const QSslError &ssl : std::as_const(m_sslErrors))
        text << ssl.errorString();
    if (e == QAbstractSocket::ProxyAuthenticationRequiredError)
        text << QStringLiteral("the proxy %1 asks for credentials (407)").arg(proxyName(m_proxy));
    else if (isProxyError(e))
        text << QStringLiteral("the proxy %1: %2").arg(proxyName(m_proxy), m_socket->errorString());
    // Certificate errors and proxy details replace the socket's own text; that text stands alone
    // when neither applies.
    fail(networkError(e, m_encrypted), text.isEmpty() ? m_socket->errorString() : text.join(QStringLiteral("; ")));
}

void HttpExchange::stillMoving()
{
    if (m_setup.idleTimeoutMs > 0)
        m_timers.start(kIdle, m_setup.idleTimeoutMs, [this] { timeOut(); });
}

void HttpExchange::timeOut()
{
    // Set before fail(), which copies it into the reply; the error code alone is the same as for
    // cancel().
    m_timedOut = true;
    fail(QNetworkReply::OperationCanceledError, QStringLiteral("timed out"));
}

// Returns false only when the sink refused the bytes. Without a sink the body stays in the reader
// until succeed() or fail() takes it. The sink gets bodies of every final status, so it has to
// look at the status itself.
bool HttpExchange::passBody()
{
    if (!m_sink || !m_reader.headDone())
        return true;
    const QByteArray bytes = m_reader.takeBody();
    if (bytes.isEmpty())
        return true;
    const QString error = m_sink(m_reader.status(), bytes);
    if (!error.isEmpty())
        fail(QNetworkReply::OperationCanceledError, error);
    return error.isEmpty();
}

// A complete reply counts as success whatever its status: a whole 404 arrives with NoError. With a
// sink the body is empty here, as passBody() has taken it already.
void HttpExchange::succeed()
{
    HttpReply r;
    r.status = m_reader.status();
    r.contentType = m_reader.header("content-type");
    r.date = m_reader.header("date");
    r.body = m_reader.takeBody();
    r.mayHaveBeenSent = m_written;
    r.bytesReceived = m_reader.bodyBytes();
    finish(std::move(r));
}

void HttpExchange::fail(QNetworkReply::NetworkError error, const QString &text)
{
    // Makes a second ending harmless, such as cancel() after the reply was delivered.
    if (!m_done)
        return;
    HttpReply r;
    using E = HttpReplyReader::Error;
    r.tooLarge = m_reader.error() == E::bodyTooLarge || m_reader.error() == E::headTooLarge;
    // The reader's own verdict on a malformed or cut reply.
    if (error == QNetworkReply::ProtocolFailure) {
        // An oversized reply becomes a cancel, which also keeps its status out of the answer
        // below. Other reader errors, such as a bad chunk, stay ProtocolFailure.
        if (r.tooLarge)
            error = QNetworkReply::OperationCanceledError;
        else if (m_reader.error() == E::cutOff)
            error = QNetworkReply::RemoteHostClosedError;
    }
    r.error = error;
    r.errorText = text;
    r.timedOut = m_timedOut;
    r.mayHaveBeenSent = m_written;
    r.bytesReceived = m_reader.bodyBytes();
    // A status other than 200 says enough by itself, unless the reply was stopped on purpose
    // (time-out, size, cancel) before it ended.
    if (m_reader.headDone() && m_reader.status() != 200 && error != QNetworkReply::OperationCanceledError) {
        // A 503 whose body was cut off keeps status 503 and the part that arrived, next to the
        // error; a 200 cut off the same way leaves status 0.
        r.status = m_reader.status();
        r.contentType = m_reader.header("content-type");
        r.body = m_reader.takeBody();
    }
    finish(std::move(r));
}

void HttpExchange::finish(HttpReply reply)
{
    m_timers.stop(kDeadline);
    m_timers.stop(kIdle);
    if (QSslSocket *socket = std::exchange(m_socket, nullptr)) {
        // Possibly inside one of its own signals: closed and freed once that is over, on the
        // next turn of any event loop (a deferred delete could wait for a loop to end).
        socket->disconnect(this);
        // Without a parent the socket outlives this exchange, which may be destroyed before the
        // queued call runs. For the same reason the call is posted to the application object.
        socket->setParent(nullptr);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [socket] {
                socket->abort();
                delete socket;
            },
            Qt::QueuedConnection);
    }
    // Emptied before the call, so that a cancel() from inside `done` finds nothing left to end and
    // `done` cannot run twice.
    const auto done = std::exchange(m_done, nullptr);
    done(reply);
}

} // namespace tavlin
