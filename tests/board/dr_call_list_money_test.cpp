/*
 * Runs the board's money side against a recording server: reading the unused card payments,
 * showing them as chips, taking a payment in the overlay, and opening a receipt. The fixture loads
 * a board of two calls first, then each test sends a request, answers it by hand and looks at the
 * row, the overlay, the alerts or the next request sent. Answering by hand is what lets the tests
 * reorder replies and put events between a request and its reply. Held payments and the fee cache
 * are static state of DataHome, so they outlive a test unless they are cleared.
 */
#include <gtest/gtest.h>

#include "board_test_rows.h"
#include "core/board/dr_call_list_controller.h"
#include "core/board/dr_call_list_money.h"
#include "core/desk/held_payments.h"
#include "virtual_board.h"


namespace tavlin {
namespace {

using board_test::reply;
using board_test::row;
using Sent = testing::RecordingServer::Sent;

// The data argument is pasted in as raw JSON, so a case can pass elements of the wrong type, or no
// list at all, just as a server would send them.
QByteArray unusedReply(int result, const char *data)
{
    return QByteArray("{\"result\":") + QByteArray::number(result) + ",\"message\":\"\",\"data\":" + data + "}";
}

// The two phone numbers differ in length on purpose: 11 digits get hyphens in the chip text, while
// the 9 digits of the second stay as they are.
const char *kTwo = R"([{"idpaymentresult":951,"idbranch":11,"idcustomer":301,"phoneNo":"01055551001"},
                       {"idpaymentresult":952,"idbranch":12,"idcustomer":302,"phoneNo":"021234567"}])";

// Starts each test with the board's list already loaded, so rows 501 and 502 can be used at once.
class DrCallListMoneyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to come before the answer below, which needs a list request to answer. The branch
        // text given here is also what the unused payment read sends later.
        board.onInitState(QStringLiteral("11,12"), 9);
        json::JsonOut paid = row(501, 1);
        // The whole card share of 20,000 is still unpaid, so call 501 has something to pay. Call
        // 502, in state 4, serves the refund test.
        paid["card"] = 20000;
        paid["unpaid_card"] = 20000;
        paid["idcustomer"] = 301;
        services.host.server.answer(QStringLiteral("CALLLISTGET"), ReplyBytes(reply(json::JsonOut::array({paid, row(502, 4)}))));
    }
    void TearDown() override
    {
        // DataHome keeps these outside the fixture, so a hold or fee setting left here would
        // change how the next test behaves.
        DataHome::pendingCardPayments = std::map<quint64, DataHome::PendingCardPayment>();
        DataHome::signedIn().feeCache = std::map<int, FeeCalcData>();
    }

    std::vector<int> ids() const
    {
        std::vector<int> out;
        for (const auto &item : money.unusedCardPayments())
            out.push_back(item.idpaymentresult);
        return out;
    }
    // Finds the newest such request at the moment of the call, so use it right after the load
    // whose reply is meant.
    Sent &lastUnused() { return services.host.server.last(QStringLiteral("UNUSEPAYMLISTGET")); }
    // DRCALLGET's reply of call 501 in `state`, its card share of 20,000 won unpaid.
    static json::JsonOut call501(int state)
    {
        DrCall now;
        now.iddrcall = 501;
        now.idbranch = 11;
        now.state = state;
        Payment unpaid;
        // The same payment id appears again in the PAYCARD body and in its reply, so the three
        // have to stay in step.
        unpaid.idpayment = 1201;
        unpaid.fee = unpaid.card = 20000;
        now.payment = unpaid;
        json::JsonOut reply = {{"result", 501}, {"message", ""}};
        reply["data"] = now.toJson().value();
        return reply;
    }
    // Branch 11's call type 1 is paid through company `idpaymcomp` (1: the one whose gateway
    // the app uses).
    static void paysThrough(int idpaymcomp)
    {
        FeeCalcData fees;
        fees.idbranch = 11;
        PaymentMethodConf conf;
        conf.callType = 1;
        conf.idpaymcomp = idpaymcomp;
        fees.paymConf = {conf};
        // Stored in the signed-in user's fee cache, so it has to be in place before
        // onPaymentSelected is called.
        DataHome::signedIn().putFeeCalcData(11, fees);
    }
    // Looks the row up afresh on each call, so a test sees what the board holds after a patch. It
    // gives null for an unknown id, and callers here use the result unchecked, so pass 501 or 502.
    DrCallItemPtr rowOf(int id) const
    {
        for (const DrCallItemPtr &r : board.callItems())
            if (r->iddrcall == id)
                return r;
        return nullptr;
    }

    // The order of these members matters: the board is built from services.host, and money from
    // both. They are destroyed in reverse, so neither outlives what it refers to.
    board_test::VirtualBoard services;
    DrCallListController board{services.host, board_test::VirtualBoard::decoder()};
    // The payment requests are passed on to the same recording server, so they can be found and
    // answered like the board's own.
    DrCallListMoney money{services.host,
                          [this](const QString &path, const json::JsonOut &body, Callback<QvrResult> done) {
                              services.host.server.requestToQvrServer(path, body, std::move(done));
                          },
                          board};
};

TEST_F(DrCallListMoneyTest, TheListLoadsTwoSecondsAfterStartThenEveryMinuteWithoutTheWaitDialog)
{
    // Nothing may go out at start-up itself; the first read waits for the full delay.
    EXPECT_EQ(services.countOf("UNUSEPAYMLISTGET"), 0u);
    services.advance(DrCallListController::kCardPaymentsDelayMs);
    ASSERT_EQ(services.countOf("UNUSEPAYMLISTGET"), 1u);
    EXPECT_EQ(lastUnused().body, R"({"data":{"branch":"11,12"}})");
    // A background read must not put a wait dialog over the desk's work, hence the check of the
    // flag on both the text sent and its progress setting.
    EXPECT_FALSE(lastUnused().showProgress);
    services.advance(DrCallListController::kMinuteMs);
    EXPECT_EQ(services.countOf("UNUSEPAYMLISTGET"), 2u);
}

TEST_F(DrCallListMoneyTest, TheReaderTakesWhatTheRulesAllowAndKeepsTheListOtherwise)
{
    struct Case
    {
        const char *name;
        // An empty optional stands for no reply at all, as opposed to a reply that refuses.
        std::optional<QByteArray> reply;
        std::vector<int> expected; // the list after it; {951, 952} is the list before
    };
    // Result 0 empties the list even though data holds two elements, and a positive result need
    // not match the number of elements: 5 with two is taken. An id may come as the text "120", but
    // 120.0 is turned down, as are a numeric phone, a missing key and data that is no list. One
    // bad element costs the whole reply, and the earlier list stays.
    const std::vector<Case> cases = {
        {"result 0 with data", unusedReply(0, kTwo), {}},
        {"result 5 with two elements", unusedReply(5, kTwo), {951, 952}},
        {"id as the text \"120\"",
         unusedReply(1, R"([{"idpaymentresult":"120","idbranch":11,"idcustomer":1,"phoneNo":"010"}])"), {120}},
        {"id as 120.0", unusedReply(1, R"([{"idpaymentresult":120.0,"idbranch":11,"idcustomer":1,"phoneNo":"010"}])"),
         {951, 952}},
        {"phone as a number", unusedReply(1, R"([{"idpaymentresult":1,"idbranch":11,"idcustomer":1,"phoneNo":10}])"),
         {951, 952}},
        {"a key missing", unusedReply(1, R"([{"idpaymentresult":1,"idbranch":11,"phoneNo":"010"}])"), {951, 952}},
        {"data not a list", unusedReply(2, R"({"idpaymentresult":1})"), {951, 952}},
        {"refused", QByteArray(R"({"result":-1,"message":"권한이 없습니다."})"), {951, 952}},
        {"no reply", std::nullopt, {951, 952}},
    };
    for (const Case &c : cases) {
        // Each case first brings the list back to 951 and 952. Without this, a list kept from
        // before could not be told from one the previous case had emptied.
        money.loadUnusedCardPaymentList();
        services.host.server.answer(lastUnused(), unusedReply(2, kTwo));
        ASSERT_EQ(ids(), (std::vector<int>{951, 952}));
        int redraws = 0;
        // Connected after that first load, so just the reply under test is counted. It is
        // disconnected in the same round because the lambda refers to a counter local to the loop
        // body.
        const auto counting = QObject::connect(&money, &DrCallListMoney::unusedCardPaymentsChanged,
                                               [&redraws] { ++redraws; });
        money.loadUnusedCardPaymentList();
        services.host.server.answer(lastUnused(), c.reply);
        QObject::disconnect(counting);
        EXPECT_EQ(ids(), c.expected) << c.name;
        // An accepted reply signals once even when the list comes out the same. The "result 5"
        // case is such a reply, and its expected list equals the starting one, so it has to be
        // picked out by name.
        const bool changed = c.expected != std::vector<int>{951, 952} || std::string(c.name).starts_with("result 5");
        EXPECT_EQ(redraws, changed ? 1 : 0) << c.name;
    }
    EXPECT_TRUE(services.host.alerts.isEmpty()) << "the console only";
}

TEST_F(DrCallListMoneyTest, AnOlderReplyNeverReplacesANewerList)
{
    money.loadUnusedCardPaymentList();
    money.loadUnusedCardPaymentList();
    auto &sent = services.host.server.sent;
    // Collects the positions in sending order: loads[0] is the older read and loads[1] the newer.
    std::vector<std::size_t> loads;
    for (std::size_t i = 0; i < sent.size(); ++i)
        if (sent[i].command == QLatin1String("UNUSEPAYMLISTGET"))
            loads.push_back(i);
    ASSERT_EQ(loads.size(), 2u);
    // The newer read is answered first. The older one then arrives with result 0, which would
    // empty the list if it were still applied.
    services.host.server.answer(sent[loads[1]], unusedReply(1, kTwo));
    services.host.server.answer(sent[loads[0]], unusedReply(0, "[]"));
    EXPECT_EQ(ids(), (std::vector<int>{951, 952}));
}

TEST_F(DrCallListMoneyTest, AChipOpensTheCustomersPaymentsUnlessAnEditorHoldsAPayment)
{
    money.loadUnusedCardPaymentList();
    services.host.server.answer(lastUnused(), unusedReply(2, kTwo));
    EXPECT_EQ(unusedCardPaymentChipText(money.unusedCardPayments()[0]), "미사용결제 951 / 010-5555-1001");
    EXPECT_EQ(unusedCardPaymentChipText(money.unusedCardPayments()[1]), "미사용결제 952 / 021234567");

    std::vector<UnusedCardPaymentItem> opened;
    QObject::connect(&money, &DrCallListMoney::customerPaymentRequested,
                     [&](const UnusedCardPaymentItem &item) { opened.push_back(item); });
    const quint64 editor = DataHome::newPaymentHolder();
    // Marks the holder as an editor at work. This mark is what makes the hold block the chip; the
    // hold further down has no such mark and does not.
    HeldPayments::editorWorksOn(editor);
    DataHome::holdCardPayment(editor, {77, QStringLiteral("30012345"), {}, 22000});
    money.onUnusedCardPaymentItemSelected(money.unusedCardPayments()[0]);
    EXPECT_TRUE(services.host.lastAlert().startsWith(QStringLiteral("먼저 접수에 적용하지않은 카드결제를 취소하세요.")));
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(ids(), (std::vector<int>{951, 952}));

    // A payment no editor holds (one a restart brought back) does not stop the chip.
    DataHome::releaseCardPayment(editor);
    DataHome::holdCardPayment(DataHome::newPaymentHolder(), {78, QStringLiteral("30012346"), {}, 22000});
    money.onUnusedCardPaymentItemSelected(money.unusedCardPayments()[0]);
    ASSERT_EQ(opened.size(), 1u);
    // Opening a customer's payments takes nothing off the list: the item is still its first
    // element.
    EXPECT_EQ(opened[0], money.unusedCardPayments()[0]);
}

// The chips are the last read's list without what the desk holds, or held after that read was
// sent: a hold is shown by its holder, and what ended it (the approval applied, cancelled or let
// go) is newer than the read. A read sent after the hold ended shows the approval again.
TEST_F(DrCallListMoneyTest, TheChipsLeaveOutApprovalsTheDeskHeldSinceTheReadWasSent)
{
    struct Case
    {
        const char *name;
        // Between the read of 951 and 952 and the chips: what the desk and the reads do.
        std::function<void(quint64 holder)> meanwhile;
        std::vector<int> chips;
    };
    // The second argument is the approval's id, which is what the chips are matched against; the
    // amount is the same in all cases.
    const auto hold = [](quint64 holder, int idpaymentresult) {
        DataHome::holdCardPayment(holder, {idpaymentresult, QStringLiteral("30001001"), {}, 22000});
    };
    // What decides is when the read was sent, not when its reply came. Let go before sending, 951
    // is shown again; let go after sending, it stays out although the reply lists it. A hold with
    // id 0, or one for 953, which is not on the list, hides nothing.
    const std::vector<Case> cases = {
        {"held", [&](quint64 h) { hold(h, 951); }, {952}},
        {"held and let go since", [&](quint64 h) { hold(h, 951); DataHome::releaseCardPayment(h); }, {952}},
        {"a read sent while it was held, in after it was let go",
         [&](quint64 h) {
             // The read goes out while 951 is held, so its reply may describe the time before the
             // hold ended and cannot bring the chip back.
             hold(h, 951);
             money.loadUnusedCardPaymentList();
             DataHome::releaseCardPayment(h);
             services.host.server.answer(lastUnused(), unusedReply(2, kTwo));
         },
         {952}},
        {"a read sent after it was let go",
         [&](quint64 h) {
             // The same steps as in the case before, but the release now comes ahead of the send,
             // and that alone brings 951 back.
             hold(h, 951);
             DataHome::releaseCardPayment(h);
             money.loadUnusedCardPaymentList();
             services.host.server.answer(lastUnused(), unusedReply(2, kTwo));
         },
         {951, 952}},
        {"held before the read was answered, the read sent before",
         [&](quint64 h) {
             // The hold begins and ends while the read is on its way. Nothing is held when the
             // reply comes in, yet the read was sent before the hold, so 951 stays out.
             money.loadUnusedCardPaymentList();
             hold(h, 951);
             DataHome::releaseCardPayment(h);
             services.host.server.answer(lastUnused(), unusedReply(2, kTwo));
         },
         {952}},
        {"a hold of no registered approval yet", [&](quint64 h) { hold(h, 0); }, {951, 952}},
        {"another approval held", [&](quint64 h) { hold(h, 953); }, {951, 952}},
    };
    for (const Case &c : cases) {
        // Each case from a read sent after the last one's holds ended.
        DataHome::pendingCardPayments = std::map<quint64, DataHome::PendingCardPayment>();
        money.loadUnusedCardPaymentList();
        services.host.server.answer(lastUnused(), unusedReply(2, kTwo));
        // A new holder for each case keeps one case's hold from being taken for another's.
        const quint64 holder = DataHome::newPaymentHolder();
        c.meanwhile(holder);
        std::vector<int> chips;
        for (const UnusedCardPaymentItem &item : money.unusedCardPaymentChips())
            chips.push_back(item.idpaymentresult);
        EXPECT_EQ(chips, c.chips) << c.name;
        // Holds filter the chips and leave the list itself alone, so a chip can come back without
        // its element having been lost.
        EXPECT_EQ(ids(), (std::vector<int>{951, 952})) << c.name << ": the list is the read's";
    }
}

TEST_F(DrCallListMoneyTest, APaymentTakenInTheOverlayPatchesItsRowInPlace)
{
    paysThrough(1);
    money.onPaymentSelected(*rowOf(501));
    ASSERT_TRUE(money.paymentOverlay());
    // The amount offered is the row's unpaid card share, without VAT.
    EXPECT_EQ(money.paymentOverlay()->amount, 20000);
    EXPECT_EQ(money.paymentOverlay()->idpayment, 1201);
    EXPECT_EQ(money.paymentOverlay()->idcustomer, 301);

    // Closed by a customer-direct payment under way: only its id goes on the row.
    money.onPaymentResult(std::nullopt, std::nullopt, 88);
    EXPECT_FALSE(money.paymentOverlay());
    EXPECT_EQ(rowOf(501)->idpaymweb, 88);
    EXPECT_EQ(services.countOf("PAYCARD"), 0u);

    money.onPaymentSelected(*rowOf(501));
    PaymentResult paid;
    paid.idpaymentresult = 990;
    // The amount charged includes the VAT: 20,000 + 2,000 = 22,000. PAYCARD sends the full 22,000
    // as card, and the reply splits it again into paid_card and paid_vat.
    paid.amount = 22000;
    paid.vat = 2000;
    money.onPaymentResult(paid, std::nullopt, 0);
    EXPECT_FALSE(money.paymentOverlay());
    // The call is read right before the payment goes onto it: it holds none yet.
    EXPECT_EQ(services.countOf("PAYCARD"), 0u);
    EXPECT_EQ(services.requests.back().iddrcall, 501);
    // The call comes back in state 1 with its share still unpaid, so the payment may go on and
    // PAYCARD is sent. Answering this read is what releases it.
    services.host.server.answer(QStringLiteral("DRCALLGET"), call501(1));
    EXPECT_EQ(services.host.server.last("PAYCARD").body,
              R"({"data":{"idpayment":1201,"card":22000,"idpaymentresult":990}})");
    // The id and the state come as text here and must still be read. The paid card share of 20,000
    // is taken off the 20,000 due, which leaves unpaidCard at 0.
    services.host.server.answer(
        "PAYCARD", R"({"result":1201,"data":{"idpayment":"1201","state":"1","paid_card":20000,"paid_vat":2000}})");
    EXPECT_EQ(rowOf(501)->idpaymentresult, 990);
    EXPECT_EQ(rowOf(501)->unpaidCard, 0);
    EXPECT_EQ(services.countOf("DRCALLGET"), 1u) << "the reply patches the row";
    EXPECT_EQ(services.countOf("QVRPAYMGET"), 0u) << "no earlier payment to cancel";
}

// A call found changed under a payment (cancelled, say, by another desk) is read again, so
// its row shows it as the server has it: from the payment view, which charged nothing, and
// from the read before PAYCARD, which leaves the charge taken to be cancelled.
TEST_F(DrCallListMoneyTest, ARowFoundChangedUnderAPaymentIsReadAgain)
{
    paysThrough(1);
    money.onPaymentSelected(*rowOf(501));
    ASSERT_TRUE(money.paymentOverlay());
    EXPECT_EQ(money.paymentOverlay()->shownCard, 20000) << "the card share the row shows";
    const json::JsonOut callReply = call501(0); // cancelled by another desk
    ASSERT_TRUE(money.paymentOverlay()->callChanged);
    // Plays the part of the payment view reporting a changed call. The read has to go out at once,
    // with no payment result involved.
    money.paymentOverlay()->callChanged();
    EXPECT_EQ(services.countOf("DRCALLGET"), 1u);
    EXPECT_EQ(services.requests.back().iddrcall, 501);
    services.host.server.answer(QStringLiteral("DRCALLGET"), callReply);

    PaymentResult paid;
    paid.idpaymentresult = 990;
    paid.amount = 22000;
    paid.vat = 2000;
    // A charge can still arrive after the change was noticed. It must not be put on the call: the
    // read before PAYCARD finds state 0 and the desk is asked about it instead.
    money.onPaymentResult(paid, std::nullopt, 0);
    services.host.server.answer(QStringLiteral("DRCALLGET"), callReply);
    EXPECT_EQ(services.countOf("PAYCARD"), 0u);
    EXPECT_TRUE(services.host.lastQuestion().contains(QStringLiteral("호출 501은(는) 취소되었습니다")))
        << services.host.lastQuestion().toStdString();
    // The three reads are the one from callChanged, the check before PAYCARD, and the refresh of
    // the row after that check failed.
    EXPECT_EQ(services.countOf("DRCALLGET"), 3u) << "the read, and the row read again";
    EXPECT_EQ(services.requests.back().iddrcall, 501);
}

TEST_F(DrCallListMoneyTest, PaymentOfAnotherCompanyOpensNothing)
{
    // A company other than 1 is a quiet stop: no overlay opens, and no alert explains it either.
    paysThrough(3);
    money.onPaymentSelected(*rowOf(501));
    EXPECT_FALSE(money.paymentOverlay());
    EXPECT_TRUE(services.host.alerts.isEmpty());
}

TEST_F(DrCallListMoneyTest, TheReceiptOverlayShowsTheFetchedPaymentWithTheRowsCustomer)
{
    money.onReceiptSelected(*rowOf(501));
    // With no reply there is nothing to show, so the desk gets an alert and the overlay stays
    // closed. The receipt has to be selected again to send a new request.
    services.host.server.answer("QVRPAYMGET", std::nullopt);
    EXPECT_EQ(services.host.lastAlert(), "통신 상태로 인하여 결제정보를 가져올 수 없습니다.");
    EXPECT_FALSE(money.receiptOverlay());

    money.onReceiptSelected(*rowOf(501));
    PaymentResult p;
    p.idpaymentresult = 990;
    p.state = 1;
    services.host.server.answer(QStringLiteral("QVRPAYMGET"), ReplyBytes(QByteArray::fromStdString(json::dump(
                                                  json::JsonOut{{"result", 990}, {"data", p.toJson()}}))));
    ASSERT_TRUE(money.receiptOverlay());
    EXPECT_EQ(money.receiptOverlay()->payment.idpaymentresult, 990);
    // The fetched payment has no customer set here; 301 comes from the row that was selected.
    EXPECT_EQ(money.receiptOverlay()->idcustomer, 301);
    money.closeReceiptOverlay();
    EXPECT_FALSE(money.receiptOverlay());
}

TEST_F(DrCallListMoneyTest, CancelRefundAndPaymentNeedTheCallRight)
{
    // With all rights taken away, each of the three actions ends in an alert. The lack of
    // questions shows that the right is checked before the desk is asked to confirm.
    services.host.signedIn = StaffRights{false, false, false, false};
    money.onCallCancelSelected(*rowOf(501));
    money.onCallRefundSelected(*rowOf(502));
    money.onPaymentSelected(*rowOf(501));
    EXPECT_EQ(services.host.alerts.size(), 3);
    EXPECT_TRUE(services.host.questions.empty());
    EXPECT_FALSE(money.paymentOverlay());
}

} // namespace
} // namespace tavlin
