#include "core/home/installer_platform.h"
#include "core/home/self_update.h"
#include "core/net/server_transport.h"

#include "qt_test_helpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace tavlin {
namespace {

// The program scripts/run starts, with the given options; env() is what it wrote.
class StandinProgram : public ::testing::Test
{
protected:
    void start(QStringList options)
    {
        const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("support/tavlin_standin_server"));
        ASSERT_TRUE(QFile::exists(program)) << program.toStdString();
        const QString envFile = m_dir.filePath(QStringLiteral("standin.env"));
        options << QStringLiteral("--state-dir") << m_dir.filePath(QStringLiteral("state")) << QStringLiteral("--env-file") << envFile;
        m_server.start(program, options);
        ASSERT_TRUE(m_server.waitForStarted());
        // waitForStarted tells only that the process runs; a non-empty env file tells that the
        // server listens and its addresses can be read.
        ASSERT_TRUE(testing::waitFor([&] { return QFile(envFile).size() > 0; }));
        QFile file(envFile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        for (const QByteArray &line : file.readAll().split('\n')) {
            const qsizetype eq = line.indexOf('=');
            // The split is at the first '=', so a value may contain more of them; lines without a
            // key are skipped. Shell quotes are dropped: A='x=y' gives A and x=y.
            if (eq > 0)
                m_env[QString::fromUtf8(line.left(eq))] = QString::fromUtf8(line.mid(eq + 1)).remove(QLatin1Char('\''));
        }
        ServerTransport::Options transport;
        transport.extraCaCertificates = QSslCertificate::fromPath(env("TAVLIN_CA_FILE"));
        m_transport = std::make_unique<ServerTransport>(transport);
    }
    void TearDown() override
    {
        // With no process left the id is 0, and kill with 0 would signal the test's own process
        // group.
        if (m_server.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(m_server.processId()), SIGTERM);
        ASSERT_TRUE(m_server.waitForFinished(20000));
        // The program has to handle SIGTERM and return 0; death by the signal itself would count
        // as a crash exit.
        EXPECT_EQ(m_server.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(m_server.exitCode(), 0);
    }

    QString env(const char *key) const { return m_env.value(QString::fromLatin1(key)); }
    HttpReply getUpdate(const char *path)
    {
        std::optional<HttpReply> reply;
        m_transport->get(QUrl(QStringLiteral("https://%1%2").arg(env("TAVLIN_UPDATE_HOST"), QString::fromLatin1(path))), {},
                         [&](const HttpReply &r) { reply = r; });
        EXPECT_TRUE(testing::waitFor([&] { return reply.has_value(); }));
        return reply.value_or(HttpReply());
    }

    QTemporaryDir m_dir;
    // Declared after m_dir and so destroyed before it: the process is gone before its state
    // directory is removed.
    QProcess m_server;
    QMap<QString, QString> m_env;
    std::unique_ptr<ServerTransport> m_transport;
};

// It writes a sourceable env file once it listens, serves the demo over HTTPS that the
// written CA verifies, and ends cleanly on SIGTERM.
TEST_F(StandinProgram, WritesItsEnvironmentAndServesTheDemo)
{
    start({QStringLiteral("--demo")});
    for (const char *key : {"TAVLIN_SERVER_ROOT", "TAVLIN_GATEWAY_HOST", "TAVLIN_UPDATE_HOST", "TAVLIN_ADDRESS_HOST",
                            "TAVLIN_CA_FILE", "TAVLIN_FIELD_KEY", "TAVLIN_UPDATE_PUBLISHER_CERT"})
        EXPECT_FALSE(env(key).isEmpty()) << key;
    EXPECT_EQ(env("TAVLIN_FIELD_KEY").size(), 32);

    const HttpReply notice = getUpdate("/notice.txt");
    EXPECT_EQ(notice.status, 200);
    EXPECT_FALSE(decodeReplyText(notice.contentType, notice.body).value_or(QString()).trimmed().isEmpty());
    // Without --newer-version the served build equals the local one, so the demo offers no update.
    EXPECT_EQ(parseBuildNumber(QString::fromLatin1(getUpdate("/dn/tavlin_ver.txt").body)), parseBuildNumber(*localBuildNumber()));
}

// On request the demo names a newer build and serves an installer that the written
// publisher certificate verifies: the update road of the demo.
TEST_F(StandinProgram, NewerVersionComesWithAnInstallerSignedByTheWrittenPublisher)
{
    start({QStringLiteral("--demo"), QStringLiteral("--newer-version")});
    // The expected number is worked out from the local build, so it stays right when that changes.
    EXPECT_EQ(parseBuildNumber(QString::fromLatin1(getUpdate("/dn/tavlin_ver.txt").body)),
              *parseBuildNumber(*localBuildNumber()) + 1);
    const HttpReply installer = getUpdate("/dn/tavlinsetup.exe");
    const HttpReply signature = getUpdate("/dn/tavlinsetup.exe.sig");
    ASSERT_EQ(installer.status, 200);
    ASSERT_EQ(signature.status, 200);
    const QString path = m_dir.filePath(QStringLiteral("tavlinsetup.exe"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(installer.body);
    // Closing flushes the file, which the signature check then reads by its path.
    file.close();
    // An empty result means that the signature verified.
    EXPECT_EQ(verifyInstallerSignature(path, signature.body, {QString(), env("TAVLIN_UPDATE_PUBLISHER_CERT")}), QString());
}

} // namespace
} // namespace tavlin
