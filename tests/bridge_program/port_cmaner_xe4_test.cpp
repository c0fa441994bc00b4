// The Callmaner XE4 port against the simulated Callmaner XE4: both roads, every check of
// the write, the mileage box and the consignment notice, and the two map pages.
#include "bridge_test_support.h"
#include "ports/call_port_text.h"
#include "sample_order.h"
#include "startup/call_port_job.h"
#include "ports/port_cmaner_xe4.h"
#include "sim_programs/sim_cmaner_xe4.h"
#include "sim_programs/sim_programs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace tavlin::bridge {
namespace {

using namespace cmaner_xe4;

// Both directions take this script: WriteOrder ends by reading the positions back out of
// Callmaner's map, so it needs the same script as ReadOrder. The Icon port gets a set script in
// the next argument; here the tests pass an empty text there.
constexpr std::u16string_view kGetScript = test::kCmanerGetScript;

// Gives each test its own simulated desktop with one Callmaner on it and a sample order to write.
// Tests that walk a table build a second SimDesktop and SimCmanerXE4 per case instead, so that
// registered orders, closed windows and changed settings of one case cannot leak into the next.
class CmanerXE4Test : public ::testing::Test {
protected:
    // m_request is declared last but is already built when this body runs, so order() can be
    // assigned here. The sample replaces the whole order of the blank request.
    CmanerXE4Test() { order() = *test::sampleOrder(ProgramType::CManerXE4); }

    // A reference into the request, not a copy: write() changes the order in place, and the checks
    // after it look at the values that were read back.
    CallPortOrder &order() { return m_request->order; }

    // The order goes in and comes out. After a successful write it holds what Callmaner shows, no
    // longer what the test put in, so a test that wants to use the sample several times passes a
    // copy. A new port is made for each call.
    int writeTo(SimDesktop &d, CallPortOrder &o, std::u16string &msg, std::int32_t regType = 2,
                std::int32_t hasDid = 1)
    {
        CCallPortCManerXE4 port(d, &timings);
        // The code is kept and returned after the wait below. A caller that looks at registered()
        // or orderWindows() then sees the state after the posted messages, not the one at the
        // moment WriteOrder came back.
        const int code = port.WriteOrder(d.loadOleAccess(), kGetScript, u"", o, hasDid, msg, regType);
        d.sleep(500); // Callmaner handles what was posted to it
        return code;
    }
    // Works on the fixture's own desk and order; the port's text is left in message, where a
    // failed ASSERT can print it.
    int write(std::int32_t regType = 2, std::int32_t hasDid = 1)
    {
        return writeTo(desk, order(), message, regType, hasDid);
    }

    // Opens an order holding the given fields in a new Callmaner and reads it into out. The keep
    // argument only chooses the desktop: the simulated program is local and ends with the call
    // either way, so tests check out and msg, not the window.
    int readShown(const SimCmanerFields &fields, CallPortOrder &out, std::u16string &msg, SimDesktop *keep = nullptr)
    {
        SimDesktop local;
        SimDesktop &d = keep ? *keep : local;
        SimCmanerXE4 sim(d);
        sim.openFilledOrder(fields);
        CCallPortCManerXE4 port(d, &timings);
        return port.ReadOrder(d.loadOleAccess(), kGetScript, out, msg);
    }

    // Sets the two texts and leaves the place's coordinates alone. The via positions checked after
    // a write therefore come from the read-back and not from here.
    void addVia(CallPortPlace &via, std::u16string_view name, std::u16string_view address)
    {
        setFieldText(via.name, name);
        setFieldText(via.address, address);
    }

    // Must stay in front of cmaner, which is built on it: members are built in the order of
    // declaration and destroyed in reverse.
    SimDesktop desk;
    SimCmanerXE4 cmaner{desk};
    // The ports get its address, so it has to outlive them. They are locals of the helpers and
    // tests, which end before the fixture does.
    SpeedTimings timings = speedTimings(2);
    std::u16string message;

private:
    std::unique_ptr<CallPortRequest> m_request = test::blankRequest();
};

// Follows one cash order through typing, registering and reading back. Callmaner shows values in
// its own form and the port turns them into plain digits again: the phone typed as 01012345678
// appears as 010-1234-5678, and the fee appears as 25,000 and comes back as 25000.
TEST_F(CmanerXE4Test, WriteTypesChecksAndRegistersTheOrder)
{
    ASSERT_EQ(write(2), 0);
    // An ASSERT, because front() on an empty vector is undefined; the test has to stop here when
    // nothing was registered.
    ASSERT_EQ(cmaner.registered().size(), 1u);
    const SimCmanerRegistered &r = cmaner.registered().front();
    EXPECT_EQ(r.action, u"접수");
    EXPECT_EQ(r.fields.didShown, u"본점 [02-1234-5678]");
    EXPECT_EQ(r.fields.phone, u"010-1234-5678");
    EXPECT_EQ(r.fields.start, u"서울 강남구 역삼동 [역삼역]");
    EXPECT_EQ(r.fields.destination, u"서울 중구 봉래동2가 [서울역]");
    EXPECT_EQ(r.fields.payment, u"현금"); // cash leaves Callmaner's payment field as it was
    EXPECT_EQ(r.fields.fee, u"25,000");
    EXPECT_EQ(r.fields.memo1, u"조용히 와주세요");
    EXPECT_EQ(r.fields.memo2, u"법인 결제");
    EXPECT_TRUE(cmaner.orderWindows().empty());
    EXPECT_TRUE(cmaner.mapWindows().empty());

    // Read back, positions from the consultation map.
    const CallPortOrder &o = order();
    EXPECT_EQ(o.programType, 3);
    EXPECT_EQ(fieldText(o.didLabel), u"본점");
    EXPECT_EQ(fieldText(o.did), u"0212345678");
    EXPECT_EQ(fieldText(o.start.name), u"역삼역");
    EXPECT_NEAR(o.start.coord1, 37.500622, 1e-6);
    EXPECT_NEAR(o.destination.coord2, 126.972559, 1e-6);
    // Kind 1 puts the whole fee of 25000 into the cash part and writes a "0", not an empty text,
    // into the deferred part.
    EXPECT_EQ(o.payKind, 1);
    EXPECT_EQ(fieldText(o.feeCash), u"25000");
    EXPECT_EQ(fieldText(o.feeDeferred), u"0");
}

// The write itself succeeds with 0 for all six values; regType only decides how it ends. 2, 3 and
// 4 press the button of the named action, 1 closes the window without registering, and 0 and 6,
// which name no action, leave the order open in Callmaner.
TEST_F(CmanerXE4Test, FinalActionFollowsRegType)
{
    struct Case {
        std::int32_t regType;
        // An empty action means that no order may be registered, so the table needs no separate
        // expected count.
        std::u16string action;
        int closed;
        std::size_t openAfter;
    };
    const std::vector<Case> cases{{1, u"", 1, 0},     {2, u"접수", 0, 0}, {3, u"대기", 0, 0},
                                  {4, u"문의", 0, 0}, {0, u"", 0, 1},     {6, u"", 0, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.regType);
        SimDesktop d;
        SimCmanerXE4 sim(d);
        // Each case needs the untouched sample, and the write overwrites the order it is given.
        CallPortOrder copy = order();
        std::u16string msg;
        ASSERT_EQ(writeTo(d, copy, msg, c.regType), 0);
        EXPECT_EQ(sim.registered().size(), c.action.empty() ? 0u : 1u);
        if (!c.action.empty()) {
            EXPECT_EQ(sim.registered().front().action, c.action);
        }
        EXPECT_EQ(sim.closedWithoutRegistering(), c.closed);
        EXPECT_EQ(sim.orderWindows().size(), c.openAfter);
    }
}

// The simulated main window carries this caption instead of its default one. A port that knew a
// single caption would stop at result::kNoMainWindow and register nothing.
TEST_F(CmanerXE4Test, MainWindowUnderItsOtherCaptionIsFound)
{
    SimDesktop d;
    SimCmanerXE4 sim(d, u"CALLMANER XE Ⅰ");
    CallPortOrder copy = order();
    std::u16string msg;
    EXPECT_EQ(writeTo(d, copy, msg), 0);
    EXPECT_EQ(sim.registered().size(), 1u);
}

// The port finds its fields by the texts around them. Each case takes one such text out of the
// order window and expects the code for it, with the half-filled window closed by the port and not
// left on the user's screen.
TEST_F(CmanerXE4Test, EachMissingAnchorEndsTheWriteWithItsCodeAndClosesTheWindow)
{
    // Two entries share kNoMemoLabel: the memo fields need both texts, and the absence of either
    // one ends the write with the same code.
    const std::vector<std::pair<std::u16string, int>> anchors{
        {u"TcxComboBox", kNoCallerLabel},      {u"출발", kNoStartLabel},     {u"도착", kNoDestinationLabel},
        {u"수수료", kNoFeeLabel},              {u"후불", kNoDeferredLabel},  {u"탁송", kNoConsignmentLabel},
        {u"적요① ( 기사에게 보임 )", kNoMemoLabel}, {u"전체적립", kNoMemoLabel}, {u"대기(F10)", kNoHoldButton},
        {u"문의(F12)", kNoInquiryButton},
    };
    for (const auto &[anchor, code] : anchors) {
        SCOPED_TRACE(std::string(anchor.begin(), anchor.end()));
        SimDesktop d;
        SimCmanerXE4 sim(d);
        sim.leaveOutOfOrderWindows(anchor);
        CallPortOrder copy = order();
        std::u16string msg;
        EXPECT_EQ(writeTo(d, copy, msg), code);
        EXPECT_TRUE(sim.orderWindows().empty());
        EXPECT_EQ(sim.closedWithoutRegistering(), 1);
    }
}

// Each case spoils one thing, either in the order or in what Callmaner shows, and leaves the rest
// as in the successful write. The code therefore names the check that caught it. Whatever the
// check, the window is closed once and nothing is registered.
TEST_F(CmanerXE4Test, WriteChecksEndInTheirCodesWithTheWindowClosed)
{
    struct Case {
        const char *name;
        std::function<void(CallPortOrder &, SimCmanerXE4 &)> arrange;
        int code;
        // The text differs by check: DID and customer phone give "src: ..., get: ...", a wrong
        // amount gives the text shown, and the others leave it empty. For the unknown DID the part
        // after "get:" is empty because Callmaner took no entry.
        std::u16string message;
    };
    const std::vector<Case> cases{
        {"DID not in Callmaner's list",
         [](CallPortOrder &o, SimCmanerXE4 &) { setFieldText(o.did, u"0299999999"); }, kDid,
         u"src: 0299999999, get: "},
        {"card payment", [](CallPortOrder &o, SimCmanerXE4 &) { o.payKind = 2; },
         kPaymentNotWritable, u""},
        {"combined with a card part",
         [](CallPortOrder &o, SimCmanerXE4 &) {
             // The parts add up to the fee, 15000 + 10000 = 25000, so the sum is no reason to
             // refuse. The card part is: a combined order of mileage and deferred goes through in
             // another test.
             o.payKind = 0;
             setFieldText(o.feeDeferred, u"15000");
             setFieldText(o.feeCard, u"10000");
         },
         kPaymentNotWritable, u""},
        {"start Callmaner does not know",
         [](CallPortOrder &o, SimCmanerXE4 &) { setFieldText(o.start.name, u"없는곳"); },
         kStartNotTaken, u""},
        {"destination Callmaner does not know",
         [](CallPortOrder &o, SimCmanerXE4 &) { setFieldText(o.destination.name, u"없는곳"); },
         kDestinationNotTaken, u""},
        {"payment text not taken",
         [](CallPortOrder &o, SimCmanerXE4 &s) {
             // Needs a kind other than cash, because for cash the payment field is left as it was.
             // Kind 3 should show 후불, so the 현금 shown instead is a mismatch.
             o.payKind = 3;
             s.showInstead(SimCmanerEcho::Payment, u"현금");
         },
         kPayment, u""},
        {"fee shown differently",
         [](CallPortOrder &, SimCmanerXE4 &s) { s.showInstead(SimCmanerEcho::Fee, u"24,000"); },
         kFee, u"24,000"},
        {"fee field left empty",
         [](CallPortOrder &, SimCmanerXE4 &s) { s.showInstead(SimCmanerEcho::Fee, u""); }, kFee,
         u""},
        {"another phone shown",
         [](CallPortOrder &, SimCmanerXE4 &s) { s.showInstead(SimCmanerEcho::Phone, u"01099998888"); }, kPhone,
         u"src: 01012345678, get: 010-9999-8888"},
        {"deferred shown differently",
         [](CallPortOrder &o, SimCmanerXE4 &s) {
             o.payKind = 0;
             setFieldText(o.feeDeferred, u"25000");
             s.showInstead(SimCmanerEcho::Deferred, u"24,000");
         },
         kDeferred, u"24,000"},
        {"deferred field left empty",
         [](CallPortOrder &o, SimCmanerXE4 &s) {
             o.payKind = 0;
             setFieldText(o.feeDeferred, u"25000");
             s.showInstead(SimCmanerEcho::Deferred, u"");
         },
         kDeferred, u""},
        {"mileage shown differently",
         [](CallPortOrder &o, SimCmanerXE4 &s) {
             // 5000 mileage and 20000 deferred make up the fee of 25000. Only the mileage is shown
             // wrongly, so kMileage proves that this part has a check of its own.
             o.payKind = 0;
             setFieldText(o.feeMileage, u"5000");
             setFieldText(o.feeDeferred, u"20000");
             s.showInstead(SimCmanerEcho::Mileage, u"4,000");
         },
         kMileage, u"4,000"},
        {"second phone not shown",
         [](CallPortOrder &o, SimCmanerXE4 &s) {
             setFieldText(o.secondPhone, u"01055554444");
             s.showInstead(SimCmanerEcho::SecondPhone, u"01011112222");
         },
         kSecondPhone, u""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SimDesktop d;
        SimCmanerXE4 sim(d);
        CallPortOrder copy = order();
        // Runs before the write, because the order must be complete and the simulated answer set
        // before the port opens a window and types into it.
        c.arrange(copy, sim);
        std::u16string msg;
        EXPECT_EQ(writeTo(d, copy, msg), c.code);
        EXPECT_EQ(msg, c.message);
        EXPECT_TRUE(sim.orderWindows().empty());
        EXPECT_EQ(sim.closedWithoutRegistering(), 1);
        EXPECT_TRUE(sim.registered().empty());
    }
}

// The same DID ends in kDid when hasDid is 1. With 0 the mismatch is accepted and the order is
// registered with an empty DID field.
TEST_F(CmanerXE4Test, WithoutHasDidTheDidIsTypedButNotChecked)
{
    setFieldText(order().did, u"0299999999"); // not in Callmaner's list
    ASSERT_EQ(write(2, 0), 0) << toUtf8(message);
    ASSERT_EQ(cmaner.registered().size(), 1u);
    EXPECT_EQ(cmaner.registered().front().fields.didShown, u"");
}

// Pins the order of the steps. The DID and the phone reach Callmaner before the payment kind is
// looked at, so a refused card order has already touched the window. The log of WM_SETTEXT
// messages shows it: first the DID, then the phone.
TEST_F(CmanerXE4Test, CardPaymentIsRefusedOnlyAfterDidAndPhoneWereTyped)
{
    order().payKind = 2;
    EXPECT_EQ(write(), kPaymentNotWritable);
    std::vector<std::u16string> typed;
    for (const SimMessage &m : desk.messageLog()) {
        if (m.message == WM_SETTEXT)
            typed.push_back(m.text);
    }
    ASSERT_GE(typed.size(), 2u);
    EXPECT_EQ(typed[0], u"0212345678");
    EXPECT_EQ(typed[1], u"01012345678");
}

// Puts both interruptions into one write. The missing mileage setting makes Callmaner put up a box
// when mileage is used, and consignment brings a notice. The port has to get past both, or the
// fields after them stay untyped. The parts are 5000 + 20000 = 25000.
TEST_F(CmanerXE4Test, CombinedMileageAndDeferredGetPastTheMileageBoxAndTheConsignmentNotice)
{
    cmaner.setMileageSettingMissing(true);
    order().payKind = 0;
    order().consignment = 1;
    setFieldText(order().feeMileage, u"5000");
    setFieldText(order().feeDeferred, u"20000");
    ASSERT_EQ(write(), 0);
    EXPECT_FALSE(cmaner.mileageBox());
    ASSERT_EQ(cmaner.registered().size(), 1u);
    const SimCmanerFields &f = cmaner.registered().front().fields;
    EXPECT_EQ(f.payment, u"복합");
    EXPECT_EQ(f.mileage, u"5,000");
    EXPECT_EQ(f.deferred, u"20,000");
    EXPECT_TRUE(f.consignment);
    // Callmaner appends the consignment mark to the start text. The read takes consignment from
    // that mark, which is how it comes back as 1 below.
    EXPECT_EQ(f.start, u"서울 강남구 역삼동 [역삼역] (탁송)");
    // Read back by the combined kind: amounts as Callmaner shows them.
    EXPECT_EQ(order().payKind, 0);
    EXPECT_EQ(fieldText(order().feeMileage), u"5000");
    EXPECT_EQ(fieldText(order().feeDeferred), u"20000");
    EXPECT_EQ(order().consignment, 1);
}

// Kind 2 is absent because a card payment is refused before any text is chosen.
TEST_F(CmanerXE4Test, PaymentKindsAreWrittenAsCallmanersTexts)
{
    const std::vector<std::pair<std::int32_t, std::u16string>> kinds{
        {0, u"복합"}, {1, u"현금"}, {3, u"후불"}, {4, u"후불(마일)"}};
    for (const auto &[kind, text] : kinds) {
        SCOPED_TRACE(kind);
        SimDesktop d;
        SimCmanerXE4 sim(d);
        CallPortOrder copy = order();
        copy.payKind = kind;
        // Only the combined kind is given a part, here the whole fee of 25000 as deferred; the
        // other kinds are written from the fee alone.
        if (kind == 0)
            setFieldText(copy.feeDeferred, u"25000");
        std::u16string msg;
        ASSERT_EQ(writeTo(d, copy, msg), 0);
        EXPECT_EQ(sim.registered().front().fields.payment, text);
    }
}

// A customer's standing memo is kept and the order's memo follows it after a comma. The second
// half covers a memo already contained in the standing one: 단골 is part of 단골 고객, so nothing is
// added.
TEST_F(CmanerXE4Test, MemoOneJoinsTheCustomersStandingMemoOnce)
{
    cmaner.customers()[u"01012345678"] = {u"", u"단골 고객"};
    ASSERT_EQ(write(), 0);
    EXPECT_EQ(cmaner.registered().back().fields.memo1, u"단골 고객, 조용히 와주세요");

    SimDesktop d;
    SimCmanerXE4 sim(d);
    sim.customers()[u"01012345678"] = {u"", u"단골 고객"};
    // order() now holds the first write's read-back, including the joined memo. memo1 must be set
    // again, or the second write would start from the joined text.
    CallPortOrder copy = order();
    setFieldText(copy.memo1, u"단골");
    std::u16string msg;
    ASSERT_EQ(writeTo(d, copy, msg), 0);
    EXPECT_EQ(sim.registered().back().fields.memo1, u"단골 고객");
}

// The blank in 강남 역 is dropped when typed. On the way back the last word of the address is put in
// front of the name, so the via written as 강남역 is read as 역삼동 강남역.
TEST_F(CmanerXE4Test, ViasAreTypedWithoutBlanksAndOnlyAfterViaOne)
{
    addVia(order().via1, u"강남 역", u"서울 강남구 역삼동");
    addVia(order().via2, u"잠실역", u"서울 송파구 잠실동");
    ASSERT_EQ(write(), 0);
    const SimCmanerFields &f = cmaner.registered().front().fields;
    EXPECT_EQ(f.viaNames[0], u"강남역");
    EXPECT_EQ(f.viaNames[1], u"잠실역");
    EXPECT_EQ(f.viaNames[2], u"");
    EXPECT_EQ(f.start, u"서울 강남구 역삼동 [역삼역] (경유)");
    // Read back: vias with the via map's "(lat:..,lng:..)" positions.
    EXPECT_EQ(fieldText(order().via1.name), u"역삼동 강남역");
    EXPECT_NEAR(order().via1.coord1, 37.497942, 1e-6);
    EXPECT_NEAR(order().via2.coord2, 127.100204, 1e-6);
    EXPECT_TRUE(cmaner.mapWindows().empty());

    SimDesktop d;
    SimCmanerXE4 sim(d);
    CallPortOrder copy = order();
    // An all-zero place has an empty name, which makes via 2 the first one filled. The texts set
    // below replace what the first write read back. Via 2 is then left out, and the order is still
    // registered without it.
    std::memset(&copy.via1, 0, sizeof copy.via1);
    addVia(copy.via2, u"잠실역", u"서울 송파구 잠실동");
    setFieldText(copy.did, u"0212345678");
    setFieldText(copy.customerPhone, u"01012345678");
    setFieldText(copy.fee, u"25000");
    setFieldText(copy.start.name, u"역삼역");
    setFieldText(copy.destination.name, u"서울역");
    std::u16string msg;
    ASSERT_EQ(writeTo(d, copy, msg), 0);
    EXPECT_EQ(sim.registered().front().fields.viaNames[1], u"");
}

// Separates the three ways of finding no window. An empty desktop gives kNoMainWindow in both
// directions. A running Callmaner that opens no order window gives kNoNewOrderWindow to a write,
// and since that leaves none open, the read after it ends in kNoOpenOrderWindow.
TEST_F(CmanerXE4Test, NotRunningAndNothingToRead)
{
    SimDesktop empty;
    CallPortOrder copy = order();
    std::u16string msg;
    CCallPortCManerXE4 absent(empty, &timings);
    EXPECT_EQ(absent.WriteOrder(empty.loadOleAccess(), kGetScript, u"", copy, 1, msg, 2), result::kNoMainWindow);
    CCallPortCManerXE4 absentRead(empty, &timings);
    EXPECT_EQ(absentRead.ReadOrder(empty.loadOleAccess(), kGetScript, copy, msg), result::kNoMainWindow);

    cmaner.setNewOrderOpens(false);
    EXPECT_EQ(write(), result::kNoNewOrderWindow);
    CCallPortCManerXE4 reader(desk, &timings);
    EXPECT_EQ(reader.ReadOrder(desk.loadOleAccess(), kGetScript, copy, msg), result::kNoOpenOrderWindow);
}

// An order as Callmaner displays it. The second phone carries outer blanks and dashes that the
// read must strip. positions[0] is the start and positions[1] the destination; latitude and
// longitude are far apart, so swapped values would show.
SimCmanerFields shownOrder()
{
    SimCmanerFields f;
    f.didShown = u"본점 [02-1234-5678]";
    f.phone = u"010-1234-5678";
    f.secondPhone = u" 010-9999-8888 ";
    f.start = u"서울 강남구 역삼동 [역삼역]";
    f.destination = u"서울 중구 봉래동2가 [서울역]";
    f.payment = u"현금";
    f.fee = u"25,000";
    f.memo1 = u"조용히";
    f.positions[0] = SimLatLng{37.5, 127.0};
    f.positions[1] = SimLatLng{37.55, 126.97};
    return f;
}

// Reads into an order that already holds the sample. The shorter memo and the round coordinates
// differ from it, so they prove that the read replaced the old values.
TEST_F(CmanerXE4Test, ReadTakesTheOpenOrder)
{
    SimDesktop d;
    ASSERT_EQ(readShown(shownOrder(), order(), message, &d), 0);
    const CallPortOrder &o = order();
    EXPECT_EQ(o.programType, 3);
    EXPECT_EQ(o.oleAccess, 1);
    EXPECT_EQ(fieldText(o.customerPhone), u"01012345678");
    EXPECT_EQ(fieldText(o.secondPhone), u"01099998888");
    EXPECT_EQ(fieldText(o.start.name), u"역삼역");
    EXPECT_DOUBLE_EQ(o.start.coord1, 37.5);
    EXPECT_DOUBLE_EQ(o.destination.coord2, 126.97);
    EXPECT_EQ(fieldText(o.memo1), u"조용히");
    EXPECT_EQ(o.consignment, 0);
}

// The label is the trimmed text before "[" and the number is the digits between the brackets.
// Without brackets, or with "]" before "[", the read ends in kDid, reports the shown text and
// leaves label and number empty. An empty field gives the same code with an empty message.
TEST_F(CmanerXE4Test, ReadDidFormats)
{
    struct Case {
        std::u16string shown;
        int code;
        std::u16string label, did, message;
    };
    const std::vector<Case> cases{
        {u"본점 [02-1234-5678]", 0, u"본점", u"0212345678", u""},
        {u" 강남 지사[1588-1234] ", 0, u"강남 지사", u"15881234", u""},
        {u"본점 02-1234-5678", kDid, u"", u"", u"본점 02-1234-5678"},
        {u"본점 ]0212345678[", kDid, u"", u"", u"본점 ]0212345678["},
        {u"", kDid, u"", u"", u""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.shown.begin(), c.shown.end()));
        SimCmanerFields f = shownOrder();
        f.didShown = c.shown;
        auto request = test::blankRequest();
        std::u16string msg;
        EXPECT_EQ(readShown(f, request->order, msg), c.code);
        EXPECT_EQ(msg, c.message);
        EXPECT_EQ(fieldText(request->order.didLabel), c.label);
        EXPECT_EQ(fieldText(request->order.did), c.did);
    }
}

TEST_F(CmanerXE4Test, ReadPaymentKindsAndAmounts)
{
    struct Case {
        std::u16string payment, fee, cash, deferred, mileage, card;
        int code;
        std::int32_t payKind;
        std::u16string feeCash, feeDeferred, feeMileage, feeCard, message;
    };
    // A single kind puts the whole fee into its own part and "0" into the other two, with the card
    // part empty; 법인 is read like 후불. The combined kind takes the four fields as shown and does
    // not compare them with the fee: a card part of 10,000 alone passes with a fee of 25,000. A
    // negative part is stored first and refused afterwards, so feeCash holds "-1" beside kCash.
    const std::vector<Case> cases{
        {u"현금", u"25,000", u"", u"", u"", u"", 0, 1, u"25000", u"0", u"0", u"", u""},
        {u"후불", u"25,000", u"", u"", u"", u"", 0, 3, u"0", u"25000", u"0", u"", u""},
        {u"후불(마일)", u"25,000", u"", u"", u"", u"", 0, 4, u"0", u"0", u"25000", u"", u""},
        {u"복합", u"25,000", u"5,000", u"15,000", u"5,000", u"", 0, 0, u"5000", u"15000", u"5000", u"", u""},
        {u"복합", u"25,000", u"", u"", u"", u"10,000", 0, 0, u"", u"", u"", u"10000", u""},
        {u"법인", u"25,000", u"", u"", u"", u"", 0, 3, u"0", u"25000", u"0", u"", u""},
        {u"현금", u"-5,000", u"", u"", u"", u"", kFee, 1, u"", u"", u"", u"", u"-5,000"},
        {u"복합", u"25,000", u"-1", u"", u"", u"", kCash, 0, u"-1", u"", u"", u"", u"-1"},
        {u"복합", u"25,000", u"", u"", u"", u"-3,000", kCard, 0, u"", u"", u"", u"-3000", u"-3,000"},
        {u"현금", u"", u"", u"", u"", u"", kFee, 1, u"", u"", u"", u"", u""},
        {u"", u"25,000", u"", u"", u"", u"", kPayment, 0, u"", u"", u"", u"", u""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.payment.begin(), c.payment.end()) + " " + std::string(c.fee.begin(), c.fee.end()));
        SimCmanerFields f = shownOrder();
        f.payment = c.payment;
        f.fee = c.fee;
        f.cash = c.cash;
        f.deferred = c.deferred;
        f.mileage = c.mileage;
        f.card = c.card;
        auto request = test::blankRequest();
        std::u16string msg;
        EXPECT_EQ(readShown(f, request->order, msg), c.code);
        const CallPortOrder &o = request->order;
        EXPECT_EQ(msg, c.message);
        EXPECT_EQ(o.payKind, c.payKind);
        EXPECT_EQ(fieldText(o.feeCash), c.feeCash);
        EXPECT_EQ(fieldText(o.feeDeferred), c.feeDeferred);
        EXPECT_EQ(fieldText(o.feeMileage), c.feeMileage);
        EXPECT_EQ(fieldText(o.feeCard), c.feeCard);
    }
}

// The vias are filled in both runs, so the mark (경유) in the start text alone decides whether they
// are read. A via without an address, like 잠실역, gets its name as the address too.
TEST_F(CmanerXE4Test, ReadTakesViasOnlyWhenTheStartMarksThem)
{
    for (const bool marked : {true, false}) {
        SCOPED_TRACE(marked);
        SimDesktop d;
        SimCmanerFields f = shownOrder();
        f.start = marked ? u"서울 강남구 역삼동 [역삼역] (경유) (탁송)" : u"서울 강남구 역삼동 [역삼역]";
        f.viaNames = {u"강남역", u"잠실역", u"신촌역"};
        f.viaAddresses = {u"서울 강남구 역삼동", u"", u"서울 서대문구 창천동"};
        // Vias follow start and destination in this array, so index 2 is via 1 and index 3 is via
        // 2. Via 3 is left without a position on purpose.
        f.positions[2] = SimLatLng{37.5, 127.0};
        f.positions[3] = SimLatLng{37.51, 127.1};
        auto request = test::blankRequest();
        std::u16string msg;
        ASSERT_EQ(readShown(f, request->order, msg, &d), 0);
        const CallPortOrder &o = request->order;
        if (marked) {
            EXPECT_EQ(fieldText(o.via1.name), u"역삼동 강남역");
            EXPECT_EQ(fieldText(o.via2.name), u"잠실역");
            EXPECT_EQ(fieldText(o.via2.address), u"잠실역");
            EXPECT_EQ(fieldText(o.via3.name), u"창천동 신촌역");
            // The via map answers "(lat:37.5,lng:127.0)".
            EXPECT_DOUBLE_EQ(o.via1.coord1, 37.5);
            EXPECT_DOUBLE_EQ(o.via1.coord2, 127.0);
            EXPECT_DOUBLE_EQ(o.via2.coord2, 127.1);
            // Via 3's map gives no position: the read still succeeds without it.
            EXPECT_EQ(o.via3.coord1, 0.0);
            EXPECT_EQ(o.consignment, 1);
        } else {
            EXPECT_EQ(fieldText(o.via1.name), u"");
            EXPECT_EQ(o.via1.coord1, 0.0);
            EXPECT_EQ(o.consignment, 0);
        }
    }
}

// Runs the read through the real entry: the request is written into shared memory, runJob picks
// the port by programType 3, and the results come back through the same block. The local request r
// stays as it was sent, so the checks use a fresh copy read from the block.
TEST(CmanerXE4Job, RegisteredSimulatedProgramRunsTheWholeJob)
{
    SimDesktop desk;
    addSimPrograms(desk, "cmaner_xe4_open_order");
    test::ShmBlock block;
    auto r = test::blankRequest();
    r->mode = 1;
    r->order.programType = 3;
    setFieldText(r->getScript, kGetScript);
    block.write(*r);
    ASSERT_EQ(runJob(block.name16(), desk, desk.loadOleAccess()), JobOutcome::Done);
    const CallPortRequest after = block.read();
    EXPECT_EQ(after.jobState, 2);
    EXPECT_EQ(after.resultCode, 0);
    EXPECT_EQ(fieldText(after.order.did), u"0212345678");
    EXPECT_NEAR(after.order.destination.coord1, 37.554648, 1e-6);
}

} // namespace
} // namespace tavlin::bridge
