// The simulated desktop's log of the Logi D2 write that the Wine run performs
// (logi_d2_request.h), in the fake Logi D2's log format: the messages the bridge sent or
// posted to Logi's windows, in the order the simulated Logi handled them. The map page fails
// the way it does under Wine (no HTML engine: WM_HTML_GETOBJECT gives no document, 43).
//
// sim_logi_d2_write_log --write <file>   writes the log (the golden file)
// sim_logi_d2_write_log --check <file>   compares with the file; differences fail

#include "call_port_job.h"
#include "call_port_text.h"
#include "logi_d2_request.h"
#include "message_log.h"
#include "sim_logi.h"

#include <cstdio>
#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace tavlin::bridge;
using tavlin::wintest::LoggedMessage;

// A window's path on the simulated desktop (message_log.h).
std::string pathOf(SimDesktop &desk, Hwnd h)
{
    const SimWindow *w = desk.find(h);
    if (!w)
        return "?";
    if (!w->parent)
        return tavlin::wintest::topLevelSegment(toUtf8(w->className), toUtf8(w->text));
    const SimWindow *p = desk.find(w->parent);
    std::size_t index = 0;
    while (p && index < p->children.size() && p->children[index] != h)
        ++index;
    return pathOf(desk, w->parent) + tavlin::wintest::childSegment(static_cast<int>(index), toUtf8(w->className));
}

// The simulated desktop as the port sees it, naming the windows of the port's own messages
// while they exist (a popup is gone once its button has been handled). The desktop's message
// log also holds what the simulated Logi does to itself; only the port's entries are kept.
class PortMessages final : public WindowSystem {
public:
    explicit PortMessages(SimDesktop &desk)
        : m_desk(desk)
    {
    }

    // The port's messages in the order the simulated Logi handled them, reads left out.
    std::vector<std::string> actingLines()
    {
        std::vector<std::string> lines;
        const auto &log = m_desk.messageLog();
        std::vector<Named> posted = m_posted;
        for (std::size_t i = 0; i < log.size(); ++i) {
            const SimMessage &m = log[i];
            if (m.message == 0) { // the desktop's note of a ShowWindow
                if (const auto it = m_sent.find(i); it != m_sent.end())
                    lines.push_back(tavlin::wintest::formatShowLine(it->second.path, m.wParam != SW_HIDE));
                continue;
            }
            if (m.posted) {
                for (auto it = posted.begin(); it != posted.end(); ++it) {
                    if (it->window == m.window && it->message == m.message && it->wParam == m.wParam
                        && it->lParam == m.lParam) {
                        lines.push_back(line(m, *it));
                        posted.erase(it);
                        break;
                    }
                }
                continue;
            }
            if (const auto it = m_sent.find(i); it != m_sent.end())
                lines.push_back(line(m, it->second));
        }
        std::vector<std::string> acting;
        for (const std::string &l : lines)
            if (!tavlin::wintest::isReadLine(l))
                acting.push_back(l);
        return acting;
    }

    std::vector<Hwnd> topLevelWindows() override { return m_desk.topLevelWindows(); }
    std::vector<Hwnd> childWindows(Hwnd parent) override { return m_desk.childWindows(parent); }
    Hwnd getWindow(Hwnd window, unsigned command) override { return m_desk.getWindow(window, command); }
    Hwnd parentWindow(Hwnd window) override { return m_desk.parentWindow(window); }
    std::u16string className(Hwnd window) override { return m_desk.className(window); }
    std::u16string caption(Hwnd window) override { return m_desk.caption(window); }
    int controlId(Hwnd window) override { return m_desk.controlId(window); }
    bool isWindow(Hwnd window) override { return m_desk.isWindow(window); }
    bool isVisible(Hwnd window) override { return m_desk.isVisible(window); }
    WindowInfo windowInfo(Hwnd window) override { return m_desk.windowInfo(window); }
    Point screenToClient(Hwnd window, Point screen) override { return m_desk.screenToClient(window, screen); }
    LResult send(Hwnd window, unsigned message, WParam wParam, LParam lParam) override
    {
        m_sent[m_desk.messageLog().size()] = name(window, message, wParam, lParam);
        return m_desk.send(window, message, wParam, lParam);
    }
    bool post(Hwnd window, unsigned message, WParam wParam, LParam lParam) override
    {
        m_posted.push_back(name(window, message, wParam, lParam));
        return m_desk.post(window, message, wParam, lParam);
    }
    Point cursorPos() override { return m_desk.cursorPos(); }
    void setCursorPos(Point screen) override { m_desk.setCursorPos(screen); }
    void mouseClickAtCursor() override { m_desk.mouseClickAtCursor(); }
    Hwnd windowFromPoint(Point screen) override { return m_desk.windowFromPoint(screen); }
    std::uint32_t windowProcessId(Hwnd window) override { return m_desk.windowProcessId(window); }
    bool showWindow(Hwnd window, int command) override
    {
        m_sent[m_desk.messageLog().size()] = name(window, 0, 0, 0);
        return m_desk.showWindow(window, command);
    }
    void setForegroundWindow(Hwnd window) override { m_desk.setForegroundWindow(window); }
    void setActiveWindow(Hwnd window) override { m_desk.setActiveWindow(window); }
    DocumentResult documentFromMessage(OleModule ole, Hwnd browser) override
    {
        m_sent[m_desk.messageLog().size()] = name(browser, 0, 0, 0);
        return m_desk.documentFromMessage(ole, browser);
    }
    std::unique_ptr<AccessibleObject> accessibleObjectFromPoint(Point screen) override
    {
        return m_desk.accessibleObjectFromPoint(screen);
    }
    void sleep(int ms) override { m_desk.sleep(ms); }
    std::uint64_t tickCount() override { return m_desk.tickCount(); }

private:
    struct Named {
        Hwnd window;
        unsigned message;
        WParam wParam;
        LParam lParam;
        std::string path;
        std::string commandControl;
    };

    Named name(Hwnd window, unsigned message, WParam wParam, LParam lParam)
    {
        Named n{window, message, wParam, lParam, pathOf(m_desk, window), {}};
        if (message == WM_COMMAND && lParam)
            n.commandControl = pathOf(m_desk, Hwnd{static_cast<std::uintptr_t>(lParam)});
        return n;
    }

    static std::string line(const SimMessage &m, const Named &n)
    {
        LoggedMessage l;
        l.posted = m.posted;
        l.window = n.path;
        l.message = m.message;
        l.wParam = m.wParam;
        l.lParam = m.lParam;
        l.text = toUtf8(m.text);
        l.commandControl = n.commandControl;
        l.htmlGetObject = n.message == 0; // the entry of documentFromMessage
        return tavlin::wintest::formatLine(l);
    }

    SimDesktop &m_desk;
    std::map<std::size_t, Named> m_sent; // by index in the desktop's message log
    std::vector<Named> m_posted;
};

std::vector<std::string> simulatedWriteLog(int &resultCode)
{
    SimDesktop desk;
    SimLogiConfig config;
    config.pageSetup = [](SimBrowserPage &page) { page.messageRoadCode = 43; };
    SimLogi logi(desk, SimLogiKind::D2, config);
    PortMessages port(desk);
    const auto request = tavlin::wintest::logiD2Write();
    runRequest(*request, port, desk.loadOleAccess());
    desk.sleep(1000); // Logi handles what is still posted to it
    resultCode = request->resultCode;
    return port.actingLines();
}

} // namespace

int main(int argc, char **argv)
{
    const std::string mode = argc == 3 ? argv[1] : "";
    if (mode != "--write" && mode != "--check") {
        std::fputs("usage: sim_logi_d2_write_log --write|--check <file>\n", stderr);
        return 2;
    }
    int code = 0;
    const std::vector<std::string> lines = simulatedWriteLog(code);
    if (code != 43) {
        std::fprintf(stderr, "the simulated write ended with %d, not 43 at the map page\n", code);
        return 1;
    }
    if (mode == "--write") {
        std::ofstream out(argv[2], std::ios::binary);
        out << "# Messages the bridge sends (sent) or posts (posted) to Logi D2's windows in the write of\n"
               "# tests/win32/logi_d2_request.h, reads left out, as the simulated Logi D2 handled them.\n"
               "# Written by sim_logi_d2_write_log --write; the Wine run's fake Logi D2 must receive the same.\n";
        for (const std::string &l : lines)
            out << l << '\n';
        return out ? 0 : 1;
    }
    std::ifstream in(argv[2], std::ios::binary);
    std::vector<std::string> golden;
    for (std::string l; std::getline(in, l);)
        if (!l.empty() && l[0] != '#')
            golden.push_back(l);
    if (golden == lines) {
        std::printf("the simulated write log matches %s (%zu messages)\n", argv[2], lines.size());
        return 0;
    }
    std::printf("the simulated write log differs from %s; regenerate it with --write if the change is meant\n", argv[2]);
    for (std::size_t i = 0; i < std::max(golden.size(), lines.size()); ++i) {
        const std::string a = i < golden.size() ? golden[i] : "";
        const std::string b = i < lines.size() ? lines[i] : "";
        if (a != b)
            std::printf("  #%zu file: %s\n  #%zu now:  %s\n", i + 1, a.c_str(), i + 1, b.c_str());
    }
    return 1;
}
