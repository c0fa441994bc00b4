// The write and read roads of both Logi ports against the simulated Logi D2 and D5.
#include "logi_test_rig.h"

#include <gtest/gtest.h>

#include <functional>

namespace tavlin::bridge::test {
namespace {

// Runs each case once against the simulated D2 and once against D5, so one body states what both
// ports share and where they part. A case fills a SimLogiConfig with the behaviour Logi should
// show, builds a LogiRig from it, and then writes an order into Logi or reads a shown one. It
// judges the result by the returned code, the rig's message, and the outcomes, windows and dialogs
// left behind. Rigs are built inside the cases, so no window or clock carries over from one test
// to the next.
class LogiRoads : public ::testing::TestWithParam<SimLogiKind> {
protected:
    SimLogiKind kind() const { return GetParam(); }
    // Picks the expected value wherever the two programs differ, such as captions, failure codes
    // or programType.
    bool d2() const { return kind() == SimLogiKind::D2; }
};

// GoogleTest appends the returned text to the test name, so logiName must give distinct names made
// only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Both, LogiRoads, ::testing::Values(SimLogiKind::D2, SimLogiKind::D5),
                         [](const auto &info) { return std::string(logiName(info.param)); });

// Checks both ends of a write: what the simulated Logi registered, then what the same order object
// holds after being refilled from Logi's window.
TEST_P(LogiRoads, FullWriteRegistersTheOrderAndReadsItBack)
{
    LogiRig rig(kind());
    auto order = logiOrder();
    ASSERT_EQ(rig.write(*order, 2), 0) << toUtf8(rig.message);

    // Must be an ASSERT, because the next line takes a reference to element 0.
    ASSERT_EQ(rig.logi.outcomes().size(), 1u);
    const SimLogiOutcome &out = rig.logi.outcomes()[0];
    EXPECT_EQ(out.fate, SimLogiFate::Registered);
    const SimLogiOrder &got = out.order;
    // Logi's side carries hyphens and thousands separators, while the order's fields hold bare
    // digits: 02-1234-5678 here is 0212345678 in order->did, and 25,000 is 25000 in order->fee.
    EXPECT_EQ(got.did, u"02-1234-5678");
    EXPECT_EQ(got.customerPhone, u"010-9876-5432");
    EXPECT_EQ(got.phoneDisplay, u"010-9876-5432");
    // The map took the positions and the place fields hold the addresses again.
    EXPECT_EQ(got.start, u"서울 강남구 역삼동");
    EXPECT_EQ(got.destination, u"경기 성남시 분당구 삼평동");
    EXPECT_DOUBLE_EQ(got.startLat, 37.500627);
    EXPECT_DOUBLE_EQ(got.startLng, 127.036377);
    EXPECT_DOUBLE_EQ(got.destLat, 37.394761);
    EXPECT_DOUBLE_EQ(got.destLng, 127.111217);
    EXPECT_EQ(got.startConfirms, 2);
    EXPECT_EQ(got.destConfirms, 2);
    EXPECT_EQ(got.fee, u"25,000");
    EXPECT_EQ(got.payment, u"현금");
    EXPECT_FALSE(got.consignment);
    EXPECT_EQ(got.memo1, u"조수석 탑승");
    EXPECT_EQ(got.memo2, u"영수증 요청");
    EXPECT_EQ(got.viaRows, 0);

    // The order now holds what Logi shows; the library's reserved bytes are untouched.
    EXPECT_EQ(order->programType, d2() ? 1 : 2);
    EXPECT_EQ(order->oleAccess, 1);
    EXPECT_EQ(fieldText(order->did), u"0212345678");
    EXPECT_EQ(fieldText(order->didLabel), u"본점");
    EXPECT_EQ(fieldText(order->customerPhone), u"01098765432");
    EXPECT_EQ(fieldText(order->start.address), u"서울 강남구 역삼동");
    // The place text has no bracketed name, so the whole text serves as both address and name;
    // ReadRoad shows the bracketed form.
    EXPECT_EQ(fieldText(order->start.name), u"서울 강남구 역삼동");
    // coord1 is the latitude and coord2 the longitude, for both places.
    EXPECT_DOUBLE_EQ(order->start.coord1, 37.500627);
    EXPECT_DOUBLE_EQ(order->start.coord2, 127.036377);
    EXPECT_DOUBLE_EQ(order->destination.coord1, 37.394761);
    EXPECT_DOUBLE_EQ(order->destination.coord2, 127.111217);
    EXPECT_EQ(fieldText(order->fee), u"25000");
    EXPECT_EQ(order->payKind, 1);
    EXPECT_EQ(fieldText(order->memo1), u"조수석 탑승");
    // Only indexes 0 and 31 are sampled, so a change to the bytes between them would not show
    // here.
    EXPECT_EQ(order->reserved[0], 0xA5);
    EXPECT_EQ(order->reserved[31], 0xA5);
    EXPECT_TRUE(rig.logi.orderWindows().empty());
    // The map dialog that supplied the positions must be gone once the write returns.
    EXPECT_EQ(rig.dialogs(u"지도보기"), 0);
}

} // namespace
} // namespace tavlin::bridge::test

namespace tavlin::bridge::test {
namespace {

// The registration type decides the last step of a write. The filling before it is the same for
// each type, and the call returns 0 even when no final step is taken.
TEST_P(LogiRoads, FinalActionByRegType)
{
    struct Case {
        std::int32_t regType;
        std::optional<SimLogiFate> fate; // nothing: the filled window stays open
    };
    // Types 1 to 4 name a final step, and 0 and 5 lie just outside that range, so they leave the
    // filled window to the operator. Type 4 ends as an inquiry on D2 only; on D5 the window is
    // still open because its type question has not been answered.
    const Case cases[] = {
        {1, SimLogiFate::Cancelled},
        {2, SimLogiFate::Registered},
        {3, SimLogiFate::Held},
        {4, d2() ? std::optional(SimLogiFate::Inquiry) : std::nullopt},
        {0, std::nullopt},
        {5, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.regType);
        LogiRig rig(kind());
        auto order = logiOrder();
        ASSERT_EQ(rig.write(*order, c.regType), 0) << toUtf8(rig.message);
        if (c.fate) {
            // A failed ASSERT leaves the whole test body, so the remaining rows are not run after
            // it.
            ASSERT_EQ(rig.logi.outcomes().size(), 1u);
            EXPECT_EQ(rig.logi.outcomes()[0].fate, *c.fate);
            EXPECT_EQ(rig.logi.outcomes()[0].order.customerPhone, u"010-9876-5432");
            EXPECT_TRUE(rig.logi.orderWindows().empty());
            EXPECT_EQ(rig.dialogs(u"취소"), 0); // the close question was answered
        } else {
            EXPECT_TRUE(rig.logi.outcomes().empty());
            ASSERT_EQ(rig.logi.orderWindows().size(), 1u);
            // The open window must be the filled one, not an empty one, and the fee is taken as
            // the sign of that.
            EXPECT_EQ(rig.logi.shown(rig.logi.orderWindows()[0]).fee, u"25,000");
        }
    }
}

// D2 answers the type question itself and so finishes the order. D5 returns 0 with the question
// still on screen, so a caller cannot take 0 to mean that the inquiry was stored.
TEST_P(LogiRoads, InquiryTypeIsChosenOnlyByD2)
{
    LogiRig rig(kind());
    auto order = logiOrder();
    ASSERT_EQ(rig.write(*order, 4), 0);
    if (d2()) {
        ASSERT_EQ(rig.logi.outcomes().size(), 1u);
        EXPECT_EQ(rig.logi.outcomes()[0].inquiryType, u"일반문의");
        EXPECT_EQ(rig.dialogs(u"문의 타입선택"), 0);
    } else {
        // D5's posted click is the last thing done: the type question stays for the operator.
        EXPECT_EQ(rig.dialogs(u"문의 타입선택"), 1);
    }
}

// Removes one control at a time from the order window. The write must stop at mapping with the
// code of that control and an empty message, before anything is typed.
TEST_P(LogiRoads, MappingFailureCodes)
{
    struct Case {
        std::u16string missing;
        int code;
    };
    // The codes belong to the port, not to the caption: a missing 업체지원 is 26 on D2 and 18 on D5,
    // and 13 stands for 마일리지 on D2 but for 예약 on D5. Each list therefore has to be kept with its
    // own program.
    const std::vector<Case> cases = d2()
        ? std::vector<Case>{{u"취   소(&X)", 29}, {u"현금", 19}, {u"후불", 20}, {u"카드", 21}, {u"업체지원", 26},
                            {u"마일리지", 13}, {u"대기후복사", 16}, {u"탁송", 23}, {u"문의", 27}, {u"경유", 31},
                            {u"대  기(&W)", 92}, {u"적정", 50}, {u"경", 53}}
        : std::vector<Case>{{u"출발지", 30}, {u"업체지원", 18}, {u"전화2", 25}, {u"예약", 13}, {u"업소비", 23},
                            {u"경유추가", 31}, {u"대  기(&W)", 92}, {u"문의", 93}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        SimLogiConfig config;
        config.missingCaptions = {c.missing};
        LogiRig rig(kind(), config);
        auto order = logiOrder();
        EXPECT_EQ(rig.write(*order), c.code);
        EXPECT_EQ(rig.message, u"");
        // Code 29 occurs in the D2 list only. It is the one row where the control needed for
        // cleaning up is itself the missing one.
        if (c.code == 29) {
            // No cancel button known: the new window stays.
            EXPECT_TRUE(rig.logi.outcomes().empty());
            EXPECT_EQ(rig.logi.orderWindows().size(), 1u);
        } else {
            // The cancel click closes the still empty window without a question.
            ASSERT_EQ(rig.logi.outcomes().size(), 1u);
            EXPECT_EQ(rig.logi.outcomes()[0].fate, SimLogiFate::Cancelled);
        }
    }
}

// Covers the steps before a new order window exists, so there is nothing to cancel and only the
// code is compared.
TEST_P(LogiRoads, OpenNewOrderFailures)
{
    // missingCaptions removes windows by class name as well, as with MDIClient. The frame class
    // and the caption of the new order button differ between the programs, so a wrong name here
    // would remove nothing and the write would succeed.
    const std::pair<std::u16string, int> cases[] = {
        {u"MDIClient", 5},
        {d2() ? u"AfxFrameOrView110s" : u"AfxFrameOrView140s", 7},
        {u"메인리스트", 8},
        {d2() ? u"접  수(&N)" : u"접  수", 10},
    };
    for (const auto &[missing, code] : cases) {
        SimLogiConfig config;
        config.missingCaptions = {missing};
        LogiRig rig(kind(), config);
        auto order = logiOrder();
        EXPECT_EQ(rig.write(*order), code);
    }

    // Logi not running at all.
    SimDesktop empty;
    SpeedTimings timings = speedTimings(3);
    // The numbers 1 for D2 and 2 for D5 are the same ones a finished read or write leaves in
    // order->programType.
    std::unique_ptr<CCallPort> port = makePort(d2() ? 1 : 2, empty, &timings);
    ASSERT_TRUE(port);
    auto order = logiOrder();
    std::u16string message;
    // Both roads report a Logi that is not running with the same code 4.
    EXPECT_EQ(port->WriteOrder({}, u"", kLogiSetScript, *order, 1, message, 2), 4);
    EXPECT_EQ(port->ReadOrder({}, u"", *order, message), 4);
}

// The port repeats the click when no window appears, and gives up with 95 after the third.
TEST_P(LogiRoads, NoNewOrderWindowAfterThreeClicks)
{
    SimLogiConfig config;
    config.opensOrderWindows = false;
    LogiRig rig(kind(), config);
    // An arbitrary but recognisable position: the clicks may move the cursor, and the write has to
    // put it back even when it fails.
    rig.desk.setCursorPos({5, 7});
    const std::uint64_t before = rig.desk.tickCount();
    auto order = logiOrder();
    EXPECT_EQ(rig.write(*order), 95);
    EXPECT_EQ(rig.logi.newOrderClicks(), 3);
    // Each of the three clicks is followed by a full wait of t0, so the simulated clock must
    // advance by at least 3 * t0. Only the lower bound is checked.
    EXPECT_GE(rig.desk.tickCount() - before, 3u * static_cast<std::uint64_t>(rig.t(0)));
    EXPECT_EQ(rig.desk.cursorPos(), (Point{5, 7}));
}

// The write must find the window its own click opened. Taking the first order window it meets
// would overwrite a customer already on screen.
TEST_P(LogiRoads, WriteIgnoresAnOrderAlreadyOpen)
{
    LogiRig rig(kind());
    SimLogiOrder open;
    open.customerPhone = u"010-1111-2222";
    open.phoneDisplay = u"010-1111-2222";
    const Hwnd old = rig.logi.showOrder(open);
    auto order = logiOrder();
    ASSERT_EQ(rig.write(*order), 0);
    ASSERT_EQ(rig.logi.outcomes().size(), 1u);
    EXPECT_EQ(rig.logi.outcomes()[0].order.customerPhone, u"010-9876-5432");
    // The old window is still there, and the new one has closed after registration.
    EXPECT_EQ(rig.logi.orderWindows(), std::vector<Hwnd>{old});
    EXPECT_EQ(rig.logi.shown(old).customerPhone, u"010-1111-2222");
}

// Payment is settled from payKind together with the amounts. A refused combination cancels the
// order instead of registering it with a different payment.
TEST_P(LogiRoads, PaymentTable)
{
    struct Case {
        int payKind;
        std::u16string deferred, mileage, card;
        int code;
        std::u16string message;
        std::u16string payment; // what Logi registered
        bool deferredSelectable = true;
    };
    // Kind 1 selects 현금 and kind 3 selects 후불. With kind 0 the amounts decide: deferred 5000 with
    // card "0" gives 후불, since "0" counts as no amount, but card 3000 beside it is refused with 65
    // and a message naming both. Mileage or card alone also gives 65, and no amount at all gives
    // 77. In the last row Logi keeps 현금 selected, so the write fails with 70 and reports that
    // text.
    const Case cases[] = {
        {1, u"", u"", u"", 0, u"", u"현금"},
        {3, u"25000", u"", u"", 0, u"", u"후불"},
        {0, u"5000", u"", u"0", 0, u"", u"후불"},
        {0, u"5000", u"", u"3000", 65, u"payType: 후불, feeCard: 3000", u""},
        {3, u"", u"", u"3000", 65, u"payType: 후불, feeCard: 3000", u""},
        {0, u"0", u"1000", u"", 65, u"", u""},
        {0, u"", u"", u"3000", 65, u"", u""},
        {0, u"0", u"0", u"0", 77, u"", u""},
        {2, u"", u"", u"25000", 65, u"", u""},
        {4, u"", u"25000", u"", 65, u"", u""},
        {3, u"", u"", u"", 70, u"현금", u"", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.payKind << " " << toUtf8(c.deferred) << "/" << toUtf8(c.mileage)
                                        << "/" << toUtf8(c.card));
        SimLogiConfig config;
        config.deferredSelectable = c.deferredSelectable;
        LogiRig rig(kind(), config);
        auto order = logiOrder();
        order->payKind = c.payKind;
        setFieldText(order->feeDeferred, c.deferred);
        setFieldText(order->feeMileage, c.mileage);
        setFieldText(order->feeCard, c.card);
        EXPECT_EQ(rig.write(*order), c.code);
        EXPECT_EQ(rig.message, c.message);
        // Holds for failures too, since a cancelled window is also recorded as an outcome.
        ASSERT_EQ(rig.logi.outcomes().size(), 1u);
        if (c.code == 0) {
            EXPECT_EQ(rig.logi.outcomes()[0].fate, SimLogiFate::Registered);
            EXPECT_EQ(rig.logi.outcomes()[0].order.payment, c.payment);
        } else {
            EXPECT_EQ(rig.logi.outcomes()[0].fate, SimLogiFate::Cancelled);
        }
    }
}

// The echo of the DID and of the phone is polled every 100 ms for t7 / t8 after the Enter
// and a pause t12: an echo at the last poll is taken, one a millisecond later is not.
TEST_P(LogiRoads, EchoPollingLimits)
{
    struct Case {
        bool did;
        int extraMs;
        int code;
    };
    // Zero extra milliseconds is the last moment that still succeeds; one more gives 66 for the
    // DID and 68 for the phone.
    const Case cases[] = {{true, 0, 0}, {true, 1, 66}, {false, 0, 0}, {false, 1, 68}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.did ? "did " : "phone ") << c.extraMs);
        // This rig is never written to. It only supplies the timings, because the delay must be in
        // the configuration before the real rig is built.
        LogiRig probe(kind());
        // The limit is t12 + t7 for the DID and t12 + t8 for the phone.
        const int limit = probe.t(12) + probe.t(c.did ? 7 : 8) + c.extraMs;
        SimLogiConfig config;
        (c.did ? config.didEchoDelayMs : config.phoneEchoDelayMs) = limit;
        LogiRig rig(kind(), config);
        auto order = logiOrder();
        EXPECT_EQ(rig.write(*order), c.code);
        if (c.code == 0)
            continue;
        // Nothing follows "get: " because the field was still empty at the last poll.
        EXPECT_EQ(rig.message, c.did ? u"src: 02-1234-5678, get: " : u"src: 010-9876-5432, get: ");
        ASSERT_EQ(rig.logi.outcomes().size(), 1u);
        EXPECT_EQ(rig.logi.outcomes()[0].fate, SimLogiFate::Cancelled);
    }
}

// A wrong echo fails with the same code as a missing one; the text after "get: " is what tells the
// two apart.
TEST_P(LogiRoads, EchoMessagesNameWhatLogiShows)
{
    SimLogiConfig config;
    config.didShown = u"본점 (02-9999-0000)";
    LogiRig rig(kind(), config);
    auto order = logiOrder();
    EXPECT_EQ(rig.write(*order), 66);
    EXPECT_EQ(rig.message, u"src: 02-1234-5678, get: 본점 (02-9999-0000)");

    SimLogiConfig phone;
    phone.phoneShown = u"010-0000-5432";
    LogiRig rig2(kind(), phone);
    // The same order object is used again, so the failed first write must have left its phone
    // number intact.
    EXPECT_EQ(rig2.write(*order), 68);
    EXPECT_EQ(rig2.message, u"src: 010-9876-5432, get: 010-0000-5432");
}

// The third argument of write, 0 here, switches off the DID comparison. With the check on, didEcho
// = false alone ends in 66, as the failure table below shows. The popups are enabled as well, to
// prove that they do not stop the write.
TEST_P(LogiRoads, DidNotCheckedWithoutHasDid)
{
    SimLogiConfig config;
    config.didEcho = false;
    config.branchPopup = true;
    config.phoneNotice = true;
    LogiRig rig(kind(), config);
    auto order = logiOrder();
    ASSERT_EQ(rig.write(*order, 2, 0), 0) << toUtf8(rig.message);
    EXPECT_EQ(rig.logi.outcomes()[0].order.did, u"02-1234-5678"); // still typed
    EXPECT_EQ(rig.dialogs(u"알림"), 0);                              // branch popup closed
    EXPECT_EQ(rig.dialogs(u"확인"), 0);                              // phone notice confirmed
}

// Every failure after the controls were mapped closes the half-filled window through
// Logi's close question.
TEST_P(LogiRoads, FailuresAfterMappingCancelWithConfirmation)
{
    struct Case {
        const char *name;
        // An empty function means that the row leaves the configuration, or the order below, as it
        // is.
        std::function<void(SimLogiConfig &)> logi;
        std::function<void(CallPortOrder &)> order;
        int code;
        std::u16string message;
        // Set for rows 40 to 42, whose page failures are met with oleLoaded false. Rows 43 to 48
        // set their failure on the page while oleLoaded stays true.
        bool withoutOle = false;
    };
    // Wraps a change to the browser page as a change to the configuration. The function is
    // captured by value because the returned lambda outlives the argument.
    auto page = [](std::function<void(SimBrowserPage &)> f) {
        return [f](SimLogiConfig &c) { c.pageSetup = f; };
    };
    // Where Logi shows a different value, the message carries its text unchanged: 25000 is
    // written, Logi shows 24,000, and the result is 72 with "24,000". An empty fee is also 72
    // here, whereas the read road gives it the separate code 71.
    const Case cases[] = {
        {"no did echo", [](auto &c) { c.didEcho = false; }, {}, 66, u"src: 02-1234-5678, get: "},
        {"no phone echo", [](auto &c) { c.phoneEcho = false; }, {}, 68, u"src: 010-9876-5432, get: "},
        {"pay kind", {}, [](auto &o) { o.payKind = 2; }, 65, u""},
        {"no payment", {}, [](auto &o) { o.payKind = 0; }, 77, u""},
        {"deferred refused", [](auto &c) { c.deferredSelectable = false; }, [](auto &o) { o.payKind = 3; }, 70,
         u"현금"},
        {"start not taken", [](auto &c) { c.takesStart = false; }, {}, 59, u""},
        {"dest not taken", [](auto &c) { c.takesDest = false; }, {}, 60, u""},
        {"no map", [](auto &c) { c.mapOpens = false; }, {}, 36, u""},
        {"no start here", [](auto &c) { c.missingCaptions = {u"출발지를 현위치로"}; }, {}, 37, u""},
        {"no dest here", [](auto &c) { c.missingCaptions = {u"도착지를 현위치로"}; }, {}, 38, u""},
        {"no browser", [](auto &c) { c.mapHasBrowser = false; }, {}, 39, u""},
        {"no accessible", page([](auto &p) { p.accessibleAfterMs = 1'000'000; }), {}, 40, u"", true},
        {"no service", page([](auto &p) { p.serviceProvider = false; }), {}, 41, u"", true},
        {"no element", page([](auto &p) { p.htmlElementAfterTries = 0; }), {}, 42, u"", true},
        {"no document", page([](auto &p) { p.messageRoadCode = 43; }), {}, 43, u""},
        {"no script", page([](auto &p) { p.messageRoadCode = 44; }), {}, 44, u""},
        {"no window", page([](auto &p) { p.messageRoadCode = 45; }), {}, 45, u""},
        {"no parent", page([](auto &p) { p.evalCode = 46; }), {}, 46, u""},
        {"no dispatch", page([](auto &p) { p.evalCode = 47; }), {}, 47, u""},
        {"no eval", page([](auto &p) { p.evalCode = 48; }), {}, 48, u""},
        {"script false", [](auto &c) { c.scriptAnswersTrue = false; }, {}, 63, u""},
        {"fee differs", [](auto &c) { c.feeShown = u"24,000"; }, {}, 72, u"24,000"},
        {"fee empty", [](auto &c) { c.feeShown = u""; }, {}, 72, u""},
        {"mileage differs", [](auto &c) { c.mileageShown = u"900"; },
         [](auto &o) { setFieldText(o.feeMileage, u"1000"); }, 76, u"900"},
        {"cash differs", [](auto &c) { c.cashShown = u"1"; }, [](auto &o) { setFieldText(o.feeCash, u"25000"); },
         73, u"1"},
        {"second phone", [](auto &c) { c.secondPhoneShown = u"02-000-0000"; },
         [](auto &o) { setFieldText(o.secondPhone, u"0311234567"); }, 69, u"02-000-0000"},
        {"consignment refused", [](auto &c) { c.consignmentRefused = true; }, [](auto &o) { o.consignment = 1; },
         78, u""},
        {"consignment cannot be unchecked",
         [](auto &c) {
             // The order asks for no consignment, yet Logi has the box checked and will not
             // release it. The write has to compare the box in both directions, not only when it
             // wants it checked.
             c.consignmentPreset = true;
             c.consignmentLocked = true;
         },
         {}, 78, u""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SimLogiConfig config;
        // Calling an empty std::function throws std::bad_function_call, so both hooks are tested
        // first.
        if (c.logi)
            c.logi(config);
        LogiRig rig(kind(), config);
        rig.oleLoaded = !c.withoutOle;
        auto order = logiOrder();
        if (c.order)
            c.order(*order);
        EXPECT_EQ(rig.write(*order), c.code);
        EXPECT_EQ(rig.message, c.message);
        ASSERT_EQ(rig.logi.outcomes().size(), 1u);
        EXPECT_EQ(rig.logi.outcomes()[0].fate, SimLogiFate::Cancelled);
        EXPECT_EQ(rig.dialogs(u"취소"), 0);
        // A failed write closes the map as well, unlike a failed read, which leaves the dialog
        // open.
        EXPECT_EQ(rig.dialogs(u"지도보기"), 0);
    }

}

// ObjectFromLresult is the Windows accessibility function that turns a window's message reply into
// an object pointer. When the desktop lacks it, the page cannot be reached that way, and the write
// cancels with its own code 94.
TEST_P(LogiRoads, ObjectFromLresultMissing)
{
    LogiRig rig(kind());
    rig.desk.setObjectFromLresultMissing(true);
    auto order = logiOrder();
    EXPECT_EQ(rig.write(*order), 94);
    EXPECT_EQ(rig.logi.outcomes()[0].fate, SimLogiFate::Cancelled);
}

// The exception to cancelling after mapping: when Logi itself refuses mileage, the half-filled
// window stays for the operator. The code 76 is shared with a differing mileage amount, so the
// message is what separates them.
TEST_P(LogiRoads, MileageRefusedLeavesTheWindowOpen)
{
    SimLogiConfig config;
    config.mileageRefused = true;
    LogiRig rig(kind(), config);
    auto order = logiOrder();
    setFieldText(order->feeMileage, u"1000");
    EXPECT_EQ(rig.write(*order), 76);
    EXPECT_EQ(rig.message, u"미지원");
    EXPECT_TRUE(rig.logi.outcomes().empty());
    EXPECT_EQ(rig.logi.orderWindows().size(), 1u);
    EXPECT_EQ(rig.dialogs(u"확인"), 0); // Logi's notice was confirmed
}

// Writes the optional fields that the plain order leaves out, then checks them in Logi and again
// in the order after the read back.
TEST_P(LogiRoads, AmountsConsignmentAndVias)
{
    LogiRig rig(kind());
    auto order = logiOrder();
    setFieldText(order->feeCash, u"25000");
    setFieldText(order->feeMileage, u"1000");
    setFieldText(order->secondPhone, u"0311234567");
    order->consignment = 1;
    setFieldText(order->via1.name, u"강남역");
    setFieldText(order->via1.address, u"서울 강남구 역삼동");
    setFieldText(order->via2.name, u"양재역");
    setFieldText(order->via2.address, u"서울 서초구 양재동");
    ASSERT_EQ(rig.write(*order), 0) << toUtf8(rig.message);
    const SimLogiOrder &got = rig.logi.outcomes()[0].order;
    EXPECT_EQ(got.cash, u"25,000");
    EXPECT_EQ(got.mileage, u"1,000");
    EXPECT_EQ(got.secondPhone, u"031-123-4567");
    EXPECT_TRUE(got.consignment);
    EXPECT_EQ(rig.dialogs(u"확인"), 0); // the consignment notice was confirmed
    EXPECT_EQ(got.viaRows, 2);
    EXPECT_EQ(got.via[0], u"강남역");
    EXPECT_EQ(got.via[1], u"양재역");
    EXPECT_EQ(got.via[2], u"");
    // Read back: amounts without separators, several amounts make a combined payment.
    EXPECT_EQ(fieldText(order->feeCash), u"25000");
    EXPECT_EQ(fieldText(order->feeMileage), u"1000");
    // Cash 25000 and mileage 1000 are two amounts, so no single kind fits and payKind becomes 0.
    EXPECT_EQ(order->payKind, 0);
    EXPECT_EQ(order->consignment, 1);
    EXPECT_EQ(fieldText(order->via2.name), u"양재역");

    // A via without an address ends the vias, even when a later one has one.
    LogiRig rig2(kind());
    auto order2 = logiOrder();
    setFieldText(order2->via1.name, u"강남역");
    setFieldText(order2->via2.name, u"양재역");
    setFieldText(order2->via2.address, u"서울 서초구 양재동");
    ASSERT_EQ(rig2.write(*order2), 0);
    // via1 has a name but no address, so the list ends before via2 is looked at and no row is
    // added.
    EXPECT_EQ(rig2.logi.outcomes()[0].order.viaRows, 0);
    EXPECT_EQ(rig2.logi.outcomes()[0].order.via[0], u"");

}

// Logi's interface thread lags behind posted messages while sent ones are handled at once:
// the field must not be cleared by a posted key the typing can overtake, and an appended
// memo must land after what Logi shows, not where the focusing click put the caret.
TEST_P(LogiRoads, TypingHoldsWhenLogiIsBusy)
{
    SimLogiConfig config;
    config.postLagMs = 60; // longer than t11, shorter than t12 at fast speed
    // The DID field starts out filled, so the typed number is correct only if the old digits were
    // really removed first.
    config.defaultDid = u"0299998888";
    config.customerMemo = u"VIP 고객";
    LogiRig rig(kind(), config);
    auto order = logiOrder();
    ASSERT_EQ(rig.write(*order), 0) << toUtf8(rig.message);
    const SimLogiOrder &got = rig.logi.outcomes()[0].order;
    EXPECT_EQ(got.did, u"02-1234-5678");
    // The new memo is joined to the existing one with a comma and a space.
    EXPECT_EQ(got.memo1, u"VIP 고객, 조수석 탑승");

    // A memo Logi already shows is not typed again.
    config.customerMemo = u"조수석 탑승 (단골)";
    LogiRig rig2(kind(), config);
    ASSERT_EQ(rig2.write(*logiOrder()), 0);
    EXPECT_EQ(rig2.logi.outcomes()[0].order.memo1, u"조수석 탑승 (단골)");
}

// Reads a fully filled order window, with the positions taken from the map, and must leave Logi as
// it found it.
TEST_P(LogiRoads, ReadRoad)
{
    LogiRig rig(kind());
    SimLogiOrder shown;
    shown.customerPhone = u"010-9876-5432";
    shown.phoneDisplay = u"010-9876-5432";
    // The label is the part between the last step of the path and the bracket, 역삼점, and the DID is
    // the number in the brackets without its hyphens.
    shown.didDisplay = u"강남지사 > 역삼점 (02-1234-5678)";
    shown.secondPhone = u"031-123-4567";
    // The outer spaces are trimmed. The bracketed part becomes the name, while the address keeps
    // the whole text, brackets included.
    shown.start = u" [역삼역] 서울 강남구 역삼동 ";
    shown.destination = u"판교역";
    shown.via[0] = u"강남역";
    shown.via[2] = u"양재역"; // after an empty via: not read
    // The payment box says 현금, but cash 20,000 and card 10,000 are both present, so payKind is
    // read as 0.
    shown.payment = u"현금";
    shown.fee = u"30,000";
    shown.cash = u"20,000";
    shown.card = u"10,000";
    shown.consignment = true;
    shown.memo1 = u"조수석";
    shown.memo2 = u"영수증";
    shown.startLat = 37.5;
    shown.startLng = 127.1;
    shown.destLat = 37.6;
    shown.destLng = 127.2;
    shown.viaLat[0] = 37.55;
    shown.viaLng[0] = 127.15;
    rig.logi.showOrder(shown);
    rig.logi.openNewOrderWindow(); // an empty new window is passed over

    auto order = std::make_unique<CallPortOrder>();
    // Zeroed first so that a field the read does not fill compares as empty or 0 rather than as
    // leftover data.
    std::memset(order.get(), 0, sizeof *order);
    ASSERT_EQ(rig.read(*order), 0) << toUtf8(rig.message);
    EXPECT_EQ(order->programType, d2() ? 1 : 2);
    EXPECT_EQ(order->oleAccess, 1);
    EXPECT_EQ(fieldText(order->didLabel), u"역삼점");
    EXPECT_EQ(fieldText(order->did), u"0212345678");
    EXPECT_EQ(fieldText(order->customerPhone), u"01098765432");
    EXPECT_EQ(fieldText(order->secondPhone), u"0311234567");
    EXPECT_EQ(fieldText(order->start.name), u"역삼역");
    EXPECT_EQ(fieldText(order->start.address), u"[역삼역] 서울 강남구 역삼동");
    EXPECT_EQ(fieldText(order->destination.name), u"판교역");
    EXPECT_EQ(fieldText(order->via1.name), u"강남역");
    EXPECT_EQ(fieldText(order->via3.name), u"");
    EXPECT_DOUBLE_EQ(order->start.coord1, 37.5);
    EXPECT_DOUBLE_EQ(order->start.coord2, 127.1);
    EXPECT_DOUBLE_EQ(order->destination.coord1, 37.6);
    EXPECT_DOUBLE_EQ(order->destination.coord2, 127.2);
    EXPECT_DOUBLE_EQ(order->via1.coord1, 37.55);
    EXPECT_DOUBLE_EQ(order->via1.coord2, 127.15);
    EXPECT_EQ(order->payKind, 0);
    EXPECT_EQ(fieldText(order->fee), u"30000");
    EXPECT_EQ(fieldText(order->feeCash), u"20000");
    EXPECT_EQ(fieldText(order->feeCard), u"10000");
    EXPECT_EQ(order->consignment, 1);
    EXPECT_EQ(fieldText(order->memo1), u"조수석");
    EXPECT_EQ(fieldText(order->memo2), u"영수증");
    EXPECT_EQ(rig.dialogs(u"지도보기"), 0);
    // Reading closes neither the shown order nor the empty window.
    EXPECT_EQ(rig.logi.orderWindows().size(), 2u);
}

// Starts from a readable order and spoils one field per row, so the code can only come from that
// field.
TEST_P(LogiRoads, ReadFailures)
{
    struct Case {
        const char *name;
        std::function<void(SimLogiOrder &)> change;
        int code;
        std::u16string message;
    };
    // An empty field and an unusable one have separate codes where it matters: no DID text is 66,
    // but a DID without brackets is 67; an empty payment is 70, but 카드 is 65. Negative amounts are
    // refused, and the message repeats the text as shown, separators included.
    const Case cases[] = {
        {"did empty", [](auto &o) { o.didDisplay = u""; }, 66, u""},
        {"did text", [](auto &o) { o.didDisplay = u"본점 0212345678"; }, 67, u"본점 0212345678"},
        {"start empty", [](auto &o) { o.start = u""; }, 57, u""},
        {"dest empty", [](auto &o) { o.destination = u""; }, 58, u""},
        {"combo empty", [](auto &o) { o.payment = u""; }, 70, u""},
        {"combo other", [](auto &o) { o.payment = u"카드"; }, 65, u"카드"},
        {"fee empty", [](auto &o) { o.fee = u""; }, 71, u""},
        {"fee negative", [](auto &o) { o.fee = u"-1,000"; }, 72, u"-1,000"},
        {"cash negative", [](auto &o) { o.cash = u"-5"; }, 73, u"-5"},
        {"deferred negative", [](auto &o) { o.deferred = u"-5"; }, 74, u"-5"},
        {"mileage negative", [](auto &o) { o.mileage = u"-5"; }, 76, u"-5"},
        {"card negative", [](auto &o) { o.card = u"-5"; }, 75, u"-5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LogiRig rig(kind());
        SimLogiOrder shown = shownOrder();
        c.change(shown);
        rig.logi.showOrder(shown);
        auto order = std::make_unique<CallPortOrder>();
        std::memset(order.get(), 0, sizeof *order);
        EXPECT_EQ(rig.read(*order), c.code);
        EXPECT_EQ(rig.message, c.message);
    }

    // Only an empty new order window open: nothing to read.
    LogiRig rig(kind());
    rig.logi.openNewOrderWindow();
    auto order = std::make_unique<CallPortOrder>();
    const std::uint64_t before = rig.desk.tickCount();
    // The empty window is skipped and the search goes on for at least t0 before it gives up with
    // 11.
    EXPECT_EQ(rig.read(*order), 11);
    EXPECT_GE(rig.desk.tickCount() - before, static_cast<std::uint64_t>(rig.t(0)));
}

// Positions are read from the query of the map's URL. X is the longitude and Y the latitude, so
// the order of the expected columns is the reverse of the keys in the URL.
TEST_P(LogiRoads, MapUrlTable)
{
    struct Case {
        // Distinct from an empty URL: one that cannot be read gives 96, and one that is read but
        // holds no positions gives 97.
        std::optional<std::u16string> url; // nothing: the URL cannot be read
        int code;
        double startLat, startLng, destLat, destLng;
    };
    // One missing key gives 98, yet the values that were found are still stored. With strSPosX
    // given as 1 and then 2, the first one counts. Keys must match whole, so xstrSPosX=1 is not
    // taken and the start longitude stays 0.
    const Case cases[] = {
        {u"http://m/map.asp?a=1&strSPosX=127.1&strSPosY=37.5&strDPosX=127.2&strDPosY=37.6", 0, 37.5, 127.1, 37.6,
         127.2},
        {u"http://m/map.asp?strSPosX=127.1&strSPosY=37.5&strDPosX=127.2", 98, 37.5, 127.1, 0, 127.2},
        {u"http://m/map.asp?strSPosX=1&strSPosX=2&strSPosY=3&strDPosX=4&strDPosY=5", 0, 3, 1, 5, 4},
        {u"http://m/map.asp?xstrSPosX=1&strSPosY=3&strDPosX=4&strDPosY=5", 98, 3, 0, 5, 4},
        {u"http://m/map.asp", 97, 0, 0, 0, 0},
        {u"", 97, 0, 0, 0, 0},
        {std::nullopt, 96, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        SimLogiConfig config;
        if (c.url)
            config.mapUrl = *c.url;
        else
            config.pageSetup = [](SimBrowserPage &p) { p.urlReadable = false; };
        LogiRig rig(kind(), config);
        SimLogiOrder shown = shownOrder();
        rig.logi.showOrder(shown);
        auto order = std::make_unique<CallPortOrder>();
        std::memset(order.get(), 0, sizeof *order);
        // Set after the memset, which would otherwise wipe it. The 9 must survive both successful
        // and failed reads.
        order->via1.coord1 = 9;
        EXPECT_EQ(rig.read(*order), c.code);
        EXPECT_DOUBLE_EQ(order->start.coord1, c.startLat);
        EXPECT_DOUBLE_EQ(order->start.coord2, c.startLng);
        EXPECT_DOUBLE_EQ(order->destination.coord1, c.destLat);
        EXPECT_DOUBLE_EQ(order->destination.coord2, c.destLng);
        EXPECT_DOUBLE_EQ(order->via1.coord1, 9); // vias without keys keep their positions
        // A failed reading leaves the map dialog hidden and open; success closes it.
        EXPECT_EQ(rig.dialogs(u"지도보기"), c.code == 0 ? 0 : 1);
    }
}

} // namespace
} // namespace tavlin::bridge::test

namespace tavlin::bridge::test {
namespace {

// Covers a filled window and an empty one together, since Logi asks its close question only for
// the filled one.
TEST_P(LogiRoads, CloseOrderWindowsCancelsEveryOpenOrder)
{
    LogiRig rig(kind());
    rig.logi.showOrder(shownOrder());
    rig.logi.openNewOrderWindow();
    rig.port->CloseOrderWindows({});
    // Lets simulated time pass so that Logi can finish handling the closing before its state is
    // checked.
    rig.desk.sleep(LogiRig::kLogiGoesOnMs);
    EXPECT_TRUE(rig.logi.orderWindows().empty());
    ASSERT_EQ(rig.logi.outcomes().size(), 2u);
    for (const SimLogiOutcome &out : rig.logi.outcomes())
        EXPECT_EQ(out.fate, SimLogiFate::Cancelled);
    EXPECT_EQ(rig.dialogs(u"취소"), 0);
}

} // namespace
} // namespace tavlin::bridge::test
