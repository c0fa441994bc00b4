/*
 * Runs the call editor's controller against the demo office over real HTTPS and real timers, with
 * a recording host that forwards the editor's commands through a signed-in screen. The tests
 * follow a call from loading its customer and fees through card payment, registration and change,
 * and check both the editor's state and the requests the server received. Notices, plain alerts
 * and awaited alerts are collected in fixture lists shared by all editors of a test. An awaited
 * alert holds the flow up until it is closed, so tests that expect one wait with runUntil.
 * Payments taken but not yet settled live in DataHome, outside any one editor.
 */
#include <gtest/gtest.h>

#include "screen_base/demo_office_fixture.h"
#include "core/branch_conf/man_branch_conf_controller.h"
#include "core/editor/call_view_controller.h"
#include "editor/call_view_test_support.h"
#include "core/screen_base/named_timers.h"
#include "core/payment/payment_cancel.h"
#include "core/desk/held_payments.h"

namespace tavlin::call_editor {
namespace {

using testing::waitFor;

// The editor's requests through a real screen's command methods to the demo office over
// verified HTTPS, on real timers.
class CallViewStandinTest : public DemoOfficeFixture
{
protected:
    void SetUp() override
    {
        // The base must run first: the server and the screen used below come from it.
        DemoOfficeFixture::SetUp();
        // The card gateway's paths are answered by the same stand-in.
        AppConfig config = DataHome::config();
        config.gatewayHost = QString::fromStdString(m_server.host());
        // The config is copied, changed and put back whole, so its other settings stay as the base
        // fixture left them.
        DataHome::setConfig(config);
        m_server.onPath("/api/card_cancel.php", [](const standin::Request &) {
            return standin::Reply::json(R"({"resCd":"0000","message":"취소완료"})");
        });
        m_host.forwardTo = &m_screen->host().commands();
        signIn();
    }

    // Needs a signed-in staff member for the branch list. The signals append to the fixture's
    // lists, so with several editors alive the records do not say which one sent them.
    std::unique_ptr<DrCallViewController> make(DrCall call)
    {
        DrCallViewController::Services services;
        services.host = &m_host;
        // Set again for every editor, always to the same lists; a second editor in a test goes on
        // adding to them.
        m_host.onNotice = [this](const QString &m) { m_notices << m; };
        test::splitAlerts(m_host, m_alerts, m_awaited);
        auto ctl = std::make_unique<DrCallViewController>(
            std::move(services), DataHome::signedInStaff->getCallableBranchList(), std::move(call), std::nullopt, 1);
        QObject::connect(ctl.get(), &DrCallViewController::callRegistered,
                         [this](int, const DrCall &sent) { m_registered.push_back(sent); });
        QObject::connect(ctl.get(), &DrCallViewController::callModified,
                         [this](int, const DrCall &sent) { m_modified.push_back(sent); });
        return ctl;
    }

    // An editor for a regular of the first branch, with the customer found.
    std::unique_ptr<DrCallViewController> regularsCall()
    {
        DrCall call;
        call.idbranch = DataHome::signedInStaff->getCallableBranchList().front()->idbranch;
        call.cid = "01055551001";
        auto ctl = make(call);
        ctl->start();
        // EXPECT and not ASSERT, because gtest's ASSERT can't be used in a function that returns a
        // value. After a timeout the caller still gets the editor, but without a customer.
        EXPECT_TRUE(waitFor([&] { return ctl->customer().has_value(); }));
        return ctl;
    }

    // A card payment of the editor's card amount (10% VAT on top), as the payment view
    // registers it before handing it back.
    PaymentResult registeredPayment(const DrCallViewController &ctl, const char *authno)
    {
        // Needs an editor whose customer has been found and whose pay type is card, as the amount
        // and the customer id are read from it. A card amount of 10000 gives a VAT of 1000 and a
        // total of 11000.
        PaymentResult r;
        r.idpaymcomp = 1;
        r.state = 1;
        r.phoneNo = "01055551001";
        r.sellerNo = "DEMO0001";
        r.item = "대리운전";
        r.authno = authno;
        r.payDate = "20261214";
        r.vat = ctl.payment().card / 10;
        r.amount = ctl.payment().card + r.vat;
        r.installment = "00";
        const auto reply = ask([&](auto cb) {
            m_screen->host().commands().registerQvrCardPaymentResult(ctl.selectedBranch()->idbranch, ctl.customer()->idcustomer, r, cb);
        });
        // The office assigns the id, so it can be filled in only after the reply. A reply without
        // "result" reads as 0 and fails the check below.
        r.idpaymentresult = reply.value("result", 0);
        EXPECT_GT(r.idpaymentresult, 0) << reply.dump();
        return r;
    }

    std::vector<standin::Request> sentTo(const std::string &target) const
    {
        std::vector<standin::Request> found;
        for (const auto &r : m_server.requests()) {
            // Gateway requests are known by their path and office requests by their command name,
            // so one helper matches either. The copies come back in order of arrival.
            if (r.target == target || r.command == target)
                found.push_back(r);
        }
        return found;
    }

    // Closes the awaited alerts as they come until `done`.
    bool runUntil(const std::function<bool()> &done)
    {
        return waitFor([&] {
            while (!m_awaited.empty()) {
                auto alert = m_awaited.front();
                // Taken out of the list before its callback runs, because the callback may put a
                // further alert into the same list. The loop then picks that one up as well.
                m_awaited.erase(m_awaited.begin());
                m_closedAlerts << alert.first;
                alert.second();
            }
            return done();
        });
    }

    QtNamedTimers m_timers;
    // Takes m_timers by reference, so the timers must stay declared first and are destroyed last.
    testing::RecordingHost m_host{m_timers};
    QStringList m_alerts;
    QStringList m_notices;
    QStringList m_closedAlerts;
    // The text of an open alert with the callback that closes it.
    std::vector<std::pair<QString, std::function<void()>>> m_awaited;
    std::vector<DrCall> m_registered;
    std::vector<DrCall> m_modified;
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
    // Loading the editor also fills the fee cache kept per branch for the signed-in session.
    EXPECT_EQ(DataHome::signedIn().feeCache.value().count(branch), 1u);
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
    // The wait ends on success or on an alert, so a refusal is reported with its text and not as a
    // bare timeout.
    ASSERT_TRUE(waitFor([&] { return !ctl->callHistoryVisible() || !m_alerts.isEmpty(); }));
    EXPECT_TRUE(m_alerts.isEmpty()) << m_alerts.join(u'\n').toStdString();
    EXPECT_TRUE(ctl->place(startPlace).address.has_value());
    // Reusing an old call brings its places but not its payment; the new call must not point at
    // money already taken for another one.
    EXPECT_EQ(ctl->payment().idpayment, 0);

    ctl->setPrivateNoteText(QStringLiteral("현관 앞 대기"));
    ctl->updateCustomerPrivateMemoSelected();
    ASSERT_TRUE(waitFor([&] { return !m_notices.isEmpty() || !m_alerts.isEmpty(); }));
    EXPECT_EQ(m_notices, QStringList{QStringLiteral("저장하였습니다.")});

    // What the office keeps is the encrypted memo: a new editor reads it back.
    auto again = make(call);
    // The call was passed by value, so it still holds just the branch and the number. The note
    // must therefore come from the office.
    again->start();
    ASSERT_TRUE(waitFor([&] { return again->customer().has_value(); }));
    EXPECT_EQ(again->privateNoteText(), QStringLiteral("현관 앞 대기"));
}

TEST_F(CallViewStandinTest, ARefusedRegistrationCancelsTheCardPaymentTakenOnce)
{
    auto ctl = regularsCall();
    ctl->onPayTypeSelect(2);
    const PaymentResult paid = registeredPayment(*ctl, "30005555");
    ctl->onPaymentResult(paid, std::nullopt, 0);
    // From here on the payment counts as taken but not settled, until a call is registered with it
    // or it is cancelled.
    ASSERT_TRUE(DataHome::hasPendingCardPayment());

    // Replaced only after the payment was registered, so the payment succeeds and the call alone
    // is refused.
    m_server.onCommand("DRCALLREG", [](const standin::Request &) {
        return standin::Reply::json(R"({"result":-1,"message":"등록할 수 없습니다."})");
    });
    // Drops the requests made so far, so the counts below cover the refusal and what follows it.
    m_server.clearRequests();
    ctl->onRegisterSelect(1);
    // The refusal arrives as an awaited alert. runUntil closes it, and the cancellation's notice
    // then ends the wait.
    ASSERT_TRUE(runUntil([&] { return !m_notices.isEmpty() || !m_alerts.isEmpty(); }));
    EXPECT_EQ(m_closedAlerts, QStringList{QStringLiteral("등록할 수 없습니다.")});
    EXPECT_EQ(m_notices, QStringList{QStringLiteral("결제를 취소하였습니다")});
    EXPECT_TRUE(m_alerts.isEmpty()) << m_alerts.join(u'\n').toStdString();

    const auto cancels = sentTo("/api/card_cancel.php");
    ASSERT_EQ(cancels.size(), 1u);
    // The gateway is told which payment to cancel by its approval number and date, taken from
    // authno and payDate.
    EXPECT_EQ(cancels[0].body, json::dump(cardCancelBody(paid)));
    const auto body = json::JsonOut::parse(cancels[0].body);
    EXPECT_EQ(body["org_authno"], "30005555");
    EXPECT_EQ(body["org_authdate"], "20261214");
    const auto marked = sentTo("QVRPAYMCNCL");
    // Cancelling has two halves: the gateway gives the money back, and the office marks its own
    // record by idpaymentresult. One request to each shows that neither was repeated.
    ASSERT_EQ(marked.size(), 1u);
    EXPECT_EQ(marked[0].body, "{\"data\":{\"idpaymentresult\":" + std::to_string(paid.idpaymentresult) + "}}");
    EXPECT_FALSE(DataHome::hasPendingCardPayment());
    EXPECT_TRUE(m_registered.empty());
}

// A payment taken in an editor is what the menu and the window wait for; once the editor is
// gone, what it held is left to the board's "미처리 결제".
TEST_F(CallViewStandinTest, ACardPaymentTakenInAnEditorIsTheEditorsUntilTheEditorEnds)
{
    auto ctl = regularsCall();
    ctl->onPayTypeSelect(2);
    ctl->onPaymentResult(registeredPayment(*ctl, "30006666"), std::nullopt, 0);
    // Read before the editor is destroyed, since it is the key under which the payment remains
    // stored.
    const quint64 holder = ctl->paymentHolder();
    ASSERT_EQ(DataHome::pendingCardPayments.value().count(holder), 1u);
    EXPECT_TRUE(HeldPayments::heldByEditor());
    EXPECT_FALSE(HeldPayments::detail(holder).orphan);
    // Ending the editor neither cancels nor forgets the payment. The entry stays under the same
    // key and turns into an orphan, which no longer counts as held by an editor.
    ctl.reset();
    EXPECT_FALSE(HeldPayments::heldByEditor());
    ASSERT_EQ(DataHome::pendingCardPayments.value().count(holder), 1u) << "still held";
    EXPECT_TRUE(HeldPayments::detail(holder).orphan);
}

TEST_F(CallViewStandinTest, AChangeKeepsAMatchingPaymentAndCancelsOneThatNoLongerMatches)
{
    // A call registered with a card payment taken in its editor.
    auto first = regularsCall();
    first->onPayTypeSelect(2);
    const PaymentResult paid = registeredPayment(*first, "30007777");
    first->onPaymentResult(paid, std::nullopt, 0);
    first->onRegisterSelect(1);
    // The signal, not the request, marks the registration as done. By then the pending entry must
    // be gone, because the payment now belongs to the call.
    ASSERT_TRUE(runUntil([&] { return !m_registered.empty(); })) << m_closedAlerts.join(u'\n').toStdString();
    EXPECT_FALSE(DataHome::hasPendingCardPayment());
    // Read back from the office by the id given at registration, so the changes below start from
    // what was stored and not from the editor's copy.
    const auto reply = ask([&](auto cb) { m_screen->host().commands().getDrCallInfo(m_registered[0].iddrcall, cb); });
    const auto saved = json::readText(reply["data"].dump(), [](json::Element e) {
        return DrCall::fromJson(e, DataHome::fieldDecoder());
    });
    ASSERT_TRUE(saved.ok()) << saved.error();
    ASSERT_TRUE(saved->payment);
    EXPECT_EQ(saved->payment->idpaymentresult, paid.idpaymentresult);
    EXPECT_EQ(saved->payment->paidVat, paid.vat);

    // Only the memo changes: the payment and its VAT stay with the call, nothing is fetched.
    m_server.clearRequests();
    auto memoOnly = make(*saved);
    memoOnly->start();
    ASSERT_TRUE(waitFor([&] { return memoOnly->customer().has_value(); }));
    // Asserted before the change is made: if the payment were not recognised as matching here,
    // saving would take the other path and the request checks would mean nothing.
    ASSERT_TRUE(memoOnly->keepsPaidCard());
    memoOnly->setMemo1Text(QStringLiteral("메모만 바꿈"));
    memoOnly->onModifySelect();
    ASSERT_TRUE(runUntil([&] { return !m_modified.empty(); }));
    // A payment that still matches needs no lookup. The change carries its id and VAT over from
    // the loaded call.
    EXPECT_TRUE(sentTo("QVRPAYMGET").empty());
    const auto mod = json::JsonOut::parse(sentTo("DRCALLMOD").at(0).body);
    EXPECT_EQ(mod["data"]["drcall"]["payment"]["paid_vat"], paid.vat);
    EXPECT_EQ(mod["data"]["drcall"]["payment"]["idpaymentresult"], paid.idpaymentresult);

    // Paid in cash now: the call is read (it still holds the payment this tab loaded), the
    // change is saved, then the old card payment is cancelled.
    m_server.clearRequests();
    // The memo change left an entry here, which would end the next wait at once.
    m_modified.clear();
    auto cash = make(*saved);
    cash->start();
    ASSERT_TRUE(waitFor([&] { return cash->customer().has_value(); }));
    cash->onPayTypeSelect(1);
    cash->onModifySelect();
    ASSERT_TRUE(runUntil([&] { return !m_modified.empty(); })) << m_closedAlerts.join(u'\n').toStdString();
    EXPECT_TRUE(m_closedAlerts.isEmpty()) << m_closedAlerts.join(u'\n').toStdString();
    QStringList order;
    for (const auto &r : m_server.requests()) {
        // Requests an editor makes while loading are left out, so the list holds the steps of the
        // change itself.
        if (r.command != "CUSTGET" && r.command != "FEECALDAT")
            order << QString::fromStdString(r.command.empty() ? r.target : r.command);
    }
    // The cancellation comes after DRCALLMOD, so the old payment is given up once the call has
    // been saved without it. All five requests are in by the time callModified is seen.
    EXPECT_EQ(order, (QStringList{QStringLiteral("DRCALLGET"), QStringLiteral("DRCALLMOD"), QStringLiteral("QVRPAYMGET"),
                                  QStringLiteral("/api/card_cancel.php"), QStringLiteral("QVRPAYMCNCL")}));
    // The approval number is the one from the first editor, found through the office's payment
    // record and not held by this one.
    EXPECT_EQ(json::JsonOut::parse(sentTo("/api/card_cancel.php").at(0).body)["org_authno"], "30007777");
    EXPECT_EQ(m_modified.size(), 1u);
    EXPECT_TRUE(m_notices.isEmpty()) << "the old payment's cancellation shows no notice";
}

// A fee rule saved on the branch settings screen is the rule the next call editor of that
// branch charges by, without a restart.
TEST_F(CallViewStandinTest, ASavedFeeRuleReachesTheNextEditorsFare)
{
    auto before = regularsCall(); // its start fills the branch's fee cache
    ASSERT_TRUE(waitFor([&] { return before->feeCalcData().getFeeConf(0).has_value(); }));
    // An offset from the current fee, so the new value is sure to differ from the one already
    // cached.
    const std::int64_t newBase = before->feeCalcData().getFeeConf(0)->baseFee + 7000;

    const BranchList branches = DataHome::signedInStaff.value()->branch;
    // The settings use the grade of the root branch when there is one, otherwise that of the first
    // branch.
    ManBranchConfController settings(m_screen->host(), branches,
                                     DataHome::rootBranch ? DataHome::rootBranch->grade : branches.front()->grade);
    settings.selectTarget(DataHome::signedInStaff.value()->getCallableBranchList().front());
    settings.loadConfData();
    // The record has to be on show before a field is set, as the edit is made to the loaded
    // record.
    ASSERT_TRUE(waitFor([&] { return settings.shown(ConfKind::fee) == ConfShown::record; }));
    settings.setFeeText(0, FeeForm::baseFee, QString::number(newBase));
    settings.onFeeConfApplySelected(0);
    // Applying a fee rule empties the whole fee cache. Waiting for that is essential: an editor
    // started earlier could still be given the old rule.
    ASSERT_TRUE(waitFor([&] { return DataHome::signedIn().feeCache.value().empty(); }));

    auto after = regularsCall();
    ASSERT_TRUE(waitFor([&] { return after->feeCalcData().getFeeConf(0).has_value(); }));
    // The first editor is still open, so the new fee reaches the next one without closing what was
    // there before.
    EXPECT_EQ(after->feeCalcData().getFeeConf(0)->baseFee, newBase);
}

} // namespace
} // namespace tavlin::call_editor
