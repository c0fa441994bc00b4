// A stand-in for Callmaner XE4 made of real USER32 windows: the main window with its page
// control, the tab sheets "현황" and "접수-1" and the new-order button "접 수"; order windows
// "TFrm_JON01N" with the simulated Callmaner's control tree (classes, captions, sibling
// order; Callmaner's own classes behave as the standard control they stand for), its DID
// and customer lookups, place lookups in the simulated programs' place book, amounts shown
// by thousands, and the consultation map "상담 지도" and via map "cal" whose pages answer as
// the simulated ones. It reacts as the simulated Callmaner does for an order without consignment
// or mileage (vias included), logs every message it receives (fake_target.h) and what became
// of each order window.
//
// fake_cmaner_xe4 --log <file> --ready <event name> [options]
//   --title <text>        the main window's caption (default "콜마너 XE 4")
//   --page-answers-wrong  the map pages answer "(undefined)" for the marker's position
// and the options of every fake (fake_target.h).

#include "fake_target.h"
#include "ports/call_port_text.h"
#include "sim_programs/sim_place_book.h"
#include "window_system/window_find.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace tavlin::bridge::fake;
using tavlin::bridge::FormatPhone;
using tavlin::bridge::SimLatLng;

// Width in pixels of a child control that is not a container; place() makes containers 900 wide.
constexpr int kWidth = 120;
// Distance between the tops of neighbouring children: the child with index 2 starts at 4 + 2 * 30
// = 64.
constexpr int kRowPitch = 30;
constexpr UINT kOpenDelay = 300;
constexpr UINT kMapDelay = 300;
const wchar_t *const kLabel = L"TcxLabel";
const wchar_t *const kEdit = L"TcxTextEdit";
const wchar_t *const kMemo = L"TcxMemo";
const wchar_t *const kCurrency = L"TcxCurrencyEdit";
const wchar_t *const kCombo = L"TcxComboBox";
const wchar_t *const kButton = L"TcxButton";
const wchar_t *const kGlow = L"TAdvGlowButton";
const wchar_t *const kPanel = L"TPanel";

struct Options : FakeOptions {
    std::wstring title = L"콜마너 XE 4";
    bool pageAnswersWrong = false;
};

// Each order window has an Order record in m_orders. The handlers keep the window handle and ask
// orderOf() for the record whenever they run, so a message or a delayed action that comes after
// the order was closed finds nothing and does nothing.
class FakeCmaner final : public FakeTarget {
public:
    // The base class is built before m_options, so it reads logPath and missing while options
    // still holds them; the move comes afterwards.
    explicit FakeCmaner(Options options)
        : FakeTarget(options.logPath, options.missing,
                     {L"Tfrm_Main", L"TcxPageControl", L"TcxTabSheet", L"TFrm_JON01N", L"TFrm_JON30", L"TFrm_JON31", L"TPanel",
                      L"TcxGroupBox"})
        , m_options(std::move(options))
    {
        // These pairs must agree with standardClass() and styleOf(), which choose a control's
        // height and style by the same class names.
        registerLike(kButton, L"Button");
        registerLike(kGlow, L"Button");
        registerLike(L"TcxCheckBox", L"Button");
        registerLike(kLabel, L"Static");
        for (const wchar_t *cls : {kEdit, kMemo, kCurrency, kCombo})
            registerLike(cls, L"Edit");
    }

    void build() override
    {
        // The window starts without a caption. The title goes to finishBuilding() after the whole
        // tree exists, and order and map windows are built in the same order.
        m_main = add(nullptr, L"Tfrm_Main", L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        const HWND pages = add(m_main, L"TcxPageControl", L"", WS_CHILD | WS_VISIBLE, true);
        add(pages, L"TcxTabSheet", L"현황", WS_CHILD | WS_VISIBLE, true);
        const HWND tab = add(pages, L"TcxTabSheet", L"접수-1", WS_CHILD | WS_VISIBLE, true);
        const HWND newOrder = add(tab, L"TcxButton", L"접 수", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON);
        // The tab is passed as well as the button because a button reports its click to its
        // parent.
        newOrderButton(tab, newOrder, m_options, kOpenDelay, [this] { buildOrderWindow(); });
        finishBuilding(m_main, m_options.title.c_str());
        if (m_options.showOrder)
            showOrder();
    }

protected:
    // Children one row each, so that a point hits exactly one of them. Ids as the simulated
    // Callmaner gives them: the new-order button 100; in an order window a control inside a
    // panel or group 201 on by its place there, the rest none.
    Placement place(HWND parent, const std::wstring &cls, DWORD style, bool container) override
    {
        // Top-level windows are cascaded by 8 pixels. The counter goes up before it is used, so
        // the first window spans 48,48 to 1048,1248 and the second begins at 56,56.
        if (!parent) {
            ++m_nextTop;
            return {{40 + m_nextTop * 8, 40 + m_nextTop * 8, 1040 + m_nextTop * 8, 1240 + m_nextTop * 8}, 0};
        }
        // The number of children already there is the new child's zero-based index, so the order
        // of the add() calls decides both place and id.
        int row = 0;
        for (HWND s = GetWindow(parent, GW_CHILD); s; s = GetWindow(s, GW_HWNDNEXT))
            ++row;
        const int top = 4 + row * kRowPitch;
        const int height = container ? 800 : controlHeight(standardClass(cls), style, false);
        const RECT rect{4, top, 4 + (container ? 900 : kWidth), top + height};
        // For a top-level parent GA_ROOT returns the parent itself, so a control put straight into
        // an order window gets id 0. The third control of a panel there has row 2 and gets id 203.
        const HWND root = GetAncestor(parent, GA_ROOT);
        if (container || parent == root)
            return {rect, 0};
        return {rect, root == m_main ? 100 : 201 + row};
    }

    // finish() writes the outcome of an order that ends and marks it closed, so here just the
    // orders still open are written and none is logged twice.
    void finishLog() override
    {
        for (const Order &o : m_orders)
            if (!o.closed)
                outcome(o, "open");
    }

private:
    // These values index Order::f. Via1 to Via3 and Via1Address to Via3Address must each stay
    // consecutive, because the via code reaches them as Via1 + i and Via1Address + i. FieldCount
    // must stay last, as it sizes the array.
    enum Field {
        Phone, SecondPhone, DidEntry, DidShown, Start, Destination, StartMap, DestinationMap, Payment, Fee, Cash,
        Card, Mileage, Deferred, Consignment, Memo1, Memo2, Register, Close, Hold, Inquiry, AddVia, ViaSwitch, Via1,
        Via2, Via3, Via1Address, Via2Address, Via3Address, FieldCount
    };
    // One order window and what was looked up in it. The record outlives its window, so the closed
    // flag has to be checked before its handles are used.
    struct Order {
        HWND window = nullptr;
        std::array<HWND, FieldCount> f{};
        // An empty string means the place is not resolved. The start is kept here without the via
        // mark, which startShown() adds.
        std::array<std::wstring, 2> looked; // start and destination as looked up
        std::array<std::wstring, 3> viaLooked;
        // The positions of start, destination and the vias as looked up.
        std::array<std::optional<SimLatLng>, 5> positions;
        // Set by a click on the via switch and not set back by a second click.
        bool viasOpen = false;
        // The number of via fields that take text: field i accepts it while i is below this count.
        int viaRows = 0;
        bool closed = false;
    };
    struct Child {
        const wchar_t *cls;
        const wchar_t *caption = L"";
        // The Field under which addPanel() stores the handle; -1 means that the control is created
        // and its handle is not kept.
        int field = -1;
    };

    static std::wstring standardClass(const std::wstring &cls)
    {
        if (cls == kButton || cls == kGlow)
            return L"Button";
        if (cls == kLabel)
            return L"Static";
        if (cls == kEdit || cls == kCurrency || cls == kCombo || cls == kMemo)
            return L"Edit";
        return cls;
    }

    DWORD styleOf(const wchar_t *cls) const
    {
        const std::wstring c = cls;
        if (c == kButton || c == kGlow)
            return WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON;
        if (c == L"TcxCheckBox")
            return WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX;
        // ES_AUTOHSCROLL lets an edit control take typed text longer than its 120 visible pixels.
        if (c == kEdit || c == kCurrency || c == kCombo || c == kMemo)
            return WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL;
        return WS_CHILD | WS_VISIBLE;
    }

    // Adds a container and its children in the order of the list, which fixes their sibling order,
    // rows and ids. It returns the container, because commands of buttons inside it are registered
    // on it.
    HWND addPanel(Order &o, HWND parent, const std::wstring &cls, const std::vector<Child> &children)
    {
        const HWND panel = add(parent, cls.c_str(), L"", WS_CHILD | WS_VISIBLE, true);
        for (const Child &c : children) {
            const HWND h = add(panel, c.cls, c.caption, styleOf(c.cls));
            if (c.field >= 0)
                o.f[static_cast<std::size_t>(c.field)] = h;
        }
        return panel;
    }

    // Blank labels that take up places, so that the controls after them get the right index and
    // id.
    static std::vector<Child> spacers(int n) { return std::vector<Child>(static_cast<std::size_t>(n), Child{kLabel}); }

    // Matches open orders alone, so a handle the system reuses for a later window cannot lead back
    // to a closed order. The pointer stays good while orders are added.
    Order *orderOf(HWND window)
    {
        for (Order &o : m_orders)
            if (o.window == window && !o.closed)
                return &o;
        return nullptr;
    }

    // Fills a new order as if its lookups had already run: the remembered places and positions are
    // set along with the texts.
    void showOrder()
    {
        Order &o = buildOrderWindow();
        // These must equal what the fields show. Otherwise resolvePlace() would take the shown
        // text for a newly typed name when the field loses focus.
        o.looked = {L"서울 강남구 역삼동 [역삼역]", L"서울 중구 봉래동2가 [서울역]"};
        o.viaLooked[0] = L"잠실역";
        // Slots 0, 1 and 2 are start, destination and first via. The result is used without a
        // check, so the default place book must contain these three names.
        for (const auto &[slot, name] : {std::pair{0, u"역삼역"}, std::pair{1, u"서울역"}, std::pair{2, u"잠실역"}})
            o.positions[slot] = tavlin::bridge::simFindPlace(tavlin::bridge::simDefaultPlaces(), name)->position;
        // Opens the first via field for text. viasOpen stays false, so the add-via button has no
        // effect until the switch is clicked.
        o.viaRows = 1;
        setText(o.f[DidShown], L"본점 [02-1234-5678]");
        setText(o.f[Phone], L"010-9876-5432");
        setText(o.f[SecondPhone], L"010-1111-2222");
        // As the first via is set, this shows "서울 강남구 역삼동 [역삼역] (경유)".
        setText(o.f[Start], startShown(o));
        setText(o.f[Destination], o.looked[1]);
        setText(o.f[Via1], L"잠실역");
        setText(o.f[Via1Address], L"서울 송파구 잠실동");
        setText(o.f[Fee], L"30,000");
        setText(o.f[Memo1], L"조수석 탑승");
    }

    // Builds the tree first, then attaches the handlers, which need the field handles, and at the
    // end sets the caption and shows the window. The order of the panels is part of the imitated
    // control tree, so moving one changes the siblings that a search walks through.
    Order &buildOrderWindow()
    {
        m_orders.emplace_back();
        Order &o = m_orders.back();
        const HWND w = o.window = add(nullptr, L"TFrm_JON01N", L"", WS_POPUP | WS_CAPTION);
        // The via panel: its first child B, the via fields at fixed steps after it.
        std::vector<Child> via = spacers(25);
        // Fields replace blanks instead of being inserted, so the other indexes stay put. With ids
        // counted from 201, via 1 is 221 with its address at 225, via 2 is 219 with 218, and via 3
        // is 214 with 213.
        via[20] = {kEdit, L"", Via1};
        via[24] = {kEdit, L"", Via1Address};
        via[18] = {kEdit, L"", Via2};
        via[17] = {kEdit, L"", Via2Address};
        via[13] = {kEdit, L"", Via3};
        via[12] = {kEdit, L"", Via3Address};
        addPanel(o, w, kPanel, via);
        // The panel is kept because wire() registers the two map buttons on it. The start field
        // has index 1 and so id 202; the destination has index 6 and id 207.
        const HWND route = addPanel(o, w, kPanel,
                                    {{kLabel, L"출발"}, {kMemo, L"", Start}, {kLabel, L"콜無"}, {kGlow, L"지도", StartMap},
                                     {kGlow, L"지도", DestinationMap}, {kLabel, L"도착"}, {kMemo, L"", Destination}});
        addPanel(o, w, kPanel,
                 {{kCombo, L"현금", Payment}, {kLabel, L"수수료"}, {kLabel, L"원"}, {kCurrency, L"", Fee},
                  {kCurrency, L"", Cash}, {kLabel, L"현금"}, {kCurrency, L"", Card}, {kLabel, L"카드"},
                  {kCurrency, L"", Mileage}, {kLabel, L"마일"}, {kCurrency, L"", Deferred}, {kLabel, L"후불"}});
        // The add-via button comes first with id 201; after seven blanks the via switch has index
        // 8 and id 209, and after two more the consignment label has id 212.
        std::vector<Child> options{{kButton, L"경유추가", AddVia}};
        for (const Child &c : spacers(7))
            options.push_back(c);
        options.push_back({L"TcxCheckBox", L"경유", ViaSwitch});
        options.push_back({kLabel});
        options.push_back({kLabel});
        options.push_back({kLabel, L"탁송", Consignment});
        const HWND optionPanel = addPanel(o, w, kPanel, options);
        // This label and "전체적립" below are direct children of the window, between the panels, so
        // they have id 0.
        add(w, kLabel, L"발신☎", WS_CHILD | WS_VISIBLE);
        addPanel(o, w, L"TcxGroupBox",
                 {{kLabel, L"고객"}, {kEdit, L"", Phone}, {kEdit, L"", SecondPhone}, {kCombo}, {kEdit, L"", DidEntry},
                  {kLabel, L"", DidShown}});
        // The heading and four blanks put the first memo at index 5, id 206. In the next panel
        // eight blanks put the second memo at index 8, id 209.
        std::vector<Child> memo{{kLabel, L"적요① ( 기사에게 보임 )"}};
        for (const Child &c : spacers(4))
            memo.push_back(c);
        memo.push_back({kMemo, L"", Memo1});
        addPanel(o, w, kPanel, memo);
        std::vector<Child> savings = spacers(8);
        savings.push_back({kMemo, L"", Memo2});
        addPanel(o, w, kPanel, savings);
        add(w, kLabel, L"전체적립", WS_CHILD | WS_VISIBLE);
        addPanel(o, w, kPanel,
                 {{kButton, L"접수(F9)", Register}, {kButton, L"종료(F8)", Close}, {kButton, L"대기(F10)", Hold},
                  {kButton, L"문의(F12)", Inquiry}});
        wire(o, route);
        wireVias(o, optionPanel);
        finishBuilding(w, L"접수");
        ShowWindow(w, SW_SHOWNORMAL);
        return o;
    }

    // Attaches the handlers of all fields except the vias. A handler that returns nothing lets the
    // control treat the message as usual; a returned value is the final answer.
    void wire(Order &o, HWND route)
    {
        const HWND w = o.window;
        onKey(o.f[DidEntry], [this, w](unsigned key) {
            if (Order *o = orderOf(w); o && key == VK_RETURN)
                pickDid(*o);
        });
        onKey(o.f[Phone], [this, w](unsigned key) {
            if (Order *o = orderOf(w); o && key == VK_RETURN)
                setText(o->f[Phone], wide(FormatPhone(u16Of(trimmedText(o->f[Phone])))));
        });
        // A text outside the four kinds is answered with 1, the usual success value of WM_SETTEXT,
        // although nothing changes. A sender learns the truth just by reading the field back.
        onMessage(o.f[Payment], [this, w](UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
            Order *o = orderOf(w);
            if (!o || message != WM_SETTEXT || !lParam)
                return std::nullopt;
            const std::wstring wanted = reinterpret_cast<const wchar_t *>(lParam);
            if (wanted != L"현금" && wanted != L"복합" && wanted != L"후불" && wanted != L"후불(마일)")
                return 1; // not one of Callmaner's payment kinds: the field stays as it is
            return std::nullopt;
        });
        // Slot 0 is the start and slot 1 the destination. Space and loss of focus both run the
        // lookup; the second of them finds the text already resolved and changes nothing.
        for (const int slot : {0, 1}) {
            onMessage(o.f[slot == 0 ? Start : Destination], [this, w, slot](UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
                Order *o = orderOf(w);
                if (!o || !((message == WM_KEYDOWN && wParam == VK_SPACE) || message == WM_KILLFOCUS))
                    return std::nullopt;
                resolvePlace(*o, slot);
                return 0;
            });
        }
        for (const Field amount : {Fee, Deferred, Cash, Card, Mileage}) {
            onKey(o.f[amount], [this, w, amount](unsigned key) {
                Order *o = orderOf(w);
                if (o && key == VK_RETURN)
                    setText(o->f[amount], wide(tavlin::bridge::simGroupThousands(u16Of(trimmedText(o->f[amount])))));
            });
        }
        for (const auto &[map, place] : {std::pair{StartMap, 0}, std::pair{DestinationMap, 1}})
            onCommand(route, o.f[map], [this, w, place] {
                // The order is looked up again when the delay is over, because its window may have
                // been closed meanwhile. The position is also read at that moment, not at the
                // click.
                after(kMapDelay, [this, w, place] {
                    if (Order *o = orderOf(w))
                        openMap(*o, place, false);
                });
            });
        onCommand(w, o.f[Close], [this, w] { finish(w, "closed"); });
        onCommand(w, o.f[Register], [this, w] { finish(w, "registered:접수"); });
        onCommand(w, o.f[Hold], [this, w] { finish(w, "registered:대기"); });
        onCommand(w, o.f[Inquiry], [this, w] { finish(w, "registered:문의"); });
    }

    // Vias: the switch opens the via rows, the add-via button adds one (up to three), a via
    // field takes text only once its row is there, and Space looks the typed name up.
    void wireVias(Order &o, HWND optionPanel)
    {
        const HWND w = o.window;
        // Nothing is returned, so the check box still handles the click and changes its own mark.
        onMessage(o.f[ViaSwitch], [this, w](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (Order *o = orderOf(w); o && message == WM_LBUTTONUP)
                o->viasOpen = true;
            return std::nullopt;
        });
        onCommand(optionPanel, o.f[AddVia], [this, w] {
            // The count starts at 0, so three clicks open fields 1, 2 and 3 and a fourth leaves it
            // at 3. Clicks before the switch was used do not count.
            if (Order *o = orderOf(w); o && o->viasOpen)
                o->viaRows = std::min(o->viaRows + 1, 3);
        });
        for (int i = 0; i < 3; ++i) {
            onMessage(o.f[Via1 + i], [this, w, i](UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
                Order *o = orderOf(w);
                if (!o)
                    return std::nullopt;
                // With one row added, field 0 takes text while 1 and 2 drop it. The answer 0 tells
                // the sender of WM_SETTEXT that the text was not set.
                if (i >= o->viaRows && (message == WM_SETTEXT || message == WM_CHAR))
                    return 0;
                if (message == WM_KEYDOWN && wParam == VK_SPACE)
                    lookUpVia(*o, i);
                return std::nullopt;
            });
        }
    }

    // Looks up the name in via field i, or opens its map when the name is already resolved. An
    // unknown name stays in the field, unlike in resolvePlace(), which clears it.
    void lookUpVia(Order &o, int i)
    {
        const std::wstring typed = trimmedText(o.f[Via1 + i]);
        // On a via already looked up, Space opens the via map.
        if (!typed.empty() && typed == o.viaLooked[static_cast<std::size_t>(i)]) {
            const HWND w = o.window;
            after(kMapDelay, [this, w, i] {
                if (Order *o = orderOf(w))
                    openMap(*o, 2 + i, true);
            });
            return;
        }
        const auto place = tavlin::bridge::simFindPlace(tavlin::bridge::simDefaultPlaces(), u16Of(typed));
        if (!place)
            return;
        // Positions 0 and 1 belong to start and destination, so the second via, i = 1, is stored
        // at 3.
        o.positions[static_cast<std::size_t>(2 + i)] = place->position;
        // The name from the place book is both remembered and shown, so the next Space finds them
        // equal and opens the map.
        o.viaLooked[static_cast<std::size_t>(i)] = wide(place->name);
        setText(o.f[Via1 + i], wide(place->name));
        setText(o.f[Via1Address + i], wide(place->address));
        // The first via adds the mark to the start text. While the start is unresolved
        // startShown() is empty and would wipe out what was typed there.
        if (!o.looked[0].empty())
            setText(o.f[Start], startShown(o));
    }

    // Callmaner marks an order with vias in its start text.
    std::wstring startShown(const Order &o) const
    {
        // Only the first via decides about the mark. Code that writes the start field or compares
        // with it must use this text, not looked[0].
        if (o.looked[0].empty())
            return {};
        return o.viaLooked[0].empty() ? o.looked[0] : o.looked[0] + L" (경유)";
    }

    // Hyphens are dropped before comparing, so "02-1234-5678" and "0212345678" both select "본점
    // [02-1234-5678]". An unknown number empties the shown line.
    void pickDid(Order &o)
    {
        std::wstring typed;
        for (wchar_t c : trimmedText(o.f[DidEntry]))
            if (c != L'-')
                typed.push_back(c);
        for (const auto &[label, number] : {std::pair{L"본점", L"0212345678"}, std::pair{L"강남지사", L"025551234"}}) {
            if (typed == number) {
                setText(o.f[DidShown], std::wstring(label) + L" [" + wide(FormatPhone(u16Of(number))) + L"]");
                return;
            }
        }
        setText(o.f[DidShown], L"");
    }

    void resolvePlace(Order &o, int slot)
    {
        const HWND field = o.f[slot == 0 ? Start : Destination];
        const std::wstring typed = trimmedText(field);
        // The field still holds the resolved text, so there is nothing to do. Without this, the
        // full "address [name]" text would be looked up as a place name.
        if (!typed.empty() && typed == (slot == 0 ? startShown(o) : o.looked[1]))
            return;
        const auto place = tavlin::bridge::simFindPlace(tavlin::bridge::simDefaultPlaces(), u16Of(typed));
        // A reference, so that startShown() below already sees the new value. An unknown place
        // leaves it empty, and the field is then emptied too.
        std::wstring &looked = o.looked[static_cast<std::size_t>(slot)];
        looked = place ? wide(place->address) + L" [" + wide(place->name) + L"]" : L"";
        if (place)
            o.positions[static_cast<std::size_t>(slot)] = place->position;
        setText(field, slot == 0 ? startShown(o) : looked);
    }

    // The consultation map, or a via's map with its close bar; each page has only its own
    // marker, at the place's position.
    void openMap(const Order &o, int place, bool via)
    {
        const HWND map = add(nullptr, via ? L"TFrm_JON30" : L"TFrm_JON31", L"", WS_POPUP | WS_CAPTION);
        // The order of the panels matters: an empty one, the one holding the browser chain, and
        // for a via map the close bar.
        add(map, kPanel, L"", WS_CHILD | WS_VISIBLE, true);
        const HWND body = add(map, kPanel, L"", WS_CHILD | WS_VISIBLE, true);
        const HWND shell = add(body, L"Shell Embedding", L"", WS_CHILD | WS_VISIBLE, true);
        const HWND view = add(shell, L"Shell DocObject View", L"", WS_CHILD | WS_VISIBLE, true);
        const HWND browser = add(view, L"Internet Explorer_Server", L"", WS_CHILD | WS_VISIBLE, true);
        if (via) {
            const HWND bar = add(map, kPanel, L"", WS_CHILD | WS_VISIBLE, true);
            // Each round overwrites the handle, so after the loop it is the sixth button, the one
            // with the caption, whose id is 206.
            HWND close = nullptr;
            for (int j = 0; j < 6; ++j)
                close = add(bar, kGlow, j == 5 ? L"닫기" : L"", styleOf(kGlow));
            onCommand(bar, close, [map] { DestroyWindow(map); });
        }
        auto page = std::make_shared<FakePage>();
        page->url = via ? u"http://map.callmaner.co.kr/via.html" : u"http://map.callmaner.co.kr/consult.html";
        // Position and flag are copied into the page, which may be asked long after this call. A
        // later lookup in the order does not move the marker of a map already open.
        page->eval = [position = o.positions[static_cast<std::size_t>(place)], via,
                      wrong = m_options.pageAnswersWrong](std::u16string_view script) -> std::optional<std::u16string> {
            if (!position)
                return std::nullopt;
            if (wrong)
                return u"(undefined)";
            const bool viaScript = script.find(u"viamarker.getPosition()") != std::u16string_view::npos;
            if (via && viaScript)
                return u"(lat:" + tavlin::bridge::simFormatPair(*position, u",lng:") + u")";
            // "viamarker.getPosition()" contains "marker.getPosition()", so the consultation page
            // must rule out the via script first. It answers in the form "(X, Y)", the via page in
            // the form "(lat:X,lng:Y)", and each fails on the other's script.
            if (!via && !viaScript && script.find(u"marker.getPosition()") != std::u16string_view::npos)
                return u"(" + tavlin::bridge::simFormatPair(*position, u", ") + u")";
            return std::nullopt;
        };
        showPage(browser, std::move(page));
        finishBuilding(map, via ? L"cal" : L"상담 지도");
        ShowWindow(map, SW_SHOWNORMAL);
    }

    // Writes one log line with the texts the fields hold now, so the window must still exist.
    void outcome(const Order &o, const std::string &fate)
    {
        auto field = [&](const char *name, Field f) { return std::string(" ") + name + "=\"" + utf8(textOf(o.f[f])) + "\""; };
        event("outcome " + fate + field("didShown", DidShown) + field("phone", Phone) + field("start", Start)
              + field("dest", Destination) + field("fee", Fee) + field("payment", Payment) + field("memo1", Memo1)
              + field("memo2", Memo2));
    }

    // The outcome is logged while the fields can still be read. The order is marked closed before
    // DestroyWindow, so messages sent during the destruction, such as a loss of focus, start no
    // lookup.
    void finish(HWND w, const std::string &fate)
    {
        Order *o = orderOf(w);
        if (!o)
            return;
        outcome(*o, fate);
        o->closed = true;
        DestroyWindow(w);
    }

    Options m_options;
    // Records are appended and not removed. A deque keeps references to its elements valid when it
    // grows at the end, which showOrder() and the pointers from orderOf() rely on.
    std::deque<Order> m_orders;
    // Counts order and map windows as well as the main window, so all of them share one cascade.
    int m_nextTop = 0;
};

} // namespace

int wmain(int argc, wchar_t **argv)
{
    // Both lambdas refer to this object: the first stores the flags in it, the second copies it
    // into the target when that is made. value() fetches a flag's argument and is called just for
    // the flag that has one.
    Options options;
    return fakeMain(
        argc, argv, "fake_cmaner_xe4", options,
        [&](const std::wstring &flag, const std::function<std::wstring()> &value) {
            if (flag == L"--title")
                options.title = value();
            else if (flag == L"--page-answers-wrong")
                options.pageAnswersWrong = true;
            else
                return false;
            return true;
        },
        [&] { return std::make_unique<FakeCmaner>(options); });
}
