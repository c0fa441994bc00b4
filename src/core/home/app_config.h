#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

namespace tavlin {

// Where the app's outside services live and the secrets it shares with them. Read once at
// start-up from tavlin.ini, each value overridable by an environment variable (tests and
// scripts/run point the app at the local stand-in server this way).
//
// Hosts are written without a scheme ("host[:port]"); the app always speaks HTTPS.
struct AppConfig final
{
    QString serverRoot;  // app server host plus its path, e.g. "host/tavlin"
    QString gatewayHost; // card-payment gateway
    QString updateHost;  // notice, version text and installer; defaults to the server root's host
    // Who must have signed a downloaded installer: the signer's name (checked by Windows'
    // code-signing trust) and the publisher's certificate (PEM) a detached signature is
    // checked against elsewhere. Without them no installer is accepted.
    QString updatePublisher;
    QString updatePublisherCert;
    QString addressHost; // coordinate-to-address service
    QString addressAuthScheme; // scheme word of the address service's Authorization header
    QByteArray fieldKey;       // 32-byte field-encryption key shared with the server
    QString caFile;            // extra trusted CA certificates (PEM), added to the system ones
    int requestTimeoutMs = 30000;
    int gatewayAuthTimeoutMs = 120000;
    int transferTimeoutMs = 300000; // total deadline of a file upload or download
    qint64 maxReplyBytes = 4 * 1024 * 1024; // a larger reply is dropped as no reply
    bool logBodies = false; // request and reply bodies on the console, masked
    bool mapOffline = false; // maps drawn offline instead of loading the remote map script

    // Reads the ini file named by TAVLIN_CONFIG, else tavlin.ini beside the program, else
    // the one in the user's configuration folder (UserFolders); environment variables
    // override it.
    static AppConfig load();
    static AppConfig load(const QString &iniPath, const QProcessEnvironment &env);

    // The ini file load() reads when TAVLIN_CONFIG is not set.
    static QString defaultIniPath();
};

} // namespace tavlin
