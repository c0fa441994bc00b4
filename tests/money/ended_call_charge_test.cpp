#include <gtest/gtest.h>

#include "money_harness.h"

#include "core/payment/payment_panel_choice.h"

#include "core/customers/customer_call_controller.h"
#include "core/home/data_home.h"
#include "core/payment/call_money.h"
#include "records/people/staff.h"

namespace tavlin::money {
namespace {

using call_editor::DrCallViewController;

const QString kTypedCard = QStringLiteral("4111-2222-3333-4444 09/29");
// What a refusal says was not done: a card charge, or a payment link sent.
const QString kNoCardCharged = QStringLiteral("카드를 결제하지 않았습니다");
const QString kNoLinkSent = QStringLiteral("결제 링크를 보내지 않았습니다");

// Where a saved call is charged: the payment view's card authorisation (from the board's row,
// the customer call history, a saved call's tab), the PAYCARD of a charge taken from the
// board's row or the call history, and the change of a tab that took a charge.
enum class ChargeRoad { boardView, historyView, editorView, boardPayCard, historyPayCard, editorChange };

// The demo office's driver another desk dispatches the call to.
constexpr int kDispatchedDriver = 201;

const char *chargeRoadName(ChargeRoad road)
{
    switch (road) {
    case ChargeRoad::boardView: return "board 결제하기";
    case ChargeRoad::historyView: return "call history 결제하기";
    case ChargeRoad::editorView: return "saved call's tab 결제하기";
    case ChargeRoad::boardPayCard: return "board PAYCARD of a charge taken";
    case ChargeRoad::historyPayCard: return "call history PAYCARD of a charge taken";
    case ChargeRoad::editorChange: return "tab's change carrying its charge";
    }
    return "?";
}

// What another desk did to the done call after this screen loaded it: moved it to `state`
// (4: left it done), or changed its card share.
struct Meanwhile
{
    int state = 4;
    bool cardChanged = false;
};

// The states a call is charged in, by the board's table: every state but 취소, 환불 and
// 취소접수, which are served no more; 이관 is served by the other program's driver.
struct StateCase
{
    int state;
    bool charged;
    const char *why; // what the operator is told when it is not
};
const StateCase kStates[] = {
    {0, false, "취소되었습니다"}, {1, true, ""},  {2, true, ""},  {3, true, ""},
    {4, true, ""},                {5, false, "환불되었습니다"},    {6, false, "취소접수되었습니다"},
    {7, true, ""},                {8, true, ""},  {9, true, ""},  {10, true, ""},
};

// A done call of the regular customer whose card share is unpaid, charged from each screen
// while another desk moves it to each of the 11 states or changes its card share: a call no
// longer served, or repriced, is never charged and its state is not written over, the
// operator is told why, and a charge already taken is cancelled (the operator says yes)
// instead of written onto it; a call still served is charged where the other desk left it,
// its state and driver never taken back to what the screen loaded.
class EndedCallChargeTest : public MoneyHarness
{
protected:
    // idbranch: another branch than the seeded call's (one that texts payment links).
    DrCall doneUnpaidCardCall(int idbranch = 0)
    {
        // The route and customer of a call the demo office keeps, registered anew.
        const auto seeded = savedCall(515);
        EXPECT_TRUE(seeded);
        DrCall c = seeded.value_or(DrCall());
        c.iddrcall = 0;
        if (idbranch != 0)
            c.idbranch = idbranch;
        c.state = 1;
        c.driver.reset();
        c.idstaff = DataHome::signedInStaff->idstaff;
        Payment p;
        p.payType = 2;
        p.fee = p.card = 20000;
        c.payment = p;
        const int id = ask([&](auto cb) { m_screen->host().commands().registerDrCall(c, cb); }).value("result", 0);
        EXPECT_GT(id, 0);
        EXPECT_GE(ask([&](auto cb) { m_screen->host().commands().doneDrCall(id, cb); }).value("result", -1), 0);
        const auto saved = savedCall(id);
        EXPECT_TRUE(saved && saved->payment);
        m_server.clearRequests();
        return saved.value_or(DrCall());
    }

    void anotherDesk(Meanwhile what, const DrCall &call)
    {
        auto &commands = m_screen->host().commands();
        if (what.state == 0) {
            EXPECT_GE(ask([&](auto cb) { commands.cancelDrCall(call.iddrcall, 0, cb); }).value("result", -1), 0);
            return;
        }
        if (what.state == 5) {
            EXPECT_GE(ask([&](auto cb) { commands.refundDrCall(call.iddrcall, 0, cb); }).value("result", -1), 0);
            return;
        }
        if (what.state == 4 && !what.cardChanged)
            return;
        // A driver dispatched, the driver taken off, the call set waiting or inquired, or handed
        // over to another program: as the office's desks do it.
        const auto byDesk = [&](auto send) {
            EXPECT_GE(ask([&](auto cb) { send(cb); }).value("result", -1), 0);
            EXPECT_EQ(savedCall(call.iddrcall)->state, what.state);
        };
        if (!what.cardChanged) {
            switch (what.state) {
            case 1: return byDesk([&](auto cb) { commands.toNormalStateDrCall(call.iddrcall, cb); });
            case 2: return byDesk([&](auto cb) { commands.baechaDrCall(call.iddrcall, kDispatchedDriver, cb); });
            case 7: return byDesk([&](auto cb) { commands.toInquiryStateDrCall(call.iddrcall, cb); });
            case 8: return byDesk([&](auto cb) { commands.toWaitStateDrCall(call.iddrcall, cb); });
            case 10: return byDesk([&](auto cb) { commands.exportDrCall(false, call.iddrcall, cb); });
            default: break;
            }
        }
        // Any other state as the office writes it (취소접수 comes from the customer's side).
        DrCall moved = *savedCall(call.iddrcall);
        moved.state = what.state;
        if (what.cardChanged) {
            moved.payment->fee += 5000;
            moved.payment->card += 5000;
        }
        EXPECT_GE(ask([&](auto cb) { commands.modifyDrCall(moved, cb); }).value("result", -1), 0);
        EXPECT_EQ(savedCall(call.iddrcall)->state, what.state);
    }

    // What the board gives the payment view for the row as it was loaded.
    void boardArgs(const DrCall &call, QvrPaymentArgs &args)
    {
        const int card = int(call.payment->card);
        args.amount = card;
        args.shownCard = card;
        args.idbranch = call.idbranch;
        args.iddrcall = call.iddrcall;
        args.idcustomer = call.idcustomer;
        args.idpayment = call.payment->idpayment;
        std::optional<PaymentMethodConf> conf;
        decidePaymentOverlay(*m_operator, m_operator->life(), call.idbranch, call.callType,
                             {m_operator->life(), [&](PaymentMethodConf c) { conf = c; }});
        ASSERT_TRUE(runUntil([&] { return conf.has_value(); }));
        args.conf = *conf;
        args.phone = QString::fromStdString(call.cid);
    }
    QvrPaymentViewState *payInView(QvrPaymentArgs args, QvrPaymentResultFn onResult)
    {
        QvrPaymentViewState *view = openPaymentView(std::move(args), std::move(onResult));
        view->editCardBox(CardBox::cardNo1, kTypedCard);
        view->onCardPaymentPressed();
        settle();
        return view;
    }

    bool shown(const QString &text) const { return m_shown.join(u'\n').contains(text); }
    std::string shownText() const { return m_shown.join(QStringLiteral(" | ")).toStdString(); }
};

TEST_F(EndedCallChargeTest, ACallNoLongerServedOrRepricedMeanwhileIsNeverCharged)
{
    std::vector<Meanwhile> cases;
    for (const StateCase &c : kStates)
        cases.push_back({c.state, false});
    cases.push_back({4, true});
    for (const ChargeRoad road : {ChargeRoad::boardView, ChargeRoad::historyView, ChargeRoad::editorView, ChargeRoad::boardPayCard,
                            ChargeRoad::historyPayCard, ChargeRoad::editorChange}) {
        for (const Meanwhile what : cases) {
            const StateCase &stateCase = kStates[what.state];
            SCOPED_TRACE(::testing::Message() << chargeRoadName(road) << ", moved to state " << what.state
                                              << (what.cardChanged ? ", card changed" : ""));
            cleanUp();
            const DrCall call = doneUnpaidCardCall();
            const int card = int(call.payment->card);
            CallMoney board(*m_operator, gatewayOf(), drCallLookup(*m_operator));
            CustomerCallController history(*m_operator, call.idbranch, call.idcustomer, QString());
            std::unique_ptr<DrCallViewController> editor;
            int handedBack = 0;
            std::vector<int> changed;
            std::optional<PaymentResult> taken; // a charge taken before the call changed

            if (road == ChargeRoad::historyView || road == ChargeRoad::historyPayCard) {
                history.onLoadCallListSelected();
                ASSERT_TRUE(runUntil([&] { return history.model().rowOf(call.iddrcall) >= 0; }));
                history.onCallSelected(call.iddrcall, true);
                history.onPaymentSelected();
                ASSERT_TRUE(runUntil([&] { return history.paymentViewOpen(); }));
            }
            if (road == ChargeRoad::editorView || road == ChargeRoad::editorChange) {
                editor = openEditor(call);
                ASSERT_TRUE(runUntil([&] { return editor->customer().has_value(); }));
            }
            if (road == ChargeRoad::editorChange) {
                payByCard(*editor);
                ASSERT_TRUE(editor->isPaid()) << shownText();
                taken = editor->paymentResult();
            }
            if (road == ChargeRoad::boardPayCard || road == ChargeRoad::historyPayCard) {
                taken = unappliedPayment(card + card / 10, card / 10);
                ASSERT_TRUE(taken);
            }
            anotherDesk(what, call);
            m_server.clearRequests();

            switch (road) {
            case ChargeRoad::boardView: {
                QvrPaymentArgs args;
                ASSERT_NO_FATAL_FAILURE(boardArgs(call, args));
                args.callChanged = [&] { changed.push_back(call.iddrcall); };
                payInView(args, [&](std::optional<PaymentResult> result, std::optional<QString>, int) {
                    ++handedBack;
                    if (result)
                        board.applyPayment({call.iddrcall, call.payment->idpayment, 0, *result}, {});
                });
                settle();
                break;
            }
            case ChargeRoad::historyView:
                payInView(history.paymentViewArgs(),
                          [&](std::optional<PaymentResult> result, std::optional<QString> memo, int idpaymweb) {
                              ++handedBack;
                              history.onPaymentResult(std::move(result), std::move(memo), idpaymweb);
                          });
                settle();
                break;
            case ChargeRoad::editorView:
                payByCard(*editor);
                // A charge taken goes onto the call with the tab's 수정.
                if (editor->isPaid()) {
                    editor->onModifySelect();
                    settle();
                }
                break;
            case ChargeRoad::boardPayCard:
                board.applyPayment({call.iddrcall, call.payment->idpayment, 0, *taken}, {},
                                   {m_operator->life(), [&](int id) { changed.push_back(id); }});
                settle();
                break;
            case ChargeRoad::historyPayCard:
                history.onPaymentResult(*taken, std::nullopt, 0);
                settle();
                break;
            case ChargeRoad::editorChange:
                editor->onModifySelect();
                settle();
                break;
            }

            const auto now = savedCall(call.iddrcall);
            ASSERT_TRUE(now && now->payment);
            // The tab writes its own fare whole: another card share is no reason to keep it.
            const bool charged = stateCase.charged && (!what.cardChanged || road == ChargeRoad::editorChange);
            if (charged) {
                EXPECT_NE(now->payment->idpaymentresult, 0) << shownText();
                EXPECT_EQ(now->payment->paidCard, card);
                // The charge goes onto the call where the other desk left it.
                EXPECT_EQ(now->state, what.state) << "the call's state is not taken back";
                if (what.state == 2 && !what.cardChanged) {
                    EXPECT_TRUE(now->driver && now->driver->iddriver == kDispatchedDriver) << "nor its driver";
                }
            } else {
                EXPECT_EQ(now->payment->idpaymentresult, 0) << "nothing was written onto the call";
                EXPECT_EQ(now->state, what.state) << "the call's state is not written over";
                EXPECT_EQ(sent("PAYCARD") + sent("DRCALLMOD"), 0);
                const QString why = what.cardChanged ? QStringLiteral("25,000원") : QString::fromUtf8(stateCase.why);
                EXPECT_TRUE(shown(why)) << shownText();
                const bool inView = road == ChargeRoad::boardView || road == ChargeRoad::historyView || road == ChargeRoad::editorView;
                if (inView) {
                    EXPECT_EQ(sent("/card_auth.php"), 0) << "no card was charged";
                    EXPECT_TRUE(shown(kNoCardCharged)) << shownText();
                } else {
                    EXPECT_TRUE(approvalCancelled(taken->authno)) << "the charge taken is cancelled: " << shownText();
                }
                // The panel goes, and the screen shows the call as the server has it.
                if (road == ChargeRoad::boardView) {
                    EXPECT_EQ(handedBack, 1);
                    EXPECT_EQ(changed, std::vector<int>{call.iddrcall});
                }
                if (road == ChargeRoad::boardPayCard) {
                    EXPECT_EQ(changed, std::vector<int>{call.iddrcall});
                }
                if (road == ChargeRoad::historyView) {
                    EXPECT_FALSE(history.paymentViewOpen());
                    EXPECT_GE(sent("CALLHIST"), 1) << "the list is read again";
                }
                if (road == ChargeRoad::editorView) {
                    EXPECT_FALSE(editor->paymentOverlayVisible());
                }
            }
            EXPECT_FALSE(DataHome::hasPendingCardPayment()) << shownText();
            for (const auto &p : reconcile(m_orderNos))
                ADD_FAILURE() << p << "\nshown: " << shownText();
            if (editor)
                editor->dispose();
        }
    }
}

// The panel's 고객 직접 결제 of the same call: a link the customer pays is a charge too, so
// no payment request goes out for a call no longer served or repriced since the panel opened.
TEST_F(EndedCallChargeTest, ACallNoLongerServedOrRepricedIsNeverSentAPaymentLink)
{
    std::vector<Meanwhile> cases;
    for (const StateCase &c : kStates)
        cases.push_back({c.state, false});
    cases.push_back({4, true});
    for (const Meanwhile what : cases) {
        const StateCase &stateCase = kStates[what.state];
        SCOPED_TRACE(::testing::Message() << "moved to state " << what.state << (what.cardChanged ? ", card changed" : ""));
        cleanUp();
        const DrCall call = doneUnpaidCardCall(11);
        CallMoney board(*m_operator, gatewayOf(), drCallLookup(*m_operator));
        QvrPaymentArgs args;
        ASSERT_NO_FATAL_FAILURE(boardArgs(call, args));
        int changed = 0;
        args.callChanged = [&] { ++changed; };
        QvrPaymentViewState *view = openPaymentView(args, [](std::optional<PaymentResult>, std::optional<QString>, int) {});
        ASSERT_NE(view->idsmsconf(), 0) << "branch 11 texts links";
        anotherDesk(what, call);
        m_server.clearRequests();

        view->onDirectPayPressed();
        settle();

        const bool linked = stateCase.charged && !what.cardChanged;
        EXPECT_EQ(sent("WEBPAYMREG") + sent("SMSSEND"), linked ? 2 : 0) << shownText();
        if (linked)
            continue;
        const QString why = what.cardChanged ? QStringLiteral("25,000원") : QString::fromUtf8(stateCase.why);
        EXPECT_TRUE(shown(why)) << shownText();
        EXPECT_TRUE(shown(kNoLinkSent) && !shown(kNoCardCharged)) << "what was not done is named: " << shownText();
        EXPECT_EQ(changed, 1) << "the screen shows the call as the server has it";
        EXPECT_EQ(savedCall(call.iddrcall)->state, what.state);
    }

    // Paid by another desk meanwhile, or not read back at all: no link goes either.
    for (const bool unread : {false, true}) {
        SCOPED_TRACE(unread ? "the call not read" : "paid by another desk");
        cleanUp();
        const DrCall call = doneUnpaidCardCall(11);
        CallMoney board(*m_operator, gatewayOf(), drCallLookup(*m_operator));
        QvrPaymentArgs args;
        ASSERT_NO_FATAL_FAILURE(boardArgs(call, args));
        QvrPaymentViewState *view = openPaymentView(args, [](std::optional<PaymentResult>, std::optional<QString>, int) {});
        if (unread)
            m_server.planFaults("DRCALLGET", {Fault::status502});
        else
            ASSERT_TRUE(paidByAnotherDesk(call.iddrcall));
        m_server.clearRequests();

        view->onDirectPayPressed();
        settle();

        EXPECT_EQ(sent("WEBPAYMREG") + sent("SMSSEND"), 0) << shownText();
        EXPECT_TRUE(shown(kNoLinkSent) && !shown(kNoCardCharged)) << shownText();
    }
}

} // namespace
} // namespace tavlin::money
