#pragma once
// Simulated Logi D2 and Logi D5 for the simulated desktop: the main window with its new-order
// button, order windows with Logi's window tree (classes, captions, sibling order), Logi's
// echoes of the DID and the customer phone after delays, its popups, the payment combo, the
// consignment box and the map dialog "지도보기" whose page moves with map.panTo and names the
// order's positions in its URL. It records what ended up registered, held, put to inquiry or
// cancelled.
//
// Registered as the sim programs "logi_d2" and "logi_d5" (TAVLIN_SIM_PROGRAMS).

#include "window_system/sim/sim_desktop.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavlin::bridge {

enum class SimLogiKind { D2, D5 };

struct SimLogiConfig final {
    // Virtual delays (ms) of Logi's reactions.
    int openDelayMs = 300;        // a new order window after the new-order click
    int didEchoDelayMs = 300;     // the DID display after Enter in the DID field
    int phoneEchoDelayMs = 300;   // the phone display after Enter in the customer phone field
    int addressPopupDelayMs = 200; // the address-search popup after the destination
    int mapOpenDelayMs = 300;     // the map dialog after its command or button
    int browserDelayMs = 200;     // the map page's browser window after the dialog
    int consignmentNoticeDelayMs = 300; // the consignment notice after the box was checked
    // Logi's interface thread is this busy: every posted message to an order window's control
    // is handled this long after it was posted, while sent ones are handled at once.
    int postLagMs = 0;

    bool opensOrderWindows = true;
    bool didEcho = true;
    std::optional<std::u16string> didShown; // the DID display's text instead of the echo
    std::u16string didLabel = u"강남지사 > 본점";
    bool branchPopup = false; // "지사를 선택하시기 바랍니다." after the DID
    bool phoneEcho = true;
    std::optional<std::u16string> phoneShown;
    bool phoneNotice = false; // the phone-search notice after the customer phone
    std::u16string customerMemo; // memo 1 that Logi fills in after finding the customer
    bool deferredSelectable = true;
    bool takesStart = true;
    bool takesDest = true;
    bool addressPopup = true;
    bool addressPopupWithClose = true;
    bool formatsAmounts = true; // shows 25000 as 25,000 once the field is left
    // What Logi shows in a field once it is left, instead of what was typed.
    std::optional<std::u16string> feeShown;
    std::optional<std::u16string> cashShown;
    std::optional<std::u16string> mileageShown;
    std::optional<std::u16string> secondPhoneShown;
    std::u16string defaultDid; // the DID field of a new order window shows the branch's number
    bool mileageRefused = false;
    bool consignmentNotice = true;
    bool consignmentRefused = false; // the box cannot be checked
    bool consignmentLocked = false;  // the box cannot be unchecked
    bool consignmentPreset = false;  // new order windows show the box checked
    bool mapOpens = true;
    bool mapHasBrowser = true;
    bool scriptAnswersTrue = true;
    std::optional<std::u16string> mapUrl; // the map page's URL instead of the positions
    std::function<void(SimBrowserPage &)> pageSetup; // failure switches of the map page
    // D5: the start button answers "출발지가 검색되지 않았습니다." while no position was given.
    bool startNotFoundNotice = false;
    bool destNotFoundNotice = false;
    // Captions of labels and buttons that this Logi build lacks (they get another caption).
    std::set<std::u16string> missingCaptions;
    std::u16string cancelCaption = u"취   소(&X)";
};

// What an order window shows, as Logi would register it.
struct SimLogiOrder final {
    std::u16string customerPhone; // the phone field
    std::u16string phoneDisplay;
    std::u16string did;
    std::u16string didDisplay;
    std::u16string secondPhone;
    std::u16string start;
    std::u16string destination;
    std::u16string via[3];
    std::u16string fee;
    std::u16string cash;
    std::u16string deferred;
    std::u16string mileage;
    std::u16string card;
    std::u16string payment;
    bool consignment = false;
    std::u16string memo1;
    std::u16string memo2;
    double startLat = 0, startLng = 0, destLat = 0, destLng = 0;
    std::optional<double> viaLat[3], viaLng[3];
    int startConfirms = 0; // position commands given after the start position was taken
    int destConfirms = 0;
    int viaRows = 0; // add-via clicks
};

enum class SimLogiFate { Registered, Held, Inquiry, Cancelled };

struct SimLogiOutcome final {
    SimLogiFate fate;
    SimLogiOrder order;
    std::u16string inquiryType; // chosen in "문의 타입선택"
};

class SimLogi final {
public:
    SimLogi(SimDesktop &desk, SimLogiKind kind, SimLogiConfig config = {});
    ~SimLogi();
    SimLogi(const SimLogi &) = delete;
    SimLogi &operator=(const SimLogi &) = delete;

    SimLogiConfig &config() { return m_config; }
    Hwnd mainWindow() const { return m_main; }
    // Opens an order window showing an order (for the read road and for a window already open).
    Hwnd showOrder(const SimLogiOrder &order);
    // Opens an empty new order window at once.
    Hwnd openNewOrderWindow();
    // The order windows open now, newest first, and what one of them shows.
    std::vector<Hwnd> orderWindows() const;
    SimLogiOrder shown(Hwnd orderWindow) const;
    const std::vector<SimLogiOutcome> &outcomes() const { return m_outcomes; }
    // The map page's last map.panTo position and the scripts it ran.
    std::optional<std::pair<double, double>> mapCenter() const { return m_center; }
    int newOrderClicks() const { return m_newOrderClicks; }

private:
    struct Form;

    Hwnd add(Hwnd parent, SimKind kind, std::u16string_view className, std::u16string_view caption = {});
    Hwnd addEdit(Hwnd parent, bool multiLine = false);
    Hwnd addFiller(Hwnd parent, int count = 1);
    // Commands by control id (null control: the map command) to a parent window.
    void onCommand(Hwnd parent, Hwnd control, std::function<void()> action);
    bool runCommand(const SimMessage &m);
    void routeCommands(Hwnd window);
    void buildMain();
    Form &buildOrderWindow();
    void buildD2(Form &f);
    void buildD5(Form &f);
    void wireForm(Form &f);
    Hwnd popup(std::u16string_view title, std::u16string_view noticeClass, std::u16string_view notice,
               const std::vector<std::u16string> &buttons, std::function<void(const std::u16string &)> answer);
    void openMap(Form &f);
    void finish(Form &f, SimLogiFate fate, std::u16string inquiryType = {});
    void askCancel(Form &f);
    Form *formOf(Hwnd window);
    const Form *formOf(Hwnd window) const;
    SimLogiOrder snapshot(const Form &f) const;
    std::u16string text(Hwnd w) const;
    void setText(Hwnd w, std::u16string_view text);

    SimDesktop &m_desk;
    SimLogiKind m_kind;
    SimLogiConfig m_config;
    Hwnd m_main;
    std::vector<std::unique_ptr<Form>> m_forms;
    std::map<std::uintptr_t, std::map<int, std::function<void()>>> m_commands;
    std::vector<SimLogiOutcome> m_outcomes;
    std::optional<std::pair<double, double>> m_center;
    int m_nextId = 1000;
    int m_nextTop = 0;
    int m_newOrderClicks = 0;
};

} // namespace tavlin::bridge
