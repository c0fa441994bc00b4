#pragma once
// A scripted desktop for Linux: the backend that tests and the Linux build of
// corvoferrolapp run the ports against. It keeps a window tree (exact classes, captions,
// sibling and z-order), answers messages the way standard controls do, and runs on a
// virtual clock.
//
// Message timing is what matters for port bugs: send() is handled at once; post() is only
// queued and handled when the target pumps, i.e. while the bridge sleeps (sleep() advances
// the clock, handles queued messages in order, and fires timed events such as popups
// appearing). A window marked hung handles nothing: sends to it throw HungWindowError after
// the send time-out, posts wait. With an answer delay a window answers sends late, and past
// the time-out the send fails the same way while the window still handles it.
//
// By default a late sent message is handled beside everything else, as if the target had a
// thread per message. Real targets have one interface thread: setSingleThreaded(true) makes
// a program (all windows of one process) busy while it handles a sent message, so its posted
// messages wait until it is done and a message sent meanwhile waits for it too (and fails
// when that takes longer than the send time-out). Tests of slow targets use that mode.
//
// Building a target program (see sim_programs.h for registering one):
//   SimWindowSpec shape{.className = u"TFrm_Main", .caption = u"콜마너 XE 4", .rect = {0, 0, 800, 600}};
//   Hwnd main = desk.createWindow(shape);
//   Hwnd ok = desk.createWindow({.parent = main, .className = u"Button", .caption = u"확인",
//                                .kind = SimKind::Button, .controlId = 1});
//   desk.window(ok).onClick = [&] { desk.after(300, [&] { /* open a popup */ }); };
//   desk.window(main).onMessage = [](SimDesktop &, const SimMessage &m) -> std::optional<LResult> {...};

#include "window_system/window_system.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavlin::bridge {

class SimDesktop;

enum class SimKind { Window, Static, Button, CheckBox, Edit, MultiLineEdit, ComboBox };

struct SimMessage {
    std::uint64_t time = 0; // when it was handled
    Hwnd window;
    unsigned message = 0;
    WParam wParam = 0;
    LParam lParam = 0;
    bool posted = false;
    std::u16string text; // the text of WM_SETTEXT / EM_REPLACESEL / WM_CHAR, for the log
};

// One message the bridge sent or posted, as it issued it (for golden write logs).
struct SimBridgeMessage {
    std::uint64_t time = 0; // when the bridge issued it
    bool posted = false;
    unsigned message = 0;
    WParam wParam = 0;
    LParam lParam = 0;
    std::u16string text;   // the text of WM_SETTEXT / EM_REPLACESEL / WM_CHAR
    std::u16string target; // describeWindow() of the target at that moment
};

// A page shown by a browser window, as the ports reach it.
struct SimBrowserPage {
    std::u16string url{};
    bool urlReadable = true;
    // Answers "eval" of a script; nothing = no answer. Default: scriptAnswer.
    std::function<std::optional<std::u16string>(std::u16string_view script)> eval{};
    std::optional<std::u16string> scriptAnswer{};
    std::vector<std::u16string> scripts{}; // every script evaluated, in order

    // Failure switches along both roads to the document.
    int messageRoadCode = 0;       // 0, 43, 44 or 45 for the WM_HTML_GETOBJECT road
    std::uint64_t accessibleAfterMs = 0; // the accessible object exists only this long after the page was attached
    bool serviceProvider = true;
    int htmlElementAfterTries = 1; // queryHtmlElement succeeds on this try (0: never)
    bool elementDocument = true;
    int evalCode = 0;              // 0, 46, 47 or 48 from findEval
};

struct SimWindowSpec {
    Hwnd parent{};
    Hwnd owner{};
    std::u16string className{};
    std::u16string caption{};
    Rect rect{};             // screen coordinates; the client area is the same rectangle
    SimKind kind = SimKind::Window;
    int controlId = 0;
    bool visible = true;
    bool enabled = true;
    std::vector<std::u16string> items{}; // combo box items
    std::uint32_t process = 0;           // 0: the parent's (or owner's) process
};

struct SimWindow {
    Hwnd handle;
    Hwnd parent;
    Hwnd owner;
    std::u16string className;
    std::u16string text; // caption; for edits and combos the current text
    Rect rect{};
    SimKind kind = SimKind::Window;
    int controlId = 0;
    std::uint32_t process = 0;
    bool visible = true;
    bool enabled = true;
    bool minimized = false;
    bool hung = false;
    std::vector<Hwnd> children; // first = top of the sibling order

    // Edit state.
    int selStart = 0;
    int selEnd = 0;
    int charWidth = 8; // px per character: a click at x puts the caret at round(x / charWidth)

    // Button state.
    bool pushed = false;   // BM_SETSTATE highlight
    bool buttonDown = false;
    bool checked = false;

    // Combo state.
    std::vector<std::u16string> items;
    int curSel = -1;

    std::unique_ptr<SimBrowserPage> page;
    std::uint64_t pageSince = 0;

    // Program hooks: onMessage sees every message first (a value = handled, no default
    // handling); onClick runs after a button's click has been sent to its parent as
    // WM_COMMAND BN_CLICKED; onText after the text changed by any message.
    std::function<std::optional<LResult>(SimDesktop &, const SimMessage &)> onMessage;
    std::function<void()> onClick;
    std::function<void()> onText;
};

class SimDesktop final : public WindowSystem {
public:
    static constexpr int kSendTimeoutMs = 5000;
    static constexpr int kHtmlGetObjectTimeoutMs = 3000;

    SimDesktop();
    ~SimDesktop() override;

    // Building and changing the desktop.
    Hwnd createWindow(const SimWindowSpec &shape);
    void destroyWindow(Hwnd window);
    SimWindow &window(Hwnd handle); // throws std::out_of_range for a gone window
    const SimWindow *find(Hwnd handle) const;
    SimBrowserPage &attachPage(Hwnd browser, SimBrowserPage page = {});
    void setHung(Hwnd topLevel, bool hung); // the window and all its descendants
    void after(int ms, std::function<void()> event);
    void setOleAvailable(bool available) { m_oleAvailable = available; }
    void setObjectFromLresultMissing(bool missing) { m_objectFromLresultMissing = missing; }
    // A slow but alive target: how long (virtual ms) it takes to answer a sent message; 0 at
    // once. Beyond the send time-out the bridge gives up while the target still handles it.
    // Sees every message before the window does; a value answers it in the window's place
    // (a target that misbehaves in one way).
    void setMessageFilter(std::function<std::optional<LResult>(SimDesktop &, const SimMessage &)> filter)
    {
        m_filter = std::move(filter);
    }
    void setAnswerDelay(std::function<int(SimDesktop &, const SimMessage &)> delay) { m_answerDelay = std::move(delay); }
    void setSingleThreaded(bool singleThreaded) { m_singleThreaded = singleThreaded; }
    OleModule loadOleAccess() const;
    Hwnd focus() const { return m_focus; }
    const std::vector<SimMessage> &messageLog() const { return m_log; }
    void clearLog() { m_log.clear(); }
    // What the bridge sent and posted, in the order it did.
    const std::vector<SimBridgeMessage> &bridgeLog() const { return m_bridgeLog; }
    // A window as a path from its top-level window: `Class "caption"` for the top-level
    // window, then `Class[i]` per level (i = place among its siblings), with the caption of
    // buttons and labels.
    std::u16string describeWindow(Hwnd window) const;
    // Handles every queued posted message (no time passes).
    void pump();
    // Hands a message to a window as if delivered now (a program talking to itself).
    LResult deliver(Hwnd window, unsigned message, WParam wParam, LParam lParam);

    // WindowSystem
    std::vector<Hwnd> topLevelWindows() override;
    std::vector<Hwnd> childWindows(Hwnd parent) override;
    Hwnd getWindow(Hwnd window, unsigned command) override;
    Hwnd parentWindow(Hwnd window) override;
    std::u16string className(Hwnd window) override;
    std::u16string caption(Hwnd window) override;
    int controlId(Hwnd window) override;
    bool isWindow(Hwnd window) override;
    bool isVisible(Hwnd window) override;
    WindowInfo windowInfo(Hwnd window) override;
    Point screenToClient(Hwnd window, Point screen) override;
    LResult send(Hwnd window, unsigned message, WParam wParam, LParam lParam) override;
    bool post(Hwnd window, unsigned message, WParam wParam, LParam lParam) override;
    bool answers(Hwnd window, int timeoutMs) override;
    Point cursorPos() override { return m_cursor; }
    void setCursorPos(Point screen) override { m_cursor = screen; }
    void mouseClickAtCursor() override;
    Hwnd windowFromPoint(Point screen) override { return hitTest(screen); }
    std::uint32_t windowProcessId(Hwnd window) override;
    bool showWindow(Hwnd window, int command) override;
    void setForegroundWindow(Hwnd window) override;
    void setActiveWindow(Hwnd window) override;
    DocumentResult documentFromMessage(OleModule ole, Hwnd browser) override;
    std::unique_ptr<AccessibleObject> accessibleObjectFromPoint(Point screen) override;
    void sleep(int ms) override;
    std::uint64_t tickCount() override { return m_now; }

private:
    struct Posted {
        Hwnd window;
        unsigned message;
        WParam wParam;
        LParam lParam;
        std::u16string text;
    };
    struct Timed {
        std::uint64_t at;
        std::uint64_t order;
        std::function<void()> event;
    };

    SimWindow *get(Hwnd handle);
    std::vector<Hwnd> &siblingsOf(SimWindow &w);
    LResult dispatch(Hwnd window, unsigned message, WParam wParam, LParam lParam, bool posted,
                     const std::u16string &text);
    LResult defaultHandling(SimWindow &w, const SimMessage &m);
    LResult commonHandling(SimWindow &w, const SimMessage &m);
    LResult editHandling(SimWindow &w, const SimMessage &m);
    LResult buttonHandling(SimWindow &w, const SimMessage &m);
    LResult comboHandling(SimWindow &w, const SimMessage &m);
    void click(Hwnd button);
    void setTextOf(SimWindow &w, std::u16string text);
    Hwnd hitTest(Point screen);
    bool runDueEvent(std::uint64_t until);
    // How long (virtual ms from now) the window's program is still busy with a sent message.
    std::uint64_t busyFor(Hwnd window);
    void logBridge(Hwnd window, unsigned message, WParam wParam, LParam lParam, bool posted,
                   const std::u16string &text);

    std::map<std::uintptr_t, std::unique_ptr<SimWindow>> m_windows;
    std::vector<std::unique_ptr<SimWindow>> m_gone;
    std::vector<Hwnd> m_zOrder; // top-level windows, front first
    std::vector<Posted> m_queue;
    std::vector<Timed> m_timed;
    std::vector<SimMessage> m_log;
    std::vector<SimBridgeMessage> m_bridgeLog;
    std::uintptr_t m_nextHandle = 0x10010;
    std::uint64_t m_nextOrder = 0;
    std::uint64_t m_now = 1'000'000;
    Point m_cursor;
    Hwnd m_focus;
    bool m_oleAvailable = true;
    bool m_objectFromLresultMissing = false;
    std::function<int(SimDesktop &, const SimMessage &)> m_answerDelay;
    bool m_singleThreaded = false;
    std::map<std::uint32_t, std::uint64_t> m_busyUntil; // per process, single-threaded mode
    std::function<std::optional<LResult>(SimDesktop &, const SimMessage &)> m_filter;
};

// The height of a control of that kind as the target programs' dialogs have it: a check
// box 13 px, a label 14, a one-line edit or combo box 21, a push button 23, anything else
// 24. Sim programs size their controls by it, so a click meant for a small control that
// lands outside it misses as it would on a real desk.
int simControlHeight(SimKind kind);

// Text helpers for sim programs: the text a WM_SETTEXT-style lParam points to.
std::u16string simTextArg(LParam lParam);

} // namespace tavlin::bridge
