/*
 * Runs a screen's request methods against an in-process demo office, so that both the request and
 * the reply go through the real encoding. SetUp installs the demo store on the fixture's server,
 * points the shared configuration at it and pushes a probe screen. Each test then sends commands
 * through ask(), which blocks until the callback has run and hands back the parsed reply. Commands
 * that act for a staff member need signIn() first, because it fills DataHome::signedInStaff.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/app_config.h"
#include "core/data_home.h"
#include "app/probe_scene.h"
#include "demo_store.h"
#include "models/model_dr_call.h"
#include "models/model_staff.h"
#include "serverlink/standin_fixture.h"

namespace tavlin {
namespace {

using testing::waitFor;

// A screen on a real navigator sends commands through its request methods to the demo
// office over verified HTTPS: what the methods build is what the server understands.
class ServerCommandsDemoTest : public StandinFixture
{
protected:
    // Given both to the demo store and to the app's configuration, so the two sides work with the
    // same key.
    static constexpr const char *kFieldKey = "0123456789abcdef0123456789abcdef";

    // The base SetUp comes first because the lines after it read the server's address and
    // certificate file. The configuration is in place before the screen exists, and so before any
    // command is sent.
    void SetUp() override
    {
        StandinFixture::SetUp();
        m_demo.install(m_server);
        AppConfig config;
        config.serverRoot = QString::fromStdString(m_server.serverRoot());
        config.caFile = QString::fromStdString(m_server.caFile().string());
        config.fieldKey = QByteArray(kFieldKey);
        DataHome::setConfig(config);
        DataHome::signedInStaff.reset();
        m_nav.push(QStringLiteral("/"));
        m_screen = m_nav.push(QStringLiteral("/a"));
    }
    // The signed-in staff is static and would otherwise carry over into the next test.
    void TearDown() override { DataHome::signedInStaff.reset(); }

    // Sends one command and reads the reply's object; fails the test on no reply.
    template <class Send>
    json::JsonOut ask(Send &&send)
    {
        // Two levels of emptiness: the outer optional stays empty until the callback runs, while
        // an empty ReplyBytes inside it means the callback ran but brought no reply. Both are
        // reported as a failure.
        std::optional<ReplyBytes> reply;
        send([&](ReplyBytes bytes) { reply = std::move(bytes); });
        EXPECT_TRUE(waitFor([&] { return reply.has_value(); }));
        EXPECT_TRUE(reply && *reply) << "no reply";
        if (!reply || !*reply)
            return {};
        return json::JsonOut::parse((*reply)->toStdString());
    }

    // Logs in with the demo account and stores the staff record from the reply. The data part is
    // written out and parsed again because Staff::fromJson reads from a JsonDocument, not from the
    // JsonOut that ask() returns.
    void signIn()
    {
        const auto reply = ask([&](auto cb) { m_screen->loginStaff("demo", "tavlin-demo", cb); });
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

// The default of 0 makes a reply without a result fail this check, just as the default of -1 does
// where success is expected.
TEST_F(ServerCommandsDemoTest, WrongPasswordIsRefused)
{
    const auto reply = ask([&](auto cb) { m_screen->loginStaff("demo", "wrong", cb); });
    EXPECT_LT(reply.value("result", 0), 0);
}

// Follows one call through the server: register it, find it in the branch's list, move it to the
// waiting state, then fetch it again to see that the change was stored.
TEST_F(ServerCommandsDemoTest, SignedInMemberRegistersACallAndChangesItsState)
{
    signIn();
    const auto callable = DataHome::signedInStaff->getCallableBranchList();
    ASSERT_FALSE(callable.empty());
    const int branch = callable.front()->idbranch;

    // The fee and the cash part are the same 25000, and both addresses are present but empty.
    DrCall call;
    call.idbranch = branch;
    call.cid = "01077778888";
    call.receptType = 1;
    call.state = 1;
    call.payment = Payment();
    call.payment->fee = 25000;
    call.payment->cash = 25000;
    call.payment->payType = 1;
    call.start = Address::empty(AddressType::start);
    call.dest = Address::empty(AddressType::destination);
    const auto registered = ask([&](auto cb) { m_screen->registerDrCall(call, cb); });
    ASSERT_GE(registered.value("result", -1), 0) << registered.dump();

    const auto list = ask([&](auto cb) {
        m_screen->getCallList(QString::number(branch), QString(), QString(), QStringLiteral("1"), cb);
    });
    // The result of a registration is the new call's id. It is searched for among the rows, since
    // the list may hold other calls too.
    const int id = registered.value("result", 0);
    ASSERT_GE(list.value("result", -1), 0) << list.dump();
    const auto &rows = list["data"]["list"];
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(),
                            [&](const json::JsonOut &row) { return row.value("iddrcall", 0) == id; }));

    const auto waiting = ask([&](auto cb) { m_screen->toWaitStateDrCall(id, cb); });
    EXPECT_GE(waiting.value("result", -1), 0) << waiting.dump();
    const auto fetched = ask([&](auto cb) { m_screen->getDrCallInfo(id, cb); });
    ASSERT_GE(fetched.value("result", -1), 0);
    // Registered with state 1, the call now reads back as 8. The -1 default can't pass for it.
    EXPECT_EQ(fetched["data"].value("state", -1), 8);
}

} // namespace
} // namespace tavlin
