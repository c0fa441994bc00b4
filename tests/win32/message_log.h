#pragma once
// One line per message a target window received from the bridge program, in a form that is
// the same for the Win32 fake target and the simulated desktop: windows are named by their
// place in the window tree (top-level class and caption, then child indexes in sibling
// order), never by handle, so two runs on two desktops can be compared line by line.

#include "window_messages.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tavlin::wintest {

struct LoggedMessage {
    bool posted = false;
    std::string window;       // window path
    unsigned message = 0;
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;
    std::string text;         // UTF-8: the text of WM_SETTEXT / EM_REPLACESEL, the WM_CHAR character
    std::string commandControl; // WM_COMMAND: path of the control in lParam (empty: none)
    bool htmlGetObject = false; // the registered message "WM_HTML_GETOBJECT"
};

// A window path segment: "Class\"Caption\"" for a top-level window, "/index:Class" below.
inline std::string topLevelSegment(const std::string &className, const std::string &caption)
{
    return className + "\"" + caption + "\"";
}
inline std::string childSegment(int index, const std::string &className)
{
    return "/" + std::to_string(index) + ":" + className;
}

// Messages that only read a control: the bridge polls with them, so how many arrive depends
// on how fast the target reacts; comparisons of two desktops leave them out.
inline bool isReadMessage(unsigned message)
{
    switch (message) {
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    case EM_GETLINECOUNT:
    case EM_LINEINDEX:
    case EM_LINELENGTH:
    case EM_GETLINE:
    case BM_GETSTATE:
        return true;
    default:
        return false;
    }
}

std::string messageName(unsigned message);

// The same for a formatted line (see formatLine).
inline bool isReadLine(const std::string &line)
{
    for (unsigned message : {WM_GETTEXT, WM_GETTEXTLENGTH, EM_GETLINECOUNT, EM_LINEINDEX, EM_LINELENGTH,
                             EM_GETLINE, BM_GETSTATE}) {
        const std::string name = " " + messageName(message);
        const std::size_t at = line.find(name);
        if (at != std::string::npos && (at + name.size() == line.size() || line[at + name.size()] == ' '))
            return true;
    }
    return false;
}

inline std::string messageName(unsigned message)
{
    switch (message) {
    case WM_SETFOCUS: return "WM_SETFOCUS";
    case WM_SETTEXT: return "WM_SETTEXT";
    case WM_GETTEXT: return "WM_GETTEXT";
    case WM_GETTEXTLENGTH: return "WM_GETTEXTLENGTH";
    case WM_CLOSE: return "WM_CLOSE";
    case WM_KEYDOWN: return "WM_KEYDOWN";
    case WM_KEYUP: return "WM_KEYUP";
    case WM_CHAR: return "WM_CHAR";
    case WM_COMMAND: return "WM_COMMAND";
    case WM_SYSCOMMAND: return "WM_SYSCOMMAND";
    case WM_LBUTTONDOWN: return "WM_LBUTTONDOWN";
    case WM_LBUTTONUP: return "WM_LBUTTONUP";
    case EM_SETSEL: return "EM_SETSEL";
    case EM_GETLINECOUNT: return "EM_GETLINECOUNT";
    case EM_LINEINDEX: return "EM_LINEINDEX";
    case EM_LINELENGTH: return "EM_LINELENGTH";
    case EM_GETLINE: return "EM_GETLINE";
    case EM_REPLACESEL: return "EM_REPLACESEL";
    case BM_GETSTATE: return "BM_GETSTATE";
    case BM_SETSTATE: return "BM_SETSTATE";
    case CB_SETCURSEL: return "CB_SETCURSEL";
    case CB_GETCURSEL: return "CB_GETCURSEL";
    default: {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "0x%04X", message);
        return buffer;
    }
    }
}

// Messages of the window-automation vocabulary; what else a target receives from the bridge's
// thread is the system's doing (Wine, for one, sends the activation messages of ShowWindow).
inline bool isAutomationMessage(unsigned message)
{
    switch (message) {
    case WM_SETFOCUS:
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    case WM_CLOSE:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_COMMAND:
    case WM_SYSCOMMAND:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case EM_SETSEL:
    case EM_GETLINECOUNT:
    case EM_LINEINDEX:
    case EM_LINELENGTH:
    case EM_GETLINE:
    case EM_REPLACESEL:
    case BM_GETSTATE:
    case BM_SETSTATE:
    case CB_SETCURSEL:
    case CB_GETCURSEL:
        return true;
    default:
        return false;
    }
}

// A window shown or hidden by the bridge (ShowWindow), as one line.
inline std::string formatShowLine(const std::string &window, bool visible)
{
    return "shown " + window + (visible ? " show" : " hide");
}

// "sent <window> <MESSAGE> <arguments>"; arguments that are pointers in one process are
// written as what they point to.
inline std::string formatLine(const LoggedMessage &m)
{
    std::string line = m.posted ? "posted " : "sent ";
    line += m.window;
    line += ' ';
    if (m.htmlGetObject)
        return line + "WM_HTML_GETOBJECT";
    line += messageName(m.message);
    switch (m.message) {
    case WM_SETTEXT:
    case EM_REPLACESEL:
        return line + " " + std::to_string(m.wParam) + " \"" + m.text + "\"";
    case WM_CHAR:
        return line + " \"" + m.text + "\"";
    case WM_GETTEXT:
        return line + " " + std::to_string(m.wParam);
    case EM_GETLINE:
        return line + " " + std::to_string(m.wParam);
    case WM_COMMAND:
        if (m.commandControl.empty())
            return line + " id=" + std::to_string(m.wParam & 0xFFFF) + " code=" + std::to_string((m.wParam >> 16) & 0xFFFF);
        return line + " " + m.commandControl + " code=" + std::to_string((m.wParam >> 16) & 0xFFFF);
    default:
        return line + " " + std::to_string(m.wParam) + " " + std::to_string(m.lParam);
    }
}

} // namespace tavlin::wintest
