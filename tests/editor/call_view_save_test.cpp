#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>

#include "board/board_test_rows.h"
#include "call_view_test_fixture.h"
#include "core/net/outcome_requests.h"
#include "core/payment/payment_cancel.h"
#include "core/desk/held_payments.h"
#include "core/screen_base/screen_host.h"
#include "core/desk/registration_look_up.h"
#include "core/desk/unknown_registrations.h"
#include "records/people/staff.h"
#include "qt_test_helpers.h"

namespace tavlin::call_editor {
namespace {

using namespace test;

constexpr int kPaidId = 77;
constexpr int kOldId = 66;
const QString kCardCancel = QStringLiteral("/card_cancel.php");

// A card approval as the payment view hands it back: 15,000 won and 10% VAT.
PaymentResult approval(int id = kPaidId, int amount = 16500, int vat = 1500)
{
    PaymentResult r;
    r.idpaymentresult = id;
    r.idpaymcomp = 1;
    r.state = 1;
    r.phoneNo = "01012345678";
    r.sellerNo = "S-1";
    r.item = "대리운전";
    r.authno = "30001234";
    r.payDate = "20261214";
    r.amount = amount;
    r.vat = vat;
    r.installment = "00";
    return r;
}

json::JsonOut paymentResultJson(PaymentResult r)
{
    return ok(r.toJson());
}

// The branches' unused card payments: the approval kPaidId among them, or none.
json::JsonOut unusedPayments(bool listed)
{
    if (!listed)
        return json::JsonOut{{"result", 0}, {"message", ""}, {"data", json::JsonOut::array()}};
    return json::JsonOut{{"result", 1},
                         {"message", ""},
                         {"data", json::JsonOut::array({json::JsonOut{{"idpaymentresult", kPaidId},
                                                                      {"idbranch", kMain},
                                                                      {"idcustomer", 41},
                                                                      {"phoneNo", "01012345678"}}})}};
}

// The board's list row of the call `sent` became as order `iddrcall`, taken at `regdate`.
json::JsonOut listRow(const DrCall &sent, int iddrcall, const char *regdate)
{
    json::JsonOut r = board_test::row(iddrcall, sent.state, sent.idstaff);
    r["idbranch"] = sent.idbranch;
    r["telno"] = sent.cid;
    r["call_type"] = sent.callType;
    r["start"] = sent.start ? sent.start->getDesc() : "";
    r["dest"] = sent.dest ? sent.dest->getDesc() : "";
    r["fee"] = sent.payment ? sent.payment->fee : 0;
    r["regdate"] = regdate;
    r["updatedate"] = regdate; // written when it was taken: the server's clock then
    r["idpaymentresult"] = sent.payment ? sent.payment->idpaymentresult : 0;
    return r;
}

json::JsonOut callList(std::vector<json::JsonOut> rows)
{
    json::JsonOut list = json::JsonOut::array();
    for (auto &r : rows)
        list.push_back(std::move(r));
    return ok(json::JsonOut{{"list", std::move(list)}});
}

QvrResult gatewayAnswer(const char *resCd, const char *message = "")
{
    return QvrResult{200, QString::fromStdString(json::dump(json::JsonOut{{"resCd", resCd}, {"message", message}}))};
}

class CallViewSaveTest : public CallViewControllerTest
{
protected:
    void SetUp() override
    {
        CallViewControllerTest::SetUp();
        Staff staff;
        staff.idstaff = 3;
        staff.name = "김상담";
        DataHome::signedInStaff = std::make_shared<Staff>(staff);
        cardPolicy();
    }

    // kMain's policy with card payments through payment company 1 and a 100% VAT base.
    void cardPolicy(bool allowOnFail = false, int idpaymcomp = 1, bool withPayments = true)
    {
        FeeCalcData d = policy(kMain);
        for (auto &conf : d.paymConf) {
            conf.allowOnFail = allowOnFail;
            conf.idpaymcomp = idpaymcomp;
            conf.priceRate = 100;
            conf.sellerNo = "S-1";
        }
        if (!withPayments)
            d.paymConf.clear();
        DataHome::signedIn().putFeeCalcData(kMain, d);
    }

    // A new call of customer 41 for 15,000 won in cash.
    std::unique_ptr<DrCallViewController> newCall()
    {
        auto ctl = make(appCaller());
        load(*ctl);
        findCustomer(50000, 0);
        return ctl;
    }
    // The same, paid by card.
    std::unique_ptr<DrCallViewController> cardCall()
    {
        auto ctl = newCall();
        ctl->onPayTypeSelect(cardIndex);
        return ctl;
    }
    // A card-paid new call whose DRCALLREG got no reply, from a clean slate; its look-up's
    // list read is out.
    std::unique_ptr<DrCallViewController> paidCallWithItsReplyLost()
    {
        m_server.sent.clear();
        m_awaited.clear();
        m_questions.clear();
        DataHome::pendingCardPayments.reset();
        UnknownRegistrations::clear();
        auto ctl = paidCall();
        ctl->onRegisterSelect(1);
        m_server.answer(QStringLiteral("DRCALLREG"), std::nullopt);
        closeAlert();
        return ctl;
    }
    std::unique_ptr<DrCallViewController> paidCall()
    {
        auto ctl = cardCall();
        ctl->onPaymentResult(approval(), std::nullopt, 0);
        return ctl;
    }

    // Saved call 900 of kMain, in state 2, paid by card: `paidCard` without VAT, `paidVat` apart.
    static DrCall savedCall(int card, int paidCard, int paidVat)
    {
        DrCall c = appCaller();
        c.iddrcall = 900;
        c.idbranch = kMain;
        c.branchName = "본점";
        c.did = "0211112222";
        c.idcustomer = 41;
        c.state = 2;
        c.programOut = 4;
        c.receptType = 1;
        c.memo1 = "기존 메모";
        Payment p = paid(card, 0, card);
        p.idpaymentresult = kOldId;
        p.paidCard = paidCard;
        p.paidVat = paidVat;
        p.state = 1;
        c.payment = p;
        c.start = place(AddressType::start, kStartLat, 127.0, "서울 강남구", "강남역");
        c.dest = place(AddressType::destination, kNorth127, 127.0, "서울 중구", "서울역");
        return c;
    }
    std::unique_ptr<DrCallViewController> openSaved(const DrCall &call)
    {
        auto ctl = make(call);
        load(*ctl);
        findCustomer(50000, 0);
        return ctl;
    }

    void setAmount(DrCallViewController &ctl, int index, const char *text)
    {
        ctl.setAmountText(index, QString::fromUtf8(text));
        ctl.onAmountFocusLost(index);
    }

    bool holds(const DrCallViewController &ctl) const
    {
        return DataHome::pendingCardPayments.value().count(ctl.paymentHolder()) == 1;
    }

    json::JsonOut sentBody(const QString &command)
    {
        return m_server.data(command)["drcall"];
    }

    // The branch's list an unpaid registration reads before it is sent, when it is waiting:
    // answered with `rows`.
    void answerListBefore(std::vector<json::JsonOut> rows = {})
    {
        if (m_server.count(QStringLiteral("CALLLISTGET")) > 0 &&
            !m_server.last(QStringLiteral("CALLLISTGET")).answered)
            m_server.answer(QStringLiteral("CALLLISTGET"), callList(std::move(rows)));
    }
    // 접수 of an unpaid call, through the list read before it.
    void registerUnpaid(DrCallViewController &ctl, int state = 1)
    {
        ctl.onRegisterSelect(state);
        answerListBefore();
    }

    // A change reads the call before it is sent: here the server holds it as the tab loaded it.
    void callAsLoaded(const DrCallViewController &ctl)
    {
        EXPECT_EQ(m_server.last(QStringLiteral("DRCALLGET")).body,
                  QStringLiteral(R"({"data":{"idstaff":3,"iddrcall":900}})"));
        m_server.answer(QStringLiteral("DRCALLGET"), ok(*ctl.drCall().toJson()));
    }

    // Saved call 900 changed to cash, its DRCALLMOD unanswered and the look-up finding it not
    // stored: the question whether to send it again is open.
    std::unique_ptr<DrCallViewController> changeToCashFoundNotStored()
    {
        auto ctl = openSaved(savedCall(22000, 22000, 2200));
        ctl->onPayTypeSelect(cashIndex);
        ctl->onModifySelect();
        callAsLoaded(*ctl);
        m_server.answer(QStringLiteral("DRCALLMOD"), std::nullopt);
        closeAlert();
        m_server.answer(QStringLiteral("DRCALLGET"), ok(*savedCall(22000, 22000, 2200).toJson()));
        return ctl;
    }

    // What an earlier case of a table left: requests, dialogs, notices and hand-backs.
    void forgetRecorded()
    {
        m_server.sent.clear();
        m_awaited.clear();
        m_questions.clear();
        m_notices.clear();
        m_alerts.clear();
        m_registered.clear();
        m_modified.clear();
    }
};

struct CheckCase
{
    const char *name;
    bool allowOnFail;
    bool payments; // the branch has card payment methods
    std::function<void(DrCallViewController &)> arrange;
    const char *alert;
    const char *awaited;
    const char *question;
    bool answer;
    bool sent;
};

TEST_F(CallViewSaveTest, FareAndCardChecksBeforeRegistering)
{
    const char *shortBy1 = "요금이 합계에 비해 1원이 부족합니다.";
    const char *unpaidQuestion = "결제를 하지않았습니다. 그래도 접수하겠습니까?";
    auto card = [](DrCallViewController &c) { c.onPayTypeSelect(cardIndex); };
    auto nothing = [](DrCallViewController &) {};
    const CheckCase cases[] = {
        {"1 won short", false, true,
         [this](DrCallViewController &c) { setAmount(c, cashIndex, "14,999"); }, shortBy1,
         nullptr, nullptr, false, false},
        {"1 won over", false, true,
         [this](DrCallViewController &c) { setAmount(c, cashIndex, "15,001"); },
         "요금이 합계에 비해 1원이 많습니다.", nullptr, nullptr, false, false},
        {"1,000 won over", false, true,
         [this](DrCallViewController &c) { setAmount(c, cashIndex, "16,000"); },
         "요금이 합계에 비해 1,000원이 많습니다.", nullptr, nullptr, false, false},
        {"cash", false, true, nothing, nullptr, nullptr, nullptr, false, true},
        {"unpaid card, branch without card payments", false, false, card,
         "지사의 카드/페이결제를 설정하시기 바랍니다.", nullptr, nullptr, false, false},
        {"unpaid card, allow_on_fail off", false, true, card, nullptr, "결제를 완료하여야 접수할 수 있습니다.",
         nullptr, false, false},
        {"unpaid card, allow_on_fail off, customer-direct payment started", false, true,
         [](DrCallViewController &c) {
             c.onPayTypeSelect(cardIndex);
             c.onPaymentResult(std::nullopt, std::nullopt, 9);
         },
         nullptr, nullptr, nullptr, false, true},
        {"unpaid card, allow_on_fail on, 아니오", true, true, card, nullptr, nullptr, unpaidQuestion, false, false},
        {"unpaid card, allow_on_fail on, 네", true, true, card, nullptr, nullptr, unpaidQuestion, true, true},
        {"card paid in full", false, true,
         [](DrCallViewController &c) {
             c.onPayTypeSelect(cardIndex);
             c.onPaymentResult(approval(), std::nullopt, 0);
         },
         nullptr, nullptr, nullptr, false, true},
        {"card paid in part asks again", true, true,
         [](DrCallViewController &c) {
             c.onPayTypeSelect(cardIndex);
             c.onPaymentResult(approval(kPaidId, 11000, 1000), std::nullopt, 0);
         },
         nullptr, nullptr, unpaidQuestion, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The last case's registration, never answered, is no concern of this one.
        UnknownRegistrations::clear();
        cardPolicy(c.allowOnFail, 1, c.payments);
        m_server.sent.clear();
        m_alerts.clear();
        m_questions.clear();
        m_awaited.clear();
        auto ctl = newCall();
        c.arrange(*ctl);
        // Only what saving says; the policy line's own alert comes later.
        m_alerts.clear();
        ctl->onRegisterSelect(1);
        EXPECT_EQ(m_alerts, c.alert ? QStringList{QString::fromUtf8(c.alert)} : QStringList());
        EXPECT_EQ(m_awaited.empty() ? QString() : m_awaited.front().first, QString::fromUtf8(c.awaited ? c.awaited : ""));
        EXPECT_EQ(m_questions.empty() ? QString() : m_questions.front().first,
                  QString::fromUtf8(c.question ? c.question : ""));
        if (c.question)
            answerQuestion(c.answer);
        answerListBefore();
        EXPECT_EQ(m_server.count(QStringLiteral("DRCALLREG")), c.sent ? 1 : 0);
    }
}

TEST_F(CallViewSaveTest, TheRegisteredCallIsBuiltFromTheFields)
{
    auto ctl = newCall();
    ctl->setMemo1Text(QStringLiteral("  조용히  "));
    ctl->setMemo2Text(QStringLiteral(" 현금영수증 "));
    ctl->setCid2Text(QStringLiteral(" 010-9999-0000 "));
    const Address start = place(AddressType::start, kStartLat, 127.0, "서울 강남구 역삼동", "역삼");
    const Address dest = place(AddressType::destination, kNorth127, 127.0, "서울 중구 봉래동", "서울");
    ctl->setPlace(startPlace, start);
    ctl->setPlaceTexts(startPlace, {}, QStringLiteral("  강남역 "), QString::fromStdString(start.addr1));
    ctl->setPlace(destPlace, dest);
    ctl->setPlaceTexts(destPlace, {}, QStringLiteral(" 서울역"), QString::fromStdString(dest.addr1));
    // Via 2 without via 1: no via point goes.
    ctl->setViaCount(2);
    ctl->setPlace(via2Place, place(AddressType::via, 37.05, 127.0, "경유"));
    ctl->updateDistance(false);
    ctl->setCidText(QStringLiteral("010-1234-5678 "));
    ctl->onRegisterSelect(8);
    // An unpaid call: the branch's list over the days around today first, under the wait
    // overlay, so that a lost reply's call can be told from the calls already there.
    EXPECT_EQ(m_server.count(QStringLiteral("DRCALLREG")), 0);
    ASSERT_EQ(m_server.count(QStringLiteral("CALLLISTGET")), 1);
    EXPECT_EQ(
        m_server.last(QStringLiteral("CALLLISTGET")).body.toStdString(),
        R"({"data":{"branch":"11","dateBegin":"2026-01-01","dateEnd":"2026-01-03","state":"0,1,2,3,4,5,6,7,8,9,10"}})");
    EXPECT_EQ(m_host.progressHeld, 1);
    answerListBefore();

    DrCall expected;
    expected.idbranch = kMain;
    expected.branchName = "본점";
    expected.did = "0211112222";
    expected.idcustomer = 41;
    expected.state = 8;
    expected.distance = 12.7;
    expected.memo1 = "조용히";
    expected.memo2 = "현금영수증";
    expected.cid = "01012345678";
    expected.cid2 = "01099990000";
    expected.receptType = 0;
    expected.payment = ctl->payment();
    expected.idstaff = 3;
    expected.staffname = "김상담";
    expected.start = start;
    expected.start->keyword = "강남역";
    expected.dest = dest;
    expected.dest->keyword = "서울역";
    ASSERT_EQ(m_server.count(QStringLiteral("DRCALLREG")), 1);
    EXPECT_EQ(json::dump(sentBody(QStringLiteral("DRCALLREG"))), json::dump(*expected.toJson()));
    EXPECT_TRUE(m_server.last(QStringLiteral("DRCALLREG")).showProgress);
    ASSERT_TRUE(ctl->sentCall());
    EXPECT_EQ(*ctl->sentCall(), expected);
}

TEST_F(CallViewSaveTest, ViaPointsGoOnlyAsFarAsTheyFollowEachOther)
{
    const struct
    {
        bool via1, via2, via3;
        int viaCount;
        size_t sent;
    } cases[] = {
        {true, true, true, 3, 3}, {true, true, true, 2, 2}, {false, true, false, 2, 0},
        {true, false, true, 3, 1}, {true, true, true, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.via1 << c.via2 << c.via3 << " count " << c.viaCount);
        m_server.sent.clear();
        auto ctl = newCall();
        const bool set[] = {c.via1, c.via2, c.via3};
        for (int k = 0; k < 3; ++k) {
            if (set[k])
                ctl->setPlace(via1Place + k, place(AddressType::via, 37.1 + k * 0.01, 127.0, "경유"));
        }
        ctl->setViaCount(c.viaCount);
        registerUnpaid(*ctl);
        ASSERT_TRUE(ctl->sentCall());
        EXPECT_EQ(ctl->sentCall()->via.size(), c.sent);
    }
}

TEST_F(CallViewSaveTest, ATakenInCallMovesItsProgramsBranchSetting)
{
    QTemporaryDir dir;
    DataHome::setPreferenceFile(dir.filePath(QStringLiteral("prefs.ini")));
    cache(kGangnam);
    // No branch stored for the program yet: the call's own DID chooses it.
    DataHome::importConf.cmaner.idbranch = 0;
    const QByteArray takeIn = R"({"programType":"3","did":"0233334444","cid":"01012345678","feeSum":"20000",)"
                              R"("feeCash":"20000"})";
    auto ctl = make(DrCall(), takeIn);
    load(*ctl);
    ASSERT_EQ(ctl->selectedBranch()->idbranch, kGangnam);
    registerUnpaid(*ctl);

    const auto body = sentBody(QStringLiteral("DRCALLREG"));
    EXPECT_EQ(body["program_in"], 3);
    EXPECT_EQ(body["recept_type"], 2);
    EXPECT_EQ(body["idbranch"], kGangnam);
    DataHome::importConf = ImportConf();
    DataHome::readImportConf();
    EXPECT_EQ(DataHome::importConf.cmaner.idbranch, kGangnam) << "stored";
    EXPECT_EQ(DataHome::importConf.logi, ImportConf().logi) << "only the program's own item";
}

TEST_F(CallViewSaveTest, ASecondClickWhileInFlightSendsNothing)
{
    auto ctl = newCall();
    ctl->onRegisterSelect(1);
    ctl->onRegisterSelect(1);
    EXPECT_TRUE(ctl->requestPending()) << "while the list is read before it";
    EXPECT_EQ(m_server.count(QStringLiteral("CALLLISTGET")), 1);
    answerListBefore();
    ctl->onRegisterSelect(1);
    EXPECT_TRUE(ctl->requestPending());
    m_timers.advance(5000);
    ctl->onRegisterSelect(1);
    ctl->onModifySelect();
    EXPECT_EQ(m_server.count(QStringLiteral("DRCALLREG")), 1) << "the guard holds until the reply";

    m_server.answer(QStringLiteral("DRCALLREG"), refused("잠시 후 다시 시도하세요."));
    EXPECT_EQ(closeAlert(), QStringLiteral("잠시 후 다시 시도하세요."));
    EXPECT_FALSE(ctl->requestPending());
    registerUnpaid(*ctl);
    EXPECT_EQ(m_server.count(QStringLiteral("DRCALLREG")), 2) << "a failed save may be sent again";

    // Two questions open at once, both answered 네: one registration.
    cardPolicy(true);
    m_server.sent.clear();
    ctl.reset();
    UnknownRegistrations::clear();
    auto asked = cardCall();
    asked->onRegisterSelect(1);
    asked->onRegisterSelect(1);
    ASSERT_EQ(m_questions.size(), 2u);
    answerQuestion(true);
    answerQuestion(true);
    EXPECT_EQ(m_server.count(QStringLiteral("CALLLISTGET")), 1);
    answerListBefore();
    EXPECT_EQ(m_server.count(QStringLiteral("DRCALLREG")), 1);
}

TEST_F(CallViewSaveTest, RegistrationReplies)
{
    const struct
    {
        const char *name;
        std::optional<json::JsonOut> reply;
        int iddrcall;
        const char *awaited; // nullptr: registered
    } cases[] = {
        {"registered", json::JsonOut{{"result", 901}, {"message", ""}}, 901, nullptr},
        {"registered, result as text", json::JsonOut{{"result", "902"}, {"message", ""}}, 902, nullptr},
        {"refused", refused("등록할 수 없는 지점입니다."), 0, "등록할 수 없는 지점입니다."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_server.sent.clear();
        m_registered.clear();
        m_awaited.clear();
        auto ctl = paidCall();
        ctl->onRegisterSelect(1);
        EXPECT_TRUE(holds(*ctl)) << "sending does not release the payment";
        m_server.answer(QStringLiteral("DRCALLREG"), replyBytes(c.reply));
        if (!c.awaited) {
            ASSERT_EQ(m_registered.size(), 1u);
            EXPECT_EQ(m_registered[0].first, 7);
            EXPECT_EQ(m_registered[0].second.iddrcall, c.iddrcall);
            EXPECT_EQ(m_registered[0].second.payment->idpaymentresult, kPaidId);
            EXPECT_FALSE(holds(*ctl)) << "the payment belongs to the saved call";
            EXPECT_TRUE(m_awaited.empty());
            continue;
        }
        EXPECT_TRUE(m_registered.empty());
        EXPECT_TRUE(holds(*ctl)) << "a failed save keeps the payment held";
        EXPECT_EQ(m_server.count(kCardCancel), 0) << "not before the alert is closed";
        EXPECT_EQ(closeAlert(), QString::fromUtf8(c.awaited));
        ASSERT_EQ(m_server.count(kCardCancel), 1);
        EXPECT_EQ(m_server.last(kCardCancel).body.toStdString(), json::dump(cardCancelBody(approval())))
            << "the original approval number and date";
        m_server.answerGateway(kCardCancel, gatewayAnswer("0000"));
        EXPECT_TRUE(holds(*ctl)) << "until the server has the cancellation or refused it";
        EXPECT_EQ(m_server.data(QStringLiteral("QVRPAYMCNCL"))["idpaymentresult"], kPaidId);
        m_server.answer(QStringLiteral("QVRPAYMCNCL"), json::JsonOut{{"result", kPaidId}});
        EXPECT_FALSE(holds(*ctl));
        EXPECT_EQ(ctl->payment().idpaymentresult, 0);
        EXPECT_EQ(m_server.count(kCardCancel), 1);
    }
}

// Without a reply the call may be stored with the payment: it is looked up, not cancelled.
// Sent at 23:59 and looked up after midnight, it is looked for from the day before the
// sending to the day after the look-up (the server's date may differ from this PC's).
TEST_F(CallViewSaveTest, ARegistrationWithoutAReplyIsLookedUpBeforeThePaymentIsTouched)
{
    m_host.clock = QDateTime(QDate(2026, 12, 14), QTime(23, 59, 30));
    auto ctl = paidCall();
    ctl->onRegisterSelect(1);
    m_timers.advance(60000);
    m_server.answer(QStringLiteral("DRCALLREG"), std::nullopt);
    EXPECT_TRUE(holds(*ctl));
    EXPECT_EQ(ctl->unresolved(), DrCallViewController::Unresolved::saveUnknown);
    EXPECT_TRUE(closeAlert().startsWith(QStringLiteral("통신상태로 접수되었는지 알 수 없습니다.")));
    ASSERT_EQ(m_server.count(QStringLiteral("CALLLISTGET")), 1);
    const json::JsonOut window = m_server.data(QStringLiteral("CALLLISTGET"));
    EXPECT_EQ(window.value("dateBegin", std::string()), "2026-12-13") << window.dump();
    EXPECT_EQ(window.value("dateEnd", std::string()), "2026-12-16") << window.dump();
    m_server.answer(QStringLiteral("CALLLISTGET"), callList({listRow(*ctl->sentCall(), 905, "2026-12-14 23:59:31")}));
    EXPECT_EQ(m_server.count(kCardCancel), 0);
    ASSERT_EQ(m_registered.size(), 1u);
    EXPECT_EQ(m_registered[0].second.iddrcall, 905);
    EXPECT_FALSE(holds(*ctl)) << "the found call holds the payment";
}

TEST_F(CallViewSaveTest, AChangeSendsTheSavedCallWithOnlyTheEditableFieldsChanged)
{
    // 22,000 won charged 24,200 with VAT: the card amount still matches the payment.
    const DrCall saved = savedCall(22000, 22000, 2200);
    auto ctl = openSaved(saved);
    ASSERT_TRUE(ctl->keepsPaidCard());
    ctl->setCidText(QStringLiteral("010-5555-6666"));
    ctl->setCid2Text(QStringLiteral("010-2222-3333"));
    ctl->onCallTypeSelected(2);
    ctl->setMemo1Text(QStringLiteral(" 새 메모 "));
    ctl->onModifySelect();
    EXPECT_EQ(m_server.count(QStringLiteral("DRCALLMOD")), 0) << "the call is read first";
    callAsLoaded(*ctl);

    DrCall expected = saved;
    expected.memo1 = "새 메모";
    expected.cid2 = "01022223333";
    expected.distance = 12.7;
    expected.idstaff = 3;
    expected.staffname = "김상담";
    EXPECT_EQ(json::dump(sentBody(QStringLiteral("DRCALLMOD"))), json::dump(*expected.toJson()));
    const auto body = sentBody(QStringLiteral("DRCALLMOD"));
    EXPECT_EQ(body["payment"]["paid_vat"], 2200) << "the saved VAT goes with the payment";
    EXPECT_EQ(body["payment"]["idpaymentresult"], kOldId);

    m_server.answer(QStringLiteral("DRCALLMOD"), json::JsonOut{{"result", 900}});
    EXPECT_EQ(m_server.count(QStringLiteral("QVRPAYMGET")), 0);
    ASSERT_EQ(m_modified.size(), 1u);
    EXPECT_EQ(m_modified[0].first, 7);
    EXPECT_EQ(m_modified[0].second, expected);
    EXPECT_FALSE(ctl->cancelsSavedPayment());
}

// The server takes the staff id on trust: a new call, a change or a memo save without the
// call right, or with nobody signed in, sends nothing and says why.
TEST_F(CallViewSaveTest, WritesNeedTheCallRight)
{
    const struct
    {
        std::optional<StaffRights> rights;
        QString alert;
    } cases[] = {
        {StaffRights{true, true, false, true}, missingRightText(StaffRight::manCall)},
        {std::nullopt, notSignedInText()},
    };
    for (const auto &c : cases) {
        auto fresh = newCall();
        auto saved = openSaved(savedCall(22000, 22000, 2200));
        m_host.signedIn = c.rights;
        m_alerts.clear();
        fresh->onRegisterSelect(1);
        saved->onModifySelect();
        saved->setPrivateNoteText(QStringLiteral("현관 비밀번호"));
        saved->updateCustomerPrivateMemoSelected();
        EXPECT_EQ(m_alerts, (QStringList{c.alert, c.alert, c.alert}));
        for (const char *command : {"DRCALLREG", "DRCALLMOD", "PRVMEMOSET"})
            EXPECT_EQ(m_server.count(QLatin1String(command)), 0) << command;
        EXPECT_TRUE(m_questions.empty());
    }
}

TEST_F(CallViewSaveTest, AChangeReplyThatFailsAlertsAndKeepsTheTab)
{
    auto ctl = openSaved(savedCall(22000, 22000, 2200));
    setAmount(*ctl, feeIndex, "21,000");
    ctl->onModifySelect();
    EXPECT_EQ(m_awaited.size(), 1u) << "the new card amount is not paid";
    ctl->onPayTypeSelect(cashIndex);
    ctl->onModifySelect();
    callAsLoaded(*ctl);
    m_server.answer(QStringLiteral("DRCALLMOD"), refused("수정할 수 없습니다."));
    EXPECT_EQ(m_awaited.back().first, QStringLiteral("수정할 수 없습니다."));
    EXPECT_TRUE(m_modified.empty());
    EXPECT_EQ(m_server.count(QStringLiteral("QVRPAYMGET")), 0) << "the old payment stays with the unchanged call";

    // Without a reply the change may be stored without the old payment: the call is looked
    // up before anything else is done with it.
    m_awaited.clear();
    ctl->onModifySelect();
    callAsLoaded(*ctl);
    m_server.answer(QStringLiteral("DRCALLMOD"), std::nullopt);
    EXPECT_TRUE(m_awaited.back().first.startsWith(QStringLiteral("통신상태로 수정 접수되었는지 알 수 없습니다.")));
    closeAlert();
    EXPECT_EQ(m_server.data(QStringLiteral("DRCALLGET"))["iddrcall"], 900);
    EXPECT_EQ(m_server.count(QStringLiteral("QVRPAYMGET")), 0);
    EXPECT_TRUE(m_modified.empty());
}

// The change path: the card amount no longer matches the saved payment, the change is
// saved, then the old payment is fetched and cancelled. Every end hands the call back once,
// unless the old payment may still stand: then it stays held and named until the operator
// settles it.
TEST_F(CallViewSaveTest, LoweringTheCardAmountCancelsTheOldPaymentOrHoldsIt)
{
    using Step = std::function<void()>;
    const QString oldNo = QStringLiteral("\n원래 결제 승인번호: 30001234");
    const QString oldId = QStringLiteral("\n결제번호: %1").arg(kOldId);
    auto got = [this](std::optional<json::JsonOut> reply) {
        return [this, reply] { m_server.answer(QStringLiteral("QVRPAYMGET"), replyBytes(reply)); };
    };
    auto gateway = [this](QvrResult r) {
        return [this, r] { m_server.answerGateway(kCardCancel, r); };
    };
    auto stored = [this](std::optional<json::JsonOut> reply) {
        return [this, reply] { m_server.answer(QStringLiteral("QVRPAYMCNCL"), replyBytes(reply)); };
    };
    auto alert = [this](QString text) {
        return [this, text] { EXPECT_EQ(closeAlert(), text); };
    };
    auto held = [this](QString text) {
        return [this, text] { EXPECT_EQ(m_alerts.value(m_alerts.size() - 1), text); };
    };
    auto answer = [this](bool yes) { return [this, yes] { EXPECT_TRUE(answerQuestion(yes)); }; };
    PaymentResult old = approval(kOldId, 24200, 2200);
    PaymentResult cancelled = old;
    cancelled.state = 2;
    const QvrResult unknown{QvrResult::kNoAnswer, QStringLiteral("응답 없음"), true};
    const QString refusal = QStringLiteral("원래 접수의 결제를 취소할 수 없습니다.[기간경과]") + oldNo;
    const QString named = QStringLiteral("\n승인번호: 30001234");

    const struct
    {
        const char *name;
        std::vector<Step> steps;
        int gatewayCalls;
        bool handedBack;
    } cases[] = {
        {"no payment record", {got(std::nullopt),
          held(QStringLiteral("이전 카드결제를 취소할 수 없습니다.\n통신 상태로 인하여 결제정보를 가져올 수 없습니다.") + oldId)}, 0, false},
        {"payment record refused", {got(refused("없는 결제")),
          held(QStringLiteral("이전 카드결제를 취소할 수 없습니다.\n없는 결제") + oldId)}, 0, false},
        {"cancelled already", {got(paymentResultJson(cancelled))}, 0, true},
        {"cancelled", {got(paymentResultJson(old)), gateway(gatewayAnswer("0000")), stored(json::JsonOut{{"result", kOldId}})}, 1, true},
        {"cancelled, not stored", {got(paymentResultJson(old)), gateway(gatewayAnswer("0000")), stored(refused("x")),
          held(QStringLiteral("원래 접수의 취소결제 결과를 서버에 저장할 수 없습니다.") + named)}, 1, false},
        {"refused, no retry", {got(paymentResultJson(old)), gateway(gatewayAnswer("8001", "기간경과")),
          alert(refusal), answer(false), held(refusal + named)}, 1, false},
        {"refused, retried", {got(paymentResultJson(old)), gateway(gatewayAnswer("8001", "기간경과")), alert(refusal),
          answer(true), gateway(gatewayAnswer("0000")), stored(json::JsonOut{{"result", kOldId}})}, 2, true},
        {"gateway unreachable, no retry", {got(paymentResultJson(old)), gateway(QvrResult{-1, QStringLiteral("인증 실패")}),
          alert(QStringLiteral("인증 실패") + oldNo), answer(false)}, 1, false},
        {"outcome unknown, no retry", {got(paymentResultJson(old)), gateway(unknown),
          [this] {
              const QString text = closeAlert();
              EXPECT_TRUE(text.startsWith(QStringLiteral("응답 없음"))) << text.toStdString();
              EXPECT_TRUE(text.contains(QStringLiteral("30001234")));
              EXPECT_FALSE(text.contains(QStringLiteral("다시 취소하지"))) << "a retry is offered next";
          },
          answer(false)}, 1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        forgetRecorded();
        DataHome::pendingCardPayments.reset();
        auto ctl = openSaved(savedCall(22000, 22000, 2200));
        ctl->onPayTypeSelect(cashIndex);
        ctl->onModifySelect();
        callAsLoaded(*ctl);
        m_server.answer(QStringLiteral("DRCALLMOD"), json::JsonOut{{"result", 900}});
        EXPECT_TRUE(ctl->cancelsSavedPayment());
        EXPECT_EQ(m_server.data(QStringLiteral("QVRPAYMGET"))["idpaymentresult"], kOldId);
        for (const auto &step : c.steps) {
            EXPECT_TRUE(m_modified.empty()) << "handed back before the chain ended";
            step();
        }
        EXPECT_EQ(m_server.count(kCardCancel), c.gatewayCalls);
        EXPECT_TRUE(m_notices.isEmpty()) << "the saved payment's cancellation shows no notice";
        EXPECT_TRUE(m_awaited.empty() && m_questions.empty());
        EXPECT_TRUE(ctl->requestPending()) << "nothing more is saved from a saved change";
        if (!c.handedBack) {
            EXPECT_TRUE(m_modified.empty()) << "the tab stays while the old payment may stand";
            EXPECT_NE(ctl->unresolved(), DrCallViewController::Unresolved::none);
            ASSERT_TRUE(holds(*ctl));
            EXPECT_EQ(DataHome::pendingCardPayments.value().at(ctl->paymentHolder()).idpaymentresult, kOldId);
            continue;
        }
        ASSERT_EQ(m_modified.size(), 1u);
        EXPECT_EQ(m_modified[0].second.payment->card, 0);
        EXPECT_FALSE(holds(*ctl));
    }
}

TEST_F(CallViewSaveTest, LoweringByOneWonStillCancelsTheOldPaymentAfterTheChange)
{
    cardPolicy(true);
    auto ctl = openSaved(savedCall(22000, 22000, 2200));
    setAmount(*ctl, feeIndex, "21,999");
    ASSERT_FALSE(ctl->keepsPaidCard());
    ctl->onModifySelect();
    ASSERT_TRUE(answerQuestion(true));
    callAsLoaded(*ctl);
    EXPECT_EQ(sentBody(QStringLiteral("DRCALLMOD"))["payment"]["idpaymentresult"], 0);
    EXPECT_EQ(m_server.count(QStringLiteral("QVRPAYMGET")), 0) << "only after the change is saved";
    m_server.answer(QStringLiteral("DRCALLMOD"), json::JsonOut{{"result", 900}});
    EXPECT_EQ(m_server.count(QStringLiteral("QVRPAYMGET")), 1);
}

TEST_F(CallViewSaveTest, PaymentStartChecksInOrder)
{
    const struct
    {
        const char *name;
        int idpaymcomp;
        bool payments;
        std::function<std::unique_ptr<DrCallViewController>()> editor;
        const char *alert; // nullptr: none
        bool overlay;
    } cases[] = {
        {"fee data not yet the branch's", 1, true,
         [this] { return make(appCaller()); }, // not started: the default policy
         "처리에 문제가 있습니다. 운영사에 문의 부탁 드립니다.", false},
        {"no customer", 1, true,
         [this] {
             auto ctl = make(appCaller());
             load(*ctl);
             ctl->onPayTypeSelect(cardIndex);
             return ctl;
         },
         "전화번호를 등록하여야 결제가 가능합니다.", false},
        {"no card amount", 1, true, [this] { return newCall(); }, "결제할 신요카드/페이 금액이 없습니다.", false},
        {"parts above the fee", 1, true,
         [this] {
             auto ctl = cardCall();
             setAmount(*ctl, cardIndex, "16,000");
             return ctl;
         },
         "요금이 합계에 비해 1,000원이 많습니다.", false},
        {"branch without card payments", 1, false, [this] { return cardCall(); },
         "지사의 카드/페이결제를 설정하시기 바랍니다.", false},
        {"another payment company", 2, true, [this] { return cardCall(); }, nullptr, false},
        {"payment company 1", 1, true, [this] { return cardCall(); }, nullptr, true},
        {"paid already in this editor", 1, true, [this] { return paidCall(); },
         "이미 결제된 카드금액이 있습니다. 다시 결제하려면 먼저 결제를 취소하세요.", false},
        {"the saved call's payment still matches", 1, true, [this] { return openSaved(savedCall(22000, 22000, 2200)); },
         "이미 결제된 카드금액이 있습니다. 다시 결제하려면 먼저 결제를 취소하세요.", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        cardPolicy(false, c.idpaymcomp, c.payments);
        auto ctl = c.editor();
        m_alerts.clear();
        ctl->cardPaymentClicked();
        EXPECT_EQ(m_alerts, c.alert ? QStringList{QString::fromUtf8(c.alert)} : QStringList());
        EXPECT_EQ(ctl->paymentOverlayVisible(), c.overlay);
    }
}

TEST_F(CallViewSaveTest, ThePaymentViewGetsTheCallAndItsResultComesBack)
{
    auto ctl = cardCall();
    ctl->setPrivateNoteText(QStringLiteral(" 현관 앞 "));
    ctl->cardPaymentClicked();
    ASSERT_TRUE(ctl->paymentOverlayVisible());
    const QvrPaymentArgs args = ctl->paymentViewArgs();
    EXPECT_EQ(args.amount, 15000) << "before VAT";
    EXPECT_EQ(args.idbranch, kMain);
    EXPECT_EQ(args.idcustomer, 41);
    EXPECT_EQ(args.phone, QStringLiteral("01012345678"));
    EXPECT_EQ(args.idpayment, 0);
    EXPECT_EQ(args.conf.idpaymcomp, 1);
    EXPECT_EQ(args.memo, QStringLiteral("현관 앞"));

    // Closed without paying: a memo the view saved is taken, none leaves the field.
    ctl->onPaymentOverlayClosed(std::nullopt);
    EXPECT_EQ(ctl->privateNoteText(), QStringLiteral(" 현관 앞 "));
    ctl->cardPaymentClicked();
    ctl->onPaymentOverlayClosed(QStringLiteral("현관 앞 대기"));
    EXPECT_FALSE(ctl->paymentOverlayVisible());
    EXPECT_EQ(ctl->privateNoteText(), QStringLiteral("현관 앞 대기"));
    EXPECT_EQ(ctl->customer()->privateNote, "현관 앞 대기");

    // A customer-direct payment started: only its id.
    ctl->cardPaymentClicked();
    ctl->onPaymentResult(std::nullopt, std::nullopt, 9);
    EXPECT_EQ(ctl->payment().idpaymweb, 9);
    EXPECT_FALSE(ctl->isPaid());
    EXPECT_FALSE(holds(*ctl));
    EXPECT_EQ(ctl->paymentViewArgs().idpaymweb, 9);

    ctl->cardPaymentClicked();
    ctl->onPaymentResult(approval(), QStringLiteral("현관 앞"), 0);
    EXPECT_FALSE(ctl->paymentOverlayVisible());
    EXPECT_TRUE(ctl->isPaid());
    EXPECT_EQ(ctl->payment().state, 1);
    EXPECT_EQ(ctl->payment().idpaymentresult, kPaidId);
    EXPECT_EQ(ctl->payment().paidCard, 15000) << "the card part without VAT";
    EXPECT_EQ(ctl->payment().paidVat, 1500);
    EXPECT_EQ(ctl->privateNoteText(), QStringLiteral("현관 앞"));
    ASSERT_TRUE(holds(*ctl));
    EXPECT_EQ(DataHome::pendingCardPayments.value().at(ctl->paymentHolder()).idpaymentresult, kPaidId);
    EXPECT_EQ(DataHome::pendingCardPayments.value().at(ctl->paymentHolder()).authno, QStringLiteral("30001234"));

    // Two editors hold their own.
    auto other = paidCall();
    EXPECT_NE(other->paymentHolder(), ctl->paymentHolder());
    EXPECT_EQ(DataHome::pendingCardPayments.value().size(), 2u);
}

TEST_F(CallViewSaveTest, CancellingThePaymentTakenHere)
{
    auto unpaid = cardCall();
    unpaid->cardCancelPaymentClicked();
    EXPECT_EQ(m_alerts, QStringList{QStringLiteral("취소할 결제정보가 없습니다.")});
    EXPECT_TRUE(m_questions.empty());

    auto ctl = paidCall();
    ctl->cardCancelPaymentClicked();
    ASSERT_EQ(m_questions.size(), 1u);
    EXPECT_EQ(m_questions[0].first, QStringLiteral("결제를 취소하시겠습니까?"));
    answerQuestion(false);
    m_timers.advance(10);
    EXPECT_EQ(m_server.count(kCardCancel), 0);

    ctl->cardCancelPaymentClicked();
    answerQuestion(true);
    EXPECT_EQ(m_server.count(kCardCancel), 0) << "after the question has closed";
    m_timers.advance(0);
    ASSERT_EQ(m_server.count(kCardCancel), 1);
    EXPECT_EQ(m_server.last(kCardCancel).body.toStdString(), json::dump(cardCancelBody(approval())));

    // Refused: the payment stands and stays held.
    m_server.answerGateway(kCardCancel, gatewayAnswer("8001", "이미 정산됨"));
    EXPECT_EQ(m_alerts.back(), QStringLiteral("결제를 취소할 수 없습니다.[이미 정산됨]\n승인번호: 30001234"));
    EXPECT_TRUE(ctl->isPaid());
    EXPECT_TRUE(holds(*ctl));
    EXPECT_EQ(m_server.count(QStringLiteral("QVRPAYMCNCL")), 0);

    ctl->cardCancelPaymentClicked();
    answerQuestion(true);
    m_timers.advance(0);
    m_server.answerGateway(kCardCancel, gatewayAnswer("0000", "취소 완료"));
    EXPECT_TRUE(ctl->requestPending()) << "while the server is told";
    m_server.answer(QStringLiteral("QVRPAYMCNCL"), json::JsonOut{{"result", kPaidId}});
    EXPECT_FALSE(ctl->isPaid());
    EXPECT_FALSE(ctl->paymentResult());
    EXPECT_FALSE(holds(*ctl));
    EXPECT_EQ(ctl->payment().idpaymentresult, 0);
    EXPECT_EQ(ctl->payment().state, 0);
    EXPECT_EQ(ctl->payment().paidCard, 0);
    EXPECT_EQ(ctl->payment().paidVat, 0);
    EXPECT_EQ(ctl->amountText(cardIndex), QStringLiteral("15,000")) << "the card amount stays";
    EXPECT_EQ(m_notices, QStringList{QStringLiteral("결제를 취소하였습니다")});
    EXPECT_TRUE(m_modified.empty() && m_registered.empty());
}

// Where reading the steps literally would lose money or charge twice.
TEST_F(CallViewSaveTest, MoneyIsNeitherLostNorChargedTwice)
{
    SCOPED_TRACE("VAT: a memo-only change keeps the saved card payment and its VAT");
    {
        auto ctl = openSaved(savedCall(22000, 22000, 2200));
        EXPECT_TRUE(ctl->keepsPaidCard()) << "22,000 before VAT is what 24,200 with 2,200 VAT paid";
        ctl->setMemo2Text(QStringLiteral("메모만"));
        ctl->onModifySelect();
        callAsLoaded(*ctl);
        EXPECT_TRUE(m_awaited.empty() && m_questions.empty());
        const auto payment = sentBody(QStringLiteral("DRCALLMOD"))["payment"];
        EXPECT_EQ(payment["idpaymentresult"], kOldId);
        EXPECT_EQ(payment["paid_card"], 22000);
        EXPECT_EQ(payment["paid_vat"], 2200);
        m_server.answer(QStringLiteral("DRCALLMOD"), json::JsonOut{{"result", 900}});
        EXPECT_EQ(m_server.count(QStringLiteral("QVRPAYMGET")), 0);
        EXPECT_EQ(m_modified.size(), 1u);
    }
    SCOPED_TRACE("a cancelled payment is not sent with the next registration");
    {
        m_server.sent.clear();
        cardPolicy(true);
        auto ctl = paidCall();
        ctl->cardCancelPaymentClicked();
        answerQuestion(true);
        m_timers.advance(0);
        m_server.answerGateway(kCardCancel, gatewayAnswer("0000"));
        m_server.answer(QStringLiteral("QVRPAYMCNCL"), json::JsonOut{{"result", kPaidId}});
        ctl->onRegisterSelect(1);
        answerQuestion(true);
        answerListBefore();
        const auto payment = sentBody(QStringLiteral("DRCALLREG"))["payment"];
        EXPECT_EQ(payment["idpaymentresult"], 0);
        EXPECT_EQ(payment["paid_card"], 0);
        EXPECT_EQ(payment["paid_vat"], 0);
        EXPECT_EQ(payment["state"], 0);
        cardPolicy();
    }
    SCOPED_TRACE("a late customer reply, a new pay-type choice or a re-used call keep the payment");
    {
        m_server.sent.clear();
        // The last section's registration went unanswered: the desk would look it up first.
        UnknownRegistrations::clear();
        auto ctl = paidCall();
        ctl->requestCustomerInfo(QStringLiteral("01012345678"));
        m_server.answer(QStringLiteral("CUSTGET"), ok(customerJson(50000, 0)));
        ctl->onPayTypeSelect(cardIndex);
        EXPECT_EQ(ctl->payment().idpaymentresult, kPaidId);
        EXPECT_EQ(ctl->payment().paidCard, 15000);
        EXPECT_EQ(ctl->payment().paidVat, 1500);
        EXPECT_EQ(ctl->payment().state, 1);
        ctl->onRegisterSelect(1);
        EXPECT_EQ(sentBody(QStringLiteral("DRCALLREG"))["payment"]["idpaymentresult"], kPaidId);
    }
    SCOPED_TRACE("a failed save keeps the payment held until its cancellation is confirmed");
    {
        m_server.sent.clear();
        // The last section's registration went unanswered: the desk would look it up first.
        UnknownRegistrations::clear();
        m_awaited.clear();
        m_alerts.clear();
        auto ctl = paidCall();
        ctl->onRegisterSelect(1);
        m_server.answer(QStringLiteral("DRCALLREG"), refused("등록할 수 없습니다."));
        EXPECT_TRUE(holds(*ctl));
        closeAlert();
        m_server.answerGateway(kCardCancel, QvrResult{QvrResult::kNoAnswer, QvrResult::cancelUnknownText(), true});
        EXPECT_TRUE(holds(*ctl));
        ASSERT_FALSE(m_alerts.isEmpty());
        EXPECT_TRUE(m_alerts.back().contains(QStringLiteral("결제 취소 결과를 확인할 수 없습니다")))
            << "an unknown outcome is said as such";
        EXPECT_TRUE(m_alerts.back().contains(QStringLiteral("30001234")));
        EXPECT_EQ(m_server.count(QStringLiteral("QVRPAYMCNCL")), 0);
        EXPECT_EQ(ctl->unresolved(), DrCallViewController::Unresolved::cancelUnknown);
        ctl->onRegisterSelect(1);
        EXPECT_EQ(m_server.count(QStringLiteral("DRCALLREG")), 1) << "a maybe refunded payment is not saved as paid";
    }
    SCOPED_TRACE("a change paid anew: the refused old cancellation keeps the tab and names both payments");
    {
        m_server.sent.clear();
        m_modified.clear();
        m_awaited.clear();
        m_questions.clear();
        auto ctl = openSaved(savedCall(22000, 22000, 2200));
        setAmount(*ctl, feeIndex, "30,000");
        ctl->onPaymentResult(approval(kPaidId, 33000, 3000), std::nullopt, 0);
        PaymentResult fresh = approval(kPaidId, 33000, 3000);
        ctl->onModifySelect();
        callAsLoaded(*ctl);
        EXPECT_EQ(sentBody(QStringLiteral("DRCALLMOD"))["payment"]["idpaymentresult"], kPaidId);
        m_server.answer(QStringLiteral("DRCALLMOD"), json::JsonOut{{"result", 900}});
        // The new payment is the call's now; the one the change dropped is held until cancelled.
        ASSERT_TRUE(holds(*ctl));
        EXPECT_EQ(DataHome::pendingCardPayments.value().at(ctl->paymentHolder()).idpaymentresult, kOldId);
        PaymentResult old = approval(kOldId, 24200, 2200);
        old.authno = "10009999";
        m_server.answer(QStringLiteral("QVRPAYMGET"), paymentResultJson(old));
        EXPECT_EQ(m_server.last(kCardCancel).body.toStdString(), json::dump(cardCancelBody(old)));
        m_server.answerGateway(kCardCancel, gatewayAnswer("8001", "기간경과"));
        EXPECT_EQ(closeAlert(), QStringLiteral("원래 접수의 결제를 취소할 수 없습니다.[기간경과]\n원래 결제 승인번호: "
                                               "10009999\n새 결제 승인번호: ")
                                    + QString::fromStdString(fresh.authno));
        EXPECT_TRUE(m_modified.empty()) << "the tab stays open";
        ASSERT_TRUE(answerQuestion(true));
        m_server.answerGateway(kCardCancel, gatewayAnswer("0000"));
        m_server.answer(QStringLiteral("QVRPAYMCNCL"), json::JsonOut{{"result", kOldId}});
        EXPECT_EQ(m_server.data(QStringLiteral("QVRPAYMCNCL"))["idpaymentresult"], kOldId);
        ASSERT_EQ(m_modified.size(), 1u);
        EXPECT_EQ(m_modified[0].second.payment->idpaymentresult, kPaidId);
        EXPECT_FALSE(holds(*ctl)) << "settled once cancelled";
    }
}

// The pay type stays while a payment taken here is held; the fee's own recomputation keeps
// working.
TEST_F(CallViewSaveTest, APayTypeChangeIsRefusedWhileAPaymentIsHeld)
{
    auto ctl = paidCall();
    ASSERT_TRUE(holds(*ctl));
    const Payment before = ctl->payment();
    for (const int other : {1, 3, 4, 5}) {
        ctl->onPayTypeSelect(other);
        EXPECT_EQ(ctl->payType(), cardIndex) << other;
        EXPECT_EQ(ctl->payment(), before) << other;
    }
    ctl->onPayTypeSelect(cardIndex);
    EXPECT_EQ(ctl->payment().card, before.card);
    EXPECT_EQ(ctl->payment().idpaymentresult, kPaidId);
}

// A save that carries no payment ends on a refusal, or a change on silence: the alert,
// nothing looked up or cancelled, and the save may be sent again.
TEST_F(CallViewSaveTest, ASaveWithoutMoneyEndsOnARefusalOrSilence)
{
    DrCall cashCall = savedCall(22000, 0, 0);
    cashCall.payment = paid(22000, 22000, 0);
    const struct
    {
        const char *name;
        bool change;
        std::optional<json::JsonOut> reply;
        const char *awaited;
    } cases[] = {
        {"registration refused", false, refused("등록할 수 없는 지점입니다."), "등록할 수 없는 지점입니다."},
        {"change unanswered", true, std::nullopt, "통신상태로 수정 접수되었는지 알 수 없습니다."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_server.sent.clear();
        m_awaited.clear();
        const QString command = c.change ? QStringLiteral("DRCALLMOD") : QStringLiteral("DRCALLREG");
        auto ctl = c.change ? openSaved(cashCall) : newCall();
        auto save = [&] {
            if (!c.change) {
                registerUnpaid(*ctl);
                return;
            }
            ctl->onModifySelect();
            callAsLoaded(*ctl);
        };
        save();
        ASSERT_EQ(m_server.count(command), 1);
        const int listsBefore = m_server.count(QStringLiteral("CALLLISTGET"));
        m_server.answer(command, replyBytes(c.reply));
        EXPECT_FALSE(ctl->requestPending()) << "the save buttons work again";
        EXPECT_EQ(ctl->unresolved(), DrCallViewController::Unresolved::none);
        EXPECT_EQ(closeAlert(), QString::fromUtf8(c.awaited));
        EXPECT_EQ(m_server.count(QStringLiteral("DRCALLGET")), c.change ? 1 : 0) << "only the read before the change";
        EXPECT_EQ(m_server.count(QStringLiteral("CALLLISTGET")), listsBefore) << "nothing looked up";
        EXPECT_EQ(m_server.count(kCardCancel), 0);
        EXPECT_TRUE(m_registered.empty() && m_modified.empty());
        save();
        EXPECT_EQ(m_server.count(command), 2);
    }
}

// A new call's registration without a reply may be stored all the same: 접수 again would put
// a second call on the board. It is looked up on the board's list first, and sent again only
// when the list says it is not there and the operator says so. A row is new only when the
// list read right before the sending did not hold it; look-alikes are not it: the customer's
// earlier call, another member's, and a second car this desk registered itself. Another
// desk's different call for the customer, or two new rows, are put before the operator.
TEST_F(CallViewSaveTest, AnUnpaidRegistrationWithoutAReplyIsLookedUpNeverSentTwice)
{
    // 접수 was pressed to look again: a look that cannot tell asks before sending again.
    const QString unanswered = sendAgainUnknownQuestion(QStringLiteral("접수"));
    const QString notStored = QStringLiteral("접수되지 않았습니다. 다시 접수하시겠습니까?");
    // The customer's call of this morning, on the list before the sending.
    const auto earlier = [](const DrCall &sent) {
        return listRow(sent, 880, "2026-01-02 08:55:00");
    };
    const auto otherDesk = [](const DrCall &sent) {
        json::JsonOut r = listRow(sent, 907, "2026-01-02 09:00:02");
        r["dest"] = "인천공항";
        return r;
    };
    enum class Operator { none, picksLast, later };
    const struct
    {
        const char *name;
        std::function<std::optional<json::JsonOut>(const DrCall &sent)> list; // none: no reply
        int choices;     // rows put before the operator; 0: no chooser
        Operator answer; // to the chooser
        int found;       // 0: not there
        QString question;
    } cases[] = {
        {"stored",
         [&](const DrCall &sent) -> std::optional<json::JsonOut> {
             json::JsonOut otherMember = listRow(sent, 906, "2026-01-02 09:00:02");
             otherMember["idstaff"] = 9;
             return callList({earlier(sent), listRow(sent, 905, "2026-01-02 09:00:01"), otherMember,
                              listRow(sent, 890, "2026-01-02 09:00:03")});
         },
         0, Operator::none, 905, QString()},
        {"not stored",
         [&](const DrCall &sent) -> std::optional<json::JsonOut> {
             return callList({earlier(sent), listRow(sent, 890, "2026-01-02 09:00:03")});
         },
         0, Operator::none, 0, notStored},
        {"another desk's call only: the operator says none is it",
         [&](const DrCall &sent) -> std::optional<json::JsonOut> {
             return callList({earlier(sent), otherDesk(sent)});
         },
         1, Operator::none, 0, notStored},
        {"two new rows: the operator picks the second",
         [&](const DrCall &sent) -> std::optional<json::JsonOut> {
             return callList(
                 {earlier(sent), otherDesk(sent), listRow(sent, 905, "2026-01-02 09:00:01")});
         },
         2, Operator::picksLast, 905, QString()},
        {"the operator cannot tell yet",
         [&](const DrCall &sent) -> std::optional<json::JsonOut> {
             return callList({otherDesk(sent), listRow(sent, 905, "2026-01-02 09:00:01")});
         },
         2, Operator::later, 0, QString()},
        {"list unanswered",
         [](const DrCall &) -> std::optional<json::JsonOut> { return std::nullopt; }, 0,
         Operator::none, 0, unanswered},
        {"list refused",
         [](const DrCall &) -> std::optional<json::JsonOut> { return refused("x"); }, 0,
         Operator::none, 0, unanswered},
        {"a row that does not read",
         [](const DrCall &sent) -> std::optional<json::JsonOut> {
             json::JsonOut broken = listRow(sent, 905, "2026-01-02 09:00:01");
             broken.erase("idstaff");
             return callList({broken});
         },
         0, Operator::none, 0, unanswered},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        forgetRecorded();
        UnknownRegistrations::clear();
        m_host.choices.clear();
        m_host.signedInState().registeredCalls.clear();
        // Another tab of this desk registers a second car for the same customer: order 890.
        auto secondCar = newCall();
        registerUnpaid(*secondCar);
        m_server.answer(QStringLiteral("DRCALLREG"), json::JsonOut{{"result", 890}});
        ASSERT_EQ(m_registered.size(), 1u);
        m_registered.clear();
        m_server.sent.clear();

        auto ctl = newCall();
        ctl->onRegisterSelect(1);
        answerListBefore({earlier(*ctl->sentCall())});
        EXPECT_EQ(outcomeRequestsInFlight(), 1) << "the registration";
        m_server.answer(QStringLiteral("DRCALLREG"), std::nullopt);
        EXPECT_TRUE(ctl->registrationUnknown());
        // The window's close names it: nothing looks it up after the restart.
        EXPECT_EQ(UnknownRegistrations::allNames(), QStringList{QStringLiteral("010-1234-5678")});
        EXPECT_TRUE(ctl->requestPending()) << "no payment starts on a call that may be stored";
        EXPECT_FALSE(DataHome::hasPendingCardPayment()) << "no money is held: the window may close";

        // 접수 pressed again before the alert is closed looks the call up; it sends nothing.
        ctl->onRegisterSelect(1);
        EXPECT_EQ(closeAlert(), QStringLiteral("통신상태로 접수되었는지 알 수 없습니다.\n접수 여부를 확인합니다."));
        EXPECT_EQ(m_server.count(QStringLiteral("CALLLISTGET")), 2);
        EXPECT_EQ(m_server.count(QStringLiteral("DRCALLREG")), 1);
        EXPECT_EQ(outcomeRequestsInFlight(), 1) << "the look-up";
        const DrCall sent = *ctl->sentCall();
        m_server.answer(QStringLiteral("CALLLISTGET"), replyBytes(c.list(sent)));
        EXPECT_EQ(outcomeRequestsInFlight(), 0);

        ASSERT_EQ(m_host.choices.size(), c.choices ? 1u : 0u);
        if (c.choices) {
            const RowChoice &shown = m_host.choices[0].choice;
            EXPECT_EQ(shown.title, QStringLiteral("접수 여부 확인"));
            EXPECT_EQ(
                shown.text,
                QStringLiteral("응답을 받지 못했습니다. 아래 중 방금 접수한 오더를 선택하세요."));
            ASSERT_EQ(shown.rows.size(), c.choices);
            EXPECT_EQ(shown.rows[0],
                      (QStringList{QStringLiteral("907"), QStringLiteral("2026-01-02 09:00:02"),
                                   QStringLiteral("접수"), QStringLiteral("010-1234-5678"),
                                   QString(), QStringLiteral("인천공항")}))
                << "order number, the server's time, state, phone and places";
            EXPECT_TRUE(ctl->requestPending()) << "nothing is sent while the operator decides";
            if (c.answer == Operator::picksLast)
                m_host.choices[0].picked(c.choices - 1);
            else if (c.answer == Operator::none)
                m_host.choices[0].none();
            else
                m_host.choices[0].later();
        }
        EXPECT_EQ(ctl->registrationUnknown(),
                  c.question == unanswered || c.answer == Operator::later);
        EXPECT_EQ(UnknownRegistrations::allNames().size(), ctl->registrationUnknown() ? 1 : 0);

        if (c.found != 0) {
            ASSERT_EQ(m_registered.size(), 1u);
            EXPECT_EQ(m_registered[0].second.iddrcall, c.found) << "the editor's own call, not an earlier one";
            EXPECT_EQ(m_notices, QStringList{QStringLiteral("접수되었습니다. 오더번호: 905")});
            EXPECT_TRUE(m_questions.empty());
            EXPECT_EQ(m_server.count(QStringLiteral("DRCALLREG")), 1);
            continue;
        }
        EXPECT_TRUE(m_registered.empty());
        if (c.answer == Operator::later) {
            EXPECT_TRUE(m_questions.empty()) << "nothing more is asked";
        } else {
            ASSERT_EQ(m_questions.size(), 1u);
            EXPECT_EQ(m_questions.front().first, c.question) << "no payment is named";
        }
        if (c.question == notStored) {
            answerQuestion(true);
            answerListBefore();
            EXPECT_EQ(m_server.count(QStringLiteral("DRCALLREG")), 2);
            EXPECT_EQ(json::dump(sentBody(QStringLiteral("DRCALLREG"))), json::dump(*sent.toJson()))
                << "the same call once more";
            continue;
        }
        // The operator leaves it unknown (아니오): 접수 looks again, 카드결제 says why it waits.
        if (c.question == unanswered)
            answerQuestion(false);
        EXPECT_TRUE(ctl->registrationUnknown());
        m_server.sent.clear();
        ctl->onRegisterSelect(8);
        ctl->cardPaymentClicked();
        EXPECT_EQ(m_alerts.value(m_alerts.size() - 1),
                  QStringLiteral("접수 여부를 아직 확인하지 못했습니다.\n접수 버튼을 누르면 다시 확인합니다."));
        EXPECT_FALSE(ctl->paymentOverlayVisible());
        EXPECT_EQ(m_server.count(QStringLiteral("DRCALLREG")), 0);
        ASSERT_EQ(m_server.count(QStringLiteral("CALLLISTGET")), 1);
        m_server.answer(QStringLiteral("CALLLISTGET"), replyBytes(callList({listRow(sent, 905, "2026-01-02 09:00:01")})));
        ASSERT_EQ(m_registered.size(), 1u);
        EXPECT_EQ(m_registered[0].second.iddrcall, 905);
        EXPECT_EQ(m_server.count(QStringLiteral("DRCALLREG")), 0);
    }
}

// A change to cash whose reply is lost and which the look-up finds not stored: the saved
// call's payment, which the change takes off it, stays held while the operator decides.
// "네" sends the change again with it held (the call read again first); "아니오" gives the
// change up and lets it go, as the call still holds it, and says so: no question about a
// payment this tab never took.
TEST_F(CallViewSaveTest, AChangeFoundNotStoredKeepsThePaymentItDropsHeldUntilTheOperatorGivesItUp)
{
    for (const bool again : {true, false}) {
        SCOPED_TRACE(again ? "sent again" : "given up");
        forgetRecorded();
        DataHome::pendingCardPayments.reset();
        auto ctl = changeToCashFoundNotStored();
        ASSERT_EQ(m_questions.size(), 1u);
        EXPECT_TRUE(m_questions.front().first.endsWith(QStringLiteral("접수되지 않았습니다. 다시 접수하시겠습니까?")));
        ASSERT_TRUE(holds(*ctl)) << "held while the operator decides";
        EXPECT_EQ(DataHome::pendingCardPayments.value().at(ctl->paymentHolder()).idpaymentresult, kOldId);

        answerQuestion(again);
        if (again)
            callAsLoaded(*ctl);
        EXPECT_EQ(m_server.count(QStringLiteral("DRCALLMOD")), again ? 2 : 1);
        EXPECT_EQ(holds(*ctl), again);
        if (again)
            continue;
        EXPECT_TRUE(m_questions.empty()) << m_questions.front().first.toStdString();
        EXPECT_EQ(m_alerts, QStringList{QStringLiteral("수정 내용은 저장되지 않았습니다. 호출과 결제는 서버에 저장된 그대로입니다.")});
        EXPECT_EQ(m_server.count(kCardCancel), 0);
    }
}

// The read before a change goes unanswered: nothing is sent, and the operator tries again or
// gives the change up, on a first send as on a resend after a look-up found the change not
// stored (the saved call's payment it drops then held). Again reads the call once more and
// sends. Given up, the call and its payment stay as the server has them: the hold of the
// dropped payment goes (nothing went since the look-up), a payment taken here is offered for
// cancel, and the menu and the window close no longer wait on this tab.
TEST_F(CallViewSaveTest, AChangeWhoseReadFailsIsTriedAgainOrGivenUp)
{
    const QString unread = QStringLiteral("호출을 조회하지 못해 수정 접수하지 않았습니다. 다시 시도하시겠습니까?\n"
                                          "'아니오'를 누르면 수정을 그만두고 호출과 결제는 서버에 저장된 그대로 둡니다.");
    for (const bool resend : {false, true}) {
        for (const bool again : {true, false}) {
            SCOPED_TRACE(::testing::Message() << (resend ? "resend to cash" : "first send paid anew") << ", "
                                              << (again ? "tried again" : "given up"));
            forgetRecorded();
            DataHome::pendingCardPayments.reset();
            std::unique_ptr<DrCallViewController> ctl;
            QString held;
            if (resend) {
                ctl = changeToCashFoundNotStored();
                ASSERT_EQ(m_questions.size(), 1u);
                answerQuestion(true); // "접수되지 않았습니다. 다시 접수하시겠습니까?"
                held = QStringLiteral("결제번호: %1").arg(kOldId);
            } else {
                ctl = openSaved(savedCall(22000, 22000, 2200));
                setAmount(*ctl, feeIndex, "30,000");
                ctl->onPaymentResult(approval(kPaidId, 33000, 3000), std::nullopt, 0);
                ctl->onModifySelect();
                held = QStringLiteral("승인번호: 30001234");
            }
            const int sends = m_server.count(QStringLiteral("DRCALLMOD"));
            m_server.answer(QStringLiteral("DRCALLGET"), std::nullopt);
            EXPECT_EQ(m_server.count(QStringLiteral("DRCALLMOD")), sends) << "nothing went";
            EXPECT_FALSE(ctl->requestPending());
            ASSERT_EQ(m_questions.size(), 1u);
            EXPECT_EQ(m_questions.front().first, held + u'\n' + unread);
            EXPECT_TRUE(holds(*ctl));

            answerQuestion(again);
            if (again) {
                callAsLoaded(*ctl);
                EXPECT_EQ(m_server.count(QStringLiteral("DRCALLMOD")), sends + 1);
                continue;
            }
            if (!resend) {
                // The payment taken here: "결제를 취소하시겠습니까?" 네.
                ASSERT_EQ(m_questions.size(), 1u);
                EXPECT_EQ(m_questions.front().first, held + QStringLiteral("\n결제를 취소하시겠습니까?"));
                answerQuestion(true);
                m_server.answerGateway(kCardCancel, gatewayAnswer("0000"));
                m_server.answer(QStringLiteral("QVRPAYMCNCL"), json::JsonOut{{"result", kPaidId}});
            } else {
                EXPECT_EQ(m_alerts.value(m_alerts.size() - 1),
                          QStringLiteral("수정 내용은 저장되지 않았습니다. 호출과 결제는 서버에 저장된 그대로입니다."));
                EXPECT_EQ(m_server.count(kCardCancel), 0);
            }
            EXPECT_EQ(m_server.count(QStringLiteral("DRCALLMOD")), sends);
            EXPECT_FALSE(holds(*ctl));
            EXPECT_FALSE(HeldPayments::heldByEditor()) << "the menu and the window close no longer wait on this tab";
        }
    }
}

// A change paid anew in the tab is written over the call whole: it goes only while the read
// before it finds the payment the tab loaded, or the one the change carries (an earlier send
// stored after all). Otherwise nothing is sent, the operator is told why, and the payment
// taken here is offered for cancelling.
TEST_F(CallViewSaveTest, AChangeIsSentOnlyOntoThePaymentTheTabLoaded)
{
    constexpr int kElsewhere = 88;
    const QString changed = QStringLiteral("호출 900의 결제가 이 탭을 연 뒤 다른 곳에서 바뀌었습니다: ");
    const QString reopen = QStringLiteral("\n수정 내용은 저장하지 않았습니다. 탭을 닫고 호출을 다시 열어 수정하세요."
                                          "\n승인번호: 30001234\n이 탭에서 받은 결제를 취소하시겠습니까?");
    const struct
    {
        const char *name;
        std::optional<int> onCall; // none: the read goes unanswered
        QString question;          // empty: sent
        QString alert;
    } cases[] = {
        {"as loaded", kOldId, {}, {}},
        {"holding what the change carries", kPaidId, {}, {}},
        {"paid anew elsewhere", kElsewhere, changed + QStringLiteral("승인번호 30008888 (결제번호: 88)") + reopen, {}},
        {"its payment taken off elsewhere", 0, changed + QStringLiteral("적용된 결제 없음") + reopen, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        forgetRecorded();
        DataHome::pendingCardPayments.reset();
        auto ctl = openSaved(savedCall(22000, 22000, 2200));
        setAmount(*ctl, feeIndex, "30,000");
        ctl->onPaymentResult(approval(kPaidId, 33000, 3000), std::nullopt, 0);
        ctl->onModifySelect();
        EXPECT_TRUE(ctl->requestPending()) << "no second save while the call is read";
        std::optional<json::JsonOut> read;
        if (c.onCall) {
            DrCall now = ctl->drCall();
            now.payment->idpaymentresult = *c.onCall;
            read = ok(*now.toJson());
        }
        m_server.answer(QStringLiteral("DRCALLGET"), replyBytes(read));
        if (c.onCall == kElsewhere) {
            PaymentResult other = approval(kElsewhere);
            other.authno = "30008888";
            m_server.answer(QStringLiteral("QVRPAYMGET"), paymentResultJson(other));
        }
        const bool sent = c.question.isEmpty() && c.alert.isEmpty();
        EXPECT_EQ(m_server.count(QStringLiteral("DRCALLMOD")), sent ? 1 : 0);
        EXPECT_EQ(ctl->requestPending(), sent);
        EXPECT_EQ(m_alerts, c.alert.isEmpty() ? QStringList() : QStringList{c.alert});
        if (c.question.isEmpty()) {
            EXPECT_TRUE(m_questions.empty());
            continue;
        }
        ASSERT_EQ(m_questions.size(), 1u);
        EXPECT_EQ(m_questions.front().first, c.question);
        EXPECT_TRUE(holds(*ctl));
        answerQuestion(true);
        EXPECT_EQ(m_server.last(kCardCancel).body.toStdString(), json::dump(cardCancelBody(approval(kPaidId, 33000, 3000))));
    }
}

// Another desk moves the call while its tab is open: takes its driver off, dispatches it to
// another driver or an outside one, finishes it, sets it waiting, inquired or reserved, or
// hands it over to another program. The tab's change, a plain one or one carrying a charge
// taken in the tab, is written onto the call as the read before it finds it: the state, the
// driver and the hand-over stay the other desk's, and only the tab's own fields change.
TEST_F(CallViewSaveTest, AChangeNeverTakesBackWhereAnotherDeskMovedTheCall)
{
    Driver other;
    other.iddriver = 205;
    other.regcode = "D1005";
    other.name = "장현우";
    other.telno = "01071110005";
    const struct
    {
        const char *name;
        int state;
        std::optional<Driver> driver;
        const char *outsideDriver;
        int programOut;
    } moves[] = {
        {"as loaded", 2, std::nullopt, "", 4},
        {"its driver taken off", 1, std::nullopt, "", 4},
        {"dispatched to another driver", 2, other, "", 4},
        {"dispatched to an outside driver", 2, std::nullopt, "박기사", 4},
        {"on the road", 3, other, "", 4},
        {"done", 4, other, "", 4},
        {"inquired", 7, std::nullopt, "", 4},
        {"waiting", 8, std::nullopt, "", 4},
        {"reserved", 9, std::nullopt, "", 4},
        {"handed over", 10, std::nullopt, "", 1},
    };
    for (const bool charged : {false, true}) {
        for (const auto &move : moves) {
            SCOPED_TRACE(::testing::Message() << move.name << (charged ? ", charge taken in the tab" : ", plain change"));
            forgetRecorded();
            DataHome::pendingCardPayments.reset();
            const DrCall loaded = savedCall(22000, 22000, 2200);
            auto ctl = openSaved(loaded);
            ctl->setMemo1Text(QStringLiteral("새 메모"));
            if (charged) {
                setAmount(*ctl, feeIndex, "30,000");
                ctl->onPaymentResult(approval(kPaidId, 33000, 3000), std::nullopt, 0);
            }
            ctl->onModifySelect();
            DrCall now = loaded;
            now.state = move.state;
            now.driver = move.driver;
            now.drvextName = move.outsideDriver;
            now.drvextTelno = *move.outsideDriver ? "01099998888" : "";
            now.programOut = move.programOut;
            now.memo2 = "다른 데스크 메모";
            m_server.answer(QStringLiteral("DRCALLGET"), ok(*now.toJson()));
            ASSERT_EQ(m_server.count(QStringLiteral("DRCALLMOD")), 1) << m_alerts.join(u'|').toStdString();

            const auto body = sentBody(QStringLiteral("DRCALLMOD"));
            const auto asOnServer = *now.toJson();
            for (const char *key : {"state", "driver", "drvext_name", "drvext_telno", "program_out"})
                EXPECT_EQ(json::dump(body[key]), json::dump(asOnServer[key])) << key;
            EXPECT_EQ(body["memo1"], "새 메모") << "the tab's own fields are its";
            EXPECT_EQ(body["memo2"], loaded.memo2) << "the tab's own fields are its";
            EXPECT_EQ(body["payment"]["idpaymentresult"], charged ? kPaidId : kOldId);
            m_server.answer(QStringLiteral("DRCALLMOD"), json::JsonOut{{"result", 900}});
            if (charged) {
                m_server.answer(QStringLiteral("QVRPAYMGET"), paymentResultJson(approval(kOldId, 24200, 2200)));
                m_server.answerGateway(kCardCancel, gatewayAnswer("0000"));
                m_server.answer(QStringLiteral("QVRPAYMCNCL"), json::JsonOut{{"result", kOldId}});
            }
            ASSERT_EQ(m_modified.size(), 1u);
            EXPECT_EQ(m_modified[0].second.state, move.state) << "the board is handed the call as written";
            EXPECT_EQ(m_modified[0].second.driver, move.driver);
            ctl->dispose();
        }
    }
}

// A change paid anew whose send went unanswered and was looked up as not stored, sent again
// with the same payment: the read before it finds that payment on the call after all (the
// first send landed late), and the customer's cancellation received since. The charge stays
// with the call, whose 취소 settles it: it is never cancelled here, nothing is written over
// the call's state, and the change counts as stored, so the payment it dropped is settled.
TEST_F(CallViewSaveTest, AChangeWhoseChargeTheCallHoldsWhenItsCancellationIsReceivedCountsAsStored)
{
    auto ctl = openSaved(savedCall(22000, 22000, 2200));
    setAmount(*ctl, feeIndex, "30,000");
    ctl->onPaymentResult(approval(kPaidId, 33000, 3000), std::nullopt, 0);
    ctl->onModifySelect();
    callAsLoaded(*ctl);
    m_server.answer(QStringLiteral("DRCALLMOD"), std::nullopt);
    closeAlert();
    m_server.answer(QStringLiteral("DRCALLGET"), ok(*savedCall(22000, 22000, 2200).toJson()));
    ASSERT_EQ(m_questions.size(), 1u);
    ASSERT_TRUE(m_questions.front().first.endsWith(QStringLiteral("같은 결제로 다시 접수하시겠습니까?")));
    answerQuestion(true);

    DrCall now = ctl->drCall();
    now.state = 6;
    now.payment->idpaymentresult = kPaidId;
    m_server.answer(QStringLiteral("DRCALLGET"), ok(*now.toJson()));

    EXPECT_EQ(m_server.count(QStringLiteral("DRCALLMOD")), 1) << "nothing is written over 취소접수";
    for (const auto &[question, answer] : m_questions)
        EXPECT_FALSE(question.contains(QStringLiteral("결제를 취소하시겠습니까"))) << question.toStdString();
    EXPECT_EQ(m_server.count(kCardCancel), 0);
    EXPECT_TRUE(m_alerts.join(u'\n').contains(QStringLiteral("취소접수되었습니다"))) << m_alerts.join(u'|').toStdString();
    // The payment the change dropped is the one left to settle.
    ASSERT_EQ(m_server.count(QStringLiteral("QVRPAYMGET")), 1);
    EXPECT_TRUE(m_server.last(QStringLiteral("QVRPAYMGET")).body.contains(QStringLiteral("\"idpaymentresult\":%1").arg(kOldId)));
    ASSERT_TRUE(holds(*ctl));
    EXPECT_EQ(DataHome::pendingCardPayments.value().at(ctl->paymentHolder()).idpaymentresult, kOldId);
}

// The operator confirms a cancellation the gateway never answered; the server's record of it
// fails in its own words and stays held until it is stored.
TEST_F(CallViewSaveTest, TheRecordOfAConfirmedCancellation)
{
    const QString named = QStringLiteral("\n승인번호: 30001234");
    const struct
    {
        const char *name;
        std::optional<json::JsonOut> reply;
        const char *alert; // nullptr: recorded
    } cases[] = {
        {"recorded", json::JsonOut{{"result", kPaidId}}, nullptr},
        {"refused", refused("x"), "취소결제 결과를 서버에 저장할 수 없습니다."},
        {"unanswered", std::nullopt, "취소결제 결과를 서버로 전송할 수 없습니다."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_server.sent.clear();
        m_alerts.clear();
        m_notices.clear();
        m_questions.clear();
        auto ctl = paidCall();
        ctl->cardCancelPaymentClicked();
        answerQuestion(true);
        m_timers.advance(0);
        m_server.answerGateway(kCardCancel, QvrResult{QvrResult::kNoAnswer, QvrResult::cancelUnknownText(), true});
        ASSERT_EQ(ctl->unresolved(), DrCallViewController::Unresolved::cancelUnknown);
        ctl->resolveHeldPayment();
        ASSERT_FALSE(m_questions.empty());
        EXPECT_TRUE(m_questions.front().first.endsWith(QStringLiteral("결제사에서 이 결제가 취소된 것을 확인하셨습니까?")));
        answerQuestion(true);
        EXPECT_EQ(m_server.data(QStringLiteral("QVRPAYMCNCL"))["idpaymentresult"], kPaidId);
        m_server.answer(QStringLiteral("QVRPAYMCNCL"), replyBytes(c.reply));
        EXPECT_FALSE(ctl->requestPending());
        if (c.alert) {
            EXPECT_EQ(m_alerts.value(m_alerts.size() - 1), QString::fromUtf8(c.alert) + named);
            EXPECT_EQ(ctl->unresolved(), DrCallViewController::Unresolved::recordUnmarked);
            EXPECT_TRUE(holds(*ctl));
            EXPECT_TRUE(m_notices.isEmpty());
            // The way out: stored again.
            ctl->resolveHeldPayment();
            ASSERT_FALSE(m_questions.empty());
            EXPECT_TRUE(m_questions.front().first.endsWith(QStringLiteral("다시 저장하시겠습니까?")));
            answerQuestion(true);
            m_server.answer(QStringLiteral("QVRPAYMCNCL"), json::JsonOut{{"result", kPaidId}});
        }
        EXPECT_EQ(m_server.count(kCardCancel), 1) << "the gateway is not asked again";
        EXPECT_EQ(ctl->unresolved(), DrCallViewController::Unresolved::none);
        EXPECT_FALSE(holds(*ctl));
        EXPECT_FALSE(ctl->isPaid());
        EXPECT_EQ(m_notices, QStringList{QStringLiteral("결제를 취소하였습니다")});
    }
}

// A save without a reply whose look-up tells nothing either: the payment stays held and the
// operator is asked to look again.
TEST_F(CallViewSaveTest, ALookUpOfAnUnansweredSaveThatTellsNothing)
{
    const struct
    {
        const char *name;
        bool change;
        std::optional<json::JsonOut> reply;
    } cases[] = {
        {"new call, refused", false, refused("x")},
        {"new call, unanswered", false, std::nullopt},
        {"new call, no list", false, ok(json::JsonOut::object())},
        {"change, refused", true, refused("x")},
        {"change, unanswered", true, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_server.sent.clear();
        m_awaited.clear();
        m_questions.clear();
        DataHome::pendingCardPayments.reset();
        UnknownRegistrations::clear();
        const QString command = c.change ? QStringLiteral("DRCALLMOD") : QStringLiteral("DRCALLREG");
        const QString lookUp = c.change ? QStringLiteral("DRCALLGET") : QStringLiteral("CALLLISTGET");
        auto ctl = c.change ? openSaved(savedCall(22000, 22000, 2200)) : paidCall();
        if (c.change) {
            ctl->onPayTypeSelect(cashIndex);
            ctl->onModifySelect();
            callAsLoaded(*ctl);
        } else {
            ctl->onRegisterSelect(1);
        }
        const int reads = m_server.count(lookUp);
        m_server.answer(command, std::nullopt);
        closeAlert();
        ASSERT_EQ(m_server.count(lookUp), reads + 1);
        EXPECT_EQ(outcomeRequestsInFlight(), 1) << "the window waits for the look-up";
        m_server.answer(lookUp, replyBytes(c.reply));
        EXPECT_EQ(outcomeRequestsInFlight(), 0);
        // A new call whose registration is unknown lets nothing start but its look-up.
        EXPECT_EQ(ctl->requestPending(), !c.change);
        EXPECT_EQ(ctl->registrationUnknown(), !c.change);
        EXPECT_EQ(ctl->unresolved(), DrCallViewController::Unresolved::saveUnknown);
        EXPECT_TRUE(holds(*ctl));
        ASSERT_EQ(m_questions.size(), 1u);
        EXPECT_TRUE(m_questions.front().first.endsWith(QStringLiteral("접수 여부를 확인할 수 없습니다. 다시 확인하시겠습니까?")));
        answerQuestion(true);
        EXPECT_EQ(m_server.count(lookUp), reads + 2);
        EXPECT_EQ(m_server.count(command), 1);
        EXPECT_EQ(m_server.count(kCardCancel), 0);
        EXPECT_TRUE(m_registered.empty() && m_modified.empty());
    }
}

// A card-paid new call whose registration reply was lost, with a look-up whose list cannot tell
// (no reply carries a Date): the approval may ride the call the server stored. Before anything
// is sent again or cancelled, the branches' unused payments are read: listed, no call carries
// it and the operator may send again with it or cancel it; not listed, it is never cancelled
// nor sent with a second registration: it leaves the editor for the desk's held payments, and
// the call is sent again only without it, on the operator's 네; a read that fails only offers
// to look again, the editor still holding it.
TEST_F(CallViewSaveTest, AnApprovalOnARegistrationLeftUnknownPaysOneCallOrNone)
{
    const QString lookAgain = QStringLiteral("접수 여부를 확인할 수 없습니다. 다시 확인하시겠습니까?");
    enum class Unused { listed, notListed, unread };
    const auto unusedReply = [](Unused unused) -> std::optional<json::JsonOut> {
        if (unused == Unused::unread)
            return std::nullopt;
        return unusedPayments(unused == Unused::listed);
    };
    const struct
    {
        const char *name;
        Unused unused;
        bool yes; // the answer to what is asked next
    } cases[] = {
        {"unused: sent again with it", Unused::listed, true},
        {"unused: cancelled", Unused::listed, false},
        {"not among the unused: sent again without it", Unused::notListed, true},
        {"not among the unused: left as it is", Unused::notListed, false},
        {"the unused unread", Unused::unread, true},
    };
    // No reply carries a Date: nothing tells the days read hold the day of the sending.
    m_host.serverAheadMs = std::nullopt;
    // An unpaid card may be registered, once asked.
    cardPolicy(true);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_alerts.clear();
        auto ctl = paidCallWithItsReplyLost();
        m_server.answer(QStringLiteral("CALLLISTGET"), callList({}));
        ASSERT_EQ(m_server.count(QStringLiteral("UNUSEPAYMLISTGET")), 1) << "the unused payments before anything";
        m_server.answer(QStringLiteral("UNUSEPAYMLISTGET"), replyBytes(unusedReply(c.unused)));
        EXPECT_EQ(m_server.count(kCardCancel), 0);
        EXPECT_EQ(m_server.count(QStringLiteral("DRCALLREG")), 1);
        if (c.unused == Unused::unread) {
            ASSERT_EQ(m_questions.size(), 1u);
            EXPECT_TRUE(m_questions.front().first.endsWith(lookAgain)) << m_questions.front().first.toStdString();
            EXPECT_TRUE(holds(*ctl)) << "the editor holds it while it looks again";
            continue;
        }
        if (c.unused == Unused::listed) {
            // No call carries it: the money is the editor's to send again with, or to cancel.
            ASSERT_EQ(m_questions.size(), 1u);
            EXPECT_TRUE(m_questions.front().first.endsWith(QStringLiteral("같은 결제로 다시 접수하시겠습니까?")))
                << m_questions.front().first.toStdString();
            answerQuestion(c.yes);
            if (c.yes) {
                ASSERT_EQ(m_server.count(QStringLiteral("DRCALLREG")), 2);
                EXPECT_EQ(sentBody(QStringLiteral("DRCALLREG"))["payment"]["idpaymentresult"], kPaidId);
            } else {
                ASSERT_EQ(m_questions.size(), 1u);
                EXPECT_TRUE(m_questions.front().first.endsWith(QStringLiteral("결제를 취소하시겠습니까?")));
            }
            EXPECT_TRUE(holds(*ctl));
            continue;
        }
        // It may ride the stored call: held by the desk, named, never cancelled here.
        EXPECT_FALSE(holds(*ctl));
        EXPECT_FALSE(ctl->isPaid());
        EXPECT_EQ(ctl->payment().idpaymentresult, 0);
        ASSERT_EQ(DataHome::pendingCardPayments.value().size(), 1u);
        const auto &[deskHolder, deskHeld] = *DataHome::pendingCardPayments.value().begin();
        EXPECT_EQ(deskHeld.idpaymentresult, kPaidId);
        EXPECT_TRUE(HeldPayments::detail(deskHolder).orphan) << "the board's 미처리 결제 offers its ways out";
        ASSERT_FALSE(m_alerts.isEmpty());
        EXPECT_TRUE(m_alerts.back().contains(QStringLiteral("미처리 결제"))) << m_alerts.back().toStdString();
        EXPECT_TRUE(m_alerts.back().contains(QStringLiteral("이 결제 없이"))) << m_alerts.back().toStdString();
        EXPECT_TRUE(ctl->registrationUnknown());
        // 접수 again looks again; still unknown, it is sent again only without the payment, on 네.
        m_server.sent.clear();
        ctl->onRegisterSelect(1);
        m_server.answer(QStringLiteral("CALLLISTGET"), callList({}));
        m_server.answer(QStringLiteral("UNUSEPAYMLISTGET"), replyBytes(unusedReply(Unused::notListed)));
        ASSERT_EQ(m_questions.size(), 1u);
        const QString asked = m_questions.front().first;
        EXPECT_TRUE(asked.contains(QStringLiteral("이미 호출 목록에 있을 수 있습니다"))) << asked.toStdString();
        EXPECT_TRUE(asked.contains(QStringLiteral("결제 없이"))) << asked.toStdString();
        answerQuestion(c.yes);
        if (c.yes)
            answerQuestion(true); // "결제를 하지않았습니다. 그래도 접수하겠습니까?"
        if (c.yes) {
            answerListBefore();
            ASSERT_EQ(m_server.count(QStringLiteral("DRCALLREG")), 1);
            EXPECT_EQ(sentBody(QStringLiteral("DRCALLREG"))["payment"]["idpaymentresult"], 0) << "never with it";
            EXPECT_FALSE(ctl->registrationUnknown());
        } else {
            EXPECT_EQ(m_server.count(QStringLiteral("DRCALLREG")), 0);
            EXPECT_TRUE(ctl->registrationUnknown());
        }
        EXPECT_EQ(m_server.count(kCardCancel), 0);
        EXPECT_EQ(DataHome::pendingCardPayments.value().size(), 1u) << "still held until a look tells";
    }
}

// A registration left over (no screen keeps it) that a look finds stored is this desk's order
// from then on, as the ones its tabs registered: a look-up of another sending never offers it.
TEST_F(CallViewSaveTest, AnOrderALeftOverLookFindsIsKnownAsThisDesksOwn)
{
    UnknownRegistrations::clear();
    m_host.signedInState().registeredCalls.clear();
    UnknownRegistration entry;
    entry.sent = appCaller();
    entry.sent.idbranch = kMain;
    entry.sent.idstaff = 3;
    entry.before.read = true;
    entry.before.days = {{QDate(2026, 1, 1), QDate(2026, 1, 3)}};
    entry.clocks = deskClocks(m_host);
    const quint64 key = UnknownRegistrations::keep(entry);
    UnknownRegistrations::landed(key);
    QObject receiver;
    lookUpLeftOver(m_host, &receiver, {key}, false);
    m_server.answer(QStringLiteral("CALLLISTGET"), callList({listRow(entry.sent, 905, "2026-01-02 09:00:01")}));
    EXPECT_TRUE(UnknownRegistrations::allNames().isEmpty());
    // The candidates of any later look-up leave out the orders in this set.
    EXPECT_TRUE(m_host.signedInState().registeredCalls.contains(905));
}

// An approval left to the desk on a registration left unknown is settled once a look finds the
// call carrying it: the call holds the money, nothing is left to cancel or to name.
TEST_F(CallViewSaveTest, AnApprovalLeftToTheDeskIsSettledWhenALookFindsTheCallCarryingIt)
{
    // No reply carries a Date: the days read cannot tell, the hold goes to the desk.
    m_host.serverAheadMs = std::nullopt;
    cardPolicy(true);
    auto ctl = paidCallWithItsReplyLost();
    m_server.answer(QStringLiteral("CALLLISTGET"), callList({}));
    m_server.answer(QStringLiteral("UNUSEPAYMLISTGET"), unusedPayments(false));
    ASSERT_EQ(DataHome::pendingCardPayments.value().size(), 1u);
    ASSERT_TRUE(HeldPayments::detail(DataHome::pendingCardPayments.value().begin()->first).orphan);

    m_server.sent.clear();
    ctl->onRegisterSelect(1);
    json::JsonOut carrying = listRow(*ctl->sentCall(), 905, "2026-01-02 09:00:01");
    carrying["idpaymentresult"] = kPaidId;
    m_server.answer(QStringLiteral("CALLLISTGET"), callList({carrying}));
    EXPECT_TRUE(DataHome::pendingCardPayments.value().empty()) << "call 905 carries it";
    EXPECT_EQ(m_server.count(QStringLiteral("DRCALLREG")), 0);
    EXPECT_EQ(m_server.count(kCardCancel), 0);
    EXPECT_TRUE(UnknownRegistrations::allNames().isEmpty());
}

// A card-paid registration left unknown is told not stored by the days read alone only while
// they may hold its sending, within 20 hours of it by the steady clock; later, only the
// branches' unused payments listing its approval tell it. Told not stored, the payment is the
// tab's again.
TEST_F(CallViewSaveTest, APaidRegistrationIsToldNotStoredByTheDaysReadOnlyWhileTheyMayHoldItsSending)
{
    const QString lookAgain = QStringLiteral("접수 여부를 확인할 수 없습니다. 다시 확인하시겠습니까?");
    cardPolicy(true);
    for (const int hours : {0, 19, 21}) {
        SCOPED_TRACE(::testing::Message() << "looked up " << hours << " hours after the sending");
        auto ctl = paidCallWithItsReplyLost();
        // The look-up's read is lost too: asked to look again, later.
        m_server.answer(QStringLiteral("CALLLISTGET"), std::nullopt);
        ASSERT_EQ(m_questions.size(), 1u);
        EXPECT_TRUE(m_questions.front().first.endsWith(lookAgain)) << m_questions.front().first.toStdString();
        const auto later = UptimeClock::now() + std::chrono::hours(hours);
        UnknownRegistrations::uptimeNow = [later] { return later; };
        answerQuestion(true);
        // Every reply carries a Date this PC agrees with: the days read hold today's.
        m_server.answer(QStringLiteral("CALLLISTGET"), callList({}));
        if (hours < 20) {
            EXPECT_EQ(m_server.count(QStringLiteral("UNUSEPAYMLISTGET")), 0) << "the days read tell it";
        } else {
            ASSERT_EQ(m_server.count(QStringLiteral("UNUSEPAYMLISTGET")), 1) << "the days read need not hold it";
            EXPECT_TRUE(m_questions.empty()) << "nothing told yet";
            m_server.answer(QStringLiteral("UNUSEPAYMLISTGET"), unusedPayments(true));
        }
        ASSERT_EQ(m_questions.size(), 1u);
        EXPECT_TRUE(m_questions.front().first.endsWith(QStringLiteral("같은 결제로 다시 접수하시겠습니까?")))
            << m_questions.front().first.toStdString();
        EXPECT_TRUE(holds(*ctl));
        EXPECT_TRUE(UnknownRegistrations::allNames().isEmpty()) << "told, it ends";
        UnknownRegistrations::uptimeNow = &UptimeClock::now;
    }
}

} // namespace
} // namespace tavlin::call_editor
