/*
 * Tests WebPayment alone, with a recording host in place of the server, the dialogs and the clock.
 * A test makes a payment, calls one of its actions, and then answers the recorded requests by name
 * in the order they are sent: WEBPAYMREG, SMSSEND, WEBPAYMGET, and APPPAYMRES after a virtual
 * delay. The outcome shows in the overlay state, the host's alerts and questions, and the
 * fixture's registered and handedBack lists. Tables of cases share one host, so their loops clear
 * alerts and compare request counts against a value taken before the step.
 */
#include <gtest/gtest.h>

#include "core/home/data_home.h"
#include "core/desk/held_payments.h"
#include "core/payment/web_payment.h"
#include "records/call/dr_call.h"
#include "recording_host.h"

#include <optional>
#include <vector>

namespace tavlin {
namespace {

using testing::RecordingHost;

// The paid answer for an 11,000 won app payment. Its controlNo becomes authno and its authNo
// becomes authno2 in the registered record, while the entry held for an unregistered payment
// carries authNo as its authno. The date is cut to its first eight digits, 20261215.
constexpr auto kAppAnswer =
    R"({"result":0,"data":{"resCd":"0000","message":"정상 승인","shopTransactionId":"WEB-77",)"
    R"("controlNo":"30001234","amount":"11000","transactionDate":"20261215093000","authNo":"40005678",)"
    R"("issuerCode":"KKO"}})";

class WebPaymentTest : public ::testing::Test
{
protected:
    // One call of the handBack link. An empty record with an id means the panel was left while the
    // web payment is still open.
    struct HandedBack
    {
        std::optional<PaymentResult> record;
        int idpaymweb = 0;
    };
    // One app payment passed on for registration. noteAfter is the text to show once it is
    // registered, empty when the customer paid the panel's amount.
    struct Registered
    {
        PaymentResult payment;
        QString noteAfter;
    };

    void SetUp() override
    {
        AppConfig config = DataHome::config();
        // The texted link is built from this root, so comparing the SMS body exactly needs a fixed
        // value.
        config.serverRoot = QStringLiteral("pay.example/tavlin");
        DataHome::setConfig(config);
    }

    // Builds a payment of 10,000 plus 1,000 VAT for branch 11. An idpaymweb other than 0 stands
    // for one already open, an idpayment of 0 for a call not saved yet, and an idsmsconf of 0 for
    // a branch that cannot text.
    std::unique_ptr<WebPayment> make(int idpaymweb = 0, int idpayment = 0, int idsmsconf = 501)
    {
        WebPayment::Call call;
        call.idbranch = 11;
        call.idcustomer = 5;
        call.idpayment = idpayment;
        call.phone = QStringLiteral("01055551001");
        call.conf.idpaymcomp = 1;
        call.conf.callType = 0;
        call.conf.sellerNo = "S-1";
        call.baseAmount = 10000;
        call.vat = 1000;
        call.idsmsconf = idsmsconf;
        // Copied at this moment, so a test has to set the field before it calls make(). The
        // installment and registrationStarts are read by the links when they run and may change
        // later.
        call.iddrcall = iddrcall;
        WebPayment::Links links;
        links.installment = [this] { return installment; };
        links.registerAppPayment = [this](const PaymentResult &p, const QString &note) {
            // Returning false tells the payment that registration did not start; it then keeps the
            // app payment held instead of losing it.
            if (!registrationStarts)
                return false;
            registered.push_back({p, note});
            return true;
        };
        links.handBack = [this](std::optional<PaymentResult> record, int id) { handedBack.push_back({record, id}); };
        links.today = [] { return QDate(2026, 12, 15); };
        return std::make_unique<WebPayment>(host, call, idpaymweb, links);
    }

    // A web payment open and waiting (registered as 77, SMS sent).
    std::unique_ptr<WebPayment> waitingPayment(int idpayment = 0)
    {
        auto web = make(0, idpayment);
        // The answers must follow this order: the SMS request is sent when the registration has
        // been answered with an id, and the overlay appears when the SMS has been accepted.
        web->start();
        host.server.answer("WEBPAYMREG", R"({"result":77})");
        host.server.answer("SMSSEND", R"({"result":0})");
        EXPECT_TRUE(web->waiting());
        return web;
    }

    // A waiting web payment whose customer started the payment app, its app payment asked for.
    std::unique_ptr<WebPayment> appQueried(int idpayment = 0)
    {
        auto web = waitingPayment(idpayment);
        web->checkState();
        answerState(R"({"state":3,"shopTransactionId":"WEB-77"})");
        // State 3 does not query the gateway at once but starts a timer, so the request exists
        // after the virtual clock has moved by kAppQueryMs.
        host.virtualTimers.advance(WebPayment::kAppQueryMs);
        EXPECT_EQ(host.server.last("APPPAYMRES").body, R"({"data":{"idpaymcomp":1,"paymKey":"WEB-77"}})");
        return web;
    }

    void answerState(const char *data)
    {
        // Wraps the given JSON object as the data of a successful answer for web payment 77; the
        // text is inserted as it is.
        host.server.answer("WEBPAYMGET", ReplyBytes(QByteArray(R"({"result":77,"data":)") + data + "}"));
    }

    RecordingHost host;
    int iddrcall = 0;
    bool registrationStarts = true; // another payment of the panel is under way when false
    QString installment = QStringLiteral("03");
    std::vector<Registered> registered;
    std::vector<HandedBack> handedBack;
};

TEST_F(WebPaymentTest, OpensTheWebPaymentWithTheBaseAmountAndTextsItsLink)
{
    auto web = make(0, 713);
    web->start();
    // The amount before VAT and the VAT apart; the app payment later carries the total.
    EXPECT_EQ(host.server.last("WEBPAYMREG").body,
              R"({"data":{"idbranch":11,"idcustomer":5,"idpayment":713,"call_type":0,"amount":10000,"vat":1000}})");
    host.server.answer("WEBPAYMREG", R"({"result":77})");
    EXPECT_EQ(web->idpaymweb(), 77);
    EXPECT_EQ(host.server.last("SMSSEND").body,
              R"({"data":{"idbranch":11,"telno":"01055551001","msg":"[결제안내]\nhttps://pay.example/tavlin/webpay/?no=77"}})");
    // The id is known from here on, but the overlay waits for the SMS to be accepted, since the
    // customer has no link before that.
    EXPECT_FALSE(web->waiting());
    host.server.answer("SMSSEND", R"({"result":0})");
    EXPECT_TRUE(web->waiting());
    EXPECT_EQ(web->statusLine(), "고객결제 대기중...");
    EXPECT_TRUE(host.alerts.isEmpty());
    // Every progress display begun for the two requests has been released again.
    EXPECT_EQ(host.progressHeld, 0);
}

TEST_F(WebPaymentTest, AWebPaymentTheServerDoesNotOpenSendsNoText)
{
    const struct
    {
        ReplyBytes reply;
        QString alert;
    } cases[] = {
        {std::nullopt, "통신문제로 웹결제를 시작할 수 없습니다."},
        {QByteArray(R"({"result":0,"message":"금액 오류"})"), "웹결제를 시작할 수 없습니다.(금액 오류)"},
        {QByteArray(R"({"result":-3,"message":"권한 없음"})"), "웹결제를 시작할 수 없습니다.(권한 없음)"},
    };
    for (const auto &c : cases) {
        host.alerts.clear();
        auto web = make();
        web->start();
        host.server.answer("WEBPAYMREG", c.reply);
        EXPECT_EQ(host.lastAlert(), c.alert);
        EXPECT_EQ(host.server.count("SMSSEND"), 0);
        EXPECT_EQ(web->idpaymweb(), 0);
        EXPECT_FALSE(web->waiting());
    }
}

// When the text fails, the customer cannot reach the web payment just registered, so it is
// withdrawn once the operator closes the alert. Replies of 77 and 0 both count as withdrawn and
// clear the id.
TEST_F(WebPaymentTest, ATextThatCannotBeSentWithdrawsTheWebPaymentQuietly)
{
    const struct
    {
        ReplyBytes sms;
        QString alert;
        ReplyBytes withdrawal;
        int idpaymwebAfter;
    } cases[] = {
        {std::nullopt, "통신문제로 SMS를 발송할 수 없습니다.", QByteArray(R"({"result":77})"), 0},
        {QByteArray(R"({"result":-2,"message":"번호 오류"})"), "SMS를 발송할 수 없습니다.(-2, 번호 오류)",
         QByteArray(R"({"result":0})"), 0},
        // The withdrawal fails: the id is kept (it is still open on the server), no overlay.
        {std::nullopt, "통신문제로 SMS를 발송할 수 없습니다.", std::nullopt, 77},
        {std::nullopt, "통신문제로 SMS를 발송할 수 없습니다.", QByteArray(R"({"result":-1,"message":"x"})"), 77},
    };
    for (const auto &c : cases) {
        host.alerts.clear();
        // Drops what earlier rounds left to run on closing an alert, so closeAlert() below
        // continues this round's payment.
        host.alertThens.clear();
        auto web = make(0, 713);
        web->start();
        host.server.answer("WEBPAYMREG", R"({"result":77})");
        host.server.answer("SMSSEND", c.sms);
        EXPECT_EQ(host.lastAlert(), c.alert);
        const int withdrawals = host.server.count("WEBPAYMCNCL");
        // The withdrawal hangs on closing the alert; the count before it is the baseline for
        // exactly one new request.
        host.closeAlert();
        ASSERT_EQ(host.server.count("WEBPAYMCNCL"), withdrawals + 1);
        EXPECT_EQ(host.server.last("WEBPAYMCNCL").body, R"({"data":{"idpaymweb":77,"idpayment":713}})");
        host.server.answer("WEBPAYMCNCL", c.withdrawal);
        EXPECT_EQ(host.alerts.size(), 1) << "the withdrawal shows nothing";
        EXPECT_EQ(web->idpaymweb(), c.idpaymwebAfter);
        EXPECT_FALSE(web->waiting());
    }
}

TEST_F(WebPaymentTest, EachWebPaymentStateSetsTheOverlay)
{
    const struct
    {
        const char *data;
        bool waiting;
        QString line;
        int idpaymweb;
    } cases[] = {
        {R"({"state":0,"shopTransactionId":"WEB-77"})", true, "취소된 결제입니다.", 0},
        {R"({"state":1,"shopTransactionId":"WEB-77"})", true, "고객 미확인 상태입니다.", 77},
        {R"({"state":"2","shopTransactionId":"WEB-77"})", true, "결제정보를 확인하였습니다.", 77},
        {R"({"state":4,"shopTransactionId":"WEB-77"})", true, "결제완료 하였습니다.", 77},
        // An unknown state only redraws.
        {R"({"state":9,"shopTransactionId":"WEB-77"})", true, "고객결제 대기중...", 77},
    };
    for (const auto &c : cases) {
        auto web = waitingPayment();
        web->checkState();
        EXPECT_EQ(host.server.last("WEBPAYMGET").body, R"({"data":{"idpaymweb":77}})");
        answerState(c.data);
        EXPECT_EQ(web->waiting(), c.waiting) << c.data;
        EXPECT_EQ(web->statusLine(), c.line) << c.data;
        EXPECT_EQ(web->idpaymweb(), c.idpaymweb) << c.data;
    }
    EXPECT_TRUE(host.alerts.isEmpty());
    EXPECT_TRUE(handedBack.empty()) << "state 4 without a record only shows its line";
}

// An answer that is missing, refused or malformed must change nothing but the alert: the id stays
// 77 and the overlay stays up, so the operator can check again.
TEST_F(WebPaymentTest, AStateAnswerThatCannotBeReadKeepsTheWebPayment)
{
    const struct
    {
        ReplyBytes reply;
        QString alert;
    } cases[] = {
        {std::nullopt, "통신상태가 원할하지 않습니다"},
        {QByteArray(R"({"result":-1,"message":"없음"})"), "웹결제를 확인할 수 없습니다.(없음)"},
        {QByteArray(R"({"result":77,"data":{"shopTransactionId":"WEB-77"}})"), "웹결제 상태를 확인할 수 없습니다.(응답 오류)"},
        {QByteArray(R"({"result":77,"data":{"state":"취소"}})"), "웹결제 상태를 확인할 수 없습니다.(응답 오류)"},
        {QByteArray(R"({"result":77})"), "웹결제 상태를 확인할 수 없습니다.(응답 오류)"},
        {QByteArray(R"({"result":77,"data":{"state":4,"paymentresult":{"idpaymentresult":"x"}}})"),
         "웹결제의 결제정보를 읽을 수 없습니다."},
        // Refunded meanwhile: never handed back as paid.
        {QByteArray(R"({"result":77,"data":{"state":4,"paymentresult":{"idpaymentresult":901,"idpaymcomp":1,)"
                    R"("state":2,"appPay":1,"issuer_code":"","phoneNo":"","seller_no":"","item":"",)"
                    R"("authno":"30001234","authno2":"","pay_date":"20261215","amount":11000,"vat":1000,)"
                    R"("installment":"00","cardno":""}}})"),
         "취소된 결제입니다.(승인번호 30001234)"},
    };
    for (const auto &c : cases) {
        auto web = waitingPayment();
        web->checkState();
        host.server.answer("WEBPAYMGET", c.reply);
        EXPECT_EQ(host.lastAlert(), c.alert);
        EXPECT_EQ(web->idpaymweb(), 77) << "never taken as cancelled";
        EXPECT_TRUE(web->waiting());
    }
    EXPECT_TRUE(handedBack.empty());
}

TEST_F(WebPaymentTest, APaymentAppStartedIsLookedUpOnce100MsLaterAndRegisteredWithTheTotal)
{
    auto web = waitingPayment();
    web->checkState();
    answerState(R"({"state":3,"shopTransactionId":"WEB-77"})");
    EXPECT_EQ(web->statusLine(), "결제앱을 실행하였습니다.");
    // A second check answering 3 before the query restarts it: still one query.
    web->checkState();
    answerState(R"({"state":"3","shopTransactionId":"WEB-77"})");
    // Both checks were answered at virtual time 0, so at 99 ms nothing may have been sent and the
    // 100th brings one request. The further 1,000 ms show that the timer does not repeat.
    host.virtualTimers.advance(99);
    EXPECT_EQ(host.server.count("APPPAYMRES"), 0);
    host.virtualTimers.advance(1);
    ASSERT_EQ(host.server.count("APPPAYMRES"), 1);
    EXPECT_EQ(host.server.last("APPPAYMRES").body, R"({"data":{"idpaymcomp":1,"paymKey":"WEB-77"}})");
    host.virtualTimers.advance(1000);
    EXPECT_EQ(host.server.count("APPPAYMRES"), 1);

    // Changed after the query was sent and before its answer, which proves that the installment is
    // read when the record is built.
    installment = QStringLiteral("05");
    host.server.answer("APPPAYMRES", kAppAnswer);
    ASSERT_EQ(registered.size(), 1u);
    const PaymentResult &p = registered[0].payment;
    EXPECT_TRUE(p.appPay);
    // Zero because the server has not stored this payment yet; the registration is what gives it
    // an id.
    EXPECT_EQ(p.idpaymentresult, 0);
    EXPECT_EQ(p.state, 1);
    EXPECT_EQ(p.idpaymcomp, 1);
    // The total comes from the call, 10,000 plus 1,000, and not from the amount in the gateway's
    // answer.
    EXPECT_EQ(p.amount, 11000) << "the panel's total, VAT included";
    EXPECT_EQ(p.vat, 1000);
    EXPECT_EQ(p.installment, "05") << "the operator's choice at the time";
    EXPECT_EQ(p.authno, "30001234");
    EXPECT_EQ(p.authno2, "40005678");
    EXPECT_EQ(p.payDate, "20261215");
    EXPECT_EQ(p.issuerCode, "KKO");
    EXPECT_EQ(p.phoneNo, "01055551001");
    EXPECT_EQ(p.sellerNo, "S-1");
    EXPECT_EQ(p.item, std::string(DrCall::callTypeToString(0)));
    EXPECT_EQ(p.cardno, "");
    EXPECT_TRUE(registered[0].noteAfter.isEmpty());
    EXPECT_TRUE(web->waiting()) << "the overlay stays until the registration hands it back";

    // The server keeps answering 3 for it: the same app payment is never registered twice.
    web->checkState();
    answerState(R"({"state":3,"shopTransactionId":"WEB-77"})");
    // The lookup itself does run again; the repeat is recognised when its answer arrives, and is
    // reported with the approval number.
    host.virtualTimers.advance(100);
    host.server.answer("APPPAYMRES", kAppAnswer);
    EXPECT_EQ(registered.size(), 1u);
    EXPECT_EQ(host.lastAlert(), "이미 처리된 앱결제입니다.(승인번호 30001234)");
}

// The customer paid while another payment ran in the panel: held under its approval, and
// left to the board's "미처리 결제" once its screen ends.
TEST_F(WebPaymentTest, AnAppPaymentLeftUnregisteredIsAnOrphanOnceItsScreenEnds)
{
    registrationStarts = false;
    auto web = appQueried();
    host.server.answer("APPPAYMRES", kAppAnswer);
    ASSERT_EQ(DataHome::pendingCardPayments.value().size(), 1u);
    // The key is kept by value because the entry has to be found again after the payment object is
    // gone.
    const quint64 holder = DataHome::pendingCardPayments.value().begin()->first;
    EXPECT_EQ(DataHome::pendingCardPayments.value().begin()->second.authno, QStringLiteral("40005678"));
    EXPECT_FALSE(HeldPayments::detail(holder).orphan) << "its panel works on it";
    // Destroying the payment stands for its screen ending. The held entry outlives it and becomes
    // an orphan, meaning no open panel is working on it.
    web.reset();
    EXPECT_EQ(DataHome::pendingCardPayments.value().count(holder), 1u) << "the customer's money stays held";
    EXPECT_TRUE(HeldPayments::detail(holder).orphan);
}

// None of these answers may lead to a registration, and each leaves the overlay waiting. A failed
// payment shows the gateway's message, an unreadable or missing answer a general one, and a
// refused lookup or code 9999 shows nothing.
TEST_F(WebPaymentTest, AppPaymentAnswersThatAreNotAPayment)
{
    const struct
    {
        ReplyBytes reply;
        QString alert; // empty: nothing shown
    } cases[] = {
        {std::nullopt, "결제결과를 조회하지 못하였습니다."},
        {QByteArray(R"({"result":-1,"message":"x"})"), ""},
        {QByteArray(R"({"result":0,"data":{"resCd":"9999","message":"앱 - 잘못된 결과 리턴입니다"}})"), ""},
        {QByteArray(R"({"result":0,"data":{"resCd":"3001","message":"잔액부족"}})"), "결제를 실패하였습니다.[잔액부족]"},
        {QByteArray(R"({"result":0,"data":{"resCd":"0000 ","message":"정상"}})"), "결제를 실패하였습니다.[정상]"},
        {QByteArray(R"({"result":0,"data":{"resCd":0}})"), "결제결과를 조회하지 못하였습니다."},
    };
    for (const auto &c : cases) {
        host.alerts.clear();
        auto web = appQueried();
        host.server.answer("APPPAYMRES", c.reply);
        EXPECT_EQ(host.lastAlert(), c.alert);
        EXPECT_TRUE(web->waiting());
    }
    EXPECT_TRUE(registered.empty());
}

// The customer paid while the panel's card payment was under way: held until a state check
// registers it, journaled with the call it pays.
TEST_F(WebPaymentTest, AnAppPaymentThatCannotBeRegisteredYetIsHeldWithItsCall)
{
    // Set before the payment is made, because the call copies it; 515 and 88 are then expected in
    // the held entry's details.
    iddrcall = 515;
    registrationStarts = false;
    auto web = appQueried(88);
    host.server.answer("APPPAYMRES", kAppAnswer);
    ASSERT_TRUE(web->holdsAppPayment());
    const auto &held = DataHome::pendingCardPayments.value();
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held.begin()->second.authno, QStringLiteral("40005678"));
    EXPECT_EQ(HeldPayments::detail(held.begin()->first).iddrcall, 515);
    EXPECT_EQ(HeldPayments::detail(held.begin()->first).idpayment, 88);

    registrationStarts = true;
    // The retry takes the whole path again, state check, delay and lookup. A payment that is
    // merely held is registered this time, unlike one already registered, which is turned away as
    // handled.
    web->checkState();
    answerState(R"({"state":3,"shopTransactionId":"WEB-77"})");
    host.virtualTimers.advance(WebPayment::kAppQueryMs);
    host.server.answer("APPPAYMRES", kAppAnswer);
    EXPECT_EQ(registered.size(), 1u);
    // The held entry is released once the registration has started, so the same money is not
    // listed twice.
    EXPECT_FALSE(DataHome::hasPendingCardPayment());
}

TEST_F(WebPaymentTest, AnAppPaymentOfAnotherAmountIsRegisteredWithBothAmountsShownAfter)
{
    auto web = appQueried();
    QByteArray answer(kAppAnswer);
    // The customer paid 10,000 while the panel says 11,000. The record still carries the panel's
    // amount, and the difference goes into the note with both figures.
    answer.replace(R"("amount":"11000")", R"("amount":"10000")");
    host.server.answer("APPPAYMRES", ReplyBytes(answer));
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_EQ(registered[0].payment.amount, 11000);
    EXPECT_EQ(registered[0].noteAfter, "고객 결제금액(10,000원)이 결제창 금액(11,000원)과 다릅니다.\n결제내역을 확인하세요.");

    // Only a whole number is compared.
    QvrResApp app;
    // These texts give no mismatch, because they cannot be compared: "1.5e4" must not be read as
    // 15,000, and neither a separator nor a trailing space is tolerated. Without this rule an
    // oddly written amount would raise a false warning.
    for (const char *text : {"", "11,000", "1.5e4", "abc", "11000 "}) {
        app.amount = text;
        EXPECT_FALSE(appAmountMismatch(app, 11000)) << text;
    }
}

// The transaction id is the key of the lookup, so without one no timer may lead to a request.
// Waiting 1,000 ms is well past the 100 ms delay, and the operator is told why nothing follows.
TEST_F(WebPaymentTest, AStateThreeWithoutATransactionIdCannotBeLookedUp)
{
    auto web = waitingPayment();
    web->checkState();
    answerState(R"({"state":3})");
    host.virtualTimers.advance(1000);
    EXPECT_EQ(host.server.count("APPPAYMRES"), 0);
    EXPECT_EQ(host.lastAlert(), "결제앱의 거래번호가 없어 결제결과를 조회할 수 없습니다.");
    EXPECT_TRUE(web->waiting());
}

TEST_F(WebPaymentTest, ACompletedWebPaymentIsHandedBackWithTheServersRecord)
{
    // Made with the id of an open web payment, it can be checked directly, without start() and
    // without a text being sent.
    auto web = make(77, 713);
    web->checkState();
    answerState(R"({"state":4,"shopTransactionId":"WEB-77","paymentresult":{"idpaymentresult":901,)"
                R"("idpaymcomp":1,"state":1,"appPay":1,"issuer_code":"026","phoneNo":"01055551001",)"
                R"("seller_no":"S-1","item":"대리","authno":"30001234","authno2":"40005678",)"
                R"("pay_date":"20261215","amount":11000,"vat":1000,"installment":"00","cardno":""}})");
    ASSERT_EQ(handedBack.size(), 1u);
    // Asserted before it is dereferenced below; an empty record would mean an open web payment and
    // not a paid one.
    ASSERT_TRUE(handedBack[0].record);
    EXPECT_EQ(handedBack[0].record->idpaymentresult, 901);
    EXPECT_EQ(handedBack[0].idpaymweb, 77);
    EXPECT_TRUE(registered.empty()) << "the server's record is not registered again";
}

// Withdrawing asks the operator, then the server, and the server's answer decides: on success the
// id becomes 0 and the overlay closes, on failure both stay, since the customer may be paying at
// that moment.
TEST_F(WebPaymentTest, WithdrawingAsksFirstAndForgetsTheWebPaymentOnlyWhenTheServerAgrees)
{
    const struct
    {
        ReplyBytes reply;
        QString alert;
        bool withdrawn;
    } cases[] = {
        {QByteArray(R"({"result":77})"), "", true},
        {std::nullopt, "취소하지 못하였습다.(통신상태)", false},
        {QByteArray(R"({"result":-1,"message":"결제진행중"})"), "취소하지 못하였습다.(결제진행중)", false},
    };
    for (const auto &c : cases) {
        host.alerts.clear();
        auto web = waitingPayment(713);
        web->withdraw();
        EXPECT_EQ(host.lastQuestion(), "고객께서 결제진행 중일 수 있습니다.\n그래도 취소하시겠습니까?");
        const int sent = host.server.count("WEBPAYMCNCL");
        host.answerYes();
        ASSERT_EQ(host.server.count("WEBPAYMCNCL"), sent + 1);
        EXPECT_EQ(host.server.last("WEBPAYMCNCL").body, R"({"data":{"idpaymweb":77,"idpayment":713}})");
        host.server.answer("WEBPAYMCNCL", c.reply);
        EXPECT_EQ(host.lastAlert(), c.alert);
        EXPECT_EQ(web->idpaymweb(), c.withdrawn ? 0 : 77);
        EXPECT_EQ(web->waiting(), !c.withdrawn);
    }
    auto web = waitingPayment(713);
    web->withdraw();
    const int sent = host.server.count("WEBPAYMCNCL");
    host.answerNo();
    // After "no" nothing is sent and the payment keeps waiting, so the same object serves for the
    // next step.
    EXPECT_EQ(host.server.count("WEBPAYMCNCL"), sent);
    EXPECT_TRUE(web->waiting());

    // Reported cancelled while waiting: withdrawing only brings the panel back.
    web->checkState();
    answerState(R"({"state":0,"shopTransactionId":"WEB-77"})");
    const size_t asked = host.questions.size();
    // State 0 has already cleared the id, so there is nothing left to withdraw on the server: no
    // question, no request, just the overlay closing.
    web->withdraw();
    EXPECT_EQ(host.questions.size(), asked);
    EXPECT_EQ(host.server.count("WEBPAYMCNCL"), sent);
    EXPECT_FALSE(web->waiting());
}

// Leaving ends the wait but not the web payment: the open id goes back to the panel without a
// record, so that it can be checked later. Whether it asks first depends on idpayment, 713 for a
// saved call and 0 for a new one.
TEST_F(WebPaymentTest, LeavingWithoutWaitingHandsBackTheOpenId)
{
    // A saved call: "닫기" at once.
    auto saved = waitingPayment(713);
    EXPECT_EQ(saved->leaveButtonText(), "닫기");
    saved->leaveWithoutWaiting();
    EXPECT_TRUE(host.questions.empty());
    ASSERT_EQ(handedBack.size(), 1u);
    EXPECT_FALSE(handedBack[0].record);
    EXPECT_EQ(handedBack[0].idpaymweb, 77);

    // A new call: "대기없이 접수" asks; "아니오" keeps the overlay and the id.
    auto fresh = waitingPayment(0);
    EXPECT_EQ(fresh->leaveButtonText(), "대기없이 접수");
    fresh->leaveWithoutWaiting();
    EXPECT_EQ(host.lastQuestion(), "우선 접수후 결제여부를 확인할 수 있습니다.\n"
                                   "단, 미결제접수로 처리될 수도 있으니 유의하시기 바랍니다.\n"
                                   "그래도 미대기로 진행하시겠습니까?");
    host.answerNo();
    // Still the one entry from the saved call; a "no" must hand nothing back.
    EXPECT_EQ(handedBack.size(), 1u);
    EXPECT_TRUE(fresh->waiting());
    EXPECT_EQ(fresh->idpaymweb(), 77);
    fresh->leaveWithoutWaiting();
    host.answerYes();
    ASSERT_EQ(handedBack.size(), 2u);
    EXPECT_EQ(handedBack[1].idpaymweb, 77);
}

TEST_F(WebPaymentTest, AnOpenWebPaymentIsLookedUpInsteadOfOpeningASecond)
{
    auto web = make(77, 713);
    // With id 77 already set, start() turns into a state check, so the customer does not end up
    // with two open payments for one call.
    web->start();
    EXPECT_EQ(host.server.count("WEBPAYMREG"), 0);
    EXPECT_EQ(host.server.count("WEBPAYMGET"), 1);

    // Without an SMS setting nothing starts.
    auto unset = make(0, 713, 0);
    unset->start();
    // The count covers both objects, as they share the host: neither the open id nor the missing
    // setting led to a registration.
    EXPECT_EQ(host.server.count("WEBPAYMREG"), 0);
}

TEST_F(WebPaymentTest, TheBranchsSmsSettingDecidesTheButton)
{
    Staff staff;
    auto withSms = std::make_shared<BranchInfo>();
    withSms->idbranch = 11;
    withSms->idsmsconf = 501;
    auto without = std::make_shared<BranchInfo>();
    // No SMS setting is assigned here, and the lookup gives 0. An unknown branch and a null staff
    // give the same 0, so callers have one value to test for "cannot text".
    without->idbranch = 13;
    staff.branch = {withSms, without};
    EXPECT_EQ(smsConfOf(&staff, 11), 501);
    EXPECT_EQ(smsConfOf(&staff, 13), 0);
    EXPECT_EQ(smsConfOf(&staff, 99), 0);
    EXPECT_EQ(smsConfOf(nullptr, 11), 0);
    EXPECT_EQ(directPayButtonText(501), "고객직접결제(문자전송)");
    // With 0 the button keeps its name but says first that a setting is needed.
    EXPECT_EQ(directPayButtonText(0), "설정필요 / 고객직접결제(문자전송)");
}

} // namespace
} // namespace tavlin
