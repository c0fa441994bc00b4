#pragma once

#include "screen_base/probe_scene.h"
#include "core/home/app_config.h"
#include "core/home/data_home.h"
#include "demo/demo_store.h"
#include "records/people/staff.h"
#include "recording_server.h"
#include "net/standin_fixture.h"

namespace tavlin {

// The demo office on the stand-in server, and a screen on a real navigator whose request
// methods reach it over verified HTTPS.
class DemoOfficeFixture : public StandinFixture
{
protected:
    static constexpr const char *kFieldKey = "0123456789abcdef0123456789abcdef";

    void SetUp() override
    {
        StandinFixture::SetUp();
        m_demo.install(m_server);
        AppConfig config;
        config.serverRoot = QString::fromStdString(m_server.serverRoot());
        config.caFile = QString::fromStdString(m_server.caFile().string());
        config.fieldKey = QByteArray(kFieldKey);
        DataHome::setConfig(config);
        DataHome::reset();
        m_nav.push(QStringLiteral("/"));
        m_screen = m_nav.push(QStringLiteral("/a"));
    }
    void TearDown() override { DataHome::reset(); }

    // Sends one command and reads the reply's object; fails the test on no reply.
    template <class Send>
    json::JsonOut ask(Send &&send)
    {
        std::optional<ReplyBytes> reply;
        send([&](ReplyBytes bytes) { reply = std::move(bytes); });
        EXPECT_TRUE(testing::waitFor([&] { return reply.has_value(); }));
        EXPECT_TRUE(reply && *reply) << "no reply";
        if (!reply || !*reply)
            return {};
        return json::JsonOut::parse((*reply)->toStdString());
    }

    // Posts a request a controller made on a RecordingServer to the demo office, as it was
    // built; the reply's object.
    json::JsonOut replay(const testing::RecordingServer::Sent &sent)
    {
        const auto body = json::JsonOut::parse(sent.body.toStdString());
        return ask([&](auto cb) { m_screen->host().commands().requestToServer(false, sent.command, body, cb); });
    }

    // The reply's "data" read by read (Expected<T>(json::Element)); a failed reading fails
    // the test and gives an empty T.
    template <class Read>
    auto readData(const json::JsonOut &reply, Read read)
    {
        json::JsonDocument doc;
        EXPECT_TRUE(doc.parse(reply["data"].dump()));
        auto value = read(doc.root());
        EXPECT_TRUE(value.ok()) << value.error();
        return value.ok() ? std::move(value).value() : typename decltype(value)::value_type();
    }

    // Signs the demo member in and keeps it as the signed-in staff.
    void signIn()
    {
        const auto reply = ask([&](auto cb) { m_screen->host().commands().loginStaff("demo", "tavlin-demo", cb); });
        ASSERT_GE(reply.value("result", -1), 0) << reply.dump();
        json::JsonDocument doc;
        ASSERT_TRUE(doc.parse(reply["data"].dump()));
        auto staff = Staff::fromJson(doc.root());
        ASSERT_TRUE(staff.ok()) << staff.error();
        DataHome::signedInStaff = std::make_shared<Staff>(std::move(staff).value());
    }

    standin::DemoStore m_demo{kFieldKey};
    ProbeNavigator m_nav;
    ProbeSceneState *m_screen = nullptr;
};

} // namespace tavlin
