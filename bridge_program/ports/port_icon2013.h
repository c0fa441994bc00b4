#pragma once
// The port for Icon 2013 (ProgramType 4): types an order into a new order window of Icon's
// nested dialogs, places start and destination on its T map page, and reads an open order
// back out, positions taken from the map page.

#include "ports/call_port.h"

#include <string>
#include <string_view>
#include <vector>

namespace tavlin::bridge {

// Result codes of this port (the shared ones are in call_port_request.h / call_port.h).
namespace icon2013 {
inline constexpr int kNoMdiFrame = 6;
inline constexpr int kNoOrderInquiryView = 9;
inline constexpr int kNoNewOrderButton = 10;
inline constexpr int kNoDidStore = 13;
inline constexpr int kNoSButton = 16;
inline constexpr int kNoFeeLabel = 18;
inline constexpr int kNoConsignmentButton = 23;
inline constexpr int kNoMemoLabel = 25;
inline constexpr int kNoEnlargeButton = 26;
inline constexpr int kNoPaymentLabel = 27;
inline constexpr int kNoCloseButton = 29;
inline constexpr int kNoStartLabel = 30;
inline constexpr int kNoDestinationLabel = 33;
inline constexpr int kNoMapDialog = 36;
inline constexpr int kNoSetStartButton = 37;
inline constexpr int kNoSetDestinationButton = 38;
inline constexpr int kNoBrowser = 39;
inline constexpr int kNoViaLabel = 53;
inline constexpr int kNoShrinkButton = 54;
inline constexpr int kViaNotAdded = 55; // the add-via click could not be given safely
inline constexpr int kStartEmpty = 57;
inline constexpr int kDestinationEmpty = 58;
inline constexpr int kStartNotTaken = 59;
inline constexpr int kDestinationNotTaken = 60;
inline constexpr int kPaymentUnknown = 65;
inline constexpr int kDidMissing = 66;
inline constexpr int kDidUnreadable = 67;
inline constexpr int kPhone = 68;
inline constexpr int kSecondPhone = 69;
inline constexpr int kPaymentEmpty = 70;
inline constexpr int kFeeEmpty = 71;
inline constexpr int kFee = 72;
inline constexpr int kDeferred = 74;
inline constexpr int kCard = 75;
inline constexpr int kMileage = 76;
inline constexpr int kNoCombinedPart = 77;
inline constexpr int kNoHoldButton = 92;
inline constexpr int kNoInquiryButton = 93;

// Icon's payment combo lists the kinds at these indexes.
inline constexpr int kComboCash = 0;
inline constexpr int kComboDeferred = 1;
inline constexpr int kComboMileage = 2;
inline constexpr int kComboCard = 3;

// The item SelectDid picks among "label(number)" items: the first whose number part holds
// the DID and whose text holds the label, else the first whose number holds the DID; -1 none.
int chooseDidItem(const std::vector<std::u16string> &items, std::u16string_view label, std::u16string_view did);

// How an order's payment goes into Icon's one kind and one amount field.
struct PaymentChoice {
    int code = 0;      // 0, or the failure code (77 no part, 65 a part Icon cannot hold)
    int payKind = 1;   // resolved kind: 1 cash, 2 card, 3 deferred, 4 mileage
    int comboIndex = kComboCash;
    std::u16string amount; // the part typed into the amount field (empty for cash)
};
PaymentChoice resolvePayment(const CallPortOrder &order);

// Icon's variant of AddressMerge: the address is first cut at a "【" after its first character.
void iconAddressMerge(CallPortPlace &place);
} // namespace icon2013

class CCallPortIcon2013 final : public CCallPort {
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
        OrderPopup,
        OrderDialog,
        RegisterButton,
        SearchField,
        CloseButton,
        StartField,
        StartMapButton,
        DestinationField,
        DestinationMapButton,
        Via1Field,
        Via1Address,
        AddViaButton,
        Via2Field,
        Via2Address,
        Via3Field,
        Via3Address,
        Via1MapButton,
        Via3MapButton,
        Via2MapButton,
        FeeField,
        DriverMemoField,
        PaymentCombo,
        AmountField,
        SecondMemoField,
        DidCombo,
        PhoneDisplay,
        SecondPhoneField,
        ConsignmentButton,
        HoldButton,
        InquiryButton,
    };
    struct MapWindow {
        Hwnd dialog;
        Hwnd setStart;
        Hwnd setDestination;
        Hwnd browser;
    };

    Hwnd &control(Role role) { return m_controls[role]; }
    bool scanOrderWindow(bool filled);
    int OpenNewOrder();
    int MapOrderControls();
    bool SelectDid(Hwnd dialog, Hwnd combo, std::u16string_view label, std::u16string_view did);
    // With `replace` the field's own text (Icon fills some from its customer lookup) goes first.
    void TypeTextEnter(Hwnd control, std::u16string_view text, bool replace = false);
    // Sets the text, then Enter (posted or sent), with the step pause around the key.
    void setTextEnter(Hwnd field, std::u16string_view text, bool postEnter);
    // False when the real click was not given (another program's window lay under the point).
    bool ClickCommandMouse(Hwnd dialog, Hwnd button);
    int FindMapWindow(MapWindow &map);
    int ReadMapPosition(OleModule ole, std::u16string_view getScript, Hwnd dialog, Hwnd browser,
                        CallPortPlace &place);
    int SetMapPosition(OleModule ole, std::u16string_view setScript, bool isStart, CallPortPlace &place,
                       Hwnd dialog, Hwnd browser, Hwnd setButton, Hwnd rowField);
    int ReadOrderWindow(OleModule ole, std::u16string_view getScript, CallPortOrder &order,
                        std::u16string &message);
    int readPositions(OleModule ole, std::u16string_view getScript, CallPortOrder &order, int viaCount);
    void typePlace(Hwnd field, std::u16string_view name, bool trailingBlank);
    int fail(int code);
    void closeOrderWindow();
    void closeCardPopup();
};

} // namespace tavlin::bridge
