/*
 * Simulates the target program's windows on a SimDesktop, so that a port can be run against them.
 * A click on the main window's button opens an order window after a delay; wire then gives its
 * controls handlers that look up customers and places, regroup amounts, open maps and raise
 * notices. WM_COMMAND to the order window ends the order and, unless it is closed, records its
 * fields. One State holds the open orders, the maps and the test settings, and the public class is
 * a thin front to it. Handlers outlive single calls, so they hold weak pointers and check that
 * their order still exists.
 */
#include "sim_programs/sim_cmaner_xe4.h"

#include "ports/call_port_text.h"
#include "sim_programs/sim_programs.h"
#include "window_system/window_find.h"

#include <algorithm>
#include <functional>

namespace tavlin::bridge {

namespace {
// Names the controls the simulation needs to reach again and indexes Order::f. The order here says
// nothing about where a control sits among its siblings; openOrder decides that.
enum Field : std::size_t {
    Phone,
    SecondPhone,
    DidEntry,
    DidShown,
    Start,
    Destination,
    StartMap,
    DestinationMap,
    Payment,
    Fee,
    Cash,
    Card,
    Mileage,
    Deferred,
    AddVia,
    ViaSwitch,
    Consignment,
    Memo1,
    Memo2,
    Via1,
    Via2,
    Via3,
    Via1Address,
    Via2Address,
    Via3Address,
    Register,
    Close,
    Hold,
    Inquiry,
    FieldCount,
};

constexpr std::array<Field, 3> kVias{Via1, Via2, Via3};
// Parallel to kVias: index i in both arrays is the same via row.
constexpr std::array<Field, 3> kViaAddresses{Via1Address, Via2Address, Via3Address};
// The order must follow the enum, because showInstead casts its value to an index into this array.
constexpr std::array<Field, 6> kEchoed{Payment, Fee, SecondPhone, Phone, Deferred, Mileage}; // by SimCmanerEcho

// Describes one child window to create. Without a field the child exists only for its caption or
// to keep its siblings at the right distance, and no handle is kept for it.
struct ChildSpec {
    std::u16string_view className;
    std::u16string_view caption = {};
    std::optional<Field> field = std::nullopt;
    SimKind kind = SimKind::Static;
};

constexpr std::u16string_view kLabel = u"TcxLabel";
constexpr std::u16string_view kEdit = u"TcxTextEdit";
constexpr std::u16string_view kMemo = u"TcxMemo";
constexpr std::u16string_view kCurrency = u"TcxCurrencyEdit";
constexpr std::u16string_view kButton = u"TcxButton";
constexpr std::u16string_view kGlow = u"TAdvGlowButton";
constexpr std::u16string_view kPanel = u"TPanel";
} // namespace

// Shared ownership is what lets handlers stored in the desktop capture a weak pointer and find out
// later whether the simulation still exists.
struct SimCmanerXE4::State : std::enable_shared_from_this<SimCmanerXE4::State> {
    // One open order window. Orders are held by unique_ptr so that their addresses stay the same
    // while the vector grows, since handlers keep raw pointers to them.
    struct Order {
        Hwnd window;
        // An entry stays null when leftOut kept that control from being created.
        std::array<Hwnd, FieldCount> f{};
        // Slot 0 is the start, 1 the destination, and 2 to 4 are vias 1 to 3.
        std::array<std::optional<SimLatLng>, 5> positions;
        // The start is kept here without its via and consignment markers, which startShown adds
        // anew each time.
        std::array<std::u16string, 2> looked; // start and destination as looked up
        std::array<std::u16string, 3> viaLooked;
        // Set by the via switch; until then the add button adds no rows.
        bool viasOpen = false;
        // How many via rows accept text, from 0 to 3.
        int viaRows = 0;
        // May still hold the handle of a destroyed panel, so readers also ask desk.find.
        Hwnd notice;
    };

    explicit State(SimDesktop &d)
        : desk(d)
    {
    }

    SimDesktop &desk;
    Hwnd main;
    // Label and number. Numbers are stored without dashes, because pickDid strips dashes from what
    // was typed before comparing.
    std::vector<std::pair<std::u16string, std::u16string>> didList{{u"본점", u"0212345678"},
                                                                   {u"강남지사", u"025551234"}};
    // Keyed by the phone text exactly as it is typed, apart from blanks around it.
    std::map<std::u16string, SimCmanerCustomer> customers;
    std::vector<SimPlace> places = simDefaultPlaces();
    // A caption or class name to omit from order windows, for testing a missing control; empty
    // omits nothing.
    std::u16string leftOut;
    bool newOrderOpens = true;
    bool mileageSettingMissing = false;
    // For these fields a WM_SETTEXT ends up showing the stored text instead of the one written,
    // which lets a test make a write go wrong.
    std::map<Field, std::u16string> shownInstead;
    std::vector<std::unique_ptr<Order>> orders;
    Hwnd mileageBox;
    std::vector<Hwnd> maps;
    std::vector<SimCmanerRegistered> registered;
    int closed = 0;

    std::u16string text(Hwnd h) const { return simText(desk, h); }
    // Handlers call this while answering WM_SETTEXT for the same field, so it must not send that
    // message again or they would recurse.
    void setTextRaw(Hwnd h, std::u16string t) { simSetOwnText(desk, h, std::move(t)); }
    // The handle is not cleared when the box goes away, so the desktop is asked whether the window
    // still exists.
    bool modal() const { return mileageBox && desk.find(mileageBox); }
    // Compares addresses only and does not dereference the argument, so a handler may pass a
    // pointer whose order is already gone.
    bool alive(const Order *o) const
    {
        return std::any_of(orders.begin(), orders.end(), [&](const auto &p) { return p.get() == o; });
    }

    // Builds main window, page control, two tabs, and the new-order button inside the second tab.
    // The button's spaced caption differs from the "접수" of the order window itself.
    void buildMain(std::u16string caption)
    {
        main = desk.createWindow(
            {.className = u"Tfrm_Main", .caption = std::move(caption), .rect = {0, 0, 1000, 700}, .process = kSimCmanerProcess});
        const Hwnd pages = desk.createWindow({.parent = main, .className = u"TcxPageControl", .rect = {0, 30, 1000, 700}});
        desk.createWindow({.parent = pages, .className = u"TcxTabSheet", .caption = u"현황", .rect = {0, 50, 1000, 700}});
        const Hwnd tab =
            desk.createWindow({.parent = pages, .className = u"TcxTabSheet", .caption = u"접수-1", .rect = {0, 50, 1000, 700}});
        const Hwnd newOrder = desk.createWindow({.parent = tab,
                                                 .className = std::u16string(kButton),
                                                 .caption = u"접 수",
                                                 .rect = {10, 60, 90, 90},
                                                 .kind = SimKind::Button,
                                                 .controlId = 100});
        // newOrderOpens is read at the click, not when the delay ends. The weak pointer is locked
        // again in the delayed call, because the simulation may have gone in between.
        desk.window(newOrder).onClick = [self = weak_from_this()] {
            auto s = self.lock();
            if (!s || !s->newOrderOpens)
                return;
            s->desk.after(300, [self] {
                if (auto st = self.lock())
                    st->openOrder();
            });
        };
        // This handler does nothing with messages; it exists for the strong pointer it captures.
        // That keeps State alive as long as the desktop keeps the handler, even after the
        // SimCmanerXE4 object is destroyed. The other handlers hold weak pointers.
        desk.window(main).onMessage = [keep = shared_from_this()](SimDesktop &, const SimMessage &) {
            return std::optional<LResult>();
        };
    }

    Hwnd addPanel(Order &o, Hwnd parent, int row, const std::vector<ChildSpec> &children)
    {
        // Rows are 90 apart and 88 high: row 3 starts at 110 + 3 * 90 = 380. openOrder skips rows
        // 4 and 7, whose tops, 470 and 740, are used by a label with its group box and by a lone
        // label.
        const int top = 110 + row * 90;
        const Hwnd p = desk.createWindow({.parent = parent, .className = std::u16string(kPanel), .rect = {100, top, 1000, top + 88}});
        addChildren(o, p, top, children);
        return p;
    }

    // Lays children out twelve to a line, 74 apart across and 28 down, and stores the handles of
    // those with a field. The fourteenth child (j = 13) lands in column 1 of the second line, at x
    // = 178 and y = top + 30.
    void addChildren(Order &o, Hwnd parent, int top, const std::vector<ChildSpec> &children)
    {
        int j = 0;
        for (const ChildSpec &c : children) {
            // Without the emptiness test, an empty leftOut would equal the missing caption of
            // spacers and edits and drop them. A skipped child does not advance j, so later
            // siblings close the gap and steps counted across it change.
            if (!leftOut.empty() && (c.caption == leftOut || c.className == leftOut))
                continue;
            const int x = 104 + (j % 12) * 74;
            const int y = top + 2 + (j / 12) * 28;
            ++j;
            // Control ids start at 201 again for each parent, so they don't identify a control
            // across the order window. That is why command compares window handles.
            const Hwnd h = desk.createWindow({.parent = parent,
                                              .className = std::u16string(c.className),
                                              .caption = std::u16string(c.caption),
                                              .rect = {x, y, x + 70, y + simControlHeight(c.kind)},
                                              .kind = c.kind,
                                              .controlId = 200 + j});
            if (c.field)
                o.f[*c.field] = h;
        }
    }

    // Uncaptioned labels that stand for controls nobody reads, so that the ones after them keep
    // their sibling distance.
    static std::vector<ChildSpec> spacers(int n)
    {
        return std::vector<ChildSpec>(static_cast<std::size_t>(n), ChildSpec{kLabel});
    }

    // Builds the whole order window, then stores and wires it. The order in which children are
    // listed matters, since ports find controls by stepping from one sibling to another; inserting
    // a child moves whatever follows it in that panel.
    Order &openOrder()
    {
        auto order = std::make_unique<Order>();
        Order &o = *order;
        o.window = desk.createWindow({.owner = main,
                                      .className = u"TFrm_JON01N",
                                      .caption = u"접수",
                                      .rect = {100, 100, 1000, 1100},
                                      .process = kSimCmanerProcess});
        // Via panel: its first child B, the via fields at fixed steps after it.
        std::vector<ChildSpec> via = spacers(25);
        // Names and addresses don't pair at a constant distance: via 1 has its address four after
        // the name (20 and 24), while vias 2 and 3 have it one before (18 and 17, 13 and 12).
        via[20] = {kEdit, {}, Via1, SimKind::Edit};
        via[24] = {kEdit, {}, Via1Address, SimKind::Edit};
        via[18] = {kEdit, {}, Via2, SimKind::Edit};
        via[17] = {kEdit, {}, Via2Address, SimKind::Edit};
        via[13] = {kEdit, {}, Via3, SimKind::Edit};
        via[12] = {kEdit, {}, Via3Address, SimKind::Edit};
        addPanel(o, o.window, 0, via);
        // Both map buttons have the same class and caption, so only position tells them apart: the
        // start's comes first.
        addPanel(o, o.window, 1,
                 {{kLabel, u"출발"},
                  {kMemo, {}, Start, SimKind::Edit},
                  {kLabel, u"콜無"},
                  {kGlow, u"지도", StartMap, SimKind::Button},
                  {kGlow, u"지도", DestinationMap, SimKind::Button},
                  {kLabel, u"도착"},
                  {kMemo, {}, Destination, SimKind::Edit}});
        // From cash on, an amount's label comes after its field, not before. The payment combo
        // starts with the same caption as the cash label, so leaving out "현금" removes both.
        addPanel(o, o.window, 2,
                 {{u"TcxComboBox", u"현금", Payment, SimKind::Edit},
                  {kLabel, u"수수료"},
                  {kLabel, u"원"},
                  {kCurrency, {}, Fee, SimKind::Edit},
                  {kCurrency, {}, Cash, SimKind::Edit},
                  {kLabel, u"현금"},
                  {kCurrency, {}, Card, SimKind::Edit},
                  {kLabel, u"카드"},
                  {kCurrency, {}, Mileage, SimKind::Edit},
                  {kLabel, u"마일"},
                  {kCurrency, {}, Deferred, SimKind::Edit},
                  {kLabel, u"후불"}});
        // The add button is child 0, the via switch child 8 and the consignment box child 11.
        std::vector<ChildSpec> options{{kButton, u"경유추가", AddVia, SimKind::Button}};
        const std::vector<ChildSpec> seven = spacers(7);
        options.insert(options.end(), seven.begin(), seven.end());
        options.push_back({u"TcxCheckBox", u"경유", ViaSwitch, SimKind::CheckBox});
        options.push_back({kLabel});
        options.push_back({kLabel});
        // The consignment box is a label of the Static kind, so toggleConsignment flips its
        // checked flag itself.
        options.push_back({kLabel, u"탁송", Consignment});
        addPanel(o, o.window, 3, options);
        // This label is created directly rather than through addChildren, so it needs its own
        // leftOut test. It comes just before the group box, which makes it usable as an anchor for
        // it.
        if (leftOut != u"발신☎")
            desk.createWindow({.parent = o.window, .className = std::u16string(kLabel), .caption = u"발신☎", .rect = {100, 470, 160, 490}});
        const Hwnd group = desk.createWindow({.parent = o.window, .className = u"TcxGroupBox", .rect = {100, 470, 1000, 560}});
        // The combo between the second phone and the DID entry has no field; it only takes up its
        // place. DidShown is a label, written by pickDid rather than typed into.
        addChildren(o, group, 472,
                    {{kLabel, u"고객"},
                     {kEdit, {}, Phone, SimKind::Edit},
                     {kEdit, {}, SecondPhone, SimKind::Edit},
                     {u"TcxComboBox", {}, std::nullopt, SimKind::Edit},
                     {kEdit, {}, DidEntry, SimKind::Edit},
                     {kLabel, {}, DidShown}});
        // Memo 1 is child 5 of its panel, after the caption label and four spacers; memo 2 below
        // is child 8 of the next.
        std::vector<ChildSpec> memo{{kLabel, u"적요① ( 기사에게 보임 )"}};
        const std::vector<ChildSpec> four = spacers(4);
        memo.insert(memo.end(), four.begin(), four.end());
        memo.push_back({kMemo, {}, Memo1, SimKind::Edit});
        addPanel(o, o.window, 5, memo);
        std::vector<ChildSpec> savings = spacers(8);
        savings.push_back({kMemo, {}, Memo2, SimKind::Edit});
        addPanel(o, o.window, 6, savings);
        if (leftOut != u"전체적립")
            desk.createWindow({.parent = o.window, .className = std::u16string(kLabel), .caption = u"전체적립", .rect = {100, 740, 160, 760}});
        addPanel(o, o.window, 8,
                 {{kButton, u"접수(F9)", Register, SimKind::Button},
                  {kButton, u"종료(F8)", Close, SimKind::Button},
                  {kButton, u"대기(F10)", Hold, SimKind::Button},
                  {kButton, u"문의(F12)", Inquiry, SimKind::Button}});
        // Moving the unique_ptr does not move the Order, so the reference stays valid for wire and
        // for the caller.
        orders.push_back(std::move(order));
        wire(o);
        return o;
    }

    using Handler = std::function<std::optional<LResult>(State &, Order &, const SimMessage &)>;

    // Every control of an order window refuses input while the mileage box is up.
    void hook(Order &o, Field field, Handler handler)
    {
        // Controls that were left out have no window to hook.
        if (!o.f[field])
            return;
        Order *op = &o;
        // Assignment replaces an earlier handler, so hooking a field again keeps the shared checks
        // below and changes only the field's own handler.
        desk.window(o.f[field]).onMessage =
            [self = weak_from_this(), op, field,
             handler](SimDesktop &, const SimMessage &m) -> std::optional<LResult> {
            auto s = self.lock();
            if (!s || !s->alive(op))
                return std::nullopt;
            // Swallows text, keys and clicks with a result of 0. Focus messages still pass, so
            // leaving a place field resolves it even with the box up.
            if (s->modal()
                && (m.message == WM_SETTEXT || m.message == WM_CHAR || m.message == WM_KEYDOWN
                    || m.message == WM_LBUTTONDOWN || m.message == WM_LBUTTONUP))
                return 0;
            // Comes before the field's own handler, which therefore does not see a write that is
            // being replaced. The result 1 tells the writer that the text was accepted, so only
            // reading the field back shows the difference.
            if (const auto shown = s->shownInstead.find(field);
                m.message == WM_SETTEXT && shown != s->shownInstead.end()) {
                s->setTextRaw(op->f[field], shown->second);
                return 1;
            }
            return handler ? handler(*s, *op, m) : std::nullopt;
        };
    }

    static bool keyDown(const SimMessage &m, unsigned key) { return m.message == WM_KEYDOWN && m.wParam == key; }

    // Gives the controls of a new order their behaviour. Handlers get the order as an argument
    // from hook, which has already checked that it is alive; the onClick functions bypass hook and
    // make that check themselves.
    void wire(Order &o)
    {
        // This pass gives each existing control the modal and replacement checks. It has to come
        // first, because the hooks below overwrite it for the fields with behaviour of their own.
        for (std::size_t i = 0; i < FieldCount; ++i)
            hook(o, static_cast<Field>(i), nullptr);
        hook(o, DidEntry, [](State &s, Order &o, const SimMessage &m) -> std::optional<LResult> {
            if (keyDown(m, VK_RETURN))
                s.pickDid(o);
            return std::nullopt;
        });
        hook(o, Phone, [](State &s, Order &o, const SimMessage &m) -> std::optional<LResult> {
            if (keyDown(m, VK_RETURN))
                s.lookUpCustomer(o);
            return std::nullopt;
        });
        // Takes only four payment texts and ignores others, yet returns 1 for both. A writer has
        // to read the combo back to know whether its text was taken.
        hook(o, Payment, [](State &s, Order &o, const SimMessage &m) -> std::optional<LResult> {
            if (m.message != WM_SETTEXT)
                return std::nullopt;
            const std::u16string wanted = simTextArg(m.lParam);
            if (wanted == u"현금" || wanted == u"복합" || wanted == u"후불" || wanted == u"후불(마일)")
                s.setTextRaw(o.f[Payment], wanted);
            return 1;
        });
        // Space or loss of focus resolves the typed place. The 0 returned marks the message as
        // handled, so the space is not passed on.
        for (Field place : {Start, Destination}) {
            hook(o, place, [place](State &s, Order &o, const SimMessage &m) -> std::optional<LResult> {
                if (keyDown(m, VK_SPACE) || m.message == WM_KILLFOCUS) {
                    s.resolvePlace(o, place == Start ? 0 : 1);
                    return 0;
                }
                return std::nullopt;
            });
        }
        // Enter rewrites an amount with its thousands grouped, as in 25000 becoming 25,000.
        // Mileage is hooked separately because its Enter also runs the mileage check.
        for (Field amount : {Fee, Deferred, Cash, Card}) {
            hook(o, amount, [amount](State &s, Order &o, const SimMessage &m) -> std::optional<LResult> {
                if (keyDown(m, VK_RETURN))
                    s.setTextRaw(o.f[amount], simGroupThousands(trimmed(s.text(o.f[amount]))));
                return std::nullopt;
            });
        }
        hook(o, Mileage, [](State &s, Order &o, const SimMessage &m) -> std::optional<LResult> {
            if (keyDown(m, VK_RETURN)) {
                s.setTextRaw(o.f[Mileage], simGroupThousands(trimmed(s.text(o.f[Mileage]))));
                s.mileageCheck(o);
            }
            return std::nullopt;
        });
        // Only ever opens the vias: a second click does not close them again.
        hook(o, ViaSwitch, [](State &, Order &o, const SimMessage &m) -> std::optional<LResult> {
            if (m.message == WM_LBUTTONUP)
                o.viasOpen = true;
            return std::nullopt;
        });
        // The switch has to be clicked first; until then a click here is ignored. Clicks past the
        // third row change nothing.
        desk.window(o.f[AddVia]).onClick = [self = weak_from_this(), op = &o] {
            auto s = self.lock();
            if (s && s->alive(op) && op->viasOpen)
                op->viaRows = std::min(op->viaRows + 1, 3);
        };
        for (std::size_t i = 0; i < kVias.size(); ++i) {
            hook(o, kVias[i], [i](State &s, Order &o, const SimMessage &m) -> std::optional<LResult> {
                // Via i takes text only once its row was added: with viaRows at 1, via 1 is
                // writable and a write to via 2 or 3 returns 0.
                if (static_cast<int>(i) >= o.viaRows && (m.message == WM_SETTEXT || m.message == WM_CHAR))
                    return 0;
                if (keyDown(m, VK_SPACE))
                    s.viaSpace(o, i);
                return std::nullopt;
            });
        }
        // Focus comes before the click, so when the mileage check raises its box, the button-up
        // that follows is swallowed by hook and the consignment stays unchanged.
        hook(o, Consignment, [](State &s, Order &o, const SimMessage &m) -> std::optional<LResult> {
            if (m.message == WM_SETFOCUS)
                s.mileageCheck(o);
            if (m.message == WM_LBUTTONUP)
                s.toggleConsignment(o);
            return std::nullopt;
        });
        for (auto [field, place] : {std::pair{StartMap, 0}, std::pair{DestinationMap, 1}}) {
            desk.window(o.f[field]).onClick = [self = weak_from_this(), op = &o, place = place] {
                auto s = self.lock();
                if (s && s->alive(op))
                    s->desk.after(300, [self, op, place] {
                        auto st = self.lock();
                        if (st && st->alive(op))
                            st->openMap(*op, static_cast<std::size_t>(place), false);
                    });
            };
        }
        // The final buttons work through WM_COMMAND to the order window, with the button's handle
        // in lParam.
        desk.window(o.window).onMessage = [self = weak_from_this(), op = &o](SimDesktop &, const SimMessage &m)
            -> std::optional<LResult> {
            auto s = self.lock();
            if (s && s->alive(op) && m.message == WM_COMMAND)
                s->command(*op, Hwnd{static_cast<std::uintptr_t>(m.lParam)});
            return std::nullopt;
        };
    }

    // Looks the typed number up without its dashes and shows the match as a label with the number
    // in brackets: "0212345678" becomes "본점 [02-1234-5678]". An unknown number empties the label,
    // so an earlier match does not linger.
    void pickDid(Order &o)
    {
        std::u16string typed;
        for (char16_t c : trimmed(text(o.f[DidEntry]))) {
            if (c != u'-')
                typed.push_back(c);
        }
        for (const auto &[label, number] : didList) {
            if (number == typed) {
                setTextRaw(o.f[DidShown], label + u" [" + FormatPhone(number) + u"]");
                return;
            }
        }
        setTextRaw(o.f[DidShown], {});
    }

    // Callmaner shows the number it looked up dashed, on every road.
    void lookUpCustomer(Order &o)
    {
        // The customer is searched by the text from before the dashes are put in. An unknown
        // number is still reformatted, but the second phone and memo 1 keep what they show.
        const std::u16string phone = trimmed(text(o.f[Phone]));
        setTextRaw(o.f[Phone], FormatPhone(phone));
        const auto it = customers.find(phone);
        if (it == customers.end())
            return;
        setTextRaw(o.f[SecondPhone], it->second.secondPhone);
        setTextRaw(o.f[Memo1], it->second.memo);
    }

    // Callmaner marks an order with vias or a consignment in its start text.
    std::u16string startShown(const Order &o) const
    {
        // With no start looked up there is no text to mark. Callers test for this before writing
        // the result, since it would wipe a start that was only typed.
        if (o.looked[0].empty())
            return {};
        std::u16string shown = o.looked[0];
        // Only the first via decides the marker. With a consignment as well, the text ends in "
        // (경유) (탁송)", in that order.
        if (!o.viaLooked[0].empty())
            shown += u" (경유)";
        const SimWindow *c = desk.find(o.f[Consignment]);
        if (c && c->checked)
            shown += u" (탁송)";
        return shown;
    }

    // Replaces the typed text with "address [name]" for the place found, or empties the field when
    // there is none. Slot 0 is the start and slot 1 the destination.
    void resolvePlace(Order &o, std::size_t slot)
    {
        const Hwnd field = o.f[slot == 0 ? Start : Destination];
        const std::u16string typed = trimmed(text(field));
        const std::u16string current = slot == 0 ? startShown(o) : o.looked[1];
        // A space is usually followed by loss of focus, which brings the resolved text back here.
        // Comparing it with what is shown, markers included, keeps it from being searched again as
        // if newly typed.
        if (!typed.empty() && typed == current)
            return;
        const std::optional<SimPlace> place = simFindPlace(places, typed);
        if (!place) {
            o.looked[slot].clear();
            setTextRaw(field, {});
            return;
        }
        o.looked[slot] = place->address + u" [" + place->name + u"]";
        o.positions[slot] = place->position;
        setTextRaw(field, slot == 0 ? startShown(o) : o.looked[1]);
    }

    // Space in a via field looks a typed name up; on a via already looked up it opens the via map.
    void viaSpace(Order &o, std::size_t i)
    {
        const std::u16string typed = trimmed(text(o.f[kVias[i]]));
        // The comparison with the looked-up name tells the two meanings of space apart. Editing
        // the name afterwards makes the next space a search again.
        if (!typed.empty() && typed == o.viaLooked[i]) {
            desk.after(300, [self = weak_from_this(), op = &o, i] {
                auto s = self.lock();
                if (s && s->alive(op))
                    s->openMap(*op, 2 + i, true);
            });
            return;
        }
        const std::optional<SimPlace> place = simFindPlace(places, typed);
        // Unlike a start or destination, a via that is not found keeps its typed text.
        if (!place)
            return;
        o.viaLooked[i] = place->name;
        setTextRaw(o.f[kVias[i]], place->name);
        setTextRaw(o.f[kViaAddresses[i]], place->address);
        o.positions[2 + i] = place->position;
        // The first via adds a marker to the start text. A start not yet looked up is left alone,
        // because startShown would give an empty text for it.
        if (!o.looked[0].empty())
            setTextRaw(o.f[Start], startShown(o));
    }

    // Raises the modal box when the mileage setting is missing, payment is "복합" and the mileage
    // field holds something other than "0". It runs on Enter in the mileage field and on focus
    // reaching the consignment box, so the order in which a port fills fields decides when the box
    // appears.
    void mileageCheck(Order &o)
    {
        if (!mileageSettingMissing || modal() || text(o.f[Payment]) != u"복합"
            || trimmed(text(o.f[Mileage])).empty() || trimmed(text(o.f[Mileage])) == u"0")
            return;
        mileageBox = desk.createWindow(
            {.owner = main, .className = u"#32770", .caption = u"콜마너 XE 4", .rect = {400, 300, 700, 420}, .process = kSimCmanerProcess});
        const Hwnd ok = desk.createWindow({.parent = mileageBox,
                                           .className = u"Button",
                                           .caption = u"확인",
                                           .rect = {520, 380, 580, 410},
                                           .kind = SimKind::Button,
                                           .controlId = 1});
        desk.createWindow({.parent = mileageBox,
                           .className = u"Static",
                           .caption = u"복합결제 마일리지 설정 값이 없습니다.\r\n관리자에게 문의하세요.",
                           .rect = {410, 310, 690, 370}});
        // The box closes itself when its button's command arrives. After that desk.find fails for
        // the handle, which is what makes modal() false and unblocks the order's controls.
        desk.window(mileageBox).onMessage = [self = weak_from_this(), ok](SimDesktop &d, const SimMessage &m)
            -> std::optional<LResult> {
            if (m.message == WM_COMMAND && m.lParam == static_cast<LParam>(ok.value))
                if (auto s = self.lock())
                    d.destroyWindow(s->mileageBox);
            return std::nullopt;
        };
    }

    void toggleConsignment(Order &o)
    {
        SimWindow &box = desk.window(o.f[Consignment]);
        box.checked = !box.checked;
        if (!o.looked[0].empty())
            setTextRaw(o.f[Start], startShown(o));
        // Only switching the consignment on raises the notice, and not while one is still open.
        // Switching it off leaves an open notice where it is.
        if (!box.checked || (o.notice && desk.find(o.notice)))
            return;
        // The notice is a child panel of the order window, not a separate top-level dialog, so it
        // has to be looked for inside the order.
        o.notice = desk.createWindow({.parent = o.window, .className = std::u16string(kPanel), .rect = {300, 300, 700, 400}});
        desk.createWindow({.parent = o.notice, .className = std::u16string(kLabel), .caption = u"[탁송 중 차량변경 건 주의사항]", .rect = {310, 310, 690, 340}});
        const Hwnd close = desk.createWindow({.parent = o.notice,
                                              .className = std::u16string(kButton),
                                              .caption = u"닫    기",
                                              .rect = {600, 360, 690, 390},
                                              .kind = SimKind::Button,
                                              .controlId = 300});
        desk.window(close).onClick = [self = weak_from_this(), op = &o] {
            auto s = self.lock();
            if (s && s->alive(op) && op->notice) {
                s->desk.destroyWindow(op->notice);
                op->notice = {};
            }
        };
    }

    // Opens a map window for position slot `place`; via maps and start or destination maps differ
    // in class, caption and the script their page answers. The window is owned by the main window,
    // not by the order, and is not closed when the order is.
    void openMap(Order &o, std::size_t place, bool via)
    {
        const Hwnd map = desk.createWindow({.owner = main,
                                            .className = via ? u"TFrm_JON30" : u"TFrm_JON31",
                                            .caption = via ? u"cal" : u"상담 지도",
                                            .rect = {1000, 100, 1600, 600},
                                            .process = kSimCmanerProcess});
        // Only holds the first place among the map's children, so that the browser is found in the
        // second panel.
        const Hwnd top = desk.createWindow({.parent = map, .className = std::u16string(kPanel), .rect = {1000, 100, 1600, 130}});
        (void)top;
        const Hwnd body = desk.createWindow({.parent = map, .className = std::u16string(kPanel), .rect = {1000, 130, 1600, 560}});
        const Hwnd shell = desk.createWindow({.parent = body, .className = u"Shell Embedding", .rect = {1000, 130, 1600, 560}});
        const Hwnd view = desk.createWindow({.parent = shell, .className = u"Shell DocObject View", .rect = {1000, 130, 1600, 560}});
        // The browser is nested four levels down: panel, embedding, document view, then this
        // window. The page is attached to this innermost one.
        const Hwnd browser =
            desk.createWindow({.parent = view, .className = u"Internet Explorer_Server", .rect = {1000, 130, 1600, 560}});
        if (via) {
            // The via map's close button: first child, two on, its first child, five on.
            const Hwnd bar = desk.createWindow({.parent = map, .className = std::u16string(kPanel), .rect = {1000, 560, 1600, 600}});
            Hwnd close;
            for (int j = 0; j < 6; ++j) {
                const Hwnd b = desk.createWindow({.parent = bar,
                                                  .className = std::u16string(kGlow),
                                                  .caption = j == 5 ? u"닫기" : u"",
                                                  .rect = {1000 + j * 90, 562, 1080 + j * 90, 598},
                                                  .kind = SimKind::Button,
                                                  .controlId = 400 + j});
                if (j == 5)
                    close = b;
            }
            desk.window(close).onClick = [self = weak_from_this(), map] {
                if (auto s = self.lock())
                    s->closeMap(map);
            };
        }
        // Copied when the map opens; resolving another place later does not change what an open
        // map answers.
        const std::optional<SimLatLng> position = o.positions[place];
        SimBrowserPage page;
        page.url = via ? u"http://map.callmaner.co.kr/via.html" : u"http://map.callmaner.co.kr/consult.html";
        page.eval = [position, via](std::u16string_view script) -> std::optional<std::u16string> {
            if (!position)
                return std::nullopt;
            // Each page has only its own marker object.
            const bool viaScript = script.find(u"viamarker.getPosition()") != std::u16string_view::npos;
            if (via && viaScript)
                return u"(lat:" + simFormatPair(*position, u",lng:") + u")";
            if (!via && !viaScript && script.find(u"marker.getPosition()") != std::u16string_view::npos)
                return u"(" + simFormatPair(*position, u", ") + u")";
            return std::nullopt;
        };
        desk.attachPage(browser, std::move(page));
        // WM_CLOSE only takes the map off the list here; the empty result leaves the closing
        // itself to the desktop. The via map's close button goes through closeMap, which does
        // both.
        desk.window(map).onMessage = [self = weak_from_this(), map](SimDesktop &, const SimMessage &m)
            -> std::optional<LResult> {
            if (m.message == WM_CLOSE)
                if (auto s = self.lock())
                    s->maps.erase(std::remove(s->maps.begin(), s->maps.end(), map), s->maps.end());
            return std::nullopt;
        };
        maps.push_back(map);
    }

    void closeMap(Hwnd map)
    {
        maps.erase(std::remove(maps.begin(), maps.end(), map), maps.end());
        desk.destroyWindow(map);
    }

    void command(Order &o, Hwnd button)
    {
        // Closing comes before the notice test, so an order can be abandoned while the consignment
        // notice is still open. finish destroys the order, so nothing may touch `o` after it.
        if (button == o.f[Close]) {
            ++closed;
            finish(o, {});
            return;
        }
        // The consignment notice must be read and closed before the order goes anywhere.
        if (o.notice && desk.find(o.notice))
            return;
        if (button == o.f[Register])
            finish(o, u"접수");
        else if (button == o.f[Hold])
            finish(o, u"대기");
        else if (button == o.f[Inquiry])
            finish(o, u"문의");
    }

    // Ends an order. An empty action, used for closing, records nothing.
    void finish(Order &o, std::u16string action)
    {
        // The fields are read while the controls still exist.
        if (!action.empty())
            registered.push_back({std::move(action), fields(o)});
        // The handle is copied because erasing the order destroys `o`. The order goes before its
        // window, so handlers reached during the destruction find it no longer alive.
        const Hwnd window = o.window;
        orders.erase(std::remove_if(orders.begin(), orders.end(), [&](const auto &p) { return p.get() == &o; }),
                     orders.end());
        desk.destroyWindow(window);
    }

    // A snapshot of the texts exactly as shown, with dashes, grouping commas and start markers
    // left in.
    SimCmanerFields fields(const Order &o) const
    {
        SimCmanerFields f;
        f.didShown = text(o.f[DidShown]);
        f.phone = text(o.f[Phone]);
        f.secondPhone = text(o.f[SecondPhone]);
        f.start = text(o.f[Start]);
        f.destination = text(o.f[Destination]);
        for (std::size_t i = 0; i < 3; ++i) {
            f.viaNames[i] = text(o.f[kVias[i]]);
            f.viaAddresses[i] = text(o.f[kViaAddresses[i]]);
        }
        f.payment = text(o.f[Payment]);
        f.fee = text(o.f[Fee]);
        f.cash = text(o.f[Cash]);
        f.card = text(o.f[Card]);
        f.mileage = text(o.f[Mileage]);
        f.deferred = text(o.f[Deferred]);
        f.memo1 = text(o.f[Memo1]);
        f.memo2 = text(o.f[Memo2]);
        const SimWindow *c = desk.find(o.f[Consignment]);
        f.consignment = c && c->checked;
        f.positions = o.positions;
        return f;
    }

    // Null for a window that is not an open order, including one already finished; the public
    // getters then return an empty handle or empty fields.
    const Order *orderOf(Hwnd window) const
    {
        for (const auto &o : orders) {
            if (o->window == window)
                return o.get();
        }
        return nullptr;
    }
};

SimCmanerXE4::SimCmanerXE4(SimDesktop &desk, std::u16string mainCaption)
    : m_state(std::make_shared<State>(desk))
{
    // Called after make_shared and not from State's constructor, because shared_from_this and
    // weak_from_this work only once a shared_ptr owns the object.
    m_state->buildMain(std::move(mainCaption));
}

std::vector<std::pair<std::u16string, std::u16string>> &SimCmanerXE4::didList() { return m_state->didList; }
std::map<std::u16string, SimCmanerCustomer> &SimCmanerXE4::customers() { return m_state->customers; }
std::vector<SimPlace> &SimCmanerXE4::places() { return m_state->places; }
// Affects only order windows opened afterwards; those already open keep their controls.
void SimCmanerXE4::leaveOutOfOrderWindows(std::u16string caption) { m_state->leftOut = std::move(caption); }
void SimCmanerXE4::setNewOrderOpens(bool opens) { m_state->newOrderOpens = opens; }
void SimCmanerXE4::setMileageSettingMissing(bool missing) { m_state->mileageSettingMissing = missing; }
void SimCmanerXE4::showInstead(SimCmanerEcho field, std::u16string shown)
{
    m_state->shownInstead[kEchoed[static_cast<std::size_t>(field)]] = std::move(shown);
}
Hwnd SimCmanerXE4::mainWindow() const { return m_state->main; }
const std::vector<SimCmanerRegistered> &SimCmanerXE4::registered() const { return m_state->registered; }
int SimCmanerXE4::closedWithoutRegistering() const { return m_state->closed; }
// Maps stay listed until they are closed, even when the order they came from is finished.
std::vector<Hwnd> SimCmanerXE4::mapWindows() const { return m_state->maps; }

std::vector<Hwnd> SimCmanerXE4::orderWindows() const
{
    std::vector<Hwnd> out;
    for (const auto &o : m_state->orders)
        out.push_back(o->window);
    return out;
}

Hwnd SimCmanerXE4::mileageBox() const
{
    return m_state->modal() ? m_state->mileageBox : Hwnd{};
}

Hwnd SimCmanerXE4::consignmentNotice(Hwnd orderWindow) const
{
    const State::Order *o = m_state->orderOf(orderWindow);
    return o && o->notice && m_state->desk.find(o->notice) ? o->notice : Hwnd{};
}

SimCmanerFields SimCmanerXE4::fieldsOf(Hwnd orderWindow) const
{
    const State::Order *o = m_state->orderOf(orderWindow);
    return o ? m_state->fields(*o) : SimCmanerFields{};
}

// Opens an order at once, without the button or its delay, and fills it as if an operator had done
// so. Texts are set raw, so no lookup runs and neither the payment filter nor shownInstead
// applies.
Hwnd SimCmanerXE4::openFilledOrder(const SimCmanerFields &f)
{
    State &s = *m_state;
    State::Order &o = s.openOrder();
    const std::array<std::pair<Field, const std::u16string *>, 14> texts{{{DidShown, &f.didShown},
                                                                         {Phone, &f.phone},
                                                                         {SecondPhone, &f.secondPhone},
                                                                         {Start, &f.start},
                                                                         {Destination, &f.destination},
                                                                         {Payment, &f.payment},
                                                                         {Fee, &f.fee},
                                                                         {Cash, &f.cash},
                                                                         {Card, &f.card},
                                                                         {Mileage, &f.mileage},
                                                                         {Deferred, &f.deferred},
                                                                         {Memo1, &f.memo1},
                                                                         {Memo2, &f.memo2},
                                                                         {DidEntry, &f.didShown}}};
    for (const auto &[field, value] : texts)
        s.setTextRaw(o.f[field], *value);
    for (std::size_t i = 0; i < 3; ++i) {
        s.setTextRaw(o.f[kVias[i]], f.viaNames[i]);
        s.setTextRaw(o.f[kViaAddresses[i]], f.viaAddresses[i]);
        // Marks the vias as looked up, so a space in a named one opens its map. The start's
        // looked-up text stays empty, and toggling the consignment therefore leaves the given
        // start text alone.
        o.viaLooked[i] = trimmed(f.viaNames[i]);
    }
    s.desk.window(o.f[Consignment]).checked = f.consignment;
    o.positions = f.positions;
    // Opens the three via rows for writing without the switch and add button.
    o.viaRows = 3;
    return o.window;
}

namespace {
void buildCmaner(SimDesktop &desk)
{
    // The local object ends here, but its windows go on working: the main window's handler holds
    // the shared state.
    SimCmanerXE4 cmaner(desk);
}

void buildCmanerWithOrder(SimDesktop &desk)
{
    SimCmanerXE4 cmaner(desk);
    SimCmanerFields f;
    f.didShown = u"본점 [02-1234-5678]";
    f.phone = u"01012345678";
    f.start = u"서울 강남구 역삼동 [역삼역]";
    f.destination = u"서울 중구 봉래동2가 [서울역]";
    f.payment = u"현금";
    f.fee = u"25,000";
    // Only start and destination get positions, so their maps can answer a position script.
    f.positions[0] = SimLatLng{37.500622, 127.036456};
    f.positions[1] = SimLatLng{37.554648, 126.972559};
    cmaner.openFilledOrder(f);
}
} // namespace

// Two starting points by name: an idle main window, and one with a filled order already open to
// read.
TAVLIN_REGISTER_SIM_PROGRAM("cmaner_xe4", buildCmaner);
TAVLIN_REGISTER_SIM_PROGRAM("cmaner_xe4_open_order", buildCmanerWithOrder);

} // namespace tavlin::bridge
