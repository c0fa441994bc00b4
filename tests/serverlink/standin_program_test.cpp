#include "core/server_transport.h"

#include "qt_test_helpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace tavlin {
namespace {

// The program scripts/run starts: it writes a sourceable env file once it listens, serves
// the demo over HTTPS that the written CA verifies, and ends cleanly on SIGTERM.
TEST(StandinProgram, WritesItsEnvironmentAndServesTheDemo)
{
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("support/tavlin_standin_server"));
    ASSERT_TRUE(QFile::exists(program)) << program.toStdString();
    QTemporaryDir dir;
    const QString envFile = dir.filePath(QStringLiteral("standin.env"));
    QProcess server;
    server.start(program, {QStringLiteral("--demo"), QStringLiteral("--state-dir"), dir.filePath(QStringLiteral("state")),
                           QStringLiteral("--env-file"), envFile});
    ASSERT_TRUE(server.waitForStarted());
    // Waits for content, not for mere existence, since a file can exist before anything is written
    // to it.
    ASSERT_TRUE(testing::waitFor([&] { return QFile(envFile).size() > 0; }));

    QFile file(envFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QMap<QString, QString> env;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        // Skips lines without '=' (-1), such as the empty piece after a last newline, and lines
        // with an empty name (0). Cutting at the first '=' leaves later ones in the value.
        if (eq > 0)
            env[QString::fromUtf8(line.left(eq))] = QString::fromUtf8(line.mid(eq + 1)).remove(QLatin1Char('\''));
    }
    for (const char *key : {"TAVLIN_SERVER_ROOT", "TAVLIN_GATEWAY_HOST", "TAVLIN_UPDATE_HOST", "TAVLIN_ADDRESS_HOST",
                            "TAVLIN_CA_FILE", "TAVLIN_FIELD_KEY"})
        EXPECT_FALSE(env.value(QString::fromLatin1(key)).isEmpty()) << key;
    EXPECT_EQ(env.value(QStringLiteral("TAVLIN_FIELD_KEY")).size(), 32);

    ServerTransport::Options options;
    options.extraCaCertificates = QSslCertificate::fromPath(env.value(QStringLiteral("TAVLIN_CA_FILE")));
    ServerTransport transport(options);
    std::optional<HttpReply> notice;
    transport.get(QUrl(QStringLiteral("https://%1/notice.txt").arg(env.value(QStringLiteral("TAVLIN_UPDATE_HOST")))), {},
                  [&](const HttpReply &r) { notice = r; });
    ASSERT_TRUE(testing::waitFor([&] { return notice.has_value(); }));
    EXPECT_EQ(notice->status, 200);
    EXPECT_FALSE(decodeReplyText(notice->contentType, notice->body).value_or(QString()).trimmed().isEmpty());

    ::kill(pid_t(server.processId()), SIGTERM);
    ASSERT_TRUE(server.waitForFinished(20000));
    // A process killed by the signal itself would count as CrashExit; NormalExit means that it
    // handled SIGTERM and returned.
    EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(server.exitCode(), 0);
}

} // namespace
} // namespace tavlin
