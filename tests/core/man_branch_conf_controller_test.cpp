/*
 * Tests the branch settings controller, which loads, shows, imports and saves four kinds of
 * record, with no server behind it. Requests are queued together with their reply callbacks, and a
 * test delivers the replies in the order it chooses, or leaves them out. A table of kinds lets one
 * scenario run over fee, payment, mileage and message settings alike. What the controller tells
 * the operator ends up as strings in one list, so both the text and the order can be checked. The
 * signed-in member and the fee bundles live in DataHome, which is shared state and is reset around
 * each test.
 */
#include <gtest/gtest.h>

#include "core/branch_conf/man_branch_conf_controller.h"
#include "core/data_home.h"
#include "core/server_commands.h"
#include "models/model_staff.h"

#include <QStringList>

#include <deque>
#include <ostream>

// googletest finds PrintTo by argument-dependent lookup, so the overload has to sit in the
// namespace QString lives in. The macros open that namespace when Qt is built with one and expand
// to nothing otherwise.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace tavlin {
namespace {

// The server writes switches as numbers; the app's readers take only numbers.
json::JsonOut asServerWrites(json::JsonOut value)
{
    // Works down through objects and arrays, so {"a":true,"b":[false]} becomes {"a":1,"b":[0]}.
    // Values other than booleans come back as they were.
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    if (value.is_object() || value.is_array()) {
        for (auto &item : value)
            item = asServerWrites(item);
    }
    return value;
}

// The commands the screen sent, answered by the test in any order.
class RecordingCommands final : public ServerCommands
{
public:
    // One request still open or already answered. The reply callback stays here until the test
    // calls it, and wait holds the showProgress flag of the request.
    struct Sent
    {
        QString command;
        json::JsonOut data;
        bool wait = false;
        ReplyCallback reply;
    };
    // push_back on a deque keeps references to its elements valid. This matters when a reply
    // called from inside the container sends another request; in a vector the running callback
    // could be moved away.
    std::deque<Sent> sent;

    void requestToServer(bool showProgress, const QString &command, const json::JsonOut &body,
                         ReplyCallback callback) override
    {
        // Only the data part of the body is kept, so the tests compare the payload without
        // whatever surrounds it.
        sent.push_back({command, body["data"], showProgress, std::move(callback)});
    }
    // Gives each request as command and branch, such as "PRCCNFGET:1", in the order sent. A
    // payload without idbranch is listed as branch 0.
    QStringList commands() const
    {
        QStringList names;
        for (const auto &s : sent)
            names << s.command + QLatin1Char(':') + QString::number(s.data.value("idbranch", 0));
        return names;
    }
    // The index of the first request of `command` for `idbranch` (-1 when none).
    int find(const QString &command, int idbranch) const
    {
        // The scan starts at the oldest request, and answered ones stay in the list. After a
        // repeated load this therefore finds the earlier request unless clearSent() ran in
        // between.
        for (size_t i = 0; i < sent.size(); ++i) {
            if (sent[i].command == command && sent[i].data.value("idbranch", 0) == idbranch)
                return int(i);
        }
        return -1;
    }
    // The index must be that of an existing entry: the -1 of find() would turn into a huge size_t.
    // Answering does not remove the entry, so the indexes of later requests stay the same.
    void answer(int index, const ReplyBytes &bytes) { sent[size_t(index)].reply(bytes); }
    void answer(int index, const json::JsonOut &reply)
    {
        // The reply is turned into bytes first, so the controller has to parse it just as it would
        // parse a reply from the server.
        answer(index, ReplyBytes(QByteArray::fromStdString(json::dump(reply))));
    }
};

// The result is the id of the branch the reply speaks for, which a test can make differ from the
// branch asked. With null data the "data" key is left out altogether, which is how a branch
// without a record is answered.
json::JsonOut okReply(int result, json::JsonOut data = nullptr)
{
    json::JsonOut r;
    r["result"] = result;
    r["message"] = "";
    if (!data.is_null())
        r["data"] = asServerWrites(std::move(data));
    return r;
}

// A refusal has a negative result, a message and no data.
json::JsonOut refusedReply(const char *message)
{
    json::JsonOut r;
    r["result"] = -1;
    r["message"] = message;
    return r;
}

// The function flags are left at their initial values, so a test that needs one switched on sets
// it on the record itself.
BranchInfoPtr makeBranch(int id, int grade, const char *name)
{
    auto b = std::make_shared<BranchInfo>();
    b->idbranch = id;
    b->grade = grade;
    b->name = name;
    b->telno = "0212345678";
    return b;
}

// Starts from the defaults so that the other fields are filled too, since a save can be stopped by
// an empty field.
FeeConf fee(int callType, int baseFee)
{
    FeeConf f = defaultFeeConf();
    f.callType = callType;
    f.baseFee = baseFee;
    return f;
}

// The key becomes the merchant key, sellerNo. Because paymBizno is filled here, an empty
// paym_bizno in a save shows that the controller emptied it and did not merely pass on an empty
// value.
PaymentMethodConf payment(int callType, const char *key)
{
    PaymentMethodConf p;
    p.callType = callType;
    p.state = 1;
    p.idpaymcomp = 1;
    p.sellerNo = key;
    p.paymBizno = "1208812345";
    p.priceRate = 100;
    return p;
}

// All but the welcome value is default; the 10000 for use_max, use_unit and bank_transfer_min in
// the pinned mileage save comes from here.
MileageConf mileage(int welcome)
{
    MileageConf m = defaultMileageConf();
    m.welcome = welcome;
    return m;
}

// The branch name stands in both texts, so an import can be checked for replacing it in each of
// them.
MessageConf message(const std::string &branchName)
{
    return MessageConf{branchName + "에 가입해 주셔서 감사합니다.", branchName + " 앱을 설치하세요."};
}

// What each kind loads with, its record's data for a branch, and what its form shows of it.
struct KindCase
{
    // The number given to data() must land in the field that shownValue reads back, because the
    // tests tell one branch's record from another's by that number alone.
    ConfKind kind;
    const char *get;
    const char *change;
    std::function<json::JsonOut(int welcomeOrFee)> data;
    std::function<QString(const ManBranchConfController &)> shownValue;
    std::function<void(ManBranchConfController &)> save;
    // The value as the section shows it.
    QString shown(int v) const
    {
        // Number fields are shown with thousands separators, so 2000 is expected as "2,000". The
        // greeting is free text and stays "2000".
        return kind == ConfKind::message ? QString::number(v) : formatWholeField(v);
    }
};

// The call type that shownValue and save use must be one that data() fills: type 1 for fees, where
// rows 0 and 1 are sent, and type 0 for payments, where only that row exists.
std::vector<KindCase> kindCases()
{
    return {
        {ConfKind::fee, "PRCCNFGET", "PRCCNFCHG",
         [](int v) { return json::writeList(std::vector<FeeConf>{fee(0, v), fee(1, v)}); },
         [](const ManBranchConfController &c) { return c.feeForm(1).texts[FeeForm::baseFee]; },
         [](ManBranchConfController &c) { c.onFeeConfApplySelected(1); }},
        {ConfKind::payment, "PAYMCNFGET", "PAYMCNFCHG",
         [](int v) {
             auto p = payment(0, "KEY");
             p.paymLimit1 = v;
             return json::writeList(std::vector<PaymentMethodConf>{p});
         },
         [](const ManBranchConfController &c) { return c.paymentForm(0).texts[PaymentForm::paymLimit1]; },
         [](ManBranchConfController &c) { c.onPaymentConfApplySelected(0); }},
        {ConfKind::mileage, "MILCNFGET", "MILCNFCHG", [](int v) { return mileage(v).toJson(); },
         [](const ManBranchConfController &c) { return c.mileageForm().texts[MileageForm::welcome]; },
         [](ManBranchConfController &c) { c.onMileageConfApplySelected(); }},
        {ConfKind::message, "MSGCNFGET", "MSGCNFCHG",
         [](int v) { return MessageConf{std::to_string(v), "x"}.toJson(); },
         [](const ManBranchConfController &c) { return c.messageForm().welcome; },
         [](ManBranchConfController &c) { c.onMessageConfApplySelected(); }},
    };
}

class ManBranchConfControllerTest : public ::testing::Test
{
protected:
    // The reset comes before the sign-in because it would otherwise wipe the member again. The id
    // 101 is the idstaff found in the pinned payloads.
    void SetUp() override
    {
        DataHome::reset();
        auto staff = std::make_shared<Staff>();
        staff->idstaff = 101;
        staff->manConf = true;
        DataHome::signedInStaff = staff;
    }
    void TearDown() override { DataHome::reset(); }

    // Head office over two grade-1 branches, seen from the head office.
    void make(int rootGrade = 3)
    {
        // Each call replaces the branch records and the controller but leaves m_commands.sent and
        // m_events as they are. Clear them where an index or an exact list matters.
        m_branches = {makeBranch(1, 3, "본사"), makeBranch(11, 1, "A지사"), makeBranch(12, 1, "B지사")};
        BranchConfServices services;
        services.commands = &m_commands;
        services.ui.notice = [this](const QString &t) { m_events << QStringLiteral("notice:") + t; };
        services.ui.alert = [this](const QString &t) { m_events << QStringLiteral("alert:") + t; };
        services.ui.askYesNo = [this](const QString &t, std::function<void()> yes) {
            m_events << QStringLiteral("ask:") + t;
            // The continuation is only stored. A test answers yes by calling m_yes() and answers
            // no by leaving it alone.
            m_yes = std::move(yes);
        };
        // m_hasRight is read at each call, so a test can withdraw the right after the controller
        // is built.
        services.requireSettingsRight = [this] {
            if (!m_hasRight)
                m_events << QStringLiteral("alert:설정관리 권한이 없습니다");
            return m_hasRight;
        };
        m_controller = std::make_unique<ManBranchConfController>(services, m_branches, rootGrade);
        // Focus requests go into the same list as the alerts, written as "focus:callType/field",
        // so a test can check which came first.
        QObject::connect(m_controller.get(), &ManBranchConfController::focusRequested,
                         [this](ConfKind, int callType, int field) {
                             m_events << QStringLiteral("focus:%1/%2").arg(callType).arg(field);
                         });
    }
    // Answers every load of the branch with its record (v distinguishes branches).
    void answerLoads(int idbranch, int v)
    {
        // All four loads of the branch must have been sent already. A missing one ends this helper
        // at the ASSERT, but the calling test still goes on, as a fatal failure returns only from
        // the function it is in.
        for (const auto &k : kindCases()) {
            const int i = m_commands.find(QString::fromLatin1(k.get), idbranch);
            ASSERT_GE(i, 0) << k.get;
            m_commands.answer(i, okReply(idbranch, k.data(v)));
        }
    }
    // This also drops the callbacks of unanswered requests, so those can no longer be answered,
    // and the next request gets index 0.
    void clearSent() { m_commands.sent.clear(); }

    RecordingCommands m_commands;
    BranchList m_branches;
    // Declared after m_commands and so destroyed before it, which matters because the controller
    // is given a pointer to it.
    std::unique_ptr<ManBranchConfController> m_controller;
    QStringList m_events;
    std::function<void()> m_yes;
    bool m_hasRight = true;
};

TEST_F(ManBranchConfControllerTest, StartLoadsEveryKindForTheFirstBranchAndPicksTheFirstOtherAsSource)
{
    make();
    EXPECT_EQ(m_controller->target()->idbranch, 1);
    EXPECT_EQ(m_controller->source()->idbranch, 11);
    m_controller->loadConfData();
    // The sending order is fee, mileage, payment, message, which is not the order of kindCases().
    // Table-driven tests therefore look loads up with find() and not by position.
    EXPECT_EQ(m_commands.commands(),
              (QStringList{"PRCCNFGET:1", "MILCNFGET:1", "PAYMCNFGET:1", "MSGCNFGET:1"}));
    EXPECT_TRUE(m_commands.sent[0].wait) << "fee loads wait";
    EXPECT_FALSE(m_commands.sent[1].wait) << "a plain mileage load does not";
    EXPECT_TRUE(m_commands.sent[2].wait);
    EXPECT_FALSE(m_commands.sent[3].wait);

    // The target moves from 1 to 12 while the source is 11. The source could have stayed, yet it
    // becomes 1: a change of target picks the first other branch afresh.
    m_controller->selectTarget(m_branches[2]);
    EXPECT_EQ(m_controller->source()->idbranch, 1) << "the source never is the target";
    clearSent();
    m_controller->selectTarget(m_branches[2]);
    EXPECT_TRUE(m_commands.sent.empty()) << "the same target again loads nothing";
}

TEST_F(ManBranchConfControllerTest, FunctionLimitsAreOfferedForGradeOneTargetsSeenFromAbove)
{
    make(3);
    EXPECT_FALSE(m_controller->functionLimitsShown()) << "head office target";
    m_branches[1]->useAutoExport = true;
    m_controller->selectTarget(m_branches[1]);
    EXPECT_TRUE(m_controller->functionLimitsShown());
    EXPECT_TRUE(m_controller->allowAutoExport()) << "choices come from the branch record";
    EXPECT_FALSE(m_controller->allowSetFun());
    EXPECT_TRUE(m_controller->functionConfShown()) << "starts expanded";

    // The target has grade 1 as before and only the root grade differs, so the limits are hidden
    // because of who is looking, not because of the branch.
    make(1);
    m_controller->selectTarget(m_branches[1]);
    EXPECT_FALSE(m_controller->functionLimitsShown()) << "staff whose top branch is grade 1";
}

TEST_F(ManBranchConfControllerTest, FunctionLimitsSaveWritesTheFlagsOfTheBranchAskedWhateverTheTargetIsThen)
{
    make();
    m_controller->selectTarget(m_branches[1]);
    m_controller->setAllowAutoExport(true);
    m_controller->setAllowSetFun(true);
    clearSent();
    m_controller->onFuncitonConfApplySelected();
    ASSERT_EQ(m_commands.sent.size(), 1u);
    EXPECT_EQ(json::dump(m_commands.sent[0].data),
              R"({"idstaff":101,"idbranch":11,"use_auto_export":1,"set_fun_en":1})");
    // The target moves to 12 while the save for 11 is still open. Loads sent by the move are
    // queued behind the save, so index 0 is still the save.
    m_controller->selectTarget(m_branches[2]);
    m_commands.answer(0, okReply(11));
    EXPECT_TRUE(m_branches[1]->useAutoExport);
    EXPECT_TRUE(m_branches[1]->setFunEn);
    EXPECT_FALSE(m_branches[2]->useAutoExport) << "not the target at the time of the reply";
    EXPECT_TRUE(m_events.contains(QStringLiteral("notice:저장하였습니다.")));

    m_hasRight = false;
    clearSent();
    m_controller->selectTarget(m_branches[1]);
    // Drops whatever the change of target sent, so that the empty list below speaks for the save
    // alone.
    clearSent();
    m_controller->onFuncitonConfApplySelected();
    EXPECT_TRUE(m_commands.sent.empty()) << "the settings right is checked in the handler";
}

TEST_F(ManBranchConfControllerTest, OutOfOrderRepliesWhileSwitchingTargetNeverShowOneBranchAsAnother)
{
    for (const KindCase &k : kindCases()) {
        SCOPED_TRACE(k.get);
        make();
        m_controller->selectTarget(m_branches[1]); // loads A
        m_controller->selectTarget(m_branches[2]); // loads B
        const int a = m_commands.find(QString::fromLatin1(k.get), 11);
        const int b = m_commands.find(QString::fromLatin1(k.get), 12);
        ASSERT_GE(a, 0);
        ASSERT_GE(b, 0);
        // The two records carry different numbers, 2000 for B and 1000 for A, so the form itself
        // tells which one it shows.
        m_commands.answer(b, okReply(12, k.data(2000)));
        m_commands.answer(a, okReply(11, k.data(1000)));
        EXPECT_EQ(k.shownValue(*m_controller), k.shown(2000)) << "B's record stays shown";

        // Saving sends B's values for B.
        clearSent();
        k.save(*m_controller);
        ASSERT_EQ(m_commands.sent.size(), 1u);
        EXPECT_EQ(m_commands.sent[0].command, QString::fromLatin1(k.change));
        EXPECT_EQ(m_commands.sent[0].data["idbranch"], 12);

        // A's late reply was not cached as anything: going back to A asks again.
        clearSent();
        m_controller->selectTarget(m_branches[1]);
        EXPECT_GE(m_commands.find(QString::fromLatin1(k.get), 11), 0);
    }
}

TEST_F(ManBranchConfControllerTest, AMissingReplyAfterATargetChangeBlocksSavingUntilTheTargetLoads)
{
    for (const KindCase &k : kindCases()) {
        SCOPED_TRACE(k.get);
        make();
        m_controller->selectTarget(m_branches[1]);
        answerLoads(11, 1000);
        m_controller->selectTarget(m_branches[2]);
        const int b = m_commands.find(QString::fromLatin1(k.get), 12);
        // With an empty reply the form keeps A's 1000 although the target is already B. The text
        // alone cannot show whose values these are, so the section's state has to say that B is
        // not loaded.
        m_commands.answer(b, ReplyBytes());
        EXPECT_EQ(k.shownValue(*m_controller), k.shown(1000)) << "the section is unchanged";
        EXPECT_EQ(m_controller->shown(k.kind), ConfShown::notLoaded);
        clearSent();
        m_events.clear();
        k.save(*m_controller);
        EXPECT_TRUE(m_commands.sent.empty()) << "A's values are never saved as B's";
        EXPECT_TRUE(m_events.contains(QStringLiteral("alert:") + kConfNotLoadedText)) << m_events.join('|').toStdString();

        // "취소" asks again; its answer makes the section saveable.
        m_controller->cancelConf(k.kind);
        const int again = m_commands.find(QString::fromLatin1(k.get), 12);
        ASSERT_GE(again, 0);
        m_commands.answer(again, okReply(12, k.data(2000)));
        EXPECT_EQ(k.shownValue(*m_controller), k.shown(2000));
        clearSent();
        k.save(*m_controller);
        EXPECT_EQ(m_commands.sent.size(), 1u);
    }
}

TEST_F(ManBranchConfControllerTest, ARefusedLoadShowsTheDefaultsAndAsksBeforeSavingThem)
{
    for (const KindCase &k : kindCases()) {
        SCOPED_TRACE(k.get);
        make();
        m_controller->loadConfData();
        // After a refusal the office may still hold a record for the branch. Saving the defaults
        // shown could overwrite it, so the save waits for a yes.
        m_commands.answer(m_commands.find(QString::fromLatin1(k.get), 1), refusedReply("없음"));
        EXPECT_EQ(m_controller->shown(k.kind), ConfShown::refusedDefaults);
        m_events.clear();
        clearSent();
        k.save(*m_controller);
        EXPECT_TRUE(m_commands.sent.empty()) << "nothing before the answer";
        ASSERT_TRUE(m_events.contains(QStringLiteral("ask:") + kConfSaveDefaultsQuestion));
        m_yes();
        ASSERT_EQ(m_commands.sent.size(), 1u);
        EXPECT_EQ(m_commands.sent[0].command, QString::fromLatin1(k.change));
    }
}

TEST_F(ManBranchConfControllerTest, ABranchWithoutRulesLoadsTheDefaultsAndSavesThemWithoutAQuestion)
{
    make();
    m_controller->loadConfData();
    // This reply succeeds but has no data, so the branch is known to have no record. Unlike after
    // a refusal, the defaults can then be saved with no question.
    m_commands.answer(m_commands.find("MILCNFGET", 1), okReply(1));
    EXPECT_EQ(m_controller->mileageForm().texts[MileageForm::useUnit], QStringLiteral("10,000"));
    clearSent();
    m_events.clear();
    m_controller->onMileageConfApplySelected();
    ASSERT_EQ(m_commands.sent.size(), 1u);
    EXPECT_TRUE(m_events.filter(QStringLiteral("ask:")).isEmpty());
}

TEST_F(ManBranchConfControllerTest, ImportThenCancelRestoresTheTargetsRecordForEveryKind)
{
    for (const KindCase &k : kindCases()) {
        SCOPED_TRACE(k.get);
        make();
        m_controller->selectTarget(m_branches[1]);
        answerLoads(11, 1000);
        m_controller->selectSource(m_branches[2]);
        clearSent();
        m_controller->importConf(k.kind);
        const int src = m_commands.find(QString::fromLatin1(k.get), 12);
        ASSERT_GE(src, 0);
        EXPECT_TRUE(m_commands.sent[size_t(src)].wait) << "imports wait";
        m_commands.answer(src, okReply(12, k.data(2000)));
        EXPECT_EQ(k.shownValue(*m_controller), k.shown(2000));
        EXPECT_EQ(m_controller->shown(k.kind), ConfShown::imported);

        // No further reply is delivered after the cancel, so the 1000 can only come from the
        // record kept when the target was loaded.
        m_controller->cancelConf(k.kind);
        EXPECT_EQ(k.shownValue(*m_controller), k.shown(1000));

        // A second import comes from the cache.
        clearSent();
        m_controller->importConf(k.kind);
        EXPECT_TRUE(m_commands.sent.empty());
        EXPECT_EQ(k.shownValue(*m_controller), k.shown(2000));
    }
}

TEST_F(ManBranchConfControllerTest, ACancelAfterASaveShowsTheSavedRecord)
{
    make();
    m_controller->loadConfData();
    answerLoads(1, 1000);
    m_controller->setMileageText(MileageForm::welcome, QStringLiteral("5,000"));
    clearSent();
    m_controller->onMileageConfApplySelected();
    // The reply carries no record, so what cancel restores has to be what was sent. The welcome
    // value goes from 1000 as loaded to 5,000 as saved to 7 as typed, and cancel must go back to
    // 5,000.
    m_commands.answer(0, okReply(1));
    m_controller->setMileageText(MileageForm::welcome, QStringLiteral("7"));
    m_controller->cancelConf(ConfKind::mileage);
    EXPECT_EQ(m_controller->mileageForm().texts[MileageForm::welcome], QStringLiteral("5,000"));
}

TEST_F(ManBranchConfControllerTest, TheFeeBundleIsEmptiedAfterFeePaymentAndMileageSavesOnly)
{
    for (const KindCase &k : kindCases()) {
        SCOPED_TRACE(k.get);
        make();
        m_controller->loadConfData();
        answerLoads(1, 1000);
        // The bundle belongs to branch 11 while the save is for branch 1, so an empty map
        // afterwards shows that all bundles are dropped and not just that of the saved branch.
        DataHome::putFeeCalcData(11, FeeCalcData{});
        clearSent();
        k.save(*m_controller);
        ASSERT_EQ(m_commands.sent.size(), 1u);
        m_commands.answer(0, refusedReply("거절"));
        EXPECT_EQ(DataHome::mapFeeCalcData.value().size(), 1u) << "a refused save keeps it";
        k.save(*m_controller);
        // The refused save still holds index 0, so the second save is at index 1.
        m_commands.answer(1, okReply(1));
        EXPECT_EQ(DataHome::mapFeeCalcData.value().empty(), k.kind != ConfKind::message);
    }
}

TEST_F(ManBranchConfControllerTest, AnEmptyFieldStopsTheSaveWithAnAlertNamingItAndItsFocus)
{
    make();
    m_controller->loadConfData();
    answerLoads(1, 1000);
    m_controller->setFeeText(3, FeeForm::surchargeFee, QString());
    clearSent();
    m_events.clear();
    m_controller->onFeeConfApplySelected(3);
    EXPECT_TRUE(m_commands.sent.empty());
    // The whole list is compared, so nothing else may be reported, and the alert has to come
    // before the focus request for call type 3.
    EXPECT_EQ(m_events, (QStringList{QStringLiteral("alert:[추가요금] 항목을 입력하세요."),
                                     QStringLiteral("focus:3/%1").arg(FeeForm::surchargeFee)}));
}

TEST_F(ManBranchConfControllerTest, SavesCheckTheSettingsRightInTheHandler)
{
    make();
    m_controller->loadConfData();
    answerLoads(1, 1000);
    // The loads are answered before the right is withdrawn, so an unloaded section cannot be the
    // reason that nothing is sent.
    m_hasRight = false;
    clearSent();
    for (const KindCase &k : kindCases())
        k.save(*m_controller);
    EXPECT_TRUE(m_commands.sent.empty());
}

TEST_F(ManBranchConfControllerTest, MessagesTakenFromTheSourceGreetWithTheTargetsNameAndTheOwnNeverChange)
{
    make();
    m_controller->selectTarget(m_branches[1]); // A지사
    // The target's own text names B지사: loading leaves it as stored.
    m_commands.answer(m_commands.find("MSGCNFGET", 11), okReply(11, MessageConf{"B지사 출신 A지사", ""}.toJson()));
    EXPECT_EQ(m_controller->messageForm().welcome, QStringLiteral("B지사 출신 A지사"));
    m_controller->selectSource(m_branches[2]);
    m_controller->importConf(ConfKind::message);
    // On import the source's name is replaced by the target's in both texts, so "B지사 앱을 설치하세요."
    // becomes "A지사 앱을 설치하세요.".
    m_commands.answer(m_commands.find("MSGCNFGET", 12), okReply(12, message("B지사").toJson()));
    EXPECT_EQ(m_controller->messageForm().welcome, QStringLiteral("A지사에 가입해 주셔서 감사합니다."));
    EXPECT_EQ(m_controller->messageForm().invite, QStringLiteral("A지사 앱을 설치하세요."));

    clearSent();
    m_controller->onMessageConfApplySelected();
    ASSERT_EQ(m_commands.sent.size(), 1u);
    EXPECT_EQ(json::dump(m_commands.sent[0].data["conf"]),
              R"({"cust_reg_push_msg":"A지사에 가입해 주셔서 감사합니다.","cust_invite_msg":"A지사 앱을 설치하세요."})");

    // The target's own greeting also contains B지사 and must come back untouched, which shows that
    // the name is replaced in imported texts only.
    m_controller->cancelConf(ConfKind::message);
    EXPECT_EQ(m_controller->messageForm().welcome, QStringLiteral("B지사 출신 A지사"));
}

TEST_F(ManBranchConfControllerTest, ImportWithoutASourceAlerts)
{
    m_branches.clear();
    make();
    m_controller->selectSource(nullptr);
    // A single-branch member has no source.
    BranchConfServices services;
    services.commands = &m_commands;
    // Only the commands and the alert are set here, so an import without a source has to get by
    // with these. This alert adds no "alert:" prefix, hence the bare text expected below.
    services.ui.alert = [this](const QString &t) { m_events << t; };
    ManBranchConfController single(services, {makeBranch(11, 1, "A지사")}, 1);
    EXPECT_EQ(single.source(), nullptr);
    single.importConf(ConfKind::fee);
    EXPECT_EQ(m_events, QStringList{kConfImportWithoutSourceText});
}

TEST_F(ManBranchConfControllerTest, ARecordNamedForAnotherBranchIsCachedUnderItButNotShown)
{
    make();
    m_controller->selectTarget(m_branches[1]);
    // The request was for 11, but the result names 12. The record is filed under 12 and the
    // section for 11 stays not loaded, so that 777 is never taken for a value of branch 11.
    m_commands.answer(m_commands.find("MILCNFGET", 11), okReply(12, mileage(777).toJson()));
    EXPECT_EQ(m_controller->shown(ConfKind::mileage), ConfShown::notLoaded);
    EXPECT_NE(m_controller->mileageForm().texts[MileageForm::welcome], QStringLiteral("777"));
    clearSent();
    m_controller->selectTarget(m_branches[2]);
    EXPECT_EQ(m_commands.find("MILCNFGET", 12), -1) << "cached under the branch the reply named";
    EXPECT_EQ(m_controller->mileageForm().texts[MileageForm::welcome], QStringLiteral("777"));
}

TEST_F(ManBranchConfControllerTest, MileageSaveSendsTheExactTwentyTwoKeys)
{
    make();
    m_controller->loadConfData();
    // These values are not edited in the test and must pass from load to save unchanged:
    // flowValueRef is loaded as 700 and sent as flow_value_ref 700.
    MileageConf stored = mileage(3000);
    stored.drcallMethod = 2;
    stored.drcallValue = 5;
    stored.flowMethodRef = 1;
    stored.flowValueRef = 700;
    m_commands.answer(m_commands.find("MILCNFGET", 1), okReply(1, stored.toJson()));
    // The separators are dropped on saving, so this text is sent as the number 1234567.
    m_controller->setMileageText(MileageForm::useMin, QStringLiteral("1,234,567"));
    clearSent();
    m_controller->onMileageConfApplySelected();
    ASSERT_EQ(m_commands.sent.size(), 1u);
    EXPECT_TRUE(m_commands.sent[0].wait);
    // The dumped text is compared, so the order of the keys and the writing of each value as a
    // plain number are pinned along with the values.
    EXPECT_EQ(json::dump(m_commands.sent[0].data),
              R"({"idstaff":101,"idbranch":1,"conf":{"welcome":3000,"drcall_method":2,"drcall_value":5,)"
              R"("referral_install":0,"referral_drcall_method":0,"referral_drcall_value":0,"use_min":1234567,)"
              R"("use_max":10000,"use_unit":10000,"bank_transfer_min":10000,"taks_method":0,"taks_value":0,)"
              R"("taks_method_ref":0,"taks_value_ref":0,"qk_method":0,"qk_value":0,"qk_method_ref":0,)"
              R"("qk_value_ref":0,"flow_method":0,"flow_value":0,"flow_method_ref":1,"flow_value_ref":700}})");
}

TEST_F(ManBranchConfControllerTest, PaymentSaveSendsAnEmptyBiznoAndConfirmsAnImportedMerchantKey)
{
    make();
    m_controller->loadConfData();
    m_commands.answer(m_commands.find("PAYMCNFGET", 1),
                      okReply(1, json::writeList(std::vector<PaymentMethodConf>{payment(0, "OWNKEY01")})));
    clearSent();
    // The key is still the one loaded for this branch, so the save goes out without a question.
    m_controller->onPaymentConfApplySelected(0);
    ASSERT_EQ(m_commands.sent.size(), 1u);
    EXPECT_EQ(m_commands.sent[0].data["conf"]["paym_bizno"], "");
    EXPECT_EQ(m_commands.sent[0].data["conf"]["seller_no"], "OWNKEY01");

    // No source was chosen, so the import asks branch 11, the first one other than the target.
    m_controller->importConf(ConfKind::payment);
    m_commands.answer(m_commands.find("PAYMCNFGET", 11),
                      okReply(11, json::writeList(std::vector<PaymentMethodConf>{payment(0, "SRCKEY99")})));
    clearSent();
    m_events.clear();
    m_controller->onPaymentConfApplySelected(0);
    EXPECT_TRUE(m_commands.sent.empty()) << "the change of key is confirmed first";
    ASSERT_EQ(m_events.size(), 1);
    EXPECT_TRUE(m_events[0].startsWith(QStringLiteral("ask:")));
    // The masked key keeps the first two characters and the last one and stars the rest: the eight
    // characters of OWNKEY01 become OW, five stars and 1.
    EXPECT_TRUE(m_events[0].contains(QStringLiteral("OW*****1")));
    EXPECT_TRUE(m_events[0].contains(QStringLiteral("SR*****9")));
    EXPECT_FALSE(m_events[0].contains(QStringLiteral("SRCKEY99"))) << "never shown in the clear";
    m_yes();
    ASSERT_EQ(m_commands.sent.size(), 1u);
    EXPECT_EQ(m_commands.sent[0].data["conf"]["seller_no"], "SRCKEY99");
}

} // namespace
} // namespace tavlin
