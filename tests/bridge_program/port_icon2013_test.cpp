// The Icon 2013 port against the simulated Icon 2013: both roads, every check of the write,
// the DID choice and the payment rules.
#include "bridge_test_support.h"
#include "sample_order.h"
#include "ports/call_port_text.h"
#include "startup/call_port_job.h"
#include "ports/port_icon2013.h"
#include "sim_programs/sim_icon2013.h"
#include "sim_programs/sim_programs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace tavlin::bridge {
namespace {

using namespace icon2013;

// Reads positions out of Icon's map. A write needs it too, because it ends by reading the
// registered values back.
constexpr std::u16string_view kGetScript = test::kIconGetScript;
// Used by writes alone: it hands the order's own start and destination positions to Icon's map,
// which a read has no reason to do.
constexpr std::u16string_view kSetScript = test::kIconSetScript;

// The sample order's positions: a little off the place book's, so a position that came from
// the map step is told apart from Icon's own lookup.
constexpr SimLatLng kStartPoint{37.501100, 127.037000};
constexpr SimLatLng kDestinationPoint{37.555000, 126.970900};

// False for a position that was not set, so a skipped map step fails the check instead of reading
// an empty optional. The tolerance is far below the offset of the sample points: 37.501100 against
// 37.500622 differs by 0.000478.
bool near(const std::optional<SimLatLng> &p, SimLatLng q)
{
    return p && std::abs(p->lat - q.lat) < 1e-6 && std::abs(p->lng - q.lng) < 1e-6;
}

// Holds one desktop with one simulated Icon, the order to write and the port's message. write()
// and read() use these, while table tests mostly build a new desktop and Icon per case so that
// counts such as closedWithoutRegistering() start at zero.
class Icon2013Test : public ::testing::Test {
protected:
    Icon2013Test()
    {
        // A customer with a prefilled second phone and a standing memo, for the tests that need
        // one. The sample order uses another phone, so the plain write sees neither.
        icon.customers()[u"01077776666"] = {u"공개번호", u"단골 고객"};
        order() = *test::sampleOrder(ProgramType::Icon2013);
    }

    // Refers to the order inside the request, which write() and read() overwrite. A test that
    // writes twice has to set the order again in between.
    CallPortOrder &order() { return m_request->order; }

    // Uses the fixture's ole member instead of loading the library for each call, so that a test
    // can take the library away by replacing that member.
    int write(std::int32_t regType = 2, std::int32_t hasDid = 1)
    {
        CCallPortIcon2013 port(desk, &timings);
        const int code = port.WriteOrder(ole, kGetScript, kSetScript, order(), hasDid, message, regType);
        desk.sleep(500); // Icon handles what was posted to it
        return code;
    }

    int read()
    {
        CCallPortIcon2013 port(desk, &timings);
        const int code = port.ReadOrder(ole, kGetScript, order(), message);
        // Waits after the read as well, so that checks on the map dialog and the order windows see
        // Icon after it has handled its messages.
        desk.sleep(500);
        return code;
    }

    // Reads the given order out of a fresh Icon into `out`.
    int readShown(const SimIconFields &fields, CallPortOrder &out, std::u16string &msg)
    {
        // Desktop and Icon end with the call. What a caller can check is the code, the order and
        // the message, and no state carries over between table rows.
        SimDesktop d;
        SimIcon2013 sim(d);
        sim.openFilledOrder(fields);
        CCallPortIcon2013 port(d, &timings);
        return port.ReadOrder(d.loadOleAccess(), kGetScript, out, msg);
    }

    // Leaves the coordinates alone, so via positions found after a write were read from Icon's
    // map.
    void addVia(CallPortPlace &via, std::u16string_view name, std::u16string_view address)
    {
        setFieldText(via.name, name);
        setFieldText(via.address, address);
    }

    // Comes first because icon and ole are both made from it while the members are built in this
    // order.
    SimDesktop desk;
    SimIcon2013 icon{desk};
    SpeedTimings timings = speedTimings(2);
    OleModule ole = desk.loadOleAccess();
    std::u16string message;

private:
    std::unique_ptr<CallPortRequest> m_request = test::blankRequest();
};

// Follows one cash order through the whole write: typing, the map step, registering and reading
// back. The map step is the delicate part, since handing over the app's positions changes Icon's
// address rows, and the port has to restore them before it registers.
TEST_F(Icon2013Test, WriteTypesChecksPlacesAndRegistersTheOrder)
{
    ASSERT_EQ(write(2), 0);

    ASSERT_EQ(icon.registered().size(), 1u);
    const SimIconRegistered &r = icon.registered().front();
    EXPECT_EQ(r.action, u"접수");
    // Icon's list entry has 접수창 in front of the label. The read-back drops that word, which is why
    // didLabel is 본점 below.
    EXPECT_EQ(r.fields.did, u"접수창 본점(02-1234-5678)");
    EXPECT_EQ(r.fields.phone, u"010-1234-5678");
    EXPECT_EQ(r.fields.start, u"서울 강남구 역삼동 [역삼역]");
    EXPECT_EQ(r.fields.destination, u"서울 중구 봉래동2가 [서울역]");
    EXPECT_EQ(r.fields.payment, u"현금");
    EXPECT_EQ(r.fields.fee, u"25,000");
    // Cash has no separate part to type, so the amount field stays empty and the whole 25000 comes
    // back as feeCash.
    EXPECT_EQ(r.fields.amount, u"");
    EXPECT_EQ(r.fields.memo1, u"조용히 와주세요");
    EXPECT_EQ(r.fields.memo2, u"법인 결제");
    EXPECT_FALSE(r.fields.consignment);
    // The map step took the app's positions and put Icon's row texts back.
    EXPECT_TRUE(near(r.fields.positions[0], kStartPoint));
    EXPECT_TRUE(near(r.fields.positions[1], kDestinationPoint));
    EXPECT_EQ(r.fields.startRow, u"서울 강남구 역삼동");
    EXPECT_EQ(r.fields.destinationRow, u"서울 중구 봉래동2가");
    EXPECT_FALSE(icon.mapDialog());
    EXPECT_TRUE(icon.orderWindows().empty());

    // The order now holds what Icon shows.
    const CallPortOrder &o = order();
    EXPECT_EQ(o.programType, 4);
    EXPECT_EQ(fieldText(o.didLabel), u"본점");
    EXPECT_EQ(fieldText(o.did), u"0212345678");
    EXPECT_EQ(fieldText(o.customerPhone), u"01012345678");
    EXPECT_EQ(fieldText(o.start.name), u"역삼역");
    // The address keeps the whole text shown in Icon, while the name is just the part inside the
    // brackets.
    EXPECT_EQ(fieldText(o.start.address), u"서울 강남구 역삼동 [역삼역]");
    EXPECT_NEAR(o.start.coord1, kStartPoint.lat, 1e-6);
    EXPECT_NEAR(o.destination.coord2, kDestinationPoint.lng, 1e-6);
    EXPECT_EQ(fieldText(o.fee), u"25000");
    EXPECT_EQ(fieldText(o.feeCash), u"25000");
    EXPECT_EQ(o.payKind, 1);
    EXPECT_EQ(fieldText(o.memo1), u"조용히 와주세요");
}

// All rows return 0, so regType changes the ending and not the result. 2, 3 and 4 register under
// their action, 1 closes the window, and 0 and 5 leave it open. regType 3 appears twice because
// the hold button has two captions, and the port must find it under either one.
TEST_F(Icon2013Test, FinalActionFollowsRegType)
{
    struct Case {
        std::int32_t regType;
        std::u16string action; // empty: nothing registered
        int closed;
        std::size_t openAfter;
        std::u16string holdCaption;
    };
    const std::vector<Case> cases{
        {1, u"", 1, 0, u"대기(W)"},   {2, u"접수", 0, 0, u"대기(W)"}, {3, u"대기", 0, 0, u"대기(W)"},
        {3, u"대기", 0, 0, u"추가대기(T)"}, {4, u"문의", 0, 0, u"대기(W)"}, {0, u"", 0, 1, u"대기(W)"},
        {5, u"", 0, 1, u"대기(W)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.regType);
        SimDesktop d;
        SimIcon2013 sim(d);
        // Set before the write, as the order window is opened during it and has to show this
        // caption.
        sim.setHoldCaption(c.holdCaption);
        CallPortOrder copy = order();
        CCallPortIcon2013 port(d, &timings);
        ASSERT_EQ(port.WriteOrder(d.loadOleAccess(), kGetScript, kSetScript, copy, 1, message, c.regType), 0);
        d.sleep(500);
        EXPECT_EQ(sim.registered().size(), c.action.empty() ? 0u : 1u);
        if (!c.action.empty()) {
            EXPECT_EQ(sim.registered().front().action, c.action);
        }
        EXPECT_EQ(sim.closedWithoutRegistering(), c.closed);
        EXPECT_EQ(sim.orderWindows().size(), c.openAfter);
    }
}

// The port finds Icon's fields and buttons by their captions, and each has its own code. Whichever
// is absent, nothing may be registered, and the window opened for the write is closed again where
// that is possible.
TEST_F(Icon2013Test, EachMissingAnchorEndsTheWriteWithItsCodeAndClosesTheWindow)
{
    const std::vector<std::pair<std::u16string, int>> anchors{
        {u"닫기(X)", kNoCloseButton}, {u"출발", kNoStartLabel},     {u"도착", kNoDestinationLabel},
        {u"경유", kNoViaLabel},       {u"축소", kNoShrinkButton},   {u"요금", kNoFeeLabel},
        {u"기사\n메모", kNoMemoLabel}, {u"결제", kNoPaymentLabel},  {u"확대", kNoEnlargeButton},
        {u"접수점", kNoDidStore},     {u"S", kNoSButton},           {u"탁송", kNoConsignmentButton},
        {u"대기(W)", kNoHoldButton},  {u"문의(F9)", kNoInquiryButton},
    };
    for (const auto &[caption, code] : anchors) {
        SCOPED_TRACE(std::string(caption.begin(), caption.end()));
        SimDesktop d;
        SimIcon2013 sim(d);
        sim.leaveOutOfOrderWindows(caption);
        CallPortOrder copy = order();
        CCallPortIcon2013 port(d, &timings);
        EXPECT_EQ(port.WriteOrder(d.loadOleAccess(), kGetScript, kSetScript, copy, 1, message, 2), code);
        d.sleep(500);
        // Without its close button the window cannot be closed by the port.
        EXPECT_EQ(sim.orderWindows().size(), caption == u"닫기(X)" ? 1u : 0u);
        EXPECT_TRUE(sim.registered().empty());
    }
}

// Each row spoils one thing in an order that would otherwise go through. The last rows fail in the
// map step, after the fields were filled, and must close the map dialog as well as the order
// window.
TEST_F(Icon2013Test, WriteChecksEndInTheirCodesWithTheWindowClosed)
{
    struct Case {
        const char *name;
        std::function<void(CallPortOrder &, SimIcon2013 &)> arrange;
        std::int32_t hasDid;
        int code;
        // What the user is told. The phone check names both sides, a wrong fee gives the text
        // shown, and the other rows leave it empty.
        std::u16string message;
    };
    const std::vector<Case> cases{
        {"DID not in Icon's list", [](CallPortOrder &o, SimIcon2013 &) { setFieldText(o.did, u"0299999999"); }, 1,
         kDidMissing, u""},
        {"phone given with dashes",
         [](CallPortOrder &o, SimIcon2013 &) { setFieldText(o.customerPhone, u"010-1234-5678"); }, 1, kPhone,
         u"src: 010-1234-5678, get: 01012345678"},
        {"no phone", [](CallPortOrder &o, SimIcon2013 &) { setFieldText(o.customerPhone, u""); }, 1, kPhone, u""},
        {"start Icon does not know", [](CallPortOrder &o, SimIcon2013 &) { setFieldText(o.start.name, u"없는곳"); }, 1,
         kStartNotTaken, u""},
        {"destination Icon does not know",
         [](CallPortOrder &o, SimIcon2013 &) { setFieldText(o.destination.name, u"없는곳"); }, 1,
         kDestinationNotTaken, u""},
        {"fee shown differently", [](CallPortOrder &, SimIcon2013 &s) { s.setFeeShown(u"24,000"); }, 1, kFee,
         u"24,000"},
        {"fee field left empty", [](CallPortOrder &, SimIcon2013 &s) { s.setFeeShown(u""); }, 1, kFee, u""},
        {"combined without a part", [](CallPortOrder &o, SimIcon2013 &) { o.payKind = 0; }, 1, kNoCombinedPart, u""},
        {"combined with two parts",
         [](CallPortOrder &o, SimIcon2013 &) {
             // Icon takes one part beside the cash, so 5000 deferred together with 10000 by card
             // cannot be entered. A combined order with no part at all has its own code,
             // kNoCombinedPart.
             o.payKind = 0;
             setFieldText(o.feeDeferred, u"5000");
             setFieldText(o.feeCard, u"10000");
         },
         1, kPaymentUnknown, u""},
        {"destination set script answers false",
         [](CallPortOrder &, SimIcon2013 &s) { s.refuseCallback(u"onTMapRClick4OrdPoiEnd"); }, 1,
         result::kSetScriptFailed, u""},
        {"start set script answers false",
         [](CallPortOrder &, SimIcon2013 &s) { s.refuseCallback(u"onTMapRClick4OrdPoiStart"); }, 1,
         result::kSetScriptFailed, u""},
        {"map dialog never opens", [](CallPortOrder &, SimIcon2013 &s) { s.setMapOpens(false); }, 1, kNoMapDialog,
         u""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SimDesktop d;
        SimIcon2013 sim(d);
        sim.customers()[u"01077776666"] = {u"공개번호", u""};
        CallPortOrder copy = order();
        // Comes before the port is used, because Icon's answers must be in place before the first
        // window opens.
        c.arrange(copy, sim);
        std::u16string msg;
        CCallPortIcon2013 port(d, &timings);
        EXPECT_EQ(port.WriteOrder(d.loadOleAccess(), kGetScript, kSetScript, copy, c.hasDid, msg, 2), c.code);
        d.sleep(500);
        EXPECT_EQ(msg, c.message);
        EXPECT_TRUE(sim.orderWindows().empty());
        EXPECT_FALSE(sim.mapDialog());
        EXPECT_EQ(sim.closedWithoutRegistering(), 1);
        EXPECT_TRUE(sim.registered().empty());
    }
}

// Start and destination go to the map as two scripts, start first. When Icon refuses the second,
// the first has already run and is not taken back; the write reports the failure and closes the
// window, so the half-placed order is not registered.
TEST_F(Icon2013Test, SetScriptFalseForTheDestinationLeavesTheStartAlreadySent)
{
    icon.refuseCallback(u"onTMapRClick4OrdPoiEnd");
    EXPECT_EQ(write(), result::kSetScriptFailed);
    const auto &scripts = icon.mapScripts();
    ASSERT_EQ(scripts.size(), 2u);
    // The numbers are written with six decimals including trailing zeros, latitude first. The
    // callback's name tells Icon which end of the trip the point belongs to.
    EXPECT_NE(scripts[0].find(u"new Tmapv2.LatLng(37.501100, 127.037000); external.onTMapRClick4OrdPoiStart(pt)"),
              std::u16string::npos);
    EXPECT_NE(scripts[1].find(u"external.onTMapRClick4OrdPoiEnd(pt)"), std::u16string::npos);
}

// With hasDid 1 this DID ends in kDidMissing. With 0 no list entry is chosen and the order is
// registered with an empty DID.
TEST_F(Icon2013Test, WithoutHasDidAnUnknownDidIsSkippedAndTheWriteGoesOn)
{
    setFieldText(order().did, u"0299999999");
    ASSERT_EQ(write(2, 0), 0);
    ASSERT_EQ(icon.registered().size(), 1u);
    EXPECT_EQ(icon.registered().front().fields.did, u"");
}

TEST_F(Icon2013Test, DidItemsOfAnImpossibleOrFalseLengthAreLeftOut)
{
    // Icon answers the first item's length wrongly: absurdly long, or shorter than the text
    // it then copies. The item is left out and the DID is found further down the list.
    icon.didItems() = {u"본점(02-1234-5678)", u"강남지사(02-555-1234)", u"접수창 본점(02-1234-5678)"};
    // The first value must not be used as a buffer size. The second is too small for the 16
    // characters of 본점(02-1234-5678), so a buffer sized by it would be overrun by the copy.
    for (const LResult told : {LResult{0x7FFFFFFF}, LResult{3}}) {
        SCOPED_TRACE(told);
        // Answers for entry 0 alone. Returning nullopt lets the other messages reach Icon as
        // usual, so the rest of the list keeps its true lengths.
        desk.setMessageFilter([told](SimDesktop &, const SimMessage &m) -> std::optional<LResult> {
            if (m.message == CB_GETLBTEXTLEN && m.wParam == 0)
                return told;
            return std::nullopt;
        });
        ASSERT_EQ(write(), 0) << toUtf8(message);
        EXPECT_EQ(icon.registered().back().fields.did, u"접수창 본점(02-1234-5678)");
        // The write replaced the order with what Icon shows; the second round has to start from
        // the same sample as the first.
        order() = *test::sampleOrder(ProgramType::Icon2013);
    }
}

// The number decides which entries count, and the label only chooses among those. An entry needs
// both parts to be usable, so index 0, without a label, and index 1, without a number, are passed
// over even when the text matches.
TEST_F(Icon2013Test, DidItemIsChosenByNumberThenLabel)
{
    const std::vector<std::u16string> items{u"(02-555-1234)", u"강남 콜", u"강남 콜(02-555-1234)",
                                            u"강남지사(02-555-1234)", u"본점(02-1234-5678)"};
    struct Case {
        std::u16string label;
        std::u16string did;
        int index;
    };
    // For 025551234 the entries 2 and 3 qualify. The label 강남지사 picks 3, while an unknown label or
    // one belonging to another number falls back to 2. A matching label cannot rescue a number
    // that is not in the list: the answer is -1.
    const std::vector<Case> cases{
        {u"강남지사", u"025551234", 3}, // the label decides between equal numbers
        {u"없음", u"025551234", 2},     // no label matches: the first number match
        {u"본점", u"025551234", 2},     // a label of another number does not count
        {u"", u"0212345678", 4},
        {u"", u"5551234", 2},           // part of the number is enough
        {u"", u"", 2},                  // empty DID and label match the first usable item
        {u"강남지사", u"0299999999", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.did.begin(), c.did.end()));
        EXPECT_EQ(chooseDidItem(items, c.label, c.did), c.index);
    }

    // Repeats the choice through a real write. Both entries have the same number, so taking the
    // first match would register 강남 콜.
    icon.didItems() = {u"강남 콜(02-555-1234)", u"강남지사(02-555-1234)"};
    setFieldText(order().didLabel, u"강남지사");
    setFieldText(order().did, u"025551234");
    ASSERT_EQ(write(), 0);
    EXPECT_EQ(icon.registered().front().fields.did, u"강남지사(02-555-1234)");
    EXPECT_EQ(fieldText(order().didLabel), u"강남지사");
}

// Turns the order's kind and its parts into one list entry and one amount. A combined order with a
// single part above zero becomes that part's kind: "0" deferred and 10000 by card resolves to kind
// 2 with 10000. Two parts above zero are refused.
TEST_F(Icon2013Test, PaymentResolvesToOneKindAndOnePart)
{
    struct Case {
        std::int32_t payKind;
        std::u16string deferred, mileage, card;
        int code;
        int kind;
        int combo;
        std::u16string amount;
    };
    const std::vector<Case> cases{
        {1, u"", u"", u"", 0, 1, kComboCash, u""},
        {3, u"20000", u"", u"", 0, 3, kComboDeferred, u"20000"},
        {4, u"", u"3000", u"", 0, 4, kComboMileage, u"3000"},
        {2, u"", u"", u"10000", 0, 2, kComboCard, u"10000"},
        {0, u"5000", u"", u"", 0, 3, kComboDeferred, u"5000"},
        {0, u"0", u"", u"10000", 0, 2, kComboCard, u"10000"},
        {0, u"", u"3000", u"0", 0, 4, kComboMileage, u"3000"},
        {0, u"0", u"", u"", kNoCombinedPart, 0, kComboCash, u""},
        {0, u"5000", u"3000", u"", kPaymentUnknown, 3, kComboCash, u""},
        {0, u"", u"3000", u"10000", kPaymentUnknown, 4, kComboCash, u""},
        {7, u"5000", u"", u"", 0, 7, kComboCash, u""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.payKind);
        // The braces zero the whole order, so the parts a row leaves empty are empty texts and not
        // leftover memory.
        CallPortOrder o{};
        o.payKind = c.payKind;
        setFieldText(o.feeDeferred, c.deferred);
        setFieldText(o.feeMileage, c.mileage);
        setFieldText(o.feeCard, c.card);
        const PaymentChoice p = resolvePayment(o);
        EXPECT_EQ(p.code, c.code);
        // A refused payment is not used any further, so for those rows the code is the whole
        // result and kind, entry and amount are not compared.
        if (c.code != 0)
            continue;
        EXPECT_EQ(p.payKind, c.kind);
        EXPECT_EQ(p.comboIndex, c.combo);
        EXPECT_EQ(p.amount, c.amount);
    }
}

// Choosing the card entry makes Icon open a popup, which has to be gone before the amount is
// typed. The deferred part is "0" and does not count, so the card is the only part.
TEST_F(Icon2013Test, CombinedCardPaymentClosesIconsCardPopupAndTypesTheCardPart)
{
    order().payKind = 0;
    setFieldText(order().feeDeferred, u"0");
    setFieldText(order().feeCard, u"10000");
    ASSERT_EQ(write(), 0);
    EXPECT_FALSE(icon.cardPopup());
    const SimIconFields &f = icon.registered().front().fields;
    EXPECT_EQ(f.payment, u"카드결제");
    EXPECT_EQ(f.fee, u"25,000");
    EXPECT_EQ(f.amount, u"10,000");
    // Read back: the cash part is what the card does not pay.
    EXPECT_EQ(order().payKind, 0);
    EXPECT_EQ(fieldText(order().feeCard), u"10000");
    EXPECT_EQ(fieldText(order().feeCash), u"15000");
}

// Entering the phone makes Icon fill in the known customer's second phone and second memo. The
// order's values must replace these and not be appended, whether the prefilled phone is a word or
// a real number.
TEST_F(Icon2013Test, SecondPhoneAndMemoTwoReplaceWhatTheCustomerLookupFilledIn)
{
    for (const std::u16string prefilled : {u"공개번호", u"010-9999-8888"}) {
        SCOPED_TRACE(toUtf8(prefilled));
        icon.customers()[u"01077776666"] = {prefilled, u"", u"월말 정산"};
        setFieldText(order().customerPhone, u"01077776666");
        setFieldText(order().secondPhone, u"01055554444");
        setFieldText(order().memo2, u"법인 결제");
        ASSERT_EQ(write(), 0) << toUtf8(message);
        EXPECT_EQ(icon.registered().back().fields.secondPhone, u"01055554444");
        EXPECT_EQ(icon.registered().back().fields.memo2, u"법인 결제");
        // After the write the order holds what was read back, so the next round starts again from
        // the sample. Icon itself is kept, which is why the checks above use back() and not
        // front().
        order() = *test::sampleOrder(ProgramType::Icon2013);
    }
}

// The standing memo comes first and the order's memo is added after a comma. When the order's memo
// is already part of the standing one, as 단골 is of 단골 고객, the standing memo is left as it is.
TEST_F(Icon2013Test, MemoOneJoinsTheCustomersStandingMemoOnce)
{
    setFieldText(order().customerPhone, u"01077776666");
    ASSERT_EQ(write(), 0);
    EXPECT_EQ(icon.registered().back().fields.memo1, u"단골 고객, 조용히 와주세요");

    // The first write overwrote the order with Icon's texts, including the joined memo. The fields
    // are set again so that the second write starts from known input.
    setFieldText(order().customerPhone, u"01077776666");
    setFieldText(order().start.name, u"역삼역");
    setFieldText(order().destination.name, u"서울역");
    setFieldText(order().did, u"0212345678");
    setFieldText(order().fee, u"25000");
    setFieldText(order().memo1, u"단골");
    order().payKind = 1;
    ASSERT_EQ(write(), 0);
    EXPECT_EQ(icon.registered().back().fields.memo1, u"단골 고객");
}

// The order window has a row for via 1, but further rows come from a menu that responds to a real
// mouse click. The port therefore has to move the user's cursor, and the test checks that it is
// put back at 5, 5.
TEST_F(Icon2013Test, ViasAfterTheFirstNeedTheRealClickOnIconsViaMenu)
{
    addVia(order().via1, u"강남역", u"서울 강남구 역삼동");
    addVia(order().via2, u"잠실역", u"서울 송파구 잠실동");
    const Point cursor{5, 5};
    desk.setCursorPos(cursor);
    ASSERT_EQ(write(), 0);
    const SimIconFields &f = icon.registered().front().fields;
    EXPECT_EQ(f.viaNames[0], u"강남역");
    EXPECT_EQ(f.viaNames[1], u"잠실역");
    EXPECT_EQ(f.viaAddresses[1], u"서울 송파구 잠실동");
    EXPECT_EQ(f.viaNames[2], u"");
    EXPECT_EQ(f.start, u"서울 강남구 역삼동 [역삼역] (경유)");
    EXPECT_EQ(desk.cursorPos(), cursor);
    // Read back: the start text marks the vias, so they are read with their map positions.
    EXPECT_EQ(fieldText(order().via2.name), u"잠실동 잠실역");
    EXPECT_NEAR(order().via2.coord1, 37.513294, 1e-6);
}

// A real click goes to whatever window lies under the cursor. The hook puts another process's
// window exactly over the menu just as it opens, so the port has to look at what is under the
// point before it clicks.
TEST_F(Icon2013Test, RealClickIsNotSentIntoAnotherProgramsWindow)
{
    addVia(order().via1, u"강남역", u"서울 강남구 역삼동");
    addVia(order().via2, u"잠실역", u"서울 송파구 잠실동");
    Hwnd foreign;
    icon.setViaMenuHook([&](Hwnd menu) {
        // A messenger's notice pops up over Icon's via menu.
        foreign = desk.createWindow(
            {.className = u"MessengerToast", .caption = u"새 메시지", .rect = desk.window(menu).rect, .process = 77});
    });
    // Without the click Icon adds no via row: the order is not left to go in without it.
    EXPECT_EQ(write(), kViaNotAdded);
    // The message names the via that could not be added, here number 2, so the user knows why the
    // order was closed.
    EXPECT_EQ(message, u"경유지를 추가하지 못해 오더를 닫았습니다 (경유지 2)");
    // Proves that the hook ran. Without the foreign window the loop below would pass without
    // having tested anything.
    ASSERT_TRUE(foreign);
    for (const SimMessage &m : desk.messageLog())
        EXPECT_NE(m.window, foreign);
    EXPECT_TRUE(icon.registered().empty());
    EXPECT_EQ(icon.closedWithoutRegistering(), 1);
    EXPECT_TRUE(icon.orderWindows().empty());
}

// Vias are taken in order and the entry stops at the first empty one. Via 2 on its own is left
// out, and the order is still registered.
TEST_F(Icon2013Test, ViaTwoWithoutViaOneIsNotEntered)
{
    addVia(order().via2, u"잠실역", u"서울 송파구 잠실동");
    ASSERT_EQ(write(), 0);
    const SimIconFields &f = icon.registered().front().fields;
    EXPECT_EQ(f.viaNames[0], u"");
    EXPECT_EQ(f.viaNames[1], u"");
}

TEST_F(Icon2013Test, ConsignmentIsClickedAndReadBackFromTheStartText)
{
    order().consignment = 1;
    ASSERT_EQ(write(), 0);
    EXPECT_TRUE(icon.registered().front().fields.consignment);
    EXPECT_EQ(order().consignment, 1);
}

// Tells apart a program that is not running, one that opens no order window and one with nothing
// to read. The first result must not depend on the library, so the empty desktop is used with the
// fixture's loaded one.
TEST_F(Icon2013Test, NotRunningNoNewWindowAndNoOpenOrder)
{
    SimDesktop empty;
    CallPortOrder copy = order();
    CCallPortIcon2013 absent(empty, &timings);
    EXPECT_EQ(absent.WriteOrder(ole, kGetScript, kSetScript, copy, 1, message, 2), result::kNoMainWindow);
    CCallPortIcon2013 absentRead(empty, &timings);
    EXPECT_EQ(absentRead.ReadOrder(ole, kGetScript, copy, message), result::kNoMainWindow);

    icon.setNewOrderOpens(false);
    const Point cursor{3, 4};
    desk.setCursorPos(cursor);
    // Simulated time, so the wait can be measured exactly. A slow Icon must get at least three
    // times the first timing before the write gives up, and the cursor must be where the user left
    // it.
    const std::uint64_t before = desk.tickCount();
    EXPECT_EQ(write(), result::kNoNewOrderWindow);
    EXPECT_GE(desk.tickCount() - before, 3u * static_cast<std::uint64_t>(timings[0]));
    EXPECT_EQ(desk.cursorPos(), cursor);

    // Only an empty new order window: nothing to read.
    icon.setNewOrderOpens(true);
    desk.sleep(10);
    EXPECT_EQ(read(), result::kNoOpenOrderWindow);
}

// Starts from the simulator's sample order and changes what the read tests look at: a dashed
// second phone, a memo with outer blanks, and round positions, with index 0 for the start and 1
// for the destination.
SimIconFields shownOrder()
{
    SimIconFields f = simIconSampleOrder();
    f.secondPhone = u"010-9999-8888";
    f.memo1 = u" 조용히 ";
    f.memo2 = u"법인";
    f.positions[0] = SimLatLng{37.5, 127.0};
    f.positions[1] = SimLatLng{37.55, 126.97};
    return f;
}

// Reads into an order that already holds the sample, so the changed memo, second phone and
// positions show that old values are replaced. The via stays empty because the start text carries
// no via mark.
TEST_F(Icon2013Test, ReadTakesTheOpenOrderWithMapPositions)
{
    icon.openFilledOrder(shownOrder());
    ASSERT_EQ(read(), 0);
    const CallPortOrder &o = order();
    EXPECT_EQ(o.programType, 4);
    EXPECT_EQ(o.oleAccess, 1);
    EXPECT_EQ(fieldText(o.didLabel), u"본점");
    EXPECT_EQ(fieldText(o.did), u"0212345678");
    EXPECT_EQ(fieldText(o.customerPhone), u"01012345678");
    EXPECT_EQ(fieldText(o.secondPhone), u"01099998888");
    EXPECT_EQ(fieldText(o.start.name), u"역삼역");
    EXPECT_EQ(fieldText(o.destination.address), u"서울 중구 봉래동2가 [서울역]");
    EXPECT_DOUBLE_EQ(o.start.coord1, 37.5);
    EXPECT_DOUBLE_EQ(o.start.coord2, 127.0);
    EXPECT_DOUBLE_EQ(o.destination.coord1, 37.55);
    EXPECT_EQ(fieldText(o.fee), u"25000");
    EXPECT_EQ(fieldText(o.memo1), u"조용히");
    EXPECT_EQ(fieldText(o.memo2), u"법인");
    EXPECT_EQ(fieldText(o.via1.name), u"");
    EXPECT_FALSE(icon.mapDialog());
    // The order stays open in Icon.
    EXPECT_EQ(icon.orderWindows().size(), 1u);
}

TEST_F(Icon2013Test, ReadWithoutTheAccessibilityLibraryGoesThroughThePoint)
{
    icon.openFilledOrder(shownOrder());
    // An empty module stands for a machine where the library could not be loaded. The read must
    // reach the same position by way of a screen point, and oleAccess reports 0 so that the caller
    // can tell which way was used.
    ole = OleModule{};
    ASSERT_EQ(read(), 0);
    EXPECT_EQ(order().oleAccess, 0);
    EXPECT_DOUBLE_EQ(order().destination.coord2, 126.97);
}

// The label is the text before the parentheses without 접수창 in front, and the number is the digits
// inside them. Text that does not fit this form is returned as the message with kDidUnreadable,
// while an empty field has its own code. A second phone without digits, such as 공개번호, is read as
// empty.
TEST_F(Icon2013Test, ReadDidFormatsAndSecondPhone)
{
    struct Case {
        std::u16string did;
        std::u16string second;
        int code;
        std::u16string label, number, secondRead, message;
    };
    const std::vector<Case> cases{
        {u"접수창 본점(02-1234-5678)", u"공개번호", 0, u"본점", u"0212345678", u"", u""},
        {u"강남 콜 (1588-1234) ", u"", 0, u"강남 콜", u"15881234", u"", u""},
        {u"본점 02-1234-5678", u"", kDidUnreadable, u"", u"", u"", u"본점 02-1234-5678"},
        {u"본점)02(", u"", kDidUnreadable, u"", u"", u"", u"본점)02("},
        {u"", u"", kDidMissing, u"", u"", u"", u""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.did.begin(), c.did.end()));
        SimIconFields f = shownOrder();
        f.did = c.did;
        f.secondPhone = c.second;
        auto request = test::blankRequest();
        std::u16string msg;
        EXPECT_EQ(readShown(f, request->order, msg), c.code);
        EXPECT_EQ(msg, c.message);
        EXPECT_EQ(fieldText(request->order.didLabel), c.label);
        EXPECT_EQ(fieldText(request->order.did), c.number);
        if (c.code == 0) {
            EXPECT_EQ(fieldText(request->order.secondPhone), c.secondRead);
        }
    }
}

TEST_F(Icon2013Test, ReadPaymentKindsAndAmounts)
{
    struct Case {
        std::u16string payment, fee, amount;
        int code;
        std::int32_t payKind;
        std::u16string feeCash, feeCard, feeDeferred, feeMileage, message;
    };
    // Cash is the fee less the amount: 30,000 - 10,000 leaves 20000, so the kind becomes combined.
    // With 20,000 of 20,000 deferred nothing is left, so the kind stays 3 and feeCash stays empty.
    // Mileage without an amount leaves the whole fee as cash, again combined. On a negative amount
    // the read stops after storing it, so kind and part are filled beside the error code.
    const std::vector<Case> cases{
        {u"카드결제", u"30,000", u"10,000", 0, 0, u"20000", u"10000", u"", u"", u""},
        {u"현금", u"25,000", u"", 0, 1, u"25000", u"", u"", u"", u""},
        {u"현금", u"0", u"", 0, 1, u"", u"", u"", u"", u""},
        {u"후불", u"20,000", u"20,000", 0, 3, u"", u"", u"20000", u"", u""},
        {u"마일리지", u"20,000", u"5,000", 0, 0, u"15000", u"", u"", u"5000", u""},
        {u"마일리지", u"20,000", u"", 0, 0, u"20000", u"", u"", u"", u""},
        {u"후불", u"20,000", u"-5,000", kDeferred, 3, u"", u"", u"-5000", u"", u"-5,000"},
        {u"현금", u"-1,000", u"", kFee, 1, u"", u"", u"", u"", u"-1,000"},
        {u"현금", u"", u"", kFeeEmpty, 1, u"", u"", u"", u"", u""},
        {u"", u"25,000", u"", kPaymentEmpty, 0, u"", u"", u"", u"", u""},
        {u"기타", u"25,000", u"", kPaymentUnknown, 0, u"", u"", u"", u"", u"기타"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.fee.begin(), c.fee.end()));
        SimIconFields f = shownOrder();
        f.payment = c.payment;
        f.fee = c.fee;
        f.amount = c.amount;
        auto request = test::blankRequest();
        std::u16string msg;
        EXPECT_EQ(readShown(f, request->order, msg), c.code);
        const CallPortOrder &o = request->order;
        EXPECT_EQ(msg, c.message);
        EXPECT_EQ(o.payKind, c.payKind);
        EXPECT_EQ(fieldText(o.feeCash), c.feeCash);
        EXPECT_EQ(fieldText(o.feeCard), c.feeCard);
        EXPECT_EQ(fieldText(o.feeDeferred), c.feeDeferred);
        EXPECT_EQ(fieldText(o.feeMileage), c.feeMileage);
    }
}

// The via rows are filled in both runs, and the mark in the start text decides whether they count.
// Via 3 has an address but no name and is left out; via 2 has a name but no address and uses its
// name for both.
TEST_F(Icon2013Test, ReadTakesViasOnlyWhenTheStartMarksThem)
{
    for (const bool marked : {true, false}) {
        SCOPED_TRACE(marked);
        SimIconFields f = shownOrder();
        f.start = marked ? u"서울 강남구 역삼동 [역삼역] (경유) (탁송)" : u"서울 강남구 역삼동 [역삼역]";
        f.viaNames = {u"강남역", u"잠실역", u""};
        f.viaAddresses = {u"서울 강남구 역삼동 【테헤란로 156】", u"", u"서울 마포구"};
        // The vias follow start and destination in the array, so index 2 belongs to via 1 and
        // index 3 to via 2.
        f.positions[2] = SimLatLng{37.49, 127.02};
        f.positions[3] = SimLatLng{37.51, 127.10};
        auto request = test::blankRequest();
        std::u16string msg;
        ASSERT_EQ(readShown(f, request->order, msg), 0);
        const CallPortOrder &o = request->order;
        if (marked) {
            // The address is cut at 【 before its last word is put in front of the name.
            EXPECT_EQ(fieldText(o.via1.name), u"역삼동 강남역");
            EXPECT_EQ(fieldText(o.via1.address), u"서울 강남구 역삼동 【테헤란로 156】");
            EXPECT_EQ(fieldText(o.via2.name), u"잠실역");
            EXPECT_EQ(fieldText(o.via2.address), u"잠실역");
            EXPECT_EQ(fieldText(o.via3.name), u"");
            EXPECT_DOUBLE_EQ(o.via1.coord1, 37.49);
            EXPECT_DOUBLE_EQ(o.via2.coord2, 127.10);
            EXPECT_EQ(o.consignment, 1);
        } else {
            EXPECT_EQ(fieldText(o.via1.name), u"");
            EXPECT_EQ(o.via1.coord1, 0.0);
            EXPECT_EQ(o.consignment, 0);
        }
    }
}

// Runs a read through the shared memory block, as a caller would: runJob finds the port by
// programType 4 and writes the results back into the block. The local request is not updated, so
// the checks read the block again. The request must be in the block before runJob starts.
TEST(Icon2013Job, RegisteredSimulatedProgramRunsTheWholeJob)
{
    SimDesktop desk;
    addSimPrograms(desk, "icon2013_open_order");
    test::ShmBlock block;
    auto r = test::blankRequest();
    r->mode = 1;
    r->speed = 3;
    r->order.programType = 4;
    setFieldText(r->getScript, kGetScript);
    block.write(*r);
    ASSERT_EQ(runJob(block.name16(), desk, desk.loadOleAccess()), JobOutcome::Done);
    const CallPortRequest after = block.read();
    EXPECT_EQ(after.jobState, 2);
    EXPECT_EQ(after.resultCode, 0);
    EXPECT_EQ(fieldText(after.order.customerPhone), u"01012345678");
    EXPECT_NEAR(after.order.start.coord1, 37.500622, 1e-6);
}

} // namespace
} // namespace tavlin::bridge
