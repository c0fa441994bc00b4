#pragma once

#include "core/net/http_exchange.h"
#include "core/net/server_clock.h"
#include "core/payment/qvr_result.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace tavlin {

struct AppConfig;

// The reply body as UTF-8 bytes, read under its Content-Type: UTF-8 for "application/json"
// without a charset, the named charset when it is UTF-8, Latin-1 or ASCII, Latin-1 otherwise
// (and without a header). Nothing when the bytes are invalid in that charset. UTF-8 bodies
// pass unchanged.
std::optional<QByteArray> decodeReplyBytes(const QByteArray &contentType, const QByteArray &body);
// The same as text.
std::optional<QString> decodeReplyText(const QByteArray &contentType, const QByteArray &body);

enum class GatewayCall { authorisation, cancellation };

// The gateway's status table: 200 -> 0 with the decoded body; 400/401/500 -> -1/-2/-3; any
// other status -> minus the status; no answer or an undecodable body -> -4 ("미정의 오류",
// or, when the request may have reached the gateway, a warning not to pay or cancel again).
QvrResult toQvrResult(const HttpReply &reply, GatewayCall call);

// The app's one HTTP client. TLS is always verified (system CAs plus an extra CA from the
// configuration), redirects are never followed, a POST goes out at most once, every exchange
// has a total deadline and a reply size cap, and every callback is called exactly once, on
// the thread that owns the transport (also when the transport is destroyed first).
class ServerTransport final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ServerTransport)

public:
    struct Options
    {
        QList<QSslCertificate> extraCaCertificates;
        int timeoutMs = 30000;
        // Total deadline of a file sent or fetched (receipt upload, installer download);
        // timeoutMs then bounds the silences within it.
        int transferTimeoutMs = 300000;
        qint64 maxReplyBytes = 4 * 1024 * 1024;
        bool logBodies = false;
    };
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    explicit ServerTransport(const Options &options, QObject *parent = nullptr);
    // Every request still open is aborted and answered as failed.
    ~ServerTransport() override;

    // Options from the configuration; an unreadable CA file is logged and left out.
    static Options optionsFrom(const AppConfig &config);

    // POST of a JSON text to the app server: the reply body as UTF-8 bytes for status 200,
    // else nothing. The Date of a 200 sets serverClock().
    void postCommand(const QUrl &url, const QByteArray &json,
                     std::function<void(std::optional<QByteArray>)> done);
    // POST of a JSON text to the card-payment gateway, with its own time-out. A path ending
    // in "/card_auth.php" is an authorisation, any other a cancellation.
    void postGateway(const QUrl &url, const QByteArray &json, int timeoutMs,
                     std::function<void(QvrResult)> done);
    // POST of one file as multipart/form-data (no text fields, one part named `field`,
    // application/octet-stream); the raw outcome.
    void postFile(const QUrl &url, const QByteArray &field, const QString &fileName,
                  const QByteArray &content, std::function<void(const HttpReply &)> done);
    // GET with extra headers; the raw outcome.
    void get(const QUrl &url, const Headers &headers, std::function<void(const HttpReply &)> done);

    // GET streamed into a new file at `filePath` (which must not exist), at most maxBytes;
    // done gets "" once the whole body of a 200 is on disk, else the error (and the file
    // is removed).
    void download(const QUrl &url, const QString &filePath, qint64 maxBytes,
                  std::function<void(QString error)> done);

    const Options &options() const { return m_options; }
    // The app server's clock, by the Date of its last 200 reply to a command (a proxy's error
    // page, or another host's reply, may carry another machine's clock).
    const ServerClock &serverClock() const { return m_serverClock; }
    ServerClock &serverClock() { return m_serverClock; }
    // Gateway calls sent and not answered yet.
    int gatewayRequestsInFlight() const { return m_gatewayInFlight; }
    // Every request sent and not answered yet.
    int requestsInFlight() const { return int(m_open.size()); }

private:
    HttpExchange::Setup setup(int timeoutMs) const;
    HttpExchange::Setup transferSetup() const;
    void send(const QByteArray &verb, const QUrl &url, const Headers &headers, const QByteArray &body,
              HttpExchange::Setup setup, std::function<void(const HttpReply &)> done);
    void open(HttpRequest request, HttpExchange::Setup setup, HttpExchange::BodySink sink,
              std::function<void(const HttpReply &)> done);

    Options m_options;
    QSslConfiguration m_ssl;
    ServerClock m_serverClock;
    QList<HttpExchange *> m_open;
    int m_gatewayInFlight = 0;
};

} // namespace tavlin
