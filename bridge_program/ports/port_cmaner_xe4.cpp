/*
 * Reads and writes orders in the target's order window, finding controls by caption or by their
 * place among their siblings and working them with window messages. scanOrderWindows chooses a
 * window and sets four control roles, MapOrderControls derives the others from it, and the reading
 * and typing steps depend on those roles. A write opens an empty window, types and checks field by
 * field, reads the window back into the record and finally presses the button chosen by regType. A
 * read runs the same ReadOrderWindow on a window that is already filled. Once a write has its
 * window, failures go through fail, which closes it again.
 */
#include "ports/port_cmaner_xe4.h"

#include "ports/call_port_text.h"
#include "ports/port_text_rules.h"
#include "window_system/window_find.h"

#include <array>
#include <cstring>
#include <tuple>

namespace tavlin::bridge {

namespace {
constexpr int kNewOrderClicks = 3;
constexpr int kPhoneTestChars = 64; // the read's phone test takes at most 63 characters

constexpr std::u16string_view kMainClass = u"Tfrm_Main";
constexpr std::u16string_view kOrderClass = u"TFrm_JON01N";
constexpr std::u16string_view kButton = u"TcxButton";
constexpr std::u16string_view kLabel = u"TcxLabel";
constexpr std::u16string_view kMemo = u"TcxMemo";
constexpr std::u16string_view kBrowserClass = u"Internet Explorer_Server";
constexpr std::u16string_view kCallerCaption = u"발신☎";
constexpr std::u16string_view kMileageNotice = u"복합결제 마일리지 설정 값이 없습니다";

// Gathered completely before a role is set, so a window that fails one of the tests leaves the
// port's controls unchanged.
struct OrderWindowParts {
    Hwnd window;
    Hwnd registerButton;
    Hwnd closeButton;
    Hwnd phoneField;
};

// Tests one top-level window for an order window; `filled` wants a shown phone, else none.
std::optional<OrderWindowParts> orderWindowParts(WindowSystem &ws, Hwnd window, bool filled)
{
    if (ws.className(window) != kOrderClass)
        return std::nullopt;
    // A filled window may show 수정(F7) where a new one has 접수(F9). For a new order only the latter
    // is accepted.
    const Hwnd reg = findDescendantIf(ws, window, [&](Hwnd w) {
        return windowMatches(ws, w, kButton, u"접수(F9)") || (filled && windowMatches(ws, w, kButton, u"수정(F7)"));
    });
    const Hwnd close = findDescendant(ws, window, kButton, u"종료(F8)");
    const Hwnd caller = findChild(ws, window, kLabel, kCallerCaption);
    if (!reg || !close || !caller)
        return std::nullopt;
    // The phone field is reached by position: from the caller label to the next sibling, into its
    // first child, then one sibling on.
    const Hwnd phone = siblingStep(ws, firstChild(ws, siblingStep(ws, caller, 1)), 1);
    // One comparison covers both wishes. With filled true an empty phone is refused; with filled
    // false a phone that is present is refused, which keeps a write out of a window that already
    // holds an order.
    if (!phone || readText(ws, phone, kPhoneTestChars).empty() == filled)
        return std::nullopt;
    return OrderWindowParts{window, reg, close, phone};
}

std::u16string withoutBlanks(std::u16string_view text)
{
    return removeAll(text, u" ");
}

} // namespace

namespace cmaner_xe4 {

// The texts the payment field takes. Kind 1 has none because WriteOrder leaves the field alone for
// it; the empty result for other kinds makes WriteOrder refuse the order.
std::u16string_view paymentText(int payKind)
{
    switch (payKind) {
    case 0:
        return u"복합";
    case 3:
        return u"후불";
    case 4:
        return u"후불(마일)";
    default:
        return {};
    }
}

int payKindOf(std::u16string_view text)
{
    if (text == u"현금")
        return 1;
    if (text == u"후불(마일)")
        return 4;
    if (text == u"복합")
        return 0;
    // Every other text counts as 3, 후불 among them. For kinds 0, 3 and 4 this function gives back
    // the kind that paymentText was asked for.
    return 3;
}

} // namespace cmaner_xe4

using namespace cmaner_xe4;

Hwnd CCallPortCManerXE4::FindMainWindow()
{
    // The main window can carry either of two captions under the same class; this one is preferred
    // when both are found.
    if (const Hwnd main = findTopLevel(m_ws, kMainClass, u"콜마너 XE 4"))
        return main;
    return findTopLevel(m_ws, kMainClass, u"CALLMANER XE Ⅰ");
}

bool CCallPortCManerXE4::scanOrderWindows(bool filled)
{
    // The first window that passes is taken. If none does, the roles stay as they were.
    for (Hwnd w : findTopLevelWindows(m_ws, kOrderClass)) {
        if (const std::optional<OrderWindowParts> parts = orderWindowParts(m_ws, w, filled)) {
            control(OrderWindow) = parts->window;
            control(RegisterButton) = parts->registerButton;
            control(CloseButton) = parts->closeButton;
            control(PhoneField) = parts->phoneField;
            return true;
        }
    }
    return false;
}

int CCallPortCManerXE4::OpenNewOrder()
{
    if (!WaitMainWindow())
        return result::kNoMainWindow;
    m_ws.setForegroundWindow(m_mainWindow);
    m_ws.setActiveWindow(m_mainWindow);
    // The tab's caption is matched by a part of it, and the button is then searched inside that
    // tab only, so a button of the same caption elsewhere in the main window is not clicked.
    const Hwnd tab = findDescendantIf(m_ws, m_mainWindow, [&](Hwnd w) {
        return m_ws.className(w) == u"TcxTabSheet" && contains(m_ws.caption(w), u"접수-");
    });
    if (!tab)
        return kNoOrderTab;
    const Hwnd newOrder = findDescendant(m_ws, tab, kButton, u"접 수");
    if (!newOrder)
        return kNoNewOrderButton;
    // Success is judged by an empty order window being there, not by the click itself. Each of the
    // three clicks gets the full OrderWindowWait, so a failure takes three times that long.
    for (int click = 0; click < kNewOrderClicks; ++click) {
        ClickSend(newOrder, false);
        if (waitUntil(timing(Timing::OrderWindowWait), [&] { return scanOrderWindows(false); }))
            return result::kSuccess;
    }
    return result::kNoNewOrderWindow;
}

bool CCallPortCManerXE4::FindOrderWindow()
{
    // Looks for a window with a phone number in it; the first look comes after waitUntil's first
    // pause.
    return waitUntil(timing(Timing::OrderWindowWait), [&] { return scanOrderWindows(true); });
}

int CCallPortCManerXE4::MapOrderControls()
{
    // Needs the window that scanOrderWindows stored. Controls with a caption serve as anchors, and
    // a missing anchor has its own code so that a changed layout can be located. The fields
    // without a caption are counted from an anchor, so each step number holds only as long as the
    // target keeps its controls in this order.
    const Hwnd window = control(OrderWindow);
    if (!window)
        return result::kNoOpenOrderWindow;
    auto label = [&](std::u16string_view caption) { return findDescendant(m_ws, window, kLabel, caption); };
    auto step = [&](Hwnd from, int n) { return siblingStep(m_ws, from, n); };

    const Hwnd caller = findChild(m_ws, window, kLabel, kCallerCaption);
    const Hwnd combo = findChild(m_ws, step(caller, 1), u"TcxComboBox");
    if (!caller || !combo)
        return kNoCallerLabel;
    // Three fields sit around the combo box: the DID entry and its display behind it, the second
    // phone in front of it.
    control(DidEntry) = step(combo, 1);
    control(DidDisplay) = step(combo, 2);
    control(SecondPhoneField) = step(combo, -1);

    control(StartField) = nextOfClass(m_ws, label(u"출발"), kMemo);
    if (!control(StartField))
        return kNoStartLabel;
    control(DestinationField) = nextOfClass(m_ws, label(u"도착"), kMemo);
    if (!control(DestinationField))
        return kNoDestinationLabel;

    const Hwnd fee = label(u"수수료");
    if (!fee)
        return kNoFeeLabel;
    // The payment field stands just before the fee label, the fee field two places after it.
    control(PaymentField) = step(fee, -1);
    control(FeeField) = step(fee, 2);

    const Hwnd deferred = label(u"후불");
    if (!deferred)
        return kNoDeferredLabel;
    // Four amount fields precede this label, two places apart: deferred at -1, mileage at -3, card
    // at -5 and cash at -7.
    control(DeferredField) = step(deferred, -1);
    control(MileageField) = step(deferred, -3);
    control(CardField) = step(deferred, -5);
    control(CashField) = step(deferred, -7);

    const Hwnd consignment = label(u"탁송");
    if (!consignment)
        return kNoConsignmentLabel;
    // Here the label found is itself the control that gets clicked. The two via controls are
    // counted back from it.
    control(ConsignmentBox) = consignment;
    control(ViaSwitch) = step(consignment, -3);
    control(AddViaButton) = step(consignment, -11);

    const Hwnd memo1 = label(u"적요① ( 기사에게 보임 )");
    if (!memo1)
        return kNoMemoLabel;
    control(Memo1Field) = step(memo1, 5);
    const Hwnd savings = label(u"전체적립");
    if (!savings)
        return kNoMemoLabel;
    // The second memo lies inside another container: one step back from the label, into its first
    // child, then eight siblings on.
    control(Memo2Field) = step(firstChild(m_ws, step(savings, -1)), 8);

    if (!findChild(m_ws, window, kLabel, kCallerCaption))
        return kNoViaAnchor;
    // The via fields are counted from the first child of the control four places before the caller
    // label. Their numbers follow no regular step, so they cannot be computed from the via's
    // index.
    const Hwnd b = firstChild(m_ws, step(caller, -4));
    control(Via1Name) = step(b, 20);
    control(Via2Name) = step(b, 18);
    control(Via3Name) = step(b, 13);
    control(Via1Address) = step(b, 24);
    control(Via2Address) = step(b, 17);
    control(Via3Address) = step(b, 12);

    // Only the last step of a write uses this button and the next, but a read maps its controls
    // here as well and so also needs both to exist.
    control(HoldButton) = findDescendant(m_ws, window, kButton, u"대기(F10)");
    if (!control(HoldButton))
        return kNoHoldButton;
    control(InquiryButton) = findDescendant(m_ws, window, kButton, u"문의(F12)");
    if (!control(InquiryButton))
        return kNoInquiryButton;
    return result::kSuccess;
}

int CCallPortCManerXE4::fail(int code)
{
    // Presses the window's own close button and lets the base class wait until the window is gone.
    // The code comes back unchanged, so callers can write return fail(code).
    if (control(OrderWindow) && control(CloseButton))
        CloseOrderAfterFailure(control(OrderWindow),
                               [this] { postCommand(m_ws, control(OrderWindow), control(CloseButton)); });
    return code;
}

void CCallPortCManerXE4::DismissMileagePopup()
{
    // Other message boxes may have the same class and caption, so the text beside the 확인 button is
    // compared before anything is pressed. There is a single look without waiting; callers pause
    // beforehand to let the box appear.
    for (Hwnd box : findTopLevelWindows(m_ws, u"#32770", u"콜마너 XE 4")) {
        const Hwnd ok = findChild(m_ws, box, u"Button", u"확인");
        if (ok && contains(readText(m_ws, siblingStep(m_ws, ok, 1)), kMileageNotice)) {
            sendCommand(m_ws, box, ok);
            return;
        }
    }
}

// Callmaner picks the typed number from its drop-down list: Down, Enter, then leave.
void CCallPortCManerXE4::enterPicked(Hwnd field, std::u16string_view text)
{
    // The text has to be in the field before the keys arrive, and the focus messages frame them so
    // that the control handles entering and leaving.
    setText(m_ws, field, text);
    m_ws.send(field, WM_SETFOCUS, 0, 0);
    sendKey(m_ws, field, VK_DOWN);
    sendKey(m_ws, field, VK_RETURN);
    m_ws.send(field, WM_KILLFOCUS, 0, 0);
}

void CCallPortCManerXE4::typeVia(Hwnd field, std::u16string_view name)
{
    // Unlike typePlace, blanks are removed from the name and Enter is needed to take the result.
    // The pause between Space and Enter gives the lookup its time.
    setText(m_ws, field, withoutBlanks(name));
    m_ws.send(field, WM_SETFOCUS, 0, 0);
    sendKey(m_ws, field, VK_SPACE);
    pause(Timing::AfterAddress);
    sendKey(m_ws, field, VK_RETURN);
    m_ws.send(field, WM_KILLFOCUS, 0, 0);
    pause(Timing::BetweenSteps);
}

int CCallPortCManerXE4::typeAmount(Hwnd field, std::u16string_view amount, bool postEnter, int code,
                                   std::u16string &message)
{
    m_ws.send(field, WM_SETFOCUS, 0, 0);
    setText(m_ws, field, amount);
    // Enter in the mileage field can bring up a modal box. A sent key would wait for that box to
    // close, yet it is this same thread that closes it below, so the key is posted there.
    if (postEnter)
        postKey(m_ws, field, VK_RETURN);
    else
        sendKey(m_ws, field, VK_RETURN);
    pause(Timing::BetweenSteps);
    if (postEnter)
        DismissMileagePopup();
    // The field is read again to see what the target made of the amount. An empty field fails
    // without a message; a different amount is reported in message as it is shown. The wanted
    // amount is compared as given, so it must already be in the plain form amountShown produces.
    const std::u16string shown = readText(m_ws, field);
    if (shown.empty())
        return fail(code);
    if (amountShown(shown) != amount) {
        message = shown;
        return fail(code);
    }
    return result::kSuccess;
}

int CCallPortCManerXE4::WriteOrder(OleModule ole, std::u16string_view getScript, std::u16string_view,
                                   CallPortOrder &order, std::int32_t hasDid, std::u16string &message,
                                   std::int32_t regType)
{
    // Forgets the handles of an earlier run, so that fail cannot close a window this write did not
    // open. If OpenNewOrder fails, no window is stored and the code is returned directly.
    clearControls();
    if (const int code = OpenNewOrder(); code != result::kSuccess)
        return code;
    // From here on an order window is open, so every failure has to leave through fail.
    if (const int code = MapOrderControls(); code != result::kSuccess)
        return fail(code);

    const std::u16string did = fieldText(order.did);
    enterPicked(control(DidEntry), did);
    pause(Timing::BetweenSteps);
    // The DID is typed in any case, but the display is checked only when the caller says there is
    // one.
    if (hasDid) {
        const std::u16string shown = readText(m_ws, control(DidDisplay));
        if (!showsNumber(shown, did)) {
            message = u"src: " + did + u", get: " + shown;
            return fail(kDid);
        }
    }

    const std::u16string phone = fieldText(order.customerPhone);
    enterPicked(control(PhoneField), phone);
    pause(Timing::BetweenSteps);
    const std::u16string phoneShown = readText(m_ws, control(PhoneField));
    // The check asks whether the number is shown instead of comparing texts, and on failure
    // message gives both sides.
    if (!showsNumber(phoneShown, phone)) {
        message = u"src: " + phone + u", get: " + phoneShown;
        return fail(kPhone);
    }

    // Callmaner has no card payment; a combined payment with a card part cannot go in whole.
    const int payKind = order.payKind;
    if (payKind == 2 || (payKind == 0 && positiveAmount(fieldText(order.feeCard))))
        return fail(kPaymentNotWritable);
    // Kind 1 keeps what the new window shows. For the others the field must afterwards read
    // exactly the text that was set.
    if (payKind != 1) {
        const std::u16string_view text = paymentText(payKind);
        if (text.empty())
            return fail(kPaymentNotWritable);
        setText(m_ws, control(PaymentField), text);
        pause(Timing::BetweenSteps);
        if (readText(m_ws, control(PaymentField)) != text)
            return fail(kPayment);
    }

    // The place is looked up when Space is pressed and the field is left.
    auto typePlace = [&](Hwnd field, const CallPortPlace &place) {
        setText(m_ws, field, fieldText(place.name));
        m_ws.send(field, WM_SETFOCUS, 0, 0);
        sendKey(m_ws, field, VK_SPACE);
        m_ws.send(field, WM_KILLFOCUS, 0, 0);
        pause(Timing::AfterAddress);
        // Shows only that the field still holds some text, not which place the target found.
        return textLength(m_ws, field) > 0;
    };
    if (!typePlace(control(StartField), order.start))
        return fail(kStartNotTaken);

    // The nesting means that vias count from the first without gaps: via 2 is entered only when
    // via 1 has an address, and via 3 only after via 2. The address decides whether a via exists,
    // but it is the name that gets typed.
    if (!fieldText(order.via1.address).empty()) {
        // The switch is clicked once for all vias, the add button once for each of them.
        m_ws.send(control(ViaSwitch), WM_LBUTTONDOWN, 0, makeLParam(10, 5));
        m_ws.send(control(ViaSwitch), WM_LBUTTONUP, 0, 0);
        pause(Timing::BetweenSteps);
        ClickSend(control(AddViaButton), false);
        pause(Timing::BetweenSteps);
        typeVia(control(Via1Name), fieldText(order.via1.name));
        if (!fieldText(order.via2.address).empty()) {
            ClickSend(control(AddViaButton), false);
            pause(Timing::BetweenSteps);
            typeVia(control(Via2Name), fieldText(order.via2.name));
            if (!fieldText(order.via3.address).empty()) {
                ClickSend(control(AddViaButton), false);
                pause(Timing::BetweenSteps);
                typeVia(control(Via3Name), fieldText(order.via3.name));
            }
        }
    }

    if (!typePlace(control(DestinationField), order.destination))
        return fail(kDestinationNotTaken);
    pause(Timing::BetweenSteps);

    const std::u16string fee = fieldText(order.fee);
    m_ws.send(control(FeeField), WM_SETFOCUS, 0, 0);
    setText(m_ws, control(FeeField), fee);
    sendKey(m_ws, control(FeeField), VK_RETURN);
    pause(Timing::BetweenSteps);
    // Unlike the partial amounts below, the fee is entered for every payment kind, and a field
    // that shows nothing afterwards ends the write.
    const std::u16string feeShown = readText(m_ws, control(FeeField));
    if (feeShown.empty())
        return fail(kFee);
    if (amountShown(feeShown) != fee) {
        message = feeShown;
        return fail(kFee);
    }

    // Remembered because the consignment step further down has to act differently after a mileage
    // entry. Partial amounts are typed for the combined kind 0 only, and only when above 0.
    const bool mileagePart = payKind == 0 && positiveAmount(fieldText(order.feeMileage));
    if (mileagePart) {
        // Testing the code as a condition relies on result::kSuccess being 0.
        if (const int code = typeAmount(control(MileageField), fieldText(order.feeMileage), true, kMileage, message))
            return code;
    }
    if (payKind == 0 && positiveAmount(fieldText(order.feeDeferred))) {
        if (const int code =
                typeAmount(control(DeferredField), fieldText(order.feeDeferred), false, kDeferred, message))
            return code;
    }

    const std::u16string second = trimmed(fieldText(order.secondPhone));
    if (!second.empty()) {
        setText(m_ws, control(SecondPhoneField), second);
        pause(Timing::BetweenSteps);
        // Compared exactly, so a number the target reformats is treated as not taken.
        if (readText(m_ws, control(SecondPhoneField)) != second)
            return fail(kSecondPhone);
    }

    if (order.consignment) {
        const Hwnd box = control(ConsignmentBox);
        // Leaving the mileage field may bring Callmaner's mileage box up again: a sent focus
        // would wait on it.
        if (mileagePart) {
            m_ws.post(box, WM_SETFOCUS, 0, 0);
            pause(Timing::BetweenSteps);
            // The box has to be gone before the sent mouse messages below, which would otherwise
            // wait on it.
            DismissMileagePopup();
        } else {
            m_ws.send(box, WM_SETFOCUS, 0, 0);
        }
        m_ws.send(box, WM_LBUTTONDOWN, 0, makeLParam(10, 5));
        m_ws.send(box, WM_LBUTTONUP, 0, 0);
        pause(Timing::BetweenSteps);
        // This notice is optional; when it does not appear the write simply goes on. Its close
        // button is searched in the label's parent.
        const Hwnd notice = findDescendant(m_ws, control(OrderWindow), kLabel, u"[탁송 중 차량변경 건 주의사항]");
        if (const Hwnd close = findChild(m_ws, m_ws.parentWindow(notice), kButton, u"닫    기"); notice && close)
            ClickSend(close, false);
    }

    const std::u16string memo1 = trimmed(fieldText(order.memo1));
    if (!memo1.empty()) {
        // The field may already hold text from the target, so the memo is combined with it and
        // nothing is written when memoJoined gives no text. The second memo, in contrast, replaces
        // what is there.
        if (const auto joined = memoJoined(readText(m_ws, control(Memo1Field)), memo1)) {
            setText(m_ws, control(Memo1Field), *joined);
            pause(Timing::BetweenSteps);
        }
    }
    const std::u16string memo2 = trimmed(fieldText(order.memo2));
    if (!memo2.empty()) {
        setText(m_ws, control(Memo2Field), memo2);
        pause(Timing::BetweenSteps);
    }

    // The record is emptied and filled again from the window, so the caller receives what the
    // target shows and not what was asked for. Everything the write needs from order must
    // therefore be used before this line. The code of the read-back is not used, so it does not
    // influence the final button.
    std::memset(&order, 0, sizeof order);
    ReadOrderWindow(ole, getScript, order, message);

    // Any other regType leaves the filled window open and still reports success.
    if (regType < 1 || regType > 4)
        return result::kSuccess;
    const Hwnd finalButton = finalActionButton(regType, control(CloseButton), control(RegisterButton),
                                               control(HoldButton), control(InquiryButton));
    // When finalActionButton yields no button, the window is closed through its close button.
    postCommand(m_ws, control(OrderWindow), finalButton ? finalButton : control(CloseButton));
    return result::kSuccess;
}

int CCallPortCManerXE4::ReadOrder(OleModule ole, std::u16string_view getScript, CallPortOrder &order,
                                  std::u16string &message)
{
    if (!WaitMainWindow())
        return result::kNoMainWindow;
    m_ws.setForegroundWindow(m_mainWindow);
    m_ws.setActiveWindow(m_mainWindow);
    // Old handles are dropped before the search. A failure below returns its code without fail,
    // because the window was open before the read and is not the port's to close.
    clearControls();
    if (!FindOrderWindow())
        return result::kNoOpenOrderWindow;
    if (const int code = MapOrderControls(); code != result::kSuccess)
        return code;
    return ReadOrderWindow(ole, getScript, order, message);
}

bool CCallPortCManerXE4::waitForMap(std::u16string_view className, std::u16string_view caption, Hwnd &map,
                                    Hwnd &browser)
{
    // A map window counts only once it contains its browser control, which may be created later
    // than the window. Both handles are set together, and neither when the time runs out.
    return waitUntil(timing(Timing::MapWindowWait), [&] {
        for (Hwnd w : findTopLevelWindows(m_ws, className, caption)) {
            if (const Hwnd b = findDescendant(m_ws, w, kBrowserClass)) {
                map = w;
                browser = b;
                return true;
            }
        }
        return false;
    });
}

int CCallPortCManerXE4::ReadMapPosition(OleModule ole, std::u16string_view getScript, bool start,
                                        CallPortPlace &place)
{
    const Hwnd field = control(start ? StartField : DestinationField);
    // The map buttons are found from different labels: the one for the start follows its label,
    // the one for the destination precedes it.
    const Hwnd label = findChild(m_ws, m_ws.parentWindow(field), kLabel, start ? u"콜無" : u"도착");
    const Hwnd button = siblingStep(m_ws, label, start ? 1 : -1);
    // The class test guards the counted step, so that no other control is clicked if the layout
    // differs.
    if (!label || !button || m_ws.className(button) != u"TAdvGlowButton")
        return kNoMapButton;
    ClickSend(button, false);

    Hwnd map;
    Hwnd browser;
    if (!waitForMap(u"TFrm_JON31", u"상담 지도", map, browser))
        return kNoMapWindow;
    std::unique_ptr<BrowserDocument> document;
    if (const int code = GetHtmlDocument(ole, map, browser, document); code != result::kSuccess)
        return code;
    const int code = RunScript(document.get(), getScript, ScriptKind::Get, place);
    // Closed only after the position has been read, the way the title bar's close box does it.
    if (code == result::kSuccess)
        m_ws.send(map, WM_SYSCOMMAND, SC_CLOSE, 0);
    return code;
}

int CCallPortCManerXE4::ReadViaPosition(OleModule ole, Hwnd viaNameField, CallPortPlace &place)
{
    // The field is clicked at the same kind of point as in ClickSend, but without the BM_SETSTATE
    // messages. Space then opens the via map.
    const Point point = m_ws.screenToClient(viaNameField, clickPointIn(m_ws.windowInfo(viaNameField).client));
    m_ws.send(viaNameField, WM_SETFOCUS, 0, 0);
    m_ws.send(viaNameField, WM_LBUTTONDOWN, MK_LBUTTON, makeLParam(point.x, point.y));
    m_ws.send(viaNameField, WM_LBUTTONUP, 0, makeLParam(point.x, point.y));
    sendKey(m_ws, viaNameField, VK_SPACE);

    Hwnd map;
    Hwnd browser;
    if (!waitForMap(u"TFrm_JON30", u"cal", map, browser))
        return kNoMapWindow;
    std::unique_ptr<BrowserDocument> document;
    if (const int code = GetHtmlDocument(ole, map, browser, document); code != result::kSuccess)
        return code;
    // The via map has its own script, and its answer may carry labels such as "lat:37.5", which
    // the last argument has removed.
    const int code = RunScript(document.get(), kViaScript, ScriptKind::Get, place, std::nullopt, true);
    if (code != result::kSuccess)
        return code;
    // The via map's own close button.
    ClickSend(siblingStep(m_ws, firstChild(m_ws, siblingStep(m_ws, firstChild(m_ws, map), 2)), 5), false);
    return result::kSuccess;
}

int CCallPortCManerXE4::ReadOrderWindow(OleModule ole, std::u16string_view getScript, CallPortOrder &order,
                                        std::u16string &message)
{
    // The record is filled from top to bottom, and the first required field that fails ends the
    // reading. What was stored until then stays in order.
    order.programType = static_cast<std::int32_t>(ProgramType::CManerXE4);
    order.oleAccess = ole ? 1 : 0;

    // DID display: a label, then the number in square brackets.
    const std::u16string didShown = readText(m_ws, control(DidDisplay));
    if (didShown.empty())
        return kDid;
    const std::optional<DidParts> did = splitDid(didShown, u'[', u']');
    if (!did) {
        // Hands the caller the text that could not be split into label and number.
        message = didShown;
        return kDid;
    }
    setFieldText(order.didLabel, did->label);
    setFieldText(order.did, did->number);

    const std::u16string phone = readText(m_ws, control(PhoneField));
    if (phone.empty())
        return kPhone;
    // Phones are stored without dashes. An empty second phone is no error, unlike an empty first
    // one.
    setFieldText(order.customerPhone, noDashes(trimmed(phone)));
    setFieldText(order.secondPhone, noDashes(trimmed(readText(m_ws, control(SecondPhoneField)))));

    if (!takePlaceText(readText(m_ws, control(StartField)), order.start))
        return kStartEmpty;
    if (!takePlaceText(readText(m_ws, control(DestinationField)), order.destination))
        return kDestinationEmpty;

    const std::array<CallPortPlace *, 3> vias{&order.via1, &order.via2, &order.via3};
    const std::array<Hwnd, 3> viaNames{control(Via1Name), control(Via2Name), control(Via3Name)};
    // The start address tells whether the order has vias, so the start field must have been taken
    // over before this test.
    const bool hasVias = containsAny(fieldText(order.start.address), kViaMarkers);
    if (hasVias) {
        // AddressMerge is passed along so that a via's name can be completed with the last word of
        // its address.
        readVias(m_ws,
                 {{{viaNames[0], control(Via1Address)}, {viaNames[1], control(Via2Address)},
                   {viaNames[2], control(Via3Address)}}},
                 vias, AddressMerge);
    }

    if (const int code = ReadMapPosition(ole, getScript, true, order.start); code != result::kSuccess)
        return code;
    if (const int code = ReadMapPosition(ole, getScript, false, order.destination); code != result::kSuccess)
        return code;
    if (hasVias) {
        // A via position that cannot be read leaves the via without one; the order still counts.
        for (std::size_t i = 0; i < vias.size(); ++i) {
            // The first via without an address or a readable position ends the loop, so after a
            // failure at via 2 via 3 is not tried.
            if (fieldText(vias[i]->address).empty() || ReadViaPosition(ole, viaNames[i], *vias[i]) != 0)
                break;
        }
    }

    const std::u16string payment = readText(m_ws, control(PaymentField));
    if (payment.empty())
        return kPayment;
    // Must be known before the amounts are finished, since the switch below depends on it.
    order.payKind = payKindOf(payment);

    const std::u16string feeShown = readText(m_ws, control(FeeField));
    if (feeShown.empty())
        return kFee;
    if (const int code = takeAmount(feeShown, order.fee, std::size(order.fee), kFee, message))
        return code;
    const std::u16string fee = fieldText(order.fee);

    // Each entry joins a control, its place in the record and the code for a failure. The pointer
    // has lost the array's length, so feeCash's size is used for all four, and these arrays must
    // not be shorter than that.
    const std::array<std::tuple<Role, char16_t *, int>, 4> parts{{{CashField, order.feeCash, kCash},
                                                                  {DeferredField, order.feeDeferred, kDeferred},
                                                                  {MileageField, order.feeMileage, kMileage},
                                                                  {CardField, order.feeCard, kCard}}};
    for (const auto &[field, out, code] : parts) {
        const std::u16string shown = readText(m_ws, control(field));
        // An empty amount field is skipped and leaves its part of the record unchanged.
        if (!shown.empty())
            if (const int failed = takeAmount(shown, out, std::size(order.feeCash), code, message))
                return failed;
    }
    // With a single kind of payment the whole fee belongs to one part, whatever the fields showed.
    // A fee of 15000 with kind 3 gives cash 0, deferred 15000 and mileage 0. The combined kind 0
    // keeps the amounts read above, and the card amount is not changed for any kind.
    switch (order.payKind) {
    case 1:
        setFieldText(order.feeCash, fee);
        setFieldText(order.feeDeferred, u"0");
        setFieldText(order.feeMileage, u"0");
        break;
    case 3:
        setFieldText(order.feeCash, u"0");
        setFieldText(order.feeDeferred, fee);
        setFieldText(order.feeMileage, u"0");
        break;
    case 4:
        setFieldText(order.feeCash, u"0");
        setFieldText(order.feeDeferred, u"0");
        setFieldText(order.feeMileage, fee);
        break;
    default:
        break;
    }

    // Derived from markers in the start address; the consignment control itself is not asked.
    order.consignment = containsAny(fieldText(order.start.address), kConsignmentMarkers) ? 1 : 0;
    const std::u16string memo1 = readText(m_ws, control(Memo1Field));
    if (!memo1.empty())
        setFieldText(order.memo1, trimmed(memo1));
    const std::u16string memo2 = readText(m_ws, control(Memo2Field));
    if (!memo2.empty())
        setFieldText(order.memo2, trimmed(memo2));
    return result::kSuccess;
}

void CCallPortCManerXE4::CloseOrderWindows(Hwnd)
{
    // The main window argument is not needed, as order windows are top-level. Only a window with
    // both buttons is closed, so one without 접수(F9) stays open.
    for (Hwnd w : findTopLevelWindows(m_ws, kOrderClass)) {
        const Hwnd reg = findDescendant(m_ws, w, kButton, u"접수(F9)");
        const Hwnd close = findDescendant(m_ws, w, kButton, u"종료(F8)");
        if (reg && close)
            postCommand(m_ws, w, close);
    }
}

// Runs during static initialisation and makes this class available to makePort under its program
// type.
TAVLIN_REGISTER_PORT(ProgramType::CManerXE4, CCallPortCManerXE4);

} // namespace tavlin::bridge
