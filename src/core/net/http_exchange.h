#pragma once

#include "core/net/http_reply_reader.h"
#include "core/screen_base/named_timers.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QList>
#include <QMultiMap>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QObject>
#include <QPair>
#include <QSsl>
#include <QSslConfiguration>
#include <QSslError>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QSslSocket;

namespace tavlin {

// What came back from one HTTP exchange. status is 0 when no whole response arrived: no
// answer, a 200 that ended in an error (cut off, timed out, too large), or a transport
// closed meanwhile. A non-200 status is kept whatever happened to its body.
struct HttpReply final
{
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorText;
    bool timedOut = false;
    bool tooLarge = false;
    // Some of the request body went to the network, so the server may have acted on it.
    bool mayHaveBeenSent = false;
    QByteArray contentType;
    QByteArray date; // the Date header, as the server wrote it
    QByteArray body;
    // Reply bytes read, also when the reply was then dropped.
    qint64 bytesReceived = 0;
};

struct HttpRequest final
{
    QByteArray verb;
    QUrl url; // https, checked by the caller
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
};

// RFC 6125: whether a certificate with these alternative names may serve `host` (as the
// URL holds it, IDN in ACE form). With DNS or IP names present only they count, never the
// subject's common name; without any, true (the TLS layer's own check then stands).
bool alternativeNamesAllow(const QMultiMap<QSsl::AlternativeNameEntryType, QString> &names, const QString &host);

// How the peer ended a TLS connection, as the socket reported it.
struct TlsConnectionEnd final
{
    bool closeNotifyAlert = false; // alertReceived(CloseNotify) after the handshake
    std::optional<QAbstractSocket::SocketError> error; // none: only disconnected
    QString errorText;
};

// Whether the peer ended the connection on purpose with TLS close_notify, so that a body
// framed by the close is whole. A bare TCP close or a reset reaches every backend as the plain
// socket's own error and text (for a close, "The remote host closed the connection"), and never
// counts.
// What a close_notify shows, by backend:
// - OpenSSL: the alert, and RemoteHostClosedError with its own text for it.
// - Schannel as Qt 5.15 has it: no alert, but RemoteHostClosedError with "Unknown error
//   occurred: 590615", that is SEC_I_CONTEXT_EXPIRED (0x00090317), which Schannel returns only
//   on decrypting the peer's close_notify (the backend's text table lacks the code).
// - Schannel as Qt 6's plugin has it: only a disconnect, no alert and no error. A bare close
//   there is the plain socket's error and then the disconnect, and a close_notify whose TCP
//   close lands before Qt's own shutdown is over shows the same way; the two are told apart
//   only by timing, never by anything the peer signed, so such a body is refused there.
bool endedWithCloseNotify(const TlsConnectionEnd &end);

// One HTTP/1.1 request on a fresh, verified TLS connection that is closed after it: no
// pooling, so a connection the server dropped can never make a POST's fate unknown twice,
// and the request is written once, never again. The reply is read through HttpReplyReader.
// The connection goes through the proxy the system names for the URL (a CONNECT tunnel).
class HttpExchange final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HttpExchange)

public:
    struct Setup
    {
        QSslConfiguration ssl;
        // Total deadline, from the start.
        int timeoutMs = 30000;
        // When above 0, also ends the exchange after so long without a byte read or written.
        int idleTimeoutMs = 0;
        qint64 maxBodyBytes = 4 * 1024 * 1024;
        qsizetype maxHeadBytes = 64 * 1024;
    };
    // Takes body bytes as they arrive instead of the reply keeping them; a non-empty
    // return is an error that ends the exchange.
    using BodySink = std::function<QString(int status, const QByteArray &bytes)>;

    HttpExchange(HttpRequest request, Setup setup, QObject *parent = nullptr);
    ~HttpExchange() override;

    void setBodySink(BodySink sink) { m_sink = std::move(sink); }
    // Connects and sends; `done` is called exactly once, never from inside start().
    void start(std::function<void(const HttpReply &)> done);
    // Ends the exchange now, answering `done` here with `reason` as its error.
    void cancel(const QString &reason);

    // The request as it goes on the wire; empty when a header holds a line break.
    static QByteArray requestBytes(const HttpRequest &request);

private:
    void send();
    void read();
    void closed();
    void socketError();
    void timeOut();
    void stillMoving();
    void succeed();
    void fail(QNetworkReply::NetworkError error, const QString &text);
    void finish(HttpReply reply);
    bool passBody();

    HttpRequest m_request;
    Setup m_setup;
    HttpReplyReader m_reader;
    QSslSocket *m_socket = nullptr;
    QtNamedTimers m_timers;
    BodySink m_sink;
    std::function<void(const HttpReply &)> m_done;
    QList<QSslError> m_sslErrors;
    QNetworkProxy m_proxy;
    bool m_written = false;
    bool m_encrypted = false;
    TlsConnectionEnd m_end;
    bool m_timedOut = false;
};

} // namespace tavlin
