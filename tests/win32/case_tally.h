// The count of one group's Wine cases and the lines that report them. Standard C++ alone:
// the Linux tree tests it without Wine.
#pragma once

#include <string>
#include <vector>

namespace tavlin::win32_cases {

// True when a line Wine wrote to standard error says it wrote a request to its wineserver
// only in part ("wine client error:<thread>: partial write <bytes>"): Wine then ended the
// thread that sent it, and the case is run once more.
bool wineCutRequestShort(const std::string &complaint);

struct CaseOutcome {
    std::string name;
    std::vector<std::string> failures; // none: the case passed
    double seconds = 0;
    bool runAgain = false; // its first try was cut short by Wine
};

// The harness's first line. The group script prints when Wine started; this line then tells
// a hang in the harness from one in Wine's own start (wine_summary.awk reads both).
std::string harnessStarted(const std::string &group);

class CaseTally {
public:
    // The line printed when a case begins: a group ended at its time-out names the case it
    // was in.
    static std::string begin(const std::string &name);
    // The lines that report one ended case, now counted.
    std::vector<std::string> report(const CaseOutcome &outcome);
    // The group's last line. It counts the cases run again, so a rise in Wine's cuts shows
    // in CI's output while every case still passes.
    std::string summary() const;
    // No case failed, and some ran: a group without cases fails.
    bool passed() const { return m_failed == 0 && m_cases > 0; }

private:
    int m_cases = 0;
    int m_failed = 0;
    int m_runAgain = 0;
};

} // namespace tavlin::win32_cases
