/*
 * Checks the simulated desktop that the port tests run on, together with the window search
 * helpers. Sent messages are handled before the call returns, while posted ones wait in a queue
 * until the test sleeps, and sleeping also moves the virtual clock on. Most tests build on one
 * main window with an edit field, add the controls they need, drive them with messages and read
 * the state back. The later tests cover programs that hang or answer late, where the order of
 * sends, posts and sleeps decides the result.
 */
#include "window_system/sim/sim_desktop.h"
#include "window_system/window_find.h"

#include <gtest/gtest.h>

namespace tavlin::bridge {
namespace {

// Google Test builds a new fixture for each test, so windows, queued messages and clock time do
// not carry over from one test to the next.
class SimDesktopTest : public ::testing::Test {
protected:
    SimDesktopTest()
    {
        // The main window has to exist first, because the edit field takes its handle as parent.
        main = desk.createWindow({.className = u"TMain", .caption = u"Main", .rect = {0, 0, 800, 600}});
        edit = desk.createWindow({.parent = main, .className = u"Edit", .rect = {10, 10, 210, 30},
                                  .kind = SimKind::Edit, .controlId = 3});
    }
    SimDesktop desk;
    Hwnd main;
    Hwnd edit;
};

TEST_F(SimDesktopTest, PostedKeysAreNotSeenBySendsUntilTheTargetPumps)
{
    setText(desk, edit, u"abc");
    // Start 0 with end -1 selects the whole text, so a single delete key empties the field.
    desk.send(edit, EM_SETSEL, 0, -1);
    postKey(desk, edit, VK_DELETE);
    EXPECT_EQ(readText(desk, edit), u"abc"); // the race: the delete is still queued
    desk.sleep(100);
    EXPECT_EQ(readText(desk, edit), u"");
}

TEST_F(SimDesktopTest, EditCaretSelectionAndLines)
{
    setText(desk, edit, u"hello");
    // The text is 5 characters long, so this is an empty selection at its end and the next
    // character is appended.
    desk.send(edit, EM_SETSEL, 5, -1);
    desk.send(edit, WM_CHAR, u'!', 0);
    EXPECT_EQ(readText(desk, edit), u"hello!");

    // The end is exclusive: 1 to 3 covers "el", which the typed character replaces, turning
    // "hello!" into "hElo!".
    desk.send(edit, EM_SETSEL, 1, 3);
    desk.send(edit, WM_CHAR, u'E', 0);
    EXPECT_EQ(readText(desk, edit), u"hElo!");

    desk.send(edit, WM_LBUTTONDOWN, MK_LBUTTON, makeLParam(17, 5)); // caret after 2 characters
    desk.send(edit, WM_CHAR, u'\b', 0);
    EXPECT_EQ(readText(desk, edit), u"hlo!");
    // Both start at 9, a value the field cannot return here, so an answer that was never written
    // would fail the checks. After the backspace the caret is at 1, and equal ends mean that
    // nothing is selected.
    std::uint32_t a = 9, b = 9;
    desk.send(edit, EM_GETSEL, reinterpret_cast<WParam>(&a), reinterpret_cast<LParam>(&b));
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 1u);

    EXPECT_EQ(textLength(desk, edit), 4);
    // A size of 3 leaves room for two characters and the terminating null.
    EXPECT_EQ(readText(desk, edit, 3), u"hl"); // bounded by the buffer
}

TEST_F(SimDesktopTest, ButtonsTurnDownUpPairsIntoClicksAndCombosSelect)
{
    const Hwnd check = desk.createWindow({.parent = main, .className = u"Button", .caption = u"탁송",
                                          .rect = {0, 40, 50, 60}, .kind = SimKind::CheckBox, .controlId = 9});
    desk.post(check, WM_LBUTTONDOWN, MK_LBUTTON, makeLParam(5, 5));
    desk.post(check, WM_LBUTTONUP, 0, makeLParam(5, 5));
    EXPECT_EQ(desk.send(check, BM_GETSTATE, 0, 0) & BST_CHECKED, 0);
    // A sleep of 0 delivers what is queued without moving the clock on.
    desk.sleep(0);
    EXPECT_EQ(desk.send(check, BM_GETSTATE, 0, 0) & BST_CHECKED, static_cast<LResult>(BST_CHECKED));
    // A release outside the button is no click.
    desk.send(check, WM_LBUTTONDOWN, MK_LBUTTON, makeLParam(5, 5));
    // The button is 50 wide, so x = 500 lies outside. A click would have toggled the box back to
    // unchecked.
    desk.send(check, WM_LBUTTONUP, 0, makeLParam(500, 5));
    EXPECT_EQ(desk.send(check, BM_GETCHECK, 0, 0), static_cast<LResult>(BST_CHECKED));

    const Hwnd combo = desk.createWindow({.parent = main, .className = u"ComboBox", .kind = SimKind::ComboBox,
                                          .items = {u"현금", u"후불", u"마일리지"}});
    EXPECT_EQ(desk.send(combo, CB_SETCURSEL, 1, 0), 1);
    EXPECT_EQ(readText(desk, combo), u"후불");
    // Valid indexes are 0 to 2. An index out of range returns -1 and also clears the earlier
    // selection, hence the empty text.
    EXPECT_EQ(desk.send(combo, CB_SETCURSEL, 7, 0), -1);
    EXPECT_EQ(readText(desk, combo), u"");
}

TEST_F(SimDesktopTest, PopupsAppearAfterVirtualDelaysAndWalksSeeThem)
{
    const Hwnd button = desk.createWindow({.parent = main, .className = u"Button", .caption = u"접 수",
                                           .rect = {300, 10, 350, 30}, .kind = SimKind::Button, .controlId = 5});
    // The delayed callback writes this local by reference, so it must stay alive until the sleeps
    // below have run the callback.
    Hwnd popup;
    desk.window(button).onClick = [&] {
        desk.after(700, [&] {
            popup = desk.createWindow({.owner = main, .className = u"#32770", .caption = u"주문"});
            desk.createWindow({.parent = popup, .className = u"Button", .caption = u"등   록(&R)"});
        });
    };
    EXPECT_EQ(windowsFromEnabledPopup(desk, main), std::vector<Hwnd>{main});
    desk.send(button, BM_CLICK, 0, 0);
    // The delay counts from the click: at 600 ms the popup is still missing, and the further 100
    // ms reach exactly 700.
    desk.sleep(600);
    EXPECT_FALSE(findTopLevel(desk, u"#32770", u"주문"));
    desk.sleep(100);
    ASSERT_TRUE(popup);
    EXPECT_EQ(findTopLevel(desk, u"#32770", u"주문"), popup);
    // The popup comes before its owner, so a search through this list meets the newest window
    // first.
    EXPECT_EQ(windowsFromEnabledPopup(desk, main), (std::vector<Hwnd>{popup, main}));
    EXPECT_TRUE(findDescendant(desk, popup, u"Button", u"등   록(&R)"));

    desk.send(popup, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(desk.isWindow(popup));
}

TEST_F(SimDesktopTest, SiblingStepsAndDescendantOrder)
{
    const Hwnd a = desk.createWindow({.parent = main, .className = u"TcxLabel", .caption = u"출발"});
    const Hwnd b = desk.createWindow({.parent = main, .className = u"TcxMemo"});
    const Hwnd inner = desk.createWindow({.parent = b, .className = u"TInner"});
    const Hwnd c = desk.createWindow({.parent = main, .className = u"TcxMemo"});
    // The siblings are edit, a, b, c in creation order, and inner does not count because it
    // belongs to b. Two steps from a reach c, three back from c reach edit, and a step past the
    // end gives an empty handle.
    EXPECT_EQ(siblingStep(desk, a, 2), c);
    EXPECT_EQ(siblingStep(desk, c, -3), edit);
    EXPECT_FALSE(siblingStep(desk, c, 1));
    EXPECT_EQ(nextOfClass(desk, a, u"TcxMemo"), b);
    // The walk goes depth first, so inner follows its parent b and precedes c.
    EXPECT_EQ(desk.childWindows(main), (std::vector<Hwnd>{edit, a, b, inner, c}));
    EXPECT_EQ(findChild(desk, main, u"TInner"), Hwnd{});
    EXPECT_EQ(findDescendant(desk, main, u"TInner"), inner);
}

TEST_F(SimDesktopTest, HungWindowsQueuePostsAndRefuseSends)
{
    // Hanging the main window also stops its child: the edit field refuses sends too.
    desk.setHung(main, true);
    postKey(desk, edit, VK_END);
    desk.post(edit, WM_CHAR, u'x', 0);
    desk.sleep(100);
    const std::uint64_t before = desk.tickCount();
    EXPECT_THROW(desk.send(edit, WM_GETTEXTLENGTH, 0, 0), HungWindowError);
    // A refused send uses up the full timeout on the virtual clock, which callers have to count in
    // their own waits.
    EXPECT_EQ(desk.tickCount() - before, static_cast<std::uint64_t>(SimDesktop::kSendTimeoutMs));
    desk.setHung(main, false);
    desk.sleep(0);
    EXPECT_EQ(readText(desk, edit), u"x");
}

// One thread per program: a sent message the bridge gave up on keeps the program busy,
// posts wait behind it, and the program answers again only once it is done. The default
// desktop handles the posts beside it (what a real program cannot do).
TEST_F(SimDesktopTest, ASingleThreadedProgramHandlesNothingElseWhileBusyWithALateMessage)
{
    for (const bool singleThreaded : {true, false}) {
        SCOPED_TRACE(singleThreaded ? "single-threaded" : "default");
        // Each pass needs its own desktop, since the late message of the first would still occupy
        // the second.
        SimDesktop d;
        d.setSingleThreaded(singleThreaded);
        const Hwnd top = d.createWindow({.className = u"TMain", .caption = u"Main", .rect = {0, 0, 800, 600}});
        const Hwnd field = d.createWindow({.parent = top, .className = u"Edit", .kind = SimKind::Edit});
        d.setAnswerDelay([](SimDesktop &, const SimMessage &m) { return m.message == WM_SETTEXT ? 8000 : 0; });
        EXPECT_THROW(setText(d, field, u"late"), HungWindowError); // handled 8 s after it was sent
        d.post(field, WM_CHAR, u'x', 0);
        d.sleep(1000);
        EXPECT_EQ(d.caption(field), singleThreaded ? u"" : u"x");
        if (singleThreaded) {
            EXPECT_FALSE(d.answers(field, 1000));
            // The clock is now 7 s past the send: the timed-out send, the 1 s sleep and the failed
            // 1 s probe. The next probe may wait 5 s but returns after 1 s, as soon as the program
            // is free.
            const std::uint64_t before = d.tickCount();
            EXPECT_TRUE(d.answers(field, 5000));
            EXPECT_EQ(d.tickCount() - before, 1000u); // 8 s after the late message was sent
            d.sleep(0);
            // Setting the text leaves the caret at the start, so the queued character lands in
            // front of it.
            EXPECT_EQ(d.caption(field), u"xlate"); // typed after the late text was set, not overwritten by it
        }
    }
}

TEST_F(SimDesktopTest, RealMouseClicksHitTheTopmostWindowAtTheCursor)
{
    const Hwnd button = desk.createWindow({.parent = main, .className = u"Button", .caption = u"지도",
                                           .rect = {400, 400, 450, 420}, .kind = SimKind::Button});
    int clicks = 0;
    desk.window(button).onClick = [&] { ++clicks; };
    // The right edge is exclusive: x = 449 is the button's last column, and 450 already misses it,
    // so the count stays at 1.
    desk.setCursorPos({449, 410});
    desk.mouseClickAtCursor();
    desk.sleep(0);
    EXPECT_EQ(clicks, 1);
    desk.setCursorPos({450, 410});
    desk.mouseClickAtCursor();
    desk.sleep(0);
    EXPECT_EQ(clicks, 1);
}

} // namespace
} // namespace tavlin::bridge
