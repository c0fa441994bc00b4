/*
 * Formats each ended case as report lines while keeping the counts that summary() and passed()
 * read, so a case must go through report() exactly once and before the summary is taken.
 */
#include "case_tally.h"

#include <cstdio>

namespace tavlin::win32_cases {

bool wineCutRequestShort(const std::string &complaint)
{
    return complaint.find("partial write") != std::string::npos;
}

std::string harnessStarted(const std::string &group)
{
    return "harness started: " + group;
}

std::string CaseTally::begin(const std::string &name)
{
    return "begin " + name;
}

std::vector<std::string> CaseTally::report(const CaseOutcome &outcome)
{
    ++m_cases;
    char took[96];
    std::snprintf(took, sizeof took, "(%.1f s%s)", outcome.seconds,
                  outcome.runAgain ? ", run again after Wine cut a request short" : "");
    // Counted apart from the result: a case that was run again and still failed raises both
    // m_runAgain and m_failed.
    if (outcome.runAgain)
        ++m_runAgain;
    if (outcome.failures.empty())
        return {"ok " + outcome.name + " " + took};
    ++m_failed;
    std::vector<std::string> lines;
    for (const std::string &f : outcome.failures)
        lines.push_back("FAIL " + outcome.name + ": " + f);
    // The time is printed once, below all the FAIL lines, however many failures the case has.
    lines.push_back(std::string("   ") + took);
    return lines;
}

std::string CaseTally::summary() const
{
    return std::to_string(m_failed) + " of " + std::to_string(m_cases) + " cases failed, " + std::to_string(m_runAgain)
        + " run again after Wine cut a request short";
}

} // namespace tavlin::win32_cases
