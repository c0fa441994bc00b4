/*
 * Takes the card payment screen's controller through loading, selecting, showing a receipt and
 * cancelling, with both the server and the payment gateway replaced by recorders that a test
 * answers by hand. A cancel passes through a fixed chain: the question, a reloaded list, a fresh
 * record, the gateway, the mark on the server and a last reload. Each step begins only when the
 * one before is answered, so replies must be fed in that order. A cancel whose end is not settled
 * stays in the static DataHome::pendingCardPayments, which each fixture test clears before and
 * after.
 */
#include <gtest/gtest.h>

#include "core/customers/customer_payment_controller.h"
#include "core/home/data_home.h"
#include "qt_test_helpers.h"
#include "recording_host.h"

#include <QJsonDocument>

namespace tavlin {
namespace {

using testing::RecordingHost;

// One CARDPAYHIST row: a card payment of company 1.
std::string row(int id, int state, int idpayment, bool appPay = false)
{
    // The approval number is "3001" followed by the id, so payment 951 has 3001951, the number
    // expected in alerts and gateway bodies. idpayment has to stay the last key, because record()
    // cuts the text there.
    return R"({"idpaymentresult":)" + std::to_string(id) + R"(,"idpaymcomp":1,"state":)" + std::to_string(state)
        + R"(,"appPay":)" + (appPay ? "1" : "0")
        + R"(,"issuer_code":"029","phoneNo":"01055551001","seller_no":"DEMO0001","item":"대리운전","authno":"3001)"
        + std::to_string(id) + R"(","authno2":"","pay_date":"20261215","amount":22000,"vat":2000,"installment":"00","cardno":"9410-12**-****-****","regdate":"2026-12-15 09:00:00","canceldate":"","idpayment":)"
        + std::to_string(idpayment) + "}";
}

// Puts a comma before each row but the first, so a single row gets none.
std::string list(std::initializer_list<std::string> rows)
{
    std::string all;
    for (const auto &r : rows)
        all += (all.empty() ? "" : ",") + r;
    return R"({"result":0,"data":[)" + all + "]}";
}

// Makes a QVRPAYMGET reply out of a list row, so the record agrees with the row in everything but
// the state, the company and the missing idpayment.
std::string record(int id, int state, int idpaymcomp = 1)
{
    std::string r = row(id, state, 0);
    // The search text includes the closing quote, so it cannot match idpaymentresult. Everything
    // from that comma on is dropped, and the brace closes the object again.
    r = r.substr(0, r.rfind(R"(,"idpayment")")) + "}";
    const auto at = r.find(R"("idpaymcomp":1)");
    // 14 is the length of "idpaymcomp":1 with its quotes, so exactly the key and its value are
    // replaced. It depends on row() writing company 1 in that form.
    r.replace(at, 14, R"("idpaymcomp":)" + std::to_string(idpaymcomp));
    return R"({"result":0,"data":)" + r + "}";
}

class CustomerPaymentControllerTest : public ::testing::Test
{
protected:
    void SetUp() override { DataHome::pendingCardPayments.reset(); }
    void TearDown() override { DataHome::pendingCardPayments.reset(); }

    // Replaces the previous controller, so a reference returned earlier is no longer valid after
    // another call.
    CustomerPaymentController &make(int preselect)
    {
        m_controller = std::make_unique<CustomerPaymentController>(
            host,
            [this](const QString &path, const json::JsonOut &body, Callback<QvrResult> done) {
                // The call is only stored, together with its callback, so the gateway's answer
                // stays open until answerGateway runs. Tests can look at the state in between, or
                // end the screen first.
                gateway.push_back({path, QString::fromStdString(json::dump(body)), std::move(done)});
            },
            301, preselect);
        return *m_controller;
    }
    // Starts and lets the first list come.
    CustomerPaymentController &loaded(int preselect, const std::string &reply)
    {
        auto &c = make(preselect);
        // Some tests load several times on one host, so the count is compared with the value
        // before this start and not with zero.
        const int before = host.server.count("CARDPAYHIST");
        c.start();
        EXPECT_EQ(host.server.count("CARDPAYHIST"), before) << "the first load waits 100 ms";
        host.virtualTimers.advance(100);
        EXPECT_EQ(host.server.last("CARDPAYHIST").body, R"({"data":{"idcustomer":301}})");
        host.server.answer("CARDPAYHIST", reply.c_str());
        return c;
    }
    // Answers the latest gateway call, which stays in the vector, so its size keeps counting the
    // calls made. With unknown set, the result says that nobody knows whether the payment was
    // cancelled, which is different from a refusal in the content.
    void answerGateway(const QString &content, int status = 0, bool unknown = false)
    {
        ASSERT_FALSE(gateway.empty());
        QvrResult r;
        r.statusCode = status;
        r.content = content;
        r.outcomeUnknown = unknown;
        // The callback is copied out first: if running it led to another gateway call, the vector
        // could grow and move the element it was taken from.
        const auto done = gateway.back().done;
        done(r);
    }
    // Yes to "결제를 취소하시겠습니까?", then the reloaded list and the fresh record.
    void confirmCancel(const std::string &listReply, const std::string &recordReply)
    {
        m_controller->cancelPaymentSelected();
        ASSERT_EQ(host.lastQuestion(), "결제를 취소하시겠습니까?");
        host.answerYes();
        host.server.answer("CARDPAYHIST", listReply.c_str());
        // An empty recordReply is for cases where the reloaded list already stops the cancel, so
        // that no record is requested.
        if (!recordReply.empty())
            host.server.answer("QVRPAYMGET", recordReply.c_str());
    }

    struct GatewayCall
    {
        QString path;
        QString body;
        Callback<QvrResult> done;
    };
    // The controller is declared last and therefore destroyed first, while the host and the
    // gateway vector used by its callback still exist.
    RecordingHost host;
    std::vector<GatewayCall> gateway;
    std::unique_ptr<CustomerPaymentController> m_controller;
};

TEST_F(CustomerPaymentControllerTest, ListReadingAndPreselection)
{
    struct Case
    {
        int preselect;
        std::string reply;
        int rows;
        int selected;
    };
    const Case cases[] = {
        {952, list({row(951, 1, 0), row(952, 1, 77)}), 2, 952},
        {999, list({row(951, 1, 0)}), 1, 0}, // not in the list: nothing selected
        {0, list({row(951, 1, 0)}), 1, 0},
        {951, R"({"result":0})", 0, 0},      // no data: an empty list
        {951, R"({"result":0,"data":[]})", 0, 0},
    };
    for (const Case &c : cases) {
        RecordingHost h;
        CustomerPaymentController ctl(h, {}, 301, c.preselect);
        ctl.start();
        h.virtualTimers.advance(100);
        h.server.answer("CARDPAYHIST", c.reply.c_str());
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(int(ctl.payments().size()), c.rows);
        // 0 stands for no selection, which works because the ids in these replies are all above
        // zero.
        EXPECT_EQ(ctl.selectedItem() ? ctl.selectedItem()->id() : 0, c.selected);
    }
    // Failures keep the old list.
    auto &c = loaded(951, list({row(951, 1, 0)}));
    c.load();
    // A lost reply gives a notice and a refused one an alert with the server's text. Neither may
    // empty the list or drop the selection, which is checked after both.
    host.server.answer("CARDPAYHIST", std::nullopt);
    EXPECT_EQ(host.notices, QStringList{"통신 상태가 원할하지 않습니다. 잠시 후 다시 해 주세요"});
    c.load();
    host.server.answer("CARDPAYHIST", R"({"result":-1,"message":"고객 정보를 찾을 수 없습니다."})");
    EXPECT_EQ(host.alerts, QStringList{"고객 정보를 찾을 수 없습니다."});
    EXPECT_EQ(c.payments().size(), 1u);
    EXPECT_EQ(c.selectedItem()->id(), 951);
}

TEST_F(CustomerPaymentControllerTest, TapsSelectMoveAndUnselect)
{
    auto &c = loaded(0, list({row(951, 1, 0), row(952, 1, 77), row(953, 0, 0)}));
    c.tap(951);
    EXPECT_EQ(c.selectedItem()->id(), 951);
    c.tap(952);
    EXPECT_EQ(c.selectedItem()->id(), 952);
    int selectedRows = 0;
    for (const auto &item : c.payments())
        selectedRows += item.selected;
    EXPECT_EQ(selectedRows, 1) << "one selected row at most";
    c.tap(952);
    EXPECT_EQ(c.selectedItem(), nullptr);
    // The selection survives a reload through the id, also when the row moved.
    c.tap(953);
    c.load();
    // 953 moves from the third row to the second and its neighbours change, so a selection kept by
    // position would fail here.
    host.server.answer("CARDPAYHIST", list({row(954, 1, 0), row(953, 0, 0)}).c_str());
    EXPECT_EQ(c.selectedItem()->id(), 953);
}

TEST_F(CustomerPaymentControllerTest, ButtonsFollowTheSelectedPayment)
{
    struct Case
    {
        int state, idpayment;
        bool cancel, receipt, needsCancel;
    };
    const Case cases[] = {
        {1, 0, true, true, true},    // completed, tied to no call
        {1, 77, false, true, false}, // applied to a call
        {0, 0, false, false, false}, // cancelled
        {2, 0, false, false, false}, // another state the server may set
    };
    for (const Case &k : cases) {
        RecordingHost h;
        CustomerPaymentController ctl(h, {}, 301, 951);
        // load() sends at once, without the 100 ms wait of start(). Payment 951 is preselected and
        // becomes the selected item when the list arrives.
        ctl.load();
        h.server.answer("CARDPAYHIST", list({row(951, k.state, k.idpayment)}).c_str());
        SCOPED_TRACE(k.state * 100 + k.idpayment);
        // Cancelling needs state 1 and no call attached, while the receipt needs only state 1:
        // with idpayment 77 the receipt stays and the cancel button goes.
        EXPECT_EQ(ctl.showsCancel(), k.cancel);
        EXPECT_EQ(ctl.showsReceipt(), k.receipt);
        EXPECT_EQ(ctl.selectedItem()->needsCancel(), k.needsCancel);
    }
}

TEST_F(CustomerPaymentControllerTest, ReceiptFetchesTheRecordAndShowsTheOverlay)
{
    auto &c = loaded(951, list({row(951, 1, 0)}));
    c.receiptSelected();
    EXPECT_EQ(host.server.last("QVRPAYMGET").body, R"({"data":{"idpaymentresult":951}})");
    // Without the record there is nothing to show, so the overlay stays closed and an alert says
    // why. Pressing again sends a new request, and its record opens the overlay.
    host.server.answer("QVRPAYMGET", std::nullopt);
    EXPECT_EQ(host.lastAlert(), "통신 상태로 인하여 결제정보를 가져올 수 없습니다.");
    EXPECT_FALSE(c.showReceipt());
    c.receiptSelected();
    host.server.answer("QVRPAYMGET", record(951, 1).c_str());
    ASSERT_TRUE(c.showReceipt());
    EXPECT_EQ(c.shownResult()->authno, "3001951");
    c.closeReceipt();
    EXPECT_FALSE(c.showReceipt());
}

TEST_F(CustomerPaymentControllerTest, CancelReloadsChecksTheFreshRecordThenCancelsAndReloads)
{
    auto &c = loaded(951, list({row(951, 1, 0)}));
    c.cancelPaymentSelected();
    host.answerNo();
    // The one CARDPAYHIST is the first load; a yes would have sent the second straight away.
    EXPECT_EQ(host.server.count("CARDPAYHIST"), 1) << "no: nothing happens";

    confirmCancel(list({row(951, 1, 0)}), record(951, 1));
    ASSERT_EQ(gateway.size(), 1u);
    EXPECT_EQ(gateway[0].path, "/card_cancel.php");
    EXPECT_TRUE(gateway[0].body.contains(R"("org_authno":"3001951")"));
    answerGateway(R"({"resCd":"0000","message":"취소완료"})");
    // The server is told to mark the payment once the gateway has answered "0000". Until that mark
    // is confirmed the payment on the server still reads as paid.
    EXPECT_EQ(host.server.last("QVRPAYMCNCL").body, R"({"data":{"idpaymentresult":951}})");
    host.server.answer("QVRPAYMCNCL", R"({"result":0})");
    EXPECT_TRUE(host.alerts.isEmpty()) << "no message on success";
    // The last reload brings the row with state 0, and the selection stays on it through its id.
    host.server.answer("CARDPAYHIST", list({row(951, 0, 0)}).c_str());
    EXPECT_EQ(c.selectedItem()->id(), 951);
    EXPECT_TRUE(c.selectedItem()->cancelled());
    EXPECT_FALSE(DataHome::hasPendingCardPayment());
    // Each hold on the progress display taken along the chain must have been released by its end,
    // or the screen would stay blocked.
    EXPECT_EQ(host.progressHeld, 0);
}

// A cancel's console lines name the payment by its record, amounts and states, never by
// its phone, merchant, approval or card number; also once its screen has ended.
TEST_F(CustomerPaymentControllerTest, TheConsoleLinesOfACancelMaskThePaymentsSecrets)
{
    loaded(951, list({row(951, 1, 0)}));
    // Capturing starts after the first load, so the lines compared belong to the cancel.
    testing::ConsoleCapture console;
    confirmCancel(list({row(951, 1, 0)}), record(951, 1));
    // The screen ends while the gateway call is still open. Its stored callback runs afterwards
    // and must work without the controller.
    m_controller.reset();
    answerGateway(R"({"resCd":"8002","message":"이미 취소된 거래"})");
    // The joined text is compared whole, so an extra matching line fails too. Empty authno2 is
    // printed as empty and not as ***, and the payment can still be found by its idpaymentresult.
    EXPECT_EQ(console.lines().filter(QStringLiteral("cancelQvrPayment:")).join(u'\n').toStdString(),
              "cancelQvrPayment: PaymentResult, idpaymentresult: 951, idpaymcomp: 1, state: 1, appPay: false, "
              "issuer_code: 029, phoneNo: ***, seller_no: ***, item: 대리운전, authno: ***, authno2: , "
              "pay_date: ***, amount: 22000, vat: 2000, installment:00, cardno:***");
    EXPECT_EQ(console.lines().filter(QStringLiteral("late answer")).join(u'\n').toStdString(),
              "late answer to a cancel whose screen ended, still held: 승인번호 *** (결제번호: 951) - "
              "결제를 취소할 수 없습니다.[이미 취소된 거래]");
}

TEST_F(CustomerPaymentControllerTest, AnAppPaymentGoesToTheAppCancellation)
{
    auto &c = loaded(951, list({row(951, 1, 0, true)}));
    (void)c;
    std::string rec = record(951, 1);
    // record() always writes appPay 0, so the fresh record is changed to agree with the list row.
    // 10 is the length of "appPay":0 with its quotes.
    rec.replace(rec.find(R"("appPay":0)"), 10, R"("appPay":1)");
    confirmCancel(list({row(951, 1, 0, true)}), rec);
    ASSERT_EQ(gateway.size(), 1u);
    EXPECT_EQ(gateway[0].path, "/app_cancel.php");
}

TEST_F(CustomerPaymentControllerTest, CancelRefusesWhatChangedMeanwhileAndSaysWhy)
{
    struct Case
    {
        std::string listReply;
        std::string recordReply; // "" when no record is fetched
        QString alert;
    };
    // The first two cases stop at the reloaded list: the payment now belongs to a call, or is
    // gone. The other three pass the list and fail on the record: already cancelled, another
    // company, or refused by the server.
    const Case cases[] = {
        {list({row(951, 1, 88)}), "", "호출에 적용된 결제는 여기서 취소할 수 없습니다."},
        {list({row(952, 1, 0)}), "", "목록에서 결제를 찾을 수 없습니다."},
        {list({row(951, 1, 0)}), record(951, 0), "완료 상태의 결제가 아니어서 취소할 수 없습니다."},
        {list({row(951, 1, 0)}), record(951, 1, 2), "이 결제사의 결제는 여기서 취소할 수 없습니다."},
        {list({row(951, 1, 0)}), R"({"result":-1,"message":"결제 정보를 찾을 수 없습니다."})",
         "결제 정보를 찾을 수 없습니다."},
    };
    for (const Case &k : cases) {
        // The host and the gateway vector are shared by all cases, so they are emptied to let the
        // checks below see one case alone.
        host.alerts.clear();
        gateway.clear();
        loaded(951, list({row(951, 1, 0)}));
        confirmCancel(k.listReply, k.recordReply);
        SCOPED_TRACE(k.alert.toStdString());
        EXPECT_TRUE(gateway.empty());
        EXPECT_EQ(host.alerts, QStringList{k.alert});
    }
}

// Only "0000" cancels: a refusal may come from a gateway that had cancelled the payment
// before, so the operator says at once what the gateway shows.
TEST_F(CustomerPaymentControllerTest, AGatewayRefusalAsksWhatTheGatewayShows)
{
    // The order of the runs matters, because both use one host: the first answers no and leaves
    // the QVRPAYMCNCL count at 0, which the second run expects again before it answers yes.
    for (const bool cancelledThere : {false, true}) {
        SCOPED_TRACE(cancelledThere ? "cancelled there before" : "still standing");
        auto &c = loaded(951, list({row(951, 1, 0)}));
        confirmCancel(list({row(951, 1, 0)}), record(951, 1));
        answerGateway(R"({"resCd":"8002","message":"이미 취소된 거래"})");
        EXPECT_EQ(host.server.count("QVRPAYMCNCL"), 0) << "nothing recorded on a refusal";
        EXPECT_EQ(host.lastQuestion(), "결제를 취소할 수 없습니다.[이미 취소된 거래]\n승인번호: 3001951 (관리번호 951)\n"
                                       "결제사에서 승인번호 3001951의 결제가 취소된 것을 확인하셨습니까?");
        EXPECT_TRUE(DataHome::hasPendingCardPayment()) << "held until the operator answers";
        if (cancelledThere) {
            host.answerYes();
            // After a yes the record is read once more. It still has state 1, so the mark is sent.
            host.server.answer("QVRPAYMGET", record(951, 1).c_str());
            host.server.answer("QVRPAYMCNCL", R"({"result":0})");
            EXPECT_EQ(host.server.count("QVRPAYMCNCL"), 1) << "the record the chain owed";
        } else {
            host.answerNo();
            EXPECT_EQ(host.server.count("QVRPAYMCNCL"), 0);
        }
        EXPECT_FALSE(DataHome::hasPendingCardPayment());
        EXPECT_TRUE(c.mayLeave());
    }
}

TEST_F(CustomerPaymentControllerTest, UnknownGatewayOutcomeIsHeldUntilTheOperatorSaysWhatTheGatewayShows)
{
    auto &c = loaded(951, list({row(951, 1, 0)}));
    confirmCancel(list({row(951, 1, 0)}), record(951, 1));
    // An unknown outcome raises an alert and leaves the payment held, where a refusal asks the
    // operator at once.
    answerGateway(QvrResult::cancelUnknownText(), -4, true);
    EXPECT_TRUE(DataHome::hasPendingCardPayment());
    EXPECT_TRUE(host.lastAlert().contains("승인번호: 3001951")) << host.lastAlert().toStdString();
    EXPECT_EQ(c.heldApproval(), "3001951");
    EXPECT_FALSE(c.mayLeave()) << "the screen is not left while it is held";

    // "결제 취소" on the held payment asks; the operator saw it cancelled: the record is marked.
    c.cancelPaymentSelected();
    EXPECT_EQ(host.lastQuestion(), "결제사에서 승인번호 3001951의 결제가 취소된 것을 확인하셨습니까?");
    host.answerYes();
    host.server.answer("QVRPAYMGET", record(951, 1).c_str());
    host.server.answer("QVRPAYMCNCL", R"({"result":0})");
    EXPECT_FALSE(DataHome::hasPendingCardPayment());
    EXPECT_TRUE(c.mayLeave());
    // The three are the first load, the reload after the question, and the reload after the mark.
    EXPECT_EQ(host.server.count("CARDPAYHIST"), 3) << "reloaded";
}

TEST_F(CustomerPaymentControllerTest, AnOperatorWhoSeesItNotCancelledLetsTheHoldGo)
{
    auto &c = loaded(951, list({row(951, 1, 0)}));
    confirmCancel(list({row(951, 1, 0)}), record(951, 1));
    answerGateway("504", -504, true);
    // resolve() leads to the same question as pressing cancel on the held payment. A no means the
    // payment still stands at the gateway, so the hold ends and the record is left as paid.
    c.resolve();
    host.answerNo();
    EXPECT_FALSE(DataHome::hasPendingCardPayment());
    EXPECT_EQ(host.server.count("QVRPAYMCNCL"), 0);
}

TEST_F(CustomerPaymentControllerTest, ARecordLeftReadingPaidIsMarkedAgainOrFoundMarked)
{
    auto &c = loaded(951, list({row(951, 1, 0)}));
    confirmCancel(list({row(951, 1, 0)}), record(951, 1));
    answerGateway(R"({"resCd":"0000","message":"취소완료"})");
    // The gateway has cancelled but the reply to the mark is lost, so the server may or may not
    // have stored it. The payment is held until a later reading of the record settles that.
    host.server.answer("QVRPAYMCNCL", std::nullopt);
    EXPECT_TRUE(host.lastAlert().startsWith("취소결제 결과를 서버로 전송할 수 없습니다."));
    EXPECT_TRUE(DataHome::hasPendingCardPayment());

    // Still reading paid: marked again; a refusal keeps it held.
    c.resolve();
    // The gateway's answer is already known here, so resolve() goes to the record without asking
    // the operator.
    host.server.answer("QVRPAYMGET", record(951, 1).c_str());
    host.server.answer("QVRPAYMCNCL", R"({"result":-1,"message":"x"})");
    EXPECT_EQ(host.lastAlert(), "취소결제 결과를 서버에 저장할 수 없습니다.");
    EXPECT_TRUE(DataHome::hasPendingCardPayment());

    // The lost reply had marked it after all: found cancelled, nothing sent again.
    c.resolve();
    host.server.answer("QVRPAYMGET", record(951, 0).c_str());
    // One mark came from the cancel and one from the first resolve(). The second resolve() finds
    // state 0 and ends the hold without a third.
    EXPECT_EQ(host.server.count("QVRPAYMCNCL"), 2);
    EXPECT_FALSE(DataHome::hasPendingCardPayment());
}

} // namespace
} // namespace tavlin
