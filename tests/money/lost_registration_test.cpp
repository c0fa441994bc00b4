#include <gtest/gtest.h>

#include "money_harness.h"

#include "core/board/dr_call_actions.h"
#include "core/home/data_home.h"
#include "core/screen_base/wall_clock.h"
#include "demo/demo_reply.h"
#include "records/people/staff.h"

#include <atomic>
#include <chrono>
#include <set>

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
        MoneyHarness::TearDown();
    }

    // This PC's clock `ahead` of the office server's (behind when negative).
    static void pcAhead(std::chrono::seconds ahead) { standin::demo::setServerClockOffset(-ahead); }

    static Address placeOf(AddressType type, const char *addr1, const char *keyword,
                           double latitude)
    {
        Address a;
        a.addressType = type;
        a.addr1 = addr1;
        a.keyword = keyword;
        a.latitude = latitude;
        a.longitude = 127.03;
        return a;
    }
    static Address start()
    {
        return placeOf(AddressType::start, "서울 강남구 역삼동 823", "강남역", 37.498);
    }
    static Address dest()
    {
        return placeOf(AddressType::destination, "서울 중구 봉래동2가 122", "서울역", 37.556);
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

    // A call registered as another desk would, answered at once; its order number.
    int registerDirectly(const DrCall &call)
    {
        const auto reply =
            ask([&](auto cb) { m_screen->host().commands().registerDrCall(call, cb); });
        return reply.value("result", 0);
    }
    // The customer's call of the same route two hours ago by the office's clock: it must
    // never pass for the new one.
    int earlierTrip(std::chrono::seconds pcAheadBy, bool done)
    {
        standin::demo::setServerClockOffset(-pcAheadBy - 2h);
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
            // Ours: the row of an order new on the office's books that another desk did not make.
            const std::set<int> now = officeCalls();
            int row = -1;
            for (int i = 0; i < shown.choice.rows.size(); ++i) {
                const int id = shown.choice.rows[i].value(0).toInt();
                if (!before.contains(id) && now.contains(id) && id != m_otherDesk)
                    row = i;
            }
            EXPECT_GE(row, 0) << "our call is among the rows";
            shown.answer.pick(row);
        }
    }

    // One registration on `road` whose first reply meets `fault`; `alongside` runs right
    // before it is sent (another desk's doing, a list planned to fail).
    Run run(Road road, Fault fault, Choose choose = Choose::ours,
            const std::function<void()> &alongside = {})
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
            editor = regularsCall();
            editor->setPlace(call_editor::startPlace, start());
            editor->setPlaceTexts(call_editor::startPlace, {}, QStringLiteral("강남역"), {});
            editor->setPlace(call_editor::destPlace, dest());
            editor->setPlaceTexts(call_editor::destPlace, {}, QStringLiteral("서울역"), {});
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
    std::vector<Shown> m_choices;
    std::atomic<int> m_otherDesk{0};
};

// Stored or not, whatever this PC's clock says against the office's: a stored call is found
// and never sent again, one not stored is told so; the customer's earlier call of the same
// route is never taken for it.
TEST_F(LostRegistrationTest, ALostRegistrationIsFoundOnTheListWhateverThisPcsClockSays)
{
    for (const Road road : {Road::editor, Road::reApply}) {
        for (const auto ahead : kPcAhead) {
            for (const bool stored : {true, false}) {
                SCOPED_TRACE(::testing::Message()
                             << roadName(road) << ", this PC " << ahead.count() << " s ahead, "
                             << (stored ? "stored" : "not stored"));
                const int earlier = earlierTrip(ahead, road == Road::reApply);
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
// one: the row then bears the marks of a new registration (here a later regdate), and that is
// the call registered. Another desk saving the call's memo or staff name meanwhile changes the
// row too, but is no registration: a 재접수 not stored is never told stored.
TEST_F(LostRegistrationTest, AReApplyRegisteredAgainUnderItsOwnNumberIsRecognised)
{
    enum class Meanwhile { nothing, memo, staffName };
    for (const bool stored : {true, false}) {
        for (const Meanwhile meanwhile : {Meanwhile::nothing, Meanwhile::memo, Meanwhile::staffName}) {
            SCOPED_TRACE(::testing::Message() << (stored ? "stored" : "not stored")
                                              << ", another desk's change " << int(meanwhile));
            pcAhead(90s);
            m_demo.setReRegistersInPlace(true);
            m_sourceCall = earlierTrip(90s, true);
            std::optional<DrCall> theirs;
            if (meanwhile != Meanwhile::nothing) {
                theirs = savedCall(m_sourceCall);
                ASSERT_TRUE(theirs);
                if (meanwhile == Meanwhile::memo)
                    theirs->memo1 = "다른 데스크의 메모";
                else
                    theirs->staffname = "김상담";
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
            if (stored) {
                EXPECT_EQ(r.registered, m_sourceCall);
                EXPECT_TRUE(shown(told)) << shownText();
            } else {
                EXPECT_EQ(r.registered, std::nullopt);
                EXPECT_FALSE(shown(told)) << shownText();
                EXPECT_TRUE(shown(notStoredText(Road::reApply))) << shownText();
            }
        }
    }
}

// The list before the sending could not be read: no row can be told new, so every look-alike
// goes before the operator, the customer's earlier call among them (but not the call a 재접수
// sends, while it bears no mark of a registration); the pick is taken, "해당 없음" leads to the
// not-stored road, and "나중에 확인" leaves it unknown without a second call.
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
            const int earlier = earlierTrip(-90s, false);
            m_sourceCall = road == Road::reApply ? earlierTrip(-90s, true) : 0;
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
            EXPECT_TRUE(earlierShown) << "the earlier call is not ruled out without the list";
            EXPECT_FALSE(sourceShown) << "the re-applied call as it was is no registration";
            EXPECT_NE(r.registered, earlier);
            if (c.choose == Choose::ours) {
                EXPECT_EQ(r.sends, 1);
                EXPECT_EQ(r.registered, ours(r));
            } else if (c.choose == Choose::none) {
                EXPECT_TRUE(shown(notStoredText(road))) << shownText();
                EXPECT_EQ(r.sends, road == Road::editor ? 2 : 1);
            } else {
                EXPECT_EQ(r.sends, 1) << "nothing sent again";
                EXPECT_EQ(r.registered, std::nullopt);
                EXPECT_FALSE(shown(notStoredText(road))) << shownText();
            }
        }
    }
}

} // namespace
} // namespace tavlin::money
