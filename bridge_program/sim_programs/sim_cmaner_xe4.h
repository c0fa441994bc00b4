#pragma once
// A simulated Callmaner XE4 on the SimDesktop: the main window with its order tab, order
// windows whose controls sit at fixed sibling offsets from their labels, the DID list shown
// as "label [number]", the customer lookup, the mileage box of combined payments, the
// consignment notice, and the two map windows whose pages hold `marker` (consultation map)
// and `viamarker` (via map). It records every order it was made to register, hold or put
// to inquiry.

#include "window_system/sim/sim_desktop.h"
#include "sim_programs/sim_place_book.h"

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavlin::bridge {

inline constexpr std::uint32_t kSimCmanerProcess = 4004;

struct SimCmanerFields {
    std::u16string didShown; // the DID display
    std::u16string phone;
    std::u16string secondPhone;
    std::u16string start;
    std::u16string destination;
    std::array<std::u16string, 3> viaNames;
    std::array<std::u16string, 3> viaAddresses;
    std::u16string payment;
    std::u16string fee;
    std::u16string cash;
    std::u16string card;
    std::u16string mileage;
    std::u16string deferred;
    std::u16string memo1;
    std::u16string memo2;
    bool consignment = false;
    // start, destination, via 1 to 3
    std::array<std::optional<SimLatLng>, 5> positions;
};

struct SimCmanerRegistered {
    std::u16string action; // "접수", "대기" or "문의"
    SimCmanerFields fields;
};

// Fields whose read-back the bridge checks after writing.
enum class SimCmanerEcho { Payment, Fee, SecondPhone, Phone, Deferred, Mileage };

struct SimCmanerCustomer {
    std::u16string secondPhone;
    std::u16string memo; // standing memo shown in 적요①
};

class SimCmanerXE4 final {
public:
    struct State;

    explicit SimCmanerXE4(SimDesktop &desk, std::u16string mainCaption = u"콜마너 XE 4");

    std::vector<std::pair<std::u16string, std::u16string>> &didList(); // label, number
    std::map<std::u16string, SimCmanerCustomer> &customers();
    std::vector<SimPlace> &places();
    void leaveOutOfOrderWindows(std::u16string caption); // an anchor new order windows lack
    void setNewOrderOpens(bool opens);
    void setMileageSettingMissing(bool missing); // combined mileage brings the mileage box up
    void showInstead(SimCmanerEcho field, std::u16string shown); // it takes no other text

    Hwnd openFilledOrder(const SimCmanerFields &fields);

    Hwnd mainWindow() const;
    std::vector<Hwnd> orderWindows() const;
    Hwnd mileageBox() const;
    Hwnd consignmentNotice(Hwnd orderWindow) const;
    std::vector<Hwnd> mapWindows() const; // consultation and via maps still open
    const std::vector<SimCmanerRegistered> &registered() const;
    int closedWithoutRegistering() const;
    SimCmanerFields fieldsOf(Hwnd orderWindow) const;

private:
    std::shared_ptr<State> m_state;
};

} // namespace tavlin::bridge
