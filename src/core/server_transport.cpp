#include "core/server_transport.h"

#include "core/app_config.h"
#include "core/log_mask.h"

#include <QDebug>
#include <QNetworkRequest>

#include <simdjson.h>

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
    default:
        return false;
    }
}

void logBody(const char *what, const QUrl &url, const QByteArray &body)
{
    qDebug().noquote() << what << url.path() << maskForLog(QString::fromUtf8(body));
}

} // namespace

std::optional<QByteArray> decodeReplyBytes(const QByteArray &contentType, const QByteArray &body)
{
    const QList<QByteArray> parts = contentType.split(';');
    const QByteArray mime = parts.value(0).trimmed().toLower();
    QByteArray charset;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray param = parts[i].trimmed();
        const qsizetype eq = param.indexOf('=');
        if (eq > 0 && param.left(eq).trimmed().toLower() == "charset") {
            charset = param.mid(eq + 1).trimmed().toLower();
            if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
                charset = charset.mid(1, charset.size() - 2);
        }
    }
    if (charset.isEmpty()) {
        if (mime == "application/json")
            return validUtf8(body);
        return QString::fromLatin1(body).toUtf8();
    }
    if (charset == "utf-8" || charset == "utf8")
        return validUtf8(body);
    if (charset == "us-ascii" || charset == "ascii") {
        for (const char c : body) {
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

QvrResult toQvrResult(const HttpReply &reply)
{
    // Said instead of "미정의 오류" when a card may have been charged: a retry could charge twice.
    const QString outcomeUnknown = QStringLiteral(
        "결제 결과를 확인할 수 없습니다. 결제 내역을 확인하기 전에는 다시 결제하지 마세요.");
    QvrResult r;
    switch (reply.status) {
    case 0:
        r.statusCode = QvrResult::kNoAnswer;
        r.outcomeUnknown = !requestCertainlyNotSent(reply.error);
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
        r.statusCode = -reply.status;
        r.content = QStringLiteral("미정의 오류");
        break;
    }
    return r;
}

ServerTransport::ServerTransport(const Options &options, QObject *parent)
    : QObject(parent), m_options(options), m_ssl(QSslConfiguration::defaultConfiguration())
{
    // Setting the list (rather than adding to it) keeps the system roots: adding would turn
    // off their on-demand loading.
    m_ssl.setCaCertificates(QSslConfiguration::systemCaCertificates() +
                            options.extraCaCertificates);
    m_ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    m_network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    m_network.setAutoDeleteReplies(false);
}

ServerTransport::Options ServerTransport::optionsFrom(const AppConfig &config)
{
    Options o;
    o.timeoutMs = config.requestTimeoutMs;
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
    send("POST", url, {{"Content-Type", kJsonContentType}}, json, m_options.timeoutMs,
         [this, url, done = std::move(done)](const HttpReply &reply) {
             if (reply.status != 200) {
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
    send("POST", url, {{"Content-Type", kJsonContentType}}, json, timeoutMs,
         [done = std::move(done)](const HttpReply &reply) { done(toQvrResult(reply)); });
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
    request.setTransferTimeout(timeoutMs);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);

    QNetworkReply *reply = verb == "GET" ? m_network.get(request) : m_network.post(request, body);
    connect(reply, &QNetworkReply::finished, this, [reply, done = std::move(done)] {
        HttpReply r;
        r.error = reply->error();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid()) {
            r.status = status.toInt();
            r.contentType = reply->rawHeader("Content-Type");
            r.body = reply->readAll();
        } else {
            r.errorText = reply->errorString();
            // We never abort a reply ourselves, so a cancelled one is the transfer time-out.
            r.timedOut = r.error == QNetworkReply::OperationCanceledError;
            qWarning().noquote() << "request failed:" << reply->url().toString(QUrl::RemoveQuery)
                                 << (r.timedOut ? QStringLiteral("timed out") : r.errorText);
        }
        reply->deleteLater();
        done(r);
    });
}

} // namespace tavlin
