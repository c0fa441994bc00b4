#pragma once
// Golden write logs: what the bridge sent and posted during one whole write, one line per
// message, compared row by row with a file under golden/.
//
// A line holds five tab-separated columns:
//   virtual ms since the write began | sent or posted | message | detail | target window
// The detail is the text for WM_SETTEXT, EM_REPLACESEL and WM_CHAR, the key for
// WM_KEYDOWN/WM_KEYUP, "id code" for WM_COMMAND, "x,y" for mouse messages, wParam for
// messages whose lParam is a buffer, else "wParam lParam". The target is
// SimDesktop::describeWindow(). TAVLIN_UPDATE_GOLDEN=1 writes the files afresh.

#include "ports/call_port_text.h"
#include "window_system/sim/sim_desktop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace tavlin::bridge::test {

inline std::string messageName(unsigned message)
{
    static const std::map<unsigned, std::string> names{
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

inline std::string messageDetail(const SimBridgeMessage &m)
{
    switch (m.message) {
    case WM_SETTEXT:
    case EM_REPLACESEL:
    case WM_CHAR:
        return "\"" + toUtf8(m.text) + "\"";
    case WM_KEYDOWN:
    case WM_KEYUP:
        return keyName(m.wParam);
    case WM_COMMAND:
        return std::to_string(loWord(m.wParam) & 0xFFFF) + " " + std::to_string(hiWord(m.wParam) & 0xFFFF);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        return std::to_string(loWord(static_cast<std::uintptr_t>(m.lParam))) + ","
            + std::to_string(hiWord(static_cast<std::uintptr_t>(m.lParam)));
    case WM_GETTEXT:
    case EM_GETLINE:
    case EM_GETSEL:
    case CB_GETLBTEXT:
    case CB_FINDSTRINGEXACT:
        return std::to_string(m.wParam);
    default:
        return std::to_string(m.wParam) + " " + std::to_string(m.lParam);
    }
}

// The bridge's messages from `since` on, one line each.
inline std::vector<std::string> writeLogLines(const SimDesktop &desk, std::uint64_t since)
{
    std::vector<std::string> lines;
    for (const SimBridgeMessage &m : desk.bridgeLog()) {
        if (m.time < since)
            continue;
        lines.push_back(std::to_string(m.time - since) + "\t" + (m.posted ? "posted" : "sent") + "\t"
                        + messageName(m.message) + "\t" + messageDetail(m) + "\t" + toUtf8(m.target));
    }
    return lines;
}

// Compares the lines with golden/<name>.txt row by row (or writes the file when asked to).
inline void expectGoldenLog(const std::string &name, const std::vector<std::string> &lines)
{
    const std::string path = std::string(BRIDGE_GOLDEN_DIR) + "/" + name + ".txt";
    if (const char *update = std::getenv("TAVLIN_UPDATE_GOLDEN"); update && std::string(update) == "1") {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        for (const std::string &line : lines)
            out << line << '\n';
        return;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "no golden log " << path;
    std::vector<std::string> golden;
    for (std::string line; std::getline(in, line);)
        golden.push_back(line);
    const std::size_t rows = std::max(golden.size(), lines.size());
    for (std::size_t i = 0; i < rows; ++i) {
        const std::string want = i < golden.size() ? golden[i] : "(none)";
        const std::string got = i < lines.size() ? lines[i] : "(none)";
        ASSERT_EQ(got, want) << name << ": first difference at row " << i + 1 << " of " << golden.size();
    }
}

} // namespace tavlin::bridge::test
