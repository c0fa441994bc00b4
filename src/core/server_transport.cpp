/*
 * Sends HTTPS requests and answers each caller through a callback. The public calls build a body
 * and hand it to send(), which refuses other addresses, streams the body, and guards the reply
 * with a deadline and a size limit. However a request that was started ends, it reaches finish(),
 * which turns the QNetworkReply into an HttpReply, with status 0 when there is no usable answer.
 * The command and gateway calls then translate that, and the gateway one also works out whether
 * the server may have acted. The Exchange in m_open ties these steps together for as long as the
 * request is open.
 */
#include "core/server_transport.h"

#include "core/app_config.h"
#include "core/log_mask.h"

#include <QDebug>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>
#include <QUuid>

#include <simdjson.h>

#include <algorithm>
#include <cstring>

namespace tavlin {

namespace {

const QByteArray kJsonContentType = QByteArrayLiteral("application/json; charset=UTF-8");

// The bytes unchanged when they are valid UTF-8; no copy through QString.
std::optional<QByteArray> validUtf8(const QByteArray &body)
{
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
    // A timeout or a dropped connection lands here: the server may have read the request before it
    // failed.
    default:
        return false;
    }
}

// A request body Qt cannot rewind, so it can never post it a second time.
class OneShotBody final : public QIODevice
{
public:
    OneShotBody(QByteArray data, QObject *parent) : QIODevice(parent), m_data(std::move(data))
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override
    {
        // The base class adds the bytes QIODevice has read ahead into its own buffer, which m_pos
        // already counts as gone.
        return m_data.size() - m_pos + QIODevice::bytesAvailable();
    }
    // Bytes of it were handed to the network.
    bool taken() const { return m_pos > 0; }

protected:
    qint64 readData(char *out, qint64 max) override
    {
        // With 10 bytes left and a max of 16, this hands out 10 and moves m_pos to the end. Since
        // m_pos moves on the first read, taken() turns true as soon as Qt has fetched anything,
        // even if it has not reached the wire yet.
        const qint64 n = std::min(max, m_data.size() - m_pos);
        std::memcpy(out, m_data.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_pos = 0;
};

void logBody(const char *what, const QUrl &url, const QByteArray &body)
{
    // Only the path is printed, without host or query, and the body goes through the mask first.
    qDebug().noquote() << what << url.path() << maskForLog(QString::fromUtf8(body));
}

} // namespace

// Gives the body as UTF-8 whatever charset it came in, or nothing when it breaks the rules of the
// charset that applies.
std::optional<QByteArray> decodeReplyBytes(const QByteArray &contentType, const QByteArray &body)
{
    const QList<QByteArray> parts = contentType.split(';');
    const QByteArray mime = parts.value(0).trimmed().toLower();
    QByteArray charset;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray param = parts[i].trimmed();
        const qsizetype eq = param.indexOf('=');
        // A parameter without a name or an equals sign is skipped. For example, application/json;
        // Charset="UTF-8" ends as mime application/json and charset utf-8, with case, blanks and
        // quotes removed.
        if (eq > 0 && param.left(eq).trimmed().toLower() == "charset") {
            charset = param.mid(eq + 1).trimmed().toLower();
            if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
                charset = charset.mid(1, charset.size() - 2);
        }
    }
    // Without a charset, JSON is taken as UTF-8 and the rest as Latin-1. Latin-1 cannot fail,
    // since each byte is a character: 0xE9 becomes the two bytes C3 A9.
    if (charset.isEmpty()) {
        if (mime == "application/json")
            return validUtf8(body);
        return QString::fromLatin1(body).toUtf8();
    }
    if (charset == "utf-8" || charset == "utf8")
        return validUtf8(body);
    if (charset == "us-ascii" || charset == "ascii") {
        for (const char c : body) {
            // The cast matters where char is signed: 0xE9 would be negative there and pass as
            // ASCII.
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
        // That the body was taken only shows that Qt read it, so an error that rules out sending
        // overrides it. A timeout after the upload began is unknown; a refused connection is not.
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
        // An unlisted status is kept as its negative, so 502 becomes -502.
        r.statusCode = -reply.status;
        r.content = QStringLiteral("미정의 오류");
        break;
    }
    // Any other status may come from a proxy after the gateway acted (a 502 or 504): the
    // outcome is unknown, and the status's own text goes with it.
    if (reply.status != 0 && reply.status != 200) {
        r.outcomeUnknown = true;
        r.content = QStringLiteral("%1 (%2)").arg(outcomeUnknown, r.content);
    }
    return r;
}

// What one open request carries besides its QNetworkReply.
struct ServerTransport::Exchange
{
    // Called by finish(), once, after the exchange has left m_open.
    std::function<void(const HttpReply &)> done;
    QByteArray body;
    OneShotBody *upload = nullptr; // owned by the reply; none for a GET
    bool timedOut = false;
    bool tooLarge = false;
    bool closing = false;
};

ServerTransport::ServerTransport(const Options &options, QObject *parent)
    : QObject(parent), m_options(options), m_ssl(QSslConfiguration::defaultConfiguration())
{
    // Without an extra root the system roots load on demand. With one, the list is set
    // whole, system roots included (adding would turn their on-demand loading off); that
    // reads every system root at once, so it is done only then.
    if (!options.extraCaCertificates.isEmpty())
        m_ssl.setCaCertificates(QSslConfiguration::systemCaCertificates() +
                                options.extraCaCertificates);
    m_ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // A redirect comes back to the caller as its 3xx status and is not followed, so a body is not
    // carried on to another address.
    m_network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    // finish() still reads the reply after it has finished, and deletes it itself.
    m_network.setAutoDeleteReplies(false);
}

ServerTransport::~ServerTransport()
{
    // The loop runs over a copy because each abort leads to finish(), which takes the entry out of
    // m_open.
    const auto open = m_open;
    for (auto it = open.begin(); it != open.end(); ++it) {
        // Set before the abort, since finish() runs inside it and reads this flag.
        it.value()->closing = true;
        it.key()->abort(); // finishes it, and so answers its caller, right here
    }
}

ServerTransport::Options ServerTransport::optionsFrom(const AppConfig &config)
{
    Options o;
    o.timeoutMs = config.requestTimeoutMs;
    o.maxReplyBytes = config.maxReplyBytes;
    o.logBodies = config.logBodies;
    if (!config.caFile.isEmpty()) {
        o.extraCaCertificates = QSslCertificate::fromPath(config.caFile, QSsl::Pem);
        // Only a warning: the list stays empty, so the constructor leaves the system roots in
        // place.
        if (o.extraCaCertificates.isEmpty())
            qWarning().noquote() << "no CA certificate could be read from" << config.caFile;
    }
    return o;
}

// done gets nothing for a missing answer, a status other than 200 and an undecodable body alike.
// Nothing therefore does not mean that the server left the command undone.
void ServerTransport::postCommand(const QUrl &url, const QByteArray &json,
                                  std::function<void(std::optional<QByteArray>)> done)
{
    if (m_options.logBodies)
        logBody("request", url, json);
    send("POST", url, {{"Content-Type", kJsonContentType}}, json, m_options.timeoutMs,
         [this, url, done = std::move(done)](const HttpReply &reply) {
             if (reply.status != 200) {
                 // Status 0 has already been logged where the request failed.
                 if (reply.status != 0)
                     qInfo().noquote() << "response.statusCode:" << reply.status;
                 done(std::nullopt);
                 return;
             }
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
    // Any path other than the authorisation one counts as a cancellation; the choice only decides
    // which text the operator gets when the outcome is unknown.
    const GatewayCall call = url.path().endsWith(QLatin1String("/card_auth.php"))
        ? GatewayCall::authorisation
        : GatewayCall::cancellation;
    ++m_gatewayInFlight;
    send("POST", url, {{"Content-Type", kJsonContentType}}, json, timeoutMs,
         [this, call, done = std::move(done)](const HttpReply &reply) {
             // Counted down before done runs, so a callback that looks at the count does not find
             // its own call in it.
             --m_gatewayInFlight;
             done(toQvrResult(reply, call));
         });
}

void ServerTransport::postFile(const QUrl &url, const QByteArray &field, const QString &fileName,
                               const QByteArray &content, std::function<void(const HttpReply &)> done)
{
    // A random boundary, 32 hex digits after the prefix, so that it will not turn up inside the
    // file's content.
    const QByteArray boundary = "tavlin-" + QUuid::createUuid().toByteArray(QUuid::Id128);
    QByteArray quotedName = fileName.toUtf8();
    // A quote would end the name early and a line break would end the header, so a"b.txt is sent
    // as a%22b.txt and line breaks are dropped.
    quotedName.replace('"', "%22").replace('\r', "").replace('\n', "");
    QByteArray body = "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"" + field + "\"; filename=\"" + quotedName + "\"\r\n";
    body += "Content-Type: application/octet-stream\r\n\r\n";
    body += content;
    // The line break before the closing boundary belongs to the boundary, not to the file.
    body += "\r\n--" + boundary + "--\r\n";
    send("POST", url, {{"Content-Type", "multipart/form-data; boundary=" + boundary}}, body,
         m_options.timeoutMs, std::move(done));
}

void ServerTransport::get(const QUrl &url, const Headers &headers,
                          std::function<void(const HttpReply &)> done)
{
    send("GET", url, headers, {}, m_options.timeoutMs, std::move(done));
}

void ServerTransport::send(const QByteArray &verb, const QUrl &url, const Headers &headers,
                           const QByteArray &body, int timeoutMs,
                           std::function<void(const HttpReply &)> done)
{
    if (!url.isValid() || url.scheme() != QLatin1String("https")) {
        qWarning().noquote() << "refusing a request to an invalid or non-HTTPS address:"
                             << url.toString(QUrl::RemoveQuery);
        HttpReply failed;
        // One of the errors that requestCertainlyNotSent() lists, so a gateway call refused here
        // is not reported as having an unknown outcome.
        failed.error = QNetworkReply::ProtocolUnknownError;
        failed.errorText = QStringLiteral("invalid address");
        // Still asynchronous, so callers see the same order of events on every path.
        QMetaObject::invokeMethod(
            this, [failed, done = std::move(done)] { done(failed); }, Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(url);
    request.setSslConfiguration(m_ssl);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);

    auto exchange = std::make_shared<Exchange>();
    exchange->done = std::move(done);
    QNetworkReply *reply = nullptr;
    if (verb == "GET") {
        reply = m_network.get(request);
    } else {
        // Streamed from a body that cannot rewind: when a connection drops, Qt fails the
        // request instead of posting it again.
        request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        // A sequential body cannot tell Qt its full size, so the length is given here.
        request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
        // The transport owns the body only until the reply exists. It then passes to the reply,
        // which keeps it alive until finish() has asked taken().
        exchange->upload = new OneShotBody(body, this);
        reply = m_network.post(request, exchange->upload);
        exchange->upload->setParent(reply);
    }
    m_open.insert(reply, exchange);
    // Bounds what Qt itself holds between two reads.
    reply->setReadBufferSize(std::min<qint64>(m_options.maxReplyBytes, 256 * 1024));

    // Limits the whole exchange, not the silence between two reads: it starts once and arriving
    // data does not extend it. As a child of the reply it goes when the reply does.
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, reply, [reply, exchange] {
        // The flag comes before the abort, because finish() runs inside it and would otherwise
        // report a plain cancellation.
        exchange->timedOut = true;
        reply->abort();
    });
    deadline->start(timeoutMs);

    const qint64 cap = m_options.maxReplyBytes;
    // Takes the size the body would reach. With a cap of 1000, 900 bytes held and 200 waiting make
    // 1100, so the request is aborted before those 200 are read; exactly 1000 passes.
    auto overCap = [reply, exchange, cap](qint64 size) {
        if (size <= cap)
            return false;
        exchange->tooLarge = true;
        exchange->body.clear();
        reply->abort();
        return true;
    };
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, overCap] {
        // Turns a reply down by its declared length, before its body is collected. A missing
        // header reads as 0 and passes, which is why readyRead counts the real bytes too.
        overCap(reply->header(QNetworkRequest::ContentLengthHeader).toLongLong());
    });
    connect(reply, &QNetworkReply::readyRead, reply, [reply, exchange, overCap] {
        if (exchange->tooLarge)
            return;
        if (!overCap(exchange->body.size() + reply->bytesAvailable()))
            exchange->body += reply->readAll();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finish(reply); });
}

void ServerTransport::finish(QNetworkReply *reply)
{
    // Taking the entry out makes a second call for the same reply return at once, so the caller is
    // answered only once.
    const std::shared_ptr<Exchange> exchange = m_open.take(reply);
    if (!exchange)
        return;
    HttpReply r;
    r.error = reply->error();
    r.timedOut = exchange->timedOut;
    r.tooLarge = exchange->tooLarge;
    // A GET has no upload and so counts as not sent here.
    r.mayHaveBeenSent = exchange->upload && exchange->upload->taken();
    // Collects what arrived after the last readyRead.
    if (!exchange->tooLarge)
        exchange->body += reply->readAll();
    // Measured before the body is moved out below; 0 for a reply that was too large, whose body
    // was dropped.
    r.bytesReceived = exchange->body.size();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const bool aborted = exchange->timedOut || exchange->tooLarge || exchange->closing;
    // A 200 counts only when its body arrived whole; another status says enough by itself.
    if (status.isValid() && !aborted && (status.toInt() != 200 || r.error == QNetworkReply::NoError)) {
        r.status = status.toInt();
        r.contentType = reply->rawHeader("Content-Type");
        r.body = std::move(exchange->body);
    } else {
        // Our own reasons come first, since after an abort Qt knows only that the operation was
        // cancelled.
        r.errorText = exchange->timedOut ? QStringLiteral("timed out")
            : exchange->tooLarge         ? QStringLiteral("reply larger than %1 bytes").arg(m_options.maxReplyBytes)
            : exchange->closing          ? QStringLiteral("transport closed")
                                         : reply->errorString();
        qWarning().noquote() << "request failed:" << reply->url().toString(QUrl::RemoveQuery)
                             << r.errorText;
    }
    // Deleted later, because this runs inside one of the reply's own signals.
    reply->deleteLater();
    // Last, when the exchange is off the books, so the callback may start another request.
    exchange->done(r);
}

} // namespace tavlin
