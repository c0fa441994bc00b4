#pragma once

#include "core/home/app_config.h"
#include "core/home/data_home.h"
#include "demo/demo_store.h"
#include "memory_secret_store.h"
#include "net/standin_fixture.h"
#include "standin/standin_tls.h"

#include <map>

namespace tavlin {

// The demo office with an update server whose installer is signed by a publisher made
// here, and the app's store pointed at it: real preference file, keychain in memory,
// nobody signed in.
class HomeFixture : public StandinFixture
{
protected:
    static constexpr const char *kFieldKey = "0123456789abcdef0123456789abcdef";
    inline static const std::string kInstaller = "MZ the installer of the next build";

    void SetUp() override
    {
        StandinFixture::SetUp();
        std::string error;
        m_publisher = standin::ensurePublisherFiles(m_dir.path().toStdString() + "/publisher",
                                                    "Tavlin test publisher", &error);
        ASSERT_FALSE(m_publisher.cert.empty()) << error;
        m_demo.setUpdate({false, kInstaller, standin::signDetached(m_publisher.key, kInstaller)});
        m_demo.install(m_server);

        m_config.serverRoot = QString::fromStdString(m_server.serverRoot());
        m_config.updateHost = QString::fromStdString(m_server.host());
        m_config.caFile = QString::fromStdString(m_server.caFile().string());
        m_config.fieldKey = QByteArray(kFieldKey);
        m_config.updatePublisherCert = QString::fromStdString(m_publisher.cert.string());
        DataHome::setConfig(m_config);
        m_prefs = m_dir.filePath(QStringLiteral("prefs.ini"));
        DataHome::setPreferenceFile(m_prefs);
        DataHome::setSecretStore(std::make_unique<testing::MemorySecretStore>(&m_keychain));
        DataHome::reset();
    }
    void TearDown() override { DataHome::reset(); }

    // Requests whose path is exactly `path`.
    int requestsTo(const std::string &path) const
    {
        int n = 0;
        for (const auto &r : m_server.requests())
            n += r.path == path;
        return n;
    }

    standin::DemoStore m_demo{kFieldKey};
    standin::PublisherFiles m_publisher;
    AppConfig m_config;
    QString m_prefs;
    std::map<QString, QString> m_keychain;
};

} // namespace tavlin
