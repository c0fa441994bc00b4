/*
 * Drives the shared parts of a call port against a simulated desktop: finding the main window,
 * clicking, typing, and reaching a browser page and its scripts. The desktop keeps its own clock
 * and message log, so the tests check exact waiting times and the exact messages sent. The browser
 * tests first get a document from a window, by the message road with a loaded accessibility
 * library or by the accessible road without one, and RunScript then works on that document.
 */
#include "bridge_test_support.h"
#include "ports/call_port.h"
#include "window_system/sim/sim_desktop.h"
#include "window_system/window_find.h"

#include <gtest/gtest.h>

namespace tavlin::bridge {
namespace {

// The port keeps using the desktop and the timings it was built with, so both are declared before
// it: they are built first and destroyed last.
class CallPortTest : public ::testing::Test {
protected:
    // Speed 2 gives the normal timings on which the expected waits rest. The read and write roads
    // are empty, so these tests must not call ReadOrder or WriteOrder.
    CallPortTest()
        : timings(speedTimings(2))
        , port(desk, &timings, nullptr, nullptr)
    {
        main = desk.createWindow({.className = u"TMain", .caption = u"Target", .rect = {0, 0, 800, 600}});
    }

    SimDesktop desk;
    SpeedTimings timings;
    test::ScriptedPort port;
    Hwnd main;
};

TEST_F(CallPortTest, WaitMainWindowTriesTenTimesOverNineHundredMs)
{
    int calls = 0;
    port.m_find = [&] {
        ++calls;
        return Hwnd{};
    };
    const std::uint64_t start = desk.tickCount();
    EXPECT_EQ(port.WaitMainWindow(), 0);
    EXPECT_EQ(calls, 10);
    // Ten tries have nine pauses of 100 ms between them; there is none after the last try.
    EXPECT_EQ(desk.tickCount() - start, 900u);

    EXPECT_EQ(port.WaitMainWindow(), 0); // a second call searches again
    EXPECT_EQ(calls, 20);
}

TEST_F(CallPortTest, WaitMainWindowFindsALateWindowAndKeepsIt)
{
    Hwnd late;
    // The window appears at 250 ms. The tries at 0, 100 and 200 ms miss it and the fourth, at 300
    // ms, finds it.
    desk.after(250, [&] { late = desk.createWindow({.className = u"TLate", .caption = u"Late"}); });
    int calls = 0;
    port.m_find = [&] {
        ++calls;
        return findTopLevel(desk, u"TLate", u"Late");
    };
    const std::uint64_t start = desk.tickCount();
    EXPECT_EQ(port.WaitMainWindow(), 1);
    EXPECT_EQ(desk.tickCount() - start, 300u);
    EXPECT_EQ(port.mainWindow(), late);
    EXPECT_EQ(port.WaitMainWindow(), 1);
    // Still 4 after the second call, because a window once found is kept and not searched for
    // again.
    EXPECT_EQ(calls, 4);
}

TEST_F(CallPortTest, ClickSendSendsTheFourMessagesAtFifteenPixels)
{
    const Hwnd button = desk.createWindow({.parent = main, .className = u"Button", .caption = u"접 수",
                                           .rect = {100, 200, 180, 230}, .kind = SimKind::Button, .controlId = 7});
    int commands = 0;
    // Only counts the clicks that reach the parent and gives no result of its own.
    desk.window(main).onMessage = [&](SimDesktop &, const SimMessage &m) -> std::optional<LResult> {
        if (m.message == WM_COMMAND && loWord(m.wParam) == 7 && hiWord(m.wParam) == static_cast<int>(BN_CLICKED))
            ++commands;
        return std::nullopt;
    };
    // A position away from the button, so any move of the cursor would show.
    desk.setCursorPos({5, 5});
    // Drops what was logged before, as the checks below go by index from the first message of the
    // click.
    desk.clearLog();
    port.ClickSend(button, false);
    EXPECT_EQ(desk.cursorPos(), (Point{5, 5}));

    const std::vector<SimMessage> &log = desk.messageLog();
    ASSERT_EQ(log.size(), 6u); // five to the button, the click's WM_COMMAND to its parent
    // The button tells its parent of the click while it handles the button-up message, so
    // WM_COMMAND comes before the last BM_SETSTATE.
    const unsigned expected[] = {WM_SETFOCUS, WM_LBUTTONDOWN, BM_SETSTATE, WM_LBUTTONUP, WM_COMMAND, BM_SETSTATE};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(log[i].message, expected[i]) << i;
        EXPECT_FALSE(log[i].posted);
    }
    EXPECT_EQ(log[1].wParam, MK_LBUTTON);
    EXPECT_EQ(log[1].lParam, makeLParam(15, 15));
    EXPECT_EQ(log[2].wParam, 1u);
    EXPECT_EQ(log[3].wParam, 0u);
    EXPECT_EQ(log[3].lParam, makeLParam(15, 15));
    EXPECT_EQ(log[5].wParam, 0u);
    EXPECT_EQ(commands, 1);

    port.ClickSend(button, true);
    // With true the cursor does move, to 15 pixels inside the button's corner at 100, 200.
    EXPECT_EQ(desk.cursorPos(), (Point{115, 215}));
    EXPECT_EQ(commands, 2);
}

TEST_F(CallPortTest, ClickPostClicksOnlyWhenTheTargetPumps)
{
    const Hwnd button = desk.createWindow({.parent = main, .className = u"Button", .caption = u"OK",
                                           .rect = {10, 10, 60, 40}, .kind = SimKind::Button, .controlId = 1});
    int clicks = 0;
    desk.window(button).onClick = [&] { ++clicks; };
    desk.setCursorPos({1, 1});
    port.ClickPost(button);
    // ClickPost returns with its messages still queued, so nothing has been clicked yet.
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(desk.cursorPos(), (Point{1, 1}));
    // Lets the target handle its queue without any time passing.
    desk.sleep(0);
    EXPECT_EQ(clicks, 1);
    for (const SimMessage &m : desk.messageLog()) {
        // Other windows may have messages in the log too; only those to the button must have been
        // posted.
        if (m.window == button) {
            EXPECT_TRUE(m.posted);
        }
    }
}

TEST_F(CallPortTest, ReadMultiLineEditJoinsLinesWithoutBreaks)
{
    const Hwnd edit = desk.createWindow({.parent = main, .className = u"Edit", .kind = SimKind::MultiLineEdit});
    setText(desk, edit, u"abc\r\n\r\nde");
    // Old content must be replaced, not added to. The three lines abc, an empty one and de give 5
    // characters.
    std::u16string out = u"stale";
    EXPECT_EQ(port.ReadMultiLineEdit(edit, out), 5);
    EXPECT_EQ(out, u"abcde");

    setText(desk, edit, u"");
    EXPECT_EQ(port.ReadMultiLineEdit(edit, out), 0);
    EXPECT_EQ(out, u"");
}

TEST_F(CallPortTest, TypeTextClicksThenTypesAtTheCaretWithPauses)
{
    const Hwnd edit = desk.createWindow({.parent = main, .className = u"Edit", .rect = {0, 0, 200, 20},
                                         .kind = SimKind::Edit});
    setText(desk, edit, u"0123456789");
    const std::uint64_t start = desk.tickCount();
    port.TypeText(edit, u"ab");
    // The click 15 px in put the caret after the second character (8 px per character).
    EXPECT_EQ(desk.window(edit).text, u"01ab23456789");
    // One wait of 200 ms after the click and 40 ms for each of the two characters, 280 ms in all.
    EXPECT_EQ(desk.tickCount() - start, static_cast<std::uint64_t>(timings[12] + 2 * timings[11]));
}

TEST_F(CallPortTest, GetHtmlDocumentMessageRoadCodes)
{
    const Hwnd browser = desk.createWindow({.parent = main, .className = u"Internet Explorer_Server",
                                            .rect = {10, 10, 400, 400}});
    std::unique_ptr<BrowserDocument> doc;
    const OleModule ole = desk.loadOleAccess();

    // The browser window exists, but no page is attached to it yet.
    EXPECT_EQ(port.GetHtmlDocument(ole, main, browser, doc), result::kNoDocument); // no page
    SimBrowserPage &page = desk.attachPage(browser, {.url = u"http://map/?lat=1"});
    // The codes of the message road are passed on unchanged, and the document stays empty.
    for (int code : {43, 44, 45}) {
        page.messageRoadCode = code;
        EXPECT_EQ(port.GetHtmlDocument(ole, main, browser, doc), code);
        EXPECT_FALSE(doc);
    }
    page.messageRoadCode = 0;
    ASSERT_EQ(port.GetHtmlDocument(ole, main, browser, doc), 0);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->url(), u"http://map/?lat=1");

    // A library that loads but lacks this function has a code of its own, although the page is in
    // order again.
    desk.setObjectFromLresultMissing(true);
    EXPECT_EQ(port.GetHtmlDocument(ole, main, browser, doc), result::kNoObjectFromLresult);
}

TEST_F(CallPortTest, GetHtmlDocumentAccessibleRoadCodes)
{
    // The host starts hidden so that the test can see it being shown for the search.
    const Hwnd host = desk.createWindow({.className = u"TMap", .rect = {0, 0, 500, 500}, .visible = false});
    const Hwnd browser = desk.createWindow({.parent = host, .className = u"Internet Explorer_Server",
                                            .rect = {20, 20, 480, 480}});
    std::unique_ptr<BrowserDocument> doc;
    // An empty module sends GetHtmlDocument down the accessible road.
    const OleModule none{};

    // No page: nothing accessible for t9, the host stays shown.
    std::uint64_t start = desk.tickCount();
    EXPECT_EQ(port.GetHtmlDocument(none, host, browser, doc), result::kNoAccessibleObject);
    EXPECT_EQ(desk.tickCount() - start, static_cast<std::uint64_t>(timings[9]));
    EXPECT_TRUE(desk.isVisible(host));

    SimBrowserPage &page = desk.attachPage(browser);
    // The object turns up after 300 ms, within the 1000 ms allowed, so the search succeeds and the
    // next missing part decides the code.
    page.accessibleAfterMs = 300;
    page.serviceProvider = false;
    // The failed search above left the host shown, so it is hidden again to start from the same
    // state.
    desk.showWindow(host, SW_HIDE);
    EXPECT_EQ(port.GetHtmlDocument(none, host, browser, doc), result::kNoServiceProvider);
    EXPECT_FALSE(desk.isVisible(host)); // hidden again once the object was found

    // From here each step mends one part of the page, and the code moves on to the next part that
    // is missing.
    page.serviceProvider = true;
    page.htmlElementAfterTries = 0;
    start = desk.tickCount();
    EXPECT_EQ(port.GetHtmlDocument(none, host, browser, doc), result::kNoHtmlElement);
    // The 30 tries have 29 pauses between them.
    EXPECT_EQ(desk.tickCount() - start, 2900u); // 30 tries, 100 ms apart

    // The element now comes within the tries, so it is the missing document that fails.
    page.htmlElementAfterTries = 3;
    page.elementDocument = false;
    EXPECT_EQ(port.GetHtmlDocument(none, host, browser, doc), result::kNoDocument);

    page.elementDocument = true;
    EXPECT_EQ(port.GetHtmlDocument(none, host, browser, doc), 0);
    EXPECT_TRUE(doc);

    // The accessible object is asked of the accessibility library too: where it cannot be
    // loaded at all, this road finds nothing either.
    desk.setOleAvailable(false);
    EXPECT_EQ(port.GetHtmlDocument(desk.loadOleAccess(), host, browser, doc), result::kNoAccessibleObject);
}

TEST_F(CallPortTest, RunScriptGetAndSet)
{
    const Hwnd browser = desk.createWindow({.parent = main, .className = u"Internet Explorer_Server",
                                            .rect = {10, 10, 400, 400}});
    SimBrowserPage &page = desk.attachPage(browser);
    std::unique_ptr<BrowserDocument> doc;
    ASSERT_EQ(port.GetHtmlDocument(desk.loadOleAccess(), main, browser, doc), 0);

    CallPortPlace place{};
    // Brackets around the pair are optional and a comma or a blank may part the numbers, but there
    // must be exactly two. An empty answer and no answer at all fail alike.
    const struct {
        std::optional<std::u16string> answer;
        int code;
    } gets[] = {
        {u"(37.5, 127.0)", 0}, {u"[37.5,127.0]", 0}, {u" 37.5 127.0 ", 0},
        {u"(37.5)", 48}, {u"1, 2, 3", 48}, {u"", 48}, {std::nullopt, 48},
    };
    for (const auto &g : gets) {
        // Clears the pair so that numbers from the case before cannot pass for a fresh result.
        place.coord1 = place.coord2 = 0;
        page.scriptAnswer = g.answer;
        EXPECT_EQ(port.RunScript(doc.get(), u"getPos();", ScriptKind::Get, place), g.code);
        if (g.code == 0) {
            EXPECT_DOUBLE_EQ(place.coord1, 37.5);
            EXPECT_DOUBLE_EQ(place.coord2, 127.0);
        }
    }

    // The loop above leaves the page without an answer, which alone would give 48, so 46 and 47
    // show that the code of the call itself comes first.
    for (int code : {46, 47, 48}) {
        page.evalCode = code;
        EXPECT_EQ(port.RunScript(doc.get(), u"getPos();", ScriptKind::Get, place), code);
    }
    page.evalCode = 0;

    place.coord1 = 37.25;
    place.coord2 = 127.5;
    // Drops the scripts of the calls above so that only the next one is counted.
    page.scripts.clear();
    page.scriptAnswer = u"true";
    const std::uint64_t start = desk.tickCount();
    EXPECT_EQ(port.RunScript(doc.get(), u"set(%f, %f); external.%s(pt);", ScriptKind::Set, place, u"onPick"), 0);
    // A set ends with one wait of timings[12], 200 ms at this speed.
    EXPECT_EQ(desk.tickCount() - start, static_cast<std::uint64_t>(timings[12]));
    ASSERT_EQ(page.scripts.size(), 1u);
    // The coordinates are written with six decimals, in the order of the two %f, and the last
    // argument takes the place of %s.
    EXPECT_EQ(page.scripts[0], u"set(37.250000, 127.500000); external.onPick(pt);");

    // The script ran, but its own answer decides: false makes the set a failure.
    page.scriptAnswer = u"false";
    EXPECT_EQ(port.RunScript(doc.get(), u"set(%f, %f);", ScriptKind::Set, place), result::kSetScriptFailed);

    page.scripts.clear();
    // The page would answer true, so the failure can only come from the template with its %n.
    page.scriptAnswer = u"true";
    EXPECT_EQ(port.RunScript(doc.get(), u"set(%f, %f); %n%s", ScriptKind::Set, place), result::kSetScriptFailed);
    EXPECT_TRUE(page.scripts.empty()); // a bad template never reaches the page
}

} // namespace
} // namespace tavlin::bridge
