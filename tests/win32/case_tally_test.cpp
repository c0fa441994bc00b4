/*
 * Feeds made-up outcomes to a CaseTally and compares the exact report lines, the summary and the
 * verdict, then checks which error lines count as a request cut short.
 */
#include "case_tally.h"

#include <gtest/gtest.h>

namespace tavlin::win32_cases {
namespace {

using Lines = std::vector<std::string>;

TEST(CaseTally, CountsTheCasesWineMadeRunAgainInTheSummaryAndTheirLines)
{
    CaseTally tally;
    // 1.25 is exact in binary, so one decimal is a true tie, which rounds to the even digit: 1.2,
    // not 1.3.
    EXPECT_EQ(tally.report({"startup", {}, 1.25, false}), Lines{"ok startup (1.2 s)"});
    EXPECT_EQ(tally.report({"write", {}, 45.0, true}),
              Lines{"ok write (45.0 s, run again after Wine cut a request short)"});
    EXPECT_EQ(tally.report({"read", {"result code: got 4, wanted 0", "the fake did not end"}, 12.0, true}),
              (Lines{"FAIL read: result code: got 4, wanted 0", "FAIL read: the fake did not end",
                     "   (12.0 s, run again after Wine cut a request short)"}));
    // The read case has two failures but counts as one failed case; write and read make the two
    // run again.
    EXPECT_EQ(tally.summary(), "1 of 3 cases failed, 2 run again after Wine cut a request short");
    EXPECT_FALSE(tally.passed());
}

TEST(CaseTally, PassesOnlyWhenCasesRanAndNoneFailed)
{
    CaseTally tally;
    EXPECT_FALSE(tally.passed()) << "a group without cases";
    EXPECT_EQ(tally.summary(), "0 of 0 cases failed, 0 run again after Wine cut a request short");
    // Called only for its effect on the counts; the returned lines are not needed here.
    tally.report({"write", {}, 3.0, true});
    EXPECT_TRUE(tally.passed()) << "a case run again that then passed";
    EXPECT_EQ(tally.summary(), "0 of 1 cases failed, 1 run again after Wine cut a request short");
}

TEST(WineComplaints, OnlyARequestWrittenInPartRunsACaseAgain)
{
    // The second line also starts with "wine client error:" but has no "partial write", so that
    // start alone must not cause another run.
    const struct {
        const char *line;
        bool runAgain;
    } cases[] = {
        {"wine client error:0124: partial write 120", true},
        {"wine client error:0124: write: Bad file descriptor", false},
        {"X Error of failed request:  BadWindow (invalid Window parameter)", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(wineCutRequestShort(c.line), c.runAgain) << c.line;
}

} // namespace
} // namespace tavlin::win32_cases
