/*
 * Saves one HTTPS download to a new file and reports the outcome through done, where an empty
 * string means success. Chunks go to disk as they arrive; the file and the failure text are shared
 * by the two reply handlers, and the finish handler has the last word, removing the file after a
 * failure.
 */
#include "core/server_transport.h"

#include <QFile>
#include <QNetworkRequest>

#include <memory>

namespace tavlin {

void ServerTransport::download(const QUrl &url, const QString &filePath, qint64 maxBytes,
                               std::function<void(QString error)> done)
{
    // Shared because both handlers below hold the file after this function has returned.
    auto file = std::make_shared<QFile>(filePath);
    // NewOnly: never write through something already placed at the path.
    if (url.scheme() != QLatin1String("https") || !file->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        const QString error = url.scheme() != QLatin1String("https")
                                  ? QStringLiteral("not an HTTPS address")
                                  : file->errorString();
        // Queued, so that done does not run before download() has returned. A file already at the
        // path is left as it was, since the removal below is not reached.
        QMetaObject::invokeMethod(
            this, [error, done = std::move(done)] { done(error); }, Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(url);
    request.setSslConfiguration(m_ssl);
    // With redirects left alone, a 302 arrives as the reply itself and ends as "status 302".
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(m_options.timeoutMs);
    QNetworkReply *reply = m_network.get(request);
    auto failure = std::make_shared<QString>();

    connect(reply, &QNetworkReply::readyRead, this, [reply, file, failure, maxBytes] {
        if (!failure->isEmpty())
            return;
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200) {
            reply->readAll(); // the error page is not the installer
            return;
        }
        const QByteArray chunk = reply->readAll();
        // Tested before writing: with maxBytes 1000 and 900 bytes stored, a chunk of 100 is kept
        // and one of 101 fails.
        if (file->size() + chunk.size() > maxBytes)
            *failure = QStringLiteral("larger than %1 bytes").arg(maxBytes);
        else if (file->write(chunk) != chunk.size())
            *failure = file->errorString();
        // abort() emits finished, whose handler finds failure already set and keeps that reason
        // over the generic cancel text.
        if (!failure->isEmpty())
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [reply, file, failure, done = std::move(done)] {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (failure->isEmpty()) {
            if (reply->error() != QNetworkReply::NoError)
                *failure = reply->errorString();
            else if (status != 200)
                *failure = QStringLiteral("status %1").arg(status);
            else if (!file->flush())
                *failure = file->errorString();
        }
        // Closed before done runs, so the callback can open or move the file.
        file->close();
        if (!failure->isEmpty())
            file->remove();
        reply->deleteLater();
        done(*failure);
    });
}

} // namespace tavlin
