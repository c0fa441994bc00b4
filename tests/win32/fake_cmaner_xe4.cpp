// A stand-in for Callmaner XE4 made of real USER32 windows, so far its main window: the page
// control with the tab sheets "현황" and "접수-1" and, on the latter, the new-order button
// "접 수" (a button of Callmaner's own class "TcxButton"). Its order window is not built yet:
// a click of the new-order button is logged and opens nothing. It logs every message it
// receives (fake_target.h).
//
// fake_cmaner_xe4 --log <file> --ready <event name> [options]
//   --title <text>        the main window's caption (default "콜마너 XE 4")
//   --missing <text>      a class or caption this build lacks (gets a "*" appended)

#include "fake_target.h"

#include <commctrl.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

using namespace tavlin::bridge::fake;

constexpr int kWidth = 120;
constexpr int kRowPitch = 30;

struct Options {
    std::wstring logPath;
    std::wstring readyEvent;
    std::wstring title = L"콜마너 XE 4";
    std::set<std::wstring> missing;
};

class FakeCmaner final : public FakeTarget {
public:
    explicit FakeCmaner(Options options)
        : FakeTarget(options.logPath, options.missing, {L"Tfrm_Main", L"TcxPageControl", L"TcxTabSheet"})
        , m_options(std::move(options))
    {
        registerLike(L"TcxButton", L"Button");
    }

    void build()
    {
        m_main = add(nullptr, L"Tfrm_Main", L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        const HWND pages = add(m_main, L"TcxPageControl", L"", WS_CHILD | WS_VISIBLE, true);
        add(pages, L"TcxTabSheet", L"현황", WS_CHILD | WS_VISIBLE, true);
        const HWND tab = add(pages, L"TcxTabSheet", L"접수-1", WS_CHILD | WS_VISIBLE, true);
        const HWND newOrder = add(tab, L"TcxButton", L"접 수", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON);
        onCommand(tab, newOrder, [this] {
            ++m_newOrderClicks;
            event(std::string("new-order-click foreground=") + (isForeground() ? "yes" : "no"));
        });
        finishBuilding(m_main, m_options.title.c_str());
    }

protected:
    // Children one row each, so that a point hits exactly one of them; ids from 100 on, as
    // the simulated Callmaner numbers its new-order button.
    Placement place(HWND parent, const std::wstring &cls, DWORD style, bool container) override
    {
        if (!parent)
            return {{40, 40, 1040, 740}, 0};
        int row = 0;
        for (HWND s = GetWindow(parent, GW_CHILD); s; s = GetWindow(s, GW_HWNDNEXT))
            ++row;
        const int top = 4 + row * kRowPitch;
        const int height = container ? 600 : controlHeight(cls == L"TcxButton" ? L"Button" : cls, style, false);
        return {{4, top, 4 + (container ? 900 : kWidth), top + height}, container ? 0 : m_nextId++};
    }

    void finishLog() override { event("new-order-clicks " + std::to_string(m_newOrderClicks)); }

private:
    Options m_options;
    int m_nextId = 100;
    int m_newOrderClicks = 0;
};

bool parseOptions(int argc, wchar_t **argv, Options &o)
{
    for (int i = 1; i < argc; ++i) {
        const std::wstring a = argv[i];
        auto value = [&]() -> std::wstring { return i + 1 < argc ? argv[++i] : L""; };
        if (a == L"--log")
            o.logPath = value();
        else if (a == L"--ready")
            o.readyEvent = value();
        else if (a == L"--title")
            o.title = value();
        else if (a == L"--missing")
            o.missing.insert(value());
        else
            return false;
    }
    return !o.logPath.empty();
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::fputs("usage: fake_cmaner_xe4 --log <file> [--ready <event>] [options]\n", stderr);
        return 2;
    }
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    FakeCmaner cmaner(options);
    cmaner.build();
    return cmaner.run(options.readyEvent);
}
