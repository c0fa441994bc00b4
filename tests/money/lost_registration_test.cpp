#include <gtest/gtest.h>

#include "money_harness.h"

#include "common/field_cipher.h"
#include "core/board/dr_call_actions.h"
#include "core/desk/registration_look_up.h"
#include "core/desk/unknown_registrations.h"
#include "core/home/data_home.h"
#include "core/desk/desk_journals.h"
#include "core/desk/held_payments.h"
#include "core/desk/registration_journal.h"
#include "core/net/server_transport.h"
#include "core/screen_base/wall_clock.h"
#include "demo/demo_reply.h"
#include "records/people/staff.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

namespace tavlin::money {
namespace {

using namespace std::chrono_literals;
using call_editor::DrCallViewController;

// How a registration's reply is lost: after the server stored the call, or before.
Fault lostReply(bool stored)
{
    return stored ? Fault::status504 : Fault::status502;
}

// The offsets of this PC's clock from the office server's that the look-up must not mind:
// minutes, and whole days (a dead clock battery, a date set by hand).
constexpr std::chrono::seconds kPcAhead[] = {-72h, -48h, -15min, -90s, 0s, 90s, 15min, 48h, 72h};

// The two roads of an unpaid DRCALLREG: the editor's 접수, and the board's 재접수 "예".
enum class Road { editor, reApply };

const char *roadName(Road road)
{
    return road == Road::editor ? "editor 접수" : "board 재접수";
}

// A registration whose reply is lost, against the demo office: the editor's new call or the
// board's 재접수 of a done call, with the office's clock set apart from this PC's, the
// customer's earlier call of the same route on the list, and the operator answering what is
// asked (the chooser as each case says).
class LostRegistrationTest : public MoneyHarness
{
protected:
    struct Shown
    {
        RowChoice choice;
        testing::RecordingHost::ChoiceAnswer answer;
    };
    // What the operator does with the chooser.
    enum class Choose { ours, none, later };

    // What one run left.
    struct Run
    {
        std::optional<int> registered; // the order the desk takes for the call it registered
        int sends = 0;                 // DRCALLREG the desk sent
        std::set<int> added;           // orders the office holds now that it did not before
        std::vector<Shown> choices;
    };

    void SetUp() override
    {
        MoneyHarness::SetUp();
        m_operator->onChoice = [this](const RowChoice &choice,
                                      testing::RecordingHost::ChoiceAnswer answer) {
            m_choices.push_back({choice, std::move(answer)});
        };
    }
    void TearDown() override
    {
        standin::demo::setServerClockOffset(0s);
        m_demo.setReRegistersInPlace(false);
        m_demo.setInPlaceKeepsStateAndTime(false);
        m_server.setDateHeader({});
        if (m_pcMoved != 0s)
            setWallClock(wallNow().addSecs(-m_pcMoved.count()));
        m_operator->wallClock = false;
        MoneyHarness::TearDown();
    }

    // This PC's clock `ahead` of the office server's (behind when negative).
    static void pcAhead(std::chrono::seconds ahead) { standin::demo::setServerClockOffset(-ahead); }

    // This PC's date moved `by` while the app runs (the office's clock stays): the app's wall
    // clock moves, and the operator's host reads it. Safe from the server's thread.
    void movePc(std::chrono::seconds by)
    {
        m_pcMoved += by;
        setWallClock(wallNow().addSecs(by.count()));
        standin::demo::setServerClockOffset(-m_pcMoved);
    }
    // The replies' Date header from now on (none: the office's clock).
    void dateHeader(std::function<std::string()> date) { m_server.setDateHeader(std::move(date)); }
    // A Date `days` apart from the office's clock, or on a fixed day at the office's time.
    static std::function<std::string()> dateApart(long days)
    {
        return [days] { return standin::httpDateText(standin::demo::serverTime() + days * 86400); };
    }
    static std::function<std::string()> dateOnDay(std::time_t midnight)
    {
        return [midnight] { return standin::httpDateText(midnight + standin::demo::serverTime() % 86400); };
    }
    // The longest CALLLISTGET sent since the requests were cleared, in days.
    qint64 longestListRead() const
    {
        qint64 longest = 0;
        for (const standin::Request &r : m_server.requests()) {
            if (r.command != "CALLLISTGET")
                continue;
            const json::JsonOut data = json::JsonOut::parse(r.body).value("data", json::JsonOut());
            const QDate first = QDate::fromString(QString::fromStdString(data.value("dateBegin", std::string())), Qt::ISODate);
            const QDate last = QDate::fromString(QString::fromStdString(data.value("dateEnd", std::string())), Qt::ISODate);
            EXPECT_TRUE(first.isValid() && last.isValid()) << r.body;
            longest = std::max(longest, first.daysTo(last) + 1);
        }
        return longest;
    }

    static Address otherDest()
    {
        return placeOf(AddressType::destination, "인천 중구 운서동 2850", "인천공항", 37.449);
    }

    // The regular customer's call from start() to `to`, taken by the signed-in member, in cash.
    static DrCall regularsTrip(const Address &to)
    {
        DrCall c;
        c.idbranch = DataHome::signedInStaff->getCallableBranchList().front()->idbranch;
        c.cid = "01055551001";
        c.state = 1;
        c.idstaff = DataHome::signedInStaff->idstaff;
        c.staffname = DataHome::signedInStaff->name;
        c.start = start();
        c.dest = to;
        Payment p;
        p.payType = 1;
        p.fee = p.cash = 18000;
        c.payment = p;
        return c;
    }

    // The places of a new call's tab: start() to dest(), as the operator enters them.
    // A new call's tab of the regular customer from start() to dest().
    std::unique_ptr<DrCallViewController> regularsTripTab()
    {
        auto editor = regularsCall();
        enterTrip(*editor);
        return editor;
    }

    // `tab`'s call stored with its reply and the look-up after it both lost, the tab closed: the
    // order the office holds for it (0 unless one order is new).
    int storedWithReplyAndLookUpLost(std::unique_ptr<DrCallViewController> tab)
    {
        const std::set<int> before = officeCalls();
        m_server.planFaults("DRCALLREG", {Fault::status504});
        m_server.planFaults("CALLLISTGET", {Fault::none, Fault::status504});
        tab->onRegisterSelect(1);
        settleChoosing(Choose::ours, before);
        tab->dispose();
        m_server.clearFaults();
        std::set<int> added = officeCalls();
        for (const int id : before)
            added.erase(id);
        return added.size() == 1 ? *added.begin() : 0;
    }

    // A scenario of its own: the office's state as a test left it, the desk's cleared, the
    // operator answering 네.
    void startScenario()
    {
        cleanUp();
        m_choices.clear();
        m_handedBack.clear();
        m_yes = true;
        m_operator->clock = wallNow();
    }

    // `tab`'s call stored with its reply and the look-up after it both lost, the tab left open:
    // the order the office holds for it (0 unless one order is new).
    int storedWithItsTabOpen(DrCallViewController &tab)
    {
        const std::set<int> before = officeCalls();
        m_server.planFaults("DRCALLREG", {Fault::status504});
        m_server.planFaults("CALLLISTGET", {Fault::none, Fault::status504});
        tab.onRegisterSelect(1);
        settle();
        m_server.clearFaults();
        std::set<int> added = officeCalls();
        for (const int id : before)
            added.erase(id);
        return added.size() == 1 ? *added.begin() : 0;
    }

    // What entering the same call again did: the DRCALLREG it sent, and the new orders the
    // office holds.
    struct Again
    {
        int sends = 0;
        int onBoard = 0;
    };
    // A call from `tab()` stored with its reply and the look-up after it both lost, its tab
    // closed; `meanwhile` runs; then the same call is entered in a new `tab()` and 접수 pressed.
    Again enteredAgainAfterALostOne(const std::function<std::unique_ptr<DrCallViewController>()> &tab,
                                    const std::function<void()> &meanwhile)
    {
        cleanUp();
        m_choices.clear();
        m_yes = true;
        m_operator->clock = wallNow();
        const std::set<int> before = officeCalls();
        storedWithReplyAndLookUpLost(tab());
        EXPECT_EQ(UnknownRegistrations::allNames().size(), 1) << shownText();
        meanwhile();
        auto editor = tab();
        m_server.clearRequests();
        m_shown.clear();
        editor->onRegisterSelect(1);
        settleChoosing(Choose::ours, before);
        Again again;
        again.sends = sent("DRCALLREG");
        for (const int id : officeCalls())
            again.onBoard += before.contains(id) ? 0 : 1;
        editor->dispose();
        return again;
    }

    // A call registered as another desk would, answered at once; its order number.
    int registerDirectly(const DrCall &call)
    {
        const auto reply =
            ask([&](auto cb) { m_screen->host().commands().registerDrCall(call, cb); });
        return reply.value("result", 0);
    }
    // The customer's call of the same route `ago` (two hours) by the office's clock: it must
    // never pass for the new one.
    int earlierTrip(std::chrono::seconds pcAheadBy, bool done, std::chrono::seconds ago = 2h)
    {
        standin::demo::setServerClockOffset(-pcAheadBy - ago);
        const int id = registerDirectly(regularsTrip(dest()));
        if (done)
            ask([&](auto cb) { m_screen->host().commands().doneDrCall(id, cb); });
        pcAhead(pcAheadBy);
        return id;
    }

    // Another desk of the same member registers the customer's call to `to` while this
    // desk's next DRCALLREG is out; its order number lands in m_otherDesk.
    void anotherDeskAlongside(const Address &to)
    {
        const DrCall theirs = regularsTrip(to);
        m_server.alongsideNext("DRCALLREG", [this, theirs] {
            standin::Request r;
            r.command = "DRCALLREG";
            r.body = json::dump(json::JsonOut{{"data", {{"drcall", *theirs.toJson()}}}});
            m_otherDesk = json::JsonOut::parse(m_server.serve(r).body).value("result", 0);
        });
    }

    // Another desk saves `call` (its memo or staff name changed) while this desk's next
    // DRCALLREG is out.
    void anotherDeskSavesAlongside(const DrCall &call)
    {
        m_server.alongsideNext("DRCALLREG", [this, call] {
            standin::Request r;
            r.command = "DRCALLMOD";
            r.body = json::dump(json::JsonOut{{"data", {{"drcall", *call.toJson()}}}});
            const auto reply = json::JsonOut::parse(m_server.serve(r).body);
            EXPECT_EQ(reply.value("result", -1), call.iddrcall) << reply.dump();
        });
    }

    // The desk's clocks as at a start: no Date, no time the server wrote.
    static void freshDeskClock() { DataHome::transport().serverClock() = ServerClock(); }
    // Time gone on `by` while it stands: this PC's clock, the office's with it, and the PC's
    // uptime unless it slept (`awake` false: a steady clock that stops in sleep would not move).
    struct GoneOn
    {
        explicit GoneOn(std::chrono::seconds by, bool awake = true) : m_by(by)
        {
            setWallClock(wallNow().addSecs(by.count()));
            if (awake)
                UnknownRegistrations::uptimeNow = [by] { return UptimeClock::now() + by; };
        }
        ~GoneOn()
        {
            setWallClock(wallNow().addSecs(-m_by.count()));
            UnknownRegistrations::uptimeNow = &UptimeClock::now;
        }
        GoneOn(const GoneOn &) = delete;
        GoneOn &operator=(const GoneOn &) = delete;
        std::chrono::seconds m_by;
    };
    // The desk knows times the office wrote on its day, as its board listed them: two rows,
    // half an hour and forty minutes before the office's now.
    static void knowOfficesWrites()
    {
        const QDateTime office = QDateTime::fromSecsSinceEpoch(standin::demo::serverTime());
        DataHome::transport().serverClock().noteWritten({office.addSecs(-1800), office.addSecs(-2400)},
                                                        {office.addSecs(-1800), office.addSecs(-2400)}, wallNow());
    }

    std::set<int> officeCalls()
    {
        std::set<int> ids;
        for (const auto &c : m_demo.ledger().calls)
            ids.insert(c.iddrcall);
        return ids;
    }

    // Runs the app until nothing is left to do, answering the chooser as `choose` says.
    void settleChoosing(Choose choose, const std::set<int> &before)
    {
        for (size_t answered = 0;; ++answered) {
            settle();
            if (m_choices.size() <= answered)
                return;
            const Shown &shown = m_choices[answered];
            if (choose == Choose::later) {
                shown.answer.later();
                continue;
            }
            if (choose == Choose::none) {
                shown.answer.none();
                continue;
            }
            // Ours: the row of an order new on the office's books that another desk did not make,
            // else the 재접수's own call (registered again in place).
            const std::set<int> now = officeCalls();
            int row = -1;
            int own = -1;
            for (int i = 0; i < shown.choice.rows.size(); ++i) {
                const int id = shown.choice.rows[i].value(0).toInt();
                if (!before.contains(id) && now.contains(id) && id != m_otherDesk)
                    row = i;
                if (m_sourceCall != 0 && id == m_sourceCall)
                    own = i;
            }
            if (row < 0)
                row = own;
            EXPECT_GE(row, 0) << "our call is among the rows";
            shown.answer.pick(row);
        }
    }

    // One registration on `road` whose first reply meets `fault`; `alongside` runs right
    // before it is sent (another desk's doing, a list planned to fail); `again` runs once
    // that has settled, 접수 or 재접수 pressed again right after it.
    Run run(Road road, Fault fault, Choose choose = Choose::ours,
            const std::function<void()> &alongside = {}, const std::function<void()> &again = {})
    {
        cleanUp();
        m_choices.clear();
        m_otherDesk = 0;
        m_operator->clock = wallNow();
        Run result;
        std::unique_ptr<DrCallViewController> editor;
        std::vector<int> refetched;
        DrCallActions actions(*m_operator, [&](int id) { refetched.push_back(id); });
        std::optional<DrCall> source;
        if (road == Road::editor) {
            editor = regularsTripTab();
        } else {
            source = savedCall(m_sourceCall);
            EXPECT_TRUE(source) << "the done call on the board";
        }
        const std::set<int> before = officeCalls();
        m_server.clearRequests();
        m_server.planFaults("DRCALLREG", {fault});
        if (alongside)
            alongside();
        if (editor)
            editor->onRegisterSelect(1);
        else if (source)
            actions.onReApplyCallSelected(true, *source);
        settleChoosing(choose, before);
        if (again) {
            again();
            if (editor)
                editor->onRegisterSelect(1);
            else if (source)
                actions.onReApplyCallSelected(true, *source);
            settleChoosing(choose, before);
        }
        result.sends = sent("DRCALLREG");
        if (editor && !m_handedBack.empty())
            result.registered = m_handedBack.back().iddrcall;
        if (!editor && !refetched.empty())
            result.registered = refetched.back();
        for (const int id : officeCalls())
            if (!before.contains(id))
                result.added.insert(id);
        result.choices = m_choices;
        if (editor)
            editor->dispose();
        return result;
    }

    // The desk's own new call among `added`: not another desk's.
    int ours(const Run &r) const
    {
        for (const int id : r.added)
            if (id != m_otherDesk)
                return id;
        return 0;
    }

    // What each road tells when the call is not on the list.
    static QString notStoredText(Road road)
    {
        return road == Road::editor
                   ? QStringLiteral("접수되지 않았습니다. 다시 접수하시겠습니까?")
                   : QStringLiteral(
                         "[재접수] 응답을 받지 못했고 서버에 반영되지 않았습니다. 다시 해 주세요.");
    }
    bool shown(const QString &text) const { return m_shown.join(u'\n').contains(text); }
    std::string shownText() const { return m_shown.join(QStringLiteral(" | ")).toStdString(); }

    // The board's done call that 재접수 registers again.
    int m_sourceCall = 0;
    std::chrono::seconds m_pcMoved{0};
    std::vector<Shown> m_choices;
    std::atomic<int> m_otherDesk{0};
};

// Stored or not, whatever this PC's clock says against the office's: a stored call is found
// and never sent again, one not stored is told so (the office's Date agrees with the times its
// board listed); the customer's earlier call of the same route is never taken for it.
TEST_F(LostRegistrationTest, ALostRegistrationIsFoundOnTheListWhateverThisPcsClockSays)
{
    for (const Road road : {Road::editor, Road::reApply}) {
        for (const auto ahead : kPcAhead) {
            for (const bool stored : {true, false}) {
                SCOPED_TRACE(::testing::Message()
                             << roadName(road) << ", this PC " << ahead.count() << " s ahead, "
                             << (stored ? "stored" : "not stored"));
                freshDeskClock();
                const int earlier = earlierTrip(ahead, road == Road::reApply);
                knowOfficesWrites();
                m_sourceCall = earlier;
                const Run r = run(road, lostReply(stored));
                EXPECT_TRUE(r.choices.empty()) << "nothing to choose: the list tells";
                EXPECT_NE(r.registered, earlier);
                if (stored) {
                    EXPECT_EQ(r.sends, 1) << shownText();
                    EXPECT_EQ(r.added.size(), 1u) << "one call on the board";
                    EXPECT_EQ(r.registered, ours(r)) << shownText();
                    EXPECT_FALSE(shown(notStoredText(road))) << shownText();
                } else if (road == Road::editor) {
                    // "다시 접수하시겠습니까?" 네: sent once more, and that one is answered.
                    EXPECT_TRUE(shown(notStoredText(road))) << shownText();
                    EXPECT_EQ(r.sends, 2);
                    EXPECT_EQ(r.added.size(), 1u);
                    EXPECT_EQ(r.registered, ours(r));
                } else {
                    EXPECT_TRUE(shown(notStoredText(road))) << shownText();
                    EXPECT_EQ(r.sends, 1);
                    EXPECT_TRUE(r.added.empty());
                    EXPECT_EQ(r.registered, std::nullopt);
                }
            }
        }
    }
}

// Another desk of the same member registers a call for the same customer between the sending
// and the look-up: it is never taken silently. With ours stored too, the operator picks among
// the two and the desk takes the pick; alone, the operator says it is none of them.
TEST_F(LostRegistrationTest, AnotherDesksCallIsNeverTakenSilently)
{
    const struct
    {
        const char *name;
        bool stored;
        bool sameRoute; // the other desk's call goes where ours goes
    } cases[] = {
        {"ours stored, theirs elsewhere", true, false},
        {"ours stored, theirs the same route", true, true},
        {"ours not stored, theirs elsewhere", false, false},
    };
    for (const Road road : {Road::editor, Road::reApply}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(::testing::Message() << roadName(road) << ", " << c.name);
            m_sourceCall = earlierTrip(90s, road == Road::reApply);
            const Run r = run(road, lostReply(c.stored), c.stored ? Choose::ours : Choose::none,
                              [&] { anotherDeskAlongside(c.sameRoute ? dest() : otherDest()); });
            const int theirs = m_otherDesk;
            ASSERT_NE(theirs, 0) << "the other desk's call is on the office's books";
            EXPECT_NE(r.registered, theirs) << "theirs is not taken for ours";
            EXPECT_FALSE(r.choices.empty()) << "never silently: " << shownText();
            if (!r.choices.empty()) {
                const RowChoice &first = r.choices.front().choice;
                EXPECT_EQ(first.title, QStringLiteral("접수 여부 확인"));
                EXPECT_EQ(first.rows.size(), c.stored ? 2 : 1)
                    << "ours and theirs, never the earlier call";
            }
            if (c.stored) {
                EXPECT_EQ(r.sends, 1);
                EXPECT_EQ(r.registered, ours(r)) << "the operator's pick";
                continue;
            }
            EXPECT_TRUE(shown(notStoredText(road))) << shownText();
            if (road == Road::editor) {
                EXPECT_EQ(r.sends, 2) << "sent again on the operator's word";
                EXPECT_EQ(r.registered, ours(r));
            } else {
                EXPECT_EQ(r.registered, std::nullopt);
            }
        }
    }
}

// The office may register a 재접수 again under the row's own order number instead of a new
// one: the row then bears the marks of a new registration (a later regdate and a state in
// progress, or, where the office keeps both, only the cash payment the 재접수 sent in place of
// its own), and that is the call registered. Another desk saving the call's memo or staff name
// meanwhile changes the row too, but is no registration: a 재접수 not stored is never told
// stored. Another desk's new fee (where no other mark is left) makes the row neither
// registered nor as it stood: unknown, told so, and nothing sent again.
TEST_F(LostRegistrationTest, AReApplyRegisteredAgainUnderItsOwnNumberIsRecognised)
{
    enum class Meanwhile { nothing, memo, staffName, fee };
    for (const bool keeps : {false, true}) {
        for (const bool stored : {true, false}) {
            for (const Meanwhile meanwhile :
                 {Meanwhile::nothing, Meanwhile::memo, Meanwhile::staffName, Meanwhile::fee}) {
                SCOPED_TRACE(::testing::Message()
                             << (keeps ? "in place keeping state and regdate" : "in place")
                             << ", " << (stored ? "stored" : "not stored")
                             << ", another desk's change " << int(meanwhile));
                pcAhead(90s);
                m_demo.setReRegistersInPlace(true);
                m_demo.setInPlaceKeepsStateAndTime(keeps);
                m_sourceCall = earlierTrip(90s, true);
                std::optional<DrCall> theirs;
                if (meanwhile != Meanwhile::nothing) {
                    theirs = savedCall(m_sourceCall);
                    ASSERT_TRUE(theirs);
                    if (meanwhile == Meanwhile::memo)
                        theirs->memo1 = "다른 데스크의 메모";
                    else if (meanwhile == Meanwhile::staffName)
                        theirs->staffname = "김상담";
                    else
                        theirs->payment->fee = theirs->payment->cash = 25000;
                }
                const Run r = run(Road::reApply, lostReply(stored), Choose::none, [&] {
                    if (theirs)
                        anotherDeskSavesAlongside(*theirs);
                });
                EXPECT_TRUE(r.added.empty()) << "no new order";
                EXPECT_TRUE(r.choices.empty()) << shownText();
                EXPECT_EQ(r.sends, 1);
                const QString told =
                    QStringLiteral("[재접수] 응답을 받지 못했지만 서버에 반영된 것을 확인하였습니다.");
                // The other desk saves after the registration: a new fee over the payment sent
                // leaves an office that keeps state and regdate no mark of it.
                const bool unclear = meanwhile == Meanwhile::fee && (!stored || keeps);
                if (stored && !unclear) {
                    EXPECT_EQ(r.registered, m_sourceCall);
                    EXPECT_TRUE(shown(told)) << shownText();
                } else if (unclear) {
                    EXPECT_EQ(r.registered, std::nullopt);
                    EXPECT_FALSE(shown(told)) << shownText();
                    EXPECT_FALSE(shown(notStoredText(Road::reApply))) << shownText();
                    EXPECT_TRUE(shown(call_editor::registrationUnknownText(QStringLiteral("재접수"))))
                        << shownText();
                } else {
                    EXPECT_EQ(r.registered, std::nullopt);
                    EXPECT_FALSE(shown(told)) << shownText();
                    EXPECT_TRUE(shown(notStoredText(Road::reApply))) << shownText();
                }
            }
        }
    }
}

// The list before the sending could not be read: no row can be told new but by its time, so
// every look-alike registered since the server's last trusted time goes before the operator,
// the customer's call of moments before among them (but not the call a 재접수 sends, while it
// bears no mark of a registration); the pick is taken, "해당 없음" leads to the not-stored
// road, and "나중에 확인" leaves it unknown without a second call.
TEST_F(LostRegistrationTest, WithoutTheListBeforeTheOperatorTellsWhichCallIsNew)
{
    const struct
    {
        bool stored;
        Choose choose;
    } cases[] = {{true, Choose::ours}, {false, Choose::none}, {true, Choose::later}};
    for (const Road road : {Road::editor, Road::reApply}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(::testing::Message()
                         << roadName(road) << ", " << (c.stored ? "stored" : "not stored")
                         << ", operator " << int(c.choose));
            pcAhead(-90s);
            m_sourceCall = road == Road::reApply ? earlierTrip(-90s, true) : 0;
            const int earlier = earlierTrip(-90s, false, 0s);
            const Run r = run(road, lostReply(c.stored), c.choose,
                              [this] { m_server.planFaults("CALLLISTGET", {Fault::status502}); });
            EXPECT_FALSE(r.choices.empty()) << shownText();
            if (r.choices.empty())
                continue;
            bool earlierShown = false;
            bool sourceShown = false;
            for (const QStringList &row : r.choices.front().choice.rows) {
                earlierShown = earlierShown || row.value(0).toInt() == earlier;
                sourceShown = sourceShown || row.value(0).toInt() == m_sourceCall;
            }
            EXPECT_TRUE(earlierShown) << "the call of moments before is not ruled out without the list";
            EXPECT_FALSE(sourceShown) << "the re-applied call as it was is no registration";
            EXPECT_NE(r.registered, earlier);
            if (c.choose == Choose::ours) {
                EXPECT_EQ(r.sends, 1);
                EXPECT_EQ(r.registered, ours(r));
            } else if (c.choose == Choose::none && road == Road::editor) {
                EXPECT_TRUE(shown(notStoredText(road))) << shownText();
                EXPECT_EQ(r.sends, 2);
            } else if (c.choose == Choose::none) {
                // The editor's calls of the trip before it, with no list to hold them, are kept
                // out by their times alone: that none is the call cannot be told.
                EXPECT_TRUE(shown(call_editor::registrationUnknownText(QStringLiteral("재접수")))) << shownText();
                EXPECT_EQ(r.sends, 1);
            } else {
                EXPECT_EQ(r.sends, 1) << "nothing sent again";
                EXPECT_EQ(r.registered, std::nullopt);
                EXPECT_FALSE(shown(notStoredText(road))) << shownText();
            }
        }
    }
}

// The look-up's days come from every clock the desk has, and it never guesses: this PC's date
// moved 2 or 3 days during the run (before the list read, between it and the sending, during
// the wait), a Date of another clock than the one the office writes regdate with (30 days
// on, 1970, 9999), one that jumps during the wait, none ever, a garbled one; the desk's board
// listed the office's day. A stored call is never sent twice; no CALLLISTGET reads more than
// the bound; a call not stored is told so whenever a Date from after the sending is known and
// another clock agrees with it (this PC, or the times the office wrote), and otherwise left
// unknown, told as such, with nothing sent again.
TEST_F(LostRegistrationTest, ALostRegistrationIsNeverGuessedWhateverClockTheDeskHas)
{
    enum class Stage { start, beforeSend, wait };
    using Event = std::pair<Stage, std::function<void()>>;
    const std::time_t day1970 = 86400;               // 1970-01-02
    const std::time_t day9999 = 253402214400;        // 9999-12-30
    const auto noDateEver = [this] {
        DataHome::transport().serverClock() = ServerClock();
        dateHeader([] { return std::string(); });
    };
    const struct
    {
        const char *name;
        std::vector<Event> events;
        bool findable; // a stored call is found on the days read
        bool certain;  // a call not stored is told so
        // The board's 재접수 also reads the days of its own row, today's: a stored call is found.
        bool ownDayFinds = false;
    } cases[] = {
        {"PC +2 d before the list", {{Stage::start, [&] { movePc(48h); }}}, true, true},
        {"PC -2 d before the list", {{Stage::start, [&] { movePc(-48h); }}}, true, true},
        {"PC +3 d between the list and the sending", {{Stage::beforeSend, [&] { movePc(72h); }}}, true, true},
        {"PC -3 d between the list and the sending", {{Stage::beforeSend, [&] { movePc(-72h); }}}, true, true},
        {"PC +2 d during the wait", {{Stage::wait, [&] { movePc(48h); }}}, true, true},
        {"PC -3 d during the wait", {{Stage::wait, [&] { movePc(-72h); }}}, true, true},
        {"a Date 30 days on", {{Stage::start, [&] { dateHeader(dateApart(30)); }}}, true, false},
        {"a Date of 1970", {{Stage::start, [&] { dateHeader(dateOnDay(day1970)); }}}, true, false},
        {"a Date of 9999", {{Stage::start, [&] { dateHeader(dateOnDay(day9999)); }}}, true, false},
        {"a Date of 1970 turning right during the wait",
         {{Stage::start, [&] { dateHeader(dateOnDay(day1970)); }}, {Stage::wait, [&] { dateHeader({}); }}},
         true, true},
        {"a right Date jumping back to 1970 during the wait",
         {{Stage::wait, [&] { dateHeader(dateOnDay(day1970)); }}}, true, false},
        {"a right Date jumping 30 days on during the wait",
         {{Stage::wait, [&] { dateHeader(dateApart(30)); }}}, true, false},
        {"a Date 30 days on, the PC +3 d during the wait",
         {{Stage::start, [&] { dateHeader(dateApart(30)); }}, {Stage::wait, [&] { movePc(72h); }}}, true, false},
        {"no Date ever", {{Stage::start, noDateEver}}, true, false},
        {"no Date ever, the PC +3 d during the wait",
         {{Stage::start, noDateEver}, {Stage::wait, [&] { movePc(72h); }}}, true, false},
        {"no Date ever, the PC 3 days behind all along",
         {{Stage::start, noDateEver}, {Stage::start, [&] { movePc(-72h); }}}, false, false, true},
        {"a garbled Date",
         {{Stage::start,
           [&] {
               DataHome::transport().serverClock() = ServerClock();
               dateHeader([] { return std::string("Thu, 99 Foo 20x6 25:61:00 GMT"); });
           }}},
         true, false},
    };
    m_operator->wallClock = true;
    for (const Road road : {Road::editor, Road::reApply}) {
        for (const auto &c : cases) {
            for (const bool stored : {true, false}) {
                SCOPED_TRACE(::testing::Message() << roadName(road) << ", " << c.name << ", "
                                                  << (stored ? "stored" : "not stored"));
                freshDeskClock();
                m_sourceCall = earlierTrip(0s, road == Road::reApply);
                knowOfficesWrites();
                const bool finds = road == Road::reApply && c.ownDayFinds;
                // A row the list before did not cover goes before the operator, who knows it.
                const Run r = run(road, lostReply(stored), stored ? Choose::ours : Choose::none, [&] {
                    for (const auto &[stage, does] : c.events) {
                        if (stage == Stage::start)
                            does();
                        else
                            m_server.alongsideNext(stage == Stage::beforeSend ? "CALLLISTGET" : "DRCALLREG", does);
                    }
                });
                EXPECT_LE(longestListRead(), call_editor::kMaxDaysPerRead);
                const bool toldUnknown = shown(call_editor::registrationUnknownText(
                    road == Road::editor ? QStringLiteral("접수") : QStringLiteral("재접수")));
                if (stored) {
                    EXPECT_EQ(r.sends, 1) << "never a second DRCALLREG: " << shownText();
                    EXPECT_EQ(r.added.size(), 1u);
                    EXPECT_FALSE(shown(notStoredText(road))) << shownText();
                    if (c.findable || finds)
                        EXPECT_EQ(r.registered, ours(r)) << shownText();
                    else
                        EXPECT_TRUE(toldUnknown) << shownText();
                } else if (c.certain) {
                    EXPECT_TRUE(shown(notStoredText(road))) << shownText();
                    EXPECT_EQ(r.sends, road == Road::editor ? 2 : 1) << "sent again on the operator's word";
                } else {
                    EXPECT_TRUE(toldUnknown) << shownText();
                    EXPECT_FALSE(shown(notStoredText(road))) << shownText();
                    EXPECT_EQ(r.sends, 1) << "nothing sent again on a guess";
                    EXPECT_TRUE(r.added.empty());
                }
                // The clocks as they were for the next case.
                dateHeader({});
                if (m_pcMoved != 0s)
                    movePc(-m_pcMoved);
            }
        }
    }
}

// An unknown outcome never traps the tab: 접수 or 재접수 pressed again looks again before
// sending anything, and when that look cannot tell either, the operator may send again only
// by answering a question that says the call may already be on the board; 아니오 leaves it
// unknown with nothing sent. A look that finds the call decides; a Date read again alone never
// tells "not stored" of a sending made with none: the office's clock may have been put right
// since, and the call stored on a day the look does not read.
TEST_F(LostRegistrationTest, AnUnknownOutcomeIsSentAgainOnlyOnTheOperatorsWord)
{
    const auto noDateEver = [this] {
        DataHome::transport().serverClock() = ServerClock();
        dateHeader([] { return std::string(); });
    };
    const struct
    {
        const char *name;
        bool stored;
        bool dateBack; // the Date is read again before the second look: it tells
        bool yes;
        int sends;
    } cases[] = {
        {"not stored, still unknown, 네", false, false, true, 2},
        {"not stored, still unknown, 아니오", false, false, false, 1},
        {"stored, still unknown, 아니오", true, false, false, 1},
        {"not stored, the Date read again", false, true, true, 2},
        {"stored, the Date read again", true, true, true, 1},
    };
    m_operator->wallClock = true;
    for (const Road road : {Road::editor, Road::reApply}) {
        for (const auto &c : cases) {
            // The board's 재접수 reads its own row's day, today: a stored one is found at once.
            if (road == Road::reApply && c.stored)
                continue;
            SCOPED_TRACE(::testing::Message() << roadName(road) << ", " << c.name);
            m_sourceCall = earlierTrip(0s, road == Road::reApply);
            const QString what = road == Road::editor ? QStringLiteral("접수") : QStringLiteral("재접수");
            // A stored call is out of reach of the first look: this PC 3 days behind, no Date.
            const auto start = [&] {
                noDateEver();
                if (c.stored)
                    movePc(-72h);
            };
            const Run r = run(road, lostReply(c.stored), c.stored ? Choose::ours : Choose::none, start, [&] {
                EXPECT_TRUE(shown(call_editor::registrationUnknownText(what))) << shownText();
                m_yes = c.yes;
                if (c.dateBack) {
                    dateHeader({});
                    // Any reply brings the Date to the desk.
                    ask([&](auto cb) { m_screen->host().commands().getDrCallInfo(m_sourceCall, cb); });
                }
            });
            m_yes = true;
            dateHeader({});
            if (m_pcMoved != 0s)
                movePc(-m_pcMoved);
            const bool found = c.dateBack && c.stored;
            EXPECT_EQ(r.sends, c.sends) << shownText();
            EXPECT_EQ(shown(call_editor::sendAgainUnknownQuestion(what)), !found) << shownText();
            if (found) {
                EXPECT_EQ(r.registered, ours(r)) << shownText();
            }
            EXPECT_FALSE(shown(notStoredText(road))) << "told not stored by a Date alone: " << shownText();
            if (c.stored) {
                EXPECT_EQ(r.added.size(), 1u) << "one call on the board";
            }
        }
    }
}

// A reply's Date is the server's day only while another clock agrees with it: this PC's, or
// the times the office wrote that the desk knows (its board listed the office's day). This PC
// right or 3 days off, the Date right, 30 days on, 1970, 9999 or none, on the editor's 접수
// and on the board's 재접수 registered under a new number and in place: a stored call is
// never sent twice, and "not stored" is concluded exactly when two clocks agree on a day read;
// otherwise it is told unknown with nothing sent again.
TEST_F(LostRegistrationTest, ADateCountsOnlyWhileAnotherClockAgrees)
{
    enum class Way { editor, reApplyNew, reApplyInPlace };
    const std::time_t day1970 = 86400;        // 1970-01-02
    const std::time_t day9999 = 253402214400; // 9999-12-30
    const struct
    {
        const char *name;
        std::function<std::string()> header; // empty: the office's own
        bool right;
    } dates[] = {
        {"the Date right", {}, true},
        {"a Date 30 days on", dateApart(30), false},
        {"a Date of 1970", dateOnDay(day1970), false},
        {"a Date of 9999", dateOnDay(day9999), false},
        {"no Date", [] { return std::string(); }, false},
    };
    for (const Way way : {Way::editor, Way::reApplyNew, Way::reApplyInPlace}) {
        const Road road = way == Way::editor ? Road::editor : Road::reApply;
        m_demo.setReRegistersInPlace(way == Way::reApplyInPlace);
        for (const std::chrono::seconds pc : std::initializer_list<std::chrono::seconds>{0s, 72h, -72h}) {
            for (const auto &date : dates) {
                for (const bool writesKnown : {false, true}) {
                    for (const bool stored : {true, false}) {
                        SCOPED_TRACE(::testing::Message()
                                     << int(way) << ", this PC " << pc.count() << " s ahead, " << date.name
                                     << (writesKnown ? ", the office's writes known" : ", no write known")
                                     << ", " << (stored ? "stored" : "not stored"));
                        // The Date as it is from the desk's start on.
                        freshDeskClock();
                        dateHeader(date.header);
                        m_sourceCall = earlierTrip(pc, road == Road::reApply);
                        if (writesKnown)
                            knowOfficesWrites();
                        const Run r = run(road, lostReply(stored), stored ? Choose::ours : Choose::none);
                        dateHeader({});
                        const QString what = road == Road::editor ? QStringLiteral("접수") : QStringLiteral("재접수");
                        const bool toldUnknown = shown(call_editor::registrationUnknownText(what));
                        const bool agree = date.right && (pc == 0s || writesKnown);
                        if (stored) {
                            EXPECT_EQ(r.sends, 1) << "never a second DRCALLREG: " << shownText();
                            EXPECT_FALSE(shown(notStoredText(road))) << shownText();
                            EXPECT_TRUE(r.registered == ours(r) || (way == Way::reApplyInPlace && r.registered == m_sourceCall) ||
                                        toldUnknown)
                                << shownText();
                        } else if (agree) {
                            EXPECT_TRUE(shown(notStoredText(road))) << shownText();
                            EXPECT_EQ(r.sends, road == Road::editor ? 2 : 1);
                        } else {
                            EXPECT_TRUE(toldUnknown) << shownText();
                            EXPECT_FALSE(shown(notStoredText(road))) << shownText();
                            EXPECT_EQ(r.sends, 1) << "nothing sent again on one clock";
                            EXPECT_TRUE(r.added.empty());
                        }
                    }
                }
            }
        }
    }
}

// This PC's date moved four days forward right before a registration: the list before reads
// the wrong days, and the look-up finds the customer's 30 calls of the same route written
// two hours to a day before. A trusted server clock (the Date the board's times agreed with,
// or the last one this PC agreed with before it moved) rules them out: the chooser offers
// only the call itself, and with none left "not stored" is told where a trusted Date from
// after the sending lies in a day read, unknown where none does.
TEST_F(LostRegistrationTest, TheChooserOffersOnlyCallsThatCouldBeOurs)
{
    // The customer's calls, two hours to a day before the office's now.
    for (int k = 0; k < 30; ++k) {
        standin::demo::setServerClockOffset(-2h - k * 40min);
        registerDirectly(regularsTrip(k % 2 ? dest() : otherDest()));
    }
    standin::demo::setServerClockOffset(0s);
    m_operator->wallClock = true;
    int index = 0;
    for (const Road road : {Road::editor, Road::reApply}) {
        for (const bool writesKnown : {true, false}) {
            for (const bool stored : {true, false}) {
                SCOPED_TRACE(::testing::Message() << roadName(road)
                                                  << (writesKnown ? ", the office's writes known" : ", no write known")
                                                  << ", " << (stored ? "stored" : "not stored"));
                // Each case a few hours on by the office's clock: the calls of the cases before
                // are as old as the customer's.
                const std::chrono::seconds office = 3h * index++;
                freshDeskClock();
                m_sourceCall = road == Road::reApply ? earlierTrip(-office, true, 3h) : 0;
                pcAhead(-office);
                if (writesKnown)
                    knowOfficesWrites();
                const Run r = run(road, lostReply(stored), stored ? Choose::ours : Choose::none, [&] {
                    movePc(96h);
                    standin::demo::setServerClockOffset(-m_pcMoved + office);
                });
                movePc(-m_pcMoved);
                for (const Shown &c : r.choices)
                    EXPECT_EQ(c.choice.rows.size(), 1u) << "only a call written while the request was out";
                if (stored) {
                    EXPECT_EQ(r.sends, 1) << shownText();
                    EXPECT_EQ(r.registered, ours(r)) << shownText();
                    continue;
                }
                EXPECT_TRUE(r.choices.empty()) << "no old call offered as the new one";
                EXPECT_TRUE(r.added.empty() || road == Road::editor);
                // The 재접수's list before, read hours on, holds none of the customer's calls of
                // the trip: they are kept out by their times alone, so that none is the call
                // cannot be told.
                if (writesKnown && road == Road::editor) {
                    EXPECT_TRUE(shown(notStoredText(road))) << shownText();
                    EXPECT_EQ(r.sends, road == Road::editor ? 2 : 1);
                } else {
                    const QString what = road == Road::editor ? QStringLiteral("접수") : QStringLiteral("재접수");
                    EXPECT_TRUE(shown(call_editor::registrationUnknownText(what))) << shownText();
                    EXPECT_EQ(r.sends, 1);
                }
            }
        }
    }
    standin::demo::setServerClockOffset(0s);
}

// A registration left unknown (its reply and its look-up both lost) is the desk's, whatever the
// operator does next: the tab closed, the board left by the menu and opened again, or the app
// killed and started again (the journal read back by a new run). Nothing is forgotten, and any
// later 접수 of the same phone and places from a new tab, or 재접수 of the same call, looks it
// up before it sends: stored, nothing is sent; not stored, it goes (the board's after telling
// so); unknown, it goes only on 네 to a question saying the call may already be on the board.
TEST_F(LostRegistrationTest, ARegistrationLeftUnknownIsTheDesksWhateverIsLeft)
{
    enum class Leave { tab, menu, restart, killWhileOut, dayLater };
    enum class Sent { editor, reApplyNew, reApplyInPlace };
    const auto leaveName = [](Leave l) {
        return l == Leave::tab               ? "the tab closed"
               : l == Leave::menu            ? "the board left and opened again"
               : l == Leave::restart         ? "a kill and restart"
               : l == Leave::dayLater        ? "the tab closed, looked up 21 hours later"
                                             : "a kill while the registration is out, and a restart";
    };
    const auto sentName = [](Sent s) {
        return s == Sent::editor ? "editor 접수" : s == Sent::reApplyNew ? "재접수, new number" : "재접수 in place";
    };
    for (const Sent road : {Sent::editor, Sent::reApplyNew, Sent::reApplyInPlace}) {
        for (const Leave leave : {Leave::tab, Leave::menu, Leave::restart, Leave::killWhileOut, Leave::dayLater}) {
            for (const bool stored : {true, false}) {
                // Out, it is stored already (the office holds its answer).
                if (leave == Leave::killWhileOut && !stored)
                    continue;
                SCOPED_TRACE(::testing::Message() << sentName(road) << ", " << leaveName(leave) << ", "
                                                  << (stored ? "stored" : "not stored"));
                cleanUp();
                m_choices.clear();
                m_yes = true;
                m_operator->clock = wallNow();
                m_demo.setReRegistersInPlace(road == Sent::reApplyInPlace);
                const bool editorRoad = road == Sent::editor;
                m_sourceCall = earlierTrip(90s, !editorRoad);
                const QString what = editorRoad ? QStringLiteral("접수") : QStringLiteral("재접수");
                const std::set<int> before = officeCalls();
                const auto press = [&](DrCallViewController *editor, DrCallActions *actions) {
                    if (editor)
                        editor->onRegisterSelect(1);
                    else if (const std::optional<DrCall> source = savedCall(m_sourceCall))
                        actions->onReApplyCallSelected(true, *source);
                    settleChoosing(Choose::ours, before);
                };

                // What a kill leaves is what the journal holds: read back by a new run (nothing
                // of the run before writes it once it is closed).
                QStringList named;
                const auto restart = [&] {
                    named = UnknownRegistrations::allNames();
                    DeskJournals::close();
                    EXPECT_TRUE(UnknownRegistrations::allNames().isEmpty());
                };
                const auto startAgain = [&] {
                    DataHome::transport().serverClock() = ServerClock();
                    DeskJournals::open(DataHome::serverRoot(), DataHome::signedInStaff->idstaff);
                    EXPECT_EQ(UnknownRegistrations::allNames(), named) << "named again after the restart";
                    DeskJournals::takeAlert();
                };
                m_server.clearRequests();
                {
                    std::unique_ptr<DrCallViewController> editor = editorRoad ? regularsTripTab() : nullptr;
                    DrCallActions actions(*m_operator, [](int) {});
                    if (leave == Leave::killWhileOut) {
                        m_server.planFaults("DRCALLREG", {Fault::lose});
                        if (editor)
                            editor->onRegisterSelect(1);
                        else if (const std::optional<DrCall> source = savedCall(m_sourceCall))
                            actions.onReApplyCallSelected(true, *source);
                        ASSERT_TRUE(runUntil([&] { return sent("DRCALLREG") == 1; }));
                        ASSERT_EQ(UnknownRegistrations::allNames().size(), 1) << "kept before it went";
                        restart();
                    } else {
                        // The registration and the look-up after it both go unanswered.
                        m_server.planFaults("DRCALLREG", {lostReply(stored)});
                        m_server.planFaults("CALLLISTGET", {Fault::none, Fault::status504});
                        press(editor.get(), &actions);
                        ASSERT_EQ(sent("DRCALLREG"), 1);
                        ASSERT_TRUE(shown(call_editor::registrationUnknownText(what))) << shownText();
                        ASSERT_EQ(UnknownRegistrations::allNames().size(), 1);
                        // The tab or the board goes (the menu ends the board and its tabs with it).
                        if (editor)
                            editor->dispose();
                    }
                }
                m_server.clearFaults();
                m_server.releaseHeld();
                if (leave == Leave::killWhileOut) {
                    startAgain();
                } else {
                    named = UnknownRegistrations::allNames();
                    EXPECT_EQ(named.size(), 1) << "nothing is forgotten with the screen";
                    EXPECT_EQ(UnknownRegistrations::leftOver().size(), 1u) << "no screen keeps it now";
                    if (leave == Leave::restart) {
                        restart();
                        startAgain();
                    }
                    // By the steady clock: the days read near the clocks now need not hold
                    // the sending any more.
                    if (leave == Leave::dayLater) {
                        const auto later = UptimeClock::now() + 21h;
                        UnknownRegistrations::uptimeNow = [later] { return later; };
                    }
                }

                // Again: a new tab of the same phone and places, or 재접수 of the same call. The
                // operator first says 아니오 to whatever is asked, then 네.
                std::unique_ptr<DrCallViewController> editor = editorRoad ? regularsTripTab() : nullptr;
                DrCallActions actions(*m_operator, [](int) {});
                m_server.clearRequests();
                m_shown.clear();
                m_yes = false;
                press(editor.get(), &actions);
                const std::vector<std::string> first = sent();
                const auto firstReg = std::find(first.begin(), first.end(), "DRCALLREG");
                EXPECT_NE(std::find(first.begin(), firstReg, "CALLLISTGET"), firstReg)
                    << "looked up before anything is sent";
                const bool askedToSend =
                    shown(call_editor::sendAgainUnknownQuestion(what));
                if (askedToSend) {
                    EXPECT_EQ(sent("DRCALLREG"), 0) << "아니오: nothing sent";
                    EXPECT_EQ(UnknownRegistrations::allNames(), named) << "아니오 keeps it";
                    m_yes = true;
                    press(editor.get(), &actions);
                }
                const std::set<int> now = officeCalls();
                std::set<int> added;
                for (const int id : now)
                    if (!before.contains(id))
                        added.insert(id);
                if (stored) {
                    EXPECT_FALSE(askedToSend) << "found: " << shownText();
                    EXPECT_EQ(sent("DRCALLREG"), 0) << "never sent twice: " << shownText();
                    EXPECT_EQ(added.size(), road == Sent::reApplyInPlace ? 0u : 1u);
                } else {
                    // Not stored: told so and sent (the board's on the next press), or unknown
                    // and sent on 네 alone. An earlier run's days are never certain.
                    EXPECT_EQ(askedToSend, leave == Leave::restart || leave == Leave::dayLater) << shownText();
                    if (!editorRoad && !askedToSend) {
                        EXPECT_EQ(sent("DRCALLREG"), 0) << shownText();
                        press(nullptr, &actions);
                    }
                    EXPECT_EQ(sent("DRCALLREG"), 1) << shownText();
                }
                EXPECT_TRUE(UnknownRegistrations::allNames().isEmpty()) << "told, it ends: " << shownText();
                UnknownRegistrations::uptimeNow = &UptimeClock::now;
                if (editor)
                    editor->dispose();
            }
        }
    }
    m_demo.setReRegistersInPlace(false);
}

// A card-paid 접수 whose reply and look-up are both lost keeps its payment in its tab, waiting
// on a look the operator leaves for later. A new tab with the same phone and places then looks
// that registration up before it sends, finds it not stored, and sends its own call. The first
// tab's approval stands on no call: the tab must give it back to send again or to cancel, or
// hand it to the desk. It must never keep holding it with nothing left to look up: a payment an
// editor holds refuses the tab's close, the menu and the window's close, so the operator would
// be shut in with a customer charged for nothing.
TEST_F(LostRegistrationTest, APaidTabWhoseRegistrationAnotherTabToldNotStoredIsNeverShutIn)
{
    cleanUp();
    m_operator->clock = wallNow();
    auto first = regularsTripTab();
    first->onPayTypeSelect(2);
    payByCard(*first);
    ASSERT_TRUE(first->isPaid()) << shownText();
    const std::string authno = first->paymentResult()->authno;

    // Not stored; its look-up cannot read the list, and "다시 확인" is left for later.
    m_server.clearRequests();
    m_server.planFaults("DRCALLREG", {Fault::status502});
    m_server.planFaults("CALLLISTGET", std::vector<Fault>(8, Fault::status502));
    m_yes = false;
    first->onRegisterSelect(1);
    settle();
    m_server.clearFaults();
    ASSERT_EQ(first->unresolved(), DrCallViewController::Unresolved::saveUnknown) << shownText();
    ASSERT_TRUE(UnknownRegistrations::any());

    // The same call from a new tab, in cash: looked up first, told not stored, sent.
    m_yes = true;
    auto second = regularsTripTab();
    second->onRegisterSelect(1);
    settle();
    ASSERT_EQ(sent("DRCALLREG"), 2) << shownText();
    ASSERT_FALSE(UnknownRegistrations::any()) << "the look ended the first tab's entry";

    // The first tab: 결제취소, and 네 to whatever it asks.
    m_shown.clear();
    first->cardCancelPaymentClicked();
    settle();
    EXPECT_FALSE(m_shown.isEmpty()) << "결제취소 puts nothing before the operator";
    EXPECT_FALSE(HeldPayments::heldByEditor())
        << "the tab still holds the approval, with its tab, the menu and the window refused: " << shownText();
    EXPECT_FALSE(first->isPaid() && !approvalCancelled(authno) && first->unresolved() != DrCallViewController::Unresolved::none)
        << "an approval on no call, held with no way on";
    first->dispose();
    second->dispose();
}

// The journal keeps a registration left unknown with its phone encrypted under the office's
// field key. The office has given its desks a new key since (the entry was journaled under the
// old one): the phone no longer reads, and the entry is kept and named by its places. The
// operator enters the same call again in a new tab, the same customer and places: nothing tells
// it is the same customer, so the new phone looks nothing up, but nothing may go before the
// operator is asked, shown the entry's call beside the new one. Sent unasked, a second DRCALLREG
// puts the call on the board twice and sends two drivers.
TEST_F(LostRegistrationTest, ARegistrationWhosePhoneNoLongerReadsStillStopsTheSameCall)
{
    const auto journaledUnderAnOldKey = [this] {
        // The next start reads a journal written under the office's old key.
        DeskJournals::close();
        QFile file(RegistrationJournal::fileFor(PaymentJournal::fileFor(HeldPayments::folder, DataHome::serverRoot(),
                                                                        DataHome::signedInStaff->idstaff)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
        QJsonArray registrations = root.value(QStringLiteral("entries")).toArray();
        ASSERT_EQ(registrations.size(), 1);
        QJsonObject entry = registrations[0].toObject();
        QJsonObject call = entry.value(QStringLiteral("call")).toObject();
        const auto oldKey = FieldCipher::create(QByteArray("fedcba9876543210fedcba9876543210"));
        ASSERT_TRUE(oldKey.ok());
        call.insert(QStringLiteral("cid"), oldKey->encode(QStringLiteral("01055551001")));
        entry.insert(QStringLiteral("call"), call);
        registrations[0] = entry;
        root.insert(QStringLiteral("entries"), registrations);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(root).toJson());
        file.close();
        DataHome::transport().serverClock() = ServerClock();
        DeskJournals::open(DataHome::serverRoot(), DataHome::signedInStaff->idstaff);
        DeskJournals::takeAlert();
        ASSERT_EQ(UnknownRegistrations::allNames().size(), 1) << "kept and named after the restart";
        m_yes = false;
    };
    const Again again = enteredAgainAfterALostOne([this] { return regularsTripTab(); }, journaledUnderAnOldKey);
    EXPECT_TRUE(shown(QStringLiteral("번호 없음 강남역 → 서울역"))) << "asked, naming the entry: " << shownText();
    EXPECT_EQ(again.sends, 0) << "sent with no question: " << shownText();
    EXPECT_EQ(again.onBoard, 1) << "the same call on the board twice";
    EXPECT_EQ(UnknownRegistrations::allNames().size(), 1) << "the entry stays to be looked up by its own values";
}

// A call taken without a phone (the caller's number withheld) is a call all the same: its
// registration left unknown, the operator enters it again in a new tab, from the same place to
// the same place. That 접수 must look the first one up before it sends and, found still served,
// ask (아니오 here); sent unasked, a second DRCALLREG puts it on the board twice and sends two
// drivers to the same customer.
TEST_F(LostRegistrationTest, ARegistrationWithoutAPhoneLeftUnknownStillStopsTheSameCall)
{
    const auto phonelessTab = [this] {
        DrCall call;
        call.idbranch = DataHome::signedInStaff->getCallableBranchList().front()->idbranch;
        auto editor = openEditor(call);
        settle();
        enterTrip(*editor);
        return editor;
    };
    const Again again = enteredAgainAfterALostOne(phonelessTab, [this] { m_yes = false; });
    EXPECT_EQ(again.sends, 0) << "sent with nothing looked up: " << shownText();
    EXPECT_EQ(again.onBoard, 1) << "the same call on the board twice";
}

// The journal's file turned into one that cannot be replaced (a folder in its place) after
// sign-in: a registration left unknown is kept in this run's memory only. Each road that tells
// of it after a look that could not read says so: the board's 재접수 as the editor's 접수, and
// the question of pressing it again, whose 아니오 keeps it.
TEST_F(LostRegistrationTest, ARegistrationTheJournalCouldNotTakeIsToldSoOnEveryRoad)
{
    m_sourceCall = earlierTrip(0s, true);
    const QString journal = RegistrationJournal::fileFor(
        PaymentJournal::fileFor(HeldPayments::folder, DataHome::serverRoot(), DataHome::signedInStaff->idstaff));
    const QString notJournaled =
        QStringLiteral("접수 확인 기록 파일에 쓸 수 없어 다음 실행 때는 이 호출을 다시 확인하지 못합니다");
    for (const Road road : {Road::editor, Road::reApply}) {
        SCOPED_TRACE(roadName(road));
        m_shown.clear();
        const Run r = run(
            road, Fault::status504, Choose::ours,
            [&] {
                QFile::remove(journal);
                ASSERT_TRUE(QDir().mkpath(journal));
                // The list before the sending reads; no look after the lost reply does.
                m_server.planFaults("CALLLISTGET", {Fault::none, Fault::status504, Fault::status504,
                                                    Fault::status504, Fault::status504, Fault::status504,
                                                    Fault::status504, Fault::status504, Fault::status504});
            },
            [&] {
                EXPECT_TRUE(shown(notJournaled)) << shownText();
                m_shown.clear();
                m_yes = false;
            });
        EXPECT_EQ(r.sends, 1) << shownText();
        EXPECT_EQ(UnknownRegistrations::allNames().size(), 1) << "kept in memory: " << shownText();
        EXPECT_FALSE(UnknownRegistrations::lastWriteOk());
        EXPECT_TRUE(shown(QStringLiteral("그래도 다시"))) << "pressed again, asked: " << shownText();
        EXPECT_TRUE(shown(notJournaled)) << "the question promises the next run: " << shownText();
        ASSERT_TRUE(QDir(journal).removeRecursively());
        m_server.clearFaults();
        m_yes = true;
    }
}

// A caller with a withheld number books 강남역 → 서울역; the office stores it, its reply and its
// look-up are lost: an entry with no phone. Another caller books the same places. Nothing of
// hers may go into that entry: her phone would look up her rows, find none, end the entry as
// not stored, and the withheld caller's call entered again would then go with no look: two
// orders and two drivers for one customer. The places alone only ask, naming both calls; 네
// sends her call and leaves the entry as it was, still looked up by its own values.
TEST_F(LostRegistrationTest, AnotherCallersCallNeverEndsOrChangesAWithheldCallersEntry)
{
    cleanUp();
    m_choices.clear();
    m_yes = true;
    m_operator->clock = wallNow();
    const auto tabOf = [this](const char *phone) {
        DrCall call;
        call.idbranch = DataHome::signedInStaff->getCallableBranchList().front()->idbranch;
        call.cid = phone;
        auto editor = openEditor(call);
        settle();
        enterTrip(*editor);
        return editor;
    };
    const std::set<int> before = officeCalls();
    const int withheldOrder = storedWithReplyAndLookUpLost(tabOf(""));
    ASSERT_NE(withheldOrder, 0);
    ASSERT_EQ(UnknownRegistrations::leftOver().size(), 1u) << shownText();
    const quint64 key = UnknownRegistrations::leftOver().front();
    const DrCall kept = UnknownRegistrations::find(key)->sent;
    // 접수 in `tab`, the operator answering `yes`: the requests and texts of this press alone.
    const auto press = [&](DrCallViewController &tab, bool yes, Choose choose) {
        m_server.clearRequests();
        m_shown.clear();
        m_yes = yes;
        tab.onRegisterSelect(1);
        settleChoosing(choose, before);
    };

    // 010-7777-2002, the same places: asked, naming both; 아니오 looks nothing up and sends
    // nothing.
    auto other = tabOf("01077772002");
    press(*other, false, Choose::none);
    EXPECT_EQ(sent("CALLLISTGET"), 0) << "looked up on another caller's phone: " << shownText();
    EXPECT_EQ(sent("DRCALLREG"), 0) << shownText();
    EXPECT_TRUE(shown(QStringLiteral("번호 없음 강남역 → 서울역"))) << "the entry's own call named: " << shownText();
    EXPECT_TRUE(shown(QStringLiteral("010-7777-2002 강남역 → 서울역"))) << "the new call named: " << shownText();
    ASSERT_NE(UnknownRegistrations::find(key), nullptr) << "ended by another caller's call";
    // 네: her call goes; the entry stays as its own sending had it.
    press(*other, true, Choose::none);
    EXPECT_EQ(sent("DRCALLREG"), 1) << shownText();
    ASSERT_NE(UnknownRegistrations::find(key), nullptr) << "ended by another caller's call";
    EXPECT_EQ(UnknownRegistrations::find(key)->sent, kept) << "changed by another caller's call";
    other->dispose();

    // The withheld caller's call entered again: looked up first, by its own values, and its
    // order found and named; 아니오 sends nothing.
    auto again = tabOf("");
    press(*again, false, Choose::ours);
    const std::vector<std::string> first = sent();
    EXPECT_NE(std::find(first.begin(), first.end(), "CALLLISTGET"), first.end()) << "sent with no look";
    EXPECT_EQ(sent("DRCALLREG"), 0) << shownText();
    EXPECT_TRUE(shown(QStringLiteral("오더번호: %1 (상태: 접수, 접수시각: ").arg(withheldOrder))) << shownText();
    EXPECT_TRUE(shown(QStringLiteral("전화번호가 없고 출발지·도착지가 같은 호출이 이미 접수되어 있습니다"))) << shownText();
    EXPECT_FALSE(shown(QStringLiteral("같은 전화번호와"))) << "no number to be the same: " << shownText();
    EXPECT_EQ(UnknownRegistrations::find(key), nullptr) << "its look told: it ends";
    again->dispose();
}

// A regular's trip is stored with its reply and look-up lost; the ride is then served (완료), or
// cancelled, or still goes on. The customer's next order of the same trip, from a new tab or by
// 재접수 of an earlier trip of hers, the same day or after a restart, is another sending: the
// look finds the old order and ends the entry, and an order the board no longer serves never
// stands for the new one, which goes. Refused instead ("이미 접수되어 있습니다"), the customer
// gets no driver and nothing tells the operator how to send it. Where the order found is still
// served, the operator is asked, naming it with its state and registration time: 아니오 sends
// nothing, 네 sends the new order. An order handed over to another program (이관, as the
// automatic hand-over leaves it) is still served there: asked about as a live one, never sent
// past with no question (two drivers, one of them another program's).
TEST_F(LostRegistrationTest, ACustomersNextOrderIsNeverRefusedForAnOldOne)
{
    enum class Then { done, cancelled, live, handedOver };
    const auto stateOf = [](Then then) {
        return then == Then::done ? "완료" : then == Then::cancelled ? "취소" : then == Then::live ? "접수" : "이관";
    };
    for (const bool restart : {false, true}) {
        for (const bool reApply : {false, true}) {
            for (const Then then : {Then::done, Then::cancelled, Then::live, Then::handedOver}) {
                SCOPED_TRACE(::testing::Message()
                             << (reApply ? "재접수 of an earlier trip" : "a new tab") << (restart ? ", after a restart" : "")
                             << ", the order found " << stateOf(then));
                cleanUp();
                m_choices.clear();
                m_yes = true;
                m_operator->clock = wallNow();
                const int earlier = earlierTrip(0s, true);
                const std::set<int> before = officeCalls();
                const int old = storedWithReplyAndLookUpLost(regularsTripTab());
                ASSERT_NE(old, 0);
                ASSERT_EQ(UnknownRegistrations::allNames().size(), 1) << shownText();
                if (then == Then::done)
                    ask([&](auto cb) { m_screen->host().commands().doneDrCall(old, cb); });
                if (then == Then::cancelled)
                    ask([&](auto cb) { m_screen->host().commands().cancelDrCall(old, 0, cb); });
                if (then == Then::handedOver)
                    ask([&](auto cb) { m_screen->host().commands().exportDrCall(false, old, cb); });
                if (restart) {
                    DeskJournals::close();
                    DataHome::transport().serverClock() = ServerClock();
                    DeskJournals::open(DataHome::serverRoot(), DataHome::signedInStaff->idstaff);
                    DeskJournals::takeAlert();
                    ASSERT_EQ(UnknownRegistrations::allNames().size(), 1) << "named after the restart";
                }

                std::unique_ptr<DrCallViewController> next = reApply ? nullptr : regularsTripTab();
                DrCallActions actions(*m_operator, [](int) {});
                const auto press = [&] {
                    if (next)
                        next->onRegisterSelect(1);
                    else if (const std::optional<DrCall> source = savedCall(earlier))
                        actions.onReApplyCallSelected(true, *source);
                    settleChoosing(Choose::ours, before);
                };
                m_server.clearRequests();
                m_shown.clear();
                m_yes = false;
                press();
                const QString what = reApply ? QStringLiteral("재접수") : QStringLiteral("접수");
                EXPECT_FALSE(shown(alreadyRegisteredText(what, old))) << "refused for the old order: " << shownText();
                EXPECT_TRUE(UnknownRegistrations::allNames().isEmpty()) << "the look told: it ends";
                const std::vector<std::string> first = sent();
                const auto firstReg = std::find(first.begin(), first.end(), "DRCALLREG");
                EXPECT_NE(std::find(first.begin(), firstReg, "CALLLISTGET"), firstReg) << "looked up first";
                if (then == Then::live || then == Then::handedOver) {
                    EXPECT_TRUE(shown(QStringLiteral("오더번호: %1 (상태: %2, 접수시각: ").arg(old).arg(QString::fromUtf8(stateOf(then)))))
                        << shownText();
                    EXPECT_EQ(sent("DRCALLREG"), 0) << "아니오 sends nothing: " << shownText();
                    m_yes = true;
                    press();
                }
                EXPECT_EQ(sent("DRCALLREG"), 1) << "the new order went: " << shownText();
                if (next)
                    next->dispose();
            }
        }
    }
}

// A regular's trip is stored with its reply and look-up lost; the order is then served (완료) or
// handed over to another program (이관). The operator picks that very order on the board and
// presses 재접수: the look finds the entry is that order, which the 재접수 registers again, not a
// second one. Asked whether to send it "as a new call" (아니오 here), the 재접수 the operator
// picked on its row never goes.
TEST_F(LostRegistrationTest, TheBoardsReApplyOfTheOrderALookFindsGoesUnasked)
{
    for (const bool handedOver : {false, true}) {
        SCOPED_TRACE(handedOver ? "the order 이관" : "the order 완료");
        cleanUp();
        m_choices.clear();
        m_yes = true;
        m_operator->clock = wallNow();
        const std::set<int> before = officeCalls();
        const int old = storedWithReplyAndLookUpLost(regularsTripTab());
        ASSERT_NE(old, 0);
        ASSERT_EQ(UnknownRegistrations::allNames().size(), 1) << shownText();
        if (handedOver)
            ask([&](auto cb) { m_screen->host().commands().exportDrCall(false, old, cb); });
        else
            ask([&](auto cb) { m_screen->host().commands().doneDrCall(old, cb); });

        DrCallActions actions(*m_operator, [](int) {});
        const std::optional<DrCall> source = savedCall(old);
        ASSERT_TRUE(source);
        m_server.clearRequests();
        m_shown.clear();
        m_yes = false;
        actions.onReApplyCallSelected(true, *source);
        settleChoosing(Choose::ours, before);
        EXPECT_FALSE(shown(QStringLiteral("새 호출로 따로 재접수하시겠습니까?"))) << shownText();
        EXPECT_EQ(sent("DRCALLREG"), 1) << "the 재접수 picked on the row: " << shownText();
        EXPECT_TRUE(UnknownRegistrations::allNames().isEmpty()) << "the look told: it ends";
    }
}

// A regular's trip is stored with its reply and look-up lost. Her earlier trip is then taken
// up again from the board by 재접수, the copy opened to edit first (아니오 to sending at once);
// the look before it cannot read the list, and the operator says 네 to going on over the call
// left unknown. Nothing is sent by that: the entry must stand until a send goes out. Ended at
// the 네, the copy's 접수 then goes with nothing looked up, and the trip may be on the board
// twice with two drivers.
TEST_F(LostRegistrationTest, ANeOverACallLeftUnknownEndsItOnlyOnceTheSendGoesOut)
{
    cleanUp();
    m_choices.clear();
    m_yes = true;
    m_operator->clock = wallNow();
    const int earlier = earlierTrip(0s, true);
    ASSERT_NE(storedWithReplyAndLookUpLost(regularsTripTab()), 0);
    ASSERT_EQ(UnknownRegistrations::allNames().size(), 1) << shownText();
    const QStringList named = UnknownRegistrations::allNames();

    DrCallActions actions(*m_operator, [](int) {});
    std::vector<std::shared_ptr<const DrCall>> opened;
    QObject::connect(&actions, &DrCallActions::callViewRequested,
                     [&](std::shared_ptr<const DrCall> call) { opened.push_back(std::move(call)); });
    const std::optional<DrCall> source = savedCall(earlier);
    ASSERT_TRUE(source);
    m_server.clearRequests();
    m_shown.clear();
    m_server.planFaults("CALLLISTGET", std::vector<Fault>(8, Fault::status504));
    actions.onReApplyCallSelected(false, *source);
    settle();
    m_server.clearFaults();
    ASSERT_TRUE(shown(call_editor::sendAgainUnknownQuestion(QStringLiteral("재접수")))) << shownText();
    ASSERT_EQ(opened.size(), 1u) << "the copy opened to edit: " << shownText();
    EXPECT_EQ(sent("DRCALLREG"), 0);
    EXPECT_EQ(UnknownRegistrations::allNames(), named) << "ended by a 네 that sent nothing";
}


// A regular's trip is stored with its reply and look-up lost. Her next 접수 of the same trip looks
// first; the list cannot be read, so the operator is asked whether to send again though it may be
// on the board. While that question is open, the board's look of the entry reads the list and
// finds her order. The 네 answered what was unknown when asked: sent now, the trip is on the
// board twice with two drivers, though the desk already knows her order.
TEST_F(LostRegistrationTest, ANeAskedWhileTheCallWasUnknownSendsNothingOnceALookFoundIt)
{
    cleanUp();
    m_choices.clear();
    m_yes = true;
    m_operator->clock = wallNow();
    const std::set<int> before = officeCalls();
    const int old = storedWithReplyAndLookUpLost(regularsTripTab());
    ASSERT_NE(old, 0);
    ASSERT_EQ(UnknownRegistrations::leftOver().size(), 1u) << shownText();
    const quint64 key = UnknownRegistrations::leftOver().front();

    auto next = regularsTripTab();
    m_server.clearRequests();
    m_shown.clear();
    m_prompts.clear();
    m_server.planFaults("CALLLISTGET", std::vector<Fault>(8, Fault::status504));
    next->onRegisterSelect(1);
    const QString unknown = call_editor::sendAgainUnknownQuestion(QStringLiteral("접수"));
    const auto asked = [&] {
        return std::find_if(m_prompts.begin(), m_prompts.end(),
                            [&](const Prompt &p) { return p.question && p.text.contains(unknown); });
    };
    ASSERT_TRUE(runUntil([&] { return asked() != m_prompts.end(); })) << shownText();
    m_server.clearFaults();
    QObject board;
    lookUpLeftOver(*m_operator, &board, {key}, false);
    ASSERT_TRUE(runUntil([&] { return UnknownRegistrations::find(key) == nullptr; })) << "the board's look told";

    Prompt question = *asked();
    m_prompts.erase(asked());
    question.answer(true);
    settleChoosing(Choose::ours, before);
    EXPECT_EQ(sent("DRCALLREG"), 0) << "sent over an order the desk had found: " << shownText();
    EXPECT_TRUE(shown(QStringLiteral("보내지 않았습니다"))) << "told why nothing went: " << shownText();
    EXPECT_TRUE(shown(QStringLiteral("오더번호: %1").arg(old))) << shownText();
    next->dispose();
}

// A regular's trip is stored with its reply and look-up lost. 접수 is pressed again, the look
// cannot read the list, and the operator says 네 to sending though it may be on the board. An
// unpaid call then reads the branch's list before it leaves; while that read is out, the
// board's 접수 확인 look finds her order. Sent now, the trip is on the board twice: the send
// stays home and the operator is told why, on every road: a new tab over the entry left over,
// the board's 재접수 of her earlier trip, and the entry's own tab, which (as when the look finds
// it with nothing under way) goes to the order found, saying so.
TEST_F(LostRegistrationTest, ASendALookOvertookStaysHome)
{
    enum class Over { newTab, reApply, ownTab, ownTabIdle };
    for (const Over over : {Over::newTab, Over::reApply, Over::ownTab, Over::ownTabIdle}) {
        SCOPED_TRACE(over == Over::newTab    ? "a new tab over the entry left over"
                     : over == Over::reApply ? "the board's 재접수 over it"
                     : over == Over::ownTab  ? "the entry's own tab"
                                             : "the entry's own tab, nothing under way");
        cleanUp();
        m_choices.clear();
        m_handedBack.clear();
        m_yes = true;
        m_operator->clock = wallNow();
        const int earlier = earlierTrip(0s, true);
        const std::set<int> before = officeCalls();
        const bool own = over == Over::ownTab || over == Over::ownTabIdle;
        std::unique_ptr<DrCallViewController> tab = regularsTripTab();
        int old = 0;
        if (own) {
            old = storedWithItsTabOpen(*tab);
        } else {
            old = storedWithReplyAndLookUpLost(std::move(tab));
            tab = over == Over::newTab ? regularsTripTab() : nullptr;
        }
        ASSERT_NE(old, 0);
        ASSERT_EQ(UnknownRegistrations::lookable().size(), 1u) << shownText();
        const quint64 key = UnknownRegistrations::lookable().front();
        m_server.clearRequests();
        m_shown.clear();
        m_prompts.clear();
        QObject board;
        if (over == Over::ownTabIdle) {
            lookUpLeftOver(*m_operator, &board, {key}, false);
            settle();
            EXPECT_EQ(sent("DRCALLREG"), 0);
            ASSERT_FALSE(m_handedBack.empty()) << "the tab goes to the order found: " << shownText();
            EXPECT_EQ(m_handedBack.back().iddrcall, old);
            EXPECT_TRUE(shown(QStringLiteral("보낸 호출은 이미 접수되어 있습니다. 오더번호: %1").arg(old)))
                << "closed with no word: " << shownText();
            tab->dispose();
            continue;
        }

        // 접수 (재접수) pressed, the look unreadable: asked whether to send all the same.
        DrCallActions actions(*m_operator, [](int) {});
        m_server.planFaults("CALLLISTGET", std::vector<Fault>(8, Fault::status504));
        if (tab)
            tab->onRegisterSelect(1);
        else if (const std::optional<DrCall> source = savedCall(earlier))
            actions.onReApplyCallSelected(true, *source);
        const QString unknown =
            call_editor::sendAgainUnknownQuestion(over == Over::reApply ? QStringLiteral("재접수") : QStringLiteral("접수"));
        const auto asked = [&] {
            return std::find_if(m_prompts.begin(), m_prompts.end(),
                                [&](const Prompt &p) { return p.question && p.text.contains(unknown); });
        };
        ASSERT_TRUE(runUntil([&] { return asked() != m_prompts.end(); })) << shownText();
        m_server.clearFaults();

        // 네: the list read before the sending is held out until the board's look has told.
        std::atomic<bool> reading{false};
        std::atomic<bool> told{false};
        m_server.alongsideNext("CALLLISTGET", [&] {
            reading = true;
            for (int waited = 0; !told && waited < 2000; ++waited)
                std::this_thread::sleep_for(10ms);
        });
        Prompt question = *asked();
        m_prompts.erase(asked());
        question.answer(true);
        ASSERT_TRUE(runUntil([&] { return reading.load(); })) << "the list read before the sending: " << shownText();
        lookUpLeftOver(*m_operator, &board, {key}, false);
        const bool found = runUntil([&] { return UnknownRegistrations::find(key) == nullptr; });
        told = true;
        ASSERT_TRUE(found) << "the board's look told";
        settleChoosing(Choose::ours, before);
        EXPECT_EQ(sent("DRCALLREG"), 0) << "sent over an order the board's look found: " << shownText();
        if (over == Over::ownTab) {
            EXPECT_TRUE(shown(QStringLiteral("보낸 호출은 이미 접수되어 있습니다. 오더번호: %1").arg(old))) << shownText();
            ASSERT_FALSE(m_handedBack.empty()) << "the tab goes to the order found: " << shownText();
            EXPECT_EQ(m_handedBack.back().iddrcall, old);
        } else {
            EXPECT_TRUE(shown(QStringLiteral("묻는 사이에 그 호출의 확인이 끝났습니다"))) << "told why: " << shownText();
            EXPECT_TRUE(shown(QStringLiteral("보내지 않았습니다"))) << shownText();
        }
        if (tab)
            tab->dispose();
    }
}

// A caller with a withheld number booked 강남역 → 서울역, left unknown. A regular's trip of the
// same places is then stored with its reply lost, its look unable to read the list; her tab's
// 접수 looks again, still unread, and the operator says 네 to sending again. Before it goes the
// withheld caller's entry is asked about; while that question is open the board's look finds
// her order. Whatever the operator answers, her tab goes to that order saying so: 아니오 keeps
// the send home too, and must not leave the tab open as if nothing were known, free to be
// given up or sent by hand.
TEST_F(LostRegistrationTest, ATabFollowsWhatALookToldWhileItsSendWasAsked)
{
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "네 to the withheld caller's question" : "아니오 to the withheld caller's question");
        cleanUp();
        m_choices.clear();
        m_handedBack.clear();
        m_yes = true;
        m_operator->clock = wallNow();
        DrCall withheld;
        withheld.idbranch = DataHome::signedInStaff->getCallableBranchList().front()->idbranch;
        auto withheldTab = openEditor(withheld);
        settle();
        enterTrip(*withheldTab);
        ASSERT_NE(storedWithReplyAndLookUpLost(std::move(withheldTab)), 0);
        ASSERT_EQ(UnknownRegistrations::lookable().size(), 1u) << shownText();
        const quint64 withheldKey = UnknownRegistrations::lookable().front();

        const std::set<int> before = officeCalls();
        auto tab = regularsTripTab();
        const int old = storedWithItsTabOpen(*tab);
        ASSERT_NE(old, 0);
        ASSERT_EQ(UnknownRegistrations::lookable().size(), 2u) << shownText();
        const quint64 key = UnknownRegistrations::lookable().back();
        ASSERT_NE(key, withheldKey);

        m_server.clearRequests();
        m_shown.clear();
        m_prompts.clear();
        const auto asked = [&](const QString &text) {
            return std::find_if(m_prompts.begin(), m_prompts.end(),
                                [&](const Prompt &p) { return p.question && p.text.contains(text); });
        };
        const auto answer = [&](const QString &text, bool yes) {
            ASSERT_TRUE(runUntil([&] { return asked(text) != m_prompts.end(); })) << shownText();
            Prompt question = *asked(text);
            m_prompts.erase(asked(text));
            m_shown << question.text;
            question.answer(yes);
        };
        m_server.planFaults("CALLLISTGET", std::vector<Fault>(8, Fault::status504));
        tab->onRegisterSelect(1);
        answer(call_editor::sendAgainUnknownQuestion(QStringLiteral("접수")), true);
        m_server.clearFaults();
        const QString withheldAsked = QStringLiteral("접수 여부를 확인하지 못한 호출과 출발지·도착지가 같습니다");
        ASSERT_TRUE(runUntil([&] { return asked(withheldAsked) != m_prompts.end(); })) << shownText();
        QObject board;
        lookUpLeftOver(*m_operator, &board, {key}, false);
        ASSERT_TRUE(runUntil([&] { return UnknownRegistrations::find(key) == nullptr; })) << "the board's look told";
        answer(withheldAsked, yes);
        m_yes = false;
        settleChoosing(Choose::none, before);
        EXPECT_EQ(sent("DRCALLREG"), 0) << shownText();
        EXPECT_TRUE(shown(QStringLiteral("보낸 호출은 이미 접수되어 있습니다. 오더번호: %1").arg(old))) << shownText();
        ASSERT_FALSE(m_handedBack.empty()) << "the tab goes to the order found: " << shownText();
        EXPECT_EQ(m_handedBack.back().iddrcall, old);
        EXPECT_NE(UnknownRegistrations::find(withheldKey), nullptr) << "the withheld caller's entry stands";
        tab->dispose();
    }
}

// A regular's trip is stored with its reply and its tab's look both lost; the tab stays open.
// 접수 on the tab looks again, and while that look reads the list (or fails to), the board's
// 접수 확인 chip finds the order. The tab's own look, ending, follows what the chip's look told:
// its own reckoning would count that order as a call known already and tell "접수되지
// 않았습니다" (or, unread, ask to send again and keep the ended entry), and a 네 or the next 접수
// would send the trip a second time.
TEST_F(LostRegistrationTest, ATabsOwnLookFollowsWhatAnotherLookToldMeanwhile)
{
    for (const bool ownReadFails : {false, true}) {
        SCOPED_TRACE(ownReadFails ? "the tab's own read fails" : "the tab's own read succeeds");
        startScenario();
        const std::set<int> before = officeCalls();
        auto tab = regularsTripTab();
        const int old = storedWithItsTabOpen(*tab);
        ASSERT_NE(old, 0);
        ASSERT_EQ(UnknownRegistrations::lookable().size(), 1u) << shownText();
        const quint64 key = UnknownRegistrations::lookable().front();

        m_server.clearRequests();
        m_shown.clear();
        m_operator->alerts.clear();
        m_handedBack.clear();
        // The tab's own read is held at the office until the chip's look has told.
        std::atomic<bool> reading{false};
        std::atomic<bool> told{false};
        if (ownReadFails)
            m_server.planFaults("CALLLISTGET", {Fault::status504});
        m_server.alongsideNext("CALLLISTGET", [&] {
            reading = true;
            for (int waited = 0; !told && waited < 2000; ++waited)
                std::this_thread::sleep_for(10ms);
        });
        tab->onRegisterSelect(1);
        ASSERT_TRUE(runUntil([&] { return reading.load(); })) << shownText();
        QObject board;
        lookUpLeftOver(*m_operator, &board, {key}, true);
        const bool found = runUntil([&] { return UnknownRegistrations::find(key) == nullptr; });
        told = true;
        ASSERT_TRUE(found) << "the chip's look told: " << shownText();
        settleChoosing(Choose::none, before);
        EXPECT_FALSE(shown(QStringLiteral("접수되지 않았습니다"))) << shownText();
        ASSERT_FALSE(m_handedBack.empty()) << "the tab goes to the order found: " << shownText();
        EXPECT_EQ(m_handedBack.back().iddrcall, old);
        // Said once, by the tab, as it goes.
        ASSERT_EQ(m_operator->alerts.size(), 1) << m_operator->alerts.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(m_operator->alerts.front().contains(
            QStringLiteral("보낸 호출은 이미 접수되어 있습니다. 오더번호: %1").arg(old)))
            << m_operator->alerts.front().toStdString();
        EXPECT_TRUE(m_operator->alerts.front().contains(QStringLiteral("신규1 탭에서 ")))
            << m_operator->alerts.front().toStdString();
        tab->onRegisterSelect(1);
        settleChoosing(Choose::none, before);
        EXPECT_EQ(sent("DRCALLREG"), 0) << "the trip sent a second time: " << shownText();
        tab->dispose();
    }
}

// An order a look found for a registration left unknown stands, for every tab of its trip, as
// a live order of the trip: whichever look found it (the new tab's own look before sending, or
// the board's 접수 확인 chip before the tab was opened), each 접수 of a tab of that trip asks,
// naming the order with its state and time, 아니오 sending nothing, until 네; with a phone, and
// with none on either side.
TEST_F(LostRegistrationTest, AnOrderALookFoundStandsForEveryTabOfItsTrip)
{
    for (const bool withPhone : {true, false}) {
        for (const bool byChip : {false, true}) {
            SCOPED_TRACE(::testing::Message() << (withPhone ? "the regular's trip" : "a trip without a phone")
                                              << (byChip ? ", found by the board's chip" : ", found by the tab's look"));
            cleanUp();
            m_choices.clear();
            m_yes = true;
            m_operator->clock = wallNow();
            const auto tripTab = [&] {
                if (withPhone)
                    return regularsTripTab();
                DrCall none;
                none.idbranch = DataHome::signedInStaff->getCallableBranchList().front()->idbranch;
                auto t = openEditor(none);
                settle();
                enterTrip(*t);
                return t;
            };
            const int old = storedWithReplyAndLookUpLost(tripTab());
            ASSERT_NE(old, 0);
            ASSERT_EQ(UnknownRegistrations::lookable().size(), 1u) << shownText();
            if (byChip) {
                QObject board;
                lookUpLeftOver(*m_operator, &board, UnknownRegistrations::lookable(), true);
                settle();
                ASSERT_FALSE(UnknownRegistrations::any()) << "the chip's look found it: " << shownText();
            }
            auto tab = tripTab();
            m_server.clearRequests();
            const QString asked = QStringLiteral("호출이 이미 접수되어 있습니다.\n오더번호: %1 (상태: ").arg(old);
            for (int press = 0; press < 2; ++press) {
                m_shown.clear();
                m_yes = false;
                tab->onRegisterSelect(1);
                settleChoosing(Choose::none, {});
                EXPECT_TRUE(shown(asked)) << "press " << press << ": " << shownText();
                EXPECT_EQ(sent("DRCALLREG"), 0) << "press " << press << ": " << shownText();
            }
            m_yes = true;
            tab->onRegisterSelect(1);
            settleChoosing(Choose::none, {});
            EXPECT_EQ(sent("DRCALLREG"), 1) << "네 sends the new call: " << shownText();
            tab->dispose();
        }
    }
}

// A call whose own reply came in was found by no look: the customer's next call of the same
// trip from another tab goes unasked, as any new call does.
TEST_F(LostRegistrationTest, AnOrderItsOwnReplyToldStandsForNoOtherTab)
{
    cleanUp();
    m_yes = false;
    m_operator->clock = wallNow();
    m_server.clearRequests();
    for (int tab = 0; tab < 2; ++tab) {
        auto t = regularsTripTab();
        t->onRegisterSelect(1);
        settle();
        t->dispose();
    }
    EXPECT_EQ(sent("DRCALLREG"), 2) << shownText();
    EXPECT_FALSE(shown(QStringLiteral("호출이 이미 접수되어 있습니다"))) << shownText();
}

// A reply whose Date and one row agree on a time hours or more ahead moves the desk's times
// ahead (the row listed on the office's books, or not); a regular's trip is sent then, so the
// chooser's bound comes from that time, and its reply and look are lost. Later replies take the
// wrong time back and trust a right Date; or, the look made only once the office's clock has
// passed that time, nothing is taken back, the right Date standing after the wrong one. The
// look then reads days that hold the sending, yet the bound rules the stored row out: told "not
// stored", the next 접수 sends the trip a second time. A look whose bound came from a time
// since given up, or one that stood ahead of the office's clock at the sending, tells
// "unknown", whatever this PC's clock says; so does one made after the PC slept longer than
// that lead, and one made while a server front's Date still runs ahead: the stored row of the
// trip is kept out by a time alone.
TEST_F(LostRegistrationTest, ALookWhoseBoundCameFromATimeGivenUpIsNeverCertain)
{
    // How the look comes: the time gone on by then (the office's, and this PC's), with the PC
    // asleep meanwhile (the process's steady clock stopped), or the front still ahead (its Date
    // never put right).
    enum class Then { awake, asleep, frontAhead };
    const struct
    {
        std::chrono::seconds ahead;
        std::chrono::seconds lookAfter;
        Then then;
    } leads[] = {{25h, 0s, Then::awake},        {72h, 0s, Then::awake},         {365 * 24h, 0s, Then::awake},
                 {2h, 0s, Then::awake},         {2h, 3h, Then::awake},          {10min, 15min, Then::awake},
                 {10min, 15min, Then::asleep},  {2h, 3h, Then::asleep},         {23h, 24h, Then::asleep},
                 {2min, 0s, Then::frontAhead},  {2h, 0s, Then::frontAhead},     {23h, 0s, Then::frontAhead}};
    for (const auto [ahead, lookAfter, then] : leads) {
        for (const std::chrono::seconds pc : {std::chrono::seconds(0s), std::chrono::seconds(72h)}) {
            for (const bool listed : {false, true}) {
              for (const bool borne : {false, true}) {
                SCOPED_TRACE(::testing::Message() << "the desk's times " << ahead.count() / 60 << " min ahead"
                                                  << (borne ? " for several replies" : "") << ", looked at "
                                                  << lookAfter.count() / 60 << " min after"
                                                  << (then == Then::asleep       ? ", the PC asleep meanwhile"
                                                      : then == Then::frontAhead ? ", the front still ahead"
                                                                                 : "")
                                                  << ", this PC "
                                                  << pc.count() / 3600 << " h ahead, the row "
                                                  << (listed ? "listed" : "not listed"));
                cleanUp();
                m_choices.clear();
                m_yes = true;
                pcAhead(pc);
                freshDeskClock();
                m_operator->clock = wallNow();
                const auto aheadDate = [ahead] { return standin::httpDateText(standin::demo::serverTime() + ahead.count()); };
                if (listed) {
                    // Another caller's call, stamped by a clock that ran ahead.
                    standin::demo::setServerClockOffset(ahead - pc);
                    DrCall other = regularsTrip(otherDest());
                    other.cid = "01077772002";
                    ASSERT_NE(registerDirectly(other), 0);
                    pcAhead(pc);
                }
                const QDateTime aheadRow = QDateTime::fromSecsSinceEpoch(standin::demo::serverTime() + ahead.count());
                ServerClock &clock = DataHome::transport().serverClock();
                clock.noteDate(QByteArray::fromStdString(aheadDate()), wallNow());
                clock.noteWritten({aheadRow}, {aheadRow}, wallNow());
                if (borne) {
                    // Read again a minute on: borne out, so one right reply alone does not take it
                    // back.
                    const QDateTime later = wallNow().addSecs(60);
                    clock.noteDate(QByteArray::fromStdString(standin::httpDateText(
                                       standin::demo::serverTime() + ahead.count() + 60)),
                                   later);
                    clock.noteWritten({aheadRow.addSecs(60)}, {aheadRow.addSecs(60)}, later);
                }
                dateHeader(aheadDate);

                // The trip sent while the replies still bear that time; its reply lost, and right
                // replies from then on, the first look unable to read the list.
                const std::set<int> before = officeCalls();
                auto tab = regularsTripTab();
                m_server.clearRequests();
                m_server.planFaults("DRCALLREG", {Fault::status504});
                tab->onRegisterSelect(1);
                ASSERT_TRUE(runUntil([&] { return sent("DRCALLREG") == 1 && !m_prompts.empty(); })) << shownText();
                if (then != Then::frontAhead)
                    dateHeader({});
                m_server.planFaults("CALLLISTGET", std::vector<Fault>(8, Fault::status504));
                settle();
                m_server.clearFaults();
                tab->dispose();
                ASSERT_EQ(officeCalls().size(), before.size() + 1) << "stored once: " << shownText();
                ASSERT_EQ(UnknownRegistrations::leftOver().size(), 1u) << shownText();

                // The wrong time is given up as the look reads the list, or passed by before it.
                const GoneOn later(lookAfter, then != Then::asleep);
                m_operator->clock = wallNow();
                m_shown.clear();
                QObject board;
                lookUpLeftOver(*m_operator, &board, UnknownRegistrations::leftOver(), false);
                settleChoosing(Choose::none, before);
                EXPECT_FALSE(shown(QStringLiteral("접수되지 않았습니다"))) << "told certain: " << shownText();
                EXPECT_EQ(UnknownRegistrations::leftOver().size(), 1u) << "still unknown";

                // 접수 of the same trip again: never sent past it without the operator's word.
                auto again = regularsTripTab();
                m_server.clearRequests();
                m_yes = false;
                again->onRegisterSelect(1);
                settleChoosing(Choose::none, before);
                EXPECT_EQ(sent("DRCALLREG"), 0) << "a second call for the trip: " << shownText();
                again->dispose();
                dateHeader({});
              }
            }
        }
    }
}

// A regular's trip stored with its reply and its tab's look lost, the tab left open. The board's
// 접수 확인 chip looks it up; while it reads, the operator closes the tab. The look finds the
// order: the tab that would have said so is gone, so the look's alert must name it. Left out as
// the tab's to tell, the operator never learns the trip is on the board.
TEST_F(LostRegistrationTest, TheChipsLookTellsTheOrderItFoundOnceItsTabClosedMeanwhile)
{
    startScenario();
    const std::set<int> before = officeCalls();
    auto tab = regularsTripTab();
    const int old = storedWithItsTabOpen(*tab);
    ASSERT_NE(old, 0);
    ASSERT_EQ(UnknownRegistrations::lookable().size(), 1u) << shownText();
    const quint64 key = UnknownRegistrations::lookable().front();

    m_shown.clear();
    m_operator->alerts.clear();
    std::atomic<bool> reading{false};
    std::atomic<bool> closed{false};
    m_server.alongsideNext("CALLLISTGET", [&] {
        reading = true;
        for (int waited = 0; !closed && waited < 2000; ++waited)
            std::this_thread::sleep_for(10ms);
    });
    QObject board;
    lookUpLeftOver(*m_operator, &board, {key}, false);
    const bool read = runUntil([&] { return reading.load(); });
    tab->dispose();
    closed = true;
    ASSERT_TRUE(read) << shownText();
    settleChoosing(Choose::ours, before);
    ASSERT_EQ(UnknownRegistrations::find(key), nullptr) << "the chip's look told: " << shownText();
    ASSERT_EQ(m_operator->alerts.size(), 1) << m_operator->alerts.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(m_operator->alerts.front().contains(QStringLiteral("접수되어 있습니다. 오더번호: %1").arg(old)))
        << m_operator->alerts.front().toStdString();
}

// A regular's trip stored with its reply and its tab's look lost, the tab left open. 접수 on the
// tab looks again; while that look reads, the board's chip cannot read the list and the operator
// lets the entry go on the chip (네: checked by hand). The tab's own look then finds the order.
// A look found it: the tab goes to it, or at least the trip's next 접수 asks about it. Thrown
// away for the operator's word, the tab is left free and its next 접수 sends the trip a second
// time, unasked.
TEST_F(LostRegistrationTest, AnOrderATabsOwnLookFindsStandsThoughTheEntryWasLetGoMeanwhile)
{
    startScenario();
    const std::set<int> before = officeCalls();
    auto tab = regularsTripTab();
    const int old = storedWithItsTabOpen(*tab);
    ASSERT_NE(old, 0);
    ASSERT_EQ(UnknownRegistrations::lookable().size(), 1u) << shownText();
    const quint64 key = UnknownRegistrations::lookable().front();

    m_server.clearRequests();
    m_shown.clear();
    m_prompts.clear();
    std::atomic<bool> reading{false};
    std::atomic<bool> letGo{false};
    m_server.alongsideNext("CALLLISTGET", [&] {
        reading = true;
        for (int waited = 0; !letGo && waited < 2000; ++waited)
            std::this_thread::sleep_for(10ms);
    });
    tab->onRegisterSelect(1);
    const bool read = runUntil([&] { return reading.load(); });
    // The tab's read is answered already: the chip's first read fails.
    m_server.planFaults("CALLLISTGET", {Fault::status504});
    QObject board;
    lookUpLeftOver(*m_operator, &board, {key}, true);
    const QString letGoAsked = QStringLiteral("호출 목록에서 직접 확인하셨습니까?");
    const auto asked = [&] {
        return std::find_if(m_prompts.begin(), m_prompts.end(),
                            [&](const Prompt &p) { return p.question && p.text.contains(letGoAsked); });
    };
    const bool offered = read && runUntil([&] { return asked() != m_prompts.end(); });
    if (offered) {
        Prompt question = *asked();
        m_prompts.erase(asked());
        m_shown << question.text;
        question.answer(true);
    }
    letGo = true;
    ASSERT_TRUE(offered) << shownText();
    ASSERT_EQ(UnknownRegistrations::find(key), nullptr) << "let go on the chip: " << shownText();
    m_server.clearFaults();
    m_yes = false;
    settleChoosing(Choose::ours, before);

    if (m_handedBack.empty() || m_handedBack.back().iddrcall != old) {
        // Left open: its next 접수 must not send the trip unasked.
        m_server.clearRequests();
        tab->onRegisterSelect(1);
        settleChoosing(Choose::none, before);
        EXPECT_EQ(sent("DRCALLREG"), 0) << "the trip sent a second time: " << shownText();
    }
    // Another tab of the trip is asked about the order found.
    auto again = regularsTripTab();
    m_server.clearRequests();
    m_shown.clear();
    again->onRegisterSelect(1);
    settleChoosing(Choose::none, before);
    EXPECT_EQ(sent("DRCALLREG"), 0) << "the trip sent a second time: " << shownText();
    EXPECT_TRUE(shown(QStringLiteral("오더번호: %1").arg(old))) << shownText();
    again->dispose();
    tab->dispose();
}

// A regular's trip sent while a server front's Date, and the times the desk knew, ran two hours
// ahead: the list before took its bound from them. Its reply and first look are lost; another
// desk then moves the stored call's destination (the customer phoned). The look, the front still
// ahead, reads the call's row: kept out by that bound alone, and no longer of the trip's places.
// A row on a day the list before read, yet not listed by it, was written since: no time keeps it
// out. Told "not stored", the trip's next 접수 would send it a second time.
TEST_F(LostRegistrationTest, ARowMovedSinceItsSendingIsNeverRuledOutByATimeAlone)
{
    cleanUp();
    m_choices.clear();
    m_yes = true;
    freshDeskClock();
    m_operator->clock = wallNow();
    const std::chrono::seconds ahead = 2h;
    const auto aheadDate = [ahead] { return standin::httpDateText(standin::demo::serverTime() + ahead.count()); };
    const QDateTime aheadRow = QDateTime::fromSecsSinceEpoch(standin::demo::serverTime() + ahead.count());
    ServerClock &clock = DataHome::transport().serverClock();
    clock.noteDate(QByteArray::fromStdString(aheadDate()), wallNow());
    clock.noteWritten({aheadRow}, {aheadRow}, wallNow());
    dateHeader(aheadDate);

    const std::set<int> before = officeCalls();
    auto tab = regularsTripTab();
    m_server.clearRequests();
    m_server.planFaults("DRCALLREG", {Fault::status504});
    tab->onRegisterSelect(1);
    ASSERT_TRUE(runUntil([&] { return sent("DRCALLREG") == 1 && !m_prompts.empty(); })) << shownText();
    m_server.planFaults("CALLLISTGET", std::vector<Fault>(8, Fault::status504));
    settle();
    m_server.clearFaults();
    tab->dispose();
    ASSERT_EQ(officeCalls().size(), before.size() + 1) << "stored once: " << shownText();
    ASSERT_EQ(UnknownRegistrations::leftOver().size(), 1u) << shownText();
    int stored = 0;
    for (const int id : officeCalls())
        stored = before.contains(id) ? stored : id;

    std::optional<DrCall> moved = savedCall(stored);
    ASSERT_TRUE(moved);
    moved->dest = otherDest();
    ASSERT_EQ(ask([&](auto cb) { m_screen->host().commands().modifyDrCall(*moved, cb); }).value("result", -1), stored);

    m_shown.clear();
    QObject board;
    lookUpLeftOver(*m_operator, &board, UnknownRegistrations::leftOver(), false);
    settleChoosing(Choose::none, before);
    EXPECT_FALSE(shown(QStringLiteral("접수되지 않았습니다"))) << "told certain: " << shownText();
    EXPECT_EQ(UnknownRegistrations::leftOver().size(), 1u) << "still unknown";
    dateHeader({});
}

// A cash call's reply and first look are lost; the board's 접수 확인 chip then looks it up, its tab
// still open or closed. Whatever the look tells, the operator gets one alert for it, saying
// what it told: an open tab that goes to the order found says so itself, and the look adds no
// second alert of the same order on top (the operator's first Return would seem to do nothing).
TEST_F(LostRegistrationTest, TheChipsLookShowsOneAlert)
{
    enum class Told { stored, notStored, unknown };
    const struct
    {
        Told told;
        const char *name;
    } cases[] = {{Told::stored, "stored"}, {Told::notStored, "not stored"}, {Told::unknown, "unknown"}};
    for (const bool open : {true, false}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(::testing::Message() << (open ? "the tab open, " : "the tab closed, ") << c.name);
            cleanUp();
            m_choices.clear();
            m_handedBack.clear();
            m_yes = true;
            m_operator->clock = wallNow();
            const std::set<int> before = officeCalls();
            auto tab = regularsTripTab();
            m_server.planFaults("DRCALLREG", {lostReply(c.told != Told::notStored)});
            m_server.planFaults("CALLLISTGET", {Fault::none, Fault::status504});
            tab->onRegisterSelect(1);
            settleChoosing(Choose::ours, before);
            m_server.clearFaults();
            if (!open)
                tab->dispose();
            ASSERT_EQ(UnknownRegistrations::lookable().size(), 1u) << shownText();
            const quint64 key = UnknownRegistrations::lookable().front();
            int order = 0;
            for (const int id : officeCalls())
                order = before.contains(id) ? order : id;

            m_shown.clear();
            m_operator->alerts.clear();
            if (c.told == Told::unknown)
                m_server.planFaults("CALLLISTGET", std::vector<Fault>(8, Fault::status504));
            m_yes = false; // the chip's 아니오 to letting an unknown one go
            QObject board;
            lookUpLeftOver(*m_operator, &board, {key}, true);
            settleChoosing(Choose::ours, before);
            m_server.clearFaults();
            ASSERT_EQ(m_operator->alerts.size(), 1) << m_operator->alerts.join(QStringLiteral(" | ")).toStdString();
            const QString alert = m_operator->alerts.front();
            switch (c.told) {
            case Told::stored:
                ASSERT_NE(order, 0);
                EXPECT_TRUE(alert.contains(QStringLiteral("접수되어 있습니다. 오더번호: %1").arg(order))) << alert.toStdString();
                if (open) {
                    ASSERT_FALSE(m_handedBack.empty()) << "the tab goes to the order found";
                    EXPECT_EQ(m_handedBack.back().iddrcall, order);
                }
                break;
            case Told::notStored:
                EXPECT_TRUE(alert.contains(QStringLiteral("접수되지 않았습니다"))) << alert.toStdString();
                break;
            case Told::unknown:
                EXPECT_TRUE(alert.contains(QStringLiteral("아직 확인할 수 없습니다"))) << alert.toStdString();
                break;
            }
            tab->dispose();
        }
    }
}

// A tab's first send is lost unstored and its look cannot tell; 접수 again, 네, sends it over
// its own entry two minutes later, and that send is stored with its reply and look lost. The
// chip's look then finds the order: the alert closing the tab names when the send it found
// went, the second; naming the first, the operator reads it as the send the office refused.
TEST_F(LostRegistrationTest, TheAlertClosingATabNamesWhenItsLastSendWent)
{
    startScenario();
    const std::set<int> before = officeCalls();
    const QDateTime first = wallNow().addSecs(-120);
    const QDateTime second = wallNow();
    m_operator->clock = first;
    auto tab = regularsTripTab();
    m_server.planFaults("DRCALLREG", {Fault::status502});
    m_server.planFaults("CALLLISTGET", {Fault::none, Fault::status504});
    tab->onRegisterSelect(1);
    settle();
    m_server.clearFaults();
    ASSERT_EQ(UnknownRegistrations::lookable().size(), 1u) << shownText();
    ASSERT_EQ(officeCalls(), before);

    m_operator->clock = second;
    m_server.planFaults("CALLLISTGET", {Fault::status504, Fault::none, Fault::status504});
    m_server.planFaults("DRCALLREG", {Fault::status504});
    tab->onRegisterSelect(1);
    settle();
    m_server.clearFaults();
    std::set<int> added = officeCalls();
    for (const int id : before)
        added.erase(id);
    ASSERT_EQ(added.size(), 1u) << shownText();
    const int order = *added.begin();
    ASSERT_EQ(UnknownRegistrations::lookable().size(), 1u) << shownText();

    m_operator->alerts.clear();
    m_shown.clear();
    QObject board;
    lookUpLeftOver(*m_operator, &board, UnknownRegistrations::lookable(), false);
    settleChoosing(Choose::ours, before);
    ASSERT_FALSE(UnknownRegistrations::any()) << shownText();
    const QString all = m_operator->alerts.join(QStringLiteral(" | "));
    EXPECT_TRUE(all.contains(QStringLiteral("오더번호: %1").arg(order))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("%1에 보낸").arg(second.toString(QStringLiteral("HH:mm:ss")))))
        << all.toStdString();
    EXPECT_FALSE(all.contains(first.toString(QStringLiteral("HH:mm:ss")))) << all.toStdString();
    tab->dispose();
}

} // namespace
} // namespace tavlin::money
