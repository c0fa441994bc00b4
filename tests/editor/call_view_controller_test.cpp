/*
 * Drives a DrCallViewController with hand-advanced timers and recorded server requests, then
 * checks the state it shows, the payment it holds and the requests it sent. A usual test seeds the
 * fee-policy cache, builds the editor with make(), runs its start-up with load(), advances time
 * until the customer lookup is due and answers it. Order matters: the policy must be in place
 * before the call's amounts are filled in or the customer is looked up. The cache, the import
 * settings and the premium switch live in DataHome, outside the editor, so a test can prepare them
 * before the editor exists.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "call_view_test_fixture.h"
#include "qt_test_helpers.h"

namespace tavlin::call_editor {
namespace {

using testing::ConsoleCapture;

using namespace test;

// Everything up to start() is checked on a freshly constructed controller: branch, default policy
// and pay type must be usable before a reply has come. Mileage is unavailable because there is no
// customer yet.
TEST_F(CallViewControllerTest, StartsOnTheFirstCallableBranchWithTheDefaultPolicy)
{
    auto ctl = make(DrCall());
    ASSERT_EQ(ctl->brItems().size(), 2u) << "only branches of grade 1";
    EXPECT_EQ(ctl->selectedBranch()->idbranch, kMain);
    EXPECT_EQ(ctl->branchText(), QStringLiteral("본점 (021-111-2222) ▼"));
    EXPECT_EQ(ctl->brItemsFiltered().size(), 2u);
    EXPECT_EQ(ctl->feeCalcData().feeConf.at(0).suchargeDistance, 1.0);
    EXPECT_EQ(ctl->payType(), 1);
    EXPECT_EQ(ctl->receptType(), 1);
    EXPECT_TRUE(ctl->mileageUnavailable());
    EXPECT_TRUE(ctl->policyDesc().isEmpty());

    ctl->start();
    // Stopping 1 ms short of the delay and then adding that 1 ms pins the start-up timer to 300 ms
    // exactly. An earlier or a later request would fail one of the two checks.
    m_timers.advance(299);
    EXPECT_TRUE(m_server.sent.empty()) << "nothing before 300 ms";
    m_timers.advance(1);
    ASSERT_EQ(m_server.commands(), QStringList{QStringLiteral("FEECALDAT")});
    EXPECT_EQ(m_server.sent[0].body, QStringLiteral(R"({"data":{"idbranch":11}})"));
    EXPECT_FALSE(m_server.sent[0].showProgress) << "no wait dialog at start-up";
}

// One way of opening the editor and what must hold once it has loaded. The first four fields set
// up the case and the rest are expected results.
struct LoadCase
{
    const char *name;
    // A function rather than a ready DrCall, so the call is built inside the loop, after the
    // shared state has been reset for that row.
    std::function<DrCall()> call;
    // Null means the editor is opened without take-in data, which is passed on as std::nullopt and
    // not as an empty byte array.
    const char *importData;
    bool cached;
    // Expected policy requests. An uncached call on the second branch needs 2: loading first gets
    // the policy of the first branch, then switches to the call's own branch and gets that one
    // too.
    int feeRequests;
    int customerLookups;
    int branch;
    // True only for the rows with a non-zero iddrcall. A copy carries a payment but no id, so it
    // counts as new.
    bool existing;
    int receptType;
    const char *fee;
};

// Crosses the ways of opening the editor with a full and an empty policy cache. Within a pair only
// the number of policy requests may differ; branch, fee, customer lookup and reception type must
// come out the same whether the policy was cached or fetched.
TEST_F(CallViewControllerTest, LoadingMatrix)
{
    DataHome::importConf.cmaner.idbranch = kGangnam;
    auto saved = [](int idbranch) {
        DrCall call = appCaller();
        call.iddrcall = 900;
        call.idbranch = idbranch;
        call.payment = paid(33000, 33000, 0);
        return call;
    };
    // Has the same payment as a saved call but leaves iddrcall at 0. Its 33,000 is therefore not
    // taken over: the expected fee is 15,000, the same as for an empty new call.
    auto copy = [] {
        DrCall call = appCaller();
        call.idbranch = kGangnam;
        call.payment = paid(33000, 33000, 0);
        return call;
    };
    // The amounts are JSON strings here. The fee of 40,000 must survive loading, where a plain new
    // call would show 15,000.
    const char *takeIn = R"({"programType":"3","did":"0211112222","cid":"01012345678","feeSum":"40000",)"
                         R"("feeCash":"40000","taksong":"N"})";
    const LoadCase cases[] = {
        {"new, cached", [] { return DrCall(); }, nullptr, true, 0, 0, kMain, false, 0, "15,000"},
        {"new, not cached", [] { return DrCall(); }, nullptr, false, 1, 0, kMain, false, 0, "15,000"},
        {"app caller, cached", appCaller, nullptr, true, 0, 1, kMain, false, 0, "15,000"},
        {"app caller, not cached", appCaller, nullptr, false, 1, 1, kMain, false, 0, "15,000"},
        {"saved, cached", [&] { return saved(kMain); }, nullptr, true, 0, 1, kMain, true, 0, "33,000"},
        {"saved, not cached", [&] { return saved(kMain); }, nullptr, false, 1, 1, kMain, true, 0, "33,000"},
        {"saved on the 2nd branch, cached", [&] { return saved(kGangnam); }, nullptr, true, 0, 1, kGangnam,
         true, 0, "33,000"},
        {"saved on the 2nd branch, not cached", [&] { return saved(kGangnam); }, nullptr, false, 2, 1,
         kGangnam, true, 0, "33,000"},
        {"copy, cached", copy, nullptr, true, 0, 1, kGangnam, false, 0, "15,000"},
        {"copy, not cached", copy, nullptr, false, 2, 1, kGangnam, false, 0, "15,000"},
        {"take-in, cached", [] { return DrCall(); }, takeIn, true, 0, 1, kGangnam, false, 2, "40,000"},
        {"take-in, not cached", [] { return DrCall(); }, takeIn, false, 2, 1, kGangnam, false, 2, "40,000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Rows would otherwise see policies cached by the row before, and the "not cached" counts
        // would be too low. The import branch is set again after the reset; only the take-in rows
        // end up on it, the new calls stay on the main branch.
        resetShared();
        DataHome::importConf.cmaner.idbranch = kGangnam;
        if (c.cached) {
            cache(kMain);
            cache(kGangnam);
        }
        m_server.sent.clear();
        auto ctl = make(c.call(), c.importData ? std::optional<QByteArray>(c.importData) : std::nullopt);
        load(*ctl);
        // Long enough for the delayed customer lookup to go out, and for a surplus request to show
        // up in the counts below.
        m_timers.advance(1000);
        EXPECT_EQ(m_server.count(QStringLiteral("FEECALDAT")), c.feeRequests);
        EXPECT_EQ(m_server.count(QStringLiteral("CUSTGET")), c.customerLookups);
        if (c.customerLookups > 0) {
            EXPECT_EQ(customerLookup(), QStringLiteral("%1 01012345678").arg(c.branch));
        }
        // Covers the second policy request as well, the one caused by loading's own change of
        // branch. The same request shows progress when the user picks the branch.
        for (const auto &s : m_server.sent)
            EXPECT_FALSE(s.showProgress) << s.command.toStdString() << " during loading";
        EXPECT_EQ(ctl->selectedBranch()->idbranch, c.branch);
        EXPECT_EQ(ctl->feeCalcData().idbranch, c.branch);
        EXPECT_EQ(ctl->isExistingCall(), c.existing);
        EXPECT_EQ(ctl->receptType(), c.receptType);
        EXPECT_EQ(ctl->amountText(feeIndex), QLatin1String(c.fee));
        // Holds for both halves of the matrix: a seeded policy stays in the cache and a fetched
        // one is put there.
        EXPECT_EQ(DataHome::signedIn().feeCache.value().count(c.branch), 1u) << "the policy is cached";
    }
}

// Opens a call with awkward stored values: an unknown branch, pay type 6 and a finished card
// payment. Part of it is checked before load() and the rest after, because number, branch text and
// saved state are known at once while the amounts wait for the policy.
TEST_F(CallViewControllerTest, ASavedCallIsShownAsSavedWithoutRecalculation)
{
    cache(kMain);
    DrCall call = appCaller();
    call.iddrcall = 900;
    call.idbranch = 99; // not among the editor's branches
    call.cid2 = "0311112222";
    call.callType = 2;
    call.memo1 = "조심히";
    call.start = place(AddressType::start, kStartLat, 127.0, "서울 강남구 역삼동 1", "역삼역");
    call.dest = place(AddressType::destination, kNorth127, 127.0, "서울 종로구 1");
    call.via = {place(AddressType::via, 37.05, 127.05, "경유 1")};
    // Fee 40,000, of which 10,000 is cash and 30,000 card. The fee must come back as stored
    // although start, destination and via point are present and could give a calculated one.
    Payment p = paid(40000, 10000, 30000);
    p.payType = 6;
    p.paidCard = 30000;
    p.idpaymentresult = 77;
    p.idpaymweb = 3;
    call.payment = p;
    auto ctl = make(call);
    EXPECT_TRUE(ctl->isExistingCall()) << "known before any policy arrives";
    EXPECT_EQ(ctl->cid2Text(), QStringLiteral("031-111-2222")) << "so are its numbers";
    EXPECT_EQ(ctl->branchText(), QStringLiteral("본점 (021-111-2222)")) << "no menu mark";
    load(*ctl);

    EXPECT_EQ(ctl->selectedBranch()->idbranch, kMain) << "unknown branch: the first one stays";
    EXPECT_EQ(ctl->cidText(), QStringLiteral("010-1234-5678"));
    EXPECT_EQ(ctl->cid2Text(), QStringLiteral("031-111-2222"));
    EXPECT_EQ(ctl->callType(), 2);
    EXPECT_EQ(ctl->memo1Text(), QStringLiteral("조심히"));
    EXPECT_EQ(ctl->payType(), 3) << "pay type 6 shows as postpaid";
    EXPECT_EQ(ctl->amountText(feeIndex), QStringLiteral("40,000")) << "not recalculated";
    EXPECT_EQ(ctl->amountText(cardIndex), QStringLiteral("30,000"));
    // The card payment already made is remembered through this flag. The payment object itself has
    // paidCard and idpaymentresult at 0, so code that needs to know about the paid card must ask
    // the flag and not the payment.
    EXPECT_TRUE(ctl->keepsPaidCard());
    EXPECT_EQ(ctl->payment().idpayment, 501);
    EXPECT_EQ(ctl->payment().idpaymweb, 3);
    EXPECT_EQ(ctl->payment().idpaymentresult, 0) << "the editor's payment never carries the result";
    EXPECT_EQ(ctl->payment().paidCard, 0);
    EXPECT_EQ(ctl->viaCount(), 1);
    EXPECT_EQ(ctl->place(startPlace).keyword, QStringLiteral("역삼역"));
    EXPECT_EQ(ctl->place(destPlace).addressLine, QStringLiteral("서울 종로구 1"));
    // The same start and destination without a via point show 12.7 km in the fee test below, so a
    // longer distance proves that the detour was counted.
    EXPECT_GT(ctl->distanceKm(), 12.7) << "through the via point";

    // Both selections are ignored without an error: call type 2 and the main branch remain as they
    // were.
    ctl->onCallTypeSelected(0);
    EXPECT_EQ(ctl->callType(), 2) << "a saved call's type is locked";
    ctl->onBranchSelected(false, ctl->brItems().back());
    EXPECT_EQ(ctl->selectedBranch()->idbranch, kMain) << "so is its branch";
}

// Without a usable policy, loading stops after the part that needs none. The phone number and the
// saved state remain, but the amounts stay empty, no customer is looked up and nothing enters the
// cache.
TEST_F(CallViewControllerTest, FeeDataFailureKeepsTheDefaultPolicyAndASavedCallStaysSaved)
{
    DrCall call = appCaller();
    call.iddrcall = 900;
    call.payment = paid(33000, 33000, 0);
    // Three kinds of failure: no reply, a refusal with its own message, and a successful reply
    // whose record cannot be read. The refusal shows the server's words, the other two share one
    // general message.
    for (const auto &reply : {std::optional<json::JsonOut>(), std::optional(refused("지사 정보 없음")),
                              std::optional(ok(json::JsonOut{{"idbranch", "x"}}))}) {
        m_alerts.clear();
        m_server.sent.clear();
        auto ctl = make(call);
        ctl->start();
        m_timers.advance(300);
        m_server.answer(QStringLiteral("FEECALDAT"), replyBytes(reply));
        // Gives a customer lookup time to go out, so the count of 0 below means it was not
        // scheduled and not merely that it was not yet due.
        m_timers.advance(1000);
        ASSERT_EQ(m_alerts.size(), 1);
        EXPECT_EQ(m_alerts[0], reply && reply->value("result", 0) < 0
                                   ? QStringLiteral("지사 정보 없음")
                                   : QStringLiteral("통신 상태가 원할하지 않습니다. 정상적으로 요금을 계산할 수 없습니다."));
        EXPECT_TRUE(ctl->isExistingCall());
        EXPECT_EQ(ctl->cidText(), QStringLiteral("010-1234-5678"))
            << "the number it was opened with";
        // The call has a fee of 33,000, yet the field is empty and not "0": filling in the amounts
        // is a step that was not reached.
        EXPECT_TRUE(ctl->amountText(feeIndex).isEmpty()) << "not filled";
        EXPECT_EQ(m_server.count(QStringLiteral("CUSTGET")), 0);
        EXPECT_TRUE(DataHome::signedIn().feeCache.value().empty());
    }
}

// Filtering works on name and phone, and the menu is open only while something matches. The second
// half covers two policy requests that overlap: the branch selected now decides which policy is in
// force, not the reply that arrives last.
TEST_F(CallViewControllerTest, BranchPickerAndALateReplyForAnotherBranch)
{
    auto ctl = make(DrCall());
    load(*ctl);
    m_server.sent.clear();

    ctl->branchFilter(QStringLiteral("강남"), false);
    EXPECT_TRUE(ctl->branchMenuOpen());
    ASSERT_EQ(ctl->brItemsFiltered().size(), 1u);
    ctl->branchFilter(QStringLiteral("3333"), false);
    EXPECT_EQ(ctl->brItemsFiltered().size(), 1u) << "by phone too";
    ctl->branchFilter(QStringLiteral("부산"), false);
    EXPECT_FALSE(ctl->branchMenuOpen());
    // With true as the second argument the filter also selects its match. It then closes the menu,
    // clears the search text and restores the full list of 2, so the next opening does not start
    // from an old filter.
    ctl->branchFilter(QStringLiteral("강남"), true);
    EXPECT_EQ(ctl->selectedBranch()->idbranch, kGangnam);
    EXPECT_FALSE(ctl->branchMenuOpen());
    EXPECT_TRUE(ctl->branchSearchText().isEmpty());
    EXPECT_EQ(ctl->brItemsFiltered().size(), 2u);
    ASSERT_EQ(m_server.count(QStringLiteral("FEECALDAT")), 1);
    EXPECT_TRUE(m_server.last(QStringLiteral("FEECALDAT")).showProgress) << "a user's choice waits";

    // Back to the main branch (cached), then the Gangnam reply comes late.
    ctl->onBranchSelected(false, ctl->brItems().front());
    EXPECT_EQ(ctl->feeCalcData().idbranch, kMain);
    // At this moment the editor is back on the main branch. Applying the reply would calculate
    // fees with the Gangnam policy under the main branch's name; caching it spares a request if
    // Gangnam is chosen again.
    m_server.answer(QStringLiteral("FEECALDAT"), ok(policyJson(kGangnam)));
    EXPECT_EQ(ctl->feeCalcData().idbranch, kMain) << "dropped";
    EXPECT_EQ(DataHome::signedIn().feeCache.value().count(kGangnam), 1u) << "but cached";
}

TEST_F(CallViewControllerTest, PolicyLine)
{
    FeeCalcData d = policy(kMain);
    // Seeds the cache with this very object, so the text below is made from values the test holds
    // and can then change one at a time.
    DataHome::signedIn().putFeeCalcData(kMain, d);
    auto ctl = make(DrCall());
    load(*ctl);
    EXPECT_EQ(ctl->policyDesc(),
              QStringLiteral("카드/제한: 500,000, 마일/최소: 1,000, 마일/최대: 20,000, 마일/단위: 100"));

    d.useUnit = 0;
    d.feeConf[0].suchargeDistance = 0;
    ctl->setFeeCalcData(d);
    // Zero rules get no added explanation: the line is the branch's numbers only.
    EXPECT_EQ(ctl->policyDesc(), QStringLiteral("카드/제한: 500,000, 마일/최소: 1,000, 마일/최대: 20,000, "
                                                "마일/단위: 0"));

    // An empty paymConf leads to a warning 200 ms after the policy is set, not at once. The alerts
    // are cleared beforehand so that exactly this one is counted.
    d.paymConf.clear();
    m_alerts.clear();
    ctl->setFeeCalcData(d);
    m_timers.advance(199);
    EXPECT_TRUE(m_alerts.isEmpty());
    m_timers.advance(1);
    EXPECT_EQ(m_alerts, QStringList{QStringLiteral("지사의 카드/페이결제를 설정하시기 바랍니다.")});
    EXPECT_TRUE(ctl->policyDesc().endsWith(QStringLiteral("마일/단위: 0"))) << "the line keeps its text";
}

// The start-up timer is still waiting when the editor goes. Destruction must cancel it; otherwise
// it would fire 1 ms later on a destroyed object.
TEST_F(CallViewControllerTest, ClosingBeforeStartUpSendsNothing)
{
    ConsoleCapture console;
    auto ctl = make(appCaller());
    ctl->start();
    m_timers.advance(299);
    ctl.reset();
    m_timers.advance(10000);
    EXPECT_TRUE(m_server.sent.empty());
    EXPECT_EQ(m_timers.pending(), 0u);
    EXPECT_TRUE(console.all().contains(QStringLiteral("=====================DrCallViewState - dispose, 7, Timer.cancel")));
}

TEST_F(CallViewControllerTest, ClosingWithRepliesPendingChangesNothingAndDoesNotCrash)
{
    // Only the main policy is cached. At 300 ms it is used without a request, loading then moves
    // to the call's own branch, and the Gangnam policy becomes the one request on the wire.
    cache(kMain);
    DrCall call = appCaller();
    call.idbranch = kGangnam;
    auto ctl = make(call);
    ctl->start();
    m_timers.advance(300);
    // The Gangnam policy is being fetched and a customer lookup is due.
    ASSERT_EQ(m_server.count(QStringLiteral("FEECALDAT")), 1);
    ConsoleCapture console;
    ctl.reset();
    EXPECT_TRUE(console.all().contains(QStringLiteral("=====================DrCallViewState - dispose, 7")));
    // The start-up timer has already fired, so there is none left to cancel and the trace lacks
    // that part, unlike in the test before.
    EXPECT_FALSE(console.all().contains(QStringLiteral("Timer.cancel")));
    m_timers.advance(1000);
    EXPECT_EQ(m_server.count(QStringLiteral("CUSTGET")), 0) << "the lookup timer died with the editor";
    // The reply outlives the editor. It must not touch the destroyed controller, and it does not
    // reach the cache either; a late reply to an editor that is still open is cached.
    m_server.answer(QStringLiteral("FEECALDAT"), ok(policyJson(kGangnam)));
    EXPECT_EQ(DataHome::signedIn().feeCache.value().count(kGangnam), 0u) << "a reply for an ended editor is not read";
    EXPECT_EQ(m_server.sent.size(), 1u);
}

// A customer reply counts only if phone and branch are still those it was asked for. Otherwise the
// mileage and memo of one customer could land on the call of another.
TEST_F(CallViewControllerTest, ALateCustomerReplyIsDropped)
{
    cache(kMain);
    cache(kGangnam);
    {
        auto ctl = make(appCaller());
        load(*ctl);
        // The lookup does not go out with load() itself but is due within the next 50 ms.
        m_timers.advance(50);
        ctl->setCidText(QStringLiteral("010-9999-8888"));
        m_server.answer(QStringLiteral("CUSTGET"), ok(customerJson(15000, 0)));
        EXPECT_FALSE(ctl->customer()) << "the phone changed";
    }
    {
        m_server.sent.clear();
        auto ctl = make(appCaller());
        load(*ctl);
        m_timers.advance(50);
        ASSERT_EQ(m_server.count(QStringLiteral("CUSTGET")), 1);
        // Both policies are cached, so the only request sent so far is the first lookup. Its
        // position is kept because a second CUSTGET is about to follow, and the test must then
        // answer the older one on purpose.
        const size_t first = m_server.sent.size() - 1;
        // The new lookup goes out at once, with no timer to advance. The mileage field falls to 0
        // at the same time, before the reply for the new branch is known.
        ctl->onBranchSelected(false, ctl->brItems().back());
        ASSERT_EQ(m_server.count(QStringLiteral("CUSTGET")), 2) << "looked up again for the new branch";
        EXPECT_EQ(customerLookup(), QStringLiteral("12 01012345678"));
        EXPECT_EQ(ctl->amountText(mileageIndex), QStringLiteral("0"));
        m_server.answer(m_server.sent[first], ok(customerJson(15000, 0)));
        EXPECT_FALSE(ctl->customer()) << "the branch changed";
        m_server.answer(QStringLiteral("CUSTGET"), ok(customerJson(15000, 0)));
        ASSERT_TRUE(ctl->customer());
        EXPECT_EQ(ctl->customer()->idcustomer, 41);
    }
}

// Usable mileage is the balance less the mileage already held elsewhere, here 10,000 - 3,000 =
// 7,000. The blocks that follow vary the call, the balance and the quality of the reply.
TEST_F(CallViewControllerTest, CustomerReplyGivesUsableMileageAndTheMemo)
{
    cache(kMain);
    auto ctl = make(appCaller());
    load(*ctl);
    findCustomer(10000, 3000, "단골");
    ASSERT_TRUE(ctl->customer());
    EXPECT_EQ(ctl->usableMileage(), 7000);
    EXPECT_FALSE(ctl->mileageUnavailable());
    EXPECT_EQ(ctl->mileageDesc(), QStringLiteral("마일/가능 7,000 (보유 10,000)"));
    EXPECT_EQ(ctl->privateNoteText(), QStringLiteral("단골"));
    EXPECT_TRUE(ctl->privateNoteVisible());

    // A saved call already holds the mileage its payment uses.
    DrCall saved = appCaller();
    saved.iddrcall = 900;
    // The 2,000 of mileage in this payment is part of the 3,000 held. It is given back to the call
    // that holds it: 10,000 - 3,000 + 2,000 = 9,000. Without this, saving the call again unchanged
    // could exceed its own limit.
    saved.payment = paid(30000, 28000, 0, 2000);
    auto savedCtl = make(saved);
    load(*savedCtl);
    findCustomer(10000, 3000);
    EXPECT_EQ(savedCtl->usableMileage(), 9000);
    EXPECT_FALSE(savedCtl->privateNoteVisible());

    // A copy of a past call does not.
    DrCall copy = saved;
    // Clearing the id alone turns the saved call into a copy. The mileage in its payment belongs
    // to the past call, so nothing is added back and 7,000 remains.
    copy.iddrcall = 0;
    auto copyCtl = make(copy);
    load(*copyCtl);
    findCustomer(10000, 3000);
    EXPECT_EQ(copyCtl->usableMileage(), 7000);

    // Below use_min the mileage field is locked.
    auto poor = make(appCaller());
    load(*poor);
    // A balance of 900 lies under the minimum of 1,000 that the policy line shows for this policy.
    findCustomer(900, 0);
    EXPECT_TRUE(poor->mileageUnavailable());

    // No reply, a refusal or a bad record: still no customer, no message.
    for (const auto &reply : {std::optional<json::JsonOut>(), std::optional(refused("없음")),
                              std::optional(ok(json::JsonOut{{"idcustomer", 1}}))}) {
        auto none = make(appCaller());
        load(*none);
        m_timers.advance(50);
        m_alerts.clear();
        m_server.answer(QStringLiteral("CUSTGET"), replyBytes(reply));
        EXPECT_FALSE(none->customer());
        EXPECT_TRUE(m_alerts.isEmpty());
    }
}

// The fee is recalculated when the route or the premium switch changes, and as the split is a
// single cash payment, the cash follows the fee: 22,000, then 25,000 with the premium.
TEST_F(CallViewControllerTest, FeeFollowsTheRouteAndThePremiumSwitch)
{
    QTemporaryDir dir;
    // onPremiumChanged() stores the switch, so the preferences are pointed at a temporary file
    // that is removed at the end of the test.
    DataHome::setPreferenceFile(dir.filePath(QStringLiteral("prefs.ini")));
    cache(kMain);
    DrCall call;
    call.start = place(AddressType::start, kStartLat, 127.0, "출발");
    call.dest = place(AddressType::destination, kNorth127, 127.0, "도착");
    auto ctl = make(call);
    load(*ctl);
    EXPECT_EQ(ctl->distanceText(), QStringLiteral("12.7"));
    EXPECT_EQ(ctl->amountText(feeIndex), QStringLiteral("22,000"));
    EXPECT_EQ(ctl->amountText(cashIndex), QStringLiteral("22,000")) << "cash by default";
    EXPECT_EQ(ctl->payment().fee, 22000);

    // The flag is set first because onPremiumChanged() takes no argument and works from the shared
    // value.
    DataHome::premiumFeeUsing = true;
    ctl->onPremiumChanged();
    EXPECT_EQ(ctl->amountText(feeIndex), QStringLiteral("25,000"));
    EXPECT_EQ(ctl->payment().cash, 25000);
    EXPECT_TRUE(DataHome::getPremiumFeeUsing()) << "kept across restarts";

    // A via point in use lengthens the route; one not in use does not.
    ctl->setPlace(via1Place, place(AddressType::via, kStartLat, 127.1, "경유"));
    ctl->updateDistance(true);
    EXPECT_EQ(ctl->amountText(feeIndex), QStringLiteral("25,000"));
    ctl->setViaCount(1);
    ctl->updateDistance(true);
    EXPECT_GT(ctl->distanceKm(), 20.0);
    EXPECT_NE(ctl->amountText(feeIndex), QStringLiteral("25,000"));
    // The switch is shared by later editors. Left on, it would raise the fees that other tests
    // expect, so both the value in memory and the stored one are put back.
    DataHome::premiumFeeUsing = false;
    DataHome::setPremiumFeeUsing(false);
}

// One operator action on the split.
using Step = std::function<void(DrCallViewController &)>;

// Enters an amount and leaves the field, which is when the split reacts to it. The text is written
// and not typed, so the two-character rule does not turn a short amount into thousands. The step
// keeps only the pointer, so pass a string literal.
Step type(int index, const char *text)
{
    return [index, text](DrCallViewController &c) {
        c.setAmountText(index, QString::fromUtf8(text));
        c.onAmountFocusLost(index);
    };
}

// Picks a pay type by number: 1 cash, 2 card, 3 postpaid, 4 mileage, 5 subsidy. 0 stands for a
// combined payment and changes nothing when chosen.
Step choose(int payType)
{
    return [payType](DrCallViewController &c) { c.onPayTypeSelect(payType); };
}

// A start situation, a sequence of operator actions and the split that must result. The amounts
// are in the order of the field indexes, because the test fills its array by running over those
// indexes.
struct SplitCase
{
    const char *name;
    int mileage; // the customer's; -1 for no customer
    std::vector<Step> steps;
    // fee, cash, card, postpaid, mileage, subsidy
    std::array<int, 6> amounts;
    int payType;
    // Fee less the sum of the parts. It is positive while part of the fee is uncovered and
    // negative when the parts exceed it: a fee of 30,000 with 40,000 by card gives -10,000.
    std::int64_t difference;
};

// Two ways of using mileage differ on purpose. Choosing pay type 4 clears the cash, so with a
// balance of 12,345 and a unit of 100 it leaves 12,300 mileage and 17,700 uncovered. Typing
// mileage beside cash keeps the cash and lowers it to 17,700, so nothing is uncovered.
TEST_F(CallViewControllerTest, SplitTransitions)
{
    const SplitCase cases[] = {
        {"a fee paid in cash", -1, {type(feeIndex, "30000")}, {30000, 30000, 0, 0, 0, 0}, 1, 0},
        {"card beside cash lowers the cash", -1, {type(feeIndex, "30000"), type(cardIndex, "10000")},
         {30000, 20000, 10000, 0, 0, 0}, 0, 0},
        {"too much card: cash 0, the parts exceed the fee", -1,
         {type(feeIndex, "30000"), type(cardIndex, "40000")}, {30000, 0, 40000, 0, 0, 0}, 0, -10000},
        {"card for the whole fee", -1, {type(feeIndex, "30000"), choose(2)}, {30000, 0, 30000, 0, 0, 0}, 2, 0},
        {"postpaid, subsidy", -1, {type(feeIndex, "30000"), choose(3), choose(5)}, {30000, 0, 0, 0, 0, 30000}, 5, 0},
        {"mileage for part of the fee", 12345, {type(feeIndex, "30000"), choose(4)},
         {30000, 0, 0, 0, 12300, 0}, 0, 17700},
        {"mileage for the whole fee", 50000, {type(feeIndex, "15000"), choose(4)}, {15000, 0, 0, 0, 15000, 0}, 4, 0},
        {"mileage without a customer", -1, {type(feeIndex, "30000"), choose(4)}, {30000, 0, 0, 0, 0, 0}, 0, 30000},
        {"typed mileage is limited and lowers the cash", 12345, {type(feeIndex, "30000"), type(mileageIndex, "15000")},
         {30000, 17700, 0, 0, 12300, 0}, 0, 0},
        {"combined: a new fee changes only fee and difference", -1,
         {type(feeIndex, "30000"), type(cardIndex, "10000"), type(feeIndex, "35000")},
         {35000, 20000, 10000, 0, 0, 0}, 0, 5000},
        {"single: a new fee moves into the part", -1, {type(feeIndex, "30000"), choose(2), type(feeIndex, "45000")},
         {45000, 0, 45000, 0, 0, 0}, 2, 0},
        {"the combined type changes nothing", -1, {type(feeIndex, "30000"), choose(0)}, {30000, 30000, 0, 0, 0, 0}, 1, 0},
        {"parts typed beside a combined payment are not lowered", -1,
         {type(feeIndex, "30000"), type(cashIndex, "10000"), type(cardIndex, "20000")},
         {30000, 10000, 20000, 0, 0, 0}, 0, 0},
        {"an unreadable amount counts 0", -1, {type(feeIndex, "30000"), type(cardIndex, "12345678901")},
         {30000, 30000, 0, 0, 0, 0}, 1, 0},
    };
    cache(kMain);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A customer is found only by phone number, so rows with mileage open a call that has one.
        // A balance of 0 would still be a customer, which is why -1 marks none.
        auto ctl = make(c.mileage >= 0 ? appCaller() : DrCall());
        load(*ctl);
        if (c.mileage >= 0)
            findCustomer(c.mileage, 0);
        for (const auto &step : c.steps)
            step(*ctl);
        // A field that cannot be read becomes -1, so it cannot pass for an expected 0. The payment
        // is then compared with the same numbers, since the screen and the record to be saved must
        // not drift apart.
        std::array<int, 6> shown{};
        for (int i = 0; i < kAmountCount; ++i)
            shown[size_t(i)] = int(readAmount(ctl->amountText(i)).value_or(-1));
        EXPECT_EQ(shown, c.amounts);
        const Payment &p = ctl->payment();
        EXPECT_EQ((std::array<int, 6>{int(p.fee), int(p.cash), int(p.card), int(p.postpaid), int(p.mileage),
                                     int(p.subsidy)}),
                  c.amounts);
        EXPECT_EQ(ctl->payType(), c.payType);
        EXPECT_EQ(ctl->feeDifference(), c.difference);
    }
}

// Dropping the customer takes its mileage out of the split, not only out of the field.
TEST_F(CallViewControllerTest, ADroppedCustomerTakesItsMileageOutOfTheSplit)
{
    // Different ways to lose the customer, each expected to leave the same split. They cover
    // Enter, leaving the field, a change of branch and typing over the number.
    const struct
    {
        const char *name;
        std::function<void(DrCallViewController &)> drop;
    } cases[] = {
        {"the phone corrected, Enter", [](DrCallViewController &c) {
             c.setCidText(QStringLiteral("025551234"));
             c.onCidEntered();
         }},
        {"the phone corrected, the field left", [](DrCallViewController &c) {
             c.setCidText(QStringLiteral("01099998888"));
             c.onCidFocusLost();
         }},
        {"another branch", [](DrCallViewController &c) { c.onBranchSelected(false, c.brItems().back()); }},
        // Typing drops the customer; a 10-digit number is not looked up when the field is left.
        {"the phone typed over, the field left", [](DrCallViewController &c) {
             c.onCidEdited(QStringLiteral("0212345678"));
             c.onCidFocusLost();
         }},
    };
    cache(kMain);
    cache(kGangnam);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto ctl = make(appCaller());
        load(*ctl);
        findCustomer(50000, 0);
        // The fee of 30,000 starts as cash, and 10,000 of typed mileage lowers it to 20,000.
        // Dropping the customer takes out the mileage but does not raise the cash again, so 30,000
        // - 20,000 = 10,000 stays uncovered for the operator to decide on.
        type(feeIndex, "30000")(*ctl);
        type(mileageIndex, "10000")(*ctl);
        ASSERT_EQ(ctl->payment().mileage, 10000);
        ASSERT_EQ(ctl->payment().cash, 20000);

        c.drop(*ctl);
        answerFeeData();
        EXPECT_EQ(ctl->amountText(mileageIndex), QStringLiteral("0"));
        EXPECT_EQ(ctl->payment().mileage, 0) << "the earlier customer's mileage is not saved";
        EXPECT_EQ(ctl->payment().cash, 20000);
        EXPECT_EQ(ctl->feeDifference(), 10000) << "as if the field were left at 0";
    }
}

// Typed amounts are completed as soon as they have two characters: "25" becomes "25000" in the
// card field and "10" becomes "1000" in the cash field. A single character is left alone, and so
// is text the program writes itself.
TEST_F(CallViewControllerTest, TwoCharacterRuleOnTypedInputOnly)
{
    auto ctl = make(DrCall());
    ctl->onAmountKey(cardIndex, false);
    EXPECT_EQ(ctl->onAmountTextEdited(cardIndex, QStringLiteral("2")), QStringLiteral("2"));
    EXPECT_EQ(ctl->onAmountTextEdited(cardIndex, QStringLiteral("25")), QStringLiteral("25000"));
    EXPECT_EQ(ctl->onAmountTextEdited(cashIndex, QStringLiteral("10")), QStringLiteral("1000"));
    // The key handler has to run before the edit, as it tells whether the text became shorter by
    // Backspace. Without that, deleting from "250" to "25" would at once grow the amount to
    // "25000" again.
    ctl->onAmountKey(cardIndex, true);
    EXPECT_EQ(ctl->onAmountTextEdited(cardIndex, QStringLiteral("25")), QStringLiteral("25"))
        << "shortened by Backspace";
    ctl->setAmountText(feeIndex, QStringLiteral("25"));
    EXPECT_EQ(ctl->amountText(feeIndex), QStringLiteral("25")) << "written, not typed";
    ctl->onAmountFocusLost(feeIndex);
    EXPECT_EQ(ctl->amountText(feeIndex), QStringLiteral("25"));
    // An empty field becomes "0" when it is left, so the amount is readable again. The "25" above
    // keeps its value, as leaving the field does not complete it.
    ctl->setAmountText(feeIndex, QString());
    ctl->onAmountFocusLost(feeIndex);
    EXPECT_EQ(ctl->amountText(feeIndex), QStringLiteral("0"));
}

// Take-in data arrives with gaps and mixed types: numbers and strings, empty amounts, a null via
// point, and an amount that is not a number. Bad entries must be skipped one by one without losing
// the good ones around them.
TEST_F(CallViewControllerTest, TakeInData)
{
    DataHome::importConf.cmaner.idbranch = kGangnam;
    cache(kMain);
    cache(kGangnam);
    ConsoleCapture console;
    // Coordinates are degrees times 360,000: 13500000 / 360000 = 37.5 and 45720000 / 360000 =
    // 127.0. The start has none and via1 is null, so only the destination and via2 can be looked
    // up, and the via count becomes 1.
    auto ctl = make(DrCall(), QByteArray(R"({"programType":3,"did":"0211112222","cid":"01012345678",)"
                                         R"("cid2":"01099998888","taksong":"Y","feeSum":"35000","feeCash":"",)"
                                         R"("feeCard":"35000","feePostpaid":"x","feeMileage":"","remark":"메모",)"
                                         R"("start":{"search":"","latitude":"","longitude":""},)"
                                         R"("dest":{"search":"시청","latitude":13500000,"longitude":45720000},)"
                                         R"("via1":null,"via2":{"search":"","latitude":13504000,"longitude":45721000}})"));
    load(*ctl);
    EXPECT_EQ(ctl->selectedBranch()->idbranch, kGangnam) << "the program's branch, not the DID's";
    EXPECT_EQ(ctl->receptType(), 2);
    EXPECT_EQ(ctl->programType(), 3);
    EXPECT_EQ(ctl->callType(), 1);
    EXPECT_EQ(ctl->cidText(), QStringLiteral("010-1234-5678"));
    EXPECT_EQ(ctl->cid2Text(), QStringLiteral("010-9999-8888"));
    EXPECT_EQ(ctl->memo1Text(), QStringLiteral("메모"));
    EXPECT_EQ(ctl->amountText(feeIndex), QStringLiteral("35,000")) << "taken as it comes";
    EXPECT_EQ(ctl->amountText(cardIndex), QStringLiteral("35,000"));
    EXPECT_EQ(ctl->amountText(subsidyIndex), QStringLiteral("0"));
    EXPECT_EQ(ctl->payType(), 2);
    EXPECT_EQ(ctl->feeDifference(), 0);
    EXPECT_FALSE(ctl->keepsPaidCard());
    EXPECT_EQ(ctl->viaCount(), 1);
    EXPECT_EQ(ctl->place(destPlace).keyword, QStringLiteral("시청"));
    EXPECT_TRUE(console.all().contains(QStringLiteral("take-in data: feePostpaid skipped")));

    // The address lookups are spaced 100 ms apart, at 400 and 500 in test time, and do not go out
    // together. Advancing 300 ms lets both run.
    m_timers.advance(300);
    QStringList lookups;
    for (const auto &l : m_lookups) {
        lookups << QStringLiteral("%1 %2 %3@%4")
                       .arg(int(l.type))
                       .arg(l.latitude, 0, 'f', 4)
                       .arg(l.longitude, 0, 'f', 4)
                       .arg(l.at);
    }
    EXPECT_EQ(lookups, (QStringList{QStringLiteral("2 37.5000 127.0000@400"),
                                    QStringLiteral("3 37.5111 127.0028@500")}));
    EXPECT_EQ(m_server.count(QStringLiteral("CUSTGET")), 1);

    ASSERT_FALSE(m_lookups.empty());
    // The lookup's answer replaces the keyword that came with the data and adds the address line.
    // The distance still stays 0, because a route needs a start as well.
    m_lookups.front().done(place(AddressType::destination, 37.5, 127.0, "서울 중구 태평로1가 31", "서울시청"));
    EXPECT_EQ(ctl->place(destPlace).keyword, QStringLiteral("서울시청"));
    EXPECT_EQ(ctl->place(destPlace).addressLine, QStringLiteral("서울 중구 태평로1가 31"));
    EXPECT_EQ(ctl->distanceKm(), 0.0) << "no start, no route";
}

// Covers the list of customers who just called through the app, from the request to filling in the
// chosen one. A lost connection gives a passing notice, while a reply with nobody in it gives an
// alert.
TEST_F(CallViewControllerTest, RecentAppCallers)
{
    cache(kMain);
    auto ctl = make(DrCall());
    load(*ctl);
    const json::JsonOut caller{{"idbranch", kMain}, {"idcustomer", 3}, {"name", ""}, {"telno", "01055556666"},
                               {"latitude", 13500000}, {"longitude", 45720000}, {"address", "서울 중구 태평로1가 31"},
                               {"keyword", "시청"}, {"si", "서울"}, {"gu", "중구"}, {"dong", "태평로1가"},
                               {"regdate", "2026-12-14 10:00:00"}};

    ctl->onCallByPhoneSelected();
    EXPECT_EQ(m_server.last(QStringLiteral("CALLBYPHONELIST")).body, QStringLiteral(R"({"data":{"idbranch":11}})"));
    m_server.answer(QStringLiteral("CALLBYPHONELIST"), std::nullopt);
    EXPECT_EQ(m_notices, QStringList{QStringLiteral("통신 상태가 원할하지 않습니다. 잠시 후 해 주세요")});

    // A refusal, an empty list, a null and a list whose only row is unreadable lead to the same
    // message. In none of these cases may an empty menu open.
    for (const auto &reply : {refused("x"), ok(json::JsonOut::array()), ok(nullptr),
                              ok(json::JsonOut::array({json::JsonOut{{"telno", 1}}}))}) {
        m_alerts.clear();
        ctl->onCallByPhoneSelected();
        m_server.answer(QStringLiteral("CALLBYPHONELIST"), reply);
        EXPECT_EQ(m_alerts, QStringList{QStringLiteral("최근 1분 내에 고객앱을 통한 전화를 한 고객은 없습니다.")})
            << reply.dump();
        EXPECT_FALSE(ctl->callCustomerMenuOpen());
    }

    ctl->onCallByPhoneSelected();
    m_server.answer(QStringLiteral("CALLBYPHONELIST"), ok(json::JsonOut::array({caller, json::JsonOut{{"x", 1}}})));
    ASSERT_EQ(ctl->callCustomers().size(), 1u) << "the bad row is left out";
    EXPECT_TRUE(ctl->callCustomerMenuOpen());
    // Remembers the request count to show that neither closing the menu nor choosing a caller
    // sends anything; choosing uses only what the row already holds.
    const int sent = int(m_server.sent.size());
    ctl->onCallByPhoneSelected();
    EXPECT_FALSE(ctl->callCustomerMenuOpen()) << "a second press closes the menu";
    EXPECT_EQ(int(m_server.sent.size()), sent);

    ctl->onCallCustomerSelected(ctl->callCustomers().front());
    EXPECT_EQ(ctl->cidText(), QStringLiteral("010-5555-6666"));
    // The row's address is split over the place: the address line and keyword for display, and a
    // full start address whose coordinates are converted as in the take-in data (13500000 becomes
    // 37.5) and whose desc is the keyword.
    const PlaceFields &start = ctl->place(startPlace);
    EXPECT_EQ(start.addressLine, QStringLiteral("서울 중구 태평로1가 31"));
    EXPECT_EQ(start.keyword, QStringLiteral("시청"));
    ASSERT_TRUE(start.address);
    EXPECT_EQ(start.address->addressType, AddressType::start);
    EXPECT_DOUBLE_EQ(start.address->latitude, 37.5);
    EXPECT_EQ(start.address->addrGu, "중구");
    EXPECT_EQ(start.address->desc, "시청");
    EXPECT_EQ(int(m_server.sent.size()), sent) << "no lookup from here";
}

// Goes through Call2's own toJson(), so the row has the fields the type writes. An empty start or
// destination makes a row that the history must leave out.
json::JsonOut historyRow(int id, const char *start, const char *dest)
{
    Call2 c;
    c.iddrcall = id;
    c.regdate = "2026-12-01 10:00:00";
    c.fee = 20000;
    c.start = start;
    c.dest = dest;
    return c.toJson();
}

// The history can be asked for only once a customer is known, and it is requested until a list has
// arrived: after a lost connection and a refusal, the next press asks again. From then on a press
// only shows the list already loaded.
TEST_F(CallViewControllerTest, CallHistoryAndReuse)
{
    cache(kMain);
    auto ctl = make(appCaller());
    load(*ctl);
    ctl->onCallHistoryListSelected();
    EXPECT_EQ(m_server.count(QStringLiteral("CALLHIST")), 0) << "no customer yet";
    findCustomer(12345, 0);

    ctl->onCallHistoryListSelected();
    m_server.answer(QStringLiteral("CALLHIST"), std::nullopt);
    ctl->onCallHistoryListSelected();
    m_server.answer(QStringLiteral("CALLHIST"), refused("권한 없음"));
    EXPECT_EQ(m_alerts, (QStringList{QStringLiteral("통신 상태가 원할하지 않습니다. 잠시 후 다시 해 주세요"),
                                     QStringLiteral("권한 없음")}));

    ctl->onCallHistoryListSelected();
    EXPECT_EQ(m_server.last(QStringLiteral("CALLHIST")).body, QStringLiteral(R"({"data":{"idcustomer":41}})"));
    // Of the three rows, the first has no destination and the third lacks most fields. Only call 2
    // may be listed, as only a call with both ends can be reused.
    m_server.answer(QStringLiteral("CALLHIST"),
                    ok(json::JsonOut::array({historyRow(1, "역삼역", ""), historyRow(2, "역삼역", "시청"),
                                             json::JsonOut{{"iddrcall", 3}}})));
    ASSERT_EQ(ctl->callHistory().size(), 1u);
    EXPECT_EQ(ctl->callHistory()[0].call.iddrcall, 2);
    EXPECT_TRUE(ctl->callHistoryVisible());
    const int requests = m_server.count(QStringLiteral("CALLHIST"));
    ctl->setCallHistoryVisible(false);
    ctl->onCallHistoryListSelected();
    EXPECT_EQ(m_server.count(QStringLiteral("CALLHIST")), requests) << "loaded once";
    EXPECT_TRUE(ctl->callHistoryVisible());

    // "사용"
    ctl->onReuseCallSelected(ctl->callHistory()[0]);
    EXPECT_EQ(m_server.data(QStringLiteral("DRCALLGET"))["iddrcall"], 2);
    m_alerts.clear();
    m_server.answer(QStringLiteral("DRCALLGET"), std::nullopt);
    ctl->onReuseCallSelected(ctl->callHistory()[0]);
    m_server.answer(QStringLiteral("DRCALLGET"), refused("삭제된 콜"));
    // The past call has another branch, another phone and a finished card payment, so the checks
    // can tell which values are taken over. At first it has no destination, which makes the reuse
    // end in the third alert.
    DrCall past;
    past.iddrcall = 2;
    past.idbranch = kGangnam;
    past.cid = "01077778888";
    past.cid2 = "0311112222";
    past.callType = 1;
    past.memo1 = "지난 메모";
    past.start = place(AddressType::start, kStartLat, 127.0, "출발");
    Payment p = paid(30000, 0, 10000, 20000);
    p.idpaymentresult = 9;
    p.paidCard = 10000;
    past.payment = p;
    ctl->onReuseCallSelected(ctl->callHistory()[0]);
    m_server.answer(QStringLiteral("DRCALLGET"), ok(*past.toJson()));
    EXPECT_EQ(m_alerts, (QStringList{QStringLiteral("통신상태로 지난 콜정보를 가져오지 못하였습니다."),
                                     QStringLiteral("콜정보를 가져오지 못하였습니다.(삭제된 콜)"),
                                     QStringLiteral("출발지/도착지가 모두 있는 콜이 아닙니다.")}));

    past.dest = place(AddressType::destination, kNorth127, 127.0, "도착", "시청");
    ConsoleCapture console;
    // Second attempt, now with a destination. The alert count staying at 3 shows that it went
    // through.
    ctl->onReuseCallSelected(ctl->callHistory()[0]);
    m_server.answer(QStringLiteral("DRCALLGET"), ok(*past.toJson()));
    EXPECT_EQ(m_alerts.size(), 3);
    EXPECT_EQ(ctl->selectedBranch()->idbranch, kMain) << "the branch stays";
    EXPECT_EQ(ctl->cidText(), QStringLiteral("010-1234-5678")) << "the phone stays";
    EXPECT_EQ(ctl->cid2Text(), QStringLiteral("031-111-2222"));
    EXPECT_EQ(ctl->callType(), 1);
    EXPECT_EQ(ctl->memo1Text(), QStringLiteral("지난 메모"));
    EXPECT_EQ(ctl->place(destPlace).keyword, QStringLiteral("시청"));
    EXPECT_EQ(ctl->distanceText(), QStringLiteral("12.7"));
    // The past payment used 20,000 of mileage, but this customer has 12,345. In units of 100 that
    // allows 12,300, and the rest is not moved to another part.
    EXPECT_EQ(ctl->amountText(mileageIndex), QStringLiteral("12,300")) << "limited to what may be used";
    EXPECT_EQ(ctl->payment().mileage, 12300);
    EXPECT_EQ(ctl->payment().idpayment, 0) << "a new registration gets a payment of its own";
    EXPECT_EQ(ctl->payment().idpaymentresult, 0);
    EXPECT_FALSE(ctl->keepsPaidCard()) << "the past call's card payment is not this call's";
    // 30,000 - 10,000 card - 12,300 mileage leaves 7,700 uncovered.
    EXPECT_EQ(ctl->feeDifference(), 30000 - 10000 - 12300);
    EXPECT_EQ(ctl->receptType(), 0);
    EXPECT_FALSE(ctl->callHistoryVisible());
    EXPECT_FALSE(console.all().contains(QStringLiteral("01077778888"))) << "no call bodies on the console";
}

// Saving trims the memo, encrypts it and sends it with the customer's id; copying takes the
// selected part of the text. The console is captured because the memo must not appear there in
// clear.
TEST_F(CallViewControllerTest, PrivateMemoSaveAndCopy)
{
    cache(kMain);
    auto ctl = make(appCaller());
    load(*ctl);
    ctl->updateCustomerPrivateMemoSelected();
    EXPECT_EQ(m_server.count(QStringLiteral("PRVMEMOSET")), 0) << "no customer";
    findCustomer(0, 0, "단골");

    ConsoleCapture console;
    ctl->setPrivateNoteText(QStringLiteral("  야간 할증 안내 필요 "));
    ctl->updateCustomerPrivateMemoSelected();
    EXPECT_EQ(m_server.data(QStringLiteral("PRVMEMOSET")),
              (json::JsonOut{{"idcustomer", 41}, {"private_note", "ENC(야간 할증 안내 필요)"}}));
    m_server.answer(QStringLiteral("PRVMEMOSET"), ok(nullptr));
    EXPECT_EQ(m_notices, QStringList{QStringLiteral("저장하였습니다.")});
    // The customer record keeps the memo it was loaded with, while the edited text lives in the
    // note field. Code that needs the current text must read the field.
    EXPECT_EQ(ctl->customer()->privateNote, "단골") << "the held memo is not changed by saving";

    ctl->updateCustomerPrivateMemoSelected();
    m_server.answer(QStringLiteral("PRVMEMOSET"), refused("권한 없음"));
    ctl->updateCustomerPrivateMemoSelected();
    m_server.answer(QStringLiteral("PRVMEMOSET"), std::nullopt);
    EXPECT_EQ(m_alerts, (QStringList{QStringLiteral("저장할 수 없습니다.(권한 없음)"),
                                     QStringLiteral("통신문제로 저장할 수 없습니다.")}));

    // Only blanks, so trimming leaves nothing. The test for empty comes after the trim and before
    // the encryption, which is how an emptied memo is sent as "" and really clears the stored one.
    ctl->setPrivateNoteText(QStringLiteral("   "));
    ctl->updateCustomerPrivateMemoSelected();
    EXPECT_EQ(m_server.data(QStringLiteral("PRVMEMOSET")), (json::JsonOut{{"idcustomer", 41}, {"private_note", ""}}))
        << "empty, not encrypted";

    // Without the field key nothing is sent: a blank would wipe the stored memo.
    m_encodeFails = true;
    m_alerts.clear();
    // Compared after the attempt: the count must not rise when encryption fails, and the operator
    // sees the same message as for a lost connection.
    const int sent = m_server.count(QStringLiteral("PRVMEMOSET"));
    ctl->setPrivateNoteText(QStringLiteral("야간"));
    ctl->updateCustomerPrivateMemoSelected();
    EXPECT_EQ(m_server.count(QStringLiteral("PRVMEMOSET")), sent);
    EXPECT_EQ(m_alerts, QStringList{QStringLiteral("통신문제로 저장할 수 없습니다.")});
    EXPECT_FALSE(console.all().contains(QStringLiteral("야간"))) << "the memo is never printed";

    m_notices.clear();
    ctl->setPrivateNoteText(QStringLiteral("야간 할증"));
    // The arguments are a start and an exclusive end: 3 to 5 of "야간 할증" gives "할증". An empty
    // selection at 2 copies an empty string and still notifies, while -1 and a reversed range are
    // ignored, hence two copies and two notices.
    ctl->copyCustomerPrivateMemoSelected(3, 5);
    ctl->copyCustomerPrivateMemoSelected(2, 2);
    ctl->copyCustomerPrivateMemoSelected(-1, -1);
    ctl->copyCustomerPrivateMemoSelected(4, 1);
    EXPECT_EQ(m_copied, (QStringList{QStringLiteral("할증"), QString()}));
    EXPECT_EQ(m_notices, (QStringList{QStringLiteral("복사하였습니다."), QStringLiteral("복사하였습니다.")}));
}

} // namespace
} // namespace tavlin::call_editor
