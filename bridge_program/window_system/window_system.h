#pragma once
// The window system as the ports see it. Ports speak only to this interface; there are two
// backends: Win32 (the real desktop) and SimDesktop (a scripted desktop for Linux tests).
//
// Port authors, in short:
//  - Windows are `Hwnd` values (null = none). Walks: topLevelWindows() in z-order,
//    childWindows() = every descendant in enumeration order (depth first),
//    getWindow(h, GW_HWNDNEXT/GW_HWNDPREV/GW_CHILD/GW_ENABLEDPOPUP/GW_OWNER).
//    Find by class/caption/sibling step with the helpers of window_find.h, not by hand.
//  - send() blocks until the target handled the message and throws HungWindowError when
//    the target does not answer (the job then ends with code 3); post() queues it: the
//    target handles it only when it next pumps (in the simulation: while we sleep()).
//  - Every pause is sleep(ms); every deadline is measured with tickCount(). Never use
//    another clock: tests run on a virtual one.
//  - Message constants (WM_*, EM_*, VK_*, ...) come from window_messages.h.

#include "window_system/window_messages.h"

#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tavlin::bridge {

struct Hwnd {
    std::uintptr_t value = 0;
    explicit operator bool() const { return value != 0; }
    friend auto operator<=>(const Hwnd &, const Hwnd &) = default;
};

using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point &, const Point &) = default;
};

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    friend bool operator==(const Rect &, const Rect &) = default;
};

// Both rectangles in screen coordinates (as GetWindowInfo gives them).
struct WindowInfo {
    Rect window;
    Rect client;
};

// The loaded OLE accessibility library, or null when it could not be loaded.
struct OleModule {
    void *handle = nullptr;
    explicit operator bool() const { return handle != nullptr; }
};

constexpr LParam makeLParam(int lo, int hi)
{
    return static_cast<LParam>((static_cast<std::uint32_t>(lo) & 0xFFFFu)
                               | ((static_cast<std::uint32_t>(hi) & 0xFFFFu) << 16));
}
constexpr WParam makeWParam(unsigned lo, unsigned hi)
{
    return static_cast<WParam>((lo & 0xFFFFu) | ((hi & 0xFFFFu) << 16));
}
constexpr int loWord(std::uintptr_t v) { return static_cast<std::int16_t>(v & 0xFFFFu); }
constexpr int hiWord(std::uintptr_t v) { return static_cast<std::int16_t>((v >> 16) & 0xFFFFu); }

// A target window that did not answer a sent message in time.
class HungWindowError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The HTML document of a browser control embedded in a target window.
class BrowserDocument {
public:
    virtual ~BrowserDocument() = default;
    // Reaches the page window's "eval": 0, or 46 (no parent window), 47 (no IDispatchEx),
    // 48 ("eval" not found).
    virtual int findEval() = 0;
    // Runs one script with "eval"; the answer as text, or nothing when it gave none.
    virtual std::optional<std::u16string> evalText(std::u16string_view script) = 0;
    // Runs one script with "eval"; true only when the answer converts to true.
    virtual bool evalBool(std::u16string_view script) = 0;
    // The page's address; nothing when it cannot be read.
    virtual std::optional<std::u16string> url() = 0;
};

// An accessible object found at a screen point (second road to a browser document).
class AccessibleObject {
public:
    virtual ~AccessibleObject() = default;
    virtual bool hasServiceProvider() = 0;
    // One attempt to get the IHTMLElement service; true once it is held.
    virtual bool queryHtmlElement() = 0;
    // The document of the held element, or null.
    virtual std::unique_ptr<BrowserDocument> elementDocument() = 0;
};

struct DocumentResult {
    int code = 0;
    std::unique_ptr<BrowserDocument> document;
};

class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // Walks and window facts.
    virtual std::vector<Hwnd> topLevelWindows() = 0;
    virtual std::vector<Hwnd> childWindows(Hwnd parent) = 0;
    virtual Hwnd getWindow(Hwnd window, unsigned command) = 0;
    virtual Hwnd parentWindow(Hwnd window) = 0;
    virtual std::u16string className(Hwnd window) = 0;
    virtual std::u16string caption(Hwnd window) = 0;
    virtual int controlId(Hwnd window) = 0;
    virtual bool isWindow(Hwnd window) = 0;
    virtual bool isVisible(Hwnd window) = 0;
    virtual WindowInfo windowInfo(Hwnd window) = 0;
    virtual Point screenToClient(Hwnd window, Point screen) = 0;

    // Messages. Pointers in lParam (WM_GETTEXT, WM_SETTEXT, EM_GETLINE) are char16_t buffers.
    virtual LResult send(Hwnd window, unsigned message, WParam wParam, LParam lParam) = 0;
    virtual bool post(Hwnd window, unsigned message, WParam wParam, LParam lParam) = 0;
    // Waits up to timeoutMs for the window's thread to handle a message again (a WM_NULL
    // sent without abort-if-hung): true once it has, false when it did not in time or the
    // window is gone. Never throws: this is how a port learns that a busy target caught up.
    virtual bool answers(Hwnd window, int timeoutMs) = 0;

    // Cursor and real mouse input.
    virtual Point cursorPos() = 0;
    virtual void setCursorPos(Point screen) = 0;
    virtual void mouseClickAtCursor() = 0; // system left-button down and up
    // The window real mouse input at a screen point would reach, and the process a window
    // belongs to (0 for none): a port checks whose window it is about to click.
    virtual Hwnd windowFromPoint(Point screen) = 0;
    virtual std::uint32_t windowProcessId(Hwnd window) = 0;

    virtual bool showWindow(Hwnd window, int command) = 0;
    virtual void setForegroundWindow(Hwnd window) = 0;
    virtual void setActiveWindow(Hwnd window) = 0;

    // Browser documents. First road: WM_HTML_GETOBJECT + ObjectFromLresult (codes 0, 43,
    // 44, 45, 94). Second road: the accessible object at a point, or null; it is asked of
    // the accessibility library as well, which the backend loads itself when the program
    // has none, so it finds nothing where that library cannot be loaded at all.
    virtual DocumentResult documentFromMessage(OleModule ole, Hwnd browser) = 0;
    virtual std::unique_ptr<AccessibleObject> accessibleObjectFromPoint(Point screen) = 0;

    // Time.
    virtual void sleep(int ms) = 0;
    virtual std::uint64_t tickCount() = 0;
};

} // namespace tavlin::bridge
