/*
 * Drives the call editor controller from loading a caller to saving the customer's memo, with
 * requests that leave through a screen and are answered by the demo office. Replies come later, so
 * each action is followed by a waitFor on the state its reply changes, and only then are results
 * checked. Signing in comes first, because the controller is built from the signed-in member's
 * branch list. Alerts and notices are collected as text, so a wait can also end on an error and
 * print it.
 */
#include <gtest/gtest.h>

#include "app/demo_office_fixture.h"
#include "core/call_editor/call_view_controller.h"
#include "core/named_timers.h"

namespace tavlin::call_editor {
namespace {

using testing::waitFor;

// The editor's requests through a real screen's command methods to the demo office over
// verified HTTPS, on real timers.
class CallViewStandinTest : public DemoOfficeFixture
{
protected:
    // m_screen is dereferenced while the command adapter is built, so the base set-up has to come
    // before it.
    void SetUp() override
    {
        DemoOfficeFixture::SetUp();
        m_calls = std::make_unique<CommandsCallViewServer>(
            *m_screen, CommandsCallViewServer::AddressAt(),
            [this](const QString &path, const json::JsonOut &body, Callback<QvrResult> done) {
                m_screen->requestToQvrServer(path, body, std::move(done));
            });
        signIn();
    }

    // The services hold plain pointers to m_calls and m_timers, so a controller must not outlive
    // the fixture; the test keeps its controllers in locals. A member must be signed in, as the
    // branch list is read through signedInStaff.
    std::unique_ptr<DrCallViewController> make(DrCall call)
    {
        DrCallViewController::Services services;
        services.server = m_calls.get();
        services.timers = &m_timers;
        auto ctl = std::make_unique<DrCallViewController>(
            std::move(services), DataHome::signedInStaff->getCallableBranchList(), std::move(call), std::nullopt, 1);
        QObject::connect(ctl.get(), &DrCallViewController::alertRequested, [this](const QString &m) { m_alerts << m; });
        QObject::connect(ctl.get(), &DrCallViewController::noticeRequested, [this](const QString &m) { m_notices << m; });
        return ctl;
    }

    std::unique_ptr<CommandsCallViewServer> m_calls;
    QtNamedTimers m_timers;
    QStringList m_alerts;
    QStringList m_notices;
};

TEST_F(CallViewStandinTest, AnAppCallerIsLoadedLookedUpAndServed)
{
    ASSERT_TRUE(DataHome::signedInStaff);
    const int branch = DataHome::signedInStaff->getCallableBranchList().front()->idbranch;
    DrCall call;
    call.idbranch = branch;
    call.cid = "01055551001"; // 홍길동, a regular of the first branch
    auto ctl = make(call);
    ctl->start();

    ASSERT_TRUE(waitFor([&] { return ctl->customer().has_value(); })) << m_alerts.join(u'\n').toStdString();
    EXPECT_EQ(ctl->feeCalcData().idbranch, branch);
    EXPECT_EQ(DataHome::mapFeeCalcData.value().count(branch), 1u);
    EXPECT_FALSE(ctl->policyDesc().isEmpty());
    EXPECT_EQ(ctl->customer()->idcustomer, 301);
    EXPECT_EQ(ctl->privateNoteText(), QStringLiteral("단골 고객, 조용한 운행 선호")) << "decrypted";
    EXPECT_TRUE(ctl->mileageDesc().startsWith(QStringLiteral("마일/가능 ")));
    EXPECT_TRUE(m_alerts.isEmpty()) << m_alerts.join(u'\n').toStdString();

    ctl->onCallByPhoneSelected();
    ASSERT_TRUE(waitFor([&] { return ctl->callCustomerMenuOpen(); }));
    EXPECT_EQ(ctl->callCustomers().front().telno, "01055551001");

    ctl->onCallHistoryListSelected();
    ASSERT_TRUE(waitFor([&] { return ctl->callHistoryVisible(); }));
    ASSERT_FALSE(ctl->callHistory().empty());
    ctl->onReuseCallSelected(ctl->callHistory().front());
    // The wait ends when the history closes or when an alert comes, so a refused reuse fails on
    // the next line with its text instead of running into the time limit.
    ASSERT_TRUE(waitFor([&] { return !ctl->callHistoryVisible() || !m_alerts.isEmpty(); }));
    EXPECT_TRUE(m_alerts.isEmpty()) << m_alerts.join(u'\n').toStdString();
    EXPECT_TRUE(ctl->place(startPlace).address.has_value());
    EXPECT_EQ(ctl->payment().idpayment, 0);

    ctl->setPrivateNoteText(QStringLiteral("현관 앞 대기"));
    ctl->updateCustomerPrivateMemoSelected();
    ASSERT_TRUE(waitFor([&] { return !m_notices.isEmpty() || !m_alerts.isEmpty(); }));
    EXPECT_EQ(m_notices, QStringList{QStringLiteral("저장하였습니다.")});

    // What the office keeps is the encrypted memo: a new editor reads it back.
    auto again = make(call);
    again->start();
    ASSERT_TRUE(waitFor([&] { return again->customer().has_value(); }));
    EXPECT_EQ(again->privateNoteText(), QStringLiteral("현관 앞 대기"));
}

} // namespace
} // namespace tavlin::call_editor
