#pragma once

#include "core/net/server_commands.h"
#include "core/net/server_transport.h"
#include "records/json_rules.h"
#include "qt_test_helpers.h"
#include "standin/standin_server.h"

#include <QSslCertificate>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>

#include <gtest/gtest.h>

namespace tavlin {

// Server commands over a test's own transport, as a screen sends them: each to the address
// `url` makes of its name.
class TransportCommands final : public ServerCommands
{
public:
    TransportCommands(ServerTransport &transport, std::function<QUrl(const QString &command)> url)
        : m_transport(transport), m_url(std::move(url))
    {
    }

protected:
    void requestToServer(bool, const QString &command, const json::JsonOut &body, ReplyCallback callback) override
    {
        m_transport.postCommand(m_url(command), QByteArray::fromStdString(json::dump(body)), std::move(callback));
    }

private:
    ServerTransport &m_transport;
    std::function<QUrl(const QString &)> m_url;
};

// A stand-in server on a free loopback port and a transport that trusts its CA.
class StandinFixture : public ::testing::Test
{
protected:
    // Started here, before derived fixtures build transports that trust its CA.
    StandinFixture() { m_started = m_dir.isValid() && m_server.start(); }

    void SetUp() override { ASSERT_TRUE(m_started) << m_server.error(); }

    ServerTransport::Options trustingOptions(int timeoutMs = 20000) const
    {
        ServerTransport::Options o;
        o.extraCaCertificates = QSslCertificate::fromPath(QString::fromStdString(m_server.caFile().string()));
        o.timeoutMs = timeoutMs;
        return o;
    }

    QUrl url(const QString &pathAndQuery) const
    {
        return QUrl(QStringLiteral("https://%1%2").arg(QString::fromStdString(m_server.host()), pathAndQuery));
    }

    QUrl commandUrl(const QString &command) const
    {
        return url(QStringLiteral("/tavlin/if/branch.mobileif.php?command=") + command);
    }

    // A loopback port where nothing listens (a stand-in that has just stopped).
    static int refusedPort()
    {
        QTemporaryDir dir;
        standin::StandinServer gone(dir.path().toStdString());
        EXPECT_TRUE(gone.start()) << gone.error();
        const int port = gone.port();
        gone.stop();
        return port;
    }

    QTemporaryDir m_dir;
    standin::StandinServer m_server{m_dir.path().toStdString()};
    bool m_started = false;
};

} // namespace tavlin
