#pragma once
// Find-by-criteria and small control helpers over the WindowSystem, shared by every port.
// Class names and captions are compared exactly; `std::nullopt` as a caption means "any".

#include "window_system/window_system.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavlin::bridge {

using Caption = std::optional<std::u16string_view>;

bool windowMatches(WindowSystem &ws, Hwnd window, std::u16string_view className, Caption caption);

// Top-level windows of a class (and caption), in z-order.
std::vector<Hwnd> findTopLevelWindows(WindowSystem &ws, std::u16string_view className, Caption caption = std::nullopt);
Hwnd findTopLevel(WindowSystem &ws, std::u16string_view className, Caption caption = std::nullopt);

// First descendant (enumeration order) / first direct child of a class (and caption).
Hwnd findDescendant(WindowSystem &ws, Hwnd parent, std::u16string_view className, Caption caption = std::nullopt);
Hwnd findChild(WindowSystem &ws, Hwnd parent, std::u16string_view className, Caption caption = std::nullopt);
Hwnd findDescendantIf(WindowSystem &ws, Hwnd parent, const std::function<bool(Hwnd)> &pred);
std::vector<Hwnd> directChildren(WindowSystem &ws, Hwnd parent);

// n steps forward (n > 0) or back (n < 0) in sibling order; null when the list runs out.
Hwnd siblingStep(WindowSystem &ws, Hwnd window, int n);
// The first window of a class that follows `window` among its parent's children.
Hwnd nextOfClass(WindowSystem &ws, Hwnd window, std::u16string_view className);
Hwnd firstChild(WindowSystem &ws, Hwnd window);

// Walks from a window's enabled popup through the windows after it (GW_HWNDNEXT).
std::vector<Hwnd> windowsFromEnabledPopup(WindowSystem &ws, Hwnd owner);

// Control texts through messages (work across processes).
std::u16string readText(WindowSystem &ws, Hwnd window, int bufferChars = 1024);
int textLength(WindowSystem &ws, Hwnd window);
void setText(WindowSystem &ws, Hwnd window, std::u16string_view text);

// WM_COMMAND with the control's id, a notification code and the control's handle.
void sendCommand(WindowSystem &ws, Hwnd target, Hwnd control, unsigned notification = BN_CLICKED);
void postCommand(WindowSystem &ws, Hwnd target, Hwnd control, unsigned notification = BN_CLICKED);

// WM_KEYDOWN then WM_KEYUP with a virtual key, sent or posted.
void sendKey(WindowSystem &ws, Hwnd window, unsigned virtualKey);
void postKey(WindowSystem &ws, Hwnd window, unsigned virtualKey);

// Trims white space (blank, tab, CR, LF, full-width blank) at both ends.
std::u16string trimmed(std::u16string_view text);

} // namespace tavlin::bridge
