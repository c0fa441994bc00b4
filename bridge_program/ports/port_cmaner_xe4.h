#pragma once
// The port for Callmaner XE4 (ProgramType 3): types an order into a new order window whose
// controls are reached by sibling offsets from labels, and reads an open order back out,
// positions taken from Callmaner's consultation map and via map pages.

#include "ports/call_port.h"

#include <string>
#include <string_view>

namespace tavlin::bridge {

namespace cmaner_xe4 {
inline constexpr int kNoOrderTab = 7;
inline constexpr int kNoNewOrderButton = 10;
inline constexpr int kNoCallerLabel = 13;
inline constexpr int kNoDeferredLabel = 20;
inline constexpr int kNoConsignmentLabel = 23;
inline constexpr int kNoMemoLabel = 25;
inline constexpr int kNoFeeLabel = 27;
inline constexpr int kNoStartLabel = 30;
inline constexpr int kNoDestinationLabel = 33;
inline constexpr int kNoMapButton = 36;
inline constexpr int kNoMapWindow = 39;
inline constexpr int kNoViaAnchor = 50;
inline constexpr int kStartEmpty = 57;
inline constexpr int kDestinationEmpty = 58;
inline constexpr int kStartNotTaken = 59;
inline constexpr int kDestinationNotTaken = 60;
inline constexpr int kPaymentNotWritable = 65;
inline constexpr int kDid = 66;
inline constexpr int kPhone = 68;
inline constexpr int kSecondPhone = 69;
inline constexpr int kPayment = 70;
inline constexpr int kFee = 72;
inline constexpr int kCash = 73;
inline constexpr int kDeferred = 74;
inline constexpr int kCard = 75;
inline constexpr int kMileage = 76;
inline constexpr int kNoHoldButton = 92;
inline constexpr int kNoInquiryButton = 93;

// The script read in the via map's page; its answer looks like "(lat:37.5,lng:127.0)".
inline constexpr std::u16string_view kViaScript =
    u"function tulmoxPoiFunc(){  return viamarker.getPosition().toString(); } tulmoxPoiFunc();";

// Callmaner's payment text for a kind: 0 "복합", 3 "후불", 4 "후불(마일)"; empty otherwise.
std::u16string_view paymentText(int payKind);
// The kind a payment text shows: unknown texts count as deferred.
int payKindOf(std::u16string_view text);
} // namespace cmaner_xe4

class CCallPortCManerXE4 final : public CCallPort {
public:
    using CCallPort::CCallPort;

    Hwnd FindMainWindow() override;
    int ReadOrder(OleModule ole, std::u16string_view getScript, CallPortOrder &order,
                  std::u16string &message) override;
    int WriteOrder(OleModule ole, std::u16string_view getScript, std::u16string_view setScript, CallPortOrder &order,
                   std::int32_t hasDid, std::u16string &message, std::int32_t regType) override;
    void CloseOrderWindows(Hwnd mainWindow) override;
    void CloseHalfFilledOrder() override { fail(0); }

private:
    enum Role : std::size_t {
        OrderWindow,
        RegisterButton,
        CloseButton,
        PhoneField,
        DidEntry,
        DidDisplay,
        SecondPhoneField,
        StartField,
        DestinationField,
        FeeField,
        PaymentField,
        CashField,
        DeferredField,
        CardField,
        MileageField,
        ConsignmentBox,
        ViaSwitch,
        AddViaButton,
        Memo1Field,
        Memo2Field,
        Via1Name,
        Via2Name,
        Via3Name,
        Via1Address,
        Via2Address,
        Via3Address,
        HoldButton,
        InquiryButton,
    };

    Hwnd &control(Role role) { return m_controls[role]; }
    bool scanOrderWindows(bool filled);
    int OpenNewOrder();
    bool FindOrderWindow();
    int MapOrderControls();
    int ReadOrderWindow(OleModule ole, std::u16string_view getScript, CallPortOrder &order,
                        std::u16string &message);
    int ReadMapPosition(OleModule ole, std::u16string_view getScript, bool start, CallPortPlace &place);
    // Waits up to t1 for a map window of Callmaner's with its browser window.
    bool waitForMap(std::u16string_view className, std::u16string_view caption, Hwnd &map, Hwnd &browser);
    int ReadViaPosition(OleModule ole, Hwnd viaNameField, CallPortPlace &place);
    void DismissMileagePopup();
    int fail(int code);
    void enterPicked(Hwnd field, std::u16string_view text);
    void typeVia(Hwnd field, std::u16string_view name);
    int typeAmount(Hwnd field, std::u16string_view amount, bool postEnter, int code, std::u16string &message);
};

} // namespace tavlin::bridge
