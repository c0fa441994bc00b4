#pragma once

#include "core/qvr_result.h"

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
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

// What came back from one HTTP exchange. status is 0 when no response arrived.
struct HttpReply final
{
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorText;
    bool timedOut = false;
    QByteArray contentType;
    QByteArray body;
};

// The reply body as UTF-8 bytes, read under its Content-Type: UTF-8 for "application/json"
// without a charset, the named charset when it is UTF-8, Latin-1 or ASCII, Latin-1 otherwise
// (and without a header). Nothing when the bytes are invalid in that charset. UTF-8 bodies
// pass unchanged.
std::optional<QByteArray> decodeReplyBytes(const QByteArray &contentType, const QByteArray &body);
// The same as text.
std::optional<QString> decodeReplyText(const QByteArray &contentType, const QByteArray &body);

// The gateway's status table: 200 -> 0 with the decoded body; 400/401/500 -> -1/-2/-3; any
// other status -> minus the status; no answer or an undecodable body -> -4 ("미정의 오류",
// or a warning not to pay again when the request may have reached the gateway).
QvrResult toQvrResult(const HttpReply &reply);

// The app's one HTTP client. TLS is always verified (system CAs plus an extra CA from the
// configuration), redirects are never followed, every exchange has a time-out, and every
// callback is called exactly once, on the thread that owns the transport.
class ServerTransport final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ServerTransport)

public:
    struct Options
    {
        QList<QSslCertificate> extraCaCertificates;
        int timeoutMs = 30000;
        bool logBodies = false;
    };
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    explicit ServerTransport(const Options &options, QObject *parent = nullptr);

    // Options from the configuration; an unreadable CA file is logged and left out.
    static Options optionsFrom(const AppConfig &config);

    // POST of a JSON text to the app server: the reply body as UTF-8 bytes for status 200,
    // else nothing.
    void postCommand(const QUrl &url, const QByteArray &json,
                     std::function<void(std::optional<QByteArray>)> done);
    // POST of a JSON text to the card-payment gateway, with its own time-out.
    void postGateway(const QUrl &url, const QByteArray &json, int timeoutMs,
                     std::function<void(QvrResult)> done);
    // GET with extra headers; the raw outcome.
    void get(const QUrl &url, const Headers &headers, std::function<void(const HttpReply &)> done);

    const Options &options() const { return m_options; }

private:
    void send(const QByteArray &verb, const QUrl &url, const Headers &headers,
              const QByteArray &body, int timeoutMs, std::function<void(const HttpReply &)> done);

    Options m_options;
    QSslConfiguration m_ssl;
    QNetworkAccessManager m_network;
};

} // namespace tavlin
