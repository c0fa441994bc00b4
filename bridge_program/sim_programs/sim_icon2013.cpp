/*
 * Simulates the Icon 2013 call program on a SimDesktop, reacting to window messages and clicks as
 * the real windows would. A click on 접수 in the main window opens an order window after a delay.
 * Inside it, Enter and loss of focus rewrite the control texts, and the closing buttons go through
 * command() to finish(), which records the fields and destroys the window. Texts live in the
 * desktop's windows, while positions, looked-up places and pending map points live in
 * State::Order. The hooks reach the shared State through weak pointers, so State must already be
 * owned by a shared_ptr before any window is built.
 */
#include "sim_programs/sim_icon2013.h"

#include "ports/call_port_text.h"
#include "sim_programs/sim_programs.h"
#include "window_system/window_find.h"

#include <algorithm>

namespace tavlin::bridge {

namespace {
using namespace sim_icon;


// Entry i here and in kViaAddressFields belong to the same via row, whose position is kept in slot
// 2 + i of Order::positions.
constexpr std::array<int, 3> kViaFields{kVia1, kVia2, kVia3};
constexpr std::array<int, 3> kViaAddressFields{kVia1Address, kVia2Address, kVia3Address};

// One child control of an order window. The texts are views, so the strings behind them must
// outlive the list; id 0 marks a label that no code looks up later.
struct ChildSpec {
    SimKind kind;
    std::u16string_view className;
    std::u16string_view caption;
    int id;
};
} // namespace

// Everything the program knows, shared by the window hooks. It derives from
// enable_shared_from_this so that a hook or timer can hold a weak reference and do nothing once
// the State is gone.
struct SimIcon2013::State : std::enable_shared_from_this<SimIcon2013::State> {
    // One open order window. Hooks and mapOrder keep its raw address, so it is held by unique_ptr:
    // the object stays put when the orders vector grows or closes gaps.
    struct Order {
        Hwnd popup;
        Hwnd dialog;
        // Control id to window. An id is absent when its control was left out by caption, so read
        // it through control() or handle().
        std::map<int, Hwnd> controls;
        // Slot 0 is the start, 1 the destination, 2 to 4 the vias.
        std::array<std::optional<SimLatLng>, 5> positions;
        // A point the map page has handed over but the user has not yet confirmed. It reaches
        // positions only when the matching set button of the map is pressed; pendingEnd works the
        // same way for the destination.
        std::optional<SimLatLng> pendingStart;
        std::optional<SimLatLng> pendingEnd;
        std::array<std::u16string, 2> looked; // start and destination as looked up
        // How many via rows take input, from 1 to 3. The edits of all three rows exist from the
        // start.
        int viaRows = 1;
    };

    explicit State(SimDesktop &d)
        : desk(d)
    {
    }

    // Not owned: the desktop must outlive this State.
    SimDesktop &desk;
    Hwnd main;
    // Copied into the DID box when an order window is built, so a change shows only in windows
    // opened afterwards.
    std::vector<std::u16string> didItems{u"접수창 본점(02-1234-5678)", u"강남지사(02-555-1234)", u"강남 콜(1588-1234)"};
    // Keyed by the number without hyphens, because the lookup strips them before searching. A key
    // written with hyphens would never be found.
    std::map<std::u16string, SimIconCustomer> customers;
    std::vector<SimPlace> places = simDefaultPlaces();
    std::u16string holdCaption = u"대기(W)";
    std::u16string inquiryCaption = u"문의(F9)";
    // Caption of the children that new order windows lack; empty leaves nothing out. Each child
    // with that caption goes, so 지도 removes both the start and the destination map button.
    std::u16string leftOut;
    bool newOrderOpens = true;
    bool mapOpens = true;
    // Name of the map callback that answers false instead of taking its point.
    std::u16string refusedCallback;
    // Once set, this replaces whatever fee was typed when Enter is pressed in the fee field.
    std::optional<std::u16string> feeShown;
    std::function<void(Hwnd)> viaMenuHook;
    std::vector<std::unique_ptr<Order>> orders;
    Hwnd map;
    // The order whose map button was pressed last, and so the one that receives map points. It
    // does not own the order, and finish() clears it when that order closes.
    Order *mapOrder = nullptr;
    SimLatLng center;
    Hwnd cardPopup;
    std::vector<SimIconRegistered> registered;
    int closed = 0;
    // Each script the map page was given, in order, including those that got no answer.
    std::vector<std::u16string> scripts;

    std::u16string text(Hwnd h) const { return simText(desk, h); }
    void setTextRaw(Hwnd h, std::u16string t) { simSetOwnText(desk, h, std::move(t)); }
    // The handle stays set after the popup is destroyed, so the desktop has to be asked whether
    // the window still exists.
    bool cardPopupOpen() const { return cardPopup && desk.find(cardPopup); }

    void buildMain()
    {
        main = desk.createWindow({.className = u"I_Driver by IconSoft.CO.,LTD",
                                  .caption = u"아이콘 2013 - 본점",
                                  .rect = {0, 0, 1000, 700},
                                  .process = kSimIconProcess});
        const Hwnd frame = desk.createWindow({.parent = main, .className = u"AfxMDIFrame90", .rect = {0, 30, 1000, 700}});
        const Hwnd view = desk.createWindow(
            {.parent = frame, .className = u"#32770", .caption = u"오더조회", .rect = {0, 30, 1000, 700}});
        const Hwnd newOrder = desk.createWindow({.parent = view,
                                                 .className = u"Button",
                                                 .caption = u"접수",
                                                 .rect = {10, 40, 90, 70},
                                                 .kind = SimKind::Button,
                                                 .controlId = 100});
        // newOrderOpens is tested at the click, not when the delay of 300 ends, so switching it
        // off in between does not stop an order already on its way. The State is locked again in
        // the timer because it may be gone by then.
        desk.window(newOrder).onClick = [self = weak_from_this()] {
            auto s = self.lock();
            if (!s || !s->newOrderOpens)
                return;
            s->desk.after(300, [self] {
                if (auto st = self.lock())
                    st->openOrder();
            });
        };
    }

    // Builds an order window, adds it to the list and connects its hooks. The returned reference
    // is valid until finish() erases the order.
    Order &openOrder()
    {
        auto order = std::make_unique<Order>();
        Order &o = *order;
        o.popup = desk.createWindow({.owner = main,
                                     .className = u"IconOrderFrame",
                                     .caption = u"오더 접수",
                                     .rect = {100, 100, 1000, 700},
                                     .process = kSimIconProcess});
        desk.createWindow({.parent = o.popup,
                           .className = u"Button",
                           .caption = u"신규접수",
                           .rect = {110, 105, 190, 129},
                           .kind = SimKind::Button,
                           .controlId = 10});
        // Two nested dialogs lie under the popup. The controls hang on the inner one, and that is
        // where their WM_COMMAND messages are handled.
        const Hwnd outer = desk.createWindow({.parent = o.popup, .className = u"#32770", .rect = {100, 130, 1000, 700}});
        o.dialog = desk.createWindow({.parent = outer, .className = u"#32770", .rect = {100, 130, 1000, 700}});

        // ChildSpec only views its captions, so these copies keep the text of the two configurable
        // buttons alive until the last child has been created.
        const std::u16string holdCap = holdCaption;
        const std::u16string inquiryCap = inquiryCaption;
        // The order of this list is the order of creation and decides each child's grid cell, so
        // moving an entry shifts the ones after it. Unnamed labels take a cell too, and the via
        // map buttons come as 1, 3, 2.
        const std::vector<ChildSpec> children{
            {SimKind::Static, u"Static", u"고객검색", 0},
            {SimKind::Edit, u"Edit", u"", kSearch},
            {SimKind::Button, u"Button", u"S", kSButton},
            {SimKind::Static, u"Static", u"☎", 0},
            {SimKind::Static, u"Static", u"", kPhone},
            {SimKind::Edit, u"Edit", u"", kSecondPhone},
            {SimKind::ComboBox, u"ComboBox", u"", kDid},
            {SimKind::Static, u"Static", u"접수점", 0},
            {SimKind::Static, u"Static", u"출발", 0},
            {SimKind::Edit, u"Edit", u"", kStart},
            {SimKind::Static, u"Static", u"", kStartRow},
            {SimKind::Static, u"Static", u"", 0},
            {SimKind::Button, u"Button", u"지도", kStartMap},
            {SimKind::Static, u"Static", u"도착", 0},
            {SimKind::Edit, u"Edit", u"", kDestination},
            {SimKind::Button, u"Button", u"지도", kDestinationMap},
            {SimKind::Static, u"Static", u"", 0},
            {SimKind::Static, u"Static", u"", kDestinationRow},
            {SimKind::Static, u"Static", u"경유", 0},
            {SimKind::Edit, u"Edit", u"", kVia1},
            {SimKind::Edit, u"Edit", u"", kVia1Address},
            {SimKind::Button, u"Button", u"+", kAddVia},
            {SimKind::Edit, u"Edit", u"", kVia2},
            {SimKind::Edit, u"Edit", u"", kVia2Address},
            {SimKind::Edit, u"Edit", u"", kVia3},
            {SimKind::Edit, u"Edit", u"", kVia3Address},
            {SimKind::Button, u"Button", u"축소", kShrink},
            {SimKind::Button, u"Button", u"1", kVia1Map},
            {SimKind::Button, u"Button", u"3", kVia3Map},
            {SimKind::Button, u"Button", u"2", kVia2Map},
            {SimKind::Static, u"Static", u"요금", 0},
            {SimKind::Static, u"Static", u"기본", 0},
            {SimKind::Static, u"Static", u"", 0},
            {SimKind::Static, u"Static", u"추가", 0},
            {SimKind::Static, u"Static", u"", 0},
            {SimKind::Edit, u"Edit", u"", kFee},
            {SimKind::Static, u"Static", u"기사\n메모", 0},
            {SimKind::Edit, u"Edit", u"", kMemo},
            {SimKind::Static, u"Static", u"결제", 0},
            {SimKind::ComboBox, u"ComboBox", u"", kPayment},
            {SimKind::Edit, u"Edit", u"", kAmount},
            {SimKind::Button, u"Button", u"확대", kEnlarge},
            {SimKind::Static, u"Static", u"메모2", 0},
            {SimKind::Edit, u"Edit", u"", kMemo2},
            {SimKind::CheckBox, u"Button", u"탁송", kConsignment},
            {SimKind::Button, u"Button", u"접수(R)", kRegister},
            {SimKind::Button, u"Button", u"닫기(X)", kClose},
            {SimKind::Button, u"Button", holdCap, kHold},
            {SimKind::Button, u"Button", inquiryCap, kInquiry},
        };
        int index = 0;
        for (const ChildSpec &c : children) {
            // The skip comes before the index is advanced, so the children after a left-out one
            // move up a cell and leave no gap. The empty check keeps an unset leftOut from
            // matching the many children without a caption.
            if (!leftOut.empty() && c.caption == leftOut)
                continue;
            // Ten children to a row. With nothing left out the + button has index 21, so column 1
            // and row 2 give x = 110 + 88 = 198 and y = 140 + 60 = 200.
            const int col = index % 10;
            const int row = index / 10;
            ++index;
            const int x = 110 + col * 88;
            const int y = 140 + row * 30;
            SimWindowSpec shape{.parent = o.dialog,
                               .className = std::u16string(c.className),
                               .caption = std::u16string(c.caption),
                               .rect = {x, y, x + 80, y + simControlHeight(c.kind)},
                               .kind = c.kind,
                               .controlId = c.id};
            if (c.id == kDid)
                shape.items = didItems;
            // The order matters: command() recognises 카드결제 by its index 3.
            if (c.id == kPayment)
                shape.items = {u"현금", u"후불", u"마일리지", u"카드결제"};
            const Hwnd h = desk.createWindow(shape);
            if (c.id != 0)
                o.controls[c.id] = h;
        }
        // A new order starts on cash. Both values are set because fields() reads the text while
        // command() reads the selected index.
        if (SimWindow *payment = control(o, kPayment)) {
            payment->curSel = 0;
            payment->text = u"현금";
        }
        orders.push_back(std::move(order));
        wire(o);
        return o;
    }

    // Finds a control's window for direct changes, or null if the control was left out or its
    // window no longer exists. The desktop's find() result is const, hence the cast.
    SimWindow *control(Order &o, int id)
    {
        const auto it = o.controls.find(id);
        return it == o.controls.end() ? nullptr : const_cast<SimWindow *>(desk.find(it->second));
    }
    // Gives an empty handle for a control this order lacks.
    Hwnd handle(Order &o, int id)
    {
        const auto it = o.controls.find(id);
        return it == o.controls.end() ? Hwnd{} : it->second;
    }

    // Connects the controls of a new order to the State. A hook returns nullopt when it has only
    // watched the message and 0 when it answers the message itself, which is how blocked input is
    // swallowed.
    void wire(Order &o)
    {
        const std::weak_ptr<State> self = weak_from_this();
        Order *op = &o;
        // WM_COMMAND carries the control id in the low word of wParam and the notification in the
        // high word. BN_CLICKED is 0, so a plain click arrives as the bare id.
        desk.window(o.dialog).onMessage = [self, op](SimDesktop &, const SimMessage &m) -> std::optional<LResult> {
            if (m.message == WM_COMMAND)
                if (auto s = self.lock())
                    s->command(*op, loWord(m.wParam), hiWord(m.wParam));
            return std::nullopt;
        };
        // Customer lookup on Enter in the search field.
        if (SimWindow *search = control(o, kSearch)) {
            search->onMessage = [self, op](SimDesktop &, const SimMessage &m) -> std::optional<LResult> {
                if (m.message == WM_KEYDOWN && m.wParam == VK_RETURN)
                    if (auto s = self.lock())
                        s->lookUpCustomer(*op);
                return std::nullopt;
            };
        }
        // Start and destination are resolved on leaving the field, not while typing, so text
        // written without a later loss of focus stays as it is.
        for (int id : {kStart, kDestination}) {
            if (SimWindow *field = control(o, id)) {
                field->onMessage = [self, op, id](SimDesktop &, const SimMessage &m) -> std::optional<LResult> {
                    if (m.message == WM_KILLFOCUS)
                        if (auto s = self.lock())
                            s->resolvePlace(*op, id);
                    return std::nullopt;
                };
            }
        }
        for (std::size_t i = 0; i < kViaFields.size(); ++i) {
            SimWindow *field = control(o, kViaFields[i]);
            if (!field)
                continue;
            // Row i is open when i is below viaRows. With the initial value of 1 only row 0 takes
            // text; row 1 opens once the via menu has raised it to 2. Loss of focus is not blocked
            // and still resolves the row.
            field->onMessage = [self, op, i](SimDesktop &, const SimMessage &m) -> std::optional<LResult> {
                auto s = self.lock();
                if (!s)
                    return std::nullopt;
                // A via row that was not added takes no input.
                if (static_cast<int>(i) >= op->viaRows
                    && (m.message == WM_CHAR || m.message == WM_SETTEXT || m.message == WM_KEYDOWN))
                    return 0;
                if (m.message == WM_KILLFOCUS)
                    s->resolveVia(*op, i);
                return std::nullopt;
            };
        }
        for (int id : {kFee, kAmount}) {
            if (SimWindow *field = control(o, id)) {
                field->onMessage = [self, op, id](SimDesktop &, const SimMessage &m) -> std::optional<LResult> {
                    auto s = self.lock();
                    if (!s)
                        return std::nullopt;
                    // Only text input is refused while the card popup is up; key presses go on to
                    // the Enter check below.
                    if (s->cardPopupOpen() && (m.message == WM_SETTEXT || m.message == WM_CHAR))
                        return 0; // the card popup is modal
                    if (m.message != WM_KEYDOWN || m.wParam != VK_RETURN)
                        return std::nullopt;
                    // Enter rewrites the field in place. The fixed feeShown applies to the fee
                    // alone; the amount is always built from its own trimmed text.
                    const Hwnd h = s->handle(*op, id);
                    s->setTextRaw(h, id == kFee && s->feeShown
                                         ? *s->feeShown
                                         : simGroupThousands(trimmed(s->text(h))));
                    return std::nullopt;
                };
            }
        }
        // Pairs each map button with its slot in Order::positions.
        const std::array<std::pair<int, int>, 5> mapButtons{
            {{kStartMap, 0}, {kDestinationMap, 1}, {kVia1Map, 2}, {kVia2Map, 3}, {kVia3Map, 4}}};
        for (const auto &[id, place] : mapButtons) {
            if (SimWindow *button = control(o, id)) {
                // The init-capture copies the slot into the closure; before C++20 a structured
                // binding cannot be captured by name alone.
                button->onClick = [self, op, place = place] {
                    if (auto s = self.lock())
                        s->showOnMap(*op, static_cast<std::size_t>(place));
                };
            }
        }
        // The start text carries a mark for consignment, so a click on the box has to rewrite it.
        if (SimWindow *consignment = control(o, kConsignment)) {
            consignment->onClick = [self, op] {
                if (auto s = self.lock())
                    s->refreshStart(*op);
            };
        }
    }

    // Handles the buttons and the payment box of an order window. The four closing cases end in
    // finish(), which frees the order, so nothing may use o after that call.
    void command(Order &o, int id, int notification)
    {
        switch (id) {
        case kPayment:
            // Index 3 is 카드결제, the last item given to the payment box. Choosing another payment
            // leaves a popup that is already open alone.
            if (notification == CBN_SELCHANGE && control(o, kPayment) && control(o, kPayment)->curSel == 3)
                openCardPopup();
            return;
        case kAddVia:
            if (notification == BN_CLICKED)
                openViaMenu(o);
            return;
        case kRegister:
            finish(o, u"접수");
            return;
        case kHold:
            finish(o, u"대기");
            return;
        case kInquiry:
            finish(o, u"문의");
            return;
        case kClose:
            // Closing passes an empty action, so the order is counted here but not recorded.
            ++closed;
            finish(o, {});
            return;
        default:
            return;
        }
    }

    // Ends an order, recording it under the action unless that is empty.
    void finish(Order &o, std::u16string action)
    {
        // The fields are read from the live controls, so this must come before the window is
        // destroyed.
        if (!action.empty())
            registered.push_back({std::move(action), fields(o)});
        // Copied out first, because the erase below frees the order that holds the handle.
        const Hwnd popup = o.popup;
        orders.erase(std::remove_if(orders.begin(), orders.end(), [&](const auto &p) { return p.get() == &o; }),
                     orders.end());
        if (mapOrder == &o)
            mapOrder = nullptr;
        desk.destroyWindow(popup);
    }

    // Fills the phone, second phone and memo fields from the search text. The typed number is
    // shown even for an unknown customer, while the second phone and both memos are then emptied,
    // so nothing of an earlier customer remains.
    void lookUpCustomer(Order &o)
    {
        const std::u16string typed = trimmed(text(handle(o, kSearch)));
        std::u16string digits;
        // Only hyphens are dropped: 010-1234-5678 and 01012345678 find the same customer.
        for (char16_t c : typed) {
            if (c != u'-')
                digits.push_back(c);
        }
        setTextRaw(handle(o, kPhone), typed.empty() ? std::u16string() : FormatPhone(typed));
        const auto it = customers.find(digits);
        setTextRaw(handle(o, kSecondPhone), it == customers.end() ? std::u16string() : it->second.secondPhone);
        setTextRaw(handle(o, kMemo), it == customers.end() ? std::u16string() : it->second.memo);
        setTextRaw(handle(o, kMemo2), it == customers.end() ? std::u16string() : it->second.memo2);
    }

    // Icon marks an order with vias or a consignment in its start text.
    std::u16string startShown(const Order &o) const
    {
        // Until a start has been looked up there is nothing to mark.
        if (o.looked[0].empty())
            return {};
        std::u16string shown = o.looked[0];
        // Only the first via row decides the mark. A start shown as A [B] becomes A [B] (경유), and
        // A [B] (경유) (탁송) when consignment is ticked as well.
        if (!text(o.controls.at(kVia1)).empty())
            shown += u" (경유)";
        const SimWindow *consignment = desk.find(o.controls.at(kConsignment));
        if (consignment && consignment->checked)
            shown += u" (탁송)";
        return shown;
    }

    // Rewrites the start after a via or consignment change. Before a start has been looked up it
    // does nothing, so text still being typed or filled in directly is not wiped.
    void refreshStart(Order &o)
    {
        if (!o.looked[0].empty())
            setTextRaw(handle(o, kStart), startShown(o));
    }

    // A typed place is looked up when the field is left; an unknown one is cleared.
    void resolvePlace(Order &o, int id)
    {
        const bool start = id == kStart;
        const std::size_t slot = start ? 0 : 1;
        const Hwnd field = handle(o, id);
        const std::u16string typed = trimmed(text(field));
        // The start is compared with its marks included, since that is what the field shows.
        // Leaving an unedited field therefore keeps its text; without this check the marked text
        // would be searched for as if it were a place name.
        const std::u16string current = start ? startShown(o) : o.looked[1];
        if (!typed.empty() && typed == current) {
            setTextRaw(field, current);
            return;
        }
        const std::optional<SimPlace> place = simFindPlace(places, typed);
        if (!place) {
            o.looked[slot].clear();
            setTextRaw(field, {});
            return;
        }
        // An address A with the name B is kept as A [B]. The marks are not stored here;
        // startShown() adds them each time, so they can come and go. It reads this slot, which
        // must be set before the field is written.
        o.looked[slot] = place->address + u" [" + place->name + u"]";
        o.positions[slot] = place->position;
        setTextRaw(handle(o, start ? kStartRow : kDestinationRow), place->address);
        setTextRaw(field, start ? startShown(o) : o.looked[1]);
    }

    // Replaces a typed via with the name and address of the place found. Unlike the start and
    // destination, a via that is not found keeps its typed text.
    void resolveVia(Order &o, std::size_t i)
    {
        const Hwnd field = handle(o, kViaFields[i]);
        const std::optional<SimPlace> place = simFindPlace(places, trimmed(text(field)));
        if (!place)
            return;
        setTextRaw(field, place->name);
        setTextRaw(handle(o, kViaAddressFields[i]), place->address);
        // Via 1 has i = 0 and so fills slot 2; via 3 fills slot 4.
        o.positions[2 + i] = place->position;
        // Runs after the name is written, because the via mark depends on the text of the first
        // row.
        refreshStart(o);
    }

    // Opens the card popup, at most one at a time. While its window exists, the fee and amount
    // fields of all orders refuse text.
    void openCardPopup()
    {
        if (cardPopupOpen())
            return;
        cardPopup = desk.createWindow({.owner = main,
                                       .className = u"#32770",
                                       .caption = u"카드결제",
                                       .rect = {300, 300, 600, 450},
                                       .process = kSimIconProcess});
        desk.createWindow({.parent = cardPopup, .className = u"Static", .caption = u"카드선택", .rect = {310, 310, 400, 330}});
    }

    // Shows the menu that adds a via row. The row is added only when the mouse button is released
    // over the menu, not by the + button itself.
    void openViaMenu(Order &o)
    {
        // The menu is placed from the button's own rectangle, two below it. With nothing left out
        // the button's right edge is 278, so the menu spans 218 to 318.
        const Rect b = desk.window(handle(o, kAddVia)).rect;
        const Hwnd menu = desk.createWindow({.owner = main,
                                             .className = u"#32768",
                                             .caption = u"경유 추가",
                                             .rect = {b.right - 60, b.bottom + 2, b.right + 40, b.bottom + 30},
                                             .process = kSimIconProcess});
        const std::weak_ptr<State> self = weak_from_this();
        Order *op = &o;
        desk.window(menu).onMessage = [self, op, menu](SimDesktop &d, const SimMessage &m) -> std::optional<LResult> {
            if (m.message != WM_LBUTTONUP)
                return std::nullopt;
            if (auto s = self.lock()) {
                // The order may have been registered or closed while the menu was up. Its address
                // is therefore searched among the open orders before it is used.
                const bool alive = std::any_of(s->orders.begin(), s->orders.end(),
                                               [&](const auto &p) { return p.get() == op; });
                // Counts 1, 2, 3 and then stays at 3, the number of rows that exist.
                if (alive)
                    op->viaRows = std::min(op->viaRows + 1, 3);
            }
            d.destroyWindow(menu);
            return 0;
        };
        // Called last, when the menu already answers clicks, so the hook may click it at once.
        if (viaMenuHook)
            viaMenuHook(menu);
    }

    // Points the map at one place of an order, opening the map after a delay if none is up. A map
    // already open is kept and from now on serves this order.
    void showOnMap(Order &o, std::size_t place)
    {
        if (!mapOpens)
            return;
        // A place without a position leaves the centre where it was.
        if (o.positions[place])
            center = *o.positions[place];
        mapOrder = &o;
        if (map && desk.find(map))
            return;
        const std::weak_ptr<State> self = weak_from_this();
        desk.after(300, [self] {
            if (auto s = self.lock())
                s->openMap();
        });
    }

    void openMap()
    {
        // Checked again here because two presses within the delay queue two openings, and the
        // second must not make another window.
        if (map && desk.find(map))
            return;
        map = desk.createWindow({.owner = main,
                                 .className = u"#32770",
                                 .caption = u"지도검색",
                                 .rect = {1000, 100, 1600, 600},
                                 .process = kSimIconProcess});
        desk.createWindow({.parent = map,
                           .className = u"Button",
                           .caption = u"출발지 설정",
                           .rect = {1010, 110, 1110, 134},
                           .kind = SimKind::Button,
                           .controlId = kSetStart});
        desk.createWindow({.parent = map,
                           .className = u"Button",
                           .caption = u"도착지 설정",
                           .rect = {1120, 110, 1220, 134},
                           .kind = SimKind::Button,
                           .controlId = kSetDestination});
        const Hwnd shell = desk.createWindow({.parent = map, .className = u"Shell Embedding", .rect = {1000, 140, 1600, 600}});
        const Hwnd view = desk.createWindow({.parent = shell, .className = u"Shell DocObject View", .rect = {1000, 140, 1600, 600}});
        // The page belongs to the innermost of the three nested windows, the one with the
        // browser's class name.
        const Hwnd browser =
            desk.createWindow({.parent = view, .className = u"Internet Explorer_Server", .rect = {1000, 140, 1600, 600}});
        const std::weak_ptr<State> self = weak_from_this();
        SimBrowserPage page;
        page.url = u"http://map.iconsoft.co.kr/tmap/order.html";
        page.eval = [self](std::u16string_view script) -> std::optional<std::u16string> {
            auto s = self.lock();
            return s ? s->evalOnMap(script) : std::nullopt;
        };
        desk.attachPage(browser, std::move(page));
        // The two set buttons report to the map window, which passes their id on to take over the
        // pending point.
        desk.window(map).onMessage = [self](SimDesktop &, const SimMessage &m) -> std::optional<LResult> {
            if (m.message == WM_COMMAND)
                if (auto s = self.lock())
                    s->takeMapPoint(loWord(m.wParam));
            return std::nullopt;
        };
    }

    // Answers a script run in the map page. A script naming GetCenter() gets the centre in
    // parentheses; otherwise the script must call one of the two external callbacks with a point.
    // Anything else gets no answer.
    std::optional<std::u16string> evalOnMap(std::u16string_view script)
    {
        // Recorded before it is judged, so failed and refused scripts are listed too.
        scripts.emplace_back(script);
        if (script.find(u"GetCenter()") != std::u16string_view::npos)
            return u"(" + simFormatPair(center, u", ") + u")";
        const std::size_t at = script.find(u"external.");
        if (at == std::u16string_view::npos)
            return std::nullopt;
        const std::size_t open = script.find(u'(', at);
        // The name lies between external., nine characters long, and the next bracket: in
        // external.foo(1) the bracket is at 12, so 12 - 0 - 9 = 3 characters from position 9 give
        // foo. Without a bracket the name is empty and matches no callback.
        const std::u16string name(script.substr(at + 9, open == std::u16string_view::npos ? 0 : open - at - 9));
        const std::optional<SimLatLng> point = simScriptLatLng(script);
        if (!point || (name != u"onTMapRClick4OrdPoiStart" && name != u"onTMapRClick4OrdPoiEnd"))
            return std::nullopt; // a script error: no answer
        // A refusal returns before the centre or a pending point changes. The name has already
        // been narrowed to the two known callbacks, so an unset refusedCallback matches nothing.
        if (name == refusedCallback)
            return u"false";
        center = *point;
        // The point is only parked here. With no order attached to the map, the script still gets
        // true, but only the centre moves.
        if (mapOrder)
            (name == u"onTMapRClick4OrdPoiStart" ? mapOrder->pendingStart : mapOrder->pendingEnd) = *point;
        return u"true";
    }

    // Confirms the pending point for the button pressed, writing the position and the row text but
    // leaving the typed start or destination as it is. Without a pending point nothing happens.
    // The pending point is kept, so a second press applies it again.
    void takeMapPoint(int id)
    {
        if (!mapOrder)
            return;
        // Taking the point, Icon writes its own reverse lookup of it into the row.
        if (id == kSetStart && mapOrder->pendingStart) {
            mapOrder->positions[0] = mapOrder->pendingStart;
            setTextRaw(handle(*mapOrder, kStartRow), u"지도에서 선택한 위치");
        }
        if (id == kSetDestination && mapOrder->pendingEnd) {
            mapOrder->positions[1] = mapOrder->pendingEnd;
            setTextRaw(handle(*mapOrder, kDestinationRow), u"지도에서 선택한 위치");
        }
    }

    // Takes a snapshot of an order from its live controls; the positions alone come from the Order
    // itself.
    SimIconFields fields(Order &o)
    {
        SimIconFields f;
        f.did = text(handle(o, kDid));
        f.search = text(handle(o, kSearch));
        f.phone = text(handle(o, kPhone));
        f.secondPhone = text(handle(o, kSecondPhone));
        f.start = text(handle(o, kStart));
        f.startRow = text(handle(o, kStartRow));
        f.destination = text(handle(o, kDestination));
        f.destinationRow = text(handle(o, kDestinationRow));
        for (std::size_t i = 0; i < 3; ++i) {
            f.viaNames[i] = text(handle(o, kViaFields[i]));
            f.viaAddresses[i] = text(handle(o, kViaAddressFields[i]));
        }
        f.payment = text(handle(o, kPayment));
        f.fee = text(handle(o, kFee));
        f.amount = text(handle(o, kAmount));
        f.memo1 = text(handle(o, kMemo));
        f.memo2 = text(handle(o, kMemo2));
        const SimWindow *consignment = control(o, kConsignment);
        f.consignment = consignment && consignment->checked;
        f.positions = o.positions;
        return f;
    }

    // Looks an order up by its popup handle and gives null when no open order has it, as after
    // registering.
    Order *orderOf(Hwnd popup)
    {
        for (auto &o : orders) {
            if (o->popup == popup)
                return o.get();
        }
        return nullptr;
    }
};

SimIcon2013::SimIcon2013(SimDesktop &desk)
    : m_state(std::make_shared<State>(desk))
{
    // Not done in the State constructor, because weak_from_this() is empty until the shared_ptr
    // owns the object and each hook made there would find no State.
    m_state->buildMain();
    // The windows' hooks hold the program weakly; its main window keeps it alive.
    desk.window(m_state->main).onMessage = [keep = m_state](SimDesktop &, const SimMessage &) {
        return std::optional<LResult>();
    };
}

// This and the next two return live references. Customers and places are read at each lookup, so
// changes to them reach open orders as well.
std::vector<std::u16string> &SimIcon2013::didItems() { return m_state->didItems; }
std::map<std::u16string, SimIconCustomer> &SimIcon2013::customers() { return m_state->customers; }
std::vector<SimPlace> &SimIcon2013::places() { return m_state->places; }
// Captions are read when an order window is built, so this and the next two setters do not alter
// windows already open.
void SimIcon2013::setHoldCaption(std::u16string caption) { m_state->holdCaption = std::move(caption); }
void SimIcon2013::setInquiryCaption(std::u16string caption) { m_state->inquiryCaption = std::move(caption); }
void SimIcon2013::leaveOutOfOrderWindows(std::u16string caption) { m_state->leftOut = std::move(caption); }
// Governs the button in the main window only; openFilledOrder() still opens an order.
void SimIcon2013::setNewOrderOpens(bool opens) { m_state->newOrderOpens = opens; }
void SimIcon2013::setMapOpens(bool opens) { m_state->mapOpens = opens; }
void SimIcon2013::refuseCallback(std::u16string name) { m_state->refusedCallback = std::move(name); }
// An empty string also counts as set, and the fee then becomes empty on Enter.
void SimIcon2013::setFeeShown(std::u16string shown) { m_state->feeShown = std::move(shown); }
void SimIcon2013::setViaMenuHook(std::function<void(Hwnd)> hook) { m_state->viaMenuHook = std::move(hook); }
Hwnd SimIcon2013::mainWindow() const { return m_state->main; }
const std::vector<SimIconRegistered> &SimIcon2013::registered() const { return m_state->registered; }
int SimIcon2013::closedWithoutRegistering() const { return m_state->closed; }
const std::vector<std::u16string> &SimIcon2013::mapScripts() const { return m_state->scripts; }

// Lists the open order windows from oldest to newest; closing one keeps the order of the rest.
std::vector<Hwnd> SimIcon2013::orderWindows() const
{
    std::vector<Hwnd> out;
    for (const auto &o : m_state->orders)
        out.push_back(o->popup);
    return out;
}

// The stored handle outlives the window, so a closed map is reported as an empty handle.
Hwnd SimIcon2013::mapDialog() const
{
    return m_state->map && m_state->desk.find(m_state->map) ? m_state->map : Hwnd{};
}

Hwnd SimIcon2013::cardPopup() const
{
    return m_state->cardPopupOpen() ? m_state->cardPopup : Hwnd{};
}

// Gives default fields for a handle that is not an open order.
SimIconFields SimIcon2013::fieldsOf(Hwnd orderWindow) const
{
    State::Order *o = m_state->orderOf(orderWindow);
    return o ? m_state->fields(*o) : SimIconFields{};
}

// Opens an order at once, without the button or its delay, and writes the given values straight
// into the controls. No lookup runs, so Order::looked stays empty: the start text stands as given,
// and a later via or consignment change does not rewrite it until the start has been looked up.
Hwnd SimIcon2013::openFilledOrder(const SimIconFields &f)
{
    State &s = *m_state;
    State::Order &o = s.openOrder();
    // Holds pointers to the caller's strings, so the texts are not copied into the table.
    const std::array<std::pair<int, const std::u16string *>, 13> texts{{{kDid, &f.did},
                                                                        {kSearch, &f.search},
                                                                        {kPhone, &f.phone},
                                                                        {kSecondPhone, &f.secondPhone},
                                                                        {kStart, &f.start},
                                                                        {kStartRow, &f.startRow},
                                                                        {kDestination, &f.destination},
                                                                        {kDestinationRow, &f.destinationRow},
                                                                        {kPayment, &f.payment},
                                                                        {kFee, &f.fee},
                                                                        {kAmount, &f.amount},
                                                                        {kMemo, &f.memo1},
                                                                        {kMemo2, &f.memo2}}};
    for (const auto &[id, value] : texts)
        s.setTextRaw(s.handle(o, id), *value);
    for (std::size_t i = 0; i < 3; ++i) {
        s.setTextRaw(s.handle(o, kViaFields[i]), f.viaNames[i]);
        s.setTextRaw(s.handle(o, kViaAddressFields[i]), f.viaAddresses[i]);
    }
    // Set directly, so the click hook of the box does not run.
    if (SimWindow *c = s.control(o, kConsignment))
        c->checked = f.consignment;
    o.positions = f.positions;
    // Opens all via rows to further input, whether or not they were filled.
    o.viaRows = 3;
    return o.popup;
}

// A cash order without vias. The search text and the phone are one number with and without
// hyphens, and only position slots 0 and 1 are filled.
SimIconFields simIconSampleOrder()
{
    SimIconFields f;
    f.did = u"접수창 본점(02-1234-5678)";
    f.search = u"01012345678";
    f.phone = u"010-1234-5678";
    f.start = u"서울 강남구 역삼동 [역삼역]";
    f.destination = u"서울 중구 봉래동2가 [서울역]";
    f.payment = u"현금";
    f.fee = u"25,000";
    f.memo1 = u"조용히 와주세요";
    f.positions[0] = SimLatLng{37.500622, 127.036456};
    f.positions[1] = SimLatLng{37.554648, 126.972559};
    return f;
}

namespace {
// The Linux bridge program's Icon 2013: an empty one, and one with an order open to read.
void buildIcon(SimDesktop &desk)
{
    // The local object ends with this function, but the hook on the main window owns the State, so
    // the program goes on running on the desktop.
    SimIcon2013 icon(desk);
}

void buildIconWithOrder(SimDesktop &desk)
{
    SimIcon2013 icon(desk);
    // The order is on screen as soon as the program is built, with no click or delay needed before
    // it can be read.
    icon.openFilledOrder(simIconSampleOrder());
}
} // namespace

TAVLIN_REGISTER_SIM_PROGRAM("icon2013", buildIcon);
TAVLIN_REGISTER_SIM_PROGRAM("icon2013_open_order", buildIconWithOrder);

} // namespace tavlin::bridge
