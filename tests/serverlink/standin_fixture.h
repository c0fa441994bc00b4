#pragma once

#include "core/server_transport.h"
#include "qt_test_helpers.h"
#include "standin_server.h"

#include <QSslCertificate>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace tavlin {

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
