#include "core/payment/payment_cancel.h"

#include "core/desk/held_payments.h"

#include "core/net/server_transport.h"
#include "net/standin_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace tavlin {
namespace {

using Outcome = PaymentCancel::Outcome;
using standin::Reply;
using standin::Request;
using testing::waitFor;

// The expected bodies below spell out these values, so a change here must be made there too. The
// id is the server's record number: 41 by default, and 0 for a payment the server never stored.
PaymentResult cardPayment(int id = 41)
{
    PaymentResult p;
    p.idpaymentresult = id;
    p.idpaymcomp = 1;
    p.state = 1;
    p.phoneNo = "01012345678";
    p.sellerNo = "SELLER-1";
    p.item = "대리운전";
    p.authno = "30012345";
    p.payDate = "20250516";
    p.amount = 22000;
    p.vat = 2000;
    p.installment = "03";
    p.cardno = "1234-5678-****-****";
    return p;
}

// Starts from the card payment and changes what tells the routes apart: appPay picks the gateway
// page, while authno and payDate become the controlNo and approvalReqDate of its body. The other
// id and date let a test see which of two payments a request belongs to.
PaymentResult appPayment(int id = 42)
{
    PaymentResult p = cardPayment(id);
    p.appPay = true;
    p.authno = "C0099";
    p.payDate = "20250517";
    p.cardno.clear();
    return p;
}

// Records what the controller sends and lets the test answer.
struct FakeLink
{
    struct GatewayCall
    {
        QString path;
        std::string body;
        // Kept uncalled until the test calls it; that call is the gateway's answer.
        Callback<QvrResult> done;
    };
    std::vector<GatewayCall> gateway;
    std::vector<std::pair<int, ReplyCallback>> registered;

    // Both functions capture this, so the FakeLink must not move and has to outlive their use; the
    // tests declare it ahead of the controller, which is then destroyed first.
    PaymentCancelLink link()
    {
        return {[this](const QString &path, const json::JsonOut &body, Callback<QvrResult> done) {
                    gateway.push_back({path, json::dump(body), std::move(done)});
                },
                [this](int id, ReplyCallback done) { registered.emplace_back(id, std::move(done)); }};
    }
};

// Code 0 means that the exchange itself worked; whether the gateway confirmed or refused is then
// read from the body. A resCd of 8002 therefore still arrives with code 0.
QvrResult answered(const char *body)
{
    return {0, QString::fromUtf8(body)};
}

class PaymentCancelTest : public ::testing::Test
{
protected:
    // An ASSERT in a helper leaves the helper but not the test that called it. The count is
    // compared with the one before the call, since a test may start several cancellations on one
    // link.
    void start(const PaymentResult &p)
    {
        const std::size_t before = m_link.gateway.size();
        ASSERT_TRUE(m_cancel.cancel(p, [this](PaymentCancel::Result r) { m_results.push_back(r); }));
        ASSERT_EQ(m_link.gateway.size(), before + 1);
    }

    FakeLink m_link;
    PaymentCancel m_cancel{m_link.link()};
    std::vector<PaymentCancel::Result> m_results;
};

TEST_F(PaymentCancelTest, RoutesByAppPayWithTheGatewaysBodies)
{
    start(cardPayment());
    EXPECT_EQ(m_link.gateway[0].path, QStringLiteral("/card_cancel.php"));
    EXPECT_EQ(m_link.gateway[0].body,
              R"({"phone":"01012345678","apinumber":"SELLER-1","orderno":"","item":"대리운전",)"
              R"("cardNumber":"","period":"","amount":22000,"vat":2000,"installment":"03",)"
              R"("org_authno":"30012345","org_authdate":"20250516"})");
    // A refusal ends the first cancellation without a record step. Without this answer the
    // controller would still be busy and the next start() would fail.
    m_link.gateway[0].done(answered(R"({"resCd":"9999","message":"x"})"));

    start(appPayment());
    EXPECT_EQ(m_link.gateway[0].path, QStringLiteral("/card_cancel.php"));
    EXPECT_EQ(m_link.gateway[1].path, QStringLiteral("/app_cancel.php"));
    EXPECT_EQ(m_link.gateway[1].body,
              R"({"phone":"01012345678","apinumber":"SELLER-1","approvalReqDate":"20250517","controlNo":"C0099"})");
}

// Each row is one gateway answer. The code must match to the character: "0000" confirms, while
// "0000 " and "000" are refusals. On the card route "0000" is enough; on the app route the same
// code without an amount leaves the outcome unknown, while an amount of "22000", even as text,
// confirms.
TEST_F(PaymentCancelTest, OnlyAnExactConfirmationCancelsAtTheServer)
{
    const QString refusedText = QStringLiteral("결제를 취소할 수 없습니다.[한도]");
    const QString unknownText = QvrResult::cancelUnknownText();
    const struct
    {
        bool appPay;
        QvrResult answer;
        bool sentToServer;
        Outcome outcome;
        QString message;
    } cases[] = {
        {false, answered(R"({"resCd":"0000","message":"취소"})"), true, Outcome::cancelled, QStringLiteral("결제를 취소하였습니다.")},
        {false, answered(R"({"resCd":"0000 ","message":"한도"})"), false, Outcome::refused, refusedText},
        // The codes a gateway may give a transaction it cancelled before, or does not know,
        // are refusals: nothing the gateway did not confirm is recorded on the server.
        {false, answered(R"({"resCd":"8002","message":"이미 취소된 거래"})"), false, Outcome::refused,
         QStringLiteral("결제를 취소할 수 없습니다.[이미 취소된 거래]")},
        {true, answered(R"({"resCd":"8001","message":"원거래 없음","amount":0})"), false, Outcome::refused,
         QStringLiteral("결제를 취소할 수 없습니다.[원거래 없음]")},
        {false, answered(R"({"resCd":"000","message":"한도"})"), false, Outcome::refused, refusedText},
        {false, answered(R"({"message":"한도"})"), false, Outcome::refused, refusedText},
        {false, {-1, QStringLiteral("잘못된 요청")}, false, Outcome::refused, QStringLiteral("잘못된 요청")},
        {false, {-4, QStringLiteral("미정의 오류")}, false, Outcome::refused, QStringLiteral("미정의 오류")},
        // Sent but unanswered, or answered with something unreadable: maybe cancelled.
        // The transport's own text says why the outcome is unknown (a time-out, a 502).
        {false, {-4, QStringLiteral("시간 초과"), true}, false, Outcome::unknown, QStringLiteral("시간 초과")},
        {false, answered("<html>busy</html>"), false, Outcome::unknown, unknownText},
        {false, answered(R"(["0000"])"), false, Outcome::unknown, unknownText},
        {false, answered(R"({"resCd":"0000","cash":0})"), true, Outcome::cancelled, QStringLiteral("결제를 취소하였습니다.")},
        {true, answered(R"({"resCd":"0000","message":"ok","amount":"22000"})"), true, Outcome::cancelled, QStringLiteral("결제를 취소하였습니다.")},
        {true, answered(R"({"resCd":"0000 ","message":"한도","amount":0})"), false, Outcome::refused, refusedText},
        {true, answered(R"({"resCd":"0000","message":"ok"})"), false, Outcome::unknown, unknownText},
    };
    for (const auto &c : cases) {
        const std::string label = c.answer.content.toStdString() + (c.appPay ? " app" : " card");
        FakeLink link;
        PaymentCancel cancel(link.link());
        std::vector<PaymentCancel::Result> results;
        // An id that is neither default shows that the record step takes it from the payment.
        const PaymentResult p = c.appPay ? appPayment(7) : cardPayment(7);
        ASSERT_TRUE(cancel.cancel(p, [&](PaymentCancel::Result r) { results.push_back(r); }));
        link.gateway.at(0).done(c.answer);
        ASSERT_EQ(link.registered.size(), c.sentToServer ? 1u : 0u) << label;
        if (c.sentToServer) {
            EXPECT_EQ(link.registered[0].first, 7) << label;
            EXPECT_TRUE(results.empty()) << label << ": done before the server confirmed";
            link.registered[0].second(QByteArray(R"({"result":7})"));
        }
        ASSERT_EQ(results.size(), 1u) << label;
        EXPECT_EQ(results[0].outcome, c.outcome) << label;
        EXPECT_EQ(results[0].message, c.message) << label;
        // The unknown outcome has to free the controller as well, or no later cancellation could
        // start.
        EXPECT_FALSE(cancel.busy()) << label;
    }
}

// The gateway has confirmed by now, so a failed record cannot turn the outcome into a refusal. No
// reply and an unreadable one share the text about sending; a readable reply with result -1 gets
// the text about storing, and the server's own message is left out of it.
TEST_F(PaymentCancelTest, AServerThatDoesNotStoreItLeavesThePaymentCancelledAtTheGatewayOnly)
{
    const struct
    {
        ReplyBytes reply;
        QString message;
    } cases[] = {
        {std::nullopt, QStringLiteral("취소결제 결과를 서버로 전송할 수 없습니다.")},
        {QByteArray("not json"), QStringLiteral("취소결제 결과를 서버로 전송할 수 없습니다.")},
        {QByteArray(R"({"result":-1,"message":"없음"})"), QStringLiteral("취소결제 결과를 서버에 저장할 수 없습니다.")},
    };
    for (const auto &c : cases) {
        FakeLink link;
        PaymentCancel cancel(link.link());
        std::vector<PaymentCancel::Result> results;
        ASSERT_TRUE(cancel.cancel(cardPayment(), [&](PaymentCancel::Result r) { results.push_back(r); }));
        link.gateway.at(0).done(answered(R"({"resCd":"0000"})"));
        ASSERT_EQ(link.registered.size(), 1u);
        link.registered[0].second(c.reply);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].outcome, Outcome::cancelledNotStored) << c.message.toStdString();
        EXPECT_EQ(results[0].message, c.message);
        EXPECT_EQ(link.gateway.size(), 1u) << "nothing is retried";
    }
}

// After "0000" the host journals that only the record is left, before QVRPAYMCNCL leaves;
// when the journal cannot take it, the record is not written.
TEST_F(PaymentCancelTest, TheRecordStepIsJournaledBetweenTheGatewaysConfirmationAndTheRecord)
{
    // Four conditions decide the record step together: the gateway's "0000", an id other than 0,
    // markRecord, and a journal that accepts. The first three decide whether the journal is asked
    // at all, so the row with a failing journal has stepJournaled true but recordSent false.
    const struct
    {
        const char *name;
        int id;
        bool markRecord;
        const char *answer;
        bool journalTakesIt;
        bool stepJournaled;
        bool recordSent;
        Outcome outcome; // before the server's reply
    } cases[] = {
        {"confirmed", 41, true, R"({"resCd":"0000"})", true, true, true, Outcome::cancelled},
        {"confirmed, the journal fails", 41, true, R"({"resCd":"0000"})", false, true, false, Outcome::cancelledNotStored},
        {"refused", 41, true, R"({"resCd":"8002","message":"x"})", true, false, false, Outcome::refused},
        {"never stored", 0, true, R"({"resCd":"0000"})", true, false, false, Outcome::cancelled},
        {"the gateway only", 41, false, R"({"resCd":"0000"})", true, false, false, Outcome::cancelled},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeLink link;
        PaymentCancel cancel(link.link());
        std::vector<PaymentCancel::Result> results;
        int steps = 0;
        // The last argument is the journal callback; its return value says whether the record may
        // be sent.
        ASSERT_TRUE(cancel.cancel(
            cardPayment(c.id), [&](PaymentCancel::Result r) { results.push_back(r); }, c.markRecord, [&] {
                ++steps;
                // Looking at the link from inside the callback proves the order; the counts
                // checked afterwards would be the same if the record had gone first.
                EXPECT_TRUE(link.registered.empty()) << "journaled before the record is sent";
                return c.journalTakesIt;
            }));
        EXPECT_EQ(steps, 0) << "nothing is journaled as done before the gateway answers";
        link.gateway.at(0).done(answered(c.answer));
        EXPECT_EQ(steps, c.stepJournaled ? 1 : 0);
        ASSERT_EQ(link.registered.size(), c.recordSent ? 1u : 0u);
        if (c.recordSent) {
            EXPECT_TRUE(results.empty());
            link.registered[0].second(QByteArray(R"({"result":41})"));
        }
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].outcome, c.outcome);
        if (!c.journalTakesIt) {
            EXPECT_EQ(results[0].message, kJournalFailedText);
        }
    }
}

TEST_F(PaymentCancelTest, APaymentNeverStoredIsNotMarkedAtTheServer)
{
    start(cardPayment(0));
    // With id 0 there is no record to mark, so the callback runs within this call, without a
    // server reply to wait for.
    m_link.gateway[0].done(answered(R"({"resCd":"0000"})"));
    EXPECT_TRUE(m_link.registered.empty());
    ASSERT_EQ(m_results.size(), 1u);
    EXPECT_EQ(m_results[0].outcome, Outcome::cancelled);
}

TEST_F(PaymentCancelTest, OneCancellationAtATime)
{
    start(cardPayment());
    EXPECT_TRUE(m_cancel.busy());
    EXPECT_FALSE(m_cancel.cancel(cardPayment(), [](PaymentCancel::Result) {}));
    EXPECT_EQ(m_link.gateway.size(), 1u);
    m_link.gateway[0].done(answered(R"({"resCd":"0000"})"));
    EXPECT_TRUE(m_cancel.busy()) << "still waiting for the server";
    m_link.registered.at(0).second(QByteArray(R"({"result":41})"));
    EXPECT_FALSE(m_cancel.busy());
    // The same payment is taken again: the controller guards against overlap and does not remember
    // what it cancelled.
    EXPECT_TRUE(m_cancel.cancel(cardPayment(), [](PaymentCancel::Result) {}));
}

TEST_F(PaymentCancelTest, AnAnswerAfterTheControllerIsGoneChangesNothing)
{
    FakeLink link;
    auto cancel = std::make_unique<PaymentCancel>(link.link());
    bool called = false;
    ASSERT_TRUE(cancel->cancel(cardPayment(), [&](PaymentCancel::Result) { called = true; }));
    cancel.reset();
    // With the controller alive, this confirmation would start the record step. The callback
    // handed to the link must therefore notice by itself that its owner has gone.
    link.gateway.at(0).done(answered(R"({"resCd":"0000"})"));
    EXPECT_TRUE(link.registered.empty());
    EXPECT_FALSE(called);
}

// Against the stand-in gateway and app server over TLS.
class PaymentCancelStandinTest : public StandinFixture
{
protected:
    void SetUp() override
    {
        StandinFixture::SetUp();
        // Answers 41 for payment 42 too, and that cancellation still counts as stored: the value
        // in result need not equal the id that was sent.
        m_server.onCommand("QVRPAYMCNCL", [](const Request &) { return Reply::json(R"({"result":41})"); });
    }

    PaymentCancel::Result cancelOnce(const PaymentResult &p)
    {
        std::vector<PaymentCancel::Result> got;
        EXPECT_TRUE(m_cancel.cancel(p, [&](PaymentCancel::Result r) { got.push_back(r); }));
        EXPECT_TRUE(waitFor([&] { return !got.empty(); }));
        // The extra wait gives a second, unwanted callback time to arrive before the count is
        // checked.
        testing::settle();
        EXPECT_EQ(got.size(), 1u);
        return got.empty() ? PaymentCancel::Result{} : got.front();
    }

    // The order of these members matters: m_commands refers to m_transport, and the functions in
    // m_cancel use both, so m_cancel is destroyed first.
    ServerTransport m_transport{trustingOptions()};
    TransportCommands m_commands{m_transport, [this](const QString &c) { return commandUrl(c); }};
    PaymentCancel m_cancel{PaymentCancelLink{
        [this](const QString &path, const json::JsonOut &body, Callback<QvrResult> done) {
            // The controller gives the page alone: "/card_cancel.php" becomes
            // "/api/card_cancel.php" here.
            m_transport.postGateway(url(QStringLiteral("/api") + path),
                                    QByteArray::fromStdString(json::dump(body)), 20000,
                                    [done](QvrResult r) { done(r); });
        },
        [this](int id, ReplyCallback done) { m_commands.registerQvrCardCancelPayment(id, std::move(done)); }}};
};

TEST_F(PaymentCancelStandinTest, ConfirmedCancellationsReachTheServer)
{
    m_server.onPath("/api/card_cancel.php", [](const Request &) { return Reply::json(R"({"resCd":"0000","message":"취소완료"})"); });
    m_server.onPath("/api/app_cancel.php", [](const Request &) { return Reply::json(R"({"resCd":"0000","message":"ok","amount":22000})"); });

    EXPECT_EQ(cancelOnce(cardPayment()).outcome, Outcome::cancelled);
    EXPECT_EQ(cancelOnce(appPayment()).outcome, Outcome::cancelled);

    const auto sent = m_server.requests();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].target, "/api/card_cancel.php");
    EXPECT_EQ(sent[0].header("Content-Type"), "application/json; charset=UTF-8");
    // The body is rebuilt with cardCancelBody, so this checks that the transport sends it
    // unchanged; its content is spelled out in the FakeLink test.
    EXPECT_EQ(sent[0].body, json::dump(cardCancelBody(cardPayment())));
    EXPECT_EQ(sent[1].command, "QVRPAYMCNCL");
    EXPECT_EQ(sent[1].body, R"({"data":{"idpaymentresult":41}})");
    EXPECT_EQ(sent[2].target, "/api/app_cancel.php");
    EXPECT_EQ(sent[3].body, R"({"data":{"idpaymentresult":42}})");
}

TEST_F(PaymentCancelStandinTest, RefusalsAndUnknownOutcomesSendNothingToTheServer)
{
    const struct
    {
        Reply reply;
        Outcome outcome;
        // Empty means that the text is not compared.
        QString message;
    } cases[] = {
        {Reply::json(R"({"resCd":"0000 ","message":"이미 취소"})"), Outcome::refused, QStringLiteral("결제를 취소할 수 없습니다.[이미 취소]")},
        // A status other than 200 may come after the gateway cancelled: unknown, with its text.
        {Reply::make(401, "{}"), Outcome::unknown, QvrResult::cancelUnknownText() + QStringLiteral(" (인증 실패)")},
        {Reply::make(200, "<html/>", "text/html"), Outcome::unknown, {}},
    };
    for (const auto &c : cases) {
        // The count at the end of the loop is for this row alone, so the earlier requests have to
        // go.
        m_server.clearRequests();
        m_server.onPath("/api/card_cancel.php", [&](const Request &) { return c.reply; });
        const PaymentCancel::Result r = cancelOnce(cardPayment());
        EXPECT_EQ(r.outcome, c.outcome) << c.reply.body;
        if (!c.message.isEmpty()) {
            EXPECT_EQ(r.message, c.message);
        }
        EXPECT_EQ(m_server.requests().size(), 1u) << c.reply.body;
    }
}

} // namespace
} // namespace tavlin
