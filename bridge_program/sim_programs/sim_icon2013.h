#pragma once
// A simulated Icon 2013 on the SimDesktop: the main window with its order-inquiry view, new
// order windows of nested dialogs, the customer lookup with its phone echo, the T map dialog
// whose page answers GetCenter() and takes external.onTMapRClick4OrdPoi* callbacks, the card
// popup, and the via menu that only a real mouse click picks from. It records every order
// it was made to register, hold or put to inquiry.

#include "window_system/sim/sim_desktop.h"
#include "sim_programs/sim_place_book.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavlin::bridge {

inline constexpr std::uint32_t kSimIconProcess = 2013;

// The control ids of Icon's order window and map dialog.
namespace sim_icon {
enum ControlId : int {
    kSearch = 1001,
    kSButton,
    kPhone,
    kSecondPhone,
    kDid,
    kStart = 1010,
    kStartRow,
    kStartMap = 1013,
    kDestination = 1020,
    kDestinationMap,
    kDestinationRow = 1023,
    kVia1 = 1030,
    kVia1Address,
    kAddVia,
    kVia2,
    kVia2Address,
    kVia3,
    kVia3Address,
    kShrink = 1040,
    kVia1Map,
    kVia3Map,
    kVia2Map,
    kFee = 1050,
    kMemo = 1060,
    kPayment = 1070,
    kAmount,
    kEnlarge = 1080,
    kMemo2,
    kConsignment = 1090,
    kRegister = 1100,
    kClose,
    kHold,
    kInquiry,
    kSetStart = 2001,
    kSetDestination,
};
} // namespace sim_icon

// The texts of one order window (and the positions Icon holds for its places).
struct SimIconFields {
    std::u16string did;          // DID combo text, "label(number)"
    std::u16string search;       // customer search field
    std::u16string phone;        // Icon's echo of the customer phone
    std::u16string secondPhone;
    std::u16string start;
    std::u16string startRow;     // the row text beside the start
    std::u16string destination;
    std::u16string destinationRow;
    std::array<std::u16string, 3> viaNames;
    std::array<std::u16string, 3> viaAddresses;
    std::u16string payment;      // payment combo text
    std::u16string fee;
    std::u16string amount;
    std::u16string memo1;
    std::u16string memo2;
    bool consignment = false;
    // start, destination, via 1 to 3
    std::array<std::optional<SimLatLng>, 5> positions;
};

struct SimIconRegistered {
    std::u16string action; // "접수", "대기" or "문의"
    SimIconFields fields;
};

struct SimIconCustomer {
    std::u16string secondPhone; // may be "공개번호"
    std::u16string memo;        // standing driver memo
    std::u16string memo2{};     // standing memo 2
};

// An order as an operator might leave it open in Icon.
SimIconFields simIconSampleOrder();

class SimIcon2013 final {
public:
    struct State;

    explicit SimIcon2013(SimDesktop &desk);

    // What the program is like (set before the bridge runs).
    std::vector<std::u16string> &didItems();
    std::map<std::u16string, SimIconCustomer> &customers();
    std::vector<SimPlace> &places();
    void setHoldCaption(std::u16string caption);      // "대기(W)" or "추가대기(T)"
    void setInquiryCaption(std::u16string caption);   // "문의(F9)" or "추가문의(Q)"
    void leaveOutOfOrderWindows(std::u16string caption); // an anchor new order windows lack
    void setNewOrderOpens(bool opens);
    void setMapOpens(bool opens);
    void refuseCallback(std::u16string name);         // the map page answers false for it
    void setFeeShown(std::u16string shown);           // the fee field shows it after Enter
    void setViaMenuHook(std::function<void(Hwnd menu)> hook); // runs when the via menu shows

    // An order window already open and filled, as an operator left it (read road).
    Hwnd openFilledOrder(const SimIconFields &fields);

    Hwnd mainWindow() const;
    std::vector<Hwnd> orderWindows() const;   // open order windows, front first
    Hwnd mapDialog() const;                   // null when closed
    Hwnd cardPopup() const;
    const std::vector<SimIconRegistered> &registered() const;
    int closedWithoutRegistering() const;
    SimIconFields fieldsOf(Hwnd orderWindow) const;
    // Every script the map page evaluated, across map dialogs.
    const std::vector<std::u16string> &mapScripts() const;

private:
    std::shared_ptr<State> m_state;
};

} // namespace tavlin::bridge
