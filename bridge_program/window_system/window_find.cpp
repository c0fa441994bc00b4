/*
 * Finds windows and drives their controls through WindowSystem calls alone. Searches take a window
 * list, either from the backend's enumeration or from a GW_HWNDNEXT walk built by walkFrom, and
 * test it with windowMatches or a caller's predicate. A null Hwnd means "not found", so one
 * search's result can be passed as the next one's parent without a check in between. The text,
 * command and key helpers turn a call into window messages.
 */
#include "window_system/window_find.h"

#include <algorithm>

namespace tavlin::bridge {

// An empty caption is not the same as none: it matches only windows whose caption is empty. The
// class is tested first, so captions are read only for windows of the right class.
bool windowMatches(WindowSystem &ws, Hwnd window, std::u16string_view className, Caption caption)
{
    if (ws.className(window) != className)
        return false;
    return !caption || ws.caption(window) == *caption;
}

std::vector<Hwnd> findTopLevelWindows(WindowSystem &ws, std::u16string_view className, Caption caption)
{
    std::vector<Hwnd> found;
    for (Hwnd w : ws.topLevelWindows()) {
        if (windowMatches(ws, w, className, caption))
            found.push_back(w);
    }
    return found;
}

Hwnd findTopLevel(WindowSystem &ws, std::u16string_view className, Caption caption)
{
    for (Hwnd w : ws.topLevelWindows()) {
        if (windowMatches(ws, w, className, caption))
            return w;
    }
    return {};
}

Hwnd findDescendantIf(WindowSystem &ws, Hwnd parent, const std::function<bool(Hwnd)> &pred)
{
    // In Win32 a null parent means the desktop, so without this check a failed earlier search
    // would go on to match unrelated top-level windows.
    if (!parent)
        return {};
    for (Hwnd w : ws.childWindows(parent)) {
        if (pred(w))
            return w;
    }
    return {};
}

Hwnd findDescendant(WindowSystem &ws, Hwnd parent, std::u16string_view className, Caption caption)
{
    return findDescendantIf(ws, parent, [&](Hwnd w) { return windowMatches(ws, w, className, caption); });
}

namespace {
// `first` and every window after it (GW_HWNDNEXT).
std::vector<Hwnd> walkFrom(WindowSystem &ws, Hwnd first)
{
    std::vector<Hwnd> walk;
    for (Hwnd w = first; w; w = ws.getWindow(w, GW_HWNDNEXT))
        walk.push_back(w);
    return walk;
}
} // namespace

std::vector<Hwnd> directChildren(WindowSystem &ws, Hwnd parent)
{
    return parent ? walkFrom(ws, ws.getWindow(parent, GW_CHILD)) : std::vector<Hwnd>{};
}

Hwnd findChild(WindowSystem &ws, Hwnd parent, std::u16string_view className, Caption caption)
{
    for (Hwnd w : directChildren(ws, parent)) {
        if (windowMatches(ws, w, className, caption))
            return w;
    }
    return {};
}

Hwnd siblingStep(WindowSystem &ws, Hwnd window, int n)
{
    const unsigned command = n >= 0 ? GW_HWNDNEXT : GW_HWNDPREV;
    // Zero returns the window itself. From the third of three siblings, n = -2 gives the first and
    // n = -3 gives null.
    for (int i = n >= 0 ? n : -n; i > 0 && window; --i)
        window = ws.getWindow(window, command);
    return window;
}

Hwnd nextOfClass(WindowSystem &ws, Hwnd window, std::u16string_view className)
{
    if (!window)
        return {};
    for (Hwnd w = ws.getWindow(window, GW_HWNDNEXT); w; w = ws.getWindow(w, GW_HWNDNEXT)) {
        if (ws.className(w) == className)
            return w;
    }
    return {};
}

Hwnd firstChild(WindowSystem &ws, Hwnd window)
{
    return window ? ws.getWindow(window, GW_CHILD) : Hwnd{};
}

std::vector<Hwnd> windowsFromEnabledPopup(WindowSystem &ws, Hwnd owner)
{
    // In Win32, GW_ENABLEDPOPUP yields the owner itself when it has no enabled popup, so the walk
    // may start with the owner.
    return owner ? walkFrom(ws, ws.getWindow(owner, GW_ENABLEDPOPUP)) : std::vector<Hwnd>{};
}

std::u16string readText(WindowSystem &ws, Hwnd window, int bufferChars)
{
    if (!window || bufferChars <= 0)
        return {};
    std::u16string buffer(static_cast<std::size_t>(bufferChars), u'\0');
    const LResult copied = ws.send(window, WM_GETTEXT, static_cast<WParam>(bufferChars),
                                   reinterpret_cast<LParam>(buffer.data()));
    // The reply comes from the target, so it is bounded before use: with 1024 the result has at
    // most 1023 characters, one place being the terminator's, and a negative reply gives empty
    // text.
    const auto n = static_cast<std::size_t>(std::clamp<LResult>(copied, 0, bufferChars - 1));
    buffer.resize(n);
    return buffer;
}

int textLength(WindowSystem &ws, Hwnd window)
{
    return window ? static_cast<int>(ws.send(window, WM_GETTEXTLENGTH, 0, 0)) : 0;
}

void setText(WindowSystem &ws, Hwnd window, std::u16string_view text)
{
    // WM_SETTEXT needs a terminated string, which a view does not promise. The copy must outlive
    // the message, and it does because send() blocks.
    const std::u16string z(text);
    ws.send(window, WM_SETTEXT, 0, reinterpret_cast<LParam>(z.c_str()));
}

void sendCommand(WindowSystem &ws, Hwnd target, Hwnd control, unsigned notification)
{
    // The id goes in the low word and the notification in the high word: id 5 with CBN_SELCHANGE
    // (1) gives 0x10005.
    ws.send(target, WM_COMMAND, makeWParam(static_cast<unsigned>(ws.controlId(control)), notification),
            static_cast<LParam>(control.value));
}

void postCommand(WindowSystem &ws, Hwnd target, Hwnd control, unsigned notification)
{
    ws.post(target, WM_COMMAND, makeWParam(static_cast<unsigned>(ws.controlId(control)), notification),
            static_cast<LParam>(control.value));
}

void sendKey(WindowSystem &ws, Hwnd window, unsigned virtualKey)
{
    // Sent keys go straight to the window procedure, bypassing the target's message loop, so no
    // WM_CHAR is translated from them as can happen with posted ones.
    ws.send(window, WM_KEYDOWN, virtualKey, 0);
    ws.send(window, WM_KEYUP, virtualKey, 0);
}

void postKey(WindowSystem &ws, Hwnd window, unsigned virtualKey)
{
    ws.post(window, WM_KEYDOWN, virtualKey, 0);
    ws.post(window, WM_KEYUP, virtualKey, 0);
}

std::u16string trimmed(std::u16string_view text)
{
    auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\x3000'; };
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && blank(text[b]))
        ++b;
    // Stopping at b keeps an all-blank text from running below its start; the result is then
    // empty.
    while (e > b && blank(text[e - 1]))
        --e;
    return std::u16string(text.substr(b, e - b));
}

} // namespace tavlin::bridge
