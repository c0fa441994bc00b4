/*
 * Carries out window operations by direct Win32 calls and reaches a browser window's HTML document
 * along two roads. One road sends the browser a registered message and turns its answer into a COM
 * document; the other takes the accessible object at a screen point and walks from it to the
 * document. Both end in the same document wrapper, which runs scripts by invoking the page's own
 * eval. Small owner classes hold the COM references, strings and variants, so an early return with
 * an error code or null leaks nothing. Ordinary sends share one time-out path that turns an
 * unresponsive target into HungWindowError, while the browser message and the liveness probe make
 * their own timed sends.
 */
#include "window_system/win32/window_system_win32.h"

#include <dispex.h>
#include <mshtml.h>
#include <oleacc.h>
#include <servprov.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tavlin::bridge {

namespace {

HWND toHwnd(Hwnd h)
{
    return reinterpret_cast<HWND>(h.value);
}

Hwnd fromHwnd(HWND h)
{
    return Hwnd{reinterpret_cast<std::uintptr_t>(h)};
}

// Holds one COM interface and releases it on every path.
template <class T>
class ComRef final {
public:
    ComRef() = default;
    ~ComRef() { reset(); }
    ComRef(const ComRef &) = delete;
    ComRef &operator=(const ComRef &) = delete;
    // Moving takes over the reference without AddRef, and the source must be nulled or both
    // destructors would release the same interface.
    ComRef(ComRef &&other) noexcept
        : m_p(other.m_p)
    {
        other.m_p = nullptr;
    }
    T *get() const { return m_p; }
    T *operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    // For COM calls that return an interface through a pointer. The old reference is released
    // first, so reusing the holder does not leak, but the old interface is lost even when the call
    // then fails.
    T **out()
    {
        reset();
        return &m_p;
    }
    void **outVoid() { return reinterpret_cast<void **>(out()); }
    void reset()
    {
        if (m_p)
            m_p->Release();
        m_p = nullptr;
    }

private:
    T *m_p = nullptr;
};

// A BSTR released on every path.
class Bstr final {
public:
    explicit Bstr(std::u16string_view text)
        : m_b(::SysAllocStringLen(reinterpret_cast<const OLECHAR *>(text.data()), static_cast<UINT>(text.size())))
    {
        // A null BSTR already means an empty string to COM, so a null result is an error only when
        // there was text to copy.
        if (!m_b && !text.empty())
            throw std::bad_alloc();
    }
    Bstr() = default;
    ~Bstr() { ::SysFreeString(m_b); }
    Bstr(const Bstr &) = delete;
    Bstr &operator=(const Bstr &) = delete;
    BSTR get() const { return m_b; }
    BSTR *out()
    {
        ::SysFreeString(m_b);
        m_b = nullptr;
        return &m_b;
    }
    // The length comes from the BSTR's own prefix, so embedded null characters survive, and a null
    // BSTR reads as empty text.
    std::u16string text() const
    {
        return m_b ? std::u16string(reinterpret_cast<const char16_t *>(m_b), ::SysStringLen(m_b)) : std::u16string();
    }

private:
    BSTR m_b = nullptr;
};

class Variant final {
public:
    Variant() { ::VariantInit(&v); }
    ~Variant() { ::VariantClear(&v); }
    Variant(const Variant &) = delete;
    Variant &operator=(const Variant &) = delete;
    VARIANT v;
};

class Win32Document final : public BrowserDocument {
public:
    explicit Win32Document(ComRef<IHTMLDocument2> document)
        : m_document(std::move(document))
    {
    }

    // Returns 0 when eval can be invoked, 46 when the document gives no window, 47 when that
    // window has no IDispatchEx, and 48 when the name lookup fails. Success is remembered, so
    // later calls return at once.
    int findEval() override
    {
        // A held m_dispatchEx stands for a complete success, m_eval included.
        if (m_dispatchEx)
            return 0;
        ComRef<IHTMLWindow2> window;
        if (FAILED(m_document->get_parentWindow(window.out())) || !window)
            return 46;
        if (FAILED(window->QueryInterface(__uuidof(IDispatchEx), m_dispatchEx.outVoid())) || !m_dispatchEx)
            return 47;
        Bstr name(u"eval");
        if (FAILED(m_dispatchEx->GetDispID(name.get(), fdexNameCaseSensitive, &m_eval))) {
            // Must be dropped here: otherwise the next call would take the early return and report
            // 0 with m_eval still unresolved.
            m_dispatchEx.reset();
            return 48;
        }
        return 0;
    }

    // Nothing is returned when eval cannot be reached or its answer has no text form. A numeric
    // answer such as 5 is converted and comes back as "5".
    std::optional<std::u16string> evalText(std::u16string_view script) override
    {
        Variant answer;
        if (!eval(script, answer))
            return std::nullopt;
        if (FAILED(::VariantChangeType(&answer.v, &answer.v, 0, VT_BSTR)) || answer.v.vt != VT_BSTR)
            return std::nullopt;
        const BSTR b = answer.v.bstrVal;
        return b ? std::u16string(reinterpret_cast<const char16_t *>(b), ::SysStringLen(b)) : std::u16string();
    }

    // False covers three cases: eval not reachable, an answer that does not convert to a boolean,
    // and a real false. A caller that must tell them apart needs findEval() or evalText().
    bool evalBool(std::u16string_view script) override
    {
        Variant answer;
        if (!eval(script, answer))
            return false;
        if (FAILED(::VariantChangeType(&answer.v, &answer.v, 0, VT_BOOL)) || answer.v.vt != VT_BOOL)
            return false;
        // After the conversion a true value is VARIANT_TRUE, which is -1 and not 1, so comparing
        // with 1 would fail.
        return answer.v.boolVal == VARIANT_TRUE;
    }

    std::optional<std::u16string> url() override
    {
        Bstr u;
        if (FAILED(m_document->get_URL(u.out())))
            return std::nullopt;
        return u.text();
    }

private:
    // The call's own status is not looked at: the answer tells.
    bool eval(std::u16string_view script, Variant &answer)
    {
        if (findEval() != 0)
            return false;
        Variant argument;
        argument.v.vt = VT_BSTR;
        // The variant owns this string from here on, and its destructor frees it after the call.
        argument.v.bstrVal = ::SysAllocStringLen(reinterpret_cast<const OLECHAR *>(script.data()),
                                                 static_cast<UINT>(script.size()));
        if (!argument.v.bstrVal)
            throw std::bad_alloc();
        // One positional argument and no named ones.
        DISPPARAMS params{&argument.v, nullptr, 1, 0};
        m_dispatchEx->InvokeEx(m_eval, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &answer.v, nullptr, nullptr);
        return true;
    }

    ComRef<IHTMLDocument2> m_document;
    ComRef<IDispatchEx> m_dispatchEx;
    DISPID m_eval = DISPID_UNKNOWN;
};

class Win32Accessible final : public AccessibleObject {
public:
    explicit Win32Accessible(ComRef<IAccessible> accessible)
        : m_accessible(std::move(accessible))
    {
    }
    // Keeps the provider it finds, and queryHtmlElement() depends on it: without a successful call
    // here first, that method returns false.
    bool hasServiceProvider() override
    {
        return SUCCEEDED(m_accessible->QueryInterface(IID_IServiceProvider, m_provider.outVoid())) && m_provider;
    }
    // Can be called again after a failure, since each try releases the previous element before
    // asking for a new one.
    bool queryHtmlElement() override
    {
        return m_provider && SUCCEEDED(m_provider->QueryService(IID_IHTMLElement, IID_IHTMLElement, m_element.outVoid()))
            && m_element;
    }
    // Needs the element from queryHtmlElement(). Null stands for a missing element, an element
    // without a document, or a document without IHTMLDocument2.
    std::unique_ptr<BrowserDocument> elementDocument() override
    {
        if (!m_element)
            return nullptr;
        ComRef<IDispatch> document;
        if (FAILED(m_element->get_document(document.out())) || !document)
            return nullptr;
        ComRef<IHTMLDocument2> document2;
        if (FAILED(document->QueryInterface(IID_IHTMLDocument2, document2.outVoid())) || !document2)
            return nullptr;
        return std::make_unique<Win32Document>(std::move(document2));
    }

private:
    ComRef<IAccessible> m_accessible;
    ComRef<IServiceProvider> m_provider;
    ComRef<IHTMLElement> m_element;
};

// The first visible, enabled window in z-order that the owner owns; else the owner itself.
HWND enabledPopup(HWND owner)
{
    for (HWND w = ::GetTopWindow(nullptr); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
        // Only direct ownership counts: a popup owned by another popup of this owner is not
        // matched.
        if (::GetWindow(w, GW_OWNER) == owner && ::IsWindowVisible(w) && ::IsWindowEnabled(w))
            return w;
    }
    return owner;
}

BOOL CALLBACK collectWindow(HWND hwnd, LPARAM list)
{
    reinterpret_cast<std::vector<Hwnd> *>(list)->push_back(fromHwnd(hwnd));
    // TRUE keeps the enumeration going; FALSE would stop it after the first window.
    return TRUE;
}

template <class Fn>
Fn procAddress(OleModule ole, const char *name)
{
    // A null library and a missing export both give null, so callers need a single test before the
    // call.
    if (!ole)
        return nullptr;
    return reinterpret_cast<Fn>(reinterpret_cast<void *>(::GetProcAddress(static_cast<HMODULE>(ole.handle), name)));
}

} // namespace

Win32WindowSystem::Win32WindowSystem(OleModule ole)
    : m_ole(ole)
{
}

Win32WindowSystem::~Win32WindowSystem()
{
    // Frees only the library this object loaded itself. The one passed to the constructor stays
    // with the caller.
    freeOleAccessLibrary(m_ownOle);
}

std::vector<Hwnd> Win32WindowSystem::topLevelWindows()
{
    std::vector<Hwnd> list;
    ::EnumWindows(collectWindow, reinterpret_cast<LPARAM>(&list));
    return list;
}

std::vector<Hwnd> Win32WindowSystem::childWindows(Hwnd parent)
{
    std::vector<Hwnd> list;
    // EnumChildWindows walks all descendants, not just direct children. With a null parent it
    // would list the top-level windows instead, so null gives an empty list here.
    if (parent)
        ::EnumChildWindows(toHwnd(parent), collectWindow, reinterpret_cast<LPARAM>(&list));
    return list;
}

Hwnd Win32WindowSystem::getWindow(Hwnd window, unsigned command)
{
    HWND found = ::GetWindow(toHwnd(window), command);
    // Wine answers nothing for GW_ENABLEDPOPUP; look the popup up the way Windows does.
    if (!found && command == GW_ENABLEDPOPUP && ::IsWindow(toHwnd(window)))
        found = enabledPopup(toHwnd(window));
    return fromHwnd(found);
}

Hwnd Win32WindowSystem::parentWindow(Hwnd window)
{
    // GA_PARENT never yields the owner, which GetParent would do for an owned popup. A top-level
    // window's parent is the desktop, reported below as null.
    HWND parent = ::GetAncestor(toHwnd(window), GA_PARENT);
    return parent == ::GetDesktopWindow() ? Hwnd{} : fromHwnd(parent);
}

std::u16string Win32WindowSystem::className(Hwnd window)
{
    // Window class names have at most 256 characters, plus the terminator.
    wchar_t buffer[257] = {};
    const int n = ::GetClassNameW(toHwnd(window), buffer, 257);
    return std::u16string(reinterpret_cast<const char16_t *>(buffer), static_cast<std::size_t>(n > 0 ? n : 0));
}

std::u16string Win32WindowSystem::caption(Hwnd window)
{
    // For another process's window this reads the kept caption without sending a message.
    const int length = ::GetWindowTextLengthW(toHwnd(window));
    if (length <= 0)
        return {};
    std::wstring buffer(static_cast<std::size_t>(length) + 1, L'\0');
    const int n = ::GetWindowTextW(toHwnd(window), buffer.data(), length + 1);
    // Uses the count actually copied, because the length asked for earlier may be larger than the
    // text, or the caption may have changed in between.
    return std::u16string(reinterpret_cast<const char16_t *>(buffer.data()), static_cast<std::size_t>(n > 0 ? n : 0));
}

int Win32WindowSystem::controlId(Hwnd window)
{
    return ::GetDlgCtrlID(toHwnd(window));
}

bool Win32WindowSystem::isWindow(Hwnd window)
{
    return ::IsWindow(toHwnd(window)) != FALSE;
}

bool Win32WindowSystem::isVisible(Hwnd window)
{
    return ::IsWindowVisible(toHwnd(window)) != FALSE;
}

WindowInfo Win32WindowSystem::windowInfo(Hwnd window)
{
    WINDOWINFO info{};
    // GetWindowInfo requires the structure size to be set before the call.
    info.cbSize = sizeof info;
    if (!::GetWindowInfo(toHwnd(window), &info))
        return {};
    auto rect = [](const RECT &r) { return Rect{r.left, r.top, r.right, r.bottom}; };
    return {rect(info.rcWindow), rect(info.rcClient)};
}

Point Win32WindowSystem::screenToClient(Hwnd window, Point screen)
{
    POINT p{screen.x, screen.y};
    ::ScreenToClient(toHwnd(window), &p);
    return {p.x, p.y};
}

// EM_GETLINE takes a detour because its buffer carries its own capacity in the first word.
LResult Win32WindowSystem::send(Hwnd window, unsigned message, WParam wParam, LParam lParam)
{
    if (message == EM_GETLINE && lParam)
        return sendGetLine(window, wParam, reinterpret_cast<wchar_t *>(lParam));
    return sendWithTimeout(window, message, wParam, lParam);
}

// Returns the target's answer, or throws HungWindowError when it does not respond. Other failures,
// such as a window that is gone, return 0, which a caller cannot tell from a real answer of 0.
LResult Win32WindowSystem::sendWithTimeout(Hwnd window, unsigned message, WParam wParam, LParam lParam)
{
    DWORD_PTR answer = 0;
    ::SetLastError(0);
    if (::SendMessageTimeoutW(toHwnd(window), message, wParam, lParam, SMTO_ABORTIFHUNG, kSendTimeoutMs, &answer))
        return static_cast<LResult>(answer);
    const DWORD error = ::GetLastError();
    // A failed send may leave the error code at 0, which is why it was cleared before the call. In
    // that case the window counts as hung only if it still exists and Windows itself regards it as
    // hung.
    if (error == ERROR_TIMEOUT || (error == 0 && ::IsWindow(toHwnd(window)) && ::IsHungAppWindow(toHwnd(window))))
        throw HungWindowError("target window does not respond (message " + std::to_string(message) + ")");
    return 0;
}

// Wine reads EM_GETLINE's size word as bytes where Windows reads characters, and then hands
// back half a line: a buffer of twice the size holds the line under both readings.
LResult Win32WindowSystem::sendGetLine(Hwnd window, WParam line, wchar_t *out)
{
    // On entry the first word of the caller's buffer holds its capacity in characters, and it must
    // be read before anything is copied over it.
    const std::size_t capacity = static_cast<WORD>(out[0]);
    std::vector<wchar_t> buffer(2 * capacity + 2, L'\0');
    // With a capacity of 100 the size word is 200: read as characters it stays within the 202
    // allocated, and read as bytes it still covers 100 characters. The cap keeps a doubled
    // capacity from overflowing the 16-bit word, so 40000 gives 65535 and not 14464.
    buffer[0] = static_cast<wchar_t>(std::min<std::size_t>(2 * capacity, 0xFFFF));
    const LResult copied = sendWithTimeout(window, EM_GETLINE, line, reinterpret_cast<LParam>(buffer.data()));
    // The doubled buffer may receive more than the caller has room for, so with a capacity of 100
    // an answer of 150 is cut to 100. No terminator is written: the caller must use the returned
    // count.
    const auto n = static_cast<std::size_t>(std::clamp<LResult>(copied, 0, static_cast<LResult>(capacity)));
    std::copy_n(buffer.data(), n, out);
    return static_cast<LResult>(n);
}

bool Win32WindowSystem::post(Hwnd window, unsigned message, WParam wParam, LParam lParam)
{
    return ::PostMessageW(toHwnd(window), message, wParam, lParam) != FALSE;
}

// Without abort-if-hung: a target that has not looked at its queue for 5 s (still busy with
// a message we gave up on) counts as hung, and abort-if-hung would not wait for it at all.
bool Win32WindowSystem::answers(Hwnd window, int timeoutMs)
{
    DWORD_PTR answer = 0;
    // WM_NULL asks the target to do nothing, so a reply shows only that it handles messages. A
    // negative time-out counts as 0, since the unsigned cast would turn -1 into some 49 days.
    return ::SendMessageTimeoutW(toHwnd(window), WM_NULL, 0, 0, SMTO_NORMAL,
                                 static_cast<UINT>(std::max(timeoutMs, 0)), &answer)
        != 0;
}

Point Win32WindowSystem::cursorPos()
{
    POINT p{};
    ::GetCursorPos(&p);
    return {p.x, p.y};
}

void Win32WindowSystem::setCursorPos(Point screen)
{
    ::SetCursorPos(screen.x, screen.y);
}

void Win32WindowSystem::mouseClickAtCursor()
{
    // There is no move flag, so the click lands wherever the cursor is and setCursorPos() has to
    // come first. Passing press and release in one SendInput call keeps other input from slipping
    // in between them.
    INPUT inputs[2] = {};
    inputs[0].type = INPUT_MOUSE;
    inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    inputs[1].type = INPUT_MOUSE;
    inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    ::SendInput(2, inputs, sizeof(INPUT));
}

Hwnd Win32WindowSystem::windowFromPoint(Point screen)
{
    return fromHwnd(::WindowFromPoint(POINT{screen.x, screen.y}));
}

std::uint32_t Win32WindowSystem::windowProcessId(Hwnd window)
{
    DWORD process = 0;
    ::GetWindowThreadProcessId(toHwnd(window), &process);
    return process;
}

bool Win32WindowSystem::showWindow(Hwnd window, int command)
{
    // ShowWindow reports whether the window was visible before, not whether the call worked.
    return ::ShowWindow(toHwnd(window), command) != FALSE;
}

void Win32WindowSystem::setForegroundWindow(Hwnd window)
{
    ::SetForegroundWindow(toHwnd(window));
}

void Win32WindowSystem::setActiveWindow(Hwnd window)
{
    ::SetActiveWindow(toHwnd(window));
}

// The code in the result names the step that failed: 94 when the library or its ObjectFromLresult
// is missing, 43 for no document from the answer, 44 for no script object, 45 for no window or no
// full document behind it. 0 comes with a document.
DocumentResult Win32WindowSystem::documentFromMessage(OleModule ole, Hwnd browser)
{
    const UINT message = ::RegisterWindowMessageW(L"WM_HTML_GETOBJECT");
    // Stays 0 if the browser does not answer in time. The send's own result is not checked; the
    // conversion of this value below decides.
    DWORD_PTR answer = 0;
    ::SendMessageTimeoutW(toHwnd(browser), message, 0, 0, SMTO_ABORTIFHUNG, kHtmlGetObjectTimeoutMs, &answer);

    const auto objectFromLresult = procAddress<LPFNOBJECTFROMLRESULT>(ole, "ObjectFromLresult");
    if (!objectFromLresult)
        return {94, nullptr};
    ComRef<IHTMLDocument> document;
    if (FAILED(objectFromLresult(static_cast<LRESULT>(answer), IID_IHTMLDocument, 0, document.outVoid())) || !document)
        return {43, nullptr};
    ComRef<IDispatch> script;
    if (FAILED(document->get_Script(script.out())) || !script)
        return {44, nullptr};
    ComRef<IHTMLWindow2> window;
    if (FAILED(script->QueryInterface(IID_IHTMLWindow2, window.outVoid())) || !window)
        return {45, nullptr};
    ComRef<IHTMLDocument2> document2;
    if (FAILED(window->get_document(document2.out())) || !document2)
        return {45, nullptr};
    return {0, std::make_unique<Win32Document>(std::move(document2))};
}

std::unique_ptr<AccessibleObject> Win32WindowSystem::accessibleObjectFromPoint(Point screen)
{
    using FromPoint = HRESULT(WINAPI *)(POINT, IAccessible **, VARIANT *);
    if (!m_ole && !m_ownOleTried) {
        // Set before loading, so a failed load is not repeated on every later call.
        m_ownOleTried = true;
        m_ownOle = loadOleAccessLibrary();
    }
    const auto fromPoint = procAddress<FromPoint>(m_ole ? m_ole : m_ownOle, "AccessibleObjectFromPoint");
    if (!fromPoint)
        return nullptr;
    ComRef<IAccessible> accessible;
    // Receives the child id the call also returns. It is not used, but the variant has to be
    // cleared.
    Variant child;
    if (FAILED(fromPoint(POINT{screen.x, screen.y}, accessible.out(), &child.v)) || !accessible)
        return nullptr;
    return std::make_unique<Win32Accessible>(std::move(accessible));
}

void Win32WindowSystem::sleep(int ms)
{
    ::Sleep(static_cast<DWORD>(ms > 0 ? ms : 0));
}

std::uint64_t Win32WindowSystem::tickCount()
{
    return ::GetTickCount64();
}

OleModule loadOleAccessLibrary()
{
    wchar_t directory[MAX_PATH] = {};
    const UINT n = ::GetSystemDirectoryW(directory, MAX_PATH);
    // A result of MAX_PATH or more is the size that would have been needed, which means the buffer
    // does not hold the path.
    if (n == 0 || n >= MAX_PATH)
        return {};
    const std::wstring path = std::wstring(directory, n) + L"\\OLEACC.DLL";
    // The caller owns the loaded module and gives it back through freeOleAccessLibrary().
    return OleModule{::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)};
}

void freeOleAccessLibrary(OleModule ole)
{
    if (ole)
        ::FreeLibrary(static_cast<HMODULE>(ole.handle));
}

} // namespace tavlin::bridge
