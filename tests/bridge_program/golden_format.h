#pragma once
// The line format of the golden write logs, without the simulated desktop: the Win32 fake
// targets under Wine (tests/win32) write their received messages in it too, so that both
// can be compared. Columns after the time: sent or posted | message | detail | target window.

#include "ports/call_port_text.h"
#include "window_system/window_system.h"

#include <map>
#include <sstream>
#include <string>
#include <string_view>

namespace tavlin::bridge::test {

// The window-automation vocabulary: the messages the ports send and post, by name.
inline const std::map<unsigned, std::string> &automationMessages()
{
    static const std::map<unsigned, std::string> names{
        {WM_NULL, "WM_NULL"},
        {WM_SETFOCUS, "WM_SETFOCUS"},       {WM_KILLFOCUS, "WM_KILLFOCUS"},
        {WM_SETTEXT, "WM_SETTEXT"},         {WM_GETTEXT, "WM_GETTEXT"},
        {WM_GETTEXTLENGTH, "WM_GETTEXTLENGTH"}, {WM_CLOSE, "WM_CLOSE"},
        {WM_KEYDOWN, "WM_KEYDOWN"},         {WM_KEYUP, "WM_KEYUP"},
        {WM_CHAR, "WM_CHAR"},               {WM_COMMAND, "WM_COMMAND"},
        {WM_SYSCOMMAND, "WM_SYSCOMMAND"},   {WM_LBUTTONDOWN, "WM_LBUTTONDOWN"},
        {WM_LBUTTONUP, "WM_LBUTTONUP"},     {EM_GETSEL, "EM_GETSEL"},
        {EM_SETSEL, "EM_SETSEL"},           {EM_GETLINECOUNT, "EM_GETLINECOUNT"},
        {EM_LINEINDEX, "EM_LINEINDEX"},     {EM_LINELENGTH, "EM_LINELENGTH"},
        {EM_REPLACESEL, "EM_REPLACESEL"},   {EM_GETLINE, "EM_GETLINE"},
        {EM_LINEFROMCHAR, "EM_LINEFROMCHAR"}, {BM_GETCHECK, "BM_GETCHECK"},
        {BM_SETCHECK, "BM_SETCHECK"},       {BM_GETSTATE, "BM_GETSTATE"},
        {BM_SETSTATE, "BM_SETSTATE"},       {BM_CLICK, "BM_CLICK"},
        {CB_GETCOUNT, "CB_GETCOUNT"},       {CB_GETCURSEL, "CB_GETCURSEL"},
        {CB_GETLBTEXT, "CB_GETLBTEXT"},     {CB_GETLBTEXTLEN, "CB_GETLBTEXTLEN"},
        {CB_FINDSTRINGEXACT, "CB_FINDSTRINGEXACT"}, {CB_SETCURSEL, "CB_SETCURSEL"},
    };
    return names;
}

inline std::string messageName(unsigned message)
{
    const auto &names = automationMessages();
    if (const auto it = names.find(message); it != names.end())
        return it->second;
    if (message >= WM_USER && message < 0x8000)
        return "WM_USER+" + std::to_string(message - WM_USER);
    std::ostringstream hex;
    hex << "0x" << std::hex << message;
    return hex.str();
}

inline std::string keyName(WParam key)
{
    static const std::map<WParam, std::string> names{
        {VK_BACK, "VK_BACK"},   {VK_TAB, "VK_TAB"},   {VK_RETURN, "VK_RETURN"}, {VK_ESCAPE, "VK_ESCAPE"},
        {VK_SPACE, "VK_SPACE"}, {VK_END, "VK_END"},   {VK_HOME, "VK_HOME"},     {VK_LEFT, "VK_LEFT"},
        {VK_UP, "VK_UP"},       {VK_RIGHT, "VK_RIGHT"}, {VK_DOWN, "VK_DOWN"},   {VK_DELETE, "VK_DELETE"},
    };
    const auto it = names.find(key);
    return it != names.end() ? it->second : std::to_string(key);
}

// `text`: the text of WM_SETTEXT / EM_REPLACESEL, the character of WM_CHAR.
inline std::string messageDetail(unsigned message, WParam wParam, LParam lParam, std::u16string_view text)
{
    switch (message) {
    case WM_SETTEXT:
    case EM_REPLACESEL:
    case WM_CHAR:
        return "\"" + toUtf8(text) + "\"";
    case WM_KEYDOWN:
    case WM_KEYUP:
        return keyName(wParam);
    case WM_COMMAND:
        return std::to_string(loWord(wParam) & 0xFFFF) + " " + std::to_string(hiWord(wParam) & 0xFFFF);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        return std::to_string(loWord(static_cast<std::uintptr_t>(lParam))) + ","
            + std::to_string(hiWord(static_cast<std::uintptr_t>(lParam)));
    case WM_GETTEXT:
    case EM_GETLINE:
    case EM_GETSEL:
    case CB_GETLBTEXT:
    case CB_FINDSTRINGEXACT:
        return std::to_string(wParam);
    default:
        return std::to_string(wParam) + " " + std::to_string(lParam);
    }
}

// One line without its time column.
inline std::string messageLine(bool posted, unsigned message, WParam wParam, LParam lParam, std::u16string_view text,
                               std::string_view target)
{
    return std::string(posted ? "posted" : "sent") + "\t" + messageName(message) + "\t"
        + messageDetail(message, wParam, lParam, text) + "\t" + std::string(target);
}

// Whether a log line's message belongs to the automation vocabulary. A fake target logs
// every message it receives; comparisons across desktops filter both logs by this one list,
// so a message of the vocabulary that only one side got shows as a difference.
inline bool isAutomationMessageName(std::string_view name)
{
    for (const auto &[message, known] : automationMessages())
        if (known == name)
            return true;
    return false;
}

// Messages that only read a control: how often the bridge polls with them depends on how
// fast the target answers, so comparisons across desktops leave them out.
inline bool isReadMessageName(std::string_view name)
{
    for (std::string_view read : {"WM_GETTEXT", "WM_GETTEXTLENGTH", "EM_GETLINECOUNT", "EM_LINEINDEX", "EM_LINELENGTH",
                                  "EM_GETLINE", "EM_GETSEL", "BM_GETSTATE", "BM_GETCHECK", "CB_GETCURSEL",
                                  "CB_GETCOUNT", "CB_GETLBTEXT", "CB_GETLBTEXTLEN", "CB_FINDSTRINGEXACT"})
        if (name == read)
            return true;
    return false;
}

} // namespace tavlin::bridge::test
