/*
 * Writes the body of a GET into a newly created file piece by piece and reports success as an
 * empty error text. The sink stores the bytes as they arrive; the reply handler then judges the
 * whole transfer and removes the file if it failed. Both share the QFile through a shared_ptr.
 */
#include "core/net/server_transport.h"

#include <QFile>

#include <memory>

namespace tavlin {

void ServerTransport::download(const QUrl &url, const QString &filePath, qint64 maxBytes,
                               std::function<void(QString error)> done)
{
    auto file = std::make_shared<QFile>(filePath);
    // NewOnly: never write through something already placed at the path.
    if (url.scheme() != QLatin1String("https") || !file->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        // The scheme is tested before the file is opened, so a refused address creates nothing.
        const QString error = url.scheme() != QLatin1String("https")
                                  ? QStringLiteral("not an HTTPS address")
                                  : file->errorString();
        QMetaObject::invokeMethod(
            this, [error, done = std::move(done)] { done(error); }, Qt::QueuedConnection);
        return;
    }
    HttpExchange::Setup setup = transferSetup();
    // Replaces the cap for ordinary replies, which a download may well exceed.
    setup.maxBodyBytes = maxBytes;
    auto toFile = [file](int status, const QByteArray &bytes) -> QString {
        if (status != 200)
            return {}; // the error page is not the installer
        return file->write(bytes) == bytes.size() ? QString() : file->errorString();
    };
    open({"GET", url, {}, {}}, std::move(setup), std::move(toFile),
         [file, done = std::move(done)](const HttpReply &reply) {
             // QFile buffers its writes, so a full disk may show up as late as flush; its result
             // therefore counts too.
             QString failure;
             if (reply.status == 0)
                 failure = reply.errorText;
             else if (reply.status != 200 || reply.error != QNetworkReply::NoError)
                 failure = QStringLiteral("status %1").arg(reply.status);
             else if (!file->flush())
                 failure = file->errorString();
             file->close();
             if (!failure.isEmpty())
                 file->remove();
             done(failure);
         });
}

} // namespace tavlin
