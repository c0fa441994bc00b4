/*
 * Checks how AppConfig::load puts a configuration together from an ini file and a set of
 * environment variables. The environment is passed in as an object, so the variables of the
 * machine running the tests play no part. The cases go from an ini alone, through variables that
 * win over the ini, to neither of them, where the built-in values must hold.
 */
#include "core/home/app_config.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tavlin {
namespace {

class AppConfigTest : public ::testing::Test
{
protected:
    // Writes the text as tavlin.ini and returns its path. The check is an EXPECT because a gtest
    // ASSERT cannot be used in a function that returns a value. The file is closed, and so
    // flushed, when f goes out of scope, before the caller loads it.
    QString writeIni(const QByteArray &text)
    {
        const QString path = m_dir.filePath(QStringLiteral("tavlin.ini"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }

    QTemporaryDir m_dir;
};

TEST_F(AppConfigTest, ReadsTheIniFile)
{
    // The root is given with a trailing slash, which load removes, so that paths can be appended
    // with a slash of their own.
    const QString path = writeIni("[server]\nroot=office.example/tavlin/\ntimeout_ms=5000\nmax_reply_bytes=65536\n"
                                  "transfer_timeout_ms=900000\n"
                                  "[gateway]\nhost=pay.example\nauth_timeout_ms=90000\n"
                                  "[address]\nhost=geo.example\n"
                                  "[security]\nfield_key=0123456789abcdef0123456789abcdef\nca_file=/etc/ca.pem\n"
                                  "[debug]\nlog_bodies=true\n[map]\noffline=true\n");
    const AppConfig c = AppConfig::load(path, QProcessEnvironment());
    EXPECT_EQ(c.serverRoot, QStringLiteral("office.example/tavlin"));
    EXPECT_EQ(c.updateHost, QStringLiteral("office.example")) << "the update host is the server root's host";
    EXPECT_EQ(c.gatewayHost, QStringLiteral("pay.example"));
    EXPECT_EQ(c.addressHost, QStringLiteral("geo.example"));
    // The ini names an address host but no scheme, so this is the built-in value.
    EXPECT_EQ(c.addressAuthScheme, QStringLiteral("KakaoAK"));
    EXPECT_EQ(c.fieldKey, QByteArrayLiteral("0123456789abcdef0123456789abcdef"));
    EXPECT_EQ(c.caFile, QStringLiteral("/etc/ca.pem"));
    EXPECT_EQ(c.requestTimeoutMs, 5000);
    EXPECT_EQ(c.gatewayAuthTimeoutMs, 90000);
    EXPECT_EQ(c.transferTimeoutMs, 900000);
    EXPECT_EQ(c.maxReplyBytes, 65536);
    EXPECT_TRUE(c.logBodies);
    EXPECT_TRUE(c.mapOffline);
}

TEST_F(AppConfigTest, EnvironmentOverridesTheIni)
{
    const QString path = writeIni("[server]\nroot=office.example/tavlin\n[security]\nfield_key=fromini\n");
    QProcessEnvironment env;
    env.insert(QStringLiteral("TAVLIN_SERVER_ROOT"), QStringLiteral("127.0.0.1:4443/tavlin"));
    env.insert(QStringLiteral("TAVLIN_GATEWAY_HOST"), QStringLiteral("127.0.0.1:4443"));
    // The port differs from the server root's 4443; an update host derived from the root would
    // give 4443 and fail the check below.
    env.insert(QStringLiteral("TAVLIN_UPDATE_HOST"), QStringLiteral("127.0.0.1:4444"));
    env.insert(QStringLiteral("TAVLIN_ADDRESS_HOST"), QStringLiteral("127.0.0.1:4445"));
    env.insert(QStringLiteral("TAVLIN_FIELD_KEY"), QStringLiteral("fromenv"));
    // The ini has no ca_file, so a variable must also count where there is nothing to override.
    env.insert(QStringLiteral("TAVLIN_CA_FILE"), QStringLiteral("/tmp/ca.pem"));
    const AppConfig c = AppConfig::load(path, env);
    EXPECT_EQ(c.serverRoot, QStringLiteral("127.0.0.1:4443/tavlin"));
    EXPECT_EQ(c.gatewayHost, QStringLiteral("127.0.0.1:4443"));
    EXPECT_EQ(c.updateHost, QStringLiteral("127.0.0.1:4444"));
    EXPECT_EQ(c.addressHost, QStringLiteral("127.0.0.1:4445"));
    EXPECT_EQ(c.fieldKey, QByteArrayLiteral("fromenv"));
    EXPECT_EQ(c.caFile, QStringLiteral("/tmp/ca.pem"));
}

TEST_F(AppConfigTest, WithoutConfigurationNothingRealIsReached)
{
    // The file is never created: a missing ini is no error and leaves the built-in values.
    const AppConfig c = AppConfig::load(m_dir.filePath(QStringLiteral("missing.ini")), QProcessEnvironment());
    // The server root may carry a path, so only the part before the first slash is compared. The
    // .invalid domain is reserved and never resolves, so an unconfigured program cannot contact a
    // real host.
    for (const QString &host : {c.serverRoot, c.gatewayHost, c.updateHost, c.addressHost})
        EXPECT_TRUE(host.section(QLatin1Char('/'), 0, 0).endsWith(QLatin1String(".invalid"))) << host.toStdString();
    EXPECT_TRUE(c.fieldKey.isEmpty());
    EXPECT_TRUE(c.caFile.isEmpty());
    EXPECT_EQ(c.requestTimeoutMs, 30000);
    // 4 MiB, that is 4194304 bytes.
    EXPECT_EQ(c.maxReplyBytes, 4 * 1024 * 1024);
    EXPECT_FALSE(c.logBodies);
    EXPECT_FALSE(c.mapOffline) << "the remote map loads, with or without a key";
}

} // namespace
} // namespace tavlin
