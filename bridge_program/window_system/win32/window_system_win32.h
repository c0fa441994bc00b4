#pragma once
// The real desktop: WindowSystem over Win32 window messages, OLE accessibility and the
// browser control's COM interfaces. Messages to other processes go through
// SendMessageTimeout with abort-if-hung, so a hung target ends the job instead of the job
// hanging with it.

#include "window_system/window_system.h"

namespace tavlin::bridge {

class Win32WindowSystem final : public WindowSystem {
public:
    static constexpr unsigned kSendTimeoutMs = 5000;
    static constexpr unsigned kHtmlGetObjectTimeoutMs = 3000;

    // `ole` is the accessibility library the program loaded (or null); the accessible-point
    // road needs its AccessibleObjectFromPoint and, without `ole`, loads the library itself.
    explicit Win32WindowSystem(OleModule ole);
    ~Win32WindowSystem() override;
    Win32WindowSystem(const Win32WindowSystem &) = delete;
    Win32WindowSystem &operator=(const Win32WindowSystem &) = delete;

    std::vector<Hwnd> topLevelWindows() override;
    std::vector<Hwnd> childWindows(Hwnd parent) override;
    Hwnd getWindow(Hwnd window, unsigned command) override;
    Hwnd parentWindow(Hwnd window) override;
    std::u16string className(Hwnd window) override;
    std::u16string caption(Hwnd window) override;
    int controlId(Hwnd window) override;
    bool isWindow(Hwnd window) override;
    bool isVisible(Hwnd window) override;
    WindowInfo windowInfo(Hwnd window) override;
    Point screenToClient(Hwnd window, Point screen) override;
    LResult send(Hwnd window, unsigned message, WParam wParam, LParam lParam) override;
    bool post(Hwnd window, unsigned message, WParam wParam, LParam lParam) override;
    bool answers(Hwnd window, int timeoutMs) override;
    Point cursorPos() override;
    void setCursorPos(Point screen) override;
    void mouseClickAtCursor() override;
    Hwnd windowFromPoint(Point screen) override;
    std::uint32_t windowProcessId(Hwnd window) override;
    bool showWindow(Hwnd window, int command) override;
    void setForegroundWindow(Hwnd window) override;
    void setActiveWindow(Hwnd window) override;
    DocumentResult documentFromMessage(OleModule ole, Hwnd browser) override;
    std::unique_ptr<AccessibleObject> accessibleObjectFromPoint(Point screen) override;
    void sleep(int ms) override;
    std::uint64_t tickCount() override;

private:
    LResult sendWithTimeout(Hwnd window, unsigned message, WParam wParam, LParam lParam);
    LResult sendGetLine(Hwnd window, WParam line, wchar_t *out);

    OleModule m_ole;
    OleModule m_ownOle; // loaded for the accessible-point road when m_ole is null
    bool m_ownOleTried = false;
};

// Loads OLEACC.DLL from the system directory only (never from the program's folder or the
// search path); null when it cannot be loaded.
OleModule loadOleAccessLibrary();
void freeOleAccessLibrary(OleModule ole);

} // namespace tavlin::bridge
