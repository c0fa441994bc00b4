#include "core/editor/call_view_lookup.h"

#include "recording_host.h"

#include <gtest/gtest.h>

namespace tavlin::call_editor {
namespace {

// The days of the branch's list a look-up asks for are the server's (the calls' regdate is
// its clock): this PC's date joins them only while it lies a few days from the server's, and
// stands for it, widened, only while no reply has told the server's clock.
TEST(CallLookUp, TheDaysAskedAreTheServersWhateverThisPcsDateSays)
{
    const QDateTime server(QDate(2026, 12, 15), QTime(10, 0));
    const struct
    {
        const char *name;
        QDateTime pc;
        bool serverKnown;
        QDate first, last;
    } cases[] = {
        {"clocks agree", server, true, {2026, 12, 14}, {2026, 12, 16}},
        {"PC 2 days behind", server.addDays(-2), true, {2026, 12, 12}, {2026, 12, 16}},
        {"PC 3 days ahead", server.addDays(3), true, {2026, 12, 14}, {2026, 12, 19}},
        {"PC 10 days behind: the server's alone", server.addDays(-10), true, {2026, 12, 14}, {2026, 12, 16}},
        {"PC 30 years behind", server.addYears(-30), true, {2026, 12, 14}, {2026, 12, 16}},
        {"PC 5 min past the server's midnight", QDateTime(QDate(2026, 12, 16), QTime(0, 3)), true,
         {2026, 12, 14}, {2026, 12, 17}},
        {"no reply told the server's clock", server, false, {2026, 12, 13}, {2026, 12, 17}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testing::RecordingHost host;
        host.clock = c.pc;
        host.serverAheadMs = c.serverKnown ? std::optional(c.pc.msecsTo(server)) : std::nullopt;
        const CallDays days = callDaysAround(host);
        EXPECT_EQ(days.first, c.first);
        EXPECT_EQ(days.last, c.last);
    }
}

// The list after a lost reply starts where the list before it did and reaches the days
// around now, by the server's clock: a call registered meanwhile lies there.
TEST(CallLookUp, TheListAfterReachesFromTheSendingToNow)
{
    testing::RecordingHost host;
    host.clock = QDateTime(QDate(2026, 12, 25), QTime(23, 59));
    host.serverAheadMs = -10LL * 24 * 3600 * 1000; // the PC ten days ahead
    const CallDays sent = callDaysAround(host);
    EXPECT_EQ(sent.first, QDate(2026, 12, 14));
    EXPECT_EQ(sent.last, QDate(2026, 12, 16));
    host.clock = host.clock.addSecs(120); // past the server's midnight
    askCallsAround(host, 11, sent, {});
    EXPECT_EQ(host.server.last(QStringLiteral("CALLLISTGET")).body.toStdString(),
              R"({"data":{"branch":"11","dateBegin":"2026-12-14","dateEnd":"2026-12-17",)"
              R"("state":"0,1,2,3,4,5,6,7,8,9,10"}})");
}

// A 재접수 registered again under its own number bears the marks of a new registration, both
// the server's own values: a state of a call in progress again, or a later registration time.
// Another desk's change of the memo, the staff name or anything else is none of them.
TEST(CallLookUp, ACallIsRegisteredAgainOnlyOnTheMarksOfARegistration)
{
    DrCallItem was;
    was.iddrcall = 501;
    was.state = 4;
    was.setTexts({"강남지사", "2026-12-15 08:00:00", "2026-12-15 09:00:00", "역삼동", "서초동",
                  "이상담", "01012345678"});
    const auto changed = [&](int state, const char *regdate, const char *updatedate,
                             const char *staffname) {
        DrCallItem row = was;
        row.state = state;
        row.setText(DrCallItem::Text::regdate, regdate);
        row.setText(DrCallItem::Text::updatedate, updatedate);
        row.setText(DrCallItem::Text::staffname, staffname);
        return row;
    };
    const struct
    {
        const char *name;
        DrCallItem row;
        DrCallItem was;
        bool again;
    } cases[] = {
        {"unchanged", was, was, false},
        {"another desk's memo", changed(4, "2026-12-15 08:00:00", "2026-12-15 10:00:05", "이상담"), was, false},
        {"another desk's staff name", changed(4, "2026-12-15 08:00:00", "2026-12-15 10:00:05", "김상담"), was, false},
        {"refunded meanwhile", changed(5, "2026-12-15 08:00:00", "2026-12-15 10:00:05", "이상담"), was, false},
        {"back to 접수", changed(1, "2026-12-15 08:00:00", "2026-12-15 10:00:05", "김상담"), was, true},
        {"back to 대기", changed(8, "2026-12-15 08:00:00", "2026-12-15 08:00:00", "이상담"), was, true},
        {"a later registration time, state kept", changed(4, "2026-12-15 10:00:01", "2026-12-15 10:00:01", "이상담"), was, true},
        {"an earlier registration time", changed(4, "2026-12-14 10:00:01", "2026-12-15 10:00:01", "이상담"), was, false},
        {"a registration time that does not read", changed(4, "어제", "2026-12-15 10:00:01", "이상담"), was, false},
        {"none known before", changed(4, "2026-12-15 10:00:01", "2026-12-15 10:00:01", "이상담"),
         changed(4, "", "", "이상담"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(registeredAgain(c.row, c.was), c.again);
    }
}

} // namespace
} // namespace tavlin::call_editor
