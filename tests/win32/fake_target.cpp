#include "fake_target.h"

#include "golden_format.h"
#include "window_system/window_find.h"
#include "ports/call_port_text.h"

#include <commctrl.h>
#include <objbase.h>

#include <cstdlib>

namespace tavlin::bridge::fake {

namespace {

// One fake per process: the window hook reaches it here.
FakeTarget *g_target = nullptr;
// Nesting depth of our window procedure: only the outermost message can come from outside
// (nested ones are our own controls talking to their parents).
int g_depth = 0;

LRESULT CALLBACK plainProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    return DefWindowProcW(w, m, wp, lp);
}

// Wine (8.0) hands EM_GETLINE from another process to the window in a fresh heap block of
// the sender's buffer and one word more, the buffer starting after that word, but copies
// the sender's size word neither into the buffer nor into the word before it: the control
// reads an uninitialised size, and Wine sends back as many characters as the uninitialised
// word before the buffer says (up to 128 KB, read past the block). An answer that large
// reaches a loaded wineserver only in part ("partial write"), and Wine then ends our thread.
// The block's size is the sender's size, in characters; none when the buffer is no such
// block.
std::optional<WORD> lineBufferSize(const WORD *block)
{
    const HANDLE heap = GetProcessHeap();
    if (!HeapValidate(heap, 0, block))
        return std::nullopt;
    const SIZE_T bytes = HeapSize(heap, 0, block);
    if (bytes == static_cast<SIZE_T>(-1) || bytes % sizeof(WCHAR) != 0 || bytes < 2 * sizeof(WCHAR)
        || bytes / sizeof(WCHAR) - 1 > 0xFFFF)
        return std::nullopt;
    return static_cast<WORD>(bytes / sizeof(WCHAR) - 1);
}

LRESULT CALLBACK hookProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    const bool fromOutside = g_depth == 0 && (InSendMessageEx(nullptr) & ISMEX_SEND);
    ++g_depth; // logging reads our own captions, which sends to our own windows
    if (fromOutside)
        g_target->logMessage(false, w, message, wParam, lParam);
    WORD *const lineBlock = fromOutside && message == EM_GETLINE && lParam ? reinterpret_cast<WORD *>(lParam) - 1 : nullptr;
    const std::optional<WORD> lineSize = lineBlock ? lineBufferSize(lineBlock) : std::nullopt;
    if (lineSize) {
        lineBlock[0] = *lineSize; // what Wine sends back
        lineBlock[1] = *lineSize; // what the control may copy
    }
    const WNDPROC original = g_target->originalProc(w);
    LRESULT result = 0;
    if (const auto handled = g_target->handle(w, message, wParam, lParam))
        result = *handled;
    else
        result = CallWindowProcW(original, w, message, wParam, lParam);
    if (lineSize)
        g_target->logLineAnswer(w, *lineSize, result, lineBlock[0] * sizeof(WCHAR));
    --g_depth;
    if (message == WM_NCDESTROY)
        g_target->forget(w);
    return result;
}

// Made by the system, not sent or posted by anyone: left out of the log.
bool isSynthesized(UINT message)
{
    return message == WM_PAINT || message == WM_TIMER;
}

} // namespace

std::string utf8(const std::wstring &text)
{
    return toUtf8(std::u16string_view(reinterpret_cast<const char16_t *>(text.data()), text.size()));
}

std::wstring wide(std::u16string_view text)
{
    return std::wstring(text.begin(), text.end());
}

std::u16string u16Of(const std::wstring &text)
{
    return std::u16string(text.begin(), text.end());
}

std::wstring trimmedText(HWND w)
{
    return wide(trimmed(u16Of(textOf(w))));
}

std::wstring textOf(HWND w)
{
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

int controlHeight(const std::wstring &cls, DWORD style, bool container)
{
    if (container)
        return 24;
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

FakeTarget::FakeTarget(const std::wstring &logPath, std::set<std::wstring> missing,
                       std::initializer_list<const wchar_t *> classes)
    : m_missing(std::move(missing))
{
    g_target = this;
    m_log = _wfopen(logPath.c_str(), L"wb");
    m_htmlGetObject = RegisterWindowMessageW(L"WM_HTML_GETOBJECT");
    for (const wchar_t *cls : classes)
        registerPlain(cls);
    for (const wchar_t *cls : {L"Shell Embedding", L"Shell DocObject View", L"Internet Explorer_Server"})
        registerPlain(cls);
}

FakeTarget::~FakeTarget()
{
    if (m_log)
        std::fclose(m_log);
    g_target = nullptr;
}

void FakeTarget::registerPlain(const std::wstring &cls)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = plainProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = cls.c_str();
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    RegisterClassW(&wc);
}

void FakeTarget::registerLike(const wchar_t *cls, const wchar_t *base)
{
    WNDCLASSW wc{};
    if (!GetClassInfoW(nullptr, base, &wc))
        return;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = cls;
    RegisterClassW(&wc);
    if (m_textClasses.count(base))
        m_textClasses.insert(cls);
}

int FakeTarget::run(const std::wstring &readyEvent)
{
    if (!readyEvent.empty()) {
        if (HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, readyEvent.c_str())) {
            SetEvent(ready);
            CloseHandle(ready);
        }
    }
    // The queue is checked every second, as a dispatch program's clocks and polls check it.
    // Wine judges a queue hung when it was last checked over 5 s ago and its thread is not
    // waiting on it; an idle fake that a posted message has just woken, and that a loaded
    // machine has not yet run, is such a queue: the bridge's next send then fails at once
    // ("does not respond"). A fake busy inside a message still checks nothing.
    SetTimer(nullptr, 0, 1000, nullptr);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.hwnd == m_main && msg.message == WM_CLOSE)
            break; // the harness ends us
        if (msg.hwnd && isOurs(msg.hwnd) && !isSynthesized(msg.message)) {
            ++g_depth;
            logMessage(true, msg.hwnd, msg.message, msg.wParam, msg.lParam);
            --g_depth;
        }
        DispatchMessageW(&msg); // no TranslateMessage: posted keys must not turn into characters
    }
    finishLog();
    event("new-order-clicks " + std::to_string(m_newOrderClicks));
    return 0;
}

void FakeTarget::logMessage(bool posted, HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!m_log || !m_ours.count(w))
        return;
    if (message == WM_SHOWWINDOW && !posted)
        event("shown " + describe(w) + (wParam ? " show" : " hide"));
    if (message == m_htmlGetObject) {
        line(std::string(posted ? "posted" : "sent") + "\tWM_HTML_GETOBJECT\t\t" + describe(w));
        return;
    }
    std::u16string text;
    if ((message == WM_SETTEXT || message == EM_REPLACESEL) && lParam)
        text = reinterpret_cast<const char16_t *>(lParam);
    else if (message == WM_CHAR)
        text = std::u16string(1, static_cast<char16_t>(wParam));
    line(test::messageLine(posted, message, wParam, lParam, text, describe(w)));
}

void FakeTarget::logLineAnswer(HWND w, unsigned asked, LRESULT copied, std::size_t bytesBack)
{
    event("EM_GETLINE answer: asked " + std::to_string(asked) + ", copied " + std::to_string(copied) + ", "
          + std::to_string(bytesBack) + " bytes back to " + describe(w));
}

std::optional<LRESULT> FakeTarget::handle(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (const auto it = m_hooks.find(w); it != m_hooks.end()) {
        const auto hook = it->second; // the hook may destroy the window that holds it
        if (const std::optional<LRESULT> answered = hook(message, wParam, lParam))
            return answered;
    }
    if (message == WM_COMMAND && m_commands.count(w)) {
        runCommand(w, wParam);
        return 0;
    }
    if (message == WM_KEYDOWN) {
        if (const auto it = m_keys.find(w); it != m_keys.end()) {
            const auto key = it->second;
            key(static_cast<unsigned>(wParam));
        }
        return std::nullopt;
    }
    if (message == m_htmlGetObject) {
        const auto page = m_pages.find(w);
        return page == m_pages.end() ? 0 : answerHtmlGetObject(page->second, wParam);
    }
    if (message == WM_CLOSE && w != m_main) {
        DestroyWindow(w);
        return 0;
    }
    return std::nullopt;
}

WNDPROC FakeTarget::originalProc(HWND w) const
{
    const auto it = m_procs.find(w);
    return it == m_procs.end() ? DefWindowProcW : it->second;
}

void FakeTarget::forget(HWND w)
{
    m_ours.erase(w);
    m_procs.erase(w);
    m_hooks.erase(w);
    m_pages.erase(w);
}

void FakeTarget::showPage(HWND browser, std::shared_ptr<FakePage> page)
{
    m_pages[browser] = std::move(page);
}

void FakeTarget::runTimer(UINT_PTR id)
{
    KillTimer(nullptr, id);
    const auto it = m_timers.find(id);
    if (it == m_timers.end())
        return;
    const auto action = std::move(it->second);
    m_timers.erase(it);
    action();
}

HWND FakeTarget::add(HWND parent, const wchar_t *cls, const wchar_t *title, DWORD style, bool container, void *param)
{
    std::wstring c = cls;
    std::wstring t = title;
    // A class this build lacks cannot be created under its name: it becomes a plain window.
    if (m_missing.count(c)) {
        c = L"AfxWnd110s*";
        registerPlain(c);
    }
    if (!t.empty())
        t = caption(t);
    const Placement p = place(parent, c, style, container);
    const bool child = (style & WS_CHILD) != 0;
    const HMENU id = child ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(p.id)) : nullptr;
    const HWND w = CreateWindowExW(0, c.c_str(), t.c_str(), style, p.rect.left, p.rect.top,
                                   p.rect.right - p.rect.left, p.rect.bottom - p.rect.top,
                                   parent ? parent : (child ? nullptr : m_main), id, GetModuleHandleW(nullptr), param);
    if (!w) {
        std::fprintf(stderr, "cannot create %s: %lu\n", utf8(c).c_str(), GetLastError());
        std::exit(3);
    }
    SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    m_ours.insert(w);
    m_procs[w] = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(hookProc)));
    return w;
}

HWND FakeTarget::edit(HWND parent, bool multiLine)
{
    DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL;
    if (multiLine)
        style |= ES_MULTILINE | ES_AUTOVSCROLL;
    return add(parent, L"Edit", L"", style);
}

HWND FakeTarget::label(HWND parent, const wchar_t *caption)
{
    return add(parent, L"Static", caption, WS_CHILD | WS_VISIBLE);
}

HWND FakeTarget::button(HWND parent, const wchar_t *caption)
{
    return add(parent, L"Button", caption, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON);
}

HWND FakeTarget::pane(HWND parent)
{
    return add(parent, L"#32770", L"", WS_CHILD | WS_VISIBLE, true);
}

void FakeTarget::filler(HWND parent, int count)
{
    for (int i = 0; i < count; ++i)
        label(parent, L"");
}

void FakeTarget::onCommand(HWND parent, int id, std::function<void()> action)
{
    m_commands[parent][id] = std::move(action);
}

void FakeTarget::onCommand(HWND parent, HWND control, std::function<void()> action)
{
    onCommand(parent, GetDlgCtrlID(control), std::move(action));
}

void FakeTarget::newOrderButton(HWND parent, HWND button, const FakeOptions &options, UINT delayMs,
                                std::function<void()> open)
{
    const bool opens = options.opensOrderWindows;
    onCommand(parent, button, [this, opens, delayMs, open] {
        ++m_newOrderClicks;
        event(std::string("new-order-click foreground=") + (isForeground() ? "yes" : "no"));
        if (opens)
            after(delayMs, open);
    });
}

void FakeTarget::onKey(HWND w, std::function<void(unsigned)> handler)
{
    m_keys[w] = std::move(handler);
}

void FakeTarget::onMessage(HWND w, std::function<std::optional<LRESULT>(UINT, WPARAM, LPARAM)> handler)
{
    m_hooks[w] = std::move(handler);
}

void FakeTarget::runCommand(HWND w, WPARAM wParam)
{
    const auto table = m_commands.find(w);
    if (table == m_commands.end())
        return;
    const auto it = table->second.find(LOWORD(wParam));
    if (it == table->second.end())
        return;
    const auto action = it->second; // the action may destroy the window that holds it
    action();
}

void FakeTarget::after(UINT ms, std::function<void()> action)
{
    const UINT_PTR id = SetTimer(nullptr, 0, ms, [](HWND, UINT, UINT_PTR timer, DWORD) { g_target->runTimer(timer); });
    m_timers[id] = std::move(action);
}

void FakeTarget::setText(HWND w, const std::wstring &text)
{
    SetWindowTextW(w, text.c_str());
}

std::wstring FakeTarget::caption(const std::wstring &text) const
{
    return m_missing.count(text) ? text + L"*" : text;
}

void FakeTarget::finishBuilding(HWND topLevel, const wchar_t *title)
{
    setText(topLevel, caption(title));
}

bool FakeTarget::isForeground() const
{
    const HWND fg = GetForegroundWindow();
    return fg && (fg == m_main || GetWindow(fg, GW_OWNER) == m_main);
}

void FakeTarget::line(const std::string &text)
{
    if (!m_log)
        return;
    std::fputs(text.c_str(), m_log);
    std::fputc('\n', m_log);
    std::fflush(m_log);
}

void FakeTarget::event(const std::string &text)
{
    line("event " + text);
}

std::string FakeTarget::describe(HWND w) const
{
    std::string path;
    for (HWND h = w; h && h != GetDesktopWindow(); h = GetAncestor(h, GA_PARENT)) {
        const std::wstring cls = classOf(h);
        const HWND parent = GetAncestor(h, GA_PARENT);
        const bool topLevel = !parent || parent == GetDesktopWindow();
        std::string part = utf8(cls);
        if (!topLevel) {
            int index = 0;
            for (HWND s = GetWindow(h, GW_HWNDPREV); s; s = GetWindow(s, GW_HWNDPREV))
                ++index;
            part += "[" + std::to_string(index) + "]";
        }
        const std::wstring caption = textOf(h);
        if ((topLevel || !m_textClasses.count(cls)) && !caption.empty())
            part += " \"" + utf8(caption) + "\"";
        path = path.empty() ? part : part + " > " + path;
    }
    return path;
}

namespace {

bool parseOptions(int argc, wchar_t **argv, FakeOptions &o, const ExtraOption &extra)
{
    for (int i = 1; i < argc; ++i) {
        const std::wstring a = argv[i];
        const std::function<std::wstring()> value = [&]() -> std::wstring { return i + 1 < argc ? argv[++i] : L""; };
        if (a == L"--log")
            o.logPath = value();
        else if (a == L"--ready")
            o.readyEvent = value();
        else if (a == L"--missing")
            o.missing.insert(value());
        else if (a == L"--no-order-window")
            o.opensOrderWindows = false;
        else if (a == L"--show-order")
            o.showOrder = true;
        else if (!extra || !extra(a, value))
            return false;
    }
    return !o.logPath.empty();
}

} // namespace

int fakeMain(int argc, wchar_t **argv, const char *name, FakeOptions &common, const ExtraOption &extra,
             const std::function<std::unique_ptr<FakeTarget>()> &make)
{
    if (!parseOptions(argc, argv, common, extra)) {
        std::fprintf(stderr, "usage: %s --log <file> [--ready <event>] [options]\n", name);
        return 2;
    }
    // The browser documents are served from this thread.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    const std::unique_ptr<FakeTarget> fake = make();
    fake->build();
    return fake->run(common.readyEvent);
}

} // namespace tavlin::bridge::fake
