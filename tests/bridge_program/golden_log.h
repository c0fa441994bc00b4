#pragma once
// Golden write logs: what the bridge sent and posted during one whole write, one line per
// message, compared row by row with a file under golden/.
//
// A line holds five tab-separated columns:
//   virtual ms since the write began | sent or posted | message | detail | target window
// The detail is the text for WM_SETTEXT, EM_REPLACESEL and WM_CHAR, the key for
// WM_KEYDOWN/WM_KEYUP, "id code" for WM_COMMAND, "x,y" for mouse messages, wParam for
// messages whose lParam is a buffer, else "wParam lParam" (golden_format.h). The target is
// SimDesktop::describeWindow(). TAVLIN_UPDATE_GOLDEN=1 writes the files afresh.

#include "golden_format.h"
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

inline std::string messageDetail(const SimBridgeMessage &m)
{
    return messageDetail(m.message, m.wParam, m.lParam, m.text);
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
