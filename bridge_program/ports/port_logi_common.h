#pragma once
// What the Logi D2 and Logi D5 ports share: the typing, map and window-search helpers of the
// Logi family, and the read and write roads, which differ between the two only in the hooks
// and the variant data below.

#include "ports/call_port.h"
#include "window_system/window_find.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace tavlin::bridge {

// Result codes of the Logi ports (both roads).
namespace result {
inline constexpr int kNoMdiClient = 5;
inline constexpr int kNoReceptionView = 7;
inline constexpr int kNoMainList = 8;
inline constexpr int kNoNewOrderButton = 10;
inline constexpr int kNoDidLabel = 13;
inline constexpr int kNoCopyButton = 16; // "대기후복사" (D2), the phone pane's phone fields (D5)
inline constexpr int kNoFeePane = 18;
inline constexpr int kNoCashLabel = 19;
inline constexpr int kNoDeferredLabel = 20;
inline constexpr int kNoCardLabel = 21;
inline constexpr int kNoConsignmentBox = 23;
inline constexpr int kNoMemoPane = 25;
inline constexpr int kNoSupportButton = 26;
inline constexpr int kNoInquiryLabel = 27;
inline constexpr int kNoCancelButton = 29;
inline constexpr int kNoRoutePane = 30;
inline constexpr int kNoViaLabel = 31;
inline constexpr int kNoRouteButtons = 32;
inline constexpr int kNoMapDialog = 36;
inline constexpr int kNoStartHereButton = 37;
inline constexpr int kNoDestHereButton = 38;
inline constexpr int kNoMapBrowser = 39;
inline constexpr int kNoFareButton = 50;
inline constexpr int kNoAddViaButton = 53;
inline constexpr int kStartEmpty = 57;
inline constexpr int kDestEmpty = 58;
inline constexpr int kStartNotTaken = 59;
inline constexpr int kDestNotTaken = 60;
inline constexpr int kPayKind = 65;
inline constexpr int kDid = 66;
inline constexpr int kDidText = 67;
inline constexpr int kPhone = 68;
inline constexpr int kSecondPhone = 69;
inline constexpr int kPayCombo = 70;
inline constexpr int kFeeEmpty = 71;
inline constexpr int kFee = 72;
inline constexpr int kCash = 73;
inline constexpr int kDeferred = 74;
inline constexpr int kCard = 75;
inline constexpr int kMileage = 76;
inline constexpr int kNoPayment = 77;
inline constexpr int kConsignment = 78;
inline constexpr int kNoHoldButton = 92;
inline constexpr int kNoInquiryButton = 93;
inline constexpr int kNoMapUrl = 96;
inline constexpr int kNoMapQuery = 97;
inline constexpr int kNoMapPositions = 98;
} // namespace result

// Control roles of a Logi order window in the port's control slots.
enum LogiRole : std::size_t {
    kOrderWindow,
    kRegisterButton,
    kCustomerPhoneField,
    kStartField,
    kDestField,
    kFeeField,
    kMemo1Field,
    kCancelButton,
    kCashField,
    kDeferredField,
    kMileageField,
    kCardField,
    kMemo2Field,
    kDidField,
    kDidDisplay,
    kPhoneDisplay,
    kSecondPhoneField,
    kConsignmentBox,
    kPayCombo,
    kStartPositionControl,
    kDestPositionControl,
    kHoldButton,
    kInquiryButton,
    kVia1Field,
    kVia2Field,
    kVia3Field,
    kAddViaButton,
    kStartButton,
    kDestButton,
    kLogiRoleCount
};
static_assert(kLogiRoleCount <= CCallPort::kControlSlots);

// Logi's map dialog "지도보기" with its two here buttons and its embedded browser.
struct LogiMapWindow final {
    Hwnd dialog;
    Hwnd startHereButton;
    Hwnd destHereButton;
    Hwnd browserWindow;
};

// Logi's fixed captions and classes the two ports share.
namespace logi {
inline constexpr std::u16string_view kDialogClass = u"#32770";
inline constexpr std::u16string_view kButton = u"Button";
inline constexpr std::u16string_view kStatic = u"Static";
inline constexpr std::u16string_view kRegisterCaption = u"등   록(&R)";
inline constexpr std::u16string_view kModifyCaption = u"수   정(&E)";
inline constexpr std::u16string_view kCancelCaption = u"취   소(&X)";
inline constexpr std::u16string_view kHoldCaption = u"대  기(&W)";
inline constexpr std::u16string_view kInquiryCaption = u"문의";
inline constexpr std::u16string_view kMapTitle = u"지도보기";
inline constexpr std::u16string_view kStartHere = u"출발지를 현위치로";
inline constexpr std::u16string_view kDestHere = u"도착지를 현위치로";
inline constexpr std::u16string_view kBrowserClass = u"Internet Explorer_Server";
inline constexpr std::u16string_view kConfirmTitle = u"확인";
inline constexpr std::u16string_view kConfirmButton = u"확인";
inline constexpr std::u16string_view kCloseTitle = u"취소";
inline constexpr std::u16string_view kCloseQuestion = u"접수 데이터가 일부 입력된 창을 닫겠습니까?";
inline constexpr std::u16string_view kYes = u"예(&Y)";
inline constexpr std::u16string_view kBranchNotice = u"지사를 선택하시기 바랍니다.";
inline constexpr std::u16string_view kClose = u"닫기";
inline constexpr std::u16string_view kMapButton = u"지도";
inline constexpr std::u16string_view kPhoneNotice =
    u"검색시 전화번호는 뒷자리 4자리 이거나, 지역번호를 제외한 풀넘버를 입력하셔야 합니다.";
inline constexpr std::u16string_view kConsignmentNotice =
    u"탁송오더 등록시 탁송체크 해지불가하므로 오더취소후 재접수 하시기 바랍니다";
inline constexpr std::u16string_view kInquiryTypeTitle = u"문의 타입선택";
inline constexpr std::u16string_view kGeneralInquiry = u"일반문의";
inline constexpr std::u16string_view kCash = u"현금";
inline constexpr std::u16string_view kDeferred = u"후불";
inline constexpr int kPayDeferredIndex = 1;
inline constexpr std::size_t kSetScriptLimit = 255; // characters of a filled set-position script
} // namespace logi

// First descendant of a class whose caption is either of two texts (enumeration order).
Hwnd FindDescendant(WindowSystem &ws, Hwnd parent, std::u16string_view className, std::u16string_view caption,
                    std::u16string_view otherCaption);

// What differs between the Logi ports as plain data.
struct LogiVariant final {
    ProgramType programType;
    std::u16string_view mainClass;       // the main window's class
    std::u16string_view viewClass;       // the reception view inside "MDIClient"
    std::u16string_view newOrderCaption; // the new-order button
    std::u16string_view mileageNotice;   // Logi's refusal of a mileage amount
    std::u16string_view consignmentNoticeClass;
    bool closeEveryBranchPopup; // else only the first branch popup is looked at
    bool enterAfterPlace;       // an Enter follows each start, via and destination entry
    bool placeCheckByLength;    // start and destination checked by WM_GETTEXTLENGTH, else by lines
    bool addressPopupNeedsClose; // the address popup counts only with its "닫기" button
};

class CCallPortLogi : public CCallPort {
public:
    CCallPortLogi(WindowSystem &ws, const SpeedTimings *timings, const LogiVariant &variant);

    Hwnd FindMainWindow() override;
    int ReadOrder(OleModule ole, std::u16string_view getScript, CallPortOrder &order,
                  std::u16string &message) override;
    int WriteOrder(OleModule ole, std::u16string_view getScript, std::u16string_view setScript,
                   CallPortOrder &order, std::int32_t hasDid, std::u16string &message,
                   std::int32_t regType) override;
    void CloseOrderWindows(Hwnd mainWindow) override;
    void CloseHalfFilledOrder() override { CancelAfterFailure(true); }

    // Replaces (append clear) or extends (append set) an edit's text the way a user would and
    // leaves the field with Tab.
    void LogiTypeText(Hwnd field, std::u16string_view text, bool click, bool append);
    int FindLogiMapWindow(LogiMapWindow &map);
    int ReadLogiMapPositions(OleModule ole, Hwnd dialog, Hwnd browser, CallPortPlace &start,
                             CallPortPlace &destination, CallPortPlace &via1, CallPortPlace &via2,
                             CallPortPlace &via3);
    int SetLogiMapPosition(OleModule ole, std::u16string_view setScript, CallPortPlace &place, Hwnd dialog,
                           Hwnd browser, Hwnd hereButton, Hwnd placeField, Hwnd positionControl);

    // Closes an order window by its cancel button (null: the mapped ones); with confirm set
    // answers Logi's question whether a half-filled window may be closed.
    void CancelOrderWindow(bool confirm, Hwnd window = {}, Hwnd button = {});
    // The same for the window of a write that failed, once Logi answers again.
    void CancelAfterFailure(bool confirm);

protected:
    int OpenNewOrder();
    int ReadOrderWindow(OleModule ole, CallPortOrder &order, std::u16string &message);

    // A window of the popup walk that has a register button: true when it is a new order
    // window, whose roles (order window, register button, customer phone field) it then keeps.
    virtual bool TakeNewOrderWindow(Hwnd window, Hwnd registerButton) = 0;
    // The same for the read road (the button may be the modify button).
    virtual bool TakeOrderToRead(Hwnd window, Hwnd button) = 0;
    virtual int MapOrderControls(std::u16string &message) = 0;
    virtual void ClickCancelButton(Hwnd window, Hwnd button) = 0;
    // Opens the map dialog of the order being read; the write may need more (D5).
    virtual void OpenMap() = 0;
    virtual void OpenMapForWrite() { OpenMap(); }
    // Registers, holds or puts the order to inquiry with the mapped button.
    virtual void ClickFinalButton(Hwnd button, std::int32_t regType) = 0;

    Hwnd role(LogiRole r) const { return m_controls[r]; }
    void setRole(LogiRole r, Hwnd window) { m_controls[r] = window; }
    // Clicks a dialog button the way Logi's dialogs take it: WM_COMMAND to its parent.
    void ClickDialogButton(Hwnd button);
    // The first top-level "#32770" (titled `title` unless empty) that has the direct children
    // Static `notice` (of class `noticeClass`) and Button `button`; that button, or null.
    Hwnd FindPopupButton(std::u16string_view title, std::u16string_view noticeClass, std::u16string_view notice,
                         std::u16string_view button);

    const LogiVariant &m_variant;

private:
    bool WalkForOrder(bool forRead);
    int WriteSteps(OleModule ole, std::u16string_view setScript, CallPortOrder &order, bool hasDid,
                   std::u16string &message);
    int WritePlaces(OleModule ole, std::u16string_view setScript, CallPortOrder &order);
    int CheckAmountField(Hwnd field, std::u16string_view expected, int code, std::u16string &message);
    void CloseBranchPopups();
    void CloseAddressPopup();
    bool PlaceFieldFilled(Hwnd field);
};

} // namespace tavlin::bridge
