#pragma once
// What every fake target program of the Wine cases shares: windows made of real USER32
// controls that are hooked, so that every message reaching one of them from outside (sent
// from another thread, or taken from the queue) is written to the log, one line each in the
// golden write logs' format (golden_format.h, no time column), with "event" lines for what
// else the fake saw; command and key handlers per window; one-shot timers; the classes and
// captions a build lacks ("--missing"); and the message loop that ends when the harness
// closes the main window.
//
// A fake derives from FakeTarget, lays out its windows as its simulated program does
// (place()), builds them with add() and friends, and calls run().

#include "fake_document.h"

#include <windows.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace tavlin::bridge::fake {

// What every fake takes on its command line:
//   --log <file>          where the log goes (required)
//   --ready <event name>  signalled once the windows are up
//   --missing <text>      a class or caption this build lacks (gets a "*" appended)
//   --no-order-window     the new-order button opens nothing
//   --show-order          an order window showing a complete order is open at start
struct FakeOptions {
    std::wstring logPath;
    std::wstring readyEvent;
    std::set<std::wstring> missing;
    bool opensOrderWindows = true;
    bool showOrder = false;
};

class FakeTarget;

// A fake's own option: true when it knows `flag` (taking its value from `value()`).
using ExtraOption = std::function<bool(const std::wstring &flag, const std::function<std::wstring()> &value)>;

// The whole program: reads the options (the common ones into `common`, the rest through
// `extra`), makes the fake, builds its windows and runs it.
int fakeMain(int argc, wchar_t **argv, const char *name, FakeOptions &common, const ExtraOption &extra,
             const std::function<std::unique_ptr<FakeTarget>()> &make);

std::string utf8(const std::wstring &text);
std::wstring wide(std::u16string_view text);
std::u16string u16Of(const std::wstring &text);
std::wstring textOf(HWND w);
// The text without the blanks around it.
std::wstring trimmedText(HWND w);
std::wstring classOf(HWND w);

// Heights as the target programs' dialogs have them (and the simulated programs): a check
// box 13 px, a label 14, a one-line edit or combo box 21, a push button 23, anything else 24.
int controlHeight(const std::wstring &cls, DWORD style, bool container);

// Where a new window goes, and its control id (0: none).
struct Placement {
    RECT rect;
    int id;
};

class FakeTarget {
public:
    // `classes`: the program's own window classes, registered as plain windows.
    FakeTarget(const std::wstring &logPath, std::set<std::wstring> missing,
               std::initializer_list<const wchar_t *> classes);
    virtual ~FakeTarget();
    FakeTarget(const FakeTarget &) = delete;
    FakeTarget &operator=(const FakeTarget &) = delete;

    // Lays out the program's windows as they are at start.
    virtual void build() = 0;

    // Signals `readyEvent` (when named), handles messages until the main window gets
    // WM_CLOSE, then logs what is left (finishLog) and returns the exit code.
    int run(const std::wstring &readyEvent);

    // Used by the window hook.
    void logMessage(bool posted, HWND w, UINT message, WPARAM wParam, LPARAM lParam);
    // An EM_GETLINE from another process answered: the characters the sender's buffer
    // holds, those copied, and the bytes Wine sends back.
    void logLineAnswer(HWND w, unsigned asked, LRESULT copied, std::size_t bytesBack);
    std::optional<LRESULT> handle(HWND w, UINT message, WPARAM wParam, LPARAM lParam);
    bool isOurs(HWND w) const { return m_ours.count(w) != 0; }
    WNDPROC originalProc(HWND w) const;
    void forget(HWND w);
    void runTimer(UINT_PTR id);

protected:
    // The program's layout: where a window of `cls` goes under `parent` (null: top level).
    virtual Placement place(HWND parent, const std::wstring &cls, DWORD style, bool container) = 0;
    // What is still open when the fake is closed.
    virtual void finishLog() {}

    // Registers `cls` as a window class that behaves as the standard class `base` does (a
    // program's own button class, say). Like an "Edit" or "ComboBox", one based on them is
    // described without its text.
    void registerLike(const wchar_t *cls, const wchar_t *base);
    // Creates a hooked window; top-level windows are owned by the main window. A class the
    // build lacks becomes a plain window of class "AfxWnd110s*", a caption it lacks gets "*".
    HWND add(HWND parent, const wchar_t *cls, const wchar_t *title, DWORD style, bool container = false,
             void *param = nullptr);
    HWND edit(HWND parent, bool multiLine = false);
    HWND label(HWND parent, const wchar_t *caption);
    HWND button(HWND parent, const wchar_t *caption);
    HWND pane(HWND parent);
    void filler(HWND parent, int count = 1);

    // WM_COMMAND with that id (of that control) to `parent` runs the action.
    void onCommand(HWND parent, int id, std::function<void()> action);
    void onCommand(HWND parent, HWND control, std::function<void()> action);
    // The program's new-order button: each click is logged with whether the program was in
    // front, and `open` runs `delayMs` later unless the options say no window opens. The
    // number of clicks is logged at the end.
    void newOrderButton(HWND parent, HWND button, const FakeOptions &options, UINT delayMs, std::function<void()> open);
    // WM_KEYDOWN to the window hands the key to the handler (the window still handles it).
    void onKey(HWND w, std::function<void(unsigned)> handler);
    // Sees every message to the window first; a value answers it in the window's place.
    void onMessage(HWND w, std::function<std::optional<LRESULT>(UINT, WPARAM, LPARAM)> handler);
    void after(UINT ms, std::function<void()> action);
    // The browser window shows the page: WM_HTML_GETOBJECT to it hands out its document.
    void showPage(HWND browser, std::shared_ptr<FakePage> page);

    void setText(HWND w, const std::wstring &text);
    std::wstring caption(const std::wstring &text) const;
    // The bridge walks windows without our thread's help: a top-level window gets its title
    // only once it is built.
    void finishBuilding(HWND topLevel, const wchar_t *title);
    bool isForeground() const;

    void line(const std::string &text);
    void event(const std::string &text);
    // A window as the simulated desktop describes it: class, [index] among its siblings, and
    // the caption of top-level windows, labels, buttons and containers.
    std::string describe(HWND w) const;

    HWND m_main = nullptr;

private:
    void registerPlain(const std::wstring &cls);
    void runCommand(HWND w, WPARAM wParam);

    FILE *m_log = nullptr;
    std::set<std::wstring> m_missing;
    UINT m_htmlGetObject = 0;
    std::set<HWND> m_ours;
    std::map<HWND, WNDPROC> m_procs;
    std::map<HWND, std::map<int, std::function<void()>>> m_commands;
    std::map<HWND, std::function<void(unsigned)>> m_keys;
    std::map<HWND, std::function<std::optional<LRESULT>(UINT, WPARAM, LPARAM)>> m_hooks;
    std::set<std::wstring> m_textClasses{L"Edit", L"ComboBox"};
    std::map<UINT_PTR, std::function<void()>> m_timers;
    std::map<HWND, std::shared_ptr<FakePage>> m_pages;
    int m_newOrderClicks = 0;
};

} // namespace tavlin::bridge::fake
