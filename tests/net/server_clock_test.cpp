#include "core/net/server_clock.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace tavlin {
namespace {

QByteArray dateHeader(const QDateTime &server)
{
    return QLocale::c().toString(server.toUTC(), u"ddd, dd MMM yyyy HH:mm:ss 'GMT'").toLatin1();
}

// One reply: its Date (none: no readable one) and the rows it lists, each written and
// registered at the time given.
void reply(ServerClock &clock, const QDateTime &pcAt, const std::optional<QDateTime> &date,
           const std::vector<QDateTime> &rows)
{
    clock.noteDate(date ? dateHeader(*date) : QByteArray(), pcAt);
    clock.noteWritten(rows, rows, pcAt);
}

// The three forms a Date header may take all name the same moment; anything else names none.
TEST(ServerClock, DateHeadersReadInTheirThreeFormsOnly)
{
    const QDateTime moment(QDate(2026, 12, 15), QTime(1, 2, 3), Qt::UTC);
    const struct
    {
        const char *header;
        bool reads;
    } cases[] = {
        {"Tue, 15 Dec 2026 01:02:03 GMT", true},
        {"Tuesday, 15-Dec-26 01:02:03 GMT", true}, // RFC 850
        {"Tue Dec 15 01:02:03 2026", true},        // asctime
        {"Sat Dec  5 01:02:03 2026", true},        // asctime pads a one-digit day
        {"Wed, 15 Dec 2026 01:02:03 GMT", false},  // the wrong weekday
        {"Tue, 15 Dec 2026 25:02:03 GMT", false},
        {"Tue, 15 Dec 2026 01:02:03 +0900", false},
        {"2026-12-15T01:02:03Z", false},
        {"", false},
        {"화, 15 12월 2026 01:02:03 GMT", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.header);
        const QDateTime read = httpDate(c.header);
        EXPECT_EQ(read.isValid(), c.reads);
        if (c.reads) {
            const bool fifth = QByteArrayView(c.header).contains("Dec  5");
            EXPECT_EQ(read, fifth ? moment.addDays(-10) : moment);
        }
    }
}

// The server's time runs on from this PC's clock by the gap its last readable Date showed; a
// missing or garbled Date leaves what an earlier one told.
TEST(ServerClock, RunsFromTheLastReadableDate)
{
    ServerClock clock;
    const QDateTime pc(QDate(2026, 12, 15), QTime(10, 0));
    EXPECT_EQ(clock.at(pc), std::nullopt) << "no reply told it yet";
    clock.noteDate("", pc);
    EXPECT_EQ(clock.at(pc), std::nullopt);

    // This PC three days behind, the reply's Date two seconds after this PC's reading.
    const QDateTime server = pc.addDays(3).addSecs(2);
    clock.noteDate(dateHeader(server), pc);
    ASSERT_NE(clock.at(pc), std::nullopt);
    EXPECT_EQ(*clock.at(pc), server);
    EXPECT_EQ(*clock.at(pc.addSecs(60)), server.addSecs(60));
    EXPECT_EQ(clock.at(pc)->date(), QDate(2026, 12, 18));

    clock.noteDate("not a date", pc.addSecs(5));
    EXPECT_EQ(*clock.at(pc), server);
}

// A reply whose Date ran ahead, with a row stamped by the same clock, agree with each other and
// are kept; the next reply whose Date and rows agree on the right time takes over, whether this
// PC's clock is right or days off (then only the times the server wrote can vouch for a Date).
// A later pair that runs ahead takes over as well, and the next right pair takes it back.
TEST(ServerClock, AWrongTimeAgreedOnOnceGivesWayToALaterPairThatAgrees)
{
    const QDateTime right(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC);
    const struct
    {
        const char *ahead;
        qint64 secs;
    } aheads[] = {{"minutes", 20 * 60}, {"days", 3 * 24 * 3600}, {"a year", 365 * 24 * 3600}};
    for (const auto &a : aheads) {
        for (const qint64 pcOff : {qint64(0), qint64(-4 * 24 * 3600)}) {
            SCOPED_TRACE(std::string(a.ahead) + (pcOff ? ", this PC days behind" : ", this PC right"));
            ServerClock clock;
            const QDateTime pc = right.addSecs(pcOff);
            const QDateTime wrong = right.addSecs(a.secs);
            reply(clock, pc, wrong, {wrong.addSecs(-30), right.addSecs(-3 * 3600)});
            ASSERT_EQ(clock.newestWritten()->server, wrong.addSecs(-30)) << "the pair agreed";
            ASSERT_EQ(clock.newestRegistered()->server, wrong.addSecs(-30));

            for (int step = 1; step <= 2; ++step) {
                SCOPED_TRACE(step == 1 ? "the next reply right" : "a later pair ahead, then a right one");
                const QDateTime now = right.addSecs(step * 60);
                reply(clock, pc.addSecs(step * 60), now, {now.addSecs(-50), now.addSecs(-2 * 3600)});
                ASSERT_TRUE(clock.newestWritten() && clock.newestRegistered());
                EXPECT_EQ(clock.newestWritten()->server, now.addSecs(-50));
                EXPECT_EQ(clock.newestRegistered()->server, now.addSecs(-50));
                ASSERT_TRUE(clock.trustedDate());
                EXPECT_EQ(clock.trustedDate()->server, now);
                EXPECT_EQ(clock.lastTrustedDate()->server, now);
                EXPECT_EQ(clock.at(pc.addSecs(step * 60 + 5)), now.addSecs(5));
                // The later wrong pair: it agrees, so it takes over (the next right pair undoes it).
                reply(clock, pc.addSecs(step * 60 + 10), wrong.addSecs(step * 60), {wrong.addSecs(step * 60 - 5)});
                EXPECT_EQ(clock.newestRegistered()->server, wrong.addSecs(step * 60 - 5));
            }
        }
    }
}

// Once a right Date and a row agreed, one signal alone never moves what is kept: a Date ahead or
// behind with the right rows, a Date alone, one row stamped ahead or behind, and none of those
// wrong Dates is trusted (nor kept as the last trusted). Nor does a Date a little behind while
// this reply's rows bear out the time kept.
TEST(ServerClock, ALaterSignalAloneNeverMovesARightPair)
{
    const QDateTime right(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC);
    const qint64 year = 365 * 24 * 3600;
    const struct
    {
        const char *signal;
        std::optional<QDateTime> date;
        std::vector<QDateTime> rows;
        bool dateTrusted;
    } lone[] = {
        {"a Date a year ahead, the rows right", right.addSecs(year), {right.addSecs(-600), right.addSecs(-7200)}, false},
        {"a Date a year ahead, no row", right.addSecs(year), {}, false},
        {"a Date a year behind, the rows right", right.addSecs(-year), {right.addSecs(-600)}, false},
        {"a Date minutes ahead, the rows right", right.addSecs(20 * 60), {right.addSecs(-600)}, true},
        // Another machine's Date a few minutes behind the one that writes: the kept row, listed
        // again, bears it out.
        {"a Date minutes behind, the kept row listed again", right.addSecs(-460),
         {right.addSecs(-60), right.addSecs(-3600)}, true},
        {"a right Date, one row a year ahead", right.addSecs(60), {right.addSecs(year), right.addSecs(-7200)}, true},
        {"a right Date, one row a year behind", right.addSecs(60), {right.addSecs(-year)}, true},
        {"no Date, one row a year ahead", std::nullopt, {right.addSecs(year)}, true},
        {"no Date, one row a year behind", std::nullopt, {right.addSecs(-year)}, true},
    };
    for (const auto &s : lone) {
        for (const qint64 pcOff : {qint64(0), qint64(-4 * 24 * 3600)}) {
            SCOPED_TRACE(std::string(s.signal) + (pcOff ? ", this PC days behind" : ", this PC right"));
            ServerClock clock;
            const QDateTime pc = right.addSecs(pcOff);
            reply(clock, pc, right, {right.addSecs(-60)});
            reply(clock, pc.addSecs(60), s.date, s.rows);
            ASSERT_TRUE(clock.newestWritten() && clock.newestRegistered());
            EXPECT_EQ(clock.newestWritten()->server, right.addSecs(-60));
            EXPECT_EQ(clock.newestRegistered()->server, right.addSecs(-60));
            // With no Date read, the last one (right) is still the one trusted.
            const QDateTime trusted = s.dateTrusted ? s.date.value_or(right) : right;
            EXPECT_EQ(clock.trustedDate().has_value(), s.dateTrusted);
            ASSERT_TRUE(clock.lastTrustedDate());
            EXPECT_EQ(clock.lastTrustedDate()->server, trusted);
        }
    }
}

// A time two replies bore out is not pulled back by one reply whose Date and row, both wrong,
// agree with each other behind it: a look would read the wrong days and tell "not stored". Two
// later replies that agree on the earlier time still take it back.
TEST(ServerClock, ATimeTwoRepliesBoreOutIsNotPulledBackByOneReply)
{
    const QDateTime right(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC);
    const struct
    {
        const char *behind;
        qint64 secs;
    } behinds[] = {{"minutes", 20 * 60}, {"days", 3 * 24 * 3600}, {"a year", 365 * 24 * 3600}};
    for (const auto &b : behinds) {
        for (const qint64 pcOff : {qint64(0), qint64(-4 * 24 * 3600)}) {
            SCOPED_TRACE(std::string(b.behind) + (pcOff ? ", this PC days behind" : ", this PC right"));
            ServerClock clock;
            const QDateTime pc = right.addSecs(pcOff);
            reply(clock, pc, right, {right.addSecs(-60)});
            reply(clock, pc.addSecs(60), right.addSecs(60), {right});
            ASSERT_EQ(clock.newestWritten()->server, right);

            const QDateTime wrong = right.addSecs(-b.secs);
            reply(clock, pc.addSecs(120), wrong, {wrong.addSecs(-30)});
            EXPECT_EQ(clock.newestWritten()->server, right) << "one reply pulled it back";
            EXPECT_EQ(clock.newestRegistered()->server, right);

            // A second reply that agrees with it: the earlier time takes over.
            reply(clock, pc.addSecs(180), wrong.addSecs(60), {wrong.addSecs(30)});
            EXPECT_EQ(clock.newestWritten()->server, wrong.addSecs(30));
            EXPECT_EQ(clock.newestRegistered()->server, wrong.addSecs(30));
        }
    }
}

// The row the pair that ran ahead stamped stays on the list (a call still served): listed again
// beside the right Date and the right rows, it is that one clock read again and does not keep the
// time ahead; 경과 would run days or a year wrong for the run while this PC's clock is off.
TEST(ServerClock, ARowStampedAheadListedAgainDoesNotKeepTheTimeItRanTo)
{
    const QDateTime right(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC);
    const struct
    {
        const char *ahead;
        qint64 secs;
    } aheads[] = {{"days", 3 * 24 * 3600}, {"a year", 365 * 24 * 3600}};
    for (const auto &a : aheads) {
        for (const qint64 pcOff : {qint64(0), qint64(-4 * 24 * 3600)}) {
            SCOPED_TRACE(std::string(a.ahead) + (pcOff ? ", this PC days behind" : ", this PC right"));
            ServerClock clock;
            const QDateTime pc = right.addSecs(pcOff);
            const QDateTime stamped = right.addSecs(a.secs - 30);
            reply(clock, pc, right.addSecs(a.secs), {stamped, right.addSecs(-3 * 3600)});
            ASSERT_EQ(clock.newestWritten()->server, stamped) << "the pair agreed";

            const QDateTime now = right.addSecs(60);
            reply(clock, pc.addSecs(60), now, {stamped, now.addSecs(-50), now.addSecs(-2 * 3600)});
            EXPECT_EQ(clock.newestWritten()->server, now.addSecs(-50));
            EXPECT_EQ(clock.newestRegistered()->server, now.addSecs(-50));
            ASSERT_TRUE(clock.trustedDate());
            EXPECT_EQ(clock.trustedDate()->server, now);
        }
    }
}

} // namespace
} // namespace tavlin
