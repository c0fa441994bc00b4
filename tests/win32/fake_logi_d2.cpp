// A stand-in for Logi D2 made of real USER32 windows: the main frame with its MDI client and
// new-order button, order windows with Logi D2's control tree (classes, captions, sibling
// order), its echoes, popups, payment combo, consignment box and the map dialog "지도보기".
// It reacts the way the simulated Logi D2 of the Linux tests does, with the same delays, and
// writes every message that reaches one of its windows from outside (sent from another
// thread, or taken from its queue) to a log, one line each in the golden write logs' format
// (golden_format.h, no time column), with "event" lines for what else it saw and for what
// became of each order window. Nothing is left out here: comparisons filter this log and the
// simulated desktop's by the same list.
//
// fake_logi_d2 --log <file> --ready <event name> [options]
//   --no-order-window     the new-order button opens nothing
//   --no-phone-echo       the phone display never shows the typed phone
//   --no-did-echo         the DID display never shows the typed DID
//   --missing <text>      a class or caption this build lacks (gets a "*" appended)
//   --show-order          an order window showing a complete order is open at start
//   --show-empty-order    an empty new order window is open at start
//   --slow-map <ms>       the map command keeps Logi's one thread busy this long first

#include "golden_format.h"
#include "ports/call_port_text.h"

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using tavlin::bridge::FormatPhone;
using tavlin::bridge::toUtf8;

// Arrives as the low word of a WM_COMMAND sent to an order window, with no control behind it:
// onCommand files it when it is given a null control. It shares one table with the control ids,
// which count up from 1000.
constexpr int kMapCommand = 3826;
constexpr int kWidth = 120;
constexpr int kRowPitch = 26;
// The simulated Logi D2's delays (ms).
constexpr UINT kOpenDelay = 300;
// Counted from the Enter key in the phone or DID field to the change of its display.
constexpr UINT kEchoDelay = 300;
constexpr UINT kAddressPopupDelay = 200;
constexpr UINT kMapOpenDelay = 300;
constexpr UINT kBrowserDelay = 200;
constexpr UINT kConsignmentNoticeDelay = 300;

struct Options {
    std::wstring logPath;
    std::wstring readyEvent;
    bool opensOrderWindows = true;
    bool phoneEcho = true;
    bool didEcho = true;
    bool showOrder = false;
    bool showEmptyOrder = false;
    UINT slowMapMs = 0;
    // Compared as whole strings with class names and with captions, ampersands and spaces
    // included, so a part of a caption matches nothing.
    std::set<std::wstring> missing;
};

std::string utf8(const std::wstring &text)
{
    // The cast holds because wchar_t is a 16-bit UTF-16 unit on Windows.
    return toUtf8(std::u16string_view(reinterpret_cast<const char16_t *>(text.data()), text.size()));
}

std::wstring wide(std::u16string_view text)
{
    return std::wstring(text.begin(), text.end());
}

std::wstring textOf(HWND w)
{
    // On our own windows these calls send WM_GETTEXTLENGTH and WM_GETTEXT through hookProc, which
    // is why code that logs has to raise g_depth first. The buffer has one place more than the
    // text for the terminator, and the resize drops it again.
    const int n = GetWindowTextLengthW(w);
    std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
    GetWindowTextW(w, text.data(), n + 1);
    text.resize(static_cast<std::size_t>(n));
    return text;
}

std::wstring classOf(HWND w)
{
    wchar_t buffer[128] = {};
    GetClassNameW(w, buffer, 128);
    return buffer;
}

std::wstring digitsOf(const std::wstring &text)
{
    std::wstring out;
    for (wchar_t c : text)
        if (c >= L'0' && c <= L'9')
            out.push_back(c);
    return out;
}

std::wstring withThousands(const std::wstring &text)
{
    const std::wstring digits = digitsOf(text);
    // Text with anything but digits in it comes back unchanged, so an amount that already has its
    // commas, such as "30,000", is not grouped twice.
    if (digits.empty() || digits.size() != text.size())
        return text;
    std::wstring out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits still to come are a multiple of three. For "30000" that
        // is at i = 2, with 3 digits left, giving "30,000"; i = 0 is skipped so that "300" gets no
        // leading comma.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out.push_back(L',');
        out.push_back(digits[i]);
    }
    return out;
}

std::wstring formatPhone(const std::wstring &text)
{
    return wide(FormatPhone(std::u16string(text.begin(), text.end())));
}

// Heights as Logi's dialogs have them (and the simulated Logi): a check box 13 px, a label
// 14, a one-line edit or combo box 21, a push button 23, anything else 24.
int controlHeight(const std::wstring &cls, DWORD style, bool container)
{
    if (container)
        return 24;
    // The button type sits in the low four bits of the style, so the mask removes WS_CHILD,
    // WS_VISIBLE and the other flags before the comparison.
    if (cls == L"Button")
        return (style & 0x0F) == BS_AUTOCHECKBOX ? 13 : 23;
    if (cls == L"Static")
        return 14;
    if (cls == L"Edit")
        return (style & ES_MULTILINE) ? 24 : 21;
    if (cls == L"ComboBox")
        return 21;
    return 24;
}

class FakeLogi;
// Window procedures and timer callbacks are plain functions with no pointer to the object, so they
// reach it through this. It must be set before build(), because hooked windows get messages while
// the rest are still being created.
FakeLogi *g_logi = nullptr;
LRESULT CALLBACK hookProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK plainProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    return DefWindowProcW(w, m, wp, lp);
}

class FakeLogi {
public:
    explicit FakeLogi(Options options)
        : m_options(std::move(options))
    {
        // Binary mode keeps each line end a single "\n", without the carriage return that text
        // mode would add.
        m_log = _wfopen(m_options.logPath.c_str(), L"wb");
        // Windows gives the same number to every program that registers this name, so a message
        // from another process can be recognised by it.
        m_htmlGetObject = RegisterWindowMessageW(L"WM_HTML_GETOBJECT");
        for (const wchar_t *cls : {L"SmartD2-", L"AfxFrameOrView110s", L"Shell Embedding", L"Shell DocObject View",
                                   L"Internet Explorer_Server"}) {
            // These classes belong to the imitated program and the browser control, so they have
            // to be registered here; "#32770", "Button", "Edit", "Static", "ComboBox" and
            // "MDIClient" come with Windows.
            WNDCLASSW wc{};
            wc.lpfnWndProc = plainProc;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = cls;
            wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
            RegisterClassW(&wc);
        }
    }

    ~FakeLogi()
    {
        if (m_log)
            std::fclose(m_log);
    }

    void build()
    {
        m_main = add(nullptr, L"SmartD2-", L"로지 D2", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        // MDIClient reads this structure from its creation parameter: no window menu, and child
        // ids starting at 1.
        CLIENTCREATESTRUCT ccs{nullptr, 1};
        const HWND mdi = add(m_main, L"MDIClient", L"", WS_CHILD | WS_VISIBLE, true, &ccs);
        const HWND view = add(mdi, L"AfxFrameOrView110s", L"접수", WS_CHILD | WS_VISIBLE, true);
        const HWND list = add(view, L"#32770", L"메인리스트", WS_CHILD | WS_VISIBLE, true);
        // The two empty labels take sibling places 0 and 1, which makes the new-order button
        // Button[2] in the log.
        filler(list, 2);
        const HWND newOrder = add(list, L"Button", L"접  수(&N)", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON);
        onCommand(list, newOrder, [this] {
            // Counted even when no order window is to open, so the total that finishLog writes
            // covers these clicks too.
            ++m_newOrderClicks;
            event(std::string("new-order-click foreground=") + (isForeground() ? "yes" : "no"));
            if (m_options.opensOrderWindows)
                after(kOpenDelay, [this] { buildOrderWindow(); });
        });
        // With both options set the empty window is built first, so it takes the lower control ids
        // and the earlier screen position.
        if (m_options.showEmptyOrder)
            buildOrderWindow();
        if (m_options.showOrder)
            showOrder();
    }

    HWND mainWindow() const { return m_main; }

    // Handling of every message to one of our windows; nothing = the window's own handling.
    std::optional<LRESULT> handle(HWND w, UINT message, WPARAM wParam)
    {
        // A window with a command table swallows every WM_COMMAND, also those whose id is not in
        // the table; for these runCommand does nothing.
        if (message == WM_COMMAND && m_commands.count(w)) {
            runCommand(w, wParam);
            return 0;
        }
        if (message == WM_KEYDOWN) {
            if (const auto it = m_keys.find(w); it != m_keys.end()) {
                const auto key = it->second;
                key(static_cast<unsigned>(wParam));
            }
            // The key goes on to the control after our handler has run, so a handler sees, and may
            // change, the field's text before the edit control treats the key.
            return std::nullopt;
        }
        if (message == m_htmlGetObject)
            return 0; // no HTML engine behind this browser window
        // The main window is left out because the message loop in wmain treats a posted WM_CLOSE
        // to it as the end of the run.
        if (message == WM_CLOSE && w != m_main) {
            DestroyWindow(w);
            return 0;
        }
        return std::nullopt;
    }

    // The log line of a message that reached us from outside.
    void logMessage(bool posted, HWND w, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (!m_log || !m_ours.count(w))
            return;
        // Written in addition to the ordinary message line below; wParam is nonzero when the
        // window is being shown.
        if (message == WM_SHOWWINDOW && !posted)
            event("shown " + describe(w) + (wParam ? " show" : " hide"));
        // The number of a registered message can differ from one session to the next, so the log
        // carries its name instead.
        if (message == m_htmlGetObject) {
            line(std::string(posted ? "posted" : "sent") + "\tWM_HTML_GETOBJECT\t\t" + describe(w));
            return;
        }
        std::u16string text;
        // For these two messages lParam points to zero-terminated text; a null pointer leaves the
        // text empty. WM_CHAR carries one UTF-16 unit in wParam instead.
        if ((message == WM_SETTEXT || message == EM_REPLACESEL) && lParam)
            text = reinterpret_cast<const char16_t *>(lParam);
        else if (message == WM_CHAR)
            text = std::u16string(1, static_cast<char16_t>(wParam));
        line(tavlin::bridge::test::messageLine(posted, message, wParam, lParam, text, describe(w)));
    }

    bool isOurs(HWND w) const { return m_ours.count(w) != 0; }
    WNDPROC originalProc(HWND w) const
    {
        // A window that is no longer known, or not yet, falls back to the default handling, so
        // hookProc has something to call in either case.
        const auto it = m_procs.find(w);
        return it == m_procs.end() ? DefWindowProcW : it->second;
    }
    void forget(HWND w)
    {
        // Windows may give the handle of a destroyed window to a new one, so a leftover entry
        // could make a foreign window count as ours.
        m_ours.erase(w);
        m_procs.erase(w);
    }

    void runTimer(UINT_PTR id)
    {
        // SetTimer repeats until it is stopped, so killing the timer first makes each action run
        // once.
        KillTimer(nullptr, id);
        const auto it = m_timers.find(id);
        if (it == m_timers.end())
            return;
        // The action leaves the table before it runs, because it may call after() itself and be
        // given the same timer id again.
        const auto action = std::move(it->second);
        m_timers.erase(it);
        action();
    }

    // What is still open when the fake is closed.
    void finishLog()
    {
        // Closed forms had their outcome line written by finish(), so each order window ends up
        // with exactly one. This has to run while the open windows still exist, since outcome()
        // reads their controls.
        for (auto &f : m_forms)
            if (!f.closed)
                outcome(f, "open");
        event("new-order-clicks " + std::to_string(m_newOrderClicks));
    }

private:
    // The control handles of one order window. A form stays in m_forms after its window is gone,
    // marked closed; handlers keep the window handle and look the form up again with formOf.
    struct Form {
        HWND window = nullptr;
        HWND phone, phoneDisplay, did, didDisplay, second;
        HWND start, dest, via[3];
        HWND fee, cash, deferred, mileage, card, combo, box;
        HWND memo1, memo2;
        HWND startPos, destPos, addVia;
        HWND reg, hold, inquiry, cancel;
        HWND map = nullptr;
        // Covers the time between the map command and the creation of the map window, when the map
        // handle cannot yet show that one is on its way.
        bool mapPending = false;
        int startConfirms = 0, destConfirms = 0, viaRows = 0;
        bool closed = false;
    };

    void line(const std::string &text)
    {
        std::fputs(text.c_str(), m_log);
        std::fputc('\n', m_log);
        // Flushing after every line lets another process follow the log during the run and keeps
        // what was written if this one is killed.
        std::fflush(m_log);
    }
    void event(const std::string &text) { line("event " + text); }

    bool isForeground() const
    {
        const HWND fg = GetForegroundWindow();
        // Top-level windows made by add() are owned by the main window, so an order window, popup
        // or map in front counts as the program being in front.
        return fg && (fg == m_main || GetWindow(fg, GW_OWNER) == m_main);
    }

    // A window as the simulated desktop describes it: class, [index] among its siblings, and
    // the caption of top-level windows, labels, buttons and containers.
    std::string describe(HWND w) const
    {
        std::string path;
        // Walks from the window up to its top level and puts each ancestor in front, so the path
        // reads from the outside in. The new-order button ends in: #32770[0] "메인리스트" > Button[2]
        // "접  수(&N)". GA_PARENT gives the parent and not the owner, so a popup's path does not run
        // on into the main window.
        for (HWND h = w; h && h != GetDesktopWindow(); h = GetAncestor(h, GA_PARENT)) {
            const std::wstring cls = classOf(h);
            const HWND parent = GetAncestor(h, GA_PARENT);
            const bool topLevel = !parent || parent == GetDesktopWindow();
            std::string part = utf8(cls);
            if (!topLevel) {
                int index = 0;
                // Zero-based: the number of siblings in front of this one, whatever their class.
                for (HWND s = GetWindow(h, GW_HWNDPREV); s; s = GetWindow(s, GW_HWNDPREV))
                    ++index;
                part += "[" + std::to_string(index) + "]";
            }
            const std::wstring caption = textOf(h);
            // The text of an edit or combo box is its content, which changes during a run; leaving
            // it out keeps the path of a field the same before and after typing.
            if ((topLevel || (cls != L"Edit" && cls != L"ComboBox")) && !caption.empty())
                part += " \"" + utf8(caption) + "\"";
            path = path.empty() ? part : part + " > " + path;
        }
        return path;
    }

    // Control ids are numbered as the simulated Logi numbers them: every window but a
    // container inside another takes the next number (top-level windows just use theirs up).
    HWND add(HWND parent, const wchar_t *cls, const wchar_t *title, DWORD style, bool container = false,
             void *param = nullptr)
    {
        std::wstring c = cls;
        std::wstring t = title;
        // A class this build lacks cannot be created under its name: it becomes a plain window.
        if (m_options.missing.count(c)) {
            c = L"AfxWnd110s*";
            registerPlain(c);
        }
        // Empty titles are not looked up, so a "--missing" without a value does not put a "*" on
        // every unnamed control.
        if (!t.empty())
            t = this->caption(t);
        // Each further top-level window is shifted by 8 pixels: the first is at 40,40, the next at
        // 48,48, both 800 by 600.
        RECT r{40 + m_nextTop * 8, 40 + m_nextTop * 8, 840 + m_nextTop * 8, 640 + m_nextTop * 8};
        if (parent) {
            // A child's row is the number of children already there, so controls stand below each
            // other in creation order: the third has row 2 and top 4 + 2 * 26 = 56.
            int row = 0;
            for (HWND s = GetWindow(parent, GW_CHILD); s; s = GetWindow(s, GW_HWNDNEXT))
                ++row;
            const int top = 4 + row * kRowPitch;
            r = {4, top, 4 + kWidth, top + controlHeight(c, style, container)};
        } else {
            ++m_nextTop;
        }
        const bool child = (style & WS_CHILD) != 0;
        // The main window uses up 1000, the MDI client, view and list take none, the two fillers
        // get 1001 and 1002, and the new-order button 1003. Adding or moving a control shifts all
        // later ids.
        const int number = child && container ? 0 : m_nextId++;
        // For a child window this parameter is the control id; for a top-level one it would be a
        // menu, so it stays null.
        const HMENU id = child ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(number)) : nullptr;
        const HWND w = CreateWindowExW(0, c.c_str(), t.c_str(), style, r.left, r.top, r.right - r.left,
                                       r.bottom - r.top, parent ? parent : (child ? nullptr : m_main), id,
                                       GetModuleHandleW(nullptr), param);
        if (!w) {
            std::fprintf(stderr, "cannot create %s: %lu\n", utf8(c).c_str(), GetLastError());
            std::exit(3);
        }
        SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
        m_ours.insert(w);
        // The window is hooked only once it exists, so its creation messages and the font message
        // above go straight to its class. The replaced procedure is kept because hookProc passes
        // on to it whatever handle() leaves.
        m_procs[w] = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(hookProc)));
        return w;
    }

    void registerPlain(const std::wstring &cls)
    {
        // Called again for each further window of a missing class; the repeated registration fails
        // without harm and the first one stays in use.
        WNDCLASSW wc{};
        wc.lpfnWndProc = plainProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = cls.c_str();
        RegisterClassW(&wc);
    }

    HWND edit(HWND parent, bool multiLine = false)
    {
        DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL;
        if (multiLine)
            style |= ES_MULTILINE | ES_AUTOVSCROLL;
        return add(parent, L"Edit", L"", style);
    }
    HWND label(HWND parent, const wchar_t *caption) { return add(parent, L"Static", caption, WS_CHILD | WS_VISIBLE); }
    HWND button(HWND parent, const wchar_t *caption)
    {
        return add(parent, L"Button", caption, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON);
    }
    HWND pane(HWND parent) { return add(parent, L"#32770", L"", WS_CHILD | WS_VISIBLE, true); }
    // Unnamed labels that hold sibling places and use up control ids, so that the controls after
    // them get the index they need.
    void filler(HWND parent, int count = 1)
    {
        for (int i = 0; i < count; ++i)
            label(parent, L"");
    }

    void onCommand(HWND parent, HWND control, std::function<void()> action)
    {
        // Filed under the window that receives the WM_COMMAND, then by control id. The control
        // must therefore exist already, and a second action for the same id replaces the first.
        m_commands[parent][control ? GetDlgCtrlID(control) : kMapCommand] = std::move(action);
    }
    void runCommand(HWND w, WPARAM wParam)
    {
        const auto table = m_commands.find(w);
        if (table == m_commands.end())
            return;
        // The notification code in the high word is not looked at, so any notification from a
        // control runs its action.
        const auto it = table->second.find(LOWORD(wParam));
        if (it == table->second.end())
            return;
        const auto action = it->second; // the action may destroy the window that holds it
        action();
    }

    void after(UINT ms, std::function<void()> action)
    {
        // A timer without a window: the system picks the id, and the callback runs from
        // DispatchMessageW in wmain. It cannot run before the action is stored on the next line,
        // because this thread has to return to its message loop first.
        const UINT_PTR id = SetTimer(nullptr, 0, ms, [](HWND, UINT, UINT_PTR timer, DWORD) { g_logi->runTimer(timer); });
        m_timers[id] = std::move(action);
    }

    void setText(HWND w, const std::wstring &text) { SetWindowTextW(w, text.c_str()); }

    // A caption as this build has it (a missing one gets a "*").
    std::wstring caption(const std::wstring &text) const
    {
        return m_options.missing.count(text) ? text + L"*" : text;
    }
    void finishBuilding(HWND topLevel, const wchar_t *title) { setText(topLevel, caption(title)); }

    Form &buildOrderWindow()
    {
        // A deque keeps references to its elements valid when more are added at the end, so the
        // Form returned here survives later order windows.
        m_forms.emplace_back();
        Form &f = m_forms.back();
        // The bridge walks windows without our thread's help, so a window must not look
        // finished while it is built: the title and the register button's caption come last.
        const HWND w = f.window = add(nullptr, L"#32770", L"", WS_POPUP | WS_CAPTION);
        // The creation order from here on is the sibling order and must not change: phone becomes
        // Edit[0], start Edit[1], dest Edit[2], did Edit[19], didDisplay Edit[23], phoneDisplay
        // Edit[25] and the combo box ComboBox[35].
        f.phone = edit(w);
        f.start = edit(w, true);
        f.dest = edit(w, true);
        f.fee = edit(w);
        f.memo1 = edit(w, true);
        label(w, L"현금");
        f.cash = edit(w);
        label(w, L"후불");
        f.deferred = edit(w);
        f.mileage = edit(w);
        label(w, L"카드");
        f.card = edit(w);
        button(w, L"업체지원");
        filler(w, 4);
        // A label used as a container, so memo2 lies one level deeper than the other fields:
        // Static[17] > Edit[0].
        const HWND memoBox = add(w, L"Static", L"", WS_CHILD | WS_VISIBLE, true);
        f.memo2 = edit(memoBox, true);
        button(w, L"마일리지");
        f.did = edit(w);
        filler(w, 3);
        f.didDisplay = edit(w, true);
        button(w, L"대기후복사");
        f.phoneDisplay = edit(w, true);
        filler(w, 2);
        f.second = edit(w);
        const HWND otherPane = pane(w);
        button(otherPane, L"예약");
        const HWND boxPane = pane(w);
        f.box = add(boxPane, L"Button", L"탁송", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX);
        f.inquiry = button(w, L"문의");
        filler(w, 3);
        f.combo = add(w, L"ComboBox", L"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST);
        label(w, L"경유");
        f.startPos = button(w, L"출");
        f.destPos = button(w, L"도");
        // Two fillers after each edit put the three via fields at sibling places 39, 42 and 45.
        for (HWND &via : f.via) {
            via = edit(w);
            filler(w, 2);
        }
        button(w, L"적정");
        f.addVia = button(w, L"경");
        f.hold = button(w, L"대  기(&W)");
        f.reg = button(w, L"");
        f.cancel = button(w, L"취   소(&X)");

        SendMessageW(f.combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"현금"));
        SendMessageW(f.combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"후불"));
        // Selects the cash entry, so an order whose payment nobody touches reports "현금" in its
        // outcome line.
        SendMessageW(f.combo, CB_SETCURSEL, 0, 0);
        // Needs the control ids, so it comes after the last control, and before the window is
        // shown, so that an early click already finds its action.
        wire(f);
        finishBuilding(w, L"접수");
        setText(f.reg, caption(L"등   록(&R)"));
        ShowWindow(w, SW_SHOWNORMAL);
        return f;
    }

    Form *formOf(HWND window)
    {
        // Gives null once the order is finished. Delayed actions depend on this: the window may
        // have been closed while their timer ran.
        for (Form &f : m_forms)
            if (f.window == window && !f.closed)
                return &f;
        return nullptr;
    }

    void wire(Form &f)
    {
        const HWND w = f.window;
        // The actions capture the window handle and not the Form, so that one running after the
        // order is finished finds nothing and does nothing.
        onCommand(w, f.startPos, [this, w] { if (Form *f = formOf(w)) ++f->startConfirms; });
        onCommand(w, f.destPos, [this, w] { if (Form *f = formOf(w)) ++f->destConfirms; });
        onCommand(w, f.addVia, [this, w] { if (Form *f = formOf(w)) ++f->viaRows; });
        onCommand(w, nullptr, [this, w] {
            if (m_options.slowMapMs > 0) {
                event("busy with the map command");
                Sleep(m_options.slowMapMs); // one thread: nothing else is handled meanwhile
                event("done with the map command");
            }
            if (Form *f = formOf(w))
                openMap(*f);
        });
        onCommand(w, f.reg, [this, w] { finish(w, "registered"); });
        onCommand(w, f.hold, [this, w] { finish(w, "held"); });
        onCommand(w, f.cancel, [this, w] { askCancel(w); });
        onCommand(w, f.inquiry, [this, w] {
            // The order is finished only when one of the two types is chosen, with a fate such as
            // "inquiry:일반문의".
            popup(L"문의 타입선택", L"문의 타입을 선택하세요", {L"일반문의", L"기사문의"},
                  [this, w](const std::wstring &type) { finish(w, "inquiry:" + utf8(type)); });
        });
        onCommand(w, f.combo, [] {}); // the deferred choice is taken as selected

        m_keys[f.did] = [this, w](unsigned key) {
            if (key != VK_RETURN)
                return;
            // The field is read when the timer fires, not when Enter is pressed, so the display
            // shows what it holds 300 ms later. Characters other than digits are dropped before
            // formatting.
            after(kEchoDelay, [this, w] {
                Form *f = formOf(w);
                if (f && m_options.didEcho)
                    setText(f->didDisplay, L"강남지사 > 본점 (" + formatPhone(digitsOf(textOf(f->did))) + L")");
            });
        };
        m_keys[f.phone] = [this, w](unsigned key) {
            if (key != VK_RETURN)
                return;
            after(kEchoDelay, [this, w] {
                Form *f = formOf(w);
                if (f && m_options.phoneEcho)
                    setText(f->phoneDisplay, formatPhone(digitsOf(textOf(f->phone))));
            });
        };
        // Leaving the destination with Tab brings up the address search unless its "도" button was
        // pressed before. The popup has no answer action, so both of its buttons just close it.
        m_keys[f.dest] = [this, w](unsigned key) {
            Form *f = formOf(w);
            if (key != VK_TAB || !f || f->destConfirms > 0)
                return;
            after(kAddressPopupDelay, [this] { popup(L"주소검색", L"검색 결과", {L"지도", L"닫기"}, {}); });
        };
        auto leave = [this](HWND field, bool amount) {
            return [this, field, amount](unsigned key) {
                // Tab stands for leaving the field: a fee of "30000" becomes "30,000" before the
                // edit control gets the key. With amount false the handler changes nothing.
                if (key == VK_TAB && amount)
                    setText(field, withThousands(textOf(field)));
            };
        };
        m_keys[f.fee] = leave(f.fee, true);
        m_keys[f.cash] = leave(f.cash, true);
        m_keys[f.mileage] = leave(f.mileage, true);
        m_keys[f.second] = leave(f.second, false);

        const HWND box = f.box;
        // The check box lies in its own pane, and a button notifies its direct parent, so the
        // action is filed under the pane and not under the order window.
        onCommand(GetParent(box), box, [this, box] {
            // An automatic check box changes its state before it notifies, so this reads the new
            // state: setting the mark brings the notice, removing it does not.
            if (SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED)
                after(kConsignmentNoticeDelay, [this] {
                    popup(L"확인", L"탁송오더 등록시 탁송체크 해지불가하므로 오더취소후 재접수 하시기 바랍니다", {L"확인"}, {});
                });
        });
    }

    HWND popup(const wchar_t *title, const wchar_t *notice, const std::vector<std::wstring> &buttons,
               std::function<void(const std::wstring &)> answer)
    {
        const HWND dialog = add(nullptr, L"#32770", L"", WS_POPUP | WS_CAPTION);
        label(dialog, notice);
        for (const std::wstring &caption : buttons) {
            const HWND b = button(dialog, caption.c_str());
            // Caption and answer are captured by value, because the caller's list is gone by the
            // time a button is pressed. The answer gets the caption as passed in, without the "*"
            // a missing one is shown with.
            onCommand(dialog, b, [this, dialog, caption, answer] {
                // The popup goes first, then the answer runs, which may close the order window as
                // well.
                DestroyWindow(dialog);
                if (answer)
                    answer(caption);
            });
        }
        finishBuilding(dialog, title);
        ShowWindow(dialog, SW_SHOWNORMAL);
        return dialog;
    }

    void openMap(Form &f)
    {
        // One map per order: the command is ignored while a map is on its way or open, and works
        // again once that window has been destroyed.
        if (f.mapPending || IsWindow(f.map))
            return;
        f.mapPending = true;
        const HWND w = f.window;
        after(kMapOpenDelay, [this, w] {
            Form *f = formOf(w);
            if (!f)
                return;
            f->mapPending = false;
            const HWND map = f->map = add(nullptr, L"#32770", L"", WS_POPUP | WS_CAPTION);
            button(map, L"출발지를 현위치로");
            button(map, L"도착지를 현위치로");
            const HWND shell = add(map, L"Shell Embedding", L"", WS_CHILD | WS_VISIBLE, true);
            finishBuilding(map, L"지도보기");
            ShowWindow(map, SW_SHOWNORMAL);
            // The browser windows follow in a second step, 500 ms after the command in all, so for
            // a while the map has a "Shell Embedding" with nothing in it.
            after(kBrowserDelay, [this, map, shell] {
                // The map may have been closed meanwhile; creating a child in a destroyed window
                // would fail, and add() ends the whole process on failure.
                if (!IsWindow(map))
                    return;
                const HWND view = add(shell, L"Shell DocObject View", L"", WS_CHILD | WS_VISIBLE, true);
                add(view, L"Internet Explorer_Server", L"", WS_CHILD | WS_VISIBLE, true);
            });
        });
    }

    void askCancel(HWND w)
    {
        Form *f = formOf(w);
        if (!f)
            return;
        // These five fields decide whether to ask; an order with nothing but a memo, a via or a
        // cash amount is closed without a question.
        const bool touched = !textOf(f->phone).empty() || !textOf(f->did).empty() || !textOf(f->start).empty()
            || !textOf(f->dest).empty() || !textOf(f->fee).empty();
        if (!touched) {
            finish(w, "cancelled");
            return;
        }
        popup(L"취소", L"접수 데이터가 일부 입력된 창을 닫겠습니까?", {L"예(&Y)", L"아니오(&N)"},
              [this, w](const std::wstring &answer) {
                  // Any other answer leaves the order window open and writes no outcome.
                  if (answer == L"예(&Y)")
                      finish(w, "cancelled");
              });
    }

    void outcome(const Form &f, const std::string &fate)
    {
        // Reads the live controls, so it must run before the window is destroyed. The line looks
        // like: outcome registered phone="..." phoneDisplay="..." and so on, ending in
        // consignment=1 or consignment=0.
        auto field = [](const char *name, HWND h) { return std::string(" ") + name + "=\"" + utf8(textOf(h)) + "\""; };
        std::string text = "outcome " + fate;
        text += field("phone", f.phone) + field("phoneDisplay", f.phoneDisplay) + field("did", f.did)
            + field("didDisplay", f.didDisplay) + field("start", f.start) + field("dest", f.dest)
            + field("fee", f.fee) + field("payment", f.combo) + field("memo1", f.memo1) + field("memo2", f.memo2);
        text += " consignment=" + std::to_string(SendMessageW(f.box, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0);
        event(text);
    }

    void finish(HWND w, const std::string &fate)
    {
        Form *f = formOf(w);
        if (!f)
            return;
        outcome(*f, fate);
        // Set before anything is destroyed, so that formOf no longer finds this form and a second
        // finish() or a late timer does nothing.
        f->closed = true;
        // The map is owned by the main window, not by the order window, so it would stay open if
        // it were not destroyed here.
        if (IsWindow(f->map))
            DestroyWindow(f->map);
        DestroyWindow(f->window);
    }

    void showOrder()
    {
        Form &f = buildOrderWindow();
        // Plain text setting triggers none of the key handlers, so the displays and the commas in
        // the amounts have to be given ready-made.
        setText(f.phone, L"01098765432");
        setText(f.phoneDisplay, L"010-9876-5432");
        setText(f.did, L"0212345678");
        setText(f.didDisplay, L"강남지사 > 본점 (02-1234-5678)");
        setText(f.second, L"010-1111-2222");
        setText(f.start, L"[역삼역] 서울 강남구 역삼동");
        setText(f.dest, L"판교역");
        setText(f.via[0], L"양재역");
        setText(f.fee, L"30,000");
        setText(f.cash, L"20,000");
        setText(f.card, L"10,000");
        setText(f.memo1, L"조수석 탑승");
    }

    Options m_options;
    FILE *m_log = nullptr;
    UINT m_htmlGetObject = 0;
    HWND m_main = nullptr;
    std::deque<Form> m_forms;
    std::set<HWND> m_ours;
    std::map<HWND, WNDPROC> m_procs;
    std::map<HWND, std::map<int, std::function<void()>>> m_commands;
    std::map<HWND, std::function<void(unsigned)>> m_keys;
    std::map<UINT_PTR, std::function<void()>> m_timers;
    int m_nextId = 1000;
    int m_nextTop = 0;
    int m_newOrderClicks = 0;
};

// Nesting depth of our window procedure: only the outermost message can come from the
// bridge program (nested ones are our own controls talking to their parents).
int g_depth = 0;

LRESULT CALLBACK hookProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The send flag stays set for calls nested inside a message from another thread, so the depth
    // test is needed as well. Posted messages arrive here without the flag; wmain has logged them
    // already.
    const bool fromBridge = g_depth == 0 && (InSendMessageEx(nullptr) & ISMEX_SEND);
    ++g_depth; // logging reads our own captions, which sends to our own windows
    if (fromBridge)
        g_logi->logMessage(false, w, message, wParam, lParam);
    // Fetched before handle(), which may destroy the window and so remove its entry.
    const WNDPROC original = g_logi->originalProc(w);
    LRESULT result = 0;
    if (const auto handled = g_logi->handle(w, message, wParam))
        result = *handled;
    else
        result = CallWindowProcW(original, w, message, wParam, lParam);
    --g_depth;
    // The last message a window gets, so its entries can go now that the original procedure has
    // dealt with it.
    if (message == WM_NCDESTROY)
        g_logi->forget(w);
    return result;
}

// Made by the system, not sent or posted by anyone: left out of the log.
bool isSynthesized(UINT message)
{
    // GetMessageW produces these two itself when a repaint or a timer is due.
    return message == WM_PAINT || message == WM_TIMER;
}

bool parseOptions(int argc, wchar_t **argv, Options &o)
{
    for (int i = 1; i < argc; ++i) {
        const std::wstring a = argv[i];
        // Takes the next argument and moves past it; at the end of the line the value is empty,
        // which for "--slow-map" converts to 0 and means no delay.
        auto value = [&]() -> std::wstring { return i + 1 < argc ? argv[++i] : L""; };
        if (a == L"--log")
            o.logPath = value();
        else if (a == L"--ready")
            o.readyEvent = value();
        else if (a == L"--no-order-window")
            o.opensOrderWindows = false;
        else if (a == L"--no-phone-echo")
            o.phoneEcho = false;
        else if (a == L"--no-did-echo")
            o.didEcho = false;
        else if (a == L"--missing")
            o.missing.insert(value());
        else if (a == L"--show-order")
            o.showOrder = true;
        else if (a == L"--show-empty-order")
            o.showEmptyOrder = true;
        else if (a == L"--slow-map")
            o.slowMapMs = static_cast<UINT>(std::wcstoul(value().c_str(), nullptr, 10));
        else
            return false;
    }
    // The log file is the one thing that must be given; without it wmain prints the usage and
    // returns 2, as for an unknown option.
    return !o.logPath.empty();
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::fputs("usage: fake_logi_d2 --log <file> [--ready <event>] [options]\n", stderr);
        return 2;
    }
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    FakeLogi logi(options);
    g_logi = &logi;
    logi.build();
    if (!options.readyEvent.empty()) {
        // The event must have been created by whoever starts this program; if it cannot be opened,
        // the run goes on without a signal. It is set after build(), so the windows wanted at
        // start already exist.
        if (HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, options.readyEvent.c_str())) {
            SetEvent(ready);
            CloseHandle(ready);
        }
    }

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // Taken before it is logged or dispatched, so the main window and the windows it owns
        // still exist when finishLog reads them.
        if (msg.hwnd == logi.mainWindow() && msg.message == WM_CLOSE)
            break; // the harness ends us
        // Messages without a window, such as those of the after() timers, are dispatched but not
        // logged.
        if (msg.hwnd && logi.isOurs(msg.hwnd) && !isSynthesized(msg.message)) {
            // Counts as nested while logging, because describing the window sends caption requests
            // to our own windows.
            ++g_depth;
            logi.logMessage(true, msg.hwnd, msg.message, msg.wParam, msg.lParam);
            --g_depth;
        }
        DispatchMessageW(&msg); // no TranslateMessage: posted keys must not turn into characters
    }
    logi.finishLog();
    return 0;
}
