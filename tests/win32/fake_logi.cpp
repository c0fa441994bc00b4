// A stand-in for Logi D2 or Logi D5 made of real USER32 windows: the main frame with its MDI
// client and new-order button, order windows with that Logi's control tree (classes,
// captions, sibling order, control ids), its echoes, popups, payment combo, consignment box
// and the map dialog "지도보기" whose page answers as the simulated one. It reacts the way
// the simulated Logi of the Linux tests does, with the same delays, and logs every message it
// receives (fake_target.h) and what became of each order window. Nothing is left out of the
// log: comparisons filter it and the simulated desktop's log by the same list.
//
// fake_logi --log <file> --ready <event name> [options]
//   --d5                  Logi D5 (otherwise Logi D2)
//   --no-phone-echo       the phone display never shows the typed phone
//   --no-did-echo         the DID display never shows the typed DID
//   --show-empty-order    an empty new order window is open at start
//   --slow-map <ms>       the map command keeps Logi's one thread busy this long first
//   --page-answers-false  the map page answers "false" to a script that pans it
// and the options of every fake (fake_target.h).

#include "fake_target.h"
#include "ports/call_port_text.h"
#include "sim_programs/sim_place_book.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using tavlin::bridge::FormatPhone;
using tavlin::bridge::kSimLogiSearchPosition;
using tavlin::bridge::SimLatLng;
using tavlin::bridge::simLogiMapUrl;
using tavlin::bridge::simLogiPanTarget;
using namespace tavlin::bridge::fake;

// Registered on the D2 order window alone; D5 opens its map from two buttons. Ids given out by
// place() count up from 1000, so they reach this value only with the 2827th number, far beyond
// what a few order windows use.
constexpr int kMapCommand = 3826;
constexpr int kWidth = 120;
// Vertical step between siblings. The first child of a parent sits at y = 4, the second at 30, the
// third at 56, whatever their heights.
constexpr int kRowPitch = 26;
// The simulated Logi D2's delays (ms).
constexpr UINT kOpenDelay = 300;
constexpr UINT kEchoDelay = 300;
constexpr UINT kAddressPopupDelay = 200;
constexpr UINT kMapOpenDelay = 300;
// Counted from the moment the map dialog appears, so the page is there about 300 + 200 = 500 ms
// after the map was asked for.
constexpr UINT kBrowserDelay = 200;
constexpr UINT kConsignmentNoticeDelay = 300;

// The defaults give a Logi D2 that echoes both numbers and starts with no order window. The echo
// fields are positive, so their "--no-" flags clear them.
struct Options : FakeOptions {
    bool d5 = false;
    bool phoneEcho = true;
    bool didEcho = true;
    bool showEmptyOrder = false;
    // Zero skips both the sleep and its two log events. Read by the D2 map command only; the D5
    // map buttons do not look at it.
    UINT slowMapMs = 0;
    bool pageAnswersFalse = false;
};

// Keeps ASCII digits only, so "010-9876-5432" gives "01098765432". Text without such digits gives
// an empty string.
std::wstring digitsOf(const std::wstring &text)
{
    std::wstring out;
    for (wchar_t c : text)
        if (c >= L'0' && c <= L'9')
            out.push_back(c);
    return out;
}

// Copies the text unit by unit into UTF-16, which loses nothing because wchar_t is 16 bits wide on
// Windows.
std::wstring formatPhone(const std::wstring &text)
{
    return wide(FormatPhone(std::u16string(text.begin(), text.end())));
}

class FakeLogi final : public FakeTarget {
public:
    // The base is built before m_options, so it reads logPath and missing before the move empties
    // them. The class names cover both D2 and D5, whichever is chosen.
    explicit FakeLogi(Options options)
        : FakeTarget(options.logPath, options.missing, {L"SmartD2-", L"AfxFrameOrView110s", L"D5-", L"AfxFrameOrView140s"})
        , m_options(std::move(options))
    {
    }

    // Builds the main frame from the outside in, since each window needs its parent's handle.
    // Creation order also fixes sibling order and control ids, so the sequence here is part of
    // what the fake imitates.
    void build() override
    {
        const bool d5 = m_options.d5;
        m_main = add(nullptr, d5 ? L"D5-" : L"SmartD2-", d5 ? L"로지 D5" : L"로지 D2", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        // USER32's MDIClient class expects this structure as its creation data. There is no window
        // menu, and MDI child ids would start at 1.
        CLIENTCREATESTRUCT ccs{nullptr, 1};
        const HWND mdi = add(m_main, L"MDIClient", L"", WS_CHILD | WS_VISIBLE, true, &ccs);
        const HWND view = add(mdi, d5 ? L"AfxFrameOrView140s" : L"AfxFrameOrView110s", L"접수", WS_CHILD | WS_VISIBLE, true);
        const HWND list = add(view, L"#32770", L"메인리스트", WS_CHILD | WS_VISIBLE, true);
        filler(list, 2);
        const HWND newOrder = button(list, d5 ? L"접  수" : L"접  수(&N)");
        newOrderButton(list, newOrder, m_options, kOpenDelay, [this] { buildOrderWindow(); });
        // The two start options are independent: with both given, the empty order window is
        // created first and the filled one second.
        if (m_options.showEmptyOrder)
            buildOrderWindow();
        if (m_options.showOrder)
            showOrder();
    }

protected:
    // Control ids are numbered as the simulated Logi numbers them: every window but a
    // container inside another takes the next number (top-level windows just use theirs up).
    Placement place(HWND parent, const std::wstring &cls, DWORD style, bool container) override
    {
        // Top-level windows cascade by 8 pixels and are 800 by 600: the first is at (40, 40), the
        // third at (56, 56).
        RECT r{40 + m_nextTop * 8, 40 + m_nextTop * 8, 840 + m_nextTop * 8, 640 + m_nextTop * 8};
        if (parent) {
            // The row is the number of children the parent already has. With two siblings present
            // the new control gets top = 4 + 2 * 26 = 56.
            int row = 0;
            for (HWND s = GetWindow(parent, GW_CHILD); s; s = GetWindow(s, GW_HWNDNEXT))
                ++row;
            const int top = 4 + row * kRowPitch;
            r = {4, top, 4 + kWidth, top + controlHeight(cls, style, container)};
        } else {
            ++m_nextTop;
        }
        const bool child = (style & WS_CHILD) != 0;
        // A nested container gets id 0 and leaves the counter alone. Anything else uses up a
        // number, so adding, dropping or moving such a control in the build functions shifts the
        // ids of all controls created after it.
        return {r, child && container ? 0 : m_nextId++};
    }

    // Orders that ended were already logged by finish(). Skipping them here keeps a second outcome
    // from being logged for the same window.
    void finishLog() override
    {
        for (auto &f : m_forms)
            if (!f.closed)
                outcome(f, "open");
    }

private:
    // One order window: its control handles, the state of its map and the positions behind its
    // places. An entry stays in m_forms after its window is gone. Names ending in an underscore
    // are positions; the same names without it are edit fields.
    struct Form {
        HWND window = nullptr;
        // These handles have no initialisers of their own but still start as null, because
        // emplace_back() without arguments value-initialises the struct. The build functions then
        // fill them in before wire() uses them.
        HWND phone, phoneDisplay, did, didDisplay, second;
        HWND start, dest, via[3];
        HWND fee, cash, deferred, mileage, card, combo, box;
        HWND memo1, memo2;
        HWND startPos, destPos, addVia;
        HWND startButton = nullptr, destButton = nullptr; // D5: each opens the map
        HWND reg, hold, inquiry, cancel;
        // May hold the handle of a map that was closed since, so test it with IsWindow before use.
        HWND map = nullptr;
        // True from the map request until the dialog is created. During that delay the map handle
        // cannot show that a map is on its way.
        bool mapPending = false;
        // Counts of clicks on the confirm buttons. Once a place's count is above zero, leaving its
        // field with Tab no longer replaces its position.
        int startConfirms = 0, destConfirms = 0, viaRows = 0;
        // The positions Logi holds for the places.
        SimLatLng start_, dest_;
        // An empty slot is a via without a position. Typing in a via field does not fill it;
        // showOrder() sets the first slot directly.
        std::array<std::optional<SimLatLng>, 3> vias_;
        // Set by finish() before the window is destroyed. It hides the entry from formOf(), which
        // also matters because Windows may give the old handle to a later window.
        bool closed = false;
    };

    // Creates an order window in the chosen layout and returns its entry. The layout must be built
    // before wire(), which needs the handles. The reference stays valid when more orders are
    // added, because appending to a deque does not move its elements.
    Form &buildOrderWindow()
    {
        m_forms.emplace_back();
        Form &f = m_forms.back();
        // The bridge walks windows without our thread's help, so a window must not look
        // finished while it is built: the title and the register button's caption come last.
        f.window = add(nullptr, L"#32770", L"", WS_POPUP | WS_CAPTION);
        if (m_options.d5)
            buildD5(f);
        else
            buildD2(f);
        SendMessageW(f.combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"현금"));
        SendMessageW(f.combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"후불"));
        // Selects the first item, 현금, so an untouched order logs that as its payment.
        SendMessageW(f.combo, CB_SETCURSEL, 0, 0);
        wire(f);
        finishBuilding(f.window, L"접수");
        setText(f.reg, caption(L"등   록(&R)"));
        ShowWindow(f.window, SW_SHOWNORMAL);
        return f;
    }

    // D2 puts nearly all controls directly on the order window. The calls are in sibling order,
    // and the labels and fillers between the fields hold places in that order and use up ids, so
    // they cannot be dropped as decoration.
    void buildD2(Form &f)
    {
        const HWND w = f.window;
        f.phone = edit(w);
        f.start = edit(w, true);
        f.dest = edit(w, true);
        f.fee = edit(w);
        f.memo1 = edit(w, true);
        label(w, L"현금");
        f.cash = edit(w);
        label(w, L"후불");
        f.deferred = edit(w);
        f.mileage = edit(w);
        label(w, L"카드");
        f.card = edit(w);
        button(w, L"업체지원");
        filler(w, 4);
        const HWND memoBox = add(w, L"Static", L"", WS_CHILD | WS_VISIBLE, true);
        f.memo2 = edit(memoBox, true);
        button(w, L"마일리지");
        f.did = edit(w);
        filler(w, 3);
        f.didDisplay = edit(w, true);
        button(w, L"대기후복사");
        f.phoneDisplay = edit(w, true);
        filler(w, 2);
        f.second = edit(w);
        const HWND otherPane = pane(w);
        button(otherPane, L"예약");
        const HWND boxPane = pane(w);
        // The box sits in a pane of its own, so its click is reported to that pane and not to the
        // order window. wire() therefore registers the handler on the box's parent.
        f.box = add(boxPane, L"Button", L"탁송", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX);
        f.inquiry = button(w, L"문의");
        filler(w, 3);
        f.combo = add(w, L"ComboBox", L"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST);
        label(w, L"경유");
        f.startPos = button(w, L"출");
        f.destPos = button(w, L"도");
        // Taken by reference so that the handles land in the form. Two fillers follow each via
        // field, the last one included, unlike in D5.
        for (HWND &via : f.via) {
            via = edit(w);
            filler(w, 2);
        }
        button(w, L"적정");
        f.addVia = button(w, L"경");
        f.hold = button(w, L"대  기(&W)");
        f.reg = button(w, L"");
        f.cancel = button(w, L"취   소(&X)");
        // The handlers below keep the window handle and look the form up when they run, so a click
        // that arrives after the order has ended finds no form and does nothing.
        const HWND window = f.window;
        onCommand(w, f.startPos, [this, window] { if (Form *f = formOf(window)) ++f->startConfirms; });
        onCommand(w, f.destPos, [this, window] { if (Form *f = formOf(window)) ++f->destConfirms; });
        onCommand(w, f.addVia, [this, window] { if (Form *f = formOf(window)) ++f->viaRows; });
        // The delay runs inside the command handler, before the form is looked up and before
        // openMap() starts its own timer. With a slow map of 2000 ms the dialog therefore comes
        // about 2300 ms after the command.
        onCommand(w, kMapCommand, [this, window] {
            if (m_options.slowMapMs > 0) {
                event("busy with the map command");
                Sleep(m_options.slowMapMs); // one thread: nothing else is handled meanwhile
                event("done with the map command");
            }
            if (Form *f = formOf(window))
                openMap(*f);
        });

    }

    // D5 groups the fields in panes, so a control's parent is often a pane. Commands have to be
    // registered on that direct parent, as done for the route and via panes below. The four
    // buttons that end an order stay on the window itself, which lets wire() treat both layouts
    // alike.
    void buildD5(Form &f)
    {
        const HWND w = f.window;
        const HWND customer = pane(w);
        label(customer, L"고객검색");
        f.phone = edit(customer);

        const HWND phonePane = pane(w);
        f.memo1 = edit(phonePane, true);
        f.phoneDisplay = edit(phonePane, true);
        filler(phonePane);
        f.second = edit(phonePane);
        filler(phonePane, 3);
        f.memo2 = edit(phonePane, true);
        button(phonePane, L"전화2");

        const HWND route = pane(w);
        f.start = edit(route);
        f.dest = edit(route);
        f.startButton = button(route, L"출발지");
        f.destButton = button(route, L"도착지");

        const HWND feePane = pane(w);
        button(feePane, L"업체지원");
        filler(feePane);
        f.fee = edit(feePane);
        filler(feePane);
        f.combo = add(feePane, L"ComboBox", L"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST);
        filler(feePane);
        f.cash = edit(feePane);
        filler(feePane);
        f.deferred = edit(feePane);
        filler(feePane);
        f.mileage = edit(feePane);
        f.card = edit(feePane);

        const HWND reservation = pane(w);
        f.did = edit(reservation);
        filler(reservation, 2);
        f.didDisplay = edit(reservation, true);
        filler(reservation, 2);
        label(reservation, L"예약");

        const HWND extraFee = pane(w);
        f.box = add(extraFee, L"Button", L"탁송", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX);
        filler(extraFee);
        label(extraFee, L"업소비");

        const HWND viaPane = pane(w);
        f.addVia = button(viaPane, L"경유추가");
        f.startPos = button(viaPane, L"출");
        f.destPos = button(viaPane, L"도");
        for (int i = 0; i < 3; ++i) {
            f.via[i] = edit(viaPane);
            // The last via field has no fillers after it, so the pane ends with that field.
            if (i < 2)
                filler(viaPane, 2);
        }

        f.reg = button(w, L"");
        f.hold = button(w, L"대  기(&W)");
        f.cancel = button(w, L"취   소(&X)");
        f.inquiry = button(w, L"문의");

        onCommand(viaPane, f.startPos, [this, w] { if (Form *f = formOf(w)) ++f->startConfirms; });
        onCommand(viaPane, f.destPos, [this, w] { if (Form *f = formOf(w)) ++f->destConfirms; });
        onCommand(viaPane, f.addVia, [this, w] { if (Form *f = formOf(w)) ++f->viaRows; });
        // Both buttons open the same map dialog. Which place gets the position is decided by the
        // button pressed inside the map.
        for (const HWND b : {f.startButton, f.destButton})
            onCommand(route, b, [this, w] { if (Form *f = formOf(w)) openMap(*f); });
    }

    // Finds the open order for a window, or null once it has ended. Delayed callbacks call this
    // again when they run, since the order may have finished while they waited.
    Form *formOf(HWND window)
    {
        for (Form &f : m_forms)
            if (f.window == window && !f.closed)
                return &f;
        return nullptr;
    }

    // Adds the behaviour that D2 and D5 share. Handlers capture handles by value because they run
    // long after this function has returned.
    void wire(Form &f)
    {
        const HWND w = f.window;
        onCommand(w, f.reg, [this, w] { finish(w, "registered"); });
        onCommand(w, f.hold, [this, w] { finish(w, "held"); });
        onCommand(w, f.cancel, [this, w] { askCancel(w); });
        // Either answer ends the order, with a fate such as "inquiry:일반문의". Until one is chosen
        // the order stays open.
        onCommand(w, f.inquiry, [this, w] {
            popup(L"문의 타입선택", L"Static", L"문의 타입을 선택하세요", {L"일반문의", L"기사문의"},
                  [this, w](const std::wstring &type) { finish(w, "inquiry:" + utf8(type)); });
        });
        // The deferred choice is taken as selected; the combo tells its own parent.
        onCommand(GetParent(f.combo), f.combo, [] {});

        // Return starts the echo. The field is read when the delay ends, so text changed within
        // those 300 ms is what gets shown. With the echo switched off the timer still runs but the
        // display stays as it was.
        onKey(f.did, [this, w](unsigned key) {
            if (key != VK_RETURN)
                return;
            after(kEchoDelay, [this, w] {
                Form *f = formOf(w);
                if (f && m_options.didEcho)
                    setText(f->didDisplay, L"강남지사 > 본점 (" + formatPhone(digitsOf(textOf(f->did))) + L")");
            });
        });
        // Works as the DID echo does, but shows the formatted number alone, without a branch name.
        onKey(f.phone, [this, w](unsigned key) {
            if (key != VK_RETURN)
                return;
            after(kEchoDelay, [this, w] {
                Form *f = formOf(w);
                if (f && m_options.phoneEcho)
                    setText(f->phoneDisplay, formatPhone(digitsOf(textOf(f->phone))));
            });
        });
        // Leaving a place, Logi's own search puts it where it found it (unless a position was given on the map).
        onKey(f.start, [this, w](unsigned key) {
            Form *f = formOf(w);
            // The field's text is not looked at, so even an empty place gets the search position.
            // A position taken from the map is replaced too, unless the confirm button was clicked
            // before this Tab.
            if (key == VK_TAB && f && f->startConfirms == 0)
                f->start_ = SimLatLng(kSimLogiSearchPosition);
        });
        // Unlike the start, leaving the destination also brings up the address popup. A confirmed
        // destination gets neither the search position nor the popup.
        onKey(f.dest, [this, w](unsigned key) {
            Form *f = formOf(w);
            if (key != VK_TAB || !f || f->destConfirms > 0)
                return;
            f->dest_ = SimLatLng(kSimLogiSearchPosition);
            // The empty answer means both buttons merely close the popup; the position is already
            // set by then.
            after(kAddressPopupDelay, [this] { popup(L"주소검색", L"Static", L"검색 결과", {L"지도", L"닫기"}, {}); });
        });
        // Makes the handler for leaving a field. Amounts are regrouped on Tab, so 30000 would
        // become 30,000; with amount false the text is left alone. The returned lambda copies the
        // field and the flag, as both are gone when wire() returns.
        auto leave = [this](HWND field, bool amount) {
            return [this, field, amount](unsigned key) {
                if (key == VK_TAB && amount)
                    setText(field, wide(tavlin::bridge::simGroupThousands(u16Of(textOf(field)))));
            };
        };
        onKey(f.fee, leave(f.fee, true));
        onKey(f.cash, leave(f.cash, true));
        onKey(f.mileage, leave(f.mileage, true));
        onKey(f.second, leave(f.second, false));

        const HWND box = f.box;
        onCommand(GetParent(box), box, [this, box] {
            // An automatic check box changes its state before it notifies its parent, so this
            // reads the new state: ticking brings the notice, unticking does not.
            if (SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED)
                after(kConsignmentNoticeDelay, [this] {
                    popup(L"확인", m_options.d5 ? L"Button" : L"Static", L"탁송오더 등록시 탁송체크 해지불가하므로 오더취소후 재접수 하시기 바랍니다", {L"확인"}, {});
                });
        });
    }

    // Shows a dialog with one notice and a row of buttons, and returns at once without waiting for
    // a choice. The answer callback gets the caption of the clicked button. As with order windows,
    // the title is set after the controls exist.
    HWND popup(const wchar_t *title, const wchar_t *noticeClass, const wchar_t *notice, const std::vector<std::wstring> &buttons,
               std::function<void(const std::wstring &)> answer)
    {
        const HWND dialog = add(nullptr, L"#32770", L"", WS_POPUP | WS_CAPTION);
        // The notice can itself be a Button control, as in D5's consignment popup. It gets no
        // command handler, so clicking it does not close the dialog.
        if (std::wstring(noticeClass) == L"Button")
            button(dialog, notice);
        else
            label(dialog, notice);
        for (const std::wstring &caption : buttons) {
            const HWND b = button(dialog, caption.c_str());
            onCommand(dialog, b, [this, dialog, caption, answer] {
                // The dialog goes first, so the popup has already disappeared when the answer ends
                // the order or does other work.
                DestroyWindow(dialog);
                // Callers pass an empty function when no choice matters, and calling an empty
                // std::function would throw.
                if (answer)
                    answer(caption);
            });
        }
        finishBuilding(dialog, title);
        ShowWindow(dialog, SW_SHOWNORMAL);
        return dialog;
    }

    // Opens the map in two timed steps, first the dialog with its buttons, then the browser inside
    // it. A request while a map is pending or open is ignored; after the map is closed a new one
    // can be opened.
    void openMap(Form &f)
    {
        if (f.mapPending || IsWindow(f.map))
            return;
        f.mapPending = true;
        const HWND w = f.window;
        after(kMapOpenDelay, [this, w] {
            Form *f = formOf(w);
            // If the order ended during the delay, no map is created for it.
            if (!f)
                return;
            f->mapPending = false;
            const HWND map = f->map = add(nullptr, L"#32770", L"", WS_POPUP | WS_CAPTION);
            const HWND startHere = button(map, L"출발지를 현위치로");
            const HWND destHere = button(map, L"도착지를 현위치로");
            const HWND shell = add(map, L"Shell Embedding", L"", WS_CHILD | WS_VISIBLE, true);
            // The map's centre becomes the place, shown as a place picked on the map.
            auto takeCenter = [this, w](bool start) {
                Form *f = formOf(w);
                // Until a map page has been panned there is no centre, and both buttons do
                // nothing.
                if (!f || !m_center)
                    return;
                (start ? f->start_ : f->dest_) = *m_center;
                // Changes the position and the text but not the confirm count, so the place still
                // counts as unconfirmed.
                setText(start ? f->start : f->dest, L"지도에서 고른 위치");
            };
            onCommand(map, startHere, [takeCenter] { takeCenter(true); });
            onCommand(map, destHere, [takeCenter] { takeCenter(false); });
            finishBuilding(map, L"지도보기");
            ShowWindow(map, SW_SHOWNORMAL);
            after(kBrowserDelay, [this, w, map, shell] {
                Form *f = formOf(w);
                // The order may have ended or the map may have been closed while the browser was
                // pending; adding a child to a destroyed window would fail.
                if (!f || !IsWindow(map))
                    return;
                const HWND view = add(shell, L"Shell DocObject View", L"", WS_CHILD | WS_VISIBLE, true);
                const HWND browser = add(view, L"Internet Explorer_Server", L"", WS_CHILD | WS_VISIBLE, true);
                auto page = std::make_shared<FakePage>();
                // The address is made once, from the positions held at this moment. Places changed
                // later do not alter the page's address until the map is opened again.
                page->url = simLogiMapUrl(f->start_, f->dest_, f->vias_);
                // Stands in for the page's script engine. It understands pan scripts only; any
                // other script yields no result and leaves the centre alone.
                page->eval = [this](std::u16string_view script) -> std::optional<std::u16string> {
                    const auto target = simLogiPanTarget(script);
                    if (!target)
                        return std::nullopt;
                    m_center = target;
                    // The centre has already moved by now, so with --page-answers-false the page
                    // denies a pan that did take effect.
                    return m_options.pageAnswersFalse ? u"false" : u"true";
                };
                showPage(browser, std::move(page));
            });
        });
    }

    // An untouched order closes at once; otherwise the user is asked first.
    void askCancel(HWND w)
    {
        Form *f = formOf(w);
        if (!f)
            return;
        // Only these five fields count. An order with nothing but a memo or a via typed in closes
        // without a question.
        const bool touched = !textOf(f->phone).empty() || !textOf(f->did).empty() || !textOf(f->start).empty()
            || !textOf(f->dest).empty() || !textOf(f->fee).empty();
        if (!touched) {
            finish(w, "cancelled");
            return;
        }
        popup(L"취소", L"Static", L"접수 데이터가 일부 입력된 창을 닫겠습니까?", {L"예(&Y)", L"아니오(&N)"},
              [this, w](const std::wstring &answer) {
                  // The comparison uses the whole caption, including the ampersand, so it must
                  // match the button text given above. Any other answer leaves the order open.
                  if (answer == L"예(&Y)")
                      finish(w, "cancelled");
              });
    }

    // Logs how an order ended along with its fields, for example: outcome registered
    // phone="01098765432" and so on, ending in consignment=0 or 1. The texts are read from the
    // live controls, so this has to run before the window is destroyed.
    void outcome(const Form &f, const std::string &fate)
    {
        auto field = [](const char *name, HWND h) { return std::string(" ") + name + "=\"" + utf8(textOf(h)) + "\""; };
        std::string text = "outcome " + fate;
        text += field("phone", f.phone) + field("phoneDisplay", f.phoneDisplay) + field("did", f.did)
            + field("didDisplay", f.didDisplay) + field("start", f.start) + field("dest", f.dest)
            + field("fee", f.fee) + field("payment", f.combo) + field("memo1", f.memo1) + field("memo2", f.memo2);
        text += " consignment=" + std::to_string(SendMessageW(f.box, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0);
        event(text);
    }

    // The common end of an order, whichever button led to it. The first call wins: it marks the
    // form closed, so a second click finds no form and logs nothing.
    void finish(HWND w, const std::string &fate)
    {
        Form *f = formOf(w);
        if (!f)
            return;
        outcome(*f, fate);
        f->closed = true;
        // Logi closes the window once the click that ended it is handled: what is still
        // queued for the window (the rest of a posted click) reaches it first.
        after(1, [window = f->window, map = f->map] {
            // The handles were copied because formOf() no longer returns this order. The map may
            // never have been opened or may be closed already, hence the test.
            if (IsWindow(map))
                DestroyWindow(map);
            DestroyWindow(window);
        });
    }

    // Opens an order that looks filled in. Setting text does not run the key handlers, so the
    // displays, the grouped amounts and the positions are all written here by hand. The amounts
    // agree: 20,000 + 10,000 = 30,000.
    void showOrder()
    {
        Form &f = buildOrderWindow();
        setText(f.phone, L"01098765432");
        setText(f.phoneDisplay, L"010-9876-5432");
        setText(f.did, L"0212345678");
        setText(f.didDisplay, L"강남지사 > 본점 (02-1234-5678)");
        setText(f.second, L"010-1111-2222");
        setText(f.start, L"[역삼역] 서울 강남구 역삼동");
        setText(f.dest, L"판교역");
        setText(f.via[0], L"양재역");
        setText(f.fee, L"30,000");
        setText(f.cash, L"20,000");
        setText(f.card, L"10,000");
        setText(f.memo1, L"조수석 탑승");
        // Without these the map's address would not match the places shown. The confirm counts
        // stay at zero, so Tab in either place still replaces its position.
        f.start_ = {37.500622, 127.036456};
        f.dest_ = {37.394776, 127.111205};
        f.vias_[0] = SimLatLng{37.484147, 127.034631};
    }

    Options m_options;
    // A deque because callers hold references to forms while others may be appended. Entries are
    // not removed, only marked closed.
    std::deque<Form> m_forms;
    // Shared by all order windows and not reset when a map opens or closes.
    std::optional<SimLatLng> m_center; // where the map page was last panned to
    int m_nextId = 1000;
    // Counts top-level windows ever placed, popups and maps included. It does not go down when one
    // closes, so later windows appear further along the cascade.
    int m_nextTop = 0;
};

// Logi's own options.
bool extraOption(Options &o, const std::wstring &flag, const std::function<std::wstring()> &value)
{
    // value() is called for --slow-map alone, the one flag here that takes an argument. Text that
    // is not a number gives 0, which means no delay. Returning false tells the caller that the
    // flag is not one of Logi's.
    if (flag == L"--d5")
        o.d5 = true;
    else if (flag == L"--no-phone-echo")
        o.phoneEcho = false;
    else if (flag == L"--no-did-echo")
        o.didEcho = false;
    else if (flag == L"--show-empty-order")
        o.showEmptyOrder = true;
    else if (flag == L"--page-answers-false")
        o.pageAnswersFalse = true;
    else if (flag == L"--slow-map")
        o.slowMapMs = static_cast<UINT>(std::wcstoul(value().c_str(), nullptr, 10));
    else
        return false;
    return true;
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    // Both lambdas refer to this object, so it has to outlive the fakeMain() call. The second one
    // copies it into the fake, so flags must be parsed before that lambda runs.
    Options options;
    return fakeMain(
        argc, argv, "fake_logi", options,
        [&](const std::wstring &flag, const std::function<std::wstring()> &value) { return extraOption(options, flag, value); },
        [&] { return std::make_unique<FakeLogi>(options); });
}
