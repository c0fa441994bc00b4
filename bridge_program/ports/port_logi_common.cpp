/*
 * Drives the order windows of the Logi programs through window messages; the variant supplies
 * class names, captions and switches where those programs differ. Writing opens a new order
 * window, maps its controls into roles, types the fields, places start and destination on the map,
 * reads the window back into the order, then does the requested final action. Reading takes an
 * already open window through the same mapping and the same read step. The helpers find their
 * fields through the mapped roles, so roles are cleared first and mapped before any field is
 * touched.
 */
#include "ports/port_logi_common.h"

#include "ports/call_port_text.h"
#include "ports/logi_texts.h"

#include <cstring>

namespace tavlin::bridge {

namespace {

// Order phone fields hold digits without separators: "12-34" comes out as "1234". Characters other
// than the dash are kept, so callers trim blanks first.
std::u16string WithoutDashes(std::u16string_view text)
{
    std::u16string out;
    for (char16_t c : text)
        if (c != u'-')
            out.push_back(c);
    return out;
}

// Builds the failure message for a number the window did not echo: expected "12" against shown
// "13" gives "src: 12, get: 13".
std::u16string SrcGet(std::u16string_view src, std::u16string_view got)
{
    return u"src: " + std::u16string(src) + u", get: " + std::u16string(got);
}

// Clears the order to read back into, keeping the library's reserved bytes.
void ClearOrderKeepingReserved(CallPortOrder &order)
{
    // The memset below wipes the whole struct, so the reserved bytes are saved first and put back
    // after. This holds only while CallPortOrder stays plain data without owning members.
    std::uint8_t reserved[sizeof order.reserved];
    std::memcpy(reserved, order.reserved, sizeof reserved);
    std::memset(&order, 0, sizeof order);
    std::memcpy(order.reserved, reserved, sizeof reserved);
}

} // namespace

// Finds the first descendant of the class whose caption is exactly one of two texts. Reading an
// open order needs this, because its main button may carry either the register or the modify
// caption.
Hwnd FindDescendant(WindowSystem &ws, Hwnd parent, std::u16string_view className, std::u16string_view caption,
                    std::u16string_view otherCaption)
{
    return findDescendantIf(ws, parent, [&](Hwnd w) {
        if (ws.className(w) != className)
            return false;
        const std::u16string text = ws.caption(w);
        return text == caption || text == otherCaption;
    });
}

CCallPortLogi::CCallPortLogi(WindowSystem &ws, const SpeedTimings *timings, const LogiVariant &variant)
    : CCallPort(ws, timings)
    , m_variant(variant)
{
}

Hwnd CCallPortLogi::FindMainWindow()
{
    return findTopLevel(m_ws, m_variant.mainClass);
}

// The command goes to the button's direct parent, which need not be the top-level window, so it
// also reaches the right handler for buttons inside nested panes.
void CCallPortLogi::ClickDialogButton(Hwnd button)
{
    sendCommand(m_ws, m_ws.parentWindow(button), button);
}

// Identifies a popup by a notice control among its children, since a title alone can be shared by
// several dialogs. A dialog with the notice but without the wanted button is passed over and the
// search goes on; a null handle means no match at this moment, so callers that expect a popup poll
// this.
Hwnd CCallPortLogi::FindPopupButton(std::u16string_view title, std::u16string_view noticeClass,
                                    std::u16string_view notice, std::u16string_view button)
{
    // An empty title is turned into a default Caption, not into a Caption holding empty text.
    const Caption wantedTitle = title.empty() ? Caption{} : Caption{title};
    for (Hwnd dialog : findTopLevelWindows(m_ws, logi::kDialogClass, wantedTitle)) {
        if (!findChild(m_ws, dialog, noticeClass, notice))
            continue;
        if (const Hwnd b = findChild(m_ws, dialog, logi::kButton, button))
            return b;
    }
    return {};
}

// Typing. Two things the plain recipe gets wrong are settled here: the click that focuses the
// field moves the caret to where it lands, so the caret is put at the end after that click
// (else an appended memo lands inside the old text); and the field is cleared by a sent
// message, because a posted Delete can be overtaken by the sent click and characters.
void CCallPortLogi::LogiTypeText(Hwnd field, std::u16string_view text, bool click, bool append)
{
    // This extra button press is optional, but the ClickSend below happens either way, so a false
    // flag does not mean that the field gets no click at all.
    if (click) {
        m_ws.send(field, WM_LBUTTONDOWN, 0, 0);
        m_ws.send(field, WM_LBUTTONUP, 0, 0);
    }
    pause(Timing::PerCharacter);
    ClickSend(field, false);
    pause(Timing::BetweenSteps);
    if (append) {
        const auto length = static_cast<WParam>(textLength(m_ws, field));
        // Equal start and end make an empty selection, which is just a caret: with 12 characters
        // in the field, 12 and 12 put it behind the last one and nothing is overwritten.
        m_ws.send(field, EM_SETSEL, length, static_cast<LParam>(length));
    } else {
        ClearEdit(field);
    }
    for (char16_t c : text) {
        // Sent characters are handled before the call returns, so they arrive in order, and all of
        // them are in the field before the Tab below is posted.
        m_ws.send(field, WM_CHAR, c, 0);
        pause(Timing::PerCharacter);
    }
    pause(Timing::PerCharacter);
    m_ws.post(field, WM_KEYDOWN, VK_TAB, 0);
    pause(Timing::PerCharacter);
    m_ws.post(field, WM_KEYUP, VK_TAB, 0);
}

// Waits for the map dialog, then collects its two buttons and its browser window. The result code
// tells which part was not found first; the handles after that part stay null because the struct
// is reset at the start.
int CCallPortLogi::FindLogiMapWindow(LogiMapWindow &map)
{
    map = {};
    const int limit = timing(Timing::MapWindowWait);
    waitUntil(limit, [&] {
        map.dialog = findTopLevel(m_ws, logi::kDialogClass, logi::kMapTitle);
        return bool(map.dialog);
    });
    if (!map.dialog)
        return result::kNoMapDialog;
    map.startHereButton = findChild(m_ws, map.dialog, logi::kButton, logi::kStartHere);
    if (!map.startHereButton)
        return result::kNoStartHereButton;
    map.destHereButton = findChild(m_ws, map.dialog, logi::kButton, logi::kDestHere);
    if (!map.destHereButton)
        return result::kNoDestHereButton;
    // With a wait of zero or less the browser is not looked for, and the call ends with the
    // no-browser code even though the dialog and buttons were found.
    if (limit <= 0)
        return result::kNoMapBrowser;
    auto findBrowser = [&] {
        map.browserWindow = findDescendant(m_ws, map.dialog, logi::kBrowserClass);
        return bool(map.browserWindow);
    };
    // The browser window can appear later than its dialog, so it gets a wait of its own after one
    // immediate look.
    if (!findBrowser() && !waitUntil(limit, findBrowser))
        return result::kNoMapBrowser;
    return result::kSuccess;
}

// Takes the positions from the query of the map page's address instead of running a script. A page
// without such a query leaves the places untouched; with any other parse result the values that
// were found are copied and the code is passed on.
int CCallPortLogi::ReadLogiMapPositions(OleModule ole, Hwnd dialog, Hwnd browser, CallPortPlace &start,
                                        CallPortPlace &destination, CallPortPlace &via1, CallPortPlace &via2,
                                        CallPortPlace &via3)
{
    std::unique_ptr<BrowserDocument> document;
    if (const int code = GetHtmlDocument(ole, dialog, browser, document); code != result::kSuccess)
        return code;
    // The page counts as ready only if the document exists and its eval lookup does not report a
    // missing parent window.
    if (!document || document->findEval() == result::kNoParentWindow)
        return result::kNoParentWindow;
    const std::optional<std::u16string> url = document->url();
    if (!url)
        return result::kNoMapUrl;

    LogiMapValues values;
    const int code = ParseLogiMapQuery(*url, values);
    if (code == result::kNoMapQuery)
        return code;
    // The values come in pairs in this order of places, the first of a pair going to coord2 and
    // the second to coord1. For the destination (i = 1), values[2] goes to coord2 and values[3] to
    // coord1. A missing value leaves that coordinate as it was.
    CallPortPlace *places[] = {&start, &destination, &via1, &via2, &via3};
    for (std::size_t i = 0; i < std::size(places); ++i) {
        if (const auto &x = values[2 * i])
            places[i]->coord2 = *x;
        if (const auto &y = values[2 * i + 1])
            places[i]->coord1 = *y;
    }
    return code;
}

// Moves the map to the place by script, presses the matching "here" button so the dialog takes
// that position, then triggers the position control through its own parent. The pauses give the
// page and the order window time to follow. The address is typed last and replaces what the place
// field held until then.
int CCallPortLogi::SetLogiMapPosition(OleModule ole, std::u16string_view setScript, CallPortPlace &place,
                                      Hwnd dialog, Hwnd browser, Hwnd hereButton, Hwnd placeField,
                                      Hwnd positionControl)
{
    std::unique_ptr<BrowserDocument> document;
    if (const int code = GetHtmlDocument(ole, dialog, browser, document); code != result::kSuccess)
        return code;
    // Logi's script buffer holds 255 characters; a longer script is not run at all.
    const std::optional<std::u16string> filled = formatSetScript(setScript, place.coord1, place.coord2);
    // The filled script is built here only to check its length; RunScript gets the unfilled script
    // and the place. A script of exactly the limit still runs.
    if (!filled || filled->size() > logi::kSetScriptLimit)
        return result::kSetScriptFailed;
    if (const int code = RunScript(document.get(), setScript, ScriptKind::Set, place); code != result::kSuccess)
        return code;

    pause(Timing::AfterSetPosition);
    ClickDialogButton(hereButton);
    pause(Timing::BetweenSteps);
    const Hwnd controlParent = m_ws.parentWindow(positionControl);
    for (int i = 0; i < 2; ++i) {
        sendCommand(m_ws, controlParent, positionControl);
        pause(Timing::BetweenSteps);
    }
    LogiTypeText(placeField, fieldText(place.address), true, false);
    return result::kSuccess;
}

// A null window or button is taken from the mapped roles, and if either is still null nothing
// happens. With confirm set, it waits for the close question and answers yes; if the question does
// not show up in time, the call returns without reporting that.
void CCallPortLogi::CancelOrderWindow(bool confirm, Hwnd window, Hwnd button)
{
    if (!window)
        window = role(kOrderWindow);
    if (!button)
        button = role(kCancelButton);
    if (!window || !button)
        return;
    ClickCancelButton(window, button);
    if (!confirm)
        return;
    waitUntil(timing(Timing::CloseConfirmWait), [&] {
        const Hwnd yes = FindPopupButton(logi::kCloseTitle, logi::kStatic, logi::kCloseQuestion, logi::kYes);
        if (yes)
            ClickDialogButton(yes);
        return bool(yes);
    });
}

void CCallPortLogi::CancelAfterFailure(bool confirm)
{
    // Without a mapped cancel button there is nothing to press, so a failure before that point of
    // the mapping leaves the window alone.
    if (role(kCancelButton))
        CloseOrderAfterFailure(role(kOrderWindow), [this, confirm] { CancelOrderWindow(confirm); });
}

// Tries the windows starting from the main window's enabled popup and stops at the first one the
// Take method accepts. A matching button alone is not enough: when the Take method refuses the
// window, the walk continues with the next.
bool CCallPortLogi::WalkForOrder(bool forRead)
{
    for (Hwnd window : windowsFromEnabledPopup(m_ws, m_mainWindow)) {
        const Hwnd button = forRead ? FindDescendant(m_ws, window, logi::kButton, logi::kRegisterCaption,
                                                     logi::kModifyCaption)
                                    : findDescendant(m_ws, window, logi::kButton, logi::kRegisterCaption);
        if (!button)
            continue;
        if (forRead ? TakeOrderToRead(window, button) : TakeNewOrderWindow(window, button))
            return true;
    }
    return false;
}

// Goes down from the main window through the MDI client, the reception view and the main list to
// the new-order button. Each level has its own result code, so a failure shows where the search
// stopped.
int CCallPortLogi::OpenNewOrder()
{
    if (!WaitMainWindow())
        return result::kNoMainWindow;
    m_ws.setForegroundWindow(m_mainWindow);
    m_ws.setActiveWindow(m_mainWindow);
    const Hwnd mdi = findDescendant(m_ws, m_mainWindow, u"MDIClient");
    if (!mdi)
        return result::kNoMdiClient;
    const Hwnd view = findDescendant(m_ws, mdi, m_variant.viewClass, u"접수");
    if (!view)
        return result::kNoReceptionView;
    const Hwnd list = findDescendant(m_ws, view, logi::kDialogClass, u"메인리스트");
    if (!list)
        return result::kNoMainList;
    const Hwnd newOrder = findDescendant(m_ws, list, logi::kButton, m_variant.newOrderCaption);
    if (!newOrder)
        return result::kNoNewOrderButton;

    // The operator's cursor position is saved before the clicks and put back on both ways out of
    // the loop. Each of the up to three clicks gets a full order window wait, so a missing window
    // costs three of those waits.
    const Point cursor = m_ws.cursorPos();
    for (int attempt = 0; attempt < 3; ++attempt) {
        ClickSend(newOrder, true);
        if (waitUntil(timing(Timing::OrderWindowWait), [&] { return WalkForOrder(false); })) {
            m_ws.setCursorPos(cursor);
            return result::kSuccess;
        }
    }
    m_ws.setCursorPos(cursor);
    return result::kNoNewOrderWindow;
}

// The script argument is unused because positions are read from the map page's address. Old roles
// are cleared before the walk so that handles of an earlier order window cannot be mistaken for
// this one's.
int CCallPortLogi::ReadOrder(OleModule ole, std::u16string_view, CallPortOrder &order, std::u16string &message)
{
    if (!WaitMainWindow())
        return result::kNoMainWindow;
    m_ws.setForegroundWindow(m_mainWindow);
    m_ws.setActiveWindow(m_mainWindow);
    clearControls();
    if (!waitUntil(timing(Timing::OrderWindowWait), [&] { return WalkForOrder(true); }))
        return result::kNoOpenOrderWindow;
    if (const int code = MapOrderControls(message); code != result::kSuccess)
        return code;
    return ReadOrderWindow(ole, order, message);
}

// Copies the mapped window into the order field by field and stops at the first required value
// that is missing or not understood. What was read before that stays in the order, and for text
// that could not be understood the message carries the raw text.
int CCallPortLogi::ReadOrderWindow(OleModule ole, CallPortOrder &order, std::u16string &message)
{
    order.programType = static_cast<std::int32_t>(m_variant.programType);
    order.oleAccess = ole ? 1 : 0;

    std::u16string text;
    if (ReadMultiLineEdit(role(kDidDisplay), text) <= 0)
        return result::kDid;
    const std::optional<LogiDid> did = ParseLogiDidDisplay(text);
    if (!did) {
        message = text;
        return result::kDidText;
    }
    setFieldText(order.did, did->did);
    setFieldText(order.didLabel, did->label);

    if (ReadMultiLineEdit(role(kPhoneDisplay), text) <= 0)
        return result::kPhone;
    setFieldText(order.customerPhone, WithoutDashes(trimmed(text)));
    setFieldText(order.secondPhone, WithoutDashes(trimmed(readText(m_ws, role(kSecondPhoneField)))));

    text = readText(m_ws, role(kStartField));
    if (text.empty())
        return result::kStartEmpty;
    setFieldText(order.start.address, trimmed(text));
    // The name is extracted from the text as the field shows it, while the address stored above is
    // trimmed.
    ExtractPlaceName(text, order.start);
    text = readText(m_ws, role(kDestField));
    if (text.empty())
        return result::kDestEmpty;
    setFieldText(order.destination.address, trimmed(text));
    ExtractPlaceName(text, order.destination);

    CallPortPlace *vias[] = {&order.via1, &order.via2, &order.via3};
    const LogiRole viaRoles[] = {kVia1Field, kVia2Field, kVia3Field};
    for (std::size_t i = 0; i < std::size(vias); ++i) {
        const std::u16string via = trimmed(readText(m_ws, role(viaRoles[i])));
        // Via fields are taken as filled from the first on, so the first empty one ends the list;
        // a text in the third field behind an empty second is not read.
        if (via.empty())
            break;
        setFieldText(vias[i]->name, via);
        setFieldText(vias[i]->address, via);
    }

    // The map has to be opened even for reading, because the coordinates are taken from its page.
    // It is hidden while it is being read and closed afterwards.
    OpenMap();
    LogiMapWindow map;
    if (const int code = FindLogiMapWindow(map); code != result::kSuccess)
        return code;
    m_ws.showWindow(map.dialog, SW_HIDE);
    if (const int code = ReadLogiMapPositions(ole, map.dialog, map.browserWindow, order.start, order.destination,
                                              order.via1, order.via2, order.via3);
        code != result::kSuccess)
        return code;
    m_ws.send(map.dialog, WM_SYSCOMMAND, SC_CLOSE, 0);

    text = readText(m_ws, role(kPayCombo));
    if (text.empty())
        return result::kPayCombo;
    // The combo yields only cash (1) or deferred (3) here; another caption ends the read with that
    // caption as the message.
    if (text == logi::kCash) {
        order.payKind = 1;
    } else if (text == logi::kDeferred) {
        order.payKind = 3;
    } else {
        message = text;
        return result::kPayKind;
    }

    text = readText(m_ws, role(kFeeField));
    if (text.empty())
        return result::kFeeEmpty;
    setFieldText(order.fee, LogiPlainAmount(text));
    if (LogiAmountValue(text) < 0) {
        message = text;
        return result::kFee;
    }

    struct Amount {
        LogiRole role;
        char16_t *field;
        std::size_t capacity;
        int code;
    };
    const Amount amounts[] = {
        {kCashField, order.feeCash, std::size(order.feeCash), result::kCash},
        {kDeferredField, order.feeDeferred, std::size(order.feeDeferred), result::kDeferred},
        {kMileageField, order.feeMileage, std::size(order.feeMileage), result::kMileage},
        {kCardField, order.feeCard, std::size(order.feeCard), result::kCard},
    };
    // Amount fields may be empty, unlike the fee, but a text whose value is negative ends the read
    // with that field's own code. If more than one amount is above zero, for example cash and
    // mileage, the payment is mixed and payKind becomes 0 in place of the combo's 1 or 3.
    int above0 = 0;
    for (const Amount &a : amounts) {
        text = readText(m_ws, role(a.role));
        if (text.empty())
            continue;
        writeFieldText(a.field, a.capacity, LogiPlainAmount(text));
        const long long value = LogiAmountValue(text);
        if (value < 0) {
            message = text;
            return a.code;
        }
    }
    for (const Amount &a : amounts)
        if (LogiAmountAbove0(std::u16string_view(a.field)))
            ++above0;
    if (above0 > 1)
        order.payKind = 0;

    // BM_GETSTATE also reports pushed and focus bits, so the checked bit has to be masked out.
    order.consignment = (m_ws.send(role(kConsignmentBox), BM_GETSTATE, 0, 0) & BST_CHECKED) ? 1 : 0;

    if (ReadMultiLineEdit(role(kMemo1Field), text) > 0)
        setFieldText(order.memo1, trimmed(text));
    if (ReadMultiLineEdit(role(kMemo2Field), text) > 0)
        setFieldText(order.memo2, trimmed(text));
    return result::kSuccess;
}

// Closes dialogs that carry the branch notice. Unless the variant asks for every one, the call
// ends after the first such dialog, whether or not it had a close button.
void CCallPortLogi::CloseBranchPopups()
{
    for (Hwnd dialog : findTopLevelWindows(m_ws, logi::kDialogClass)) {
        if (!findChild(m_ws, dialog, logi::kStatic, logi::kBranchNotice))
            continue;
        if (const Hwnd close = findChild(m_ws, dialog, logi::kButton, logi::kClose))
            ClickDialogButton(close);
        if (!m_variant.closeEveryBranchPopup)
            return;
    }
}

// Recognises the address popup by its map button and polls until one could be closed; running out
// of time is no error. If the variant requires a close button, a dialog without one is skipped and
// the others are still checked; otherwise it ends this round and the next poll looks again.
void CCallPortLogi::CloseAddressPopup()
{
    waitUntil(timing(Timing::AddressBoxWait), [&] {
        for (Hwnd dialog : findTopLevelWindows(m_ws, logi::kDialogClass)) {
            if (!findChild(m_ws, dialog, logi::kButton, logi::kMapButton))
                continue;
            const Hwnd close = findChild(m_ws, dialog, logi::kButton, logi::kClose);
            if (!close && m_variant.addressPopupNeedsClose)
                continue;
            if (close)
                ClickDialogButton(close);
            return bool(close);
        }
        return false;
    });
}

// The variant decides how a filled field is recognised: by its text length, or by reading its
// text, for fields where the length is not the measure to use.
bool CCallPortLogi::PlaceFieldFilled(Hwnd field)
{
    if (m_variant.placeCheckByLength)
        return textLength(m_ws, field) > 0;
    std::u16string text;
    return ReadMultiLineEdit(field, text) > 0;
}

// Compares the plain form of the shown amount with the expected text, so the expected text must
// itself be in the form LogiPlainAmount gives. On a mismatch it has already cancelled the order
// window, and callers return its code without cancelling again.
int CCallPortLogi::CheckAmountField(Hwnd field, std::u16string_view expected, int code, std::u16string &message)
{
    const std::u16string shown = readText(m_ws, field);
    if (!shown.empty() && LogiPlainAmount(shown) == expected)
        return result::kSuccess;
    CancelAfterFailure(true);
    message = shown;
    return code;
}

// Runs opening, mapping, typing, reading back and the final action in that order. A failed opening
// has no window to clean up; a failed mapping cancels without waiting for the close question;
// WriteSteps does its own cleanup, so its code is returned directly.
int CCallPortLogi::WriteOrder(OleModule ole, std::u16string_view, std::u16string_view setScript,
                              CallPortOrder &order, std::int32_t hasDid, std::u16string &message,
                              std::int32_t regType)
{
    clearControls();
    if (const int code = OpenNewOrder(); code != result::kSuccess)
        return code;
    if (const int code = MapOrderControls(message); code != result::kSuccess) {
        CancelAfterFailure(false);
        return code;
    }
    if (const int code = WriteSteps(ole, setScript, order, hasDid != 0, message); code != result::kSuccess)
        return code;

    // The order is emptied and refilled from the window, so the caller gets back what Logi shows
    // and not what was asked for. This must come before the final action, after which the window
    // may be gone.
    ClearOrderKeepingReserved(order);
    ReadOrderWindow(ole, order, message);

    switch (regType) {
    case static_cast<std::int32_t>(RegType::Close):
        CancelOrderWindow(true);
        break;
    case static_cast<std::int32_t>(RegType::Register):
        ClickFinalButton(role(kRegisterButton), regType);
        break;
    case static_cast<std::int32_t>(RegType::Hold):
        ClickFinalButton(role(kHoldButton), regType);
        break;
    case static_cast<std::int32_t>(RegType::Inquiry):
        ClickFinalButton(role(kInquiryButton), regType);
        break;
    default:
        break; // the filled window stays open for the operator
    }
    return result::kSuccess;
}

int CCallPortLogi::WriteSteps(OleModule ole, std::u16string_view setScript, CallPortOrder &order, bool hasDid,
                              std::u16string &message)
{
    // Cancels the order window before returning the code. Calls that cancel on their own, such as
    // WritePlaces and CheckAmountField, must be returned directly instead of through this.
    auto fail = [&](int code, std::u16string text = {}) {
        CancelAfterFailure(true);
        message = std::move(text);
        return code;
    };
    std::u16string shown;

    // DID.
    const std::u16string did = FormatPhone(fieldText(order.did));
    LogiTypeText(role(kDidField), did, true, false);
    pause(Timing::BetweenSteps);
    postKey(m_ws, role(kDidField), VK_RETURN);
    pause(Timing::BetweenSteps);
    // A DID the caller vouches for must appear in the display, in its formatted form, before
    // anything else is typed. Without one there is no echo to wait for, and popups with the branch
    // notice are closed instead.
    if (hasDid) {
        const bool echoed = waitUntil(timing(Timing::DidShownWait), [&] {
            return ReadMultiLineEdit(role(kDidDisplay), shown) > 0 && shown.find(did) != std::u16string::npos;
        });
        if (!echoed)
            return fail(result::kDid, SrcGet(did, shown));
    } else {
        CloseBranchPopups();
    }

    // Customer phone.
    const std::u16string phone = FormatPhone(fieldText(order.customerPhone));
    LogiTypeText(role(kCustomerPhoneField), phone, false, false);
    pause(Timing::BetweenSteps);
    postKey(m_ws, role(kCustomerPhoneField), VK_RETURN);
    pause(Timing::BetweenSteps);
    // Emptied so that a phone failure message cannot show the DID text left from the step above.
    shown.clear();
    const bool phoneShown = waitUntil(timing(Timing::PhoneShownWait), [&] {
        return ReadMultiLineEdit(role(kPhoneDisplay), shown) > 0 && shown.find(phone) != std::u16string::npos;
    });
    // The notice is dismissed before the echo result is judged, so it does not stay in front of
    // the order window on either path.
    if (const Hwnd ok = FindPopupButton(logi::kConfirmTitle, logi::kStatic, logi::kPhoneNotice,
                                        logi::kConfirmButton))
        ClickDialogButton(ok);
    if (!phoneShown)
        return fail(result::kPhone, SrcGet(phone, shown));

    // Payment kind.
    switch (DecideLogiPayment(order.payKind, fieldText(order.feeDeferred), fieldText(order.feeMileage),
                              fieldText(order.feeCard))) {
    case LogiPayStep::Keep:
        break;
    case LogiPayStep::Refuse65:
        return fail(result::kPayKind);
    case LogiPayStep::Refuse77:
        return fail(result::kNoPayment);
    case LogiPayStep::SelectDeferred: {
        const Hwnd combo = role(kPayCombo);
        // CB_SETCURSEL changes the selection without notifying the parent, so the CBN_SELCHANGE
        // below has to be sent by hand for Logi to react to the new kind.
        m_ws.send(combo, CB_SETCURSEL, logi::kPayDeferredIndex, 0);
        // The notification goes where Windows sends it: the combo's parent (D5: its fee pane).
        sendCommand(m_ws, m_ws.parentWindow(combo), combo, CBN_SELCHANGE);
        pause(Timing::BetweenSteps);
        shown = readText(m_ws, combo);
        if (shown != logi::kDeferred)
            return fail(result::kPayCombo, shown);
        // Deferred payment together with a card amount above zero is refused, and the message
        // names the card amount.
        if (const std::u16string card = fieldText(order.feeCard); LogiAmountAbove0(card))
            return fail(result::kPayKind, u"payType: 후불, feeCard: " + card);
        break;
    }
    }

    if (const int code = WritePlaces(ole, setScript, order); code != result::kSuccess)
        return code;

    // Fee and amounts.
    const std::u16string fee = fieldText(order.fee);
    LogiTypeText(role(kFeeField), fee, true, false);
    pause(Timing::BetweenSteps);
    if (const int code = CheckAmountField(role(kFeeField), fee, result::kFee, message); code != result::kSuccess)
        return code;

    // Mileage and cash are typed only when above zero; otherwise their fields are left as Logi
    // shows them. The notice is looked for before the amount check because it means that Logi did
    // not accept mileage.
    if (const std::u16string mileage = fieldText(order.feeMileage); LogiAmountAbove0(mileage)) {
        LogiTypeText(role(kMileageField), mileage, true, false);
        pause(Timing::BetweenSteps);
        if (const Hwnd ok = FindPopupButton(logi::kConfirmTitle, logi::kStatic, m_variant.mileageNotice,
                                            logi::kConfirmButton)) {
            // Logi refuses mileage here; the operator finishes the half-filled order by hand.
            ClickDialogButton(ok);
            message = u"미지원";
            return result::kMileage;
        }
        if (const int code = CheckAmountField(role(kMileageField), mileage, result::kMileage, message);
            code != result::kSuccess)
            return code;
    }
    if (const std::u16string cash = fieldText(order.feeCash); LogiAmountAbove0(cash)) {
        LogiTypeText(role(kCashField), cash, true, false);
        if (const int code = CheckAmountField(role(kCashField), cash, result::kCash, message);
            code != result::kSuccess)
            return code;
    }

    // Second phone.
    if (const std::u16string second = fieldText(order.secondPhone); !second.empty()) {
        // The second phone must read back exactly as formatted, while the DID and customer phone
        // only have to occur somewhere within their displays.
        const std::u16string formatted = FormatPhone(second);
        LogiTypeText(role(kSecondPhoneField), formatted, false, false);
        pause(Timing::BetweenSteps);
        ReadMultiLineEdit(role(kSecondPhoneField), shown);
        if (shown != formatted)
            return fail(result::kSecondPhone, shown);
    }

    // Consignment.
    const Hwnd box = role(kConsignmentBox);
    auto checked = [&] { return (m_ws.send(box, BM_GETSTATE, 0, 0) & BST_CHECKED) != 0; };
    const bool wanted = order.consignment != 0;
    // A click toggles the box, so it is given only when the state differs from the wanted one. The
    // notice is awaited only when turning consignment on, and the state is read again afterwards
    // because the click alone proves nothing.
    if (checked() != wanted) {
        ClickPost(box);
        pause(Timing::BetweenSteps);
        if (wanted) {
            waitUntil(timing(Timing::FinalActionWait), [&] {
                const Hwnd ok = FindPopupButton(logi::kConfirmTitle, m_variant.consignmentNoticeClass,
                                                logi::kConsignmentNotice, logi::kConfirmButton);
                if (ok)
                    ClickDialogButton(ok);
                return bool(ok);
            });
        }
        if (checked() != wanted)
            return fail(result::kConsignment);
    }

    // Memos.
    if (const std::u16string memo1 = trimmed(fieldText(order.memo1)); !memo1.empty()) {
        // The first memo may already hold text, so it is extended and not replaced: "A" in the
        // field and "B" in the order give "A, B", an empty field gives "B", and a field that
        // already contains "B" is left alone. The second memo replaces its field's text.
        pause(Timing::BeforeMemoRead);
        ReadMultiLineEdit(role(kMemo1Field), shown);
        if (shown.empty() || shown.find(memo1) == std::u16string::npos) {
            LogiTypeText(role(kMemo1Field), shown.empty() ? memo1 : u", " + memo1, false, true);
            pause(Timing::BetweenSteps);
        }
    }
    if (const std::u16string memo2 = trimmed(fieldText(order.memo2)); !memo2.empty()) {
        LogiTypeText(role(kMemo2Field), memo2, true, false);
        pause(Timing::BetweenSteps);
    }
    return result::kSuccess;
}

// Types start, vias and destination by name first, then sets the positions of start and
// destination on the map. Each failure return cancels the order window here, so the caller must
// not do it again.
int CCallPortLogi::WritePlaces(OleModule ole, std::u16string_view setScript, CallPortOrder &order)
{
    auto afterPlace = [&](Hwnd field) {
        pause(Timing::AfterAddress);
        if (m_variant.enterAfterPlace) {
            postKey(m_ws, field, VK_RETURN);
            pause(Timing::BetweenSteps);
        }
    };

    LogiTypeText(role(kStartField), fieldText(order.start.name), true, false);
    afterPlace(role(kStartField));
    if (!PlaceFieldFilled(role(kStartField))) {
        CancelAfterFailure(true);
        return result::kStartNotTaken;
    }

    const CallPortPlace *vias[] = {&order.via1, &order.via2, &order.via3};
    const LogiRole viaRoles[] = {kVia1Field, kVia2Field, kVia3Field};
    for (std::size_t i = 0; i < std::size(vias); ++i) {
        // The address decides whether a via exists, but the name is what gets typed. The first via
        // without an address ends the list, and the add button is pressed before each via so that
        // its field is there to type into.
        if (fieldText(vias[i]->address).empty())
            break;
        ClickSend(role(kAddViaButton), false);
        pause(Timing::BetweenSteps);
        LogiTypeText(role(viaRoles[i]), fieldText(vias[i]->name), true, false);
        afterPlace(role(viaRoles[i]));
    }

    LogiTypeText(role(kDestField), fieldText(order.destination.name), true, false);
    afterPlace(role(kDestField));
    if (!PlaceFieldFilled(role(kDestField))) {
        CancelAfterFailure(true);
        return result::kDestNotTaken;
    }
    // The address popup is closed before the map is opened, since both are dialogs of the same
    // class and it could otherwise remain over the order window.
    CloseAddressPopup();

    OpenMapForWrite();
    LogiMapWindow map;
    if (const int code = FindLogiMapWindow(map); code != result::kSuccess) {
        CancelAfterFailure(true);
        return code;
    }
    m_ws.showWindow(map.dialog, SW_HIDE);
    pause(Timing::AfterAddress);
    int code = SetLogiMapPosition(ole, setScript, order.start, map.dialog, map.browserWindow, map.startHereButton,
                                  role(kStartField), role(kStartPositionControl));
    // The destination is tried only once the start has been placed. The map is closed on success
    // and failure alike, and before the order window is cancelled.
    if (code == result::kSuccess) {
        pause(Timing::BetweenSteps);
        code = SetLogiMapPosition(ole, setScript, order.destination, map.dialog, map.browserWindow,
                                  map.destHereButton, role(kDestField), role(kDestPositionControl));
    }
    m_ws.send(map.dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    if (code != result::kSuccess)
        CancelAfterFailure(true);
    return code;
}

// Works without mapped roles: it finds each window's own cancel button and passes both handles on.
// Windows without a register button are not order windows here and stay open, and the button is
// looked up under the close caption first, then under the cancel caption.
void CCallPortLogi::CloseOrderWindows(Hwnd mainWindow)
{
    if (!mainWindow)
        mainWindow = FindMainWindow();
    if (!mainWindow)
        return;
    m_ws.setForegroundWindow(mainWindow);
    m_ws.setActiveWindow(mainWindow);
    for (Hwnd window : windowsFromEnabledPopup(m_ws, mainWindow)) {
        if (!findDescendant(m_ws, window, logi::kButton, logi::kRegisterCaption))
            continue;
        Hwnd cancel = findChild(m_ws, window, logi::kButton, logi::kCloseTitle);
        if (!cancel)
            cancel = findChild(m_ws, window, logi::kButton, logi::kCancelCaption);
        if (cancel)
            CancelOrderWindow(true, window, cancel);
    }
}

} // namespace tavlin::bridge
