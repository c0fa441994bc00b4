// A stand-in for Icon 2013 made of real USER32 windows: the main window with its MDI frame,
// the order-inquiry view "오더조회" and its new-order button "접수"; order windows
// "IconOrderFrame" whose nested dialog holds the simulated Icon's controls (classes,
// captions, sibling order, control ids, places on its grid); the customer lookup with its
// phone echo, place lookups in the simulated programs' place book, amounts shown by
// thousands, and the map dialog "지도검색" whose T map page answers as the simulated one. It reacts as the simulated Icon does for a cash order with at most one via, logs
// every message it receives (fake_target.h) and what became of each order window.
//
// fake_icon2013 --log <file> --ready <event name> [options]
//   --refuse-callback <name>  the map page answers "false" to that callback
// and the options of every fake (fake_target.h).

#include "fake_target.h"
#include "ports/call_port_text.h"
#include "sim_programs/sim_icon2013.h"
#include "sim_programs/sim_place_book.h"

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace tavlin::bridge::fake;
using tavlin::bridge::FormatPhone;
using namespace tavlin::bridge::sim_icon;
using tavlin::bridge::SimLatLng;


// Entry i here, entry i of the address fields and position 2 + i of an order belong to the same
// via.
constexpr std::array<int, 3> kViaFields{kVia1, kVia2, kVia3};
constexpr std::array<int, 3> kViaAddressFields{kVia1Address, kVia2Address, kVia3Address};
constexpr UINT kOpenDelay = 300;
constexpr UINT kMapDelay = 300;

// The order dialog's children in Icon's sibling order, ten to a row of its grid.
struct ChildSpec {
    const wchar_t *cls;
    const wchar_t *caption;
    // The control id and the key in Order::controls; for 0 no handle is kept.
    int id;
};
// The index in this list sets both sibling order and grid place, so inserting an entry moves all
// later ones. The fee field has index 35 and stands in column 5 of row 3, at x = 10 + 5 * 88 = 450
// and y = 10 + 3 * 30 = 100.
const ChildSpec kChildren[] = {
    {L"Static", L"고객검색", 0},    {L"Edit", L"", kSearch},         {L"Button", L"S", kSButton},
    {L"Static", L"☎", 0},           {L"Static", L"", kPhone},        {L"Edit", L"", kSecondPhone},
    {L"ComboBox", L"", kDid},       {L"Static", L"접수점", 0},      {L"Static", L"출발", 0},
    {L"Edit", L"", kStart},         {L"Static", L"", kStartRow},     {L"Static", L"", 0},
    {L"Button", L"지도", kStartMap}, {L"Static", L"도착", 0},       {L"Edit", L"", kDestination},
    {L"Button", L"지도", kDestinationMap}, {L"Static", L"", 0},     {L"Static", L"", kDestinationRow},
    {L"Static", L"경유", 0},        {L"Edit", L"", kVia1},           {L"Edit", L"", kVia1Address},
    {L"Button", L"+", kAddVia},     {L"Edit", L"", kVia2},           {L"Edit", L"", kVia2Address},
    {L"Edit", L"", kVia3},          {L"Edit", L"", kVia3Address},    {L"Button", L"축소", kShrink},
    {L"Button", L"1", kVia1Map},    {L"Button", L"3", kVia3Map},     {L"Button", L"2", kVia2Map},
    {L"Static", L"요금", 0},        {L"Static", L"기본", 0},        {L"Static", L"", 0},
    {L"Static", L"추가", 0},        {L"Static", L"", 0},             {L"Edit", L"", kFee},
    {L"Static", L"기사\n메모", 0},  {L"Edit", L"", kMemo},           {L"Static", L"결제", 0},
    {L"ComboBox", L"", kPayment},   {L"Edit", L"", kAmount},         {L"Button", L"확대", kEnlarge},
    {L"Static", L"메모2", 0},       {L"Edit", L"", kMemo2},          {L"Checkbox", L"탁송", kConsignment},
    {L"Button", L"접수(R)", kRegister}, {L"Button", L"닫기(X)", kClose}, {L"Button", L"대기(W)", kHold},
    {L"Button", L"문의(F9)", kInquiry},
};

struct Options : FakeOptions {
    std::wstring refusedCallback; // the map page answers false for it
};

// Order windows and the single map share m_mapOrder and m_center: a map button sets them, and the
// map's script and buttons then act on that order. Handlers find an order through orderOf(), so
// those that fire after it was closed have no effect on it.
class FakeIcon final : public FakeTarget {
public:
    // The base class takes logPath and missing before the member initializer moves the options
    // away.
    explicit FakeIcon(Options options)
        : FakeTarget(options.logPath, options.missing, {L"I_Driver by IconSoft.CO.,LTD", L"AfxMDIFrame90", L"IconOrderFrame"})
        , m_options(std::move(options))
    {
    }

    void build() override
    {
        // The caption stays empty here and is given to finishBuilding() when the view and its
        // button exist.
        m_main = put(nullptr, L"I_Driver by IconSoft.CO.,LTD", L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 1000, 700});
        const HWND frame = put(m_main, L"AfxMDIFrame90", L"", WS_CHILD | WS_VISIBLE, {0, 0, 1000, 670}, 0, true);
        const HWND view = put(frame, L"#32770", L"오더조회", WS_CHILD | WS_VISIBLE, {0, 0, 1000, 670}, 0, true);
        const HWND newOrder = put(view, L"Button", L"접수", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, {10, 10, 90, 40}, 100);
        newOrderButton(view, newOrder, m_options, kOpenDelay, [this] { openOrder(); });
        finishBuilding(m_main, L"아이콘 2013 - 본점");
        if (m_options.showOrder)
            showOrder();
    }

protected:
    // The base class asks for a placement while adding a window. The answer is what put() stored
    // just before, so windows here must be created through put() and not by add() alone.
    Placement place(HWND, const std::wstring &, DWORD, bool) override { return m_next; }

    // Orders that ended were logged by finish(); this adds the ones still open.
    void finishLog() override
    {
        for (const Order &o : m_orders)
            if (!o.closed)
                outcome(o, "open");
    }

private:
    struct Order {
        // The top-level window; its handle identifies the order in orderOf().
        HWND popup = nullptr;
        // The inner dialog, parent of the controls, where the commands of their buttons are
        // registered.
        HWND dialog = nullptr;
        // Handles by control id. Controls with id 0 are not in it.
        std::map<int, HWND> controls;
        std::array<std::wstring, 2> looked; // start and destination as looked up
        // start, destination, via 1 to 3; and the points the map page was told to take
        std::array<std::optional<SimLatLng>, 5> positions;
        // A point waits here between the map script's callback and the click on one of the map's
        // two buttons, which takes it over.
        std::optional<SimLatLng> pendingStart, pendingEnd;
        // With 1, via field 0 takes input from the start, while fields 1 and 2 refuse it.
        int viaRows = 1;
        bool closed = false;
    };

    // Stores the rectangle and id for place() and then adds the window. Child rectangles are
    // relative to the parent.
    HWND put(HWND parent, const wchar_t *cls, const wchar_t *caption, DWORD style, RECT rect, int id = 0,
             bool container = false)
    {
        m_next = {rect, id};
        return add(parent, cls, caption, style, container);
    }

    // Expects the class name from kChildren, where "Checkbox" differs from "Button"; the real
    // window class is the same for both.
    static DWORD styleOf(const std::wstring &cls)
    {
        if (cls == L"Button")
            return WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON;
        if (cls == L"Checkbox")
            return WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX;
        if (cls == L"Edit")
            return WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL;
        // The user can choose from such a list but not type into it, so its text is one of the
        // items added, or empty.
        if (cls == L"ComboBox")
            return WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL;
        return WS_CHILD | WS_VISIBLE;
    }

    // Closed orders are skipped, because their records stay in m_orders and the system may reuse a
    // window handle.
    Order *orderOf(HWND popup)
    {
        for (Order &o : m_orders)
            if (o.popup == popup && !o.closed)
                return &o;
        return nullptr;
    }

    // Creates the windows and controls, fills the two lists, attaches the handlers and then sets
    // the caption. The returned reference stays valid when more orders are added to the deque.
    Order &openOrder()
    {
        m_orders.emplace_back();
        Order &o = m_orders.back();
        o.popup = put(nullptr, L"IconOrderFrame", L"", WS_POPUP | WS_CAPTION, {100, 100, 1000, 700});
        put(o.popup, L"Button", L"신규접수", styleOf(L"Button"), {10, 5, 90, 29}, 10);
        // Two dialogs are nested, and the controls go into the inner one, so a search has to go
        // down two levels from the popup.
        const HWND outer = put(o.popup, L"#32770", L"", WS_CHILD | WS_VISIBLE, {0, 30, 900, 600}, 0, true);
        o.dialog = put(outer, L"#32770", L"", WS_CHILD | WS_VISIBLE, {0, 0, 900, 570}, 0, true);
        int index = 0;
        for (const ChildSpec &c : kChildren) {
            // "Checkbox" is just a mark in the list. The window is a Button, and the style taken
            // from the original name makes it a check box.
            const std::wstring cls = c.cls == std::wstring(L"Checkbox") ? L"Button" : c.cls;
            const DWORD style = styleOf(c.cls);
            const int x = 10 + (index % 10) * 88;
            const int y = 10 + (index / 10) * 30;
            ++index;
            // A drop-down list gets room for its list below the field.
            const int height = cls == L"ComboBox" ? 120 : controlHeight(cls, style, false);
            const HWND h = put(o.dialog, cls.c_str(), c.caption, style, {x, y, x + 80, y + height}, c.id);
            if (c.id != 0)
                o.controls[c.id] = h;
        }
        // The items keep this order, as the style does not sort them. Nothing is selected yet, so
        // a new order has no DID until one is chosen.
        for (const wchar_t *item : {L"접수창 본점(02-1234-5678)", L"강남지사(02-555-1234)", L"강남 콜(1588-1234)"})
            SendMessageW(o.controls[kDid], CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        for (const wchar_t *item : {L"현금", L"후불", L"마일리지", L"카드결제"})
            SendMessageW(o.controls[kPayment], CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        // A new order starts with item 0, "현금".
        SendMessageW(o.controls[kPayment], CB_SETCURSEL, 0, 0);
        wire(o);
        finishBuilding(o.popup, L"오더 접수");
        ShowWindow(o.popup, SW_SHOWNORMAL);
        return o;
    }

    void wire(Order &o)
    {
        const HWND popup = o.popup;
        // Wraps an action so that it runs on the order only if that is still open at the time of
        // the command.
        auto with = [this, popup](std::function<void(Order &)> action) {
            return [this, popup, action] {
                if (Order *o = orderOf(popup))
                    action(*o);
            };
        };
        onKey(o.controls[kSearch], [this, popup](unsigned key) {
            if (Order *o = orderOf(popup); o && key == VK_RETURN)
                lookUpCustomer(*o);
        });
        for (const int id : {kStart, kDestination}) {
            onMessage(o.controls[id], [this, popup, id](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
                if (Order *o = orderOf(popup); o && message == WM_KILLFOCUS)
                    resolvePlace(*o, id);
                // Nothing is returned, so the edit control also handles the loss of focus itself.
                return std::nullopt;
            });
        }
        for (std::size_t i = 0; i < kViaFields.size(); ++i) {
            onMessage(o.controls[kViaFields[i]], [this, popup, i](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
                Order *o = orderOf(popup);
                if (!o)
                    return std::nullopt;
                // A via row that was not added takes no input.
                if (static_cast<int>(i) >= o->viaRows
                    && (message == WM_CHAR || message == WM_SETTEXT || message == WM_KEYDOWN))
                    return 0;
                // Runs only after the check above, which drops typed and set text for rows not
                // added, so those fields stay as they were.
                if (message == WM_KILLFOCUS)
                    resolveVia(*o, i);
                return std::nullopt;
            });
        }
        for (const int id : {kFee, kAmount}) {
            const HWND field = o.controls[id];
            // This needs no order state, so the handler works on the field's handle directly.
            onKey(field, [this, field](unsigned key) {
                if (key == VK_RETURN)
                    setText(field, wide(tavlin::bridge::simGroupThousands(u16Of(trimmedText(field)))));
            });
        }
        // Pairs each button with its index in Order::positions: start 0, destination 1, then the
        // vias from 2, so the button of via 3 leads to 4.
        const std::pair<int, std::size_t> mapButtons[] = {
            {kStartMap, 0}, {kDestinationMap, 1}, {kVia1Map, 2}, {kVia2Map, 3}, {kVia3Map, 4}};
        for (const auto &[id, place] : mapButtons)
            onCommand(o.dialog, id, with([this, place](Order &o) { showOnMap(o, place); }));
        // An automatic check box changes its mark before it sends the command, so startShown()
        // already reads the new state.
        onCommand(o.dialog, kConsignment, with([this](Order &o) { refreshStart(o); }));
        onCommand(o.dialog, kRegister, with([this](Order &o) { finish(o, "registered:접수"); }));
        onCommand(o.dialog, kHold, with([this](Order &o) { finish(o, "registered:대기"); }));
        onCommand(o.dialog, kInquiry, with([this](Order &o) { finish(o, "registered:문의"); }));
        onCommand(o.dialog, kClose, with([this](Order &o) { finish(o, "closed"); }));
    }

    void lookUpCustomer(Order &o)
    {
        const std::wstring typed = trimmedText(o.controls[kSearch]);
        // The typed number is echoed in phone form; an empty search empties the echo as well.
        setText(o.controls[kPhone], typed.empty() ? std::wstring() : wide(FormatPhone(u16Of(typed))));
        // No customer is known: what Icon would fill in from one is emptied.
        for (const int id : {kSecondPhone, kMemo, kMemo2})
            setText(o.controls[id], L"");
    }

    // Icon marks an order with vias or a consignment in its start text.
    std::wstring startShown(Order &o)
    {
        // The marks come from the live controls: any text in the first via field counts, looked up
        // or not. With both marks the text ends in " (경유) (탁송)", in this order.
        if (o.looked[0].empty())
            return {};
        std::wstring shown = o.looked[0];
        if (!textOf(o.controls[kVia1]).empty())
            shown += L" (경유)";
        if (SendMessageW(o.controls[kConsignment], BM_GETCHECK, 0, 0) == BST_CHECKED)
            shown += L" (탁송)";
        return shown;
    }

    void refreshStart(Order &o)
    {
        // While no start is resolved the shown text is empty, and writing it would erase what the
        // user has typed so far.
        if (!o.looked[0].empty())
            setText(o.controls[kStart], startShown(o));
    }

    // A typed place is looked up when the field is left; an unknown one is cleared.
    void resolvePlace(Order &o, int id)
    {
        const bool start = id == kStart;
        // A reference, so that startShown() at the end works with the value assigned here.
        std::wstring &looked = o.looked[start ? 0 : 1];
        const HWND field = o.controls[id];
        const std::wstring typed = trimmedText(field);
        const std::wstring current = start ? startShown(o) : looked;
        // The field was left unchanged. Without this test the full text with address, brackets and
        // marks would be looked up as a name. Writing it back drops surrounding blanks.
        if (!typed.empty() && typed == current) {
            setText(field, current);
            return;
        }
        const auto place = tavlin::bridge::simFindPlace(tavlin::bridge::simDefaultPlaces(), u16Of(typed));
        if (!place) {
            looked.clear();
            setText(field, L"");
            return;
        }
        // For "역삼역" this gives "서울 강남구 역삼동 [역삼역]", while the row beside the field gets the address
        // alone.
        looked = wide(place->address) + L" [" + wide(place->name) + L"]";
        o.positions[start ? 0 : 1] = place->position;
        setText(o.controls[start ? kStartRow : kDestinationRow], wide(place->address));
        setText(field, start ? startShown(o) : looked);
    }

    void resolveVia(Order &o, std::size_t i)
    {
        const HWND field = o.controls[kViaFields[i]];
        const auto place = tavlin::bridge::simFindPlace(tavlin::bridge::simDefaultPlaces(), u16Of(trimmedText(field)));
        // An unknown via keeps its text, its address field and its position, whereas
        // resolvePlace() clears an unknown start or destination.
        if (!place)
            return;
        setText(field, wide(place->name));
        setText(o.controls[kViaAddressFields[i]], wide(place->address));
        o.positions[2 + i] = place->position;
        // The via text is in place by now, and startShown() reads it to decide about the mark.
        refreshStart(o);
    }

    // The T map centres on the place; one map dialog serves every order.
    void showOnMap(Order &o, std::size_t place)
    {
        // Without a known position the map keeps the centre it had.
        if (o.positions[place])
            m_center = *o.positions[place];
        // Set on each click, even if the map is already open, so the map then works for the order
        // clicked last.
        m_mapOrder = o.popup;
        if (!IsWindow(m_map))
            after(kMapDelay, [this] { openMap(); });
    }

    void openMap()
    {
        // Two clicks within the delay both schedule this call, because no map exists yet. The
        // second call finds the map made by the first and stops. A map closed by the user fails
        // the test, so it is built anew.
        if (IsWindow(m_map))
            return;
        m_map = put(nullptr, L"#32770", L"", WS_POPUP | WS_CAPTION, {1000, 100, 1600, 600});
        put(m_map, L"Button", L"출발지 설정", styleOf(L"Button"), {10, 10, 110, 34}, kSetStart);
        put(m_map, L"Button", L"도착지 설정", styleOf(L"Button"), {120, 10, 220, 34}, kSetDestination);
        const HWND shell = put(m_map, L"Shell Embedding", L"", WS_CHILD | WS_VISIBLE, {0, 40, 600, 500}, 0, true);
        const HWND view = put(shell, L"Shell DocObject View", L"", WS_CHILD | WS_VISIBLE, {0, 0, 600, 460}, 0, true);
        const HWND browser = put(view, L"Internet Explorer_Server", L"", WS_CHILD | WS_VISIBLE, {0, 0, 600, 460}, 0, true);
        auto page = std::make_shared<FakePage>();
        page->url = u"http://map.iconsoft.co.kr/tmap/order.html";
        // The page reads the current state at each call, so a map that stays open follows m_center
        // and m_mapOrder.
        page->eval = [this](std::u16string_view script) { return evalOnMap(script); };
        showPage(browser, std::move(page));
        onCommand(m_map, kSetStart, [this] { takeMapPoint(true); });
        onCommand(m_map, kSetDestination, [this] { takeMapPoint(false); });
        finishBuilding(m_map, L"지도검색");
        ShowWindow(m_map, SW_SHOWNORMAL);
    }

    // The page tells its centre, and takes a point by Icon's callbacks.
    std::optional<std::u16string> evalOnMap(std::u16string_view script)
    {
        if (script.find(u"GetCenter()") != std::u16string_view::npos)
            return u"(" + tavlin::bridge::simFormatPair(m_center, u", ") + u")";
        const std::size_t at = script.find(u"external.");
        if (at == std::u16string_view::npos)
            return std::nullopt;
        const std::size_t open = script.find(u'(', at);
        // "external." has 9 characters. If it stands at 0 and is followed by
        // "onTMapRClick4OrdPoiStart(", the bracket is at 33 and the name has 33 - 0 - 9 = 24
        // characters. Without a bracket the name is empty and is rejected below.
        const std::u16string_view name = script.substr(at + 9, open == std::u16string_view::npos ? 0 : open - at - 9);
        const std::optional<SimLatLng> point = tavlin::bridge::simScriptLatLng(script);
        const bool start = name == u"onTMapRClick4OrdPoiStart";
        if (!point || (!start && name != u"onTMapRClick4OrdPoiEnd"))
            return std::nullopt; // a script error: no answer
        // The refusal comes before any change, so neither the centre nor a waiting point is
        // touched.
        if (u16Of(m_options.refusedCallback) == name)
            return u"false";
        // The centre moves even if the order has been closed; the answer is then still "true", but
        // no point is stored.
        m_center = *point;
        if (Order *o = orderOf(m_mapOrder))
            (start ? o->pendingStart : o->pendingEnd) = *point;
        return u"true";
    }

    // Taking the point, Icon writes its own reverse lookup of it into the row.
    void takeMapPoint(bool start)
    {
        Order *o = orderOf(m_mapOrder);
        // Because of the nullopt branch the expression yields a temporary copy, which the
        // reference keeps alive. Without an open order it is empty, so the return below also
        // guards the use of o.
        const std::optional<SimLatLng> &pending = o ? (start ? o->pendingStart : o->pendingEnd) : std::nullopt;
        if (!pending)
            return;
        // The position and the row change, while the text in the start or destination field stays.
        // The waiting point is kept, so another click takes it again.
        o->positions[start ? 0 : 1] = pending;
        setText(o->controls[start ? kStartRow : kDestinationRow], L"지도에서 선택한 위치");
    }

    void showOrder()
    {
        Order &o = openOrder();
        SendMessageW(o.controls[kDid], CB_SETCURSEL, 0, 0);
        // Equal to the texts written below, so leaving one of these fields unchanged starts no new
        // lookup.
        o.looked = {L"서울 강남구 역삼동 [역삼역]", L"서울 중구 봉래동2가 [서울역]"};
        const std::pair<int, const wchar_t *> texts[] = {
            {kSearch, L"01012345678"}, {kPhone, L"010-1234-5678"},      {kSecondPhone, L"010-1111-2222"},
            {kStart, L"서울 강남구 역삼동 [역삼역]"}, {kStartRow, L"서울 강남구 역삼동"},
            {kDestination, L"서울 중구 봉래동2가 [서울역]"}, {kDestinationRow, L"서울 중구 봉래동2가"},
            {kFee, L"25,000"}, {kMemo, L"조용히 와주세요"},
        };
        for (const auto &[id, text] : texts)
            setText(o.controls[id], text);
        // All three via fields take input in this order.
        o.viaRows = 3;
        o.positions[0] = SimLatLng{37.500622, 127.036456};
        o.positions[1] = SimLatLng{37.554648, 126.972559};
    }

    void outcome(const Order &o, const std::string &fate)
    {
        auto field = [&](const char *name, int id) {
            // The order is const here, so at() is used; it throws for an id that has no control.
            return std::string(" ") + name + "=\"" + utf8(textOf(o.controls.at(id))) + "\"";
        };
        auto position = [&](const char *name, std::size_t place) {
            const auto &p = o.positions[place];
            // An unknown position is written as an empty value, so the log line keeps the same
            // fields.
            return std::string(" ") + name + "=\"" + (p ? tavlin::bridge::toUtf8(tavlin::bridge::simFormatPair(*p, u", ")) : "") + "\"";
        };
        event("outcome " + fate + field("did", kDid) + field("search", kSearch) + field("phone", kPhone)
              + field("start", kStart) + field("dest", kDestination) + field("via1", kVia1) + field("fee", kFee)
              + field("payment", kPayment) + field("memo1", kMemo) + field("memo2", kMemo2)
              + position("startPos", 0) + position("destPos", 1));
    }

    // The texts are read before the window goes. Setting closed first keeps a loss of focus during
    // DestroyWindow from starting a lookup.
    void finish(Order &o, const std::string &fate)
    {
        outcome(o, fate);
        o.closed = true;
        DestroyWindow(o.popup);
    }

    Options m_options;
    // Set by put() and read by place() within the same add() call.
    Placement m_next{};
    // Closed orders stay in it, and elements are added at the end only, so references and pointers
    // to orders remain valid.
    std::deque<Order> m_orders;
    // Not reset when the map closes, so IsWindow() has to be asked before it is used.
    HWND m_map = nullptr;
    HWND m_mapOrder = nullptr; // the order window whose place the map shows
    // Shared by all orders: moved by the map buttons and the script callbacks, and told by the
    // page as its centre.
    SimLatLng m_center;
};

} // namespace

int wmain(int argc, wchar_t **argv)
{
    Options options;
    return fakeMain(
        argc, argv, "fake_icon2013", options,
        [&](const std::wstring &flag, const std::function<std::wstring()> &value) {
            // The return value tells fakeMain() whether the flag was one of this program's own;
            // value() is called after that is certain.
            if (flag != L"--refuse-callback")
                return false;
            options.refusedCallback = value();
            return true;
        },
        [&] { return std::make_unique<FakeIcon>(options); });
}
