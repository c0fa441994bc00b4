/*
 * Holds what the port classes have in common: a registry from program type to factory, a polling
 * wait, clicks and typing by window messages, and the way from a browser control to a pair of
 * coordinates. PortRegistration objects fill the registry and makePort later builds a port from
 * it. To get or set a position, GetHtmlDocument first supplies the document, which RunScript then
 * evaluates a script in. After a failed write, CloseOrderAfterFailure closes the order window and
 * records in m_orderWindowLeftOpen whether it is still there.
 */
#include "ports/call_port.h"

#include "ports/call_port_text.h"
#include "window_system/window_find.h"

#include <algorithm>

#include <map>

namespace tavlin::bridge {

namespace {
// The pause between tries in every polling loop here. A search of 10 tries therefore sleeps 900 ms
// in all and one of 30 tries 2900 ms, because neither sleeps after its last try.
constexpr int kPollMs = 100;
constexpr int kMainWindowTries = 10;
constexpr int kClickOffset = 15;
constexpr int kAccessibleOffset = 10;
constexpr int kHtmlElementTries = 30;

std::map<std::int32_t, PortFactory> &portRegistry()
{
    // Built on the first call, so a registration made during static initialisation finds the map
    // ready, whatever order the source files are initialised in.
    static std::map<std::int32_t, PortFactory> registry;
    return registry;
}
} // namespace

PortRegistration::PortRegistration(ProgramType type, PortFactory factory)
{
    // Assignment through operator[] means that a second registration for the same type replaces
    // the first.
    portRegistry()[static_cast<std::int32_t>(type)] = std::move(factory);
}

std::unique_ptr<CCallPort> makePort(std::int32_t programType, WindowSystem &ws, const SpeedTimings *timings)
{
    // find is used rather than operator[], which would add an empty factory for an unknown type;
    // calling that would throw instead of giving null.
    const auto it = portRegistry().find(programType);
    return it == portRegistry().end() ? nullptr : it->second(ws, timings);
}

CCallPort::CCallPort(WindowSystem &ws, const SpeedTimings *timings)
    : m_ws(ws)
    , m_timings(timings)
{
}

bool CCallPort::waitUntil(int limitMs, const std::function<bool()> &pred)
{
    // The limit is tested before each sleep and pred after it. With a limit of 250 the polls come
    // at about 100, 200 and 300 ms, while a limit of 0 gives false without asking pred once. A
    // negative limit is raised to 0, since its unsigned cast would be a nearly endless wait.
    const std::uint64_t start = m_ws.tickCount();
    while (m_ws.tickCount() - start < static_cast<std::uint64_t>(std::max(limitMs, 0))) {
        m_ws.sleep(kPollMs);
        if (pred())
            return true;
    }
    return false;
}

void CCallPort::CloseAfterException() noexcept
{
    // An exception leaving a noexcept function ends the process through std::terminate, so
    // everything is caught here.
    try {
        CloseHalfFilledOrder();
    } catch (...) {
        // Nothing is meant to escape the closing; if anything does, the job's code 3 says enough.
    }
}

void CCallPort::CloseOrderAfterFailure(Hwnd orderWindow, const std::function<void()> &close)
{
    // With no window to close, m_orderWindowLeftOpen keeps the value it had.
    if (!orderWindow || !m_ws.isWindow(orderWindow))
        return;
    // No result of this wait is looked at: the close is tried next even if the target is still
    // busy.
    m_ws.answers(orderWindow, kTargetCatchUpMs);
    try {
        close();
    } catch (const HungWindowError &) {
        // Still not answering: whether the window went is seen below.
    }
    // Asked once directly, because waitUntil would sleep 100 ms before its first look. The flag
    // becomes true only if the window still exists after kOrderWindowGoneMs.
    const auto gone = [&] { return !m_ws.isWindow(orderWindow); };
    m_orderWindowLeftOpen = !gone() && !waitUntil(kOrderWindowGoneMs, gone);
}

int CCallPort::WaitMainWindow()
{
    // A handle found once is reused by later calls without another search.
    if (m_mainWindow)
        return 1;
    for (int attempt = 1; attempt <= kMainWindowTries; ++attempt) {
        if (const Hwnd found = FindMainWindow()) {
            m_mainWindow = found;
            return 1;
        }
        if (attempt < kMainWindowTries)
            m_ws.sleep(kPollMs);
    }
    return 0;
}

namespace {
// The same spot in two coordinate systems: setCursorPos needs screen coordinates, the mouse
// messages need client coordinates packed into an LParam.
struct ClickPoint {
    Point screen;
    LParam client;
};

ClickPoint clickPoint(WindowSystem &ws, Hwnd control)
{
    const Point screen = clickPointIn(ws.windowInfo(control).client);
    const Point client = ws.screenToClient(control, screen);
    return {screen, makeLParam(client.x, client.y)};
}
} // namespace

Point clickPointIn(const Rect &client)
{
    // 15 px in, unless the control is smaller than that (a 13-px check box): then its middle.
    const int width = client.right - client.left;
    // Each axis is decided by itself: a control 200 wide and 13 high is clicked at left + 15, top
    // + 6. A width of exactly 15 also takes the middle, 7, since pixel 15 would already lie
    // outside.
    const int height = client.bottom - client.top;
    return {client.left + (kClickOffset < width ? kClickOffset : width / 2),
            client.top + (kClickOffset < height ? kClickOffset : height / 2)};
}

void CCallPort::ClickSend(Hwnd control, bool moveCursor)
{
    // The point is worked out before the first message, so button down and up hit the same spot
    // even if the control moves meanwhile.
    const ClickPoint p = clickPoint(m_ws, control);
    if (moveCursor)
        m_ws.setCursorPos(p.screen);
    m_ws.send(control, WM_SETFOCUS, 0, 0);
    m_ws.send(control, WM_LBUTTONDOWN, MK_LBUTTON, p.client);
    m_ws.send(control, BM_SETSTATE, 1, 0);
    m_ws.send(control, WM_LBUTTONUP, 0, p.client);
    // Takes back the pushed look that BM_SETSTATE 1 gave the button.
    m_ws.send(control, BM_SETSTATE, 0, 0);
}

void CCallPort::ClickPost(Hwnd control)
{
    // The sequence of ClickSend, but queued: the port goes on without waiting for the handler,
    // which matters when the click opens a modal box.
    const ClickPoint p = clickPoint(m_ws, control);
    m_ws.post(control, WM_SETFOCUS, 0, 0);
    m_ws.post(control, WM_LBUTTONDOWN, MK_LBUTTON, p.client);
    m_ws.post(control, BM_SETSTATE, 1, 0);
    m_ws.post(control, WM_LBUTTONUP, 0, p.client);
    m_ws.post(control, BM_SETSTATE, 0, 0);
}

int CCallPort::ReadMultiLineEdit(Hwnd edit, std::u16string &out)
{
    out.clear();
    const auto lines = m_ws.send(edit, EM_GETLINECOUNT, 0, 0);
    for (LResult line = 0; line < lines; ++line) {
        // EM_LINELENGTH wants the index of a character in the line, not the line number, so the
        // line's first character is looked up before it. Empty lines are skipped and no line break
        // is added: "ab" above "cd" gives "abcd" and returns 4.
        const LResult first = m_ws.send(edit, EM_LINEINDEX, static_cast<WParam>(line), 0);
        if (first < 0)
            continue;
        const LResult length = m_ws.send(edit, EM_LINELENGTH, static_cast<WParam>(first), 0);
        if (length <= 0)
            continue;
        // EM_GETLINE wants the buffer size in its first word; keep room for at least that.
        std::u16string buffer(static_cast<std::size_t>(std::max<LResult>(length + 1, 2)), u'\0');
        buffer[0] = static_cast<char16_t>(std::min<LResult>(length + 1, 0xFFFF));
        const LResult copied = m_ws.send(edit, EM_GETLINE, static_cast<WParam>(line),
                                         reinterpret_cast<LParam>(buffer.data()));
        // EM_GETLINE adds no terminator, so the returned count decides how much is taken; the
        // clamp keeps a wrong count inside the buffer.
        out.append(buffer.data(), static_cast<std::size_t>(std::clamp<LResult>(copied, 0, length)));
    }
    return static_cast<int>(out.size());
}

void CCallPort::ClearEdit(Hwnd edit)
{
    static const char16_t kEmpty[] = u"";
    constexpr WParam kCanUndo = 1;
    // EM_REPLACESEL works on the selection only. Without selecting everything first it would
    // insert nothing at the caret and leave the text.
    m_ws.send(edit, EM_SETSEL, 0, -1);
    m_ws.send(edit, EM_REPLACESEL, kCanUndo, reinterpret_cast<LParam>(kEmpty));
}

void CCallPort::TypeText(Hwnd control, std::u16string_view text)
{
    // The click focuses the control before any character arrives. Text already there is not
    // removed, so call ClearEdit first if it has to go.
    ClickSend(control, false);
    pause(Timing::BetweenSteps);
    for (char16_t c : text) {
        m_ws.send(control, WM_CHAR, c, 0);
        pause(Timing::PerCharacter);
    }
}

int CCallPort::GetHtmlDocument(OleModule ole, Hwnd host, Hwnd browser, std::unique_ptr<BrowserDocument> &document)
{
    // Cleared first, so the caller holds no earlier document when a step fails.
    document.reset();
    if (ole) {
        DocumentResult r = m_ws.documentFromMessage(ole, browser);
        if (r.code == result::kSuccess)
            document = std::move(r.document);
        return r.code;
    }

    // Without an OLE module the browser is found by a point on the screen, which works only while
    // its host window is visible there.
    m_ws.showWindow(host, SW_SHOW);
    const WindowInfo info = m_ws.windowInfo(browser);
    const Point point{info.client.left + kAccessibleOffset, info.client.top + kAccessibleOffset};
    std::unique_ptr<AccessibleObject> accessible = m_ws.accessibleObjectFromPoint(point);
    if (!accessible) {
        waitUntil(timing(Timing::AccessibleWait), [&] {
            accessible = m_ws.accessibleObjectFromPoint(point);
            return accessible != nullptr;
        });
    }
    if (!accessible)
        return result::kNoAccessibleObject;
    // From here on the accessible object is used directly, so the window no longer needs to be on
    // the screen.
    m_ws.showWindow(host, SW_HIDE);

    if (!accessible->hasServiceProvider())
        return result::kNoServiceProvider;
    bool element = false;
    // Only this query is repeated; a missing service provider or document ends the attempt at
    // once.
    for (int attempt = 1; attempt <= kHtmlElementTries; ++attempt) {
        element = accessible->queryHtmlElement();
        if (element)
            break;
        if (attempt < kHtmlElementTries)
            m_ws.sleep(kPollMs);
    }
    if (!element)
        return result::kNoHtmlElement;
    document = accessible->elementDocument();
    return document ? result::kSuccess : result::kNoDocument;
}

int CCallPort::RunScript(BrowserDocument *document, std::u16string_view script, ScriptKind kind,
                         CallPortPlace &place, std::optional<std::u16string_view> name, bool stripLabels)
{
    if (!document)
        return result::kNoParentWindow;
    // evalBool and evalText come after this lookup, whose own code is passed on when it fails.
    if (const int code = document->findEval(); code != result::kSuccess)
        return code;

    if (kind == ScriptKind::Set) {
        const std::optional<std::u16string> filled = formatSetScript(script, place.coord1, place.coord2, name);
        if (!filled)
            return result::kSetScriptFailed;
        pause(Timing::BetweenSteps);
        return document->evalBool(*filled) ? result::kSuccess : result::kSetScriptFailed;
    }

    // The same limit of 511 characters that formatSetScript puts on a filled template.
    if (script.size() >= kScriptBufferChars)
        return result::kScriptAnswer;
    const std::optional<std::u16string> answer = document->evalText(script);
    const std::u16string text = answer ? trimmed(*answer) : std::u16string();
    if (text.empty())
        return result::kScriptAnswer;
    const std::optional<Position> position = parseScriptAnswer(text, stripLabels);
    if (!position)
        return result::kScriptAnswer;
    // Written only once both numbers have been parsed, so a bad answer leaves the earlier position
    // alone.
    place.coord1 = position->coord1;
    place.coord2 = position->coord2;
    return result::kSuccess;
}

} // namespace tavlin::bridge
