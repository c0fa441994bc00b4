/*
 * Builds the app's configuration from three layers: an environment variable, then the ini file,
 * then a built-in default. The load() without arguments finds the file and logs which one was
 * used, and the other load() does the reading, so a caller can pass its own file and environment.
 * The numeric limits and the body log switch come from the ini file alone. A missing file is no
 * error, as each key then falls through to its default.
 */
#include "core/home/app_config.h"

#include "core/home/user_folders.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace tavlin {

namespace {

// Placeholders: a build without a configuration reaches nobody instead of a guessed host.
constexpr auto kPlaceholderServerRoot = "tavlin-server.invalid/tavlin";
constexpr auto kPlaceholderGatewayHost = "tavlin-gateway.invalid";
constexpr auto kPlaceholderAddressHost = "tavlin-address.invalid";
constexpr auto kDefaultAddressAuthScheme = "KakaoAK";

// Both sources are trimmed and a blank value counts as not set, so an empty environment variable
// does not blank out a value from the ini file.
QString pick(const QProcessEnvironment &env, const char *envName, const QSettings &ini,
             const char *iniKey, const QString &fallback = {})
{
    const QString fromEnv = env.value(QString::fromLatin1(envName)).trimmed();
    if (!fromEnv.isEmpty())
        return fromEnv;
    const QString fromIni = ini.value(QString::fromLatin1(iniKey)).toString().trimmed();
    return fromIni.isEmpty() ? fallback : fromIni;
}

// Only a whole number above zero is taken: "0", "-5", "30s" and a number too large for an int all
// give the fallback.
int pickInt(const QSettings &ini, const char *key, int fallback)
{
    bool ok = false;
    const int v = ini.value(QString::fromLatin1(key)).toInt(&ok);
    return ok && v > 0 ? v : fallback;
}

// Takes the text before the first slash and keeps a port: "host:8443/tavlin" gives "host:8443".
QString hostOf(const QString &root)
{
    return root.section(QLatin1Char('/'), 0, 0);
}

} // namespace

QString AppConfig::defaultIniPath()
{
    const QString besideProgram =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tavlin.ini"));
    if (QFileInfo::exists(besideProgram))
        return besideProgram;
    return QDir(UserFolders::configuration()).filePath(QStringLiteral("tavlin.ini"));
}

AppConfig AppConfig::load()
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A path named here is used even when no such file exists; the search in defaultIniPath() is
    // then skipped.
    QString path = env.value(QStringLiteral("TAVLIN_CONFIG"));
    if (path.isEmpty())
        path = defaultIniPath();
    AppConfig c = load(path, env);
    // Which file configured this run, for a user whose settings seem ignored. A start without
    // one is ordinary (the stand-in's demo, a fresh install), so it says what is used instead.
    const QString shown = QDir::toNativeSeparators(path);
    if (QFileInfo::exists(path))
        qInfo().noquote() << "configuration:" << shown << "(read), server" << c.serverRoot;
    else
        qInfo().noquote() << "configuration: no" << shown + QStringLiteral(":")
                          << "the environment and the built-in defaults are used, server" << c.serverRoot;
    return c;
}

AppConfig AppConfig::load(const QString &iniPath, const QProcessEnvironment &env)
{
    const QSettings ini(iniPath, QSettings::IniFormat);
    AppConfig c;
    c.serverRoot = pick(env, "TAVLIN_SERVER_ROOT", ini, "server/root",
                        QString::fromLatin1(kPlaceholderServerRoot));
    // URLs are built by appending texts that begin with a slash, so trailing ones must go:
    // "host/tavlin//" becomes "host/tavlin".
    while (c.serverRoot.endsWith(QLatin1Char('/')))
        c.serverRoot.chop(1);
    c.gatewayHost = pick(env, "TAVLIN_GATEWAY_HOST", ini, "gateway/host",
                         QString::fromLatin1(kPlaceholderGatewayHost));
    // Needs the final serverRoot, which is why it is read after it.
    c.updateHost = pick(env, "TAVLIN_UPDATE_HOST", ini, "update/host", hostOf(c.serverRoot));
    c.updatePublisher = pick(env, "TAVLIN_UPDATE_PUBLISHER", ini, "update/publisher");
    c.updatePublisherCert = pick(env, "TAVLIN_UPDATE_PUBLISHER_CERT", ini, "update/publisher_cert");
    c.addressHost = pick(env, "TAVLIN_ADDRESS_HOST", ini, "address/host",
                         QString::fromLatin1(kPlaceholderAddressHost));
    c.addressAuthScheme = pick(env, "TAVLIN_ADDRESS_AUTH_SCHEME", ini, "address/auth_scheme",
                               QString::fromLatin1(kDefaultAddressAuthScheme));
    c.fieldKey = pick(env, "TAVLIN_FIELD_KEY", ini, "security/field_key").toUtf8();
    c.caFile = pick(env, "TAVLIN_CA_FILE", ini, "security/ca_file");
    c.requestTimeoutMs = pickInt(ini, "server/timeout_ms", c.requestTimeoutMs);
    c.gatewayAuthTimeoutMs = pickInt(ini, "gateway/auth_timeout_ms", c.gatewayAuthTimeoutMs);
    c.transferTimeoutMs = pickInt(ini, "server/transfer_timeout_ms", c.transferTimeoutMs);
    // Read as an int although the member is wider, so a value above 2147483647 does not parse and
    // the default of 4194304 stays.
    c.maxReplyBytes = pickInt(ini, "server/max_reply_bytes", int(c.maxReplyBytes));
    c.logBodies = ini.value(QStringLiteral("debug/log_bodies"), false).toBool();
    // Only the lower-case word "true" switches this on; "1" or "True" leaves it off.
    c.mapOffline = pick(env, "TAVLIN_MAP_OFFLINE", ini, "map/offline") == QLatin1String("true");
    return c;
}

} // namespace tavlin
