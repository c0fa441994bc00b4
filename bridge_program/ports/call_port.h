#pragma once
// The port base: one port class per target program derives from CCallPort.
//
// For port authors:
//  - Implement FindMainWindow, ReadOrder, WriteOrder and CloseOrderWindows; register the
//    port with one line in its .cpp: TAVLIN_REGISTER_PORT(ProgramType::LogiD2, CCallPortLogiD2);
//  - Speak to the desktop only through m_ws (WindowSystem) and window_find.h; pause with
//    pause(Timing::BetweenSteps) / m_ws.sleep(ms); poll with waitUntil(limitMs, predicate).
//  - m_controls holds your 37 control roles; clearControls() at the start of each road.
//  - Texts: fieldText(order.x) to read a record field, setFieldText(order.x, text) to write.

#include "startup/call_port_request.h"
#include "window_system/window_system.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tavlin::bridge {

enum class ScriptKind { Get, Set };

// Result codes of the shared helpers.
namespace result {
inline constexpr int kNoAccessibleObject = 40;
inline constexpr int kNoServiceProvider = 41;
inline constexpr int kNoHtmlElement = 42;
inline constexpr int kNoDocument = 43;
inline constexpr int kNoScriptObject = 44;
inline constexpr int kNoScriptWindow = 45;
inline constexpr int kNoParentWindow = 46;
inline constexpr int kNoDispatchEx = 47;
inline constexpr int kScriptAnswer = 48;
inline constexpr int kSetScriptFailed = 63;
inline constexpr int kNoObjectFromLresult = 94;
} // namespace result

class CCallPort {
public:
    static constexpr std::size_t kControlSlots = 37;
    // After a failure of a write: how long a target still busy with a message the port gave
    // up on is given to catch up before its order window is closed, and how long the window
    // then has to be gone.
    static constexpr int kTargetCatchUpMs = 20000;
    static constexpr int kOrderWindowGoneMs = 3000;

    CCallPort(WindowSystem &ws, const SpeedTimings *timings);
    virtual ~CCallPort() = default;
    CCallPort(const CCallPort &) = delete;
    CCallPort &operator=(const CCallPort &) = delete;

    virtual Hwnd FindMainWindow() = 0;
    virtual int ReadOrder(OleModule ole, std::u16string_view getScript, CallPortOrder &order,
                          std::u16string &message) = 0;
    virtual int WriteOrder(OleModule ole, std::u16string_view getScript, std::u16string_view setScript,
                           CallPortOrder &order, std::int32_t hasDid, std::u16string &message,
                           std::int32_t regType) = 0;
    virtual void CloseOrderWindows(Hwnd mainWindow) = 0;
    // Closes, through its cancel button, the order window a write opened, when one is open
    // (by CloseOrderAfterFailure).
    virtual void CloseHalfFilledOrder() = 0;

    // For a write that ended in an exception (a target that did not answer in time, ...):
    // the half-filled window is closed like after any other failure; nothing escapes.
    void CloseAfterException() noexcept;
    // True when a failure's closing of the order window did not get it closed.
    bool OrderWindowLeftOpen() const { return m_orderWindowLeftOpen; }

    // 1 when the main window is known or found within ten tries 100 ms apart, else 0.
    int WaitMainWindow();
    // Clicks 15 px right of and below the client area's top-left corner: WM_SETFOCUS,
    // WM_LBUTTONDOWN, BM_SETSTATE TRUE, WM_LBUTTONUP, BM_SETSTATE FALSE.
    void ClickSend(Hwnd control, bool moveCursor);
    void ClickPost(Hwnd control);
    int ReadMultiLineEdit(Hwnd edit, std::u16string &out);
    void TypeText(Hwnd control, std::u16string_view text);
    // Empties an edit the way a user would (select all, replace by nothing, undoable), so
    // that what is typed next replaces what the target filled in.
    void ClearEdit(Hwnd edit);
    int GetHtmlDocument(OleModule ole, Hwnd host, Hwnd browser, std::unique_ptr<BrowserDocument> &document);
    // Get: runs `script` and reads two numbers into place.coord1/coord2 (stripLabels: see
    // parseScriptAnswer). Set: fills the template `script` with place.coord1/coord2 and
    // the optional name, runs it and wants true back.
    int RunScript(BrowserDocument *document, std::u16string_view script, ScriptKind kind, CallPortPlace &place,
                  std::optional<std::u16string_view> name = std::nullopt, bool stripLabels = false);

    Hwnd mainWindow() const { return m_mainWindow; }

protected:
    void clearControls() { m_controls.fill(Hwnd{}); }
    // One entry of the speed timings, and a sleep for one.
    int timing(Timing entry) const { return (*m_timings)[entry]; }
    void pause(Timing entry) { m_ws.sleep(timing(entry)); }
    // Polls every 100 ms (first poll after the first pause) until pred holds or limitMs
    // has passed; true when it held.
    bool waitUntil(int limitMs, const std::function<bool()> &pred);
    // Closes the order window after a failure: waits until the target answers again (it may
    // still be busy with a message we gave up on, and would take our close only afterwards),
    // runs `close` (the port's own way of closing it) and waits for the window to be gone.
    void CloseOrderAfterFailure(Hwnd orderWindow, const std::function<void()> &close);

    WindowSystem &m_ws;
    Hwnd m_mainWindow;
    const SpeedTimings *m_timings;
    std::array<Hwnd, kControlSlots> m_controls{};

private:
    bool m_orderWindowLeftOpen = false;
};

// Where a port clicks into a control: 15 px right of and below the client area's top-left
// corner, kept inside the client area (screen coordinates).
Point clickPointIn(const Rect &client);

using PortFactory = std::function<std::unique_ptr<CCallPort>(WindowSystem &, const SpeedTimings *)>;

// Chooses the port for a program type (null: no port). makePort is the registered ports.
using PortChooser = std::function<std::unique_ptr<CCallPort>(std::int32_t programType, WindowSystem &,
                                                             const SpeedTimings *)>;
std::unique_ptr<CCallPort> makePort(std::int32_t programType, WindowSystem &ws, const SpeedTimings *timings);

struct PortRegistration {
    PortRegistration(ProgramType type, PortFactory factory);
};

#define TAVLIN_REGISTER_PORT(type, PortClass)                                                                    \
    static const ::tavlin::bridge::PortRegistration tavlinPortRegistration_##PortClass(                           \
        type, [](::tavlin::bridge::WindowSystem &ws, const ::tavlin::bridge::SpeedTimings *timings) {             \
            return std::unique_ptr<::tavlin::bridge::CCallPort>(std::make_unique<PortClass>(ws, timings));       \
        })

} // namespace tavlin::bridge
