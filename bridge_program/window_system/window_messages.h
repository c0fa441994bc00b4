/*
 * Supplies the numbers that callers pass to WindowSystem as messages, getWindow commands,
 * showWindow commands and virtual keys. The constants sit at global scope because the system
 * headers define these names as macros, which cannot be qualified with a namespace. NOMINMAX keeps
 * those headers from defining min and max macros that would break std::min and std::max.
 */
#pragma once
// Window-message, key, show and walk constants with the numbers Windows gives them. The
// Windows build takes them from the system headers; the Linux build (simulated desktop)
// defines the same names and values here, so port code reads the same on both.

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
inline constexpr unsigned WM_NULL = 0x0000;
inline constexpr unsigned WM_SETFOCUS = 0x0007;
inline constexpr unsigned WM_KILLFOCUS = 0x0008;
inline constexpr unsigned WM_SETTEXT = 0x000C;
// The count passed with WM_GETTEXT includes the terminator, while WM_GETTEXTLENGTH answers without
// it, so a buffer sized from the length needs one more character.
inline constexpr unsigned WM_GETTEXT = 0x000D;
inline constexpr unsigned WM_GETTEXTLENGTH = 0x000E;
inline constexpr unsigned WM_CLOSE = 0x0010;
inline constexpr unsigned WM_KEYDOWN = 0x0100;
inline constexpr unsigned WM_KEYUP = 0x0101;
inline constexpr unsigned WM_CHAR = 0x0102;
inline constexpr unsigned WM_COMMAND = 0x0111;
inline constexpr unsigned WM_SYSCOMMAND = 0x0112;
inline constexpr unsigned WM_LBUTTONDOWN = 0x0201;
inline constexpr unsigned WM_LBUTTONUP = 0x0202;
// Numbers from here up to 0x7FFF are private to each window class, so the same number can mean
// different things to different controls.
inline constexpr unsigned WM_USER = 0x0400;

inline constexpr unsigned EM_GETSEL = 0x00B0;
inline constexpr unsigned EM_SETSEL = 0x00B1;
inline constexpr unsigned EM_GETLINECOUNT = 0x00BA;
inline constexpr unsigned EM_LINEINDEX = 0x00BB;
// Takes a character index, not a line number; EM_LINEINDEX turns a line number into such an index.
inline constexpr unsigned EM_LINELENGTH = 0x00C1;
inline constexpr unsigned EM_REPLACESEL = 0x00C2;
// The buffer's first 16-bit unit must hold its capacity before sending, and the copied line is not
// terminated.
inline constexpr unsigned EM_GETLINE = 0x00C4;
inline constexpr unsigned EM_LINEFROMCHAR = 0x00C9;

inline constexpr unsigned BM_GETCHECK = 0x00F0;
inline constexpr unsigned BM_SETCHECK = 0x00F1;
inline constexpr unsigned BM_GETSTATE = 0x00F2;
inline constexpr unsigned BM_SETSTATE = 0x00F3;
inline constexpr unsigned BM_CLICK = 0x00F5;

inline constexpr unsigned CB_GETCOUNT = 0x0146;
inline constexpr unsigned CB_GETCURSEL = 0x0147;
inline constexpr unsigned CB_GETLBTEXT = 0x0148;
inline constexpr unsigned CB_GETLBTEXTLEN = 0x0149;
inline constexpr unsigned CB_FINDSTRINGEXACT = 0x0158;
// Selecting this way does not make the combo box notify its parent; a target that reacts to the
// choice also needs a WM_COMMAND with CBN_SELCHANGE.
inline constexpr unsigned CB_SETCURSEL = 0x014E;
inline constexpr unsigned CB_ERR = static_cast<unsigned>(-1);

// Notification codes travel in the high word of WM_COMMAND's wParam, so BN_CLICKED leaves just the
// control id there.
inline constexpr unsigned BN_CLICKED = 0;
inline constexpr unsigned CBN_SELCHANGE = 1;
inline constexpr unsigned EN_CHANGE = 0x0300;
inline constexpr unsigned BST_UNCHECKED = 0x0000;
inline constexpr unsigned BST_CHECKED = 0x0001;
inline constexpr unsigned BST_PUSHED = 0x0004;

inline constexpr unsigned MK_LBUTTON = 0x0001;

inline constexpr unsigned VK_BACK = 0x08;
inline constexpr unsigned VK_TAB = 0x09;
inline constexpr unsigned VK_RETURN = 0x0D;
inline constexpr unsigned VK_ESCAPE = 0x1B;
inline constexpr unsigned VK_SPACE = 0x20;
inline constexpr unsigned VK_END = 0x23;
inline constexpr unsigned VK_HOME = 0x24;
inline constexpr unsigned VK_LEFT = 0x25;
inline constexpr unsigned VK_UP = 0x26;
inline constexpr unsigned VK_RIGHT = 0x27;
inline constexpr unsigned VK_DOWN = 0x28;
inline constexpr unsigned VK_DELETE = 0x2E;

inline constexpr unsigned SC_CLOSE = 0xF060;

// These are int, unlike the other groups, to match the command parameter of showWindow.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_RESTORE = 9;

inline constexpr unsigned GW_HWNDFIRST = 0;
inline constexpr unsigned GW_HWNDLAST = 1;
inline constexpr unsigned GW_HWNDNEXT = 2;
inline constexpr unsigned GW_HWNDPREV = 3;
inline constexpr unsigned GW_OWNER = 4;
inline constexpr unsigned GW_CHILD = 5;
inline constexpr unsigned GW_ENABLEDPOPUP = 6;
#endif
