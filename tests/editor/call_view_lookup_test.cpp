#include "core/editor/call_view_lookup.h"

#include "board/board_test_rows.h"
#include "recording_host.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace tavlin::call_editor {
namespace {

const QDate kToday(2026, 12, 15);

std::string readsText(const std::vector<CallDays> &reads)
{
    std::string text;
    for (const CallDays &d : reads)
        text += d.first.toString(Qt::ISODate).toStdString() + ".." +
                d.last.toString(Qt::ISODate).toStdString() + " ";
    return text;
}

DeskClocks clocksOf(QDate pc, std::optional<QDate> date = std::nullopt,
                    std::optional<QDate> written = std::nullopt)
{
    DeskClocks c;
    c.pc = pc;
    c.date = date;
    if (written)
        c.written = written->startOfDay().addSecs(3600);
    return c;
}

// The days read are a day either side of every clock the desk has, at the sending and now:
// this PC's date, the server's Date and the newest time it wrote. Clocks that meet are read
// together, those far apart separately, and no read is longer than the bound, whatever date a
// clock names.
TEST(CallLookUp, TheDaysReadAreAroundEveryClockTheDeskHas)
{
    const struct
    {
        const char *name;
        std::vector<DeskClocks> clocks;
        std::vector<CallDays> also;
        const char *reads;
    } cases[] = {
        {"all clocks agree", {clocksOf(kToday, kToday, kToday)}, {}, "2026-12-14..2026-12-16 "},
        {"no Date ever", {clocksOf(kToday)}, {}, "2026-12-14..2026-12-16 "},
        {"the PC 2 days ahead of the server",
         {clocksOf(kToday.addDays(2), kToday, kToday)}, {}, "2026-12-14..2026-12-18 "},
        {"the PC 3 days ahead: one read would be 6 days",
         {clocksOf(kToday.addDays(3), kToday)}, {}, "2026-12-14..2026-12-18 2026-12-19..2026-12-19 "},
        {"the PC moved 2 days between the sending and now",
         {clocksOf(kToday, kToday, kToday), clocksOf(kToday.addDays(2), kToday)}, {},
         "2026-12-14..2026-12-18 "},
        {"a Date of another clock, 30 days on",
         {clocksOf(kToday, kToday.addDays(30), kToday)}, {},
         "2026-12-14..2026-12-16 2027-01-13..2027-01-15 "},
        {"a Date of 1970 jumping to today during the wait",
         {clocksOf(kToday, QDate(1970, 1, 2)), clocksOf(kToday, kToday)}, {},
         "1970-01-01..1970-01-03 2026-12-14..2026-12-16 "},
        {"a Date of 9999: no day past the last a read may name",
         {clocksOf(kToday, QDate(9999, 12, 30))}, {},
         "2026-12-14..2026-12-16 9999-12-29..9999-12-31 "},
        {"the PC years off, the server's written time today",
         {clocksOf(QDate(2001, 1, 1), std::nullopt, kToday)}, {},
         "2000-12-31..2001-01-02 2026-12-14..2026-12-16 "},
        {"the days listed before, read again",
         {clocksOf(kToday)}, {{QDate(2026, 12, 9), QDate(2026, 12, 11)}},
         "2026-12-09..2026-12-11 2026-12-14..2026-12-16 "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<CallDays> reads = callDaysAround(c.clocks, c.also);
        EXPECT_EQ(readsText(reads), c.reads);
        for (const CallDays &d : reads)
            EXPECT_LT(d.first.daysTo(d.last), kMaxDaysPerRead) << readsText(reads);
    }
}

// "Not stored" needs the server's day from after the sending in the days read: the Date of a
// later reply, and only while another clock agrees with it within a day (this PC's when it
// came, or a time the server wrote that another agrees with). A Date alone, a time written
// alone, one row stamped ahead, a Date from before the sending or outside the days read tell
// nothing.
TEST(CallLookUp, NotStoredIsConcludedOnlyOnAServerClockFromAfterTheSending)
{
    const std::vector<CallDays> read = {{QDate(2026, 12, 14), QDate(2026, 12, 16)}};
    const QDateTime pc(kToday, QTime(10, 0));
    const QDateTime pcOff = pc.addDays(3);
    const QDateTime inRead(kToday, QTime(10, 0));
    const QByteArray inReadDate = "Tue, 15 Dec 2026 10:00:00 GMT";
    const auto rows = [](std::initializer_list<QDateTime> times) { return std::vector<QDateTime>(times); };
    const struct
    {
        const char *name;
        std::function<void(ServerClock &)> before; // replies up to the sending
        std::function<void(ServerClock &)> after;  // replies since
        bool certain;
    } cases[] = {
        {"a Date after the sending in a day read, this PC agreeing", {},
         [&](ServerClock &c) { c.noteDate(inReadDate, pc); }, true},
        {"its day the first read: the sending may lie a day earlier", {},
         [&](ServerClock &c) {
             c.noteDate("Mon, 14 Dec 2026 00:05:00 GMT", QDateTime(QDate(2026, 12, 14), QTime(0, 5)));
         },
         false},
        {"a Date only before the sending", [&](ServerClock &c) { c.noteDate(inReadDate, pc); }, {},
         false},
        {"a Date after the sending of another clock", {},
         [&](ServerClock &c) { c.noteDate("Thu, 14 Jan 2027 10:00:00 GMT", pc); }, false},
        {"no Date, a garbled one after", {},
         [&](ServerClock &c) { c.noteDate("Thu, 99 Foo 20x6 25:61:00 GMT", pc); }, false},
        {"a Date in a day read, this PC 3 days off, nothing written", {},
         [&](ServerClock &c) { c.noteDate(inReadDate, pcOff); }, false},
        {"the same, times the server wrote agreeing with it",
         [&](ServerClock &c) {
             c.noteDate({}, pcOff);
             c.noteWritten(rows({inRead.addSecs(-3600), inRead.addSecs(-7200)}), {}, pcOff);
         },
         [&](ServerClock &c) { c.noteDate(inReadDate, pcOff); }, true},
        {"the same, one row alone agreeing with it",
         [&](ServerClock &c) {
             c.noteDate({}, pcOff);
             c.noteWritten(rows({inRead.addSecs(-3600)}), {}, pcOff);
         },
         [&](ServerClock &c) { c.noteDate(inReadDate, pcOff); }, false},
        {"a Date 30 days on, this PC and the times written today",
         [&](ServerClock &c) {
             c.noteDate({}, pc);
             c.noteWritten(rows({inRead.addSecs(-3600), inRead.addSecs(-7200)}), {}, pc);
         },
         [&](ServerClock &c) { c.noteDate("Thu, 14 Jan 2027 10:00:00 GMT", pc); }, false},
        // A time written alone is one clock, however new.
        {"no Date, a time written after the sending, later than any known",
         [&](ServerClock &c) { c.noteWritten(rows({inRead.addSecs(-600), inRead.addSecs(-900)}), {}, pc); },
         [&](ServerClock &c) {
             c.noteDate({}, pc);
             c.noteWritten(rows({inRead, inRead.addSecs(-60)}), {}, pc);
         },
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testing::RecordingHost host;
        host.clock = pc;
        if (c.before)
            c.before(host.ownClock);
        const DeskClocks sent = deskClocks(host);
        if (c.after)
            c.after(host.ownClock);
        EXPECT_EQ(holdsDayOfSending(read, sent, host.ownClock), c.certain);
    }
}

// A time the server wrote is kept only once another agrees with it: the next row of the same
// reply within a day below it, the time kept, or the reply's Date. One row stamped ahead (by
// days, or in 2099) among right rows is passed over; minutes ahead no clock can tell apart.
TEST(CallLookUp, OneRowStampedAheadIsNotKept)
{
    const QDateTime pc(kToday, QTime(10, 0));
    const QDateTime right(kToday, QTime(9, 50));
    const struct
    {
        const char *name;
        std::vector<QDateTime> rows;
        QByteArray date;
        std::optional<QDateTime> kept;
    } cases[] = {
        {"right rows", {right, right.addSecs(-1200)}, {}, right},
        {"one row alone", {right}, {}, std::nullopt},
        {"one row alone, the reply's Date agreeing", {right}, "Tue, 15 Dec 2026 10:00:00 GMT", right},
        {"one row two days ahead", {right.addDays(2), right, right.addSecs(-1200)}, {}, right},
        {"one row in 2099", {QDateTime(QDate(2099, 1, 1), QTime(0, 0)), right, right.addSecs(-60)}, {}, right},
        {"one row two days ahead, the Date right",
         {right.addDays(2), right, right.addSecs(-1200)}, "Tue, 15 Dec 2026 10:00:00 GMT", right},
        {"one row minutes ahead", {right.addSecs(1800), right}, {}, right.addSecs(1800)},
        {"two rows two days ahead, nothing else", {right.addDays(2), right.addDays(2).addSecs(-60)}, {},
         right.addDays(2)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ServerClock clock;
        clock.noteDate(c.date, pc);
        clock.noteWritten(c.rows, {}, pc);
        const std::optional<ClockReading> kept = clock.newestWritten();
        EXPECT_EQ(kept ? std::optional<QDateTime>(kept->server) : std::nullopt, c.kept);
    }
}

// The look-up reads the days around every clock at the sending and now, one CALLLISTGET after
// another, none longer than the bound: a Date that jumped from 1970 to today meanwhile makes
// two short reads, never one of 20,000 days; the rows of all of them are the look-up's (a call
// listed by two of them once), and the Date of their replies, today's, lies in the days read.
TEST(CallLookUp, TheLookUpReadsEveryClocksDaysApart)
{
    testing::RecordingHost host;
    host.clock = QDateTime(kToday, QTime(10, 0));
    host.serverAheadMs = std::nullopt;
    host.ownClock.noteDate("Fri, 02 Jan 1970 10:00:00 GMT", host.clock);
    const DeskClocks sent = deskClocks(host);
    host.ownClock.noteDate("Tue, 15 Dec 2026 10:00:00 GMT", host.clock);
    std::optional<LookedUp> found;
    QObject receiver;
    lookUpCallsSince(host, &receiver, QStringLiteral("11"), sent, {},
                     [&](LookedUp up) { found = std::move(up); }, [] { FAIL() << "lost"; });
    const auto rows = [](std::vector<std::pair<int, const char *>> listed) {
        json::JsonOut list = json::JsonOut::array();
        for (const auto &[iddrcall, regdate] : listed) {
            json::JsonOut r = board_test::row(iddrcall, 1);
            r["regdate"] = r["updatedate"] = regdate;
            list.push_back(r);
        }
        const json::JsonOut reply{{"result", 0}, {"data", {{"list", list}}}};
        return ReplyBytes(QByteArray::fromStdString(json::dump(reply)));
    };
    ASSERT_EQ(host.server.count(QStringLiteral("CALLLISTGET")), 1) << "one read at a time";
    EXPECT_EQ(host.server.last(QStringLiteral("CALLLISTGET")).body.toStdString(),
              R"({"data":{"branch":"11","dateBegin":"1970-01-01","dateEnd":"1970-01-03",)"
              R"("state":"0,1,2,3,4,5,6,7,8,9,10"}})");
    host.server.answer(QStringLiteral("CALLLISTGET"), rows({{7, "1970-01-02 09:00:00"}}));
    EXPECT_EQ(host.server.last(QStringLiteral("CALLLISTGET")).body.toStdString(),
              R"({"data":{"branch":"11","dateBegin":"2026-12-14","dateEnd":"2026-12-16",)"
              R"("state":"0,1,2,3,4,5,6,7,8,9,10"}})");
    // Call 7 registered again between the two reads: listed by both, it is one call, as the
    // later read has it.
    host.server.answer(QStringLiteral("CALLLISTGET"),
                       rows({{7, "2026-12-15 09:58:00"}, {8, "2026-12-15 09:59:00"}}));
    ASSERT_TRUE(found);
    ASSERT_EQ(found->rows.size(), 2u);
    EXPECT_EQ(found->rows[0].iddrcall, 7);
    EXPECT_EQ(found->rows[0].regdate(), "2026-12-15 09:58:00");
    EXPECT_EQ(found->rows[1].iddrcall, 8);
    EXPECT_TRUE(found->certain);
}

// A 재접수's own row tells one of three things: registered (a state in progress again, a
// later registration time, or the payment the 재접수 sent in place of its own), as it stood
// in every field a registration writes (another desk's memo or staff name), or unclear.
TEST(CallLookUp, AReApplysOwnRowIsRegisteredAsItStoodOrUnclear)
{
    DrCallItem was;
    was.iddrcall = 501;
    was.state = 4;
    was.idpayment = 900;
    was.payType = 3;
    was.card = 18000;
    was.idpaymentresult = 77;
    was.fee = 18000;
    was.setTexts({"강남지사", "2026-12-15 08:00:00", "2026-12-15 09:00:00", "역삼동", "서초동",
                  "이상담", "01012345678"});
    DrCall sent;
    sent.iddrcall = 501;
    Payment cash;
    cash.payType = 1;
    cash.fee = cash.cash = 18000;
    sent.payment = cash;
    const auto changed = [&](std::function<void(DrCallItem &)> change) {
        DrCallItem row = was;
        change(row);
        return row;
    };
    const auto paidInCash = [](DrCallItem &row) {
        row.idpayment = 950;
        row.payType = 1;
        row.card = 0;
        row.idpaymentresult = 0;
    };
    const struct
    {
        const char *name;
        DrCallItem row;
        DrCallItem was;
        OwnRow now;
    } cases[] = {
        {"unchanged", was, was, OwnRow::asBefore},
        {"another desk's memo",
         changed([](DrCallItem &r) { r.setText(DrCallItem::Text::updatedate, "2026-12-15 10:00:05"); }), was,
         OwnRow::asBefore},
        {"another desk's staff name", changed([](DrCallItem &r) { r.setText(DrCallItem::Text::staffname, "김상담"); }),
         was, OwnRow::asBefore},
        {"back to 접수", changed([](DrCallItem &r) { r.state = 1; }), was, OwnRow::registered},
        {"back to 대기", changed([](DrCallItem &r) { r.state = 8; }), was, OwnRow::registered},
        {"a later registration time, state kept",
         changed([](DrCallItem &r) { r.setText(DrCallItem::Text::regdate, "2026-12-15 10:00:01"); }), was,
         OwnRow::registered},
        {"in place keeping state and time: the cash payment sent", changed(paidInCash), was, OwnRow::registered},
        {"the same, and another desk's memo meanwhile",
         changed([&](DrCallItem &r) {
             paidInCash(r);
             r.setText(DrCallItem::Text::updatedate, "2026-12-15 10:00:05");
         }),
         was, OwnRow::registered},
        {"a new payment of another fee",
         changed([&](DrCallItem &r) {
             paidInCash(r);
             r.fee = 20000;
         }),
         was, OwnRow::unclear},
        {"refunded meanwhile", changed([](DrCallItem &r) { r.state = 5; }), was, OwnRow::unclear},
        {"another desk's new fee, payment kept", changed([](DrCallItem &r) { r.fee = 20000; }), was,
         OwnRow::unclear},
        {"an earlier registration time",
         changed([](DrCallItem &r) { r.setText(DrCallItem::Text::regdate, "2026-12-14 10:00:01"); }), was,
         OwnRow::unclear},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ownRowSince(c.row, c.was, sent), c.now);
    }
}

// A row registered before the server's time at the sending is no registration of the call,
// but only the office's own registration clock rules it out for sure: a Date alone (another
// machine's, which may run minutes ahead of the office's) keeps old calls out of the chooser
// and never lets "not stored" be told.
TEST(CallLookUp, ARowIsRuledOutForSureOnlyByTheOfficesOwnRegistrationTime)
{
    const QDateTime sentAt(kToday, QTime(10, 0));
    DrCall sent;
    sent.idbranch = 11;
    sent.idstaff = 5;
    sent.cid = "01012345678";
    sent.start = Address::empty(AddressType::start);
    sent.start->desc = "강남역";
    sent.dest = Address::empty(AddressType::destination);
    sent.dest->desc = "서울역";
    // The customer's calls elsewhere, or of the trip (its places).
    const auto row = [&](int id, const QDateTime &registered, bool trip = false) {
        DrCallItem r;
        r.iddrcall = id;
        r.idbranch = 11;
        r.idstaff = 5;
        r.setTexts({"", registered.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString(), "",
                    trip ? "강남역" : "", trip ? "서울역" : "", "", "01012345678"});
        return r;
    };
    const struct
    {
        const char *name;
        bool byDateAlone;
        std::vector<DrCallItem> rows;
        std::vector<int> offered;
        LostWrite none; // what "none of them" tells, the days read certain
    } cases[] = {
        {"old calls, by the office's time", false, {row(1, sentAt.addSecs(-7200)), row(2, sentAt.addSecs(-61))}, {},
         LostWrite::notApplied},
        {"old calls, by a Date alone", true, {row(1, sentAt.addSecs(-7200))}, {}, LostWrite::unknown},
        {"ours written by an office clock five minutes behind the Date", true, {row(3, sentAt.addSecs(-300))}, {},
         LostWrite::unknown},
        {"a minute of slack", false, {row(4, sentAt.addSecs(-59)), row(5, sentAt.addSecs(30))}, {4, 5},
         LostWrite::notApplied},
        {"the same by a Date alone", true, {row(4, sentAt.addSecs(-59))}, {4}, LostWrite::notApplied},
        // The office's time may be wrong too (a front that ran ahead, a PC that slept): it keeps
        // the row out of the chooser, never tells that none is the call.
        {"an old call of the trip, by the office's time", false, {row(6, sentAt.addSecs(-7200), true)}, {},
         LostWrite::unknown},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ListedBefore before;
        before.read = true;
        before.serverAt = sentAt;
        before.serverAtByDateAlone = c.byDateAlone;
        const RegistrationCandidates found = registrationCandidates(c.rows, sent, before, {});
        std::vector<int> offered;
        for (const DrCallItem &r : found.rows)
            offered.push_back(r.iddrcall);
        EXPECT_EQ(offered, c.offered);
        EXPECT_EQ(noneOfThem(found, true), c.none);
    }
}

// One new row with the call's places and fee is the call, without asking, only where the list
// before the sending was read and could have held it: a row registered on a day that list did
// not cover may be an old call it never showed.
TEST(CallLookUp, OneNewRowIsTheCallOnlyWhereTheListBeforeCouldHaveHeldIt)
{
    DrCall sent;
    sent.idbranch = 11;
    sent.idstaff = 5;
    sent.cid = "01012345678";
    const auto row = [](const char *registered, int fee = 0) {
        DrCallItem r;
        r.iddrcall = 905;
        r.idbranch = 11;
        r.idstaff = 5;
        r.fee = fee;
        r.setTexts({"", registered, "", "", "", "", "01012345678"});
        return r;
    };
    const struct
    {
        const char *name;
        DrCallItem row;
        bool listRead;
        bool toldApart;
    } cases[] = {
        {"registered on a day the list before read", row("2026-12-15 10:00:30"), true, true},
        {"registered on a day it did not read", row("2027-01-14 10:00:30"), true, false},
        {"the list before unread", row("2026-12-15 10:00:30"), false, false},
        {"another fee", row("2026-12-15 10:00:30", 25000), true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ListedBefore before;
        before.read = c.listRead;
        before.days = {{kToday.addDays(-1), kToday.addDays(1)}};
        const RegistrationCandidates found = registrationCandidates({c.row}, sent, before, {});
        ASSERT_EQ(found.rows.size(), 1u) << "it may be the call all the same";
        EXPECT_EQ(found.toldApart, c.toldApart);
    }
}

// The server's time at the sending, which rules old rows out, is the office's newest
// registration time known before it, made no later by the last Date trusted (another machine
// may stand a little behind); a Date alone stands for it only as such, and nothing known
// rules nothing out. The list before unread, the bound holds all the same.
TEST(CallLookUp, TheServerTimeAtTheSendingIsTheOfficesNewestRegistrationBoundedByATrustedDate)
{
    const QDateTime pc(kToday, QTime(10, 0));
    const QDateTime registered(kToday, QTime(9, 40));
    const auto date = [](const QDateTime &at) {
        return QLocale::c().toString(at.toUTC(), u"ddd, dd MMM yyyy HH:mm:ss 'GMT'").toLatin1();
    };
    const struct
    {
        const char *name;
        std::optional<QDateTime> dateSaid; // the trusted Date's time, this PC agreeing
        bool registrationKnown;
        bool listRead;
        std::optional<QDateTime> serverAt;
        bool byDateAlone;
    } cases[] = {
        {"the office's registration time, a Date after it", pc, true, true, registered, false},
        {"a Date minutes behind the office's registration time", registered.addSecs(-300), true, true,
         registered.addSecs(-300), false},
        {"a Date alone", pc, false, true, pc, true},
        {"the registration time alone", std::nullopt, true, true, registered, false},
        {"nothing known", std::nullopt, false, true, std::nullopt, false},
        {"the list before unread", pc, true, false, registered, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testing::RecordingHost host;
        host.clock = pc;
        host.serverAheadMs = std::nullopt;
        if (c.dateSaid)
            host.ownClock.noteDate(date(*c.dateSaid), pc);
        if (c.registrationKnown)
            host.ownClock.noteWritten({registered, registered.addSecs(-600)}, {registered, registered.addSecs(-600)},
                                      pc);
        DrCall toSend;
        toSend.idbranch = 11;
        std::optional<ListedBefore> before;
        QObject receiver;
        readListedBefore(host, &receiver, toSend, [&](ListedBefore b) { before = std::move(b); });
        if (c.listRead)
            host.server.answer(QStringLiteral("CALLLISTGET"), R"({"result":0,"data":{"list":[]}})");
        else
            host.server.answer(QStringLiteral("CALLLISTGET"), std::nullopt);
        ASSERT_TRUE(before);
        EXPECT_EQ(before->read, c.listRead);
        EXPECT_EQ(before->serverAt, c.serverAt);
        EXPECT_EQ(before->serverAtByDateAlone, c.byDateAlone);
    }
}

// 경과 counts on the server's clock, and the Date is taken for it only while another clock
// agrees with it (here this PC, or the time the server wrote); a Date of another clock gives
// way to that time, counted on since it came, never a negative or a years-long figure.
TEST(CallLookUp, ElapsedTimeStaysSaneWhateverTheDateSays)
{
    const QDateTime pc(kToday, QTime(10, 0));
    DrCallItem row;
    row.setText(DrCallItem::Text::regdate, "2026-12-15 09:30:00");
    const struct
    {
        const char *name;
        QByteArray date;
        bool written;
        const char *elapsed;
    } cases[] = {
        {"the Date agrees", "Tue, 15 Dec 2026 10:00:00 GMT", true, "30분"},
        {"a Date of 1970", "Fri, 02 Jan 1970 10:00:00 GMT", true, "25분"},
        {"a Date 30 days on", "Thu, 14 Jan 2027 10:00:00 GMT", true, "25분"},
        {"a Date of 9999", "Thu, 30 Dec 9999 10:00:00 GMT", true, "25분"},
        {"no Date", {}, true, "25분"},
        {"no Date, nothing written", {}, false, "30분"},
        {"a Date of 9999, nothing written", "Thu, 30 Dec 9999 10:00:00 GMT", false, ""},
        {"a Date of 1970, nothing written", "Fri, 02 Jan 1970 10:00:00 GMT", false, "1분 미만"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testing::RecordingHost host;
        host.clock = pc.addSecs(-300);
        host.serverAheadMs = std::nullopt;
        if (c.written)
            host.ownClock.noteWritten({QDateTime(kToday, QTime(9, 50)), QDateTime(kToday, QTime(9, 40))}, {},
                                      host.clock);
        host.clock = pc;
        if (!c.date.isEmpty())
            host.ownClock.noteDate(c.date, pc);
        EXPECT_EQ(row.getElepsedTime(writtenClockNow(host)), QString::fromUtf8(c.elapsed));
    }
}

} // namespace
} // namespace tavlin::call_editor
