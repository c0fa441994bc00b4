/*
 * Sends HTTPS requests to the servers and turns their raw replies into what callers expect. The
 * command, gateway, file and plain GET methods each prepare a verb, headers, body and limits, then
 * pass them to send, which turns away unusable addresses and leaves the rest to open. open keeps
 * the exchange in m_open until its reply comes, then calls back through the lambda the public
 * method wrapped around done, where decoding or the gateway's status table is applied. m_open also
 * tells the destructor which callers still wait for an answer.
 */
#include "core/net/server_transport.h"

#include "core/home/app_config.h"
#include "core/net/log_mask.h"
#include "core/screen_base/wall_clock.h"

#include <QDebug>
#include <QSslSocket>
#include <QStringDecoder>
#include <QUuid>

#include <simdjson.h>

#include <algorithm>

namespace tavlin {

namespace {

const QByteArray kJsonContentType = QByteArrayLiteral("application/json; charset=UTF-8");

// The bytes unchanged when they are valid UTF-8; no copy through QString.
std::optional<QByteArray> validUtf8(const QByteArray &body)
{
    // The length is passed along with the pointer, so a zero byte inside the body does not end the
    // check. The bytes C3 28 fail, for example, because C3 must be followed by a byte from 80 to
    // BF.
    if (!simdjson::validate_utf8(body.constData(), size_t(body.size())))
        return std::nullopt;
    return body;
}

// The errors that mean the request never left this machine.
bool requestCertainlyNotSent(QNetworkReply::NetworkError e)
{
    switch (e) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
        return true;
    // Anything else, a time-out or a dropped connection for instance, counts as possibly sent.
    // That is the cautious side: toQvrResult then warns against repeating a payment.
    default:
        return false;
    }
}

void logBody(const char *what, const QUrl &url, const QByteArray &body)
{
    // Just the path is logged, which keeps the query out of the log, and the body goes through
    // maskForLog first.
    qDebug().noquote() << what << url.path() << maskForLog(QString::fromUtf8(body));
}

} // namespace

std::optional<QByteArray> decodeReplyBytes(const QByteArray &contentType, const QByteArray &body)
{
    // An empty header still works: mime and charset both stay empty and the body is read as
    // Latin-1. A header such as Text/HTML; Charset="UTF-8" gives the mime text/html and the
    // charset utf-8.
    const QList<QByteArray> parts = contentType.split(';');
    const QByteArray mime = parts.value(0).trimmed().toLower();
    QByteArray charset;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray param = parts[i].trimmed();
        const qsizetype eq = param.indexOf('=');
        // A parameter without "=" gives -1 and one with an empty name gives 0, so both are passed
        // over. If charset is named twice, the later one wins.
        if (eq > 0 && param.left(eq).trimmed().toLower() == "charset") {
            charset = param.mid(eq + 1).trimmed().toLower();
            // The size test keeps a lone quote character from counting as both the opening and the
            // closing one.
            if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
                charset = charset.mid(1, charset.size() - 2);
        }
    }
    if (charset.isEmpty()) {
        if (mime == "application/json")
            return validUtf8(body);
        // Latin-1 gives each byte the code point of the same number, so this conversion cannot
        // fail. Bytes above 7F grow to two: E9 becomes C3 A9.
        return QString::fromLatin1(body).toUtf8();
    }
    if (charset == "utf-8" || charset == "utf8")
        return validUtf8(body);
    if (charset == "us-ascii" || charset == "ascii") {
        for (const char c : body) {
            // Where char is signed, E9 would compare as -23 and slip through without the cast. A
            // body that passes is also valid UTF-8, so it can be returned as it is.
            if (static_cast<unsigned char>(c) > 0x7f)
                return std::nullopt;
        }
        return body;
    }
    return QString::fromLatin1(body).toUtf8(); // ISO-8859-1 and every charset we do not know
}

std::optional<QString> decodeReplyText(const QByteArray &contentType, const QByteArray &body)
{
    const auto bytes = decodeReplyBytes(contentType, body);
    if (!bytes)
        return std::nullopt;
    // The bytes are known to be valid UTF-8 here, so no replacement characters can creep into the
    // text.
    return QString::fromUtf8(*bytes);
}

QvrResult toQvrResult(const HttpReply &reply, GatewayCall call)
{
    // Said instead of "미정의 오류" when the gateway may have acted: repeating the call could
    // charge twice, and a cancellation of unknown outcome must be checked, not repeated.
    const QString outcomeUnknown = call == GatewayCall::authorisation ? QvrResult::outcomeUnknownText()
                                                                      : QvrResult::cancelUnknownText();
    QvrResult r;
    switch (reply.status) {
    case 0:
        r.statusCode = QvrResult::kNoAnswer;
        // Both halves must hold. A host that was not found gives false and the plain error text; a
        // time-out after sending gives true and the warning.
        r.outcomeUnknown = reply.mayHaveBeenSent && !requestCertainlyNotSent(reply.error);
        r.content = r.outcomeUnknown ? outcomeUnknown : QStringLiteral("미정의 오류");
        break;
    case 200:
        if (const auto text = decodeReplyText(reply.contentType, reply.body)) {
            r.statusCode = 0;
            r.content = *text;
        } else {
            // The gateway answered, so the outcome exists but cannot be read.
            r.statusCode = QvrResult::kNoAnswer;
            r.outcomeUnknown = true;
            r.content = outcomeUnknown;
        }
        break;
    case 400:
        r.statusCode = -1;
        r.content = QStringLiteral("잘못된 요청");
        break;
    case 401:
        r.statusCode = -2;
        r.content = QStringLiteral("인증 실패");
        break;
    case 500:
        r.statusCode = -3;
        r.content = QStringLiteral("내부 서버 오류");
        break;
    default:
        // A 404 becomes -404 and a 502 becomes -502, which keeps these codes apart from the small
        // fixed ones above.
        r.statusCode = -reply.status;
        r.content = QStringLiteral("미정의 오류");
        break;
    }
    // Any other status may come from a proxy after the gateway acted (a 502 or 504): the
    // outcome is unknown, and the status's own text goes with it.
    if (reply.status != 0 && reply.status != 200) {
        // A 401 therefore keeps its code -2, while its content becomes the warning followed by
        // "(인증 실패)". Both texts go in with one arg call, so a percent sign in the first is not
        // taken for a placeholder.
        r.outcomeUnknown = true;
        r.content = QStringLiteral("%1 (%2)").arg(outcomeUnknown, r.content);
    }
    return r;
}

ServerTransport::ServerTransport(const Options &options, QObject *parent)
    : QObject(parent), m_options(options), m_ssl(QSslConfiguration::defaultConfiguration())
{
    // Without an extra root the system roots load on demand. With one, the list is set
    // whole, system roots included (adding would turn their on-demand loading off); that
    // reads every system root at once, so it is done only then.
    if (!options.extraCaCertificates.isEmpty())
        m_ssl.setCaCertificates(QSslConfiguration::systemCaCertificates() +
                                options.extraCaCertificates);
    // Set explicitly so that verification does not depend on the application-wide default
    // configuration copied above.
    m_ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
}

ServerTransport::~ServerTransport()
{
    // The loop runs over a copy because cancel answers at once, and the handler in open then
    // removes the exchange from m_open. This must happen in the destructor body, while the members
    // those handlers use still exist.
    for (HttpExchange *exchange : QList(m_open))
        exchange->cancel(QStringLiteral("transport closed")); // answers its caller right here
}

ServerTransport::Options ServerTransport::optionsFrom(const AppConfig &config)
{
    Options o;
    o.timeoutMs = config.requestTimeoutMs;
    o.transferTimeoutMs = config.transferTimeoutMs;
    o.maxReplyBytes = config.maxReplyBytes;
    o.logBodies = config.logBodies;
    if (!config.caFile.isEmpty()) {
        o.extraCaCertificates = QSslCertificate::fromPath(config.caFile, QSsl::Pem);
        if (o.extraCaCertificates.isEmpty())
            qWarning().noquote() << "no CA certificate could be read from" << config.caFile;
    }
    return o;
}

void ServerTransport::postCommand(const QUrl &url, const QByteArray &json,
                                  std::function<void(std::optional<QByteArray>)> done)
{
    if (m_options.logBodies)
        logBody("request", url, json);
    send("POST", url, {{"Content-Type", kJsonContentType}}, json, setup(m_options.timeoutMs),
         [this, url, done = std::move(done)](const HttpReply &reply) {
             // Status 0 has already been logged by open, so just the other failures are logged
             // here.
             if (reply.status != 200) {
                 if (reply.status != 0)
                     qInfo().noquote() << "response.statusCode:" << reply.status;
                 done(std::nullopt);
                 return;
             }
             // The clock is noted before decoding, so a 200 whose body turns out unreadable still
             // sets it.
             m_serverClock.noteDate(reply.date, wallNow());
             auto bytes = decodeReplyBytes(reply.contentType, reply.body);
             if (!bytes)
                 qWarning().noquote() << "reply is not valid in its charset:" << url.path();
             else if (m_options.logBodies)
                 logBody("reply", url, reply.body);
             done(std::move(bytes));
         });
}

void ServerTransport::postGateway(const QUrl &url, const QByteArray &json, int timeoutMs,
                                  std::function<void(QvrResult)> done)
{
    if (m_options.logBodies)
        logBody("gateway request", url, json);
    // path() leaves out the query, so parameters after the script name do not matter. The choice
    // affects just the wording of the warning in toQvrResult.
    const GatewayCall call = url.path().endsWith(QLatin1String("/card_auth.php"))
        ? GatewayCall::authorisation
        : GatewayCall::cancellation;
    ++m_gatewayInFlight;
    send("POST", url, {{"Content-Type", kJsonContentType}}, json, setup(timeoutMs),
         [this, call, done = std::move(done)](const HttpReply &reply) {
             // Counted down before done runs, so a caller that reads gatewayRequestsInFlight()
             // inside its callback no longer sees this call. A refused address comes back through
             // here too, which keeps the count balanced.
             --m_gatewayInFlight;
             done(toQvrResult(reply, call));
         });
}

void ServerTransport::postFile(const QUrl &url, const QByteArray &field, const QString &fileName,
                               const QByteArray &content, std::function<void(const HttpReply &)> done)
{
    // The content is not searched for the boundary; 32 random hex digits make a match practically
    // impossible. With the prefix it has 39 characters, within the 70 that multipart allows.
    const QByteArray boundary = "tavlin-" + QUuid::createUuid().toByteArray(QUuid::Id128);
    QByteArray quotedName = fileName.toUtf8();
    // A quote would end the filename parameter and a line break would end the header line. The
    // name a"b.png is sent as a%22b.png.
    quotedName.replace('"', "%22").replace('\r', "").replace('\n', "");
    QByteArray body = "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"" + field + "\"; filename=\"" + quotedName + "\"\r\n";
    body += "Content-Type: application/octet-stream\r\n\r\n";
    body += content;
    // The line break before the closing delimiter belongs to the delimiter, so the receiver gets
    // the content without an extra line end.
    body += "\r\n--" + boundary + "--\r\n";
    send("POST", url, {{"Content-Type", "multipart/form-data; boundary=" + boundary}}, body, transferSetup(),
         std::move(done));
}

void ServerTransport::get(const QUrl &url, const Headers &headers,
                          std::function<void(const HttpReply &)> done)
{
    send("GET", url, headers, {}, setup(m_options.timeoutMs), std::move(done));
}

HttpExchange::Setup ServerTransport::setup(int timeoutMs) const
{
    HttpExchange::Setup s;
    s.ssl = m_ssl;
    s.timeoutMs = timeoutMs;
    s.maxBodyBytes = m_options.maxReplyBytes;
    return s;
}

HttpExchange::Setup ServerTransport::transferSetup() const
{
    // A file on a slow line may take long, but never for ever, and a line gone silent ends
    // as soon as a command would.
    HttpExchange::Setup s = setup(m_options.transferTimeoutMs);
    // With the default options a transfer may take 300 seconds in total but be silent for no more
    // than 30.
    s.idleTimeoutMs = m_options.timeoutMs;
    return s;
}

void ServerTransport::send(const QByteArray &verb, const QUrl &url, const Headers &headers,
                           const QByteArray &body, HttpExchange::Setup setup,
                           std::function<void(const HttpReply &)> done)
{
    if (!url.isValid() || url.scheme() != QLatin1String("https")) {
        qWarning().noquote() << "refusing a request to an invalid or non-HTTPS address:"
                             << url.toString(QUrl::RemoveQuery);
        HttpReply failed;
        // This is one of the errors requestCertainlyNotSent accepts, so a gateway call refused
        // here is not reported as having an unknown outcome.
        failed.error = QNetworkReply::ProtocolUnknownError;
        failed.errorText = QStringLiteral("invalid address");
        // Still asynchronous, so callers see the same order of events on every path.
        QMetaObject::invokeMethod(
            this, [failed, done = std::move(done)] { done(failed); }, Qt::QueuedConnection);
        return;
    }
    open({verb, url, headers, body}, std::move(setup), {}, std::move(done));
}

void ServerTransport::open(HttpRequest request, HttpExchange::Setup setup, HttpExchange::BodySink sink,
                           std::function<void(const HttpReply &)> done)
{
    // Copied first because request is moved away on the next line and the handler still needs the
    // address for its log line.
    const QUrl url = request.url;
    auto *exchange = new HttpExchange(std::move(request), std::move(setup), this);
    exchange->setBodySink(std::move(sink));
    // Listed before start, so the handler finds the exchange to remove whenever the answer comes.
    m_open.append(exchange);
    exchange->start([this, exchange, url, done = std::move(done)](const HttpReply &reply) {
        // Removed before done is called, so requestsInFlight() is already right inside the
        // callback and the destructor will not cancel an exchange that has answered.
        m_open.removeOne(exchange);
        // Called from inside the exchange: it goes once that is over.
        QMetaObject::invokeMethod(this, [exchange] { delete exchange; }, Qt::QueuedConnection);
        if (reply.status == 0)
            qWarning().noquote() << "request failed:" << url.toString(QUrl::RemoveQuery) << reply.errorText;
        done(reply);
    });
}

} // namespace tavlin
