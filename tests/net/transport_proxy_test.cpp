/*
 * Sends ServerTransport requests through a loopback CONNECT proxy and checks where they went, what
 * came back and what the server behind the proxy received. In the fixture, an application proxy
 * factory hands out the proxy by URL, and the server is addressed by a name only the proxy can
 * resolve, so a request that skipped the proxy could not arrive. The last test installs no factory
 * and relies on the https_proxy variable instead. Factory and variable are both process-wide, so
 * each is put back before its test ends.
 */
#include "core/net/server_transport.h"

#include "standin/connect_proxy.h"
#include "standin/misbehaving_server.h"
#include "qt_test_helpers.h"

#include <QNetworkProxyFactory>
#include <QSslCertificate>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace tavlin {
namespace {

using standin::ConnectProxy;
using standin::MisbehavingServer;
using testing::waitFor;

// Names the loopback proxy for HTTPS addresses, as an office's system settings would; a
// socket's own query by host and port gets no proxy, as from the environment's https_proxy.
class OfficeProxyFactory final : public QNetworkProxyFactory
{
public:
    // The list is borrowed: it must outlive the factory, which writes to it on each matching
    // query.
    OfficeProxyFactory(int port, QList<QUrl> *asked) : m_port(quint16(port)), m_asked(asked) {}

    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override
    {
        // Queries that are not by URL return before the append below, so an address in the list
        // proves that the transport asked by URL.
        if (query.queryType() != QNetworkProxyQuery::UrlRequest || query.url().scheme() != QLatin1String("https"))
            return {QNetworkProxy(QNetworkProxy::NoProxy)};
        m_asked->append(query.url());
        return {QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), m_port)};
    }

private:
    quint16 m_port;
    QList<QUrl> *m_asked;
};

class TransportProxyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid() && m_server.start()) << m_server.error();
        ASSERT_TRUE(m_proxy.start()) << m_proxy.error();
        // Saved first, because installing an application factory switches the system configuration
        // off.
        m_systemProxies = QNetworkProxyFactory::usesSystemConfiguration();
        // The route is named outright, and the server by a name only the proxy resolves:
        // Qt never proxies a loopback address.
        QNetworkProxyFactory::setApplicationProxyFactory(new OfficeProxyFactory(m_proxy.port(), &m_asked));
    }
    void TearDown() override
    {
        // Qt owns the installed factory and deletes it here, while the list it points to still
        // exists.
        QNetworkProxyFactory::setApplicationProxyFactory(nullptr);
        QNetworkProxyFactory::setUseSystemConfiguration(m_systemProxies);
    }

    ServerTransport::Options options() const
    {
        ServerTransport::Options o;
        o.extraCaCertificates = QSslCertificate::fromPath(m_dir.filePath(QStringLiteral("ca.pem")));
        o.timeoutMs = 10000;
        return o;
    }

    // The .invalid domain is reserved and has no public DNS entry, so a direct connection would
    // fail at the name lookup.
    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("https://standin.invalid:%1%2").arg(port()).arg(path));
    }

    // The scheme is prefixed so that QUrl can split the server's host and port text; without a
    // port in it this would return -1.
    int port() const { return QUrl(QStringLiteral("https://") + QString::fromStdString(m_server.host())).port(); }

    // Declared before the server, whose initializer reads its path, and therefore destroyed after
    // it.
    QTemporaryDir m_dir;
    MisbehavingServer m_server{m_dir.path().toStdString()};
    ConnectProxy m_proxy;
    QList<QUrl> m_asked;
    bool m_systemProxies = false;
};

TEST_F(TransportProxyTest, EachRequestTunnelsThroughTheProxyNamedForItsAddress)
{
    m_server.setBody(R"({"result":0})");
    ServerTransport transport(options());
    const QUrl command = url(QStringLiteral("/tavlin/if/branch.mobileif.php?command=CUSTGET"));
    std::vector<std::optional<QByteArray>> got;
    transport.postCommand(command, R"({"data":{}})", [&](std::optional<QByteArray> r) { got.push_back(r); });
    ASSERT_TRUE(waitFor([&] { return !got.empty(); }));
    EXPECT_EQ(got[0], QByteArray(R"({"result":0})"));
    // Exact equality: one tunnel was opened, and the proxy was given the host name, not an address
    // resolved locally.
    EXPECT_EQ(m_proxy.targets(), std::vector<std::string>{"standin.invalid:" + std::to_string(port())});
    EXPECT_TRUE(m_asked.contains(command)) << "asked for the request's own address";
    ASSERT_EQ(m_server.received().size(), 1u);
    EXPECT_EQ(m_server.received()[0].body, R"({"data":{}})");
}

TEST_F(TransportProxyTest, AProxyAskingForCredentialsEndsWithAnErrorNamingIt)
{
    m_proxy.setAskForCredentials(true);
    ServerTransport transport(options());
    const QString proxy = QStringLiteral("127.0.0.1:%1").arg(m_proxy.port());

    std::vector<HttpReply> got;
    transport.get(url(QStringLiteral("/notice.txt")), {}, [&](const HttpReply &r) { got.push_back(r); });
    ASSERT_TRUE(waitFor([&] { return !got.empty(); }));
    // The proxy's 407 shows up only in the error text; the status stays 0 because the server
    // itself never replied.
    EXPECT_EQ(got[0].status, 0);
    EXPECT_FALSE(got[0].timedOut);
    EXPECT_TRUE(got[0].errorText.contains(proxy) && got[0].errorText.contains(QLatin1String("407")))
        << got[0].errorText.toStdString();

    // Nothing got past the proxy: a card authorisation is known not to have been sent.
    std::vector<QvrResult> answers;
    transport.postGateway(url(QStringLiteral("/api/card_auth.php")), "{}", 10000,
                          [&](QvrResult r) { answers.push_back(r); });
    ASSERT_TRUE(waitFor([&] { return !answers.empty(); }));
    EXPECT_EQ(answers[0].statusCode, -4);
    EXPECT_FALSE(answers[0].outcomeUnknown);
    EXPECT_TRUE(m_server.received().empty());
}

// The office network of the field: only `https_proxy` set, and no way out but through it.
TEST(TransportSystemProxyTest, TheEnvironmentsHttpsProxyIsTaken)
{
    ConnectProxy proxy;
    ASSERT_TRUE(proxy.start()) << proxy.error();
    // A null result means the variable was unset, while an empty one means set to nothing; the
    // restore below keeps the two apart.
    const QByteArray saved = qgetenv("https_proxy");
    qputenv("https_proxy", QStringLiteral("http://127.0.0.1:%1").arg(proxy.port()).toUtf8());
    ServerTransport transport(ServerTransport::Options{});
    std::vector<HttpReply> got;
    transport.get(QUrl(QStringLiteral("https://office.invalid/notice.txt")), {},
                  [&](const HttpReply &r) { got.push_back(r); });
    // The result is held back and asserted after the restore, since a failing ASSERT returns at
    // once and would leave the variable set for later tests.
    const bool answered = waitFor([&] { return !got.empty(); });
    if (saved.isNull())
        qunsetenv("https_proxy");
    else
        qputenv("https_proxy", saved);
    ASSERT_TRUE(answered);
    // The address names no port, so the tunnel is requested for 443, the HTTPS default.
    EXPECT_EQ(proxy.targets(), std::vector<std::string>{"office.invalid:443"}) << got[0].errorText.toStdString();
    EXPECT_EQ(got[0].status, 0);
}

} // namespace
} // namespace tavlin
