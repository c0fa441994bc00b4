/*
 * Drives Icon's order window from outside with window messages, simulated clicks and scripts run
 * in its map page, to type an order in or to read an open one out. Both directions find the window
 * with scanOrderWindow, then let MapOrderControls fill the table of control handles that the later
 * steps share through control(). WriteOrder fills the fields in a fixed sequence, checks several
 * of them by reading back, and presses the final button last. Both directions end in
 * ReadOrderWindow, so a written order comes back in the same form as a read one. The icon2013
 * functions hold the choices that need no window at all.
 */
#include "ports/port_icon2013.h"

#include "ports/call_port_text.h"
#include "ports/port_text_rules.h"
#include "window_system/window_find.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <tuple>

namespace tavlin::bridge {

namespace {
// Pause after each close command in CloseOrderWindows, before it checks whether the window is
// gone.
constexpr int kPollMs = 100;
constexpr int kNewOrderClicks = 3;
constexpr int kSearchFieldChars = 64; // the new-order test reads at most 63 characters
constexpr int kRowTextChars = 513;    // a saved row text holds at most 512 characters
constexpr int kMouseStepMs = 200;     // Icon's own pace for the command-and-mouse click
constexpr int kMouseBelowButton = 10;
// Caps what SelectDid accepts as an item count, so an absurd answer from the combo cannot keep its
// loop running.
constexpr LResult kMaxDidItems = 1000;
constexpr LResult kMaxItemChars = 255;
constexpr std::size_t kItemBufferChars = 4096; // room beyond any item we read

constexpr std::u16string_view kMainClass = u"I_Driver by IconSoft.CO.,LTD";
constexpr std::u16string_view kDialogClass = u"#32770";
constexpr std::u16string_view kButton = u"Button";
constexpr std::u16string_view kStatic = u"Static";
constexpr std::u16string_view kBrowserClass = u"Internet Explorer_Server";
constexpr std::u16string_view kStartCallback = u"onTMapRClick4OrdPoiStart";
constexpr std::u16string_view kDestinationCallback = u"onTMapRClick4OrdPoiEnd";

} // namespace

namespace icon2013 {

// Returns the index of the item whose bracketed number contains the DID, preferring one whose text
// also contains the label, or -1. With items "Main(1588-1234)" and "Night(1588-1234)", label
// "Night" and DID "15881234", item 0 is remembered and item 1 is returned; with label "Other" the
// answer is 0.
int chooseDidItem(const std::vector<std::u16string> &items, std::u16string_view label, std::u16string_view did)
{
    int remembered = -1;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::u16string &item = items[i];
        const std::size_t open = item.rfind(u'(');
        // Texts without a bracket, or with nothing before it, are no DID items. This also passes
        // over the empty placeholders from SelectDid, which still count in the index.
        if (open == std::u16string::npos || open == 0)
            continue;
        const std::u16string number = noDashes(std::u16string_view(item).substr(open + 1));
        if (!contains(number, did))
            continue;
        // Number and label together settle it at once, even when an earlier item is already
        // remembered for its number alone.
        if (contains(item, label))
            return static_cast<int>(i);
        if (remembered < 0)
            remembered = static_cast<int>(i);
    }
    return remembered;
}

// Turns the order's payment kind into Icon's combo entry and the amount beside it. Kind 0 with
// deferred "5000" and no other positive part becomes kind 3 with amount "5000"; with a positive
// card part as well it ends in kPaymentUnknown. The caller must look at code first, since the
// combo entry is not chosen on those early returns.
PaymentChoice resolvePayment(const CallPortOrder &order)
{
    PaymentChoice choice;
    choice.payKind = order.payKind;
    if (order.payKind == 0) {
        // Icon has one amount field beside the fee: a combined payment can carry one part.
        const std::array<std::pair<int, std::u16string>, 3> parts{{
            {3, fieldText(order.feeDeferred)},
            {4, fieldText(order.feeMileage)},
            {2, fieldText(order.feeCard)},
        }};
        int positives = 0;
        for (const auto &[kind, text] : parts) {
            if (!positiveAmount(text))
                continue;
            // The first positive part gives the kind; later ones only raise the count, which is
            // then refused below.
            if (positives++ == 0)
                choice.payKind = kind;
        }
        if (positives == 0) {
            choice.code = kNoCombinedPart;
            return choice;
        }
        if (positives > 1) {
            choice.code = kPaymentUnknown;
            return choice;
        }
    }
    switch (choice.payKind) {
    case 2:
        choice.comboIndex = kComboCard;
        choice.amount = fieldText(order.feeCard);
        break;
    case 3:
        choice.comboIndex = kComboDeferred;
        choice.amount = fieldText(order.feeDeferred);
        break;
    case 4:
        choice.comboIndex = kComboMileage;
        choice.amount = fieldText(order.feeMileage);
        break;
    // Cash and any kind not listed end here with no amount, and WriteOrder then leaves the amount
    // field alone.
    default:
        choice.comboIndex = kComboCash;
        break;
    }
    return choice;
}

// Works out the place's name from its address without changing the address: the cut and the shared
// merge run on a copy, and only the copy's name is taken back. Nothing happens when address and
// name are already equal.
void iconAddressMerge(CallPortPlace &place)
{
    const std::u16string rawAddress = fieldText(place.address);
    if (rawAddress == fieldText(place.name))
        return;
    std::u16string address = trimmed(rawAddress);
    // Text from the first 【 on is dropped, so "Main St 12【Gate】" is merged as "Main St 12". A
    // bracket at position 0 is left in, because cutting there would leave no address.
    const std::size_t bracket = address.find(u'【');
    if (bracket != std::u16string::npos && bracket > 0)
        address = trimmed(std::u16string_view(address).substr(0, bracket));
    // The rest is the shared rule on the cut address.
    CallPortPlace cut = place;
    setFieldText(cut.address, address);
    AddressMerge(cut);
    setFieldText(place.name, fieldText(cut.name));
}

} // namespace icon2013

using namespace icon2013;

Hwnd CCallPortIcon2013::FindMainWindow()
{
    return findTopLevel(m_ws, kMainClass);
}

// Looks for an order window whose customer search field is empty (filled false, a new order) or
// holds text (filled true, an open order). The four handles are stored only once every test has
// passed, so a popup that fails halfway leaves nothing behind in the table.
bool CCallPortIcon2013::scanOrderWindow(bool filled)
{
    for (Hwnd popup : windowsFromEnabledPopup(m_ws, m_mainWindow)) {
        if (!findDescendant(m_ws, popup, kButton, u"신규접수"))
            continue;
        const Hwnd dialog = findChild(m_ws, findChild(m_ws, popup, kDialogClass), kDialogClass);
        if (!dialog)
            continue;
        // Either caption marks an order window, so one that offers to change an order is accepted
        // as well as one that registers it.
        const Hwnd reg = findDescendantIf(m_ws, dialog, [&](Hwnd w) {
            return windowMatches(m_ws, w, kButton, u"접수(R)") || windowMatches(m_ws, w, kButton, u"수정(E)");
        });
        if (!reg)
            continue;
        const Hwnd search = siblingStep(m_ws, findChild(m_ws, dialog, kStatic, u"고객검색"), 1);
        if (!search)
            continue;
        if (readText(m_ws, search, kSearchFieldChars).empty() == filled)
            continue;
        control(OrderPopup) = popup;
        control(OrderDialog) = dialog;
        control(RegisterButton) = reg;
        control(SearchField) = search;
        return true;
    }
    return false;
}

// Brings Icon to the front, presses its new-order button and waits for an empty order window. On
// success scanOrderWindow has already stored the window's handles, which MapOrderControls needs
// next.
int CCallPortIcon2013::OpenNewOrder()
{
    if (!WaitMainWindow())
        return result::kNoMainWindow;
    m_ws.setForegroundWindow(m_mainWindow);
    m_ws.setActiveWindow(m_mainWindow);
    if (!findDescendant(m_ws, m_mainWindow, u"AfxMDIFrame90"))
        return kNoMdiFrame;
    const Hwnd inquiry = findDescendant(m_ws, m_mainWindow, kDialogClass, u"오더조회");
    if (!inquiry)
        return kNoOrderInquiryView;
    const Hwnd newOrder = findChild(m_ws, inquiry, kButton, u"접수");
    if (!newOrder)
        return kNoNewOrderButton;

    const Point cursor = m_ws.cursorPos();
    // Each click gets its own full wait, so a failure takes about three times OrderWindowWait. The
    // cursor goes back to its saved place on both ways out.
    for (int click = 0; click < kNewOrderClicks; ++click) {
        ClickSend(newOrder, true);
        if (waitUntil(timing(Timing::OrderWindowWait), [&] { return scanOrderWindow(false); })) {
            m_ws.setCursorPos(cursor);
            return result::kSuccess;
        }
    }
    m_ws.setCursorPos(cursor);
    return result::kNoNewOrderWindow;
}

// Finds the fixed labels and buttons in the order dialog and derives the other controls from their
// position among the siblings. It needs the OrderDialog handle from scanOrderWindow, and it stops
// at the first anchor it cannot find.
int CCallPortIcon2013::MapOrderControls()
{
    // Each anchor is a direct child of the order dialog; the roles sit at sibling steps from it.
    struct Anchor {
        std::u16string_view className;
        std::u16string_view caption;
        std::u16string_view otherCaption; // taken when the first is missing
        // Returned when the anchor is missing under both captions, which tells the caller which
        // row failed.
        int code;
        // Step 0 is the anchor itself, a positive step counts siblings after it, and -1 is the one
        // before it.
        std::vector<std::pair<Role, int>> roles;
    };
    // The close button stands first: once it is mapped, fail() can close the window if a later row
    // is missing. The steps after 축소 run via 1, via 3, via 2, so they must not be put in ascending
    // order.
    const std::array<Anchor, 14> anchors{{
        {kButton, u"닫기(X)", {}, kNoCloseButton, {{CloseButton, 0}}},
        {kStatic, u"출발", {}, kNoStartLabel, {{StartField, 1}, {StartMapButton, 4}}},
        {kStatic, u"도착", {}, kNoDestinationLabel, {{DestinationField, 1}, {DestinationMapButton, 2}}},
        {kStatic,
         u"경유",
         {},
         kNoViaLabel,
         {{Via1Field, 1}, {Via1Address, 2}, {AddViaButton, 3}, {Via2Field, 4}, {Via2Address, 5}, {Via3Field, 6},
          {Via3Address, 7}}},
        {kButton, u"축소", {}, kNoShrinkButton, {{Via1MapButton, 1}, {Via3MapButton, 2}, {Via2MapButton, 3}}},
        {kStatic, u"요금", {}, kNoFeeLabel, {{FeeField, 5}}},
        {kStatic, u"기사\n메모", {}, kNoMemoLabel, {{DriverMemoField, 1}}},
        {kStatic, u"결제", {}, kNoPaymentLabel, {{PaymentCombo, 1}, {AmountField, 2}}},
        {kButton, u"확대", {}, kNoEnlargeButton, {{SecondMemoField, 2}}},
        {kStatic, u"접수점", {}, kNoDidStore, {{DidCombo, -1}}},
        {kButton, u"S", {}, kNoSButton, {{PhoneDisplay, 2}, {SecondPhoneField, 3}}},
        {kButton, u"탁송", {}, kNoConsignmentButton, {{ConsignmentButton, 0}}},
        {kButton, u"대기(W)", u"추가대기(T)", kNoHoldButton, {{HoldButton, 0}}},
        {kButton, u"문의(F9)", u"추가문의(Q)", kNoInquiryButton, {{InquiryButton, 0}}},
    }};
    const Hwnd dialog = control(OrderDialog);
    for (const Anchor &a : anchors) {
        Hwnd label = findChild(m_ws, dialog, a.className, a.caption);
        if (!label && !a.otherCaption.empty())
            label = findChild(m_ws, dialog, a.className, a.otherCaption);
        if (!label)
            return a.code;
        for (const auto &[role, step] : a.roles)
            control(role) = siblingStep(m_ws, label, step);
    }
    return result::kSuccess;
}

// Reads the combo's items, lets chooseDidItem pick one and selects it. False means no item matched
// and the selection was not touched; whether that matters is up to the caller.
bool CCallPortIcon2013::SelectDid(Hwnd dialog, Hwnd combo, std::u16string_view label, std::u16string_view did)
{
    m_ws.send(combo, WM_SETFOCUS, 0, 0);
    // Icon copies a whole item into our buffer whatever length it gave before: a length no
    // DID item has, or a copy of another length, leaves the item out (an empty text).
    std::vector<std::u16string> items;
    std::u16string buffer(kItemBufferChars, u'\0');
    // An error answer from the combo is negative and survives the min, so the loop does not run
    // and the result is false.
    const LResult count = std::min<LResult>(m_ws.send(combo, CB_GETCOUNT, 0, 0), kMaxDidItems);
    for (LResult i = 0; i < count; ++i) {
        const LResult len = m_ws.send(combo, CB_GETLBTEXTLEN, static_cast<WParam>(i), 0);
        if (len < 0 || len > kMaxItemChars) {
            // The placeholder keeps positions in the vector equal to positions in the combo;
            // without it the chosen index would select the wrong item.
            items.emplace_back();
            continue;
        }
        const LResult copied =
            m_ws.send(combo, CB_GETLBTEXT, static_cast<WParam>(i), reinterpret_cast<LParam>(buffer.data()));
        items.emplace_back(copied == len ? std::u16string(buffer.data(), static_cast<std::size_t>(len))
                                         : std::u16string());
    }
    const int chosen = chooseDidItem(items, label, did);
    if (chosen < 0)
        return false;
    m_ws.send(combo, CB_SETCURSEL, static_cast<WParam>(chosen), 0);
    // CB_SETCURSEL does not make a combo notify its parent, so the dialog has to be told of the
    // change separately.
    sendCommand(m_ws, dialog, combo, CBN_SELCHANGE);
    return true;
}

// Types into the field between a focus and a kill-focus message and ends with Enter. With replace
// false, nothing is cleared beforehand.
void CCallPortIcon2013::TypeTextEnter(Hwnd field, std::u16string_view text, bool replace)
{
    m_ws.send(field, WM_SETFOCUS, 0, 0);
    if (replace)
        ClearEdit(field);
    TypeText(field, text);
    pause(Timing::BetweenSteps);
    sendKey(m_ws, field, VK_RETURN);
    pause(Timing::BetweenSteps);
    m_ws.send(field, WM_KILLFOCUS, 0, 0);
}

// Sets the whole text at once instead of typing it. A posted Enter returns immediately, while a
// sent one returns after Icon has handled it; the customer search is the one caller that posts.
void CCallPortIcon2013::setTextEnter(Hwnd field, std::u16string_view text, bool postEnter)
{
    setText(m_ws, field, text);
    pause(Timing::BetweenSteps);
    if (postEnter)
        postKey(m_ws, field, VK_RETURN);
    else
        sendKey(m_ws, field, VK_RETURN);
    pause(Timing::BetweenSteps);
}

// Posts the button's command, then makes a real mouse click just below its bottom right corner:
// for a button ending at 300, 200 the click lands at 300, 210. Returns false when the click was
// withheld; the cursor is put back either way.
bool CCallPortIcon2013::ClickCommandMouse(Hwnd dialog, Hwnd button)
{
    postCommand(m_ws, dialog, button);
    m_ws.sleep(kMouseStepMs);
    const WindowInfo info = m_ws.windowInfo(button);
    const Point saved = m_ws.cursorPos();
    const Point below{info.client.right, info.client.bottom + kMouseBelowButton};
    m_ws.setCursorPos(below);
    m_ws.sleep(kMouseStepMs);
    // Real input goes to whatever lies under the point: never click into another program.
    const Hwnd under = m_ws.windowFromPoint(below);
    // Comparing processes rather than windows lets the click through on any window of Icon's that
    // lies there.
    const bool clicked = under && m_ws.windowProcessId(under) == m_ws.windowProcessId(m_mainWindow);
    if (clicked)
        m_ws.mouseClickAtCursor();
    m_ws.sleep(kMouseStepMs);
    m_ws.setCursorPos(saved);
    return clicked;
}

// Fills map with the dialog, its two set buttons and the browser window. The dialog and the
// browser are waited for, while the buttons are looked up once, as soon as the dialog exists. Each
// look stores its result in map, so the successful one leaves its handle there.
int CCallPortIcon2013::FindMapWindow(MapWindow &map)
{
    auto lookForDialog = [&] {
        map.dialog = findTopLevel(m_ws, kDialogClass, u"지도검색");
        return static_cast<bool>(map.dialog);
    };
    if (!waitUntil(timing(Timing::MapWindowWait), lookForDialog))
        return kNoMapDialog;
    map.setStart = findChild(m_ws, map.dialog, kButton, u"출발지 설정");
    if (!map.setStart)
        return kNoSetStartButton;
    map.setDestination = findChild(m_ws, map.dialog, kButton, u"도착지 설정");
    if (!map.setDestination)
        return kNoSetDestinationButton;
    auto lookForBrowser = [&] {
        map.browser = findDescendant(m_ws, map.dialog, kBrowserClass);
        return static_cast<bool>(map.browser);
    };
    // The first look spares the wait when the browser window is already there.
    if (!lookForBrowser() && !waitUntil(timing(Timing::MapWindowWait), lookForBrowser))
        return kNoBrowser;
    return result::kSuccess;
}

// Fetches the page's document afresh for each read and lets it go on return, so nothing is carried
// over from the place shown before.
int CCallPortIcon2013::ReadMapPosition(OleModule ole, std::u16string_view getScript, Hwnd dialog, Hwnd browser,
                                       CallPortPlace &place)
{
    std::unique_ptr<BrowserDocument> document;
    if (const int code = GetHtmlDocument(ole, dialog, browser, document); code != result::kSuccess)
        return code;
    return RunScript(document.get(), getScript, ScriptKind::Get, place);
}

// Puts the place on the map by script, then presses the matching set button so that Icon takes the
// point over into the order. The map dialog stays open, which lets WriteOrder call this for the
// start and then for the destination.
int CCallPortIcon2013::SetMapPosition(OleModule ole, std::u16string_view setScript, bool isStart,
                                      CallPortPlace &place, Hwnd dialog, Hwnd browser, Hwnd setButton,
                                      Hwnd rowField)
{
    std::unique_ptr<BrowserDocument> document;
    if (const int code = GetHtmlDocument(ole, dialog, browser, document); code != result::kSuccess)
        return code;
    const std::u16string_view callback = isStart ? kStartCallback : kDestinationCallback;
    if (const int code = RunScript(document.get(), setScript, ScriptKind::Set, place, callback);
        code != result::kSuccess)
        return code;
    // Taking the map's point rewrites the row text with Icon's own lookup; ours is put back.
    const Hwnd row = siblingStep(m_ws, rowField, isStart ? 1 : 3);
    // This must be read before the button is pressed, because afterwards the field holds Icon's
    // own text.
    const std::u16string rowText = readText(m_ws, row, kRowTextChars);
    pause(Timing::AfterSetPosition);
    ClickSend(setButton, false);
    pause(Timing::BetweenSteps);
    sendCommand(m_ws, m_ws.parentWindow(setButton), setButton);
    pause(Timing::BetweenSteps);
    // With nothing saved, Icon's text stays; writing an empty text back would wipe the row.
    if (!rowText.empty())
        setText(m_ws, row, rowText);
    return result::kSuccess;
}

void CCallPortIcon2013::closeOrderWindow()
{
    if (control(OrderDialog) && control(CloseButton))
        postCommand(m_ws, control(OrderDialog), control(CloseButton));
}

// Closes the order window if its close button is already mapped, and hands the code back so that
// callers can write return fail(code). Before that point it only returns the code.
int CCallPortIcon2013::fail(int code)
{
    if (control(OrderDialog) && control(CloseButton))
        CloseOrderAfterFailure(control(OrderDialog), [this] { closeOrderWindow(); });
    return code;
}

// Closes the first dialog with the card-payment title that also has the card-selection label, and
// does nothing when there is none.
void CCallPortIcon2013::closeCardPopup()
{
    for (Hwnd popup : findTopLevelWindows(m_ws, kDialogClass, u"카드결제")) {
        if (findChild(m_ws, popup, kStatic, u"카드선택")) {
            m_ws.send(popup, WM_SYSCOMMAND, SC_CLOSE, 0);
            return;
        }
    }
}

// Enters a place name and reports the change to the dialog itself, then pauses so that Icon can
// react before the field is checked. The extra blank goes in after Enter, and only the start field
// asks for it.
void CCallPortIcon2013::typePlace(Hwnd field, std::u16string_view name, bool trailingBlank)
{
    m_ws.send(field, WM_SETFOCUS, 0, 0);
    TypeTextEnter(field, name);
    if (trailingBlank)
        m_ws.send(field, WM_CHAR, u' ', 0);
    sendCommand(m_ws, control(OrderDialog), field, EN_CHANGE);
    m_ws.send(field, WM_KILLFOCUS, 0, 0);
    pause(Timing::AfterAddress);
}

// Opens a new window, fills it and presses the button regType asks for. Once the window is mapped,
// a failing step leaves through fail(), so a half-filled order is closed rather than left
// standing. On success order no longer holds the caller's input but what was read back.
int CCallPortIcon2013::WriteOrder(OleModule ole, std::u16string_view getScript, std::u16string_view setScript,
                                  CallPortOrder &order, std::int32_t hasDid, std::u16string &message,
                                  std::int32_t regType)
{
    // Old handles must go first, or fail() could act on the window of an earlier order.
    clearControls();
    if (const int code = OpenNewOrder(); code != result::kSuccess)
        return code;
    if (const int code = MapOrderControls(); code != result::kSuccess)
        return fail(code);
    const Hwnd dialog = control(OrderDialog);

    // DID
    if (!SelectDid(dialog, control(DidCombo), fieldText(order.didLabel), fieldText(order.did)) && hasDid)
        return fail(kDidMissing);

    // Customer phone: Icon looks the customer up on Enter and echoes the number.
    const std::u16string phone = fieldText(order.customerPhone);
    setTextEnter(control(SearchField), phone, true);
    const std::u16string shown = readText(m_ws, control(PhoneDisplay));
    if (shown.empty())
        return fail(kPhone);
    // Only the shown number loses its dashes, so the order's phone has to come without them:
    // "010-1234-5678" on screen matches "01012345678". An empty phone cannot pass either, since
    // nothing would be shown.
    if (noDashes(shown) != phone) {
        message = u"src: " + phone + u", get: " + noDashes(shown);
        return fail(kPhone);
    }

    // Second phone
    const std::u16string second = fieldText(order.secondPhone);
    if (!second.empty()) {
        TypeTextEnter(control(SecondPhoneField), second, true);
        pause(Timing::BetweenSteps);
        const std::u16string got = readText(m_ws, control(SecondPhoneField));
        if (got.empty())
            return fail(kSecondPhone);
        if (noDashes(got) != second) {
            message = got;
            return fail(kSecondPhone);
        }
    }

    // Start and destination
    typePlace(control(StartField), fieldText(order.start.name), true);
    // Only the length is tested; the field may hold other wording than the name that was typed.
    if (textLength(m_ws, control(StartField)) == 0)
        return fail(kStartNotTaken);
    typePlace(control(DestinationField), fieldText(order.destination.name), false);
    if (textLength(m_ws, control(DestinationField)) == 0)
        return fail(kDestinationNotTaken);

    // Vias: each one needs the one before it.
    const std::array<CallPortPlace *, 3> vias{&order.via1, &order.via2, &order.via3};
    const std::array<std::pair<Role, Role>, 3> viaControls{
        {{Via1Field, Via1Address}, {Via2Field, Via2Address}, {Via3Field, Via3Address}}};
    for (std::size_t i = 0; i < vias.size(); ++i) {
        // The address decides whether a via exists, although it is the name that gets typed. The
        // first empty one ends the loop, so a via 3 behind an empty via 2 is not entered.
        if (fieldText(vias[i]->address).empty())
            break;
        // The first via uses the row that is already there; the second and third each need a new
        // one.
        if (i > 0) {
            // Without the click Icon adds no via row: an order without its vias must not go in.
            if (!ClickCommandMouse(dialog, control(AddViaButton))) {
                message = u"경유지를 추가하지 못해 오더를 닫았습니다 (경유지 " + std::u16string(1, static_cast<char16_t>(u'1' + i))
                    + u")";
                return fail(kViaNotAdded);
            }
            pause(Timing::BetweenSteps);
        }
        const Hwnd field = control(viaControls[i].first);
        m_ws.send(control(viaControls[i].second), WM_SETFOCUS, 0, 0);
        TypeTextEnter(field, fieldText(vias[i]->name));
        sendCommand(m_ws, dialog, field, EN_CHANGE);
        m_ws.send(field, WM_KILLFOCUS, 0, 0);
        pause(Timing::AfterAddress);
    }

    // Positions on Icon's map
    ClickSend(control(StartMapButton), false);
    MapWindow map;
    if (const int code = FindMapWindow(map); code != result::kSuccess)
        return fail(code);
    m_ws.showWindow(map.dialog, SW_SHOWMINIMIZED);
    pause(Timing::AfterAddress);
    int code = SetMapPosition(ole, setScript, true, order.start, map.dialog, map.browser, map.setStart,
                              control(StartField));
    if (code == result::kSuccess) {
        pause(Timing::BetweenSteps);
        code = SetMapPosition(ole, setScript, false, order.destination, map.dialog, map.browser,
                              map.setDestination, control(DestinationField));
    }
    // The dialog is restored and closed before the code is looked at, so a failed position does
    // not leave the map open.
    m_ws.showWindow(map.dialog, SW_RESTORE);
    m_ws.send(map.dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    if (code != result::kSuccess)
        return fail(code);

    // Consignment
    if (order.consignment) {
        ClickPost(control(ConsignmentButton));
        pause(Timing::BetweenSteps);
    }

    // Payment kind and the part paid otherwise than in cash
    const PaymentChoice payment = resolvePayment(order);
    if (payment.code != result::kSuccess)
        return fail(payment.code);
    m_ws.send(control(PaymentCombo), WM_SETFOCUS, 0, 0);
    m_ws.send(control(PaymentCombo), CB_SETCURSEL, static_cast<WParam>(payment.comboIndex), 0);
    sendCommand(m_ws, dialog, control(PaymentCombo), CBN_SELCHANGE);
    // The card popup is dealt with before the fee, so that it does not stand over the order window
    // while the remaining fields are filled.
    if (payment.payKind == 2)
        closeCardPopup();

    // Fee
    const std::u16string fee = fieldText(order.fee);
    setTextEnter(control(FeeField), fee, false);
    const std::u16string feeShown = readText(m_ws, control(FeeField));
    if (feeShown.empty()) {
        message.clear();
        return fail(kFee);
    }
    // The texts are compared, not their values, so the order's fee must already have the form
    // amountShown produces.
    if (amountShown(feeShown) != fee) {
        message = feeShown;
        return fail(kFee);
    }

    if (payment.payKind == 2 || payment.payKind == 3 || payment.payKind == 4) {
        setTextEnter(control(AmountField), payment.amount, false);
    }

    // Memo 1 joins what Icon already shows (a customer's standing memo, say).
    const std::u16string memo1 = trimmed(fieldText(order.memo1));
    if (!memo1.empty()) {
        // Without a joined text there is nothing to write, and the field stays as Icon shows it.
        if (const auto joined = memoJoined(readText(m_ws, control(DriverMemoField)), memo1))
            setTextEnter(control(DriverMemoField), *joined, false);
    }
    const std::u16string memo2 = trimmed(fieldText(order.memo2));
    if (!memo2.empty()) {
        // Unlike memo 1, this replaces whatever the field held.
        TypeTextEnter(control(SecondMemoField), memo2, true);
        pause(Timing::BetweenSteps);
    }

    // Read-back: the order now holds what Icon shows; its own result does not count.
    std::memset(&order, 0, sizeof order);
    // This has to come before the final button, which may take the window away. Message can hold
    // text from a failed read even though success is returned.
    ReadOrderWindow(ole, getScript, order, message);

    const Hwnd finalButton = finalActionButton(regType, control(CloseButton), control(RegisterButton),
                                               control(HoldButton), control(InquiryButton));
    // With no button for this regType, the filled window simply stays open.
    if (finalButton)
        postCommand(m_ws, dialog, finalButton);
    return result::kSuccess;
}

// Reads the order window that already has text in its search field. Errors return without fail(),
// so a window the user has open is not closed.
int CCallPortIcon2013::ReadOrder(OleModule ole, std::u16string_view getScript, CallPortOrder &order,
                                 std::u16string &message)
{
    if (!WaitMainWindow())
        return result::kNoMainWindow;
    m_ws.setForegroundWindow(m_mainWindow);
    m_ws.setActiveWindow(m_mainWindow);
    clearControls();
    if (!waitUntil(timing(Timing::OrderWindowWait), [&] { return scanOrderWindow(true); }))
        return result::kNoOpenOrderWindow;
    if (const int code = MapOrderControls(); code != result::kSuccess)
        return code;
    return ReadOrderWindow(ole, getScript, order, message);
}

// Reads the positions of the start, the destination and the first viaCount vias, which must be 0
// to 3. The start's button opens the map dialog, and the other buttons are pressed with that same
// dialog in use, so its handles serve for every read.
int CCallPortIcon2013::readPositions(OleModule ole, std::u16string_view getScript, CallPortOrder &order,
                                     int viaCount)
{
    ClickSend(control(StartMapButton), false);
    MapWindow map;
    if (const int code = FindMapWindow(map); code != result::kSuccess)
        return code;
    m_ws.showWindow(map.dialog, SW_HIDE);
    // A failed read does not leave Icon's map dialog behind, hidden.
    auto failed = [&](int code) {
        m_ws.send(map.dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
        return code;
    };
    if (const int code = ReadMapPosition(ole, getScript, map.dialog, map.browser, order.start);
        code != result::kSuccess)
        return failed(code);

    const std::array<std::pair<Role, CallPortPlace *>, 4> others{{{DestinationMapButton, &order.destination},
                                                                  {Via1MapButton, &order.via1},
                                                                  {Via2MapButton, &order.via2},
                                                                  {Via3MapButton, &order.via3}}};
    // With viaCount 2 this runs for indexes 0, 1 and 2: destination, via 1, via 2. The table's
    // order therefore matters.
    for (int i = 0; i < 1 + viaCount; ++i) {
        ClickSend(control(others[static_cast<std::size_t>(i)].first), false);
        // The dialog is hidden again after each press, in case the button has brought it back into
        // view.
        m_ws.showWindow(map.dialog, SW_HIDE);
        pause(Timing::BetweenSteps);
        if (const int code =
                ReadMapPosition(ole, getScript, map.dialog, map.browser, *others[static_cast<std::size_t>(i)].second);
            code != result::kSuccess)
            return failed(code);
    }
    m_ws.send(map.dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    return result::kSuccess;
}

// Fills order from the mapped controls and stops at the first field it cannot use, leaving the
// later ones as they were. The start must be read before the vias and the consignment flag, since
// both depend on markers in its address. Empty memos are not written, so earlier contents of order
// would remain there.
int CCallPortIcon2013::ReadOrderWindow(OleModule ole, std::u16string_view getScript, CallPortOrder &order,
                                       std::u16string &message)
{
    order.programType = static_cast<std::int32_t>(ProgramType::Icon2013);
    order.oleAccess = ole ? 1 : 0;

    // DID: "label(number)", the label possibly marked "접수창".
    const std::u16string didText = readText(m_ws, control(DidCombo));
    if (didText.empty())
        return kDidMissing;
    const std::optional<DidParts> did = splitDid(didText, u'(', u')');
    if (!did) {
        message = didText;
        return kDidUnreadable;
    }
    setFieldText(order.did, did->number);
    setFieldText(order.didLabel, trimmed(removeAll(did->label, u"접수창")));

    const std::u16string phone = readText(m_ws, control(PhoneDisplay));
    if (phone.empty())
        return kPhone;
    setFieldText(order.customerPhone, noDashes(trimmed(phone)));

    const std::u16string second = trimmed(readText(m_ws, control(SecondPhoneField)));
    // A text containing 공개번호 is not taken as a phone number, and the second phone is stored empty.
    setFieldText(order.secondPhone, contains(second, u"공개번호") ? std::u16string() : noDashes(second));

    if (!takePlaceText(readText(m_ws, control(StartField)), order.start))
        return kStartEmpty;
    if (!takePlaceText(readText(m_ws, control(DestinationField)), order.destination))
        return kDestinationEmpty;

    // Without a marker in the start's address the via fields are not read at all, and
    // readPositions then asks for the start and destination only.
    const int viaCount = containsAny(fieldText(order.start.address), kViaMarkers)
        ? readVias(m_ws,
                   {{{control(Via1Field), control(Via1Address)},
                     {control(Via2Field), control(Via2Address)},
                     {control(Via3Field), control(Via3Address)}}},
                   {&order.via1, &order.via2, &order.via3}, iconAddressMerge)
        : 0;
    if (const int code = readPositions(ole, getScript, order, viaCount); code != result::kSuccess)
        return code;

    const std::u16string payment = readText(m_ws, control(PaymentCombo));
    if (payment.empty())
        return kPaymentEmpty;
    // The combo text must match exactly. Combined payment has no text here; kind 0 can only come
    // from the cash remainder worked out further down.
    if (payment == u"현금")
        order.payKind = 1;
    else if (payment == u"후불")
        order.payKind = 3;
    else if (payment == u"마일리지")
        order.payKind = 4;
    else if (payment == u"카드결제")
        order.payKind = 2;
    else {
        message = payment;
        return kPaymentUnknown;
    }

    const std::u16string feeText = readText(m_ws, control(FeeField));
    if (feeText.empty())
        return kFeeEmpty;
    if (const int code = takeAmount(feeText, order.fee, std::size(order.fee), kFee, message))
        return code;
    const std::int64_t feeValue = leadingInteger(fieldText(order.fee));

    std::int64_t part = 0;
    if (order.payKind != 1) {
        const std::u16string amountText = readText(m_ws, control(AmountField));
        // The pair holds just a pointer to the chosen field, so its length is taken from feeCard;
        // the three amount fields must therefore keep the same length.
        const auto [field, code] = order.payKind == 2   ? std::pair{order.feeCard, kCard}
                                   : order.payKind == 3 ? std::pair{order.feeDeferred, kDeferred}
                                                        : std::pair{order.feeMileage, kMileage};
        if (const int failed = takeAmount(amountText, field, std::size(order.feeCard), code, message))
            return failed;
        part = leadingInteger(amountShown(amountText));
    }
    // What the other payment does not cover is cash. A fee of 20000 with 15000 deferred gives 5000
    // cash and turns kind 3 into 0; with all 20000 deferred the kind stays 3 and no cash is set.
    // For a cash order part is 0, so the whole fee goes to feeCash and the kind stays 1.
    if (feeValue - part > 0) {
        setFieldText(order.feeCash, decimalText(feeValue - part));
        if (order.payKind != 1)
            order.payKind = 0;
    }

    order.consignment = containsAny(fieldText(order.start.address), kConsignmentMarkers) ? 1 : 0;
    const std::u16string memo1 = readText(m_ws, control(DriverMemoField));
    if (!memo1.empty())
        setFieldText(order.memo1, trimmed(memo1));
    const std::u16string memo2 = readText(m_ws, control(SecondMemoField));
    if (!memo2.empty())
        setFieldText(order.memo2, trimmed(memo2));
    return result::kSuccess;
}

// Closes Icon's order windows, filled or not, looking up the main window itself when given none.
// Passes repeat until one closes nothing: two windows closed in the first pass lead to a second
// pass that finds none and ends.
void CCallPortIcon2013::CloseOrderWindows(Hwnd mainWindow)
{
    if (!mainWindow)
        mainWindow = FindMainWindow();
    if (!mainWindow)
        return;
    m_ws.setForegroundWindow(mainWindow);
    m_ws.setActiveWindow(mainWindow);
    for (bool closedAny = true; closedAny;) {
        closedAny = false;
        for (Hwnd popup : windowsFromEnabledPopup(m_ws, mainWindow)) {
            // The list was taken before the pass began, so closing one window may already have
            // destroyed a later entry.
            if (!m_ws.isWindow(popup) || !findDescendant(m_ws, popup, kButton, u"신규접수"))
                continue;
            const Hwnd dialog = findChild(m_ws, findChild(m_ws, popup, kDialogClass), kDialogClass);
            const Hwnd close = findDescendant(m_ws, dialog, kButton, u"닫기(X)");
            if (!close)
                continue;
            sendCommand(m_ws, dialog, close);
            m_ws.sleep(kPollMs);
            // A window that refuses to close must not keep the passes going for ever.
            closedAny = closedAny || !m_ws.isWindow(popup);
        }
    }
}

TAVLIN_REGISTER_PORT(ProgramType::Icon2013, CCallPortIcon2013);

} // namespace tavlin::bridge
