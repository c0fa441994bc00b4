/*
 * Works the D5 order window, whose controls sit inside dialog-class panes instead of directly
 * under the window. Pane and PaneLabel find a pane by a label it holds; the wanted control is then
 * a fixed number of siblings from that label or from the pane's first child. TakeNewOrderWindow or
 * TakeOrderToRead must accept a window and store its roles before MapOrderControls fills in the
 * rest. The map methods depend on the start and destination buttons mapped there.
 */
#include "ports/port_logi_d5.h"

namespace tavlin::bridge {

namespace {

const LogiVariant kLogiD5{
    .programType = ProgramType::LogiD5,
    .mainClass = u"D5-",
    .viewClass = u"AfxFrameOrView140s",
    .newOrderCaption = u"접  수",
    .mileageNotice = u"마일리지를 사용하지 않는 지사입니다.",
    .consignmentNoticeClass = logi::kButton,
    .closeEveryBranchPopup = false,
    .enterAfterPlace = true,
    .placeCheckByLength = true,
    .addressPopupNeedsClose = false,
};

constexpr std::u16string_view kCustomerLabel = u"고객검색";
constexpr std::u16string_view kPhoneLabel = u"전화2";
constexpr std::u16string_view kRouteLabel = u"출발지";
constexpr std::u16string_view kFeeLabel = u"업체지원";
constexpr std::u16string_view kReservationLabel = u"예약";
constexpr std::u16string_view kExtraFeeLabel = u"업소비";
constexpr std::u16string_view kViaLabel = u"경유추가";
constexpr std::size_t kCaptionMessageChars = 255;

} // namespace

TAVLIN_REGISTER_PORT(ProgramType::LogiD5, CCallPortLogiD5);

CCallPortLogiD5::CCallPortLogiD5(WindowSystem &ws, const SpeedTimings *timings)
    : CCallPortLogi(ws, timings, kLogiD5)
{
}

Hwnd CCallPortLogiD5::Pane(std::u16string_view labelClass, std::u16string_view label, Hwnd window)
{
    // An empty handle stands for the stored order window. The Take methods pass theirs explicitly,
    // because that role is not set until they accept the window.
    if (!window)
        window = role(kOrderWindow);
    for (Hwnd pane : directChildren(m_ws, window)) {
        if (m_ws.className(pane) == logi::kDialogClass && findChild(m_ws, pane, labelClass, label))
            return pane;
    }
    return {};
}

Hwnd CCallPortLogiD5::PaneLabel(std::u16string_view labelClass, std::u16string_view label, Hwnd window)
{
    const Hwnd pane = Pane(labelClass, label, window);
    return pane ? findChild(m_ws, pane, labelClass, label) : Hwnd{};
}

bool CCallPortLogiD5::TakeNewOrderWindow(Hwnd window, Hwnd registerButton)
{
    // The phone field follows the customer label. Only while it is empty does the window count as
    // a new order.
    const Hwnd phone = siblingStep(m_ws, PaneLabel(logi::kStatic, kCustomerLabel, window), 1);
    if (!phone || textLength(m_ws, phone) != 0)
        return false;
    setRole(kOrderWindow, window);
    setRole(kRegisterButton, registerButton);
    setRole(kCustomerPhoneField, phone);
    return true;
}

bool CCallPortLogiD5::TakeOrderToRead(Hwnd window, Hwnd button)
{
    // The second child of the phone pane shows the number. Both this and the customer label are
    // checked before the first setRole, so a refused window changes no role.
    const Hwnd phonePane = Pane(logi::kButton, kPhoneLabel, window);
    const Hwnd display = siblingStep(m_ws, firstChild(m_ws, phonePane), 1);
    std::u16string shown;
    if (!display || ReadMultiLineEdit(display, shown) <= 0)
        return false;
    const Hwnd customerLabel = PaneLabel(logi::kStatic, kCustomerLabel, window);
    if (!customerLabel)
        return false;
    setRole(kOrderWindow, window);
    setRole(kRegisterButton, button);
    setRole(kPhoneDisplay, display);
    setRole(kCustomerPhoneField, siblingStep(m_ws, customerLabel, 1));
    return true;
}

int CCallPortLogiD5::MapOrderControls(std::u16string &message)
{
    if (!role(kOrderWindow))
        return result::kNoOpenOrderWindow;
    auto step = [&](Hwnd from, int n) { return siblingStep(m_ws, from, n); };

    // The cancel button is taken by position, two after the register button, and then confirmed by
    // its caption. On a mismatch the caption found goes into message, cut to 255 characters; it is
    // empty when there is no such sibling.
    const Hwnd cancel = step(role(kRegisterButton), 2);
    if (const std::u16string caption = cancel ? m_ws.caption(cancel) : std::u16string();
        !cancel || caption != logi::kCancelCaption) {
        message = caption.substr(0, kCaptionMessageChars);
        return result::kNoCancelButton;
    }
    setRole(kCancelButton, cancel);

    const Hwnd route = Pane(logi::kButton, kRouteLabel);
    if (!route)
        return result::kNoRoutePane;
    setRole(kStartField, firstChild(m_ws, route));
    setRole(kDestField, step(role(kStartField), 1));

    // This one button anchors the fee (2), the pay combo (4), cash (6), deferred (8), mileage (10)
    // and card (11). The last gap is one sibling, not two, so the steps can't be computed from a
    // constant stride.
    const Hwnd support = PaneLabel(logi::kButton, kFeeLabel);
    if (!support)
        return result::kNoFeePane;
    setRole(kFeeField, step(support, 2));
    setRole(kCashField, step(support, 6));
    setRole(kDeferredField, step(support, 8));
    setRole(kMileageField, step(support, 10));
    setRole(kCardField, step(support, 11));

    // Steps in this pane count from its first child, which is memo 1 itself: the phone display is
    // at 1, the second phone at 3 and memo 2 at 7.
    const Hwnd phoneFirst = firstChild(m_ws, Pane(logi::kButton, kPhoneLabel));
    if (!phoneFirst)
        return result::kNoMemoPane;
    setRole(kMemo1Field, phoneFirst);
    setRole(kMemo2Field, step(phoneFirst, 7));

    const Hwnd reservation = PaneLabel(logi::kStatic, kReservationLabel);
    if (!reservation)
        return result::kNoDidLabel;
    // Negative steps, since both DID controls come before the reservation label.
    setRole(kDidField, step(reservation, -6));
    setRole(kDidDisplay, step(reservation, -3));

    setRole(kPhoneDisplay, step(phoneFirst, 1));
    setRole(kSecondPhoneField, step(phoneFirst, 3));

    const Hwnd extraFee = PaneLabel(logi::kStatic, kExtraFeeLabel);
    if (!extraFee)
        return result::kNoConsignmentBox;
    setRole(kConsignmentBox, step(extraFee, -2));

    setRole(kPayCombo, step(support, 4));

    const Hwnd addVia = PaneLabel(logi::kButton, kViaLabel);
    if (!addVia)
        return result::kNoViaLabel;
    setRole(kStartPositionControl, step(addVia, 1));
    setRole(kDestPositionControl, step(addVia, 2));

    // The button whose caption identifies the route pane is itself the start button, and the
    // destination button is the next sibling.
    const Hwnd startButton = PaneLabel(logi::kButton, kRouteLabel);
    if (!startButton)
        return result::kNoRouteButtons;
    setRole(kStartButton, startButton);
    setRole(kDestButton, step(startButton, 1));

    const Hwnd hold = findDescendant(m_ws, role(kOrderWindow), logi::kButton, logi::kHoldCaption);
    if (!hold)
        return result::kNoHoldButton;
    setRole(kHoldButton, hold);
    const Hwnd inquiry = findDescendant(m_ws, role(kOrderWindow), logi::kButton, logi::kInquiryCaption);
    if (!inquiry)
        return result::kNoInquiryButton;
    setRole(kInquiryButton, inquiry);

    setRole(kAddViaButton, addVia);
    // The via fields follow the add button in order, three siblings apart: 3, 6 and 9.
    setRole(kVia1Field, step(addVia, 3));
    setRole(kVia2Field, step(addVia, 6));
    setRole(kVia3Field, step(addVia, 9));
    return result::kSuccess;
}

void CCallPortLogiD5::ClickCancelButton(Hwnd, Hwnd button)
{
    ClickPost(button);
}

void CCallPortLogiD5::OpenMap()
{
    ClickPost(role(kStartButton));
}

void CCallPortLogiD5::OpenMapForWrite()
{
    // D5 answers a place it could not search with a notice; confirm it and go on to the map.
    auto confirmNotice = [&](std::u16string_view notice) {
        if (const Hwnd ok = FindPopupButton(logi::kConfirmTitle, logi::kStatic, notice, logi::kConfirmButton))
            ClickDialogButton(ok);
    };
    // The start notice is answered before the destination button is clicked, and the pause gives
    // it time to appear. When no notice is found, confirmNotice clicks nothing and the sequence
    // goes on.
    ClickPost(role(kStartButton));
    pause(Timing::BetweenSteps);
    confirmNotice(u"출발지가 검색되지 않았습니다.");
    ClickPost(role(kDestButton));
    pause(Timing::BetweenSteps);
    confirmNotice(u"도착지가 검색되지 않았습니다.");
}

void CCallPortLogiD5::ClickFinalButton(Hwnd button, std::int32_t)
{
    // The registration type makes no difference here: the click is posted and no follow-up dialog
    // is awaited.
    ClickPost(button);
}

} // namespace tavlin::bridge
