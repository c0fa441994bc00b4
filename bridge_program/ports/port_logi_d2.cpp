/*
 * Works the D2 order window, on top of what CCallPortLogi shares between variants; the table below
 * hands the base the classes, captions and switches for this one. A Take method first checks that
 * a window is in the wanted state, then stores it with its register button and phone field as
 * roles. MapOrderControls needs those roles: it finds the remaining controls by counting siblings
 * from captioned anchors. The click and map methods then act on stored roles or on handles passed
 * in.
 */
#include "ports/port_logi_d2.h"

namespace tavlin::bridge {

namespace {

const LogiVariant kLogiD2{
    .programType = ProgramType::LogiD2,
    .mainClass = u"SmartD2-",
    .viewClass = u"AfxFrameOrView110s",
    .newOrderCaption = u"접  수(&N)",
    .mileageNotice = u"고객을 검색 후 마일리지를 적용하세요",
    .consignmentNoticeClass = logi::kStatic,
    .closeEveryBranchPopup = true,
    .enterAfterPlace = false,
    .placeCheckByLength = false,
    .addressPopupNeedsClose = true,
};

} // namespace

TAVLIN_REGISTER_PORT(ProgramType::LogiD2, CCallPortLogiD2);

CCallPortLogiD2::CCallPortLogiD2(WindowSystem &ws, const SpeedTimings *timings)
    : CCallPortLogi(ws, timings, kLogiD2)
{
}

bool CCallPortLogiD2::TakeNewOrderWindow(Hwnd window, Hwnd registerButton)
{
    // The phone field is the window's first child. Text in it means an order is already being
    // filled in, so the window is refused and the roles stay as they were.
    const Hwnd phone = firstChild(m_ws, window);
    if (!phone || textLength(m_ws, phone) != 0)
        return false;
    setRole(kOrderWindow, window);
    setRole(kRegisterButton, registerButton);
    setRole(kCustomerPhoneField, phone);
    return true;
}

bool CCallPortLogiD2::TakeOrderToRead(Hwnd window, Hwnd button)
{
    const Hwnd copy = findChild(m_ws, window, logi::kButton, u"대기후복사");
    std::u16string shown;
    // The sibling after the copy button shows the phone number. The read must return more than 0,
    // so an order that shows no number is not taken.
    if (!copy || ReadMultiLineEdit(siblingStep(m_ws, copy, 1), shown) <= 0)
        return false;
    setRole(kOrderWindow, window);
    setRole(kRegisterButton, button);
    setRole(kCustomerPhoneField, firstChild(m_ws, window));
    return true;
}

// Stops at the first missing anchor with a result code for it; roles set before that stay set.
// Steps count siblings, so a control added between an anchor and its target shifts the result.
int CCallPortLogiD2::MapOrderControls(std::u16string &)
{
    const Hwnd order = role(kOrderWindow);
    if (!order)
        return result::kNoOpenOrderWindow;
    auto child = [&](std::u16string_view cls, std::u16string_view caption) {
        return findChild(m_ws, order, cls, caption);
    };
    auto step = [&](Hwnd from, int n) { return siblingStep(m_ws, from, n); };

    // The button may carry either of two captions; the close title is tried first.
    Hwnd cancel = child(logi::kButton, logi::kCloseTitle);
    if (!cancel)
        cancel = child(logi::kButton, logi::kCancelCaption);
    if (!cancel)
        return result::kNoCancelButton;
    setRole(kCancelButton, cancel);

    const Hwnd phone = role(kCustomerPhoneField);
    setRole(kStartField, step(phone, 1));
    setRole(kDestField, step(phone, 2));
    setRole(kFeeField, step(phone, 3));
    setRole(kMemo1Field, step(phone, 4));

    const Hwnd cash = child(logi::kStatic, logi::kCash);
    if (!cash)
        return result::kNoCashLabel;
    setRole(kCashField, step(cash, 1));
    const Hwnd deferred = child(logi::kStatic, logi::kDeferred);
    if (!deferred)
        return result::kNoDeferredLabel;
    setRole(kDeferredField, step(deferred, 1));
    setRole(kMileageField, step(deferred, 2));
    const Hwnd card = child(logi::kStatic, u"카드");
    if (!card)
        return result::kNoCardLabel;
    setRole(kCardField, step(card, 1));
    const Hwnd support = child(logi::kButton, u"업체지원");
    if (!support)
        return result::kNoSupportButton;
    // Memo 2 is not a direct child of the window: the fifth sibling after the support button is
    // its container.
    setRole(kMemo2Field, firstChild(m_ws, step(support, 5)));
    // Both DID controls are counted from the mileage button, so its absence is reported as
    // kNoDidLabel.
    const Hwnd mileage = child(logi::kButton, u"마일리지");
    if (!mileage)
        return result::kNoDidLabel;
    setRole(kDidField, step(mileage, 1));
    setRole(kDidDisplay, step(mileage, 5));
    const Hwnd copy = child(logi::kButton, u"대기후복사");
    if (!copy)
        return result::kNoCopyButton;
    setRole(kPhoneDisplay, step(copy, 1));
    setRole(kSecondPhoneField, step(copy, 4));
    Hwnd box;
    // The box sits one level down, in a dialog-class pane. Assigning inside the condition leaves
    // box null when no pane holds it.
    for (Hwnd w : directChildren(m_ws, order)) {
        if (m_ws.className(w) == logi::kDialogClass && (box = findChild(m_ws, w, logi::kButton, u"탁송")))
            break;
    }
    if (!box)
        return result::kNoConsignmentBox;
    setRole(kConsignmentBox, box);
    const Hwnd inquiryLabel = child(logi::kButton, logi::kInquiryCaption);
    if (!inquiryLabel)
        return result::kNoInquiryLabel;
    setRole(kPayCombo, step(inquiryLabel, 4));
    const Hwnd via = child(logi::kStatic, u"경유");
    if (!via)
        return result::kNoViaLabel;
    setRole(kStartPositionControl, step(via, 1));
    setRole(kDestPositionControl, step(via, 2));
    const Hwnd hold = findDescendant(m_ws, order, logi::kButton, logi::kHoldCaption);
    if (!hold)
        return result::kNoHoldButton;
    setRole(kHoldButton, hold);
    const Hwnd inquiry = findDescendant(m_ws, order, logi::kButton, logi::kInquiryCaption);
    if (!inquiry)
        return result::kNoInquiryButton;
    setRole(kInquiryButton, inquiry);
    const Hwnd fare = child(logi::kButton, u"적정");
    if (!fare)
        return result::kNoFareButton;
    // The via fields lie before the fare button in reverse, three siblings apart: via 3 is nearest
    // at -3, via 1 farthest at -9.
    setRole(kVia3Field, step(fare, -3));
    setRole(kVia2Field, step(fare, -6));
    setRole(kVia1Field, step(fare, -9));
    const Hwnd addVia = child(logi::kButton, u"경");
    if (!addVia)
        return result::kNoAddViaButton;
    setRole(kAddViaButton, addVia);
    return result::kSuccess;
}

void CCallPortLogiD2::ClickCancelButton(Hwnd window, Hwnd button)
{
    postCommand(m_ws, window, button);
}

void CCallPortLogiD2::OpenMap()
{
    m_ws.send(role(kOrderWindow), WM_COMMAND, kMapCommand, 0);
}

void CCallPortLogiD2::ClickFinalButton(Hwnd button, std::int32_t regType)
{
    postCommand(m_ws, role(kOrderWindow), button);
    pause(Timing::FinalActionWait);
    if (regType != static_cast<std::int32_t>(RegType::Inquiry))
        return;
    // An inquiry is followed by a dialog asking for its type, so wait for that and choose the
    // general one. Other types have returned above.
    waitUntil(timing(Timing::FinalActionWait), [&] {
        for (Hwnd dialog : findTopLevelWindows(m_ws, logi::kDialogClass, logi::kInquiryTypeTitle)) {
            if (const Hwnd general = findChild(m_ws, dialog, logi::kButton, logi::kGeneralInquiry)) {
                ClickDialogButton(general);
                return true;
            }
        }
        return false;
    });
}

} // namespace tavlin::bridge
