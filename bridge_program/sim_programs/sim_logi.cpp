/*
 * Simulates the Logi order program in its D2 or D5 layout as windows on a SimDesktop, with the
 * delays, notices and refusals that its config asks for. The main window's button opens order
 * windows, and each one keeps its control handles and positions in a Form. WM_COMMAND goes through
 * m_commands by window and control id, while key presses go through the Form's own table. Delayed
 * work runs from m_desk.after() and checks that its order or map still exists. An order ends in
 * finish(), which records the field contents before the windows go; its Form stays behind because
 * handlers still refer to it.
 */
#include "sim_programs/sim_logi.h"

#include "ports/call_port_text.h"
#include "sim_programs/sim_place_book.h"
#include "sim_programs/sim_programs.h"

#include <array>
#include <charconv>
#include <cmath>

namespace tavlin::bridge {

namespace {

// The slot onCommand() uses when no control is given, so a WM_COMMAND with this number in its low
// word opens the D2 map without any button.
constexpr int kMapCommand = 3826;
constexpr int kControlWidth = 120;
// Must not be smaller than the tallest simControlHeight(), or neighbouring rows overlap and a
// point could hit two controls.
constexpr int kRowPitch = 26;

// Leaving the start or destination with Tab gives this one position, whatever address was typed.
constexpr double kSearchLat = kSimLogiSearchPosition.lat;
constexpr double kSearchLng = kSimLogiSearchPosition.lng;

// Keeps ASCII digits only: "010-1234" becomes "0101234", and text without digits becomes empty.
std::u16string digitsOf(std::u16string_view text)
{
    std::u16string out;
    for (char16_t c : text)
        if (c >= u'0' && c <= u'9')
            out.push_back(c);
    return out;
}

// Text holding anything besides digits comes back unchanged, so an amount that is already grouped,
// such as "12,000", passes through as it is.
std::u16string withThousands(std::u16string_view text)
{
    const std::u16string digits = digitsOf(text);
    if (digits.empty() || digits.size() != text.size())
        return std::u16string(text);
    std::u16string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where a multiple of three digits remains: in "12000" that is i = 2,
        // giving "12,000". The i > 0 test keeps "120000" from starting with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out.push_back(u',');
        out.push_back(digits[i]);
    }
    return out;
}

} // namespace

// One order window. Handlers and timers hold references to it, so it lives behind a unique_ptr in
// m_forms: its address stays the same when the vector grows, and it remains there after the order
// closes.
struct SimLogi::Form {
    Hwnd window;
    Hwnd phone, phoneDisplay, did, didDisplay, second;
    Hwnd start, dest, via[3];
    Hwnd fee, cash, deferred, mileage, card, combo, box;
    Hwnd memo1, memo2;
    Hwnd startPos, destPos, addVia;
    Hwnd reg, hold, inquiry, cancel;
    Hwnd startButton, destButton;
    Hwnd map;
    // Set from the map command until the delayed opening runs, so that a second command in between
    // does not open a second map.
    bool mapPending = false;
    double startLat = 0, startLng = 0, destLat = 0, destLng = 0;
    // A via reaches the map page only when both its latitude and its longitude are set.
    std::optional<double> viaLat[3], viaLng[3];
    // Clicks on the position buttons. Once a count is above zero, Tab no longer replaces that
    // position with the search position.
    int startConfirms = 0, destConfirms = 0, viaRows = 0;
    // Key handlers by the handle value of the field that receives WM_KEYDOWN; the argument is the
    // virtual key code.
    std::map<std::uintptr_t, std::function<void(unsigned)>> keys;
    // Set once by finish(). Timers that fire later test it before they touch the windows.
    bool closed = false;
};

SimLogi::SimLogi(SimDesktop &desk, SimLogiKind kind, SimLogiConfig config)
    : m_desk(desk)
    , m_kind(kind)
    , m_config(std::move(config))
{
    buildMain();
}

SimLogi::~SimLogi() = default;

// Reads the desktop's record directly, without a message. A window that no longer exists gives an
// empty string, so contents must be read before a window is destroyed.
std::u16string SimLogi::text(Hwnd w) const
{
    const SimWindow *sw = m_desk.find(w);
    return sw ? sw->text : std::u16string();
}

void SimLogi::setText(Hwnd w, std::u16string_view text)
{
    // WM_SETTEXT takes a null-terminated string, which a string_view does not promise, hence the
    // copy. It only has to last for the deliver() call.
    const std::u16string z(text);
    m_desk.deliver(w, WM_SETTEXT, 0, reinterpret_cast<LParam>(z.c_str()));
}

Hwnd SimLogi::add(Hwnd parent, SimKind kind, std::u16string_view className, std::u16string_view caption)
{
    // A label or class this Logi build lacks keeps its place in the sibling order.
    std::u16string cls(className);
    std::u16string cap(caption);
    // The added '*' makes an exact search for the name fail while the sibling count stays the
    // same. One set serves both classes and captions.
    if (m_config.missingCaptions.count(cls))
        cls += u'*';
    // Empty captions are skipped, so an empty entry in the set cannot give the unlabelled controls
    // a text.
    if (!cap.empty() && m_config.missingCaptions.count(cap))
        cap += u'*';
    Rect rect{};
    if (parent) {
        const Rect &p = m_desk.window(parent).rect;
        // Placement follows the number of children already there: the third child (row 2) of a
        // parent whose top is 40 gets top 40 + 4 + 2 * 26 = 96.
        const int row = static_cast<int>(m_desk.window(parent).children.size());
        // One row per child, so that a point hits exactly one of them.
        const int top = p.top + 4 + row * kRowPitch;
        rect = {p.left + 4, top, p.left + 4 + kControlWidth, top + simControlHeight(kind)};
    } else {
        // Top-level windows cascade by 8 pixels: the first starts at 40,40 and the second at
        // 48,48.
        rect = {40 + m_nextTop * 8, 40 + m_nextTop * 8, 840 + m_nextTop * 8, 640 + m_nextTop * 8};
        ++m_nextTop;
    }
    // Child panes get id 0 and use up no number. Controls and top-level windows take the next id,
    // so ids depend on creation order.
    const bool control = kind != SimKind::Window || !parent;
    return m_desk.createWindow({.parent = parent,
                                .owner = parent ? Hwnd{} : m_main,
                                .className = cls,
                                .caption = cap,
                                .rect = rect,
                                .kind = kind,
                                .controlId = control ? m_nextId++ : 0});
}

Hwnd SimLogi::addEdit(Hwnd parent, bool multiLine)
{
    return add(parent, multiLine ? SimKind::MultiLineEdit : SimKind::Edit, u"Edit");
}

// Unlabelled statics that only take up sibling positions, so that the controls after them land at
// the intended index.
Hwnd SimLogi::addFiller(Hwnd parent, int count)
{
    Hwnd last;
    for (int i = 0; i < count; ++i)
        last = add(parent, SimKind::Static, u"Static", u"");
    return last;
}

// The parent must be the window that receives the WM_COMMAND, which is the control's direct parent
// and not always the order window. Registering the same pair again replaces the earlier action.
void SimLogi::onCommand(Hwnd parent, Hwnd control, std::function<void()> action)
{
    m_commands[parent.value][control ? m_desk.controlId(control) : kMapCommand] = std::move(action);
}

// Matches on the low word of wParam, the control id, and ignores the notification code in the high
// word. False means nothing ran, so the caller can leave the message to the desktop.
bool SimLogi::runCommand(const SimMessage &m)
{
    if (m.message != WM_COMMAND)
        return false;
    auto &table = m_commands[m.window.value];
    const auto it = table.find(loWord(m.wParam));
    if (it == table.end())
        return false;
    const auto action = it->second; // the action may close the window that holds it
    action();
    return true;
}

// For windows outside an order: the main list, the popups and the map. WM_COMMAND is answered with
// 0 even when no action is registered for it.
void SimLogi::routeCommands(Hwnd window)
{
    m_desk.window(window).onMessage = [this](SimDesktop &, const SimMessage &m) -> std::optional<LResult> {
        if (m.message != WM_COMMAND)
            return std::nullopt;
        runCommand(m);
        return 0;
    };
}

void SimLogi::buildMain()
{
    const bool d2 = m_kind == SimLogiKind::D2;
    // m_main is assigned only after add() returns, so the main window itself gets no owner, while
    // later top-level windows are owned by it.
    m_main = add({}, SimKind::Window, d2 ? u"SmartD2-" : u"D5-", d2 ? u"로지 D2" : u"로지 D5");
    const Hwnd mdi = add(m_main, SimKind::Window, u"MDIClient");
    const Hwnd view = add(mdi, SimKind::Window, d2 ? u"AfxFrameOrView110s" : u"AfxFrameOrView140s", u"접수");
    const Hwnd list = add(view, SimKind::Window, u"#32770", u"메인리스트");
    addFiller(list, 2);
    const Hwnd newOrder = add(list, SimKind::Button, u"Button", d2 ? u"접  수(&N)" : u"접  수");
    onCommand(list, newOrder, [this] {
        // Counted before the config is asked, so clicks that open nothing are counted too.
        ++m_newOrderClicks;
        if (m_config.opensOrderWindows)
            m_desk.after(m_config.openDelayMs, [this] { openNewOrderWindow(); });
    });
    routeCommands(list);
}

// The order of steps matters: the layout fills in the handles that the defaults need, and
// wireForm() comes last because it hooks the child windows that exist at that moment.
SimLogi::Form &SimLogi::buildOrderWindow()
{
    auto form = std::make_unique<Form>();
    Form &f = *form;
    // Only the pointer moves into the vector, so f stays valid.
    m_forms.push_back(std::move(form));
    f.window = add({}, SimKind::Window, u"#32770", u"접수");
    if (m_kind == SimLogiKind::D2)
        buildD2(f);
    else
        buildD5(f);
    // Index 0 is cash and 1 is deferred. showOrder() and the combo handler rely on these
    // positions.
    m_desk.window(f.combo).items = {u"현금", u"후불"};
    m_desk.deliver(f.combo, CB_SETCURSEL, 0, 0);
    m_desk.window(f.box).checked = m_config.consignmentPreset;
    setText(f.did, m_config.defaultDid);
    wireForm(f);
    return f;
}

// Nearly all controls are direct children of the order window. The order of these calls sets
// sibling index, row and id, so a line added in the middle shifts everything after it.
void SimLogi::buildD2(Form &f)
{
    const Hwnd w = f.window;
    f.phone = addEdit(w);
    f.start = addEdit(w, true);
    f.dest = addEdit(w, true);
    f.fee = addEdit(w);
    f.memo1 = addEdit(w, true);
    add(w, SimKind::Static, u"Static", u"현금");
    f.cash = addEdit(w);
    add(w, SimKind::Static, u"Static", u"후불");
    f.deferred = addEdit(w);
    f.mileage = addEdit(w);
    add(w, SimKind::Static, u"Static", u"카드");
    f.card = addEdit(w);
    add(w, SimKind::Button, u"Button", u"업체지원");
    addFiller(w, 4);
    // The second memo sits one level deeper, inside a static that serves as its container.
    const Hwnd memoBox = add(w, SimKind::Window, u"Static", u"");
    f.memo2 = addEdit(memoBox, true);
    add(w, SimKind::Button, u"Button", u"마일리지");
    f.did = addEdit(w);
    addFiller(w, 3);
    f.didDisplay = addEdit(w, true);
    add(w, SimKind::Button, u"Button", u"대기후복사");
    f.phoneDisplay = addEdit(w, true);
    addFiller(w, 2);
    f.second = addEdit(w);
    const Hwnd otherPane = add(w, SimKind::Window, u"#32770", u"");
    add(otherPane, SimKind::Button, u"Button", u"예약");
    const Hwnd boxPane = add(w, SimKind::Window, u"#32770", u"");
    f.box = add(boxPane, SimKind::CheckBox, u"Button", u"탁송");
    f.inquiry = add(w, SimKind::Button, u"Button", u"문의");
    addFiller(w, 3);
    f.combo = add(w, SimKind::ComboBox, u"ComboBox");
    add(w, SimKind::Static, u"Static", u"경유");
    f.startPos = add(w, SimKind::Button, u"Button", u"출");
    f.destPos = add(w, SimKind::Button, u"Button", u"도");
    for (int i = 0; i < 3; ++i) {
        f.via[i] = addEdit(w);
        addFiller(w, 2);
    }
    add(w, SimKind::Button, u"Button", u"적정");
    f.addVia = add(w, SimKind::Button, u"Button", u"경");
    f.hold = add(w, SimKind::Button, u"Button", u"대  기(&W)");
    f.reg = add(w, SimKind::Button, u"Button", u"등   록(&R)");
    f.cancel = add(w, SimKind::Button, u"Button", m_config.cancelCaption);

    onCommand(w, f.startPos, [&f] { ++f.startConfirms; });
    onCommand(w, f.destPos, [&f] { ++f.destConfirms; });
    onCommand(w, f.addVia, [&f] { ++f.viaRows; });
    // This layout has no start or destination map button; the bare command number sent to the
    // order window opens the map.
    onCommand(w, {}, [this, &f] { openMap(f); });
}

// Here the fields are spread over child panes, and sibling positions count within each pane.
// Buttons inside a pane report to that pane, so their actions are registered on it.
void SimLogi::buildD5(Form &f)
{
    const Hwnd w = f.window;
    const Hwnd customer = add(w, SimKind::Window, u"#32770");
    add(customer, SimKind::Static, u"Static", u"고객검색");
    f.phone = addEdit(customer);

    const Hwnd phonePane = add(w, SimKind::Window, u"#32770");
    f.memo1 = addEdit(phonePane, true);
    f.phoneDisplay = addEdit(phonePane, true);
    addFiller(phonePane);
    f.second = addEdit(phonePane);
    addFiller(phonePane, 3);
    f.memo2 = addEdit(phonePane, true);
    add(phonePane, SimKind::Button, u"Button", u"전화2");

    const Hwnd route = add(w, SimKind::Window, u"#32770");
    f.start = addEdit(route);
    f.dest = addEdit(route);
    f.startButton = add(route, SimKind::Button, u"Button", u"출발지");
    f.destButton = add(route, SimKind::Button, u"Button", u"도착지");

    const Hwnd feePane = add(w, SimKind::Window, u"#32770");
    add(feePane, SimKind::Button, u"Button", u"업체지원");
    addFiller(feePane);
    f.fee = addEdit(feePane);
    addFiller(feePane);
    f.combo = add(feePane, SimKind::ComboBox, u"ComboBox");
    addFiller(feePane);
    f.cash = addEdit(feePane);
    addFiller(feePane);
    f.deferred = addEdit(feePane);
    addFiller(feePane);
    f.mileage = addEdit(feePane);
    f.card = addEdit(feePane);

    const Hwnd reservation = add(w, SimKind::Window, u"#32770");
    f.did = addEdit(reservation);
    addFiller(reservation, 2);
    f.didDisplay = addEdit(reservation, true);
    addFiller(reservation, 2);
    add(reservation, SimKind::Static, u"Static", u"예약");

    const Hwnd extraFee = add(w, SimKind::Window, u"#32770");
    f.box = add(extraFee, SimKind::CheckBox, u"Button", u"탁송");
    addFiller(extraFee);
    add(extraFee, SimKind::Static, u"Static", u"업소비");

    const Hwnd viaPane = add(w, SimKind::Window, u"#32770");
    f.addVia = add(viaPane, SimKind::Button, u"Button", u"경유추가");
    f.startPos = add(viaPane, SimKind::Button, u"Button", u"출");
    f.destPos = add(viaPane, SimKind::Button, u"Button", u"도");
    for (int i = 0; i < 3; ++i) {
        f.via[i] = addEdit(viaPane);
        if (i < 2)
            addFiller(viaPane, 2);
    }

    // These four are direct children of the order window, as in D2, which lets wireForm() register
    // them on f.window for both layouts.
    f.reg = add(w, SimKind::Button, u"Button", u"등   록(&R)");
    f.hold = add(w, SimKind::Button, u"Button", u"대  기(&W)");
    f.cancel = add(w, SimKind::Button, u"Button", m_config.cancelCaption);
    f.inquiry = add(w, SimKind::Button, u"Button", u"문의");

    onCommand(viaPane, f.startPos, [&f] { ++f.startConfirms; });
    onCommand(viaPane, f.destPos, [&f] { ++f.destConfirms; });
    onCommand(viaPane, f.addVia, [&f] { ++f.viaRows; });
    // popup() returns at once, so the notice does not hold up the map: openMap() still runs while
    // the notice is on screen. Handlers copy this lambda because it is local.
    auto searchNotice = [this](bool wanted, std::u16string_view notice) {
        if (wanted)
            popup(u"확인", u"Static", notice, {u"확인"}, {});
    };
    onCommand(route, f.startButton, [this, &f, searchNotice] {
        searchNotice(m_config.startNotFoundNotice && f.startConfirms == 0, u"출발지가 검색되지 않았습니다.");
        openMap(f);
    });
    onCommand(route, f.destButton, [this, &f, searchNotice] {
        searchNotice(m_config.destNotFoundNotice && f.destConfirms == 0, u"도착지가 검색되지 않았습니다.");
        openMap(f);
    });
}

// Behaviour common to both layouts. Enter triggers the lookups of the DID and the customer phone,
// and Tab stands for leaving an address, amount or second phone field.
void SimLogi::wireForm(Form &f)
{
    onCommand(f.window, f.reg, [this, &f] { finish(f, SimLogiFate::Registered); });
    onCommand(f.window, f.hold, [this, &f] { finish(f, SimLogiFate::Held); });
    onCommand(f.window, f.cancel, [this, &f] { askCancel(f); });
    onCommand(f.window, f.inquiry, [this, &f] {
        // The order ends only when a type is picked. If it was finished some other way while this
        // popup stood open, finish() ignores the late answer.
        popup(u"문의 타입선택", u"Static", u"문의 타입을 선택하세요", {u"일반문의", u"기사문의"},
              [this, &f](const std::u16string &type) { finish(f, SimLogiFate::Inquiry, type); });
    });
    // The combo tells its own parent: the order window in D2, the fee pane in D5.
    onCommand(m_desk.parentWindow(f.combo), f.combo, [this, &f] {
        // When deferred payment is not allowed, a command from the combo puts the selection back
        // to index 0, cash.
        if (!m_config.deferredSelectable)
            m_desk.deliver(f.combo, CB_SETCURSEL, 0, 0);
    });

    f.keys[f.did.value] = [this, &f](unsigned key) {
        if (key != VK_RETURN)
            return;
        // The field is read when the timer fires, not when Enter was pressed, so edits made during
        // the delay show up in the echo. A fixed didShown wins over the computed text.
        m_desk.after(m_config.didEchoDelayMs, [this, &f] {
            if (f.closed)
                return;
            if (m_config.didShown)
                setText(f.didDisplay, *m_config.didShown);
            else if (m_config.didEcho)
                setText(f.didDisplay, m_config.didLabel + u" (" + FormatPhone(digitsOf(text(f.did))) + u")");
        });
        // Raised right away, without waiting for the delayed echo.
        if (m_config.branchPopup)
            popup(u"알림", u"Static", u"지사를 선택하시기 바랍니다.", {u"닫기"}, {});
    };
    f.keys[f.phone.value] = [this, &f](unsigned key) {
        if (key != VK_RETURN)
            return;
        // The notice does not cancel the lookup; the echo below still comes.
        if (m_config.phoneNotice)
            popup(u"확인", u"Static",
                  u"검색시 전화번호는 뒷자리 4자리 이거나, 지역번호를 제외한 풀넘버를 입력하셔야 합니다.", {u"확인"}, {});
        // Echo and standing memo arrive together. A non-empty customer memo replaces whatever
        // memo1 holds by then.
        m_desk.after(m_config.phoneEchoDelayMs, [this, &f] {
            if (f.closed)
                return;
            if (m_config.phoneShown)
                setText(f.phoneDisplay, *m_config.phoneShown);
            else if (m_config.phoneEcho)
                setText(f.phoneDisplay, FormatPhone(digitsOf(text(f.phone))));
            if (!m_config.customerMemo.empty())
                setText(f.memo1, m_config.customerMemo);
        });
    };
    f.keys[f.start.value] = [this, &f](unsigned key) {
        if (key != VK_TAB)
            return;
        // A refused start is blanked and its stored position is left alone.
        if (!m_config.takesStart)
            setText(f.start, u"");
        else if (f.startConfirms == 0) // a position given on the map stays
            f.startLat = kSearchLat, f.startLng = kSearchLng;
    };
    f.keys[f.dest.value] = [this, &f](unsigned key) {
        if (key != VK_TAB)
            return;
        if (!m_config.takesDest) {
            setText(f.dest, u"");
            return;
        }
        // A confirmed destination skips both the search position and the address popup.
        if (f.destConfirms > 0)
            return;
        f.destLat = kSearchLat, f.destLng = kSearchLng;
        if (m_config.addressPopup) {
            m_desk.after(m_config.addressPopupDelayMs, [this] {
                std::vector<std::u16string> buttons{u"지도"};
                if (m_config.addressPopupWithClose)
                    buttons.push_back(u"닫기");
                // No answer handler is passed, so either button just closes the popup.
                popup(u"주소검색", u"Static", u"검색 결과", buttons, {});
            });
        }
    };
    // Leaving a field: Logi shows what it made of the text.
    auto leaveKey = [this](Hwnd field, const std::optional<std::u16string> *shown, bool amount,
                           std::function<bool()> refuse) {
        // Checked in this order: a refusal ends the handling, then a fixed text replaces the
        // field, and only then are amounts grouped. shown points into m_config and is read at each
        // key press, so it follows later config changes.
        return [this, field, shown, amount, refuse](unsigned key) {
            if (key != VK_TAB)
                return;
            if (refuse && refuse())
                return;
            if (*shown)
                setText(field, **shown);
            else if (amount && m_config.formatsAmounts)
                setText(field, withThousands(text(field)));
        };
    };
    f.keys[f.fee.value] = leaveKey(f.fee, &m_config.feeShown, true, {});
    f.keys[f.cash.value] = leaveKey(f.cash, &m_config.cashShown, true, {});
    // Not an amount, so a phone number never gets thousands separators.
    f.keys[f.second.value] = leaveKey(f.second, &m_config.secondPhoneShown, false, {});
    // A refusal empties the field, raises the notice and returns true, which keeps mileageShown
    // and the grouping from being applied.
    f.keys[f.mileage.value] = leaveKey(f.mileage, &m_config.mileageShown, true, [this, &f] {
        if (!m_config.mileageRefused)
            return false;
        setText(f.mileage, u"");
        popup(u"확인", u"Static",
              m_kind == SimLogiKind::D2 ? u"고객을 검색 후 마일리지를 적용하세요" : u"마일리지를 사용하지 않는 지사입니다.",
              {u"확인"}, {});
        return true;
    });

    m_desk.window(f.box).onClick = [this, &f] {
        SimWindow &box = m_desk.window(f.box);
        // checked is treated as the state after the click. A refused tick is undone, a locked box
        // is ticked again, and the notice appears only for a tick that stands.
        if (box.checked && m_config.consignmentRefused)
            box.checked = false;
        else if (!box.checked && m_config.consignmentLocked)
            box.checked = true;
        else if (box.checked && m_config.consignmentNotice)
            m_desk.after(m_config.consignmentNoticeDelayMs, [this] {
                popup(u"확인", m_kind == SimLogiKind::D2 ? u"Static" : u"Button",
                      u"탁송오더 등록시 탁송체크 해지불가하므로 오더취소후 재접수 하시기 바랍니다", {u"확인"}, {});
            });
    };

    // Every window of the order: Logi's busy interface thread, its keys and its commands.
    std::vector<Hwnd> windows = m_desk.childWindows(f.window);
    // The order window is added by hand because it also receives commands of its own.
    windows.push_back(f.window);
    for (Hwnd w : windows) {
        m_desk.window(w).onMessage = [this, &f](SimDesktop &, const SimMessage &m) -> std::optional<LResult> {
            // Only posted messages lag: they are answered with 0 now and delivered later. Sent
            // messages are handled at once, so they can overtake posted ones that came earlier.
            if (m.posted && m_config.postLagMs > 0) {
                m_desk.after(m_config.postLagMs, [this, m] { m_desk.deliver(m.window, m.message, m.wParam, m.lParam); });
                return 0;
            }
            if (m.message == WM_KEYDOWN) {
                if (const auto it = f.keys.find(m.window.value); it != f.keys.end()) {
                    const auto key = it->second;
                    key(static_cast<unsigned>(m.wParam));
                }
            } else if (runCommand(m)) {
                return 0;
            }
            // Key presses end here even after their handler ran, so the desktop still gets to
            // process the key.
            return std::nullopt;
        };
    }
}

// Not modal: it returns as soon as the dialog is built, and the choice arrives later through
// answer.
Hwnd SimLogi::popup(std::u16string_view title, std::u16string_view noticeClass, std::u16string_view notice,
                    const std::vector<std::u16string> &buttons, std::function<void(const std::u16string &)> answer)
{
    const Hwnd dialog = add({}, SimKind::Window, u"#32770", title);
    add(dialog, noticeClass == u"Button" ? SimKind::Button : SimKind::Static, noticeClass, notice);
    for (const std::u16string &caption : buttons) {
        const Hwnd button = add(dialog, SimKind::Button, u"Button", caption);
        // The dialog goes first, because answer may finish the whole order. The caption passed on
        // is the one asked for, even if add() marked the button's own text with '*'.
        onCommand(dialog, button, [this, dialog, caption, answer] {
            m_desk.destroyWindow(dialog);
            if (answer)
                answer(caption);
        });
    }
    routeCommands(dialog);
    return dialog;
}

// At most one map per order. Once the map window is closed, isWindow() is false and it can be
// opened again.
void SimLogi::openMap(Form &f)
{
    if (!m_config.mapOpens || f.mapPending || m_desk.isWindow(f.map))
        return;
    f.mapPending = true;
    m_desk.after(m_config.mapOpenDelayMs, [this, &f] {
        f.mapPending = false;
        if (f.closed)
            return;
        // A top-level window rather than a child of the order, so finish() has to destroy it
        // separately.
        f.map = add({}, SimKind::Window, u"#32770", u"지도보기");
        const Hwnd startHere = add(f.map, SimKind::Button, u"Button", u"출발지를 현위치로");
        const Hwnd destHere = add(f.map, SimKind::Button, u"Button", u"도착지를 현위치로");
        const Hwnd shell = add(f.map, SimKind::Window, u"Shell Embedding");
        const Hwnd map = f.map;
        // m_center is the last point a map page was panned to, shared by all orders; before the
        // first pan these buttons do nothing. Taking the centre does not count as a confirm, only
        // the position buttons do.
        auto takeCenter = [this, &f](bool start) {
            if (!m_center)
                return;
            (start ? f.startLat : f.destLat) = m_center->first;
            (start ? f.startLng : f.destLng) = m_center->second;
            setText(start ? f.start : f.dest, u"지도에서 고른 위치");
        };
        onCommand(map, startHere, [takeCenter] { takeCenter(true); });
        onCommand(map, destHere, [takeCenter] { takeCenter(false); });
        routeCommands(map);
        if (!m_config.mapHasBrowser)
            return;
        m_desk.after(m_config.browserDelayMs, [this, &f, map, shell] {
            // The map may close during the browser delay. The captured handle is tested rather
            // than f.map, which could already name a newer map.
            if (!m_desk.isWindow(map))
                return;
            const Hwnd view = add(shell, SimKind::Window, u"Shell DocObject View");
            const Hwnd browser = add(view, SimKind::Window, u"Internet Explorer_Server");
            std::array<std::optional<SimLatLng>, 3> vias;
            for (int i = 0; i < 3; ++i)
                if (f.viaLat[i] && f.viaLng[i])
                    vias[static_cast<std::size_t>(i)] = SimLatLng{*f.viaLat[i], *f.viaLng[i]};
            // Built when the browser appears, so it carries the positions of that moment. Later
            // changes do not alter the page's address.
            const std::u16string url = simLogiMapUrl({f.startLat, f.startLng}, {f.destLat, f.destLng}, vias);
            SimBrowserPage page;
            page.url = m_config.mapUrl ? *m_config.mapUrl : url;
            if (m_config.pageSetup)
                m_config.pageSetup(page);
            // Assigned after pageSetup, so an eval set there is replaced. A script that is not a
            // pan gets no answer; a pan moves the centre even when the config makes it answer
            // "false".
            page.eval = [this](std::u16string_view script) -> std::optional<std::u16string> {
                const auto target = simLogiPanTarget(script);
                if (!target)
                    return std::nullopt;
                m_center = std::make_pair(target->lat, target->lng);
                return m_config.scriptAnswersTrue ? u"true" : u"false";
            };
            m_desk.attachPage(browser, std::move(page));
        });
    });
}

void SimLogi::askCancel(Form &f)
{
    // Only these five fields count, so a via or a memo alone does not bring up the question, while
    // a preset DID does so even in an untouched window.
    const bool touched = !text(f.phone).empty() || !text(f.did).empty() || !text(f.start).empty()
        || !text(f.dest).empty() || !text(f.fee).empty();
    if (!touched) {
        finish(f, SimLogiFate::Cancelled);
        return;
    }
    popup(u"취소", u"Static", u"접수 데이터가 일부 입력된 창을 닫겠습니까?", {u"예(&Y)", u"아니오(&N)"},
          [this, &f](const std::u16string &answer) {
              // Must match the button caption above exactly; the other button only closes the
              // question.
              if (answer == u"예(&Y)")
                  finish(f, SimLogiFate::Cancelled);
          });
}

// The single way an order ends. The closed test makes a second call do nothing, so each order
// yields one outcome.
void SimLogi::finish(Form &f, SimLogiFate fate, std::u16string inquiryType)
{
    if (f.closed)
        return;
    // Taken before the windows are destroyed, since text() would return empty strings afterwards.
    m_outcomes.push_back({fate, snapshot(f), std::move(inquiryType)});
    f.closed = true;
    if (m_desk.isWindow(f.map))
        m_desk.destroyWindow(f.map);
    m_desk.destroyWindow(f.window);
}

Hwnd SimLogi::openNewOrderWindow()
{
    return buildOrderWindow().window;
}

// Fills the fields directly and sends no keys, so no echo, popup or grouping takes place. The
// confirm and via row counts stay at 0.
Hwnd SimLogi::showOrder(const SimLogiOrder &order)
{
    Form &f = buildOrderWindow();
    const std::pair<Hwnd, const std::u16string *> texts[] = {
        {f.phone, &order.customerPhone}, {f.phoneDisplay, &order.phoneDisplay}, {f.did, &order.did},
        {f.didDisplay, &order.didDisplay}, {f.second, &order.secondPhone},    {f.start, &order.start},
        {f.dest, &order.destination},      {f.via[0], &order.via[0]},         {f.via[1], &order.via[1]},
        {f.via[2], &order.via[2]},         {f.fee, &order.fee},               {f.cash, &order.cash},
        {f.deferred, &order.deferred},     {f.mileage, &order.mileage},       {f.card, &order.card},
        {f.memo1, &order.memo1},           {f.memo2, &order.memo2},
    };
    for (const auto &[w, t] : texts)
        setText(w, *t);
    // A payment that is not one of the two combo items is written as plain text instead of being
    // selected.
    if (order.payment == u"현금" || order.payment == u"후불")
        m_desk.deliver(f.combo, CB_SETCURSEL, order.payment == u"현금" ? 0 : 1, 0);
    else
        setText(f.combo, order.payment);
    // Set on the window itself, so the click rules for a refused or locked box do not run.
    m_desk.window(f.box).checked = order.consignment;
    f.startLat = order.startLat;
    f.startLng = order.startLng;
    f.destLat = order.destLat;
    f.destLng = order.destLng;
    for (int i = 0; i < 3; ++i) {
        f.viaLat[i] = order.viaLat[i];
        f.viaLng[i] = order.viaLng[i];
    }
    return f.window;
}

// Closed forms stay in the list but are passed over, so the handle of a finished order gives null.
SimLogi::Form *SimLogi::formOf(Hwnd window)
{
    for (auto &f : m_forms)
        if (f->window == window && !f->closed)
            return f.get();
    return nullptr;
}

const SimLogi::Form *SimLogi::formOf(Hwnd window) const
{
    // The cast is acceptable because the search itself changes nothing.
    return const_cast<SimLogi *>(this)->formOf(window);
}

std::vector<Hwnd> SimLogi::orderWindows() const
{
    std::vector<Hwnd> open;
    // m_forms is in order of creation, so walking it backwards puts the newest first: with A, B
    // and C opened and B closed, the result is C, A.
    for (auto it = m_forms.rbegin(); it != m_forms.rend(); ++it)
        if (!(*it)->closed)
            open.push_back((*it)->window);
    return open;
}

// An unknown or closed window gives a default order rather than an error.
SimLogiOrder SimLogi::shown(Hwnd orderWindow) const
{
    const Form *f = formOf(orderWindow);
    return f ? snapshot(*f) : SimLogiOrder{};
}

// Texts and the check box come from the live windows, positions and counts from the Form, so call
// it while the windows still exist.
SimLogiOrder SimLogi::snapshot(const Form &f) const
{
    SimLogiOrder o;
    o.customerPhone = text(f.phone);
    o.phoneDisplay = text(f.phoneDisplay);
    o.did = text(f.did);
    o.didDisplay = text(f.didDisplay);
    o.secondPhone = text(f.second);
    o.start = text(f.start);
    o.destination = text(f.dest);
    for (int i = 0; i < 3; ++i) {
        o.via[i] = text(f.via[i]);
        o.viaLat[i] = f.viaLat[i];
        o.viaLng[i] = f.viaLng[i];
    }
    o.fee = text(f.fee);
    o.cash = text(f.cash);
    o.deferred = text(f.deferred);
    o.mileage = text(f.mileage);
    o.card = text(f.card);
    o.payment = text(f.combo);
    const SimWindow *box = m_desk.find(f.box);
    o.consignment = box && box->checked;
    o.memo1 = text(f.memo1);
    o.memo2 = text(f.memo2);
    o.startLat = f.startLat;
    o.startLng = f.startLng;
    o.destLat = f.destLat;
    o.destLng = f.destLng;
    o.startConfirms = f.startConfirms;
    o.destConfirms = f.destConfirms;
    o.viaRows = f.viaRows;
    return o;
}

namespace {

// The programs started by TAVLIN_SIM_PROGRAMS live as long as the process.
std::vector<std::unique_ptr<SimLogi>> &startedPrograms()
{
    // Their handlers capture the SimLogi pointer, so the objects must outlast the desktop's use of
    // them.
    static std::vector<std::unique_ptr<SimLogi>> programs;
    return programs;
}

} // namespace

TAVLIN_REGISTER_SIM_PROGRAM("logi_d2", [](SimDesktop &desk) {
    startedPrograms().push_back(std::make_unique<SimLogi>(desk, SimLogiKind::D2));
});
TAVLIN_REGISTER_SIM_PROGRAM("logi_d5", [](SimDesktop &desk) {
    startedPrograms().push_back(std::make_unique<SimLogi>(desk, SimLogiKind::D5));
});

} // namespace tavlin::bridge
