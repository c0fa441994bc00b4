/*
 * Models a window system in memory, with a clock that moves on when sleep runs rather than with
 * real time. Windows live in a map keyed by handle, and a z-order list and per-parent child lists
 * give their order. A sent message is dispatched at once or after a modelled wait, while a posted
 * one stays queued until pump, which sleep calls before and between timed events. Both roads meet
 * in dispatch, which offers the message to the desktop-wide filter, then to the window's own hook,
 * then to the default handling for its kind. Hooks may destroy windows, so code that runs one
 * looks the handle up again before going on.
 */
#include "window_system/sim/sim_desktop.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace tavlin::bridge {

namespace {
// Registered window messages are numbered from 0xC000 up; this stands for WM_HTML_GETOBJECT.
constexpr unsigned kHtmlGetObjectMessage = 0xC0A1;

// Right and bottom edges lie outside, so touching rectangles share no point: with left 0 and right
// 10, x = 9 is inside and x = 10 is not.
bool contains(const Rect &r, Point p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

const char16_t *textPointer(LParam lParam)
{
    return reinterpret_cast<const char16_t *>(lParam);
}

// The capacity counts the terminator, as for WM_GETTEXT, but the result does not: "abcdef" with
// capacity 4 writes "abc" plus the null and returns 3.
LResult copyOut(const std::u16string &text, WParam capacity, LParam buffer)
{
    if (capacity == 0 || buffer == 0)
        return 0;
    auto *out = reinterpret_cast<char16_t *>(buffer);
    const std::size_t n = std::min<std::size_t>(text.size(), capacity - 1);
    std::copy_n(text.data(), n, out);
    out[n] = u'\0';
    return static_cast<LResult>(n);
}

// Line starts of an edit's text; lines end at "\r\n".
std::vector<int> lineStarts(const std::u16string &text)
{
    // Starting with 0 gives empty text one line. "ab\r\ncd" gives {0, 4}, and text that ends in
    // "\r\n" gets a last, empty line starting at text.size().
    std::vector<int> starts{0};
    // Written as i + 1 < size because size() - 1 would wrap around on empty text.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == u'\r' && text[i + 1] == u'\n')
            starts.push_back(static_cast<int>(i + 2));
    }
    return starts;
}

// Gives the index just past the line's last character, without the break: in "ab\r\ncd" start 0
// gives 2, and start 4 finds no further break and gives the text size, 6.
int lineEnd(const std::u16string &text, int start)
{
    const std::size_t e = text.find(u"\r\n", static_cast<std::size_t>(start));
    return e == std::u16string::npos ? static_cast<int>(text.size()) : static_cast<int>(e);
}

int lineOfChar(const std::vector<int> &starts, int index)
{
    int line = 0;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        if (starts[i] <= index)
            line = static_cast<int>(i);
    }
    return line;
}

// Holds the browser's handle, not its page, and looks the page up on each call. A document may
// therefore outlive its window: the calls then give their no-page answers. The desktop itself is
// held by reference and must outlive the document.
class SimDocument final : public BrowserDocument {
public:
    SimDocument(SimDesktop &desk, Hwnd browser)
        : m_desk(desk)
        , m_browser(browser)
    {
    }
    int findEval() override
    {
        SimBrowserPage *p = page();
        return p ? p->evalCode : 46;
    }
    std::optional<std::u16string> evalText(std::u16string_view script) override
    {
        SimBrowserPage *p = page();
        if (!p)
            return std::nullopt;
        // The script is recorded before it is answered, so it shows up in the list even when the
        // answer is empty. The eval callback, when set, takes precedence over the fixed
        // scriptAnswer.
        p->scripts.emplace_back(script);
        return p->eval ? p->eval(script) : p->scriptAnswer;
    }
    bool evalBool(std::u16string_view script) override
    {
        const std::optional<std::u16string> answer = evalText(script);
        // Just the exact text "true" counts; no answer, "True" or "1" all come out as false.
        return answer && *answer == u"true";
    }
    std::optional<std::u16string> url() override
    {
        // Two failures are kept apart: a page whose address cannot be read gives nullopt, while a
        // missing page gives an empty string.
        SimBrowserPage *p = page();
        if (p && !p->urlReadable)
            return std::nullopt;
        return p ? p->url : std::u16string();
    }

private:
    SimBrowserPage *page()
    {
        const SimWindow *w = m_desk.find(m_browser);
        return w ? w->page.get() : nullptr;
    }
    SimDesktop &m_desk;
    Hwnd m_browser;
};

class SimAccessible final : public AccessibleObject {
public:
    SimAccessible(SimDesktop &desk, Hwnd browser)
        : m_desk(desk)
        , m_browser(browser)
    {
    }
    bool hasServiceProvider() override
    {
        const SimBrowserPage *p = page();
        return p && p->serviceProvider;
    }
    // Each call counts as a try, even without a page. With htmlElementAfterTries at 3, the first
    // two calls fail and the third and later ones succeed; at 0 or less none succeeds.
    bool queryHtmlElement() override
    {
        const SimBrowserPage *p = page();
        ++m_tries;
        return p && p->htmlElementAfterTries > 0 && m_tries >= p->htmlElementAfterTries;
    }
    std::unique_ptr<BrowserDocument> elementDocument() override
    {
        const SimBrowserPage *p = page();
        if (!p || !p->elementDocument)
            return nullptr;
        return std::make_unique<SimDocument>(m_desk, m_browser);
    }

private:
    const SimBrowserPage *page() const
    {
        const SimWindow *w = m_desk.find(m_browser);
        return w ? w->page.get() : nullptr;
    }
    SimDesktop &m_desk;
    Hwnd m_browser;
    // Counted per object, so a new object from accessibleObjectFromPoint starts again from zero.
    int m_tries = 0;
};
} // namespace

int simControlHeight(SimKind kind)
{
    switch (kind) {
    case SimKind::CheckBox:
        return 13;
    case SimKind::Static:
        return 14;
    case SimKind::Edit:
    case SimKind::ComboBox:
        return 21;
    case SimKind::Button:
        return 23;
    default:
        return 24;
    }
}

// The value must be null or point to null-terminated UTF-16 text that is still alive. The text is
// copied, so the result does not depend on the sender's buffer afterwards.
std::u16string simTextArg(LParam lParam)
{
    return lParam ? std::u16string(textPointer(lParam)) : std::u16string();
}

SimDesktop::SimDesktop() = default;
SimDesktop::~SimDesktop() = default;

// Null means the handle is unknown or its window was destroyed. Since destroyWindow moves the
// object to m_gone, an older pointer can still be read, but it does not show that the window has
// gone; only a fresh lookup does.
SimWindow *SimDesktop::get(Hwnd handle)
{
    const auto it = m_windows.find(handle.value);
    return it == m_windows.end() ? nullptr : it->second.get();
}

const SimWindow *SimDesktop::find(Hwnd handle) const
{
    const auto it = m_windows.find(handle.value);
    return it == m_windows.end() ? nullptr : it->second.get();
}

// For callers that require the window to exist: an unknown handle throws instead of giving null.
SimWindow &SimDesktop::window(Hwnd handle)
{
    SimWindow *w = get(handle);
    if (!w)
        throw std::out_of_range("no such window");
    return *w;
}

Hwnd SimDesktop::createWindow(const SimWindowSpec &shape)
{
    auto w = std::make_unique<SimWindow>();
    w->handle = Hwnd{m_nextHandle};
    // The counter moves on for each window, so a stale handle does not come to mean a window
    // created later.
    m_nextHandle += 4;
    w->parent = shape.parent;
    w->owner = shape.owner;
    w->className = shape.className;
    w->text = shape.caption;
    w->rect = shape.rect;
    w->kind = shape.kind;
    w->controlId = shape.controlId;
    w->process = shape.process;
    w->visible = shape.visible;
    w->enabled = shape.enabled;
    w->items = shape.items;
    const Hwnd handle = w->handle;
    // A new child goes to the end of its parent's list, so children stay in creation order, while
    // a new top-level window goes to the front of the z-order. An unknown parent throws here,
    // before the window is stored.
    if (shape.parent) {
        SimWindow &parent = window(shape.parent);
        parent.children.push_back(handle);
    } else {
        m_zOrder.insert(m_zOrder.begin(), handle);
    }
    m_windows.emplace(handle.value, std::move(w));
    return handle;
}

// Returns the live list, not a copy, so destroyWindow can erase from it. A window without a
// parent, or whose parent is no longer found, falls back to the z-order list.
std::vector<Hwnd> &SimDesktop::siblingsOf(SimWindow &w)
{
    if (w.parent) {
        if (SimWindow *p = get(w.parent))
            return p->children;
    }
    return m_zOrder;
}

void SimDesktop::destroyWindow(Hwnd handle)
{
    SimWindow *w = get(handle);
    if (!w)
        return;
    // Walks a copy because each recursive call erases the child from this window's own list, which
    // would invalidate the loop's iterators.
    for (Hwnd child : std::vector<Hwnd>(w->children))
        destroyWindow(child);
    auto &siblings = siblingsOf(*w);
    siblings.erase(std::remove(siblings.begin(), siblings.end(), handle), siblings.end());
    if (m_focus == handle)
        m_focus = {};
    // Kept aside, not freed: a handler of this very window may still be running.
    auto it = m_windows.find(handle.value);
    m_gone.push_back(std::move(it->second));
    m_windows.erase(it);
}

// The window owns the page. The returned reference lasts until another page is attached to the
// same window, which frees this one.
SimBrowserPage &SimDesktop::attachPage(Hwnd browser, SimBrowserPage page)
{
    SimWindow &w = window(browser);
    w.page = std::make_unique<SimBrowserPage>(std::move(page));
    // accessibleObjectFromPoint measures the page's accessibleAfterMs from this moment.
    w.pageSince = m_now;
    return *w.page;
}

// Marks the window and its descendants, since send and pump look at the flag of the target window
// itself and not at its parents. Owned windows keep their own state.
void SimDesktop::setHung(Hwnd topLevel, bool hung)
{
    SimWindow &w = window(topLevel);
    w.hung = hung;
    for (Hwnd child : w.children)
        setHung(child, hung);
}

// Only schedules; the event runs from a later sleep. The running order number makes events due at
// the same moment run in the order they were added, and a negative delay counts as 0.
void SimDesktop::after(int ms, std::function<void()> event)
{
    m_timed.push_back({m_now + static_cast<std::uint64_t>(std::max(ms, 0)), m_nextOrder++, std::move(event)});
}

OleModule SimDesktop::loadOleAccess() const
{
    // The address of a static gives a module value that is not null and stays the same between
    // calls; it is a token, not a loaded library.
    static int marker = 0;
    return m_oleAvailable ? OleModule{&marker} : OleModule{};
}

std::vector<Hwnd> SimDesktop::topLevelWindows()
{
    return m_zOrder;
}

// Lists each child directly followed by its own descendants. With children A and B, and A1 inside
// A, the result is A, A1, B. The list is a snapshot, so callers may destroy windows while walking
// it.
std::vector<Hwnd> SimDesktop::childWindows(Hwnd parent)
{
    std::vector<Hwnd> out;
    const SimWindow *p = get(parent);
    if (!p)
        return out;
    for (Hwnd child : p->children) {
        out.push_back(child);
        const std::vector<Hwnd> below = childWindows(child);
        out.insert(out.end(), below.begin(), below.end());
    }
    return out;
}

Hwnd SimDesktop::getWindow(Hwnd handle, unsigned command)
{
    SimWindow *w = get(handle);
    if (!w)
        return {};
    switch (command) {
    case GW_CHILD:
        return w->children.empty() ? Hwnd{} : w->children.front();
    case GW_OWNER:
        return w->owner;
    case GW_ENABLEDPOPUP:
        // The front-most owned window that is visible and enabled wins; without one the window
        // itself is the answer, not an empty handle.
        for (Hwnd top : m_zOrder) {
            const SimWindow *t = get(top);
            if (t && t->owner == handle && t->visible && t->enabled)
                return top;
        }
        return handle;
    default:
        break;
    }
    // The remaining commands move among siblings: the parent's children, or the z-order for a
    // top-level window. Stepping past either end gives an empty handle.
    const std::vector<Hwnd> &siblings = siblingsOf(*w);
    const auto it = std::find(siblings.begin(), siblings.end(), handle);
    if (it == siblings.end())
        return {};
    switch (command) {
    case GW_HWNDFIRST:
        return siblings.front();
    case GW_HWNDLAST:
        return siblings.back();
    case GW_HWNDNEXT:
        return it + 1 == siblings.end() ? Hwnd{} : *(it + 1);
    case GW_HWNDPREV:
        return it == siblings.begin() ? Hwnd{} : *(it - 1);
    default:
        return {};
    }
}

Hwnd SimDesktop::parentWindow(Hwnd handle)
{
    const SimWindow *w = get(handle);
    return w ? w->parent : Hwnd{};
}

std::u16string SimDesktop::className(Hwnd handle)
{
    const SimWindow *w = get(handle);
    return w ? w->className : std::u16string();
}

std::u16string SimDesktop::caption(Hwnd handle)
{
    const SimWindow *w = get(handle);
    return w ? w->text : std::u16string();
}

int SimDesktop::controlId(Hwnd handle)
{
    const SimWindow *w = get(handle);
    return w ? w->controlId : 0;
}

bool SimDesktop::isWindow(Hwnd handle)
{
    return get(handle) != nullptr;
}

bool SimDesktop::isVisible(Hwnd handle)
{
    // The window and its chain of parents must each be shown and not minimized. The answer is true
    // only on reaching a window without a parent; running out of windows earlier means a handle
    // was not found.
    for (const SimWindow *w = get(handle); w; w = get(w->parent)) {
        if (!w->visible || w->minimized)
            return false;
        if (!w->parent)
            return true;
    }
    return false;
}

WindowInfo SimDesktop::windowInfo(Hwnd handle)
{
    const SimWindow *w = get(handle);
    // Both rectangles are the same because simulated windows have no frame, which is also why
    // screenToClient can subtract the window's own corner.
    return w ? WindowInfo{w->rect, w->rect} : WindowInfo{};
}

// Child rectangles are in screen coordinates too, so one subtraction is enough: with the corner at
// (100, 50), screen point (130, 60) becomes (30, 10). An unknown handle leaves the point
// unchanged.
Point SimDesktop::screenToClient(Hwnd handle, Point screen)
{
    const SimWindow *w = get(handle);
    return w ? Point{screen.x - w->rect.left, screen.y - w->rect.top} : screen;
}

// Busy time is kept per process, so one slow message holds up the program's other windows as well.
// Busy until 500 with the clock at 300 gives 200; without m_singleThreaded the wait is 0.
std::uint64_t SimDesktop::busyFor(Hwnd window)
{
    if (!m_singleThreaded)
        return 0;
    const auto it = m_busyUntil.find(windowProcessId(window));
    return it == m_busyUntil.end() || it->second <= m_now ? 0 : it->second - m_now;
}

LResult SimDesktop::send(Hwnd handle, unsigned message, WParam wParam, LParam lParam)
{
    SimWindow *w = get(handle);
    if (!w)
        return 0;
    // A hung window costs the caller the full timeout before the exception, and the message is
    // neither logged nor handled later.
    if (w->hung) {
        sleep(kSendTimeoutMs);
        throw HungWindowError("the target window does not respond");
    }
    // The text is copied now because lParam points into the caller's buffer, which may be gone by
    // the time the message is read from a log or handled late.
    std::u16string text;
    if (message == WM_SETTEXT || message == EM_REPLACESEL)
        text = simTextArg(lParam);
    else if (message == WM_CHAR)
        text = std::u16string(1, static_cast<char16_t>(wParam));
    logBridge(handle, message, wParam, lParam, false, text);
    // Handled once the program is done with what it is busy with, after its own delay.
    std::uint64_t wait = busyFor(handle);
    // The delay is added on top of the remaining busy time: 200 ms still busy plus a delay of 50
    // makes 250. Negative delays count as 0.
    if (m_answerDelay)
        wait += static_cast<std::uint64_t>(
            std::max(m_answerDelay(*this, SimMessage{m_now, handle, message, wParam, lParam, false, text}), 0));
    if (wait == 0)
        return dispatch(handle, message, wParam, lParam, false, text);
    // The wait already includes the earlier busy time, so this extends the process's busy period
    // and the next message queues up behind this one.
    if (m_singleThreaded)
        m_busyUntil[windowProcessId(handle)] = m_now + wait;
    if (wait > static_cast<std::uint64_t>(kSendTimeoutMs)) {
        sleep(kSendTimeoutMs);
        // The target still handles it; the bridge's buffer is gone by then, so it gets a copy.
        auto kept = std::make_shared<std::u16string>(text);
        const LParam late = text.empty() ? lParam : reinterpret_cast<LParam>(kept->c_str());
        // The sleep above has already used up kSendTimeoutMs, so only the rest of the wait is
        // scheduled. The lambda holds kept because late is a bare pointer into that string.
        after(static_cast<int>(wait) - kSendTimeoutMs, [this, handle, message, wParam, late, kept] {
            dispatch(handle, message, wParam, late, false, *kept);
        });
        throw HungWindowError("the target window did not answer in time");
    }
    sleep(static_cast<int>(wait));
    // The sleep runs timed events and posted messages, and these may have destroyed the target.
    if (!get(handle))
        return 0;
    return dispatch(handle, message, wParam, lParam, false, text);
}

bool SimDesktop::answers(Hwnd handle, int timeoutMs)
{
    const SimWindow *w = get(handle);
    if (!w)
        return false;
    const std::uint64_t busy = busyFor(handle);
    // A busy time equal to the timeout still counts as an answer; a longer one uses up the whole
    // timeout and fails.
    if (w->hung || busy > static_cast<std::uint64_t>(std::max(timeoutMs, 0))) {
        sleep(timeoutMs);
        return false;
    }
    sleep(static_cast<int>(busy));
    if (!get(handle))
        return false;
    // The probe goes into both logs by hand and bypasses dispatch, so neither the filter nor a
    // window hook sees it.
    logBridge(handle, WM_NULL, 0, 0, false, {});
    m_log.push_back({m_now, handle, WM_NULL, 0, 0, false, {}});
    return true;
}

void SimDesktop::logBridge(Hwnd window, unsigned message, WParam wParam, LParam lParam, bool posted,
                           const std::u16string &text)
{
    // The window is described at once, since its path can no longer be worked out after it is
    // destroyed. This log holds what was asked of a window; m_log also records what was handled.
    m_bridgeLog.push_back({m_now, posted, message, wParam, lParam, text, describeWindow(window)});
}

// Builds the path from the window upwards, putting each parent in front, for example: Main "Title"
// > Panel[0] > Button[2] "OK". The number is the zero-based place among the parent's children.
std::u16string SimDesktop::describeWindow(Hwnd handle) const
{
    std::u16string path;
    for (const SimWindow *w = find(handle); w; w = find(w->parent)) {
        std::u16string part = w->className;
        const SimWindow *parent = find(w->parent);
        if (parent) {
            const auto at = std::find(parent->children.begin(), parent->children.end(), w->handle);
            const std::string index = std::to_string(at - parent->children.begin());
            part += u"[" + std::u16string(index.begin(), index.end()) + u"]";
        }
        // For child windows, text is shown just for kinds where it acts as a label. An edit's or
        // combo box's text is its content and would make the path change with the input.
        const bool captioned = w->kind == SimKind::Window || w->kind == SimKind::Static
            || w->kind == SimKind::Button || w->kind == SimKind::CheckBox;
        if ((!parent || captioned) && !w->text.empty())
            part += u" \"" + w->text + u"\"";
        path = path.empty() ? part : part + u" > " + path;
    }
    return path;
}

// Success means queued, not handled. The lParam is stored as it is, so memory it points to must
// last until pump delivers the message.
bool SimDesktop::post(Hwnd handle, unsigned message, WParam wParam, LParam lParam)
{
    if (!get(handle))
        return false;
    std::u16string text;
    if (message == WM_CHAR)
        text = std::u16string(1, static_cast<char16_t>(wParam));
    logBridge(handle, message, wParam, lParam, true, text);
    m_queue.push_back({handle, message, wParam, lParam, text});
    return true;
}

// Handles a message at once without the bridge log and without regard to hung or busy state,
// unlike send.
LResult SimDesktop::deliver(Hwnd handle, unsigned message, WParam wParam, LParam lParam)
{
    return dispatch(handle, message, wParam, lParam, false, {});
}

void SimDesktop::pump()
{
    // Messages posted while handling others are handled in the same pass, in order.
    std::size_t i = 0;
    while (i < m_queue.size()) {
        const SimWindow *w = get(m_queue[i].window);
        if (!w) {
            m_queue.erase(m_queue.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // Messages for a window that cannot take them stay queued for a later pump, and messages
        // for other windows may overtake them.
        if (w->hung || busyFor(w->handle) > 0) {
            ++i;
            continue;
        }
        // Copied and removed before dispatch because a handler may post, or pump again through
        // sleep, and change the queue. The index stays put, since the next message has moved into
        // this place.
        const Posted p = m_queue[i];
        m_queue.erase(m_queue.begin() + static_cast<std::ptrdiff_t>(i));
        dispatch(p.window, p.message, p.wParam, p.lParam, true, p.text);
    }
}

// Runs the earliest event due by the given time, ties going to the lower order number, and returns
// false when none is due.
bool SimDesktop::runDueEvent(std::uint64_t until)
{
    auto next = m_timed.end();
    for (auto it = m_timed.begin(); it != m_timed.end(); ++it) {
        if (it->at <= until && (next == m_timed.end() || it->at < next->at
                                || (it->at == next->at && it->order < next->order)))
            next = it;
    }
    if (next == m_timed.end())
        return false;
    // The clock moves to the event's own time, so its handler sees that moment; the maximum keeps
    // an overdue event from turning it back.
    m_now = std::max(m_now, next->at);
    // The event is moved out and erased before it runs, because it may call after, and a growing
    // m_timed would invalidate both the iterator and the function.
    std::function<void()> event = std::move(next->event);
    m_timed.erase(next);
    event();
    pump();
    return true;
}

// Events scheduled along the way run too if they fall within the span. A sleep of 100 from 1000
// runs one due at 1030, one which that adds for 1080, and one at 1100, but not one at 1101. Even a
// sleep of 0 delivers posted messages.
void SimDesktop::sleep(int ms)
{
    const std::uint64_t until = m_now + static_cast<std::uint64_t>(std::max(ms, 0));
    pump();
    while (runDueEvent(until)) {
    }
    m_now = until;
}

LResult SimDesktop::dispatch(Hwnd handle, unsigned message, WParam wParam, LParam lParam, bool posted,
                             const std::u16string &text)
{
    SimWindow *w = get(handle);
    if (!w)
        return 0;
    SimMessage m{m_now, handle, message, wParam, lParam, posted, text};
    // Logged before the filter and hook run, so a message they answer themselves is recorded too.
    m_log.push_back(m);
    if (m_filter) {
        // Runs a copy, so a filter that replaces m_filter does not destroy itself while running. A
        // returned value ends the handling; nullopt passes the message on.
        const auto filter = m_filter;
        if (const std::optional<LResult> answered = filter(*this, m))
            return *answered;
        w = get(handle);
        if (!w)
            return 0;
    }
    if (w->onMessage) {
        // Copy: the hook may destroy the window it belongs to.
        const auto hook = w->onMessage;
        if (const std::optional<LResult> handled = hook(*this, m))
            return *handled;
        w = get(handle);
        if (!w)
            return 0;
    }
    return defaultHandling(*w, m);
}

void SimDesktop::setTextOf(SimWindow &w, std::u16string text)
{
    w.text = std::move(text);
    const int len = static_cast<int>(w.text.size());
    // Keeps the selection inside the new text; otherwise a later edit could start past the end,
    // where the string's replace throws.
    w.selStart = std::min(w.selStart, len);
    w.selEnd = std::min(w.selEnd, len);
    // The hook runs last, when text and selection already agree.
    if (w.onText) {
        const auto hook = w.onText;
        hook();
    }
}

LResult SimDesktop::defaultHandling(SimWindow &w, const SimMessage &m)
{
    switch (w.kind) {
    case SimKind::Edit:
    case SimKind::MultiLineEdit:
        return editHandling(w, m);
    case SimKind::Button:
    case SimKind::CheckBox:
        return buttonHandling(w, m);
    case SimKind::ComboBox:
        return comboHandling(w, m);
    default:
        return commonHandling(w, m);
    }
}

LResult SimDesktop::commonHandling(SimWindow &w, const SimMessage &m)
{
    switch (m.message) {
    case WM_SETTEXT:
        setTextOf(w, simTextArg(m.lParam));
        return 1;
    case WM_GETTEXT:
        return copyOut(w.text, m.wParam, m.lParam);
    case WM_GETTEXTLENGTH:
        return static_cast<LResult>(w.text.size());
    case WM_SETFOCUS:
        m_focus = w.handle;
        return 0;
    case WM_KILLFOCUS:
        if (m_focus == w.handle)
            m_focus = {};
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of wParam are used by the system and must be masked off: 0xF062 still
        // means SC_CLOSE, 0xF060. The close goes through dispatch, so a hook can answer WM_CLOSE
        // and keep the window open.
        if ((m.wParam & 0xFFF0) == SC_CLOSE)
            return dispatch(w.handle, WM_CLOSE, 0, 0, false, {});
        return 0;
    case WM_CLOSE:
        destroyWindow(w.handle);
        return 0;
    default:
        return 0;
    }
}

LResult SimDesktop::editHandling(SimWindow &w, const SimMessage &m)
{
    const int len = static_cast<int>(w.text.size());
    // Other edit operations are built on this: they set a selection and then replace it. The ends
    // may be in either order: "hello" with selection 4 to 1 and "XY" becomes "hXYo" with the caret
    // at 3. With an empty selection it inserts.
    auto replaceSelection = [&](std::u16string_view with) {
        const int a = std::min(w.selStart, w.selEnd);
        const int b = std::max(w.selStart, w.selEnd);
        std::u16string t = w.text;
        t.replace(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a), with);
        // Set before setTextOf, whose onText hook may read the caret.
        w.selStart = w.selEnd = a + static_cast<int>(with.size());
        setTextOf(w, std::move(t));
    };
    const bool multi = w.kind == SimKind::MultiLineEdit;
    switch (m.message) {
    case WM_SETTEXT:
        w.selStart = w.selEnd = 0;
        setTextOf(w, simTextArg(m.lParam));
        return 1;
    case WM_LBUTTONDOWN: {
        m_focus = w.handle;
        const int x = loWord(static_cast<std::uintptr_t>(m.lParam));
        // Picks the nearest gap between characters by adding half a width: at width 8, x = 19
        // gives 2 and x = 21 gives 3. The maximum avoids dividing by a zero width, and the clamp
        // puts clicks past the text at its end.
        const int caret = std::clamp((x + w.charWidth / 2) / std::max(w.charWidth, 1), 0, len);
        w.selStart = w.selEnd = caret;
        return 0;
    }
    case WM_CHAR: {
        const auto c = static_cast<char16_t>(m.wParam);
        if (c == u'\b') {
            // Without a selection, Backspace first selects the character before the caret; Delete
            // below does the same with the one after it. At the text's edge nothing is removed,
            // though the onText hook still runs.
            if (w.selStart == w.selEnd && w.selStart > 0)
                --w.selStart;
            replaceSelection(u"");
        } else if (c == u'\r') {
            // Enter is stored as "\r\n", the break that lineStarts looks for; a single-line edit
            // ignores it.
            if (multi)
                replaceSelection(u"\r\n");
        } else if (c >= 0x20) {
            replaceSelection(std::u16string_view(&c, 1));
        }
        return 0;
    }
    case WM_KEYDOWN:
        switch (m.wParam) {
        case VK_DELETE:
            if (w.selStart == w.selEnd && w.selEnd < len)
                ++w.selEnd;
            replaceSelection(u"");
            break;
        case VK_LEFT:
            // Arrows drop the selection and step one beyond its near edge: from 2 to 5, Left goes
            // to 1 and Right to 6, within the text's limits.
            w.selStart = w.selEnd = std::max(std::min(w.selStart, w.selEnd) - 1, 0);
            break;
        case VK_RIGHT:
            w.selStart = w.selEnd = std::min(std::max(w.selStart, w.selEnd) + 1, len);
            break;
        case VK_HOME:
            w.selStart = w.selEnd = 0;
            break;
        case VK_END:
            w.selStart = w.selEnd = len;
            break;
        default:
            break;
        }
        return 0;
    case EM_SETSEL: {
        // A start of -1 drops the selection and leaves the caret at its far end.
        if (static_cast<int>(m.wParam) == -1) {
            w.selStart = w.selEnd = std::max(w.selStart, w.selEnd);
            return 0;
        }
        const int s = std::clamp(static_cast<int>(m.wParam), 0, len);
        // A negative end means the end of the text, so 0 and -1 select everything. The start may
        // end up after the end; readers sort the two themselves.
        const int e = m.lParam < 0 ? len : std::clamp(static_cast<int>(m.lParam), 0, len);
        w.selStart = s;
        w.selEnd = e;
        return 0;
    }
    case EM_GETSEL: {
        const auto a = static_cast<std::uint32_t>(std::min(w.selStart, w.selEnd));
        const auto b = static_cast<std::uint32_t>(std::max(w.selStart, w.selEnd));
        // Either pointer may be null; the sorted pair is also packed into the return value.
        if (m.wParam)
            *reinterpret_cast<std::uint32_t *>(m.wParam) = a;
        if (m.lParam)
            *reinterpret_cast<std::uint32_t *>(m.lParam) = b;
        return static_cast<LResult>(makeLParam(static_cast<int>(a), static_cast<int>(b)));
    }
    case EM_REPLACESEL:
        replaceSelection(simTextArg(m.lParam));
        return 0;
    case EM_GETLINECOUNT:
        return multi ? static_cast<LResult>(lineStarts(w.text).size()) : 1;
    case EM_LINEINDEX: {
        const std::vector<int> starts = multi ? lineStarts(w.text) : std::vector<int>{0};
        const int line = static_cast<int>(m.wParam);
        if (line == -1)
            return starts[static_cast<std::size_t>(lineOfChar(starts, std::min(w.selStart, w.selEnd)))];
        return line >= 0 && static_cast<std::size_t>(line) < starts.size() ? starts[static_cast<std::size_t>(line)]
                                                                           : -1;
    }
    case EM_LINELENGTH: {
        if (!multi)
            return len;
        const std::vector<int> starts = lineStarts(w.text);
        // wParam is a character index here, not a line number: in "ab\r\ncde" index 5 lies on the
        // line starting at 4, whose length is 7 - 4 = 3. A negative index uses the selection's
        // line.
        const int index = static_cast<int>(m.wParam) < 0 ? std::min(w.selStart, w.selEnd)
                                                         : std::min(static_cast<int>(m.wParam), len);
        const int start = starts[static_cast<std::size_t>(lineOfChar(starts, index))];
        return lineEnd(w.text, start) - start;
    }
    case EM_GETLINE: {
        const std::vector<int> starts = multi ? lineStarts(w.text) : std::vector<int>{0};
        if (m.wParam >= starts.size() || m.lParam == 0)
            return 0;
        auto *buffer = reinterpret_cast<char16_t *>(m.lParam);
        // On entry the buffer's first element holds its capacity in characters, so it must be read
        // before the copy overwrites it. No terminator is written; the caller goes by the returned
        // count.
        const int capacity = static_cast<int>(static_cast<std::uint16_t>(buffer[0]));
        const int start = starts[m.wParam];
        const int n = std::min(lineEnd(w.text, start) - start, capacity);
        std::copy_n(w.text.data() + start, n, buffer);
        return n;
    }
    default:
        return commonHandling(w, m);
    }
}

void SimDesktop::click(Hwnd button)
{
    SimWindow *w = get(button);
    if (!w)
        return;
    // Toggled first, so the parent's WM_COMMAND handler and the onClick hook both see the new
    // state.
    if (w->kind == SimKind::CheckBox)
        w->checked = !w->checked;
    const Hwnd parent = w->parent;
    const int id = w->controlId;
    if (parent)
        dispatch(parent, WM_COMMAND, makeWParam(static_cast<unsigned>(id), BN_CLICKED),
                 static_cast<LParam>(button.value), false, {});
    // The parent's handler may have destroyed the button, for example by closing the dialog, so it
    // is looked up again before its own hook runs.
    w = get(button);
    if (w && w->onClick) {
        const auto hook = w->onClick;
        hook();
    }
}

LResult SimDesktop::buttonHandling(SimWindow &w, const SimMessage &m)
{
    switch (m.message) {
    case WM_LBUTTONDOWN:
        m_focus = w.handle;
        w.buttonDown = true;
        w.pushed = true;
        return 0;
    case WM_LBUTTONUP: {
        // A release counts only after a press on this button and inside its area: at width 75, x
        // may be 0 to 74. Dragging off before letting go cancels the click.
        if (!w.buttonDown)
            return 0;
        w.buttonDown = false;
        w.pushed = false;
        const Point p{loWord(static_cast<std::uintptr_t>(m.lParam)), hiWord(static_cast<std::uintptr_t>(m.lParam))};
        const Rect client{0, 0, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top};
        if (contains(client, p))
            click(w.handle);
        return 0;
    }
    case BM_SETSTATE:
        // Changes the pressed look alone; no click follows.
        w.pushed = m.wParam != 0;
        return 0;
    case BM_GETSTATE:
        return (w.checked ? BST_CHECKED : 0) | (w.pushed ? BST_PUSHED : 0) | (m_focus == w.handle ? 0x0008 : 0);
    case BM_GETCHECK:
        return w.checked ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
        // Setting the mark this way does not notify the parent or run onClick, unlike a click.
        w.checked = m.wParam == BST_CHECKED;
        return 0;
    case BM_CLICK:
        click(w.handle);
        return 0;
    default:
        break;
    }
    return commonHandling(w, m);
}

LResult SimDesktop::comboHandling(SimWindow &w, const SimMessage &m)
{
    const int count = static_cast<int>(w.items.size());
    switch (m.message) {
    case CB_GETCOUNT:
        return count;
    case CB_GETCURSEL:
        return w.curSel;
    case CB_SETCURSEL: {
        const int index = static_cast<int>(m.wParam);
        // An index out of range, -1 included, clears both selection and text and returns -1. As
        // with a valid index, the parent gets no WM_COMMAND.
        if (index < 0 || index >= count) {
            w.curSel = -1;
            setTextOf(w, {});
            return static_cast<LResult>(-1);
        }
        w.curSel = index;
        setTextOf(w, w.items[static_cast<std::size_t>(index)]);
        return index;
    }
    case CB_GETLBTEXT: {
        const int index = static_cast<int>(m.wParam);
        if (index < 0 || index >= count || m.lParam == 0)
            return static_cast<LResult>(-1);
        const std::u16string &item = w.items[static_cast<std::size_t>(index)];
        // The message carries no capacity, so the caller must provide room for the CB_GETLBTEXTLEN
        // result plus one for the terminator.
        auto *out = reinterpret_cast<char16_t *>(m.lParam);
        std::copy(item.begin(), item.end(), out);
        out[item.size()] = u'\0';
        return static_cast<LResult>(item.size());
    }
    case CB_GETLBTEXTLEN: {
        const int index = static_cast<int>(m.wParam);
        return index < 0 || index >= count ? static_cast<LResult>(-1)
                                           : static_cast<LResult>(w.items[static_cast<std::size_t>(index)].size());
    }
    case CB_FINDSTRINGEXACT: {
        const std::u16string wanted = simTextArg(m.lParam);
        // Searches from the first item whatever wParam says, and compares exactly, including case.
        // Of duplicates, the lowest index is returned.
        for (int i = 0; i < count; ++i) {
            if (w.items[static_cast<std::size_t>(i)] == wanted)
                return i;
        }
        return static_cast<LResult>(-1);
    }
    default:
        break;
    }
    return commonHandling(w, m);
}

Hwnd SimDesktop::hitTest(Point screen)
{
    // The front-most shown window containing the point is settled on first; windows behind it are
    // not considered, even if it has no child there.
    for (Hwnd top : m_zOrder) {
        const SimWindow *t = get(top);
        if (!t || !t->visible || t->minimized || !contains(t->rect, screen))
            continue;
        Hwnd hit = top;
        for (bool deeper = true; deeper;) {
            deeper = false;
            // Goes down one level at a time, taking the first visible child in list order that
            // contains the point, until none does.
            for (Hwnd child : get(hit)->children) {
                const SimWindow *c = get(child);
                if (c && c->visible && contains(c->rect, screen)) {
                    hit = child;
                    deeper = true;
                    break;
                }
            }
        }
        return hit;
    }
    return {};
}

// Climbs from child to parent, and from a top-level window to its owner, until a process number is
// set. Controls and owned dialogs thus share their program's busy time; 0 means none was found.
std::uint32_t SimDesktop::windowProcessId(Hwnd handle)
{
    for (const SimWindow *w = get(handle); w; w = get(w->parent ? w->parent : w->owner)) {
        if (w->process != 0)
            return w->process;
    }
    return 0;
}

// The target is fixed now, but the press and release are only queued, so the click takes effect at
// the next pump.
void SimDesktop::mouseClickAtCursor()
{
    const Hwnd hit = hitTest(m_cursor);
    if (!hit)
        return;
    const Point client = screenToClient(hit, m_cursor);
    post(hit, WM_LBUTTONDOWN, MK_LBUTTON, makeLParam(client.x, client.y));
    post(hit, WM_LBUTTONUP, 0, makeLParam(client.x, client.y));
}

bool SimDesktop::showWindow(Hwnd handle, int command)
{
    SimWindow *w = get(handle);
    if (!w)
        return false;
    const bool wasVisible = w->visible;
    switch (command) {
    case SW_HIDE:
        w->visible = false;
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
        // A minimized window keeps its visible flag; isVisible and hitTest check minimized
        // separately.
        w->visible = true;
        w->minimized = true;
        break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
        w->visible = true;
        w->minimized = false;
        break;
    default:
        w->visible = true;
        break;
    }
    // Logged as message 0 with the command in wParam, so changes of state can be found in order
    // among the messages.
    m_log.push_back({m_now, handle, 0, static_cast<WParam>(command), 0, false, u"ShowWindow"});
    return wasVisible;
}

// Raises the top-level window above the given one, with its directly owned windows in front of it.
// With order A, D, B and D owned by B, raising B gives D, B, A.
void SimDesktop::setForegroundWindow(Hwnd handle)
{
    Hwnd top = handle;
    while (const SimWindow *w = get(top)) {
        if (!w->parent)
            break;
        top = w->parent;
    }
    if (!get(top))
        return;
    // Collected before the erase so that the owned windows keep their order among themselves.
    std::vector<Hwnd> owned;
    for (Hwnd h : m_zOrder) {
        if (get(h)->owner == top)
            owned.push_back(h);
    }
    m_zOrder.erase(std::remove_if(m_zOrder.begin(), m_zOrder.end(),
                                  [&](Hwnd h) { return h == top || get(h)->owner == top; }),
                   m_zOrder.end());
    m_zOrder.insert(m_zOrder.begin(), top);
    m_zOrder.insert(m_zOrder.begin(), owned.begin(), owned.end());
}

void SimDesktop::setActiveWindow(Hwnd handle)
{
    setForegroundWindow(handle);
}

DocumentResult SimDesktop::documentFromMessage(OleModule ole, Hwnd browser)
{
    SimWindow *w = get(browser);
    if (w && w->hung) {
        sleep(kHtmlGetObjectTimeoutMs);
        return {43, nullptr};
    }
    // The request is logged even when the module turns out to be missing, but not for a hung
    // window, which has already returned after its timeout.
    if (w)
        m_log.push_back({m_now, browser, kHtmlGetObjectMessage, 0, 0, false, {}});
    if (!ole || m_objectFromLresultMissing)
        return {94, nullptr};
    if (!w || !w->page)
        return {43, nullptr};
    if (w->page->messageRoadCode != 0)
        return {w->page->messageRoadCode, nullptr};
    return {0, std::make_unique<SimDocument>(*this, browser)};
}

std::unique_ptr<AccessibleObject> SimDesktop::accessibleObjectFromPoint(Point screen)
{
    if (!m_oleAvailable)
        return nullptr; // AccessibleObjectFromPoint lives in the accessibility library
    const Hwnd hit = hitTest(screen);
    const SimWindow *w = get(hit);
    // The page must have been attached for long enough: attached at 1000 with accessibleAfterMs at
    // 250, it gives nothing at 1249 and an object from 1250 on.
    if (!w || !w->page || m_now - w->pageSince < w->page->accessibleAfterMs)
        return nullptr;
    return std::make_unique<SimAccessible>(*this, hit);
}

} // namespace tavlin::bridge
