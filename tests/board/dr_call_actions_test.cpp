#include <gtest/gtest.h>

#include "board_action_host_fake.h"
#include "board_test_rows.h"
#include "core/board/dr_call_actions.h"
#include "core/board/driver_assignment.h"
#include "core/net/outcome_requests.h"
#include "core/desk/unknown_registrations.h"


namespace tavlin {
namespace {

using board_test::FakeBoardHost;

// A call that was done once: a driver, a card payment partly paid, brought in by a program.
DrCall pastCall()
{
    DrCall call;
    call.idbranch = 11;
    call.iddrcall = 501;
    call.state = 5;
    call.cid = "01012345678";
    call.programIn = 2;
    call.programOut = 3;
    call.receptType = 2;
    call.idstaff = 9;
    call.staffname = "김상담";
    call.driver = Driver{77, "R77", "박기사", "01099998888", "", "", ""};
    call.payment = Payment();
    call.payment->idpayment = 900;
    call.payment->state = 2;
    call.payment->payType = 2;
    call.payment->fee = 25000;
    call.payment->card = 25000;
    call.payment->paidCard = 10000;
    call.payment->idpaymentresult = 44;
    call.payment->memo = "카드";
    return call;
}

class DrCallActionsTest : public ::testing::Test
{
protected:
    void SetUp() override { board_test::signIn(); }
    void TearDown() override { DataHome::signedInStaff.reset(); }

    FakeBoardHost host;
    DrCallActions actions{host, host.refetch()};
};

TEST_F(DrCallActionsTest, EachActionAsksSendsItsBodyAndFetchesTheCallAgain)
{
    struct Case
    {
        std::function<void(DrCallActions &)> press;
        const char *question; // "" for none
        const char *command;
        const char *notice;   // "" for none
    } cases[] = {
        {[](DrCallActions &a) { a.onToNormalStateSelected(501); }, "", "DRCALLTONRML", ""},
        {[](DrCallActions &a) { a.onToWaitStateSelected(501); }, "", "DRCALLTOWAIT", ""},
        {[](DrCallActions &a) { a.onToInquiryStateSelected(501); }, "", "DRCALLTOINQR", ""},
        {[](DrCallActions &a) { a.onCallDoneSelected(501, 0); }, "완료 처리하시겠습니까?", "DRCALLDONE", "완료하였습니다"},
        {[](DrCallActions &a) { a.onCallDoneSelected(501, -100); }, "완료 처리하시겠습니까?", "DRCALLDONE",
         "완료하였습니다"},
        {[](DrCallActions &a) { a.onCallDoneSelected(501, 1); },
         "미결제 카드/페이 금액이 있습니다. 그래도 완료 처리하시겠습니까?", "DRCALLDONE", "완료하였습니다"},
        {[](DrCallActions &a) { a.onCallExportSelected(501); }, "이관 처리하시겠습니까?", "DRCALLEXPORT", "이관하였습니다"},
        {[](DrCallActions &a) { a.onCallBaechaCancelSelected(501); }, "배차취소 처리하시겠습니까?", "DRCALLBAECHACNCL",
         ""},
    };
    for (const Case &c : cases) {
        FakeBoardHost h;
        DrCallActions a{h, h.refetch()};
        c.press(a);
        const QString question = QString::fromUtf8(c.question);
        EXPECT_EQ(h.questions, question.isEmpty() ? std::vector<QString>{} : std::vector<QString>{question}) << c.command;
        ASSERT_EQ(h.sent.size(), 1u) << c.command;
        EXPECT_EQ(h.sent[0].command, QString::fromLatin1(c.command));
        EXPECT_EQ(h.sent[0].body, R"({"data":{"idstaff":3,"iddrcall":501}})") << c.command;
        h.answer(R"({"result":"501","message":"","data":null})");
        EXPECT_EQ(h.refetched, std::vector<int>{501}) << c.command;
        const QString notice = QString::fromUtf8(c.notice);
        EXPECT_EQ(h.notices, notice.isEmpty() ? std::vector<QString>{} : std::vector<QString>{notice}) << c.command;

        // "아니오" sends nothing.
        FakeBoardHost no;
        no.answerYes = false;
        DrCallActions b{no, no.refetch()};
        c.press(b);
        EXPECT_EQ(no.sent.size(), question.isEmpty() ? 1u : 0u) << c.command;
    }
}

TEST_F(DrCallActionsTest, FailedRepliesChangeNothing)
{
    actions.onToWaitStateSelected(501);
    host.answerNothing();
    actions.onToWaitStateSelected(501);
    host.answer(R"({"result":-1,"message":"이미 완료된 호출입니다.","data":null})");
    actions.onToWaitStateSelected(501);
    host.answer("not json");
    EXPECT_TRUE(host.refetched.empty());
    EXPECT_EQ(host.alerts, std::vector<QString>{QStringLiteral("이미 완료된 호출입니다.")});
    EXPECT_EQ(host.notices, std::vector<QString>(2, QStringLiteral("통신 상태가 원할하지 않습니다. 잠시 후 해 주세요")));
}

TEST_F(DrCallActionsTest, AReplyAfterTheBoardEndedDoesNothing)
{
    auto board = std::make_unique<FakeBoardHost>();
    auto gone = std::make_unique<DrCallActions>(*board, board->refetch());
    gone->onToNormalStateSelected(501);
    ReplyCallback reply = std::move(board->sent[0].reply);
    gone.reset();
    reply(QByteArray(R"({"result":501})"));
    EXPECT_TRUE(board->refetched.empty());
}

TEST_F(DrCallActionsTest, ReApplyYesRegistersTheCallItselfWithACashPaymentAndLeavesTheRowsCall)
{
    const DrCall call = pastCall();
    const DrCall before = call;
    actions.onReApplyCallSelected(true, call);
    // The branch's list first, under the wait overlay: a lost reply's call is none of these.
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].command, "CALLLISTGET");
    EXPECT_EQ(host.host.progressHeld, 1);
    host.answer(R"({"result":0,"message":"","data":{"list":[],"call":[]}})");
    EXPECT_EQ(call, before);
    ASSERT_EQ(host.sent.size(), 2u);
    EXPECT_EQ(host.sent[1].command, "DRCALLREG");
    const auto sent = json::JsonOut::parse(host.sent[1].body.toStdString())["data"]["drcall"];
    EXPECT_EQ(sent["iddrcall"], 501);
    EXPECT_EQ(sent["state"], 5);
    EXPECT_EQ(sent["program_in"], 0);
    EXPECT_EQ(sent["program_out"], 0);
    EXPECT_EQ(sent["recept_type"], 1);
    EXPECT_EQ(sent["idstaff"], 3);
    EXPECT_EQ(sent["staffname"], "김상담");
    EXPECT_EQ(sent["driver"]["iddriver"], 77);
    EXPECT_EQ(sent["idbranch"], 11);
    EXPECT_EQ(sent["payment"].dump(),
              R"({"idpayment":0,"state":0,"payType":1,"fee":25000,"cash":25000,"card":0,"postpaid":0,)"
              R"("subsidy":0,"mileage":0,"paid_card":0,"paid_vat":0,"idpaymentresult":0,"idpaymweb":0,)"
              R"("regDate":"","memo":""})");
    host.answer(R"({"result":777,"message":"","data":null})");
    EXPECT_EQ(host.refetched, std::vector<int>{777});
    // A bare 0 names no new call: the row's own is fetched again. A list that cannot be read
    // holds nothing back.
    actions.onReApplyCallSelected(true, call);
    host.answerNothing();
    ASSERT_EQ(host.sent.back().command, "DRCALLREG");
    host.answer(R"({"result":0,"message":"","data":null})");
    EXPECT_EQ(host.refetched, (std::vector<int>{777, 501}));

    DrCall unpaid = pastCall();
    unpaid.payment.reset();
    EXPECT_EQ(actions.reApplyRegistration(unpaid).payment->fee, 0);
}

// A 재접수 whose reply is lost may be on the board all the same: pressed again it could send
// a second driver. The branch's list is read again: a row of the call's phone, kind, places
// and fee by this member that was not listed before, or the row itself when it bears the marks
// of a registration (the server registered it again under its own number), is the one
// registered; calls of other phones or desks, and the row changed by another desk's save, are
// not taken for it, and the operator is told what it held.
TEST_F(DrCallActionsTest, ALostReApplyReplyIsLookedUpOnTheBranchsList)
{
    DrCall call = pastCall();
    call.callType = 1;
    // Rows of the list: the phone, kind and fee of the call, taken at `regdate`.
    const auto listed = [](int iddrcall, const char *regdate, int idstaff, const char *telno = "01012345678") {
        json::JsonOut r = board_test::row(iddrcall, 5, idstaff);
        r["regdate"] = regdate;
        r["updatedate"] = regdate;
        r["telno"] = telno;
        r["start"] = "";
        r["dest"] = "";
        r["fee"] = 25000;
        return r;
    };
    const auto list = [](std::vector<json::JsonOut> rows) {
        json::JsonOut data{{"list", json::JsonOut::array()}, {"call", json::JsonOut::array()}};
        for (auto &r : rows)
            data["list"].push_back(std::move(r));
        return QByteArray::fromStdString(
            json::dump(json::JsonOut{{"result", 0}, {"message", ""}, {"data", data}}));
    };
    const json::JsonOut own = listed(501, "2026-01-02 08:59:30", 9);
    json::JsonOut ownAgain = own;
    ownAgain["idstaff"] = 3;
    ownAgain["state"] = 1;
    ownAgain["regdate"] = "2026-01-02 09:00:02";
    // Another desk saved the call's staff name meanwhile: no registration.
    json::JsonOut ownTouched = own;
    ownTouched["staffname"] = "김상담";
    ownTouched["updatedate"] = "2026-01-02 09:00:02";
    const struct
    {
        const char *name;
        std::optional<QByteArray> list; // nothing: the look-up goes unanswered too
        QString told;
        std::vector<int> refetched;
    } cases[] = {
        {"registered",
         list({own, listed(777, "2026-01-02 09:00:02", 3)}),
         QStringLiteral("[재접수] 응답을 받지 못했지만 서버에 반영된 것을 확인하였습니다."),
         {777}},
        {"registered again under its own number",
         list({ownAgain}),
         QStringLiteral("[재접수] 응답을 받지 못했지만 서버에 반영된 것을 확인하였습니다."),
         {501}},
        {"not registered, its row changed by another desk",
         list({ownTouched}),
         QStringLiteral("[재접수] 응답을 받지 못했고 서버에 반영되지 않았습니다. 다시 해 주세요."),
         {}},
        {"not registered",
         list({own, listed(778, "2026-01-02 09:00:02", 9),
               listed(779, "2026-01-02 09:00:03", 3, "01055554444")}),
         QStringLiteral("[재접수] 응답을 받지 못했고 서버에 반영되지 않았습니다. 다시 해 주세요."),
         {}},
        {"list unanswered",
         std::nullopt,
         QStringLiteral("[재접수] 응답을 받지 못했고 반영되었는지 확인하지 못했습니다. 이 호출이 "
                        "이미 호출 목록에 있을 수 있습니다.\n재접수를 다시 누르면 보내기 전에 접수 "
                        "여부를 다시 확인합니다."),
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeBoardHost h;
        DrCallActions a{h, h.refetch()};
        a.onReApplyCallSelected(true, call);
        ASSERT_EQ(h.sent.size(), 1u);
        EXPECT_EQ(outcomeRequestsInFlight(), 1) << "the list the 재접수 is told by";
        h.host.server.answer(h.sent.back(), ReplyBytes(list({own})));
        h.answerNothing();
        ASSERT_EQ(h.sent.size(), 3u);
        EXPECT_EQ(h.sent[2].command, "CALLLISTGET");
        // The window waits for the look-up as for the write: closed now, it would never tell.
        EXPECT_EQ(outcomeRequestsInFlight(), 1);
        EXPECT_EQ(h.sent[2].body.toStdString(),
                  R"({"data":{"branch":"11","dateBegin":"2026-01-01","dateEnd":"2026-01-03",)"
                  R"("state":"0,1,2,3,4,5,6,7,8,9,10"}})");
        if (c.list)
            h.host.server.answer(h.sent.back(), ReplyBytes(*c.list));
        else
            h.answerNothing();
        EXPECT_EQ(h.sent.size(), 3u) << "nothing is registered again by itself";
        EXPECT_EQ(outcomeRequestsInFlight(), 0);
        EXPECT_EQ(UnknownRegistrations::allNames(),
                  c.list ? QStringList() : QStringList{QStringLiteral("호출 501")});
        EXPECT_EQ(h.alerts, std::vector<QString>{c.told});
        EXPECT_TRUE(h.notices.empty()) << "no \"try again later\"";
        EXPECT_EQ(h.refetched, c.refetched);
        for (const int id : c.refetched)
            EXPECT_EQ(h.host.signedInState().registeredCalls.count(id), 1u);
        h.host.signedInState().registeredCalls.clear();
    }
}

// A lost 재접수 the look-up cannot tell apart (the operator leaves the chooser for later, or
// the list goes unread) may be on the board: the board says so, and 재접수 on the call, "예"
// or "아니오", looks again first; when that cannot tell either, it sends again only on the
// operator's word to a question that says the call may be on the board. Once the list tells,
// it works as before.
TEST_F(DrCallActionsTest, ALostReApplyLeftUnknownIsLookedUpAgainBeforeAnythingIsSent)
{
    const QString unknown = QStringLiteral(
        "[재접수] 응답을 받지 못했고 반영되었는지 확인하지 못했습니다. 이 호출이 이미 호출 목록에 "
        "있을 수 있습니다.\n재접수를 다시 누르면 보내기 전에 접수 여부를 다시 확인합니다.");
    DrCall call = pastCall();
    call.callType = 1;
    // Paid in cash: a card payment the lost 재접수 may have dropped is held apart, and 재접수
    // waits for that hold (the money tests follow it).
    call.payment->idpaymentresult = 0;
    const auto list = [](std::vector<json::JsonOut> rows) {
        json::JsonOut data{{"list", json::JsonOut::array()}};
        for (auto &r : rows)
            data["list"].push_back(std::move(r));
        return json::dump(json::JsonOut{{"result", 0}, {"message", ""}, {"data", data}});
    };
    // This member's call of the same phone taken since, going to `dest`.
    const auto taken = [](const char *dest) {
        json::JsonOut r = board_test::row(778, 1, 3);
        r["regdate"] = r["updatedate"] = "2026-01-02 09:00:02";
        r["telno"] = "01012345678";
        r["start"] = "";
        r["dest"] = dest;
        r["fee"] = 25000;
        return r;
    };
    const auto registrations = [this] {
        return std::count_if(host.sent.begin(), host.sent.end(),
                             [](const auto &s) { return s.command == QLatin1String("DRCALLREG"); });
    };
    std::vector<std::shared_ptr<const DrCall>> opened;
    QObject::connect(&actions, &DrCallActions::callViewRequested,
                     [&](std::shared_ptr<const DrCall> c) { opened.push_back(std::move(c)); });

    actions.onReApplyCallSelected(true, call);
    host.answer(list({}));
    host.answerNothing();
    // One new look-alike, to another place: the operator cannot tell yet.
    host.answer(list({taken("인천공항")}));
    ASSERT_EQ(host.host.choices.size(), 1u);
    EXPECT_EQ(UnknownRegistrations::allNames(), QStringList{QStringLiteral("호출 501")}) << "the chooser up";
    host.host.choices[0].later();
    EXPECT_EQ(host.alerts, std::vector<QString>{unknown});
    EXPECT_EQ(UnknownRegistrations::allNames(), QStringList{QStringLiteral("호출 501")});

    host.answerYes = false;
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "예" : "아니오");
        const size_t before = host.sent.size();
        actions.onReApplyCallSelected(yes, call);
        ASSERT_EQ(host.sent.size(), before + 1);
        EXPECT_EQ(host.sent.back().command, "CALLLISTGET");
        host.answerNothing();
        ASSERT_FALSE(host.questions.empty());
        EXPECT_EQ(host.questions.back(),
                  QStringLiteral("호출 501\n") + call_editor::sendAgainUnknownQuestion(QStringLiteral("재접수")))
            << "names the call";
        EXPECT_EQ(host.sent.size(), before + 1) << "아니오: nothing sent";
    }
    host.answerYes = true;
    EXPECT_TRUE(opened.empty()) << "no copy to register from a tab meanwhile";
    EXPECT_EQ(registrations(), 1);

    // The list tells at last: that call is the one registered.
    actions.onReApplyCallSelected(true, call);
    host.answer(list({taken("")}));
    EXPECT_EQ(host.alerts.back(), QStringLiteral("[재접수] 응답을 받지 못했지만 서버에 반영된 것을 확인하였습니다."));
    EXPECT_EQ(host.refetched, std::vector<int>{778});
    EXPECT_EQ(registrations(), 1);
    EXPECT_TRUE(UnknownRegistrations::allNames().isEmpty());

    // Told, 재접수 is what it was: the list before, then the registration.
    actions.onReApplyCallSelected(true, call);
    host.answer(list({taken("")}));
    EXPECT_EQ(host.sent.back().command, "DRCALLREG");
    // Out, it is looked up by nothing: the desk waits for its reply.
    actions.onReApplyCallSelected(false, call);
    EXPECT_TRUE(opened.empty());
    host.answer(R"({"result":779,"message":"","data":{}})");
    actions.onReApplyCallSelected(false, call);
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(DrCallActionsTest, ReApplyNoAndModifyOpenTabsAndSendNothing)
{
    std::vector<std::shared_ptr<const DrCall>> opened;
    QObject::connect(&actions, &DrCallActions::callViewRequested,
                     [&](std::shared_ptr<const DrCall> c) { opened.push_back(std::move(c)); });
    const auto own = std::make_shared<const DrCall>(pastCall());
    actions.onReApplyCallSelected(false, *own);
    actions.onModifyCallSelected(own);
    EXPECT_TRUE(host.sent.empty());
    ASSERT_EQ(opened.size(), 2u);
    const DrCall &copy = *opened[0];
    EXPECT_EQ(copy.iddrcall, 0);
    EXPECT_EQ(copy.state, 1);
    EXPECT_EQ(copy.receptType, 1);
    EXPECT_EQ(copy.idstaff, 3);
    EXPECT_FALSE(copy.driver);
    EXPECT_FALSE(copy.payment);
    EXPECT_EQ(copy.cid, "01012345678");
    EXPECT_EQ(opened[1], own);
    EXPECT_EQ(*own, pastCall());
}

// The server trusts the staff id in the body: without the board's right, or with nobody
// signed in, no write is asked for or sent.
TEST_F(DrCallActionsTest, EveryWriteNeedsTheCallRight)
{
    const std::function<void(DrCallActions &, DriverAssignment &)> presses[] = {
        [](DrCallActions &a, DriverAssignment &) { a.onToNormalStateSelected(501); },
        [](DrCallActions &a, DriverAssignment &) { a.onToWaitStateSelected(501); },
        [](DrCallActions &a, DriverAssignment &) { a.onToInquiryStateSelected(501); },
        [](DrCallActions &a, DriverAssignment &) { a.onCallDoneSelected(501, 0); },
        [](DrCallActions &a, DriverAssignment &) { a.onCallExportSelected(501); },
        [](DrCallActions &a, DriverAssignment &) { a.onCallBaechaCancelSelected(501); },
        [](DrCallActions &a, DriverAssignment &) { a.onReApplyCallSelected(true, pastCall()); },
        [](DrCallActions &, DriverAssignment &d) { d.onCallBechaSelected(501); },
        [](DrCallActions &, DriverAssignment &d) {
            d.onCallExternalBechaSelected(501, QStringLiteral("홍길동"), QStringLiteral("01012345678"));
        },
    };
    const struct
    {
        std::optional<StaffRights> rights;
        QString alert;
    } who[] = {{StaffRights{true, true, false, true}, QStringLiteral("콜관리 권한이 없습니다")},
               {std::nullopt, notSignedInText()}};
    for (const auto &w : who) {
        for (const auto &press : presses) {
            FakeBoardHost h;
            h.signedIn = w.rights;
            DrCallActions actions{h, h.refetch()};
            DriverAssignment drivers{h, h.refetch()};
            press(actions, drivers);
            EXPECT_TRUE(h.questions.empty());
            EXPECT_TRUE(h.sent.empty());
            EXPECT_EQ(h.alerts, std::vector<QString>{w.alert});
        }
    }
}

} // namespace
} // namespace tavlin
