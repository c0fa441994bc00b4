/*
 * Checks which requests the settings controller sends and what its forms show after each reply.
 * The recording host leaves requests open until a test answers them by index, so replies can come
 * late, out of order, refused or not at all. Rules shared by fee, payment, mileage and message
 * settings run in a loop over one table that gives each kind's commands, data, shown value and
 * save call. The usual course is to make the controller, load or switch a branch, answer, clear
 * the recorded requests and then act, so that what is counted afterwards comes from that act.
 */
#include "test_branch.h"
#include <gtest/gtest.h>

#include "core/branch_conf/man_branch_conf_controller.h"
#include "core/home/data_home.h"
#include "core/screen_base/signed_in.h"
#include "core/net/server_commands.h"
#include "recording_host.h"
#include "records/people/staff.h"

#include <QStringList>

#include <ostream>

// Lets gtest print a QString readably when a check fails. It stands in Qt's namespace because
// gtest finds PrintTo through the namespace of the printed type.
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
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    if (value.is_object() || value.is_array()) {
        // Descends to any depth, so a switch inside a list of rules is converted too. The value is
        // the function's own copy, and the caller's record stays as it was.
        for (auto &item : value)
            item = asServerWrites(item);
    }
    return value;
}

using testing::RecordingHost;

// The "data" the request carried.
json::JsonOut sentData(const testing::RecordingServer::Sent &sent)
{
    return json::JsonOut::parse(sent.body.toStdString())["data"];
}

// An accepted reply, whose result names the branch it is for. With null data the "data" key is
// left out altogether, which serves both for the answer to a save and for a branch that has no
// rules.
json::JsonOut okReply(int result, json::JsonOut data = nullptr)
{
    json::JsonOut r;
    r["result"] = result;
    r["message"] = "";
    if (!data.is_null())
        r["data"] = asServerWrites(std::move(data));
    return r;
}

// The negative result makes this a refusal; an accepted reply has the branch id in its place.
json::JsonOut refusedReply(const char *message)
{
    json::JsonOut r;
    r["result"] = -1;
    r["message"] = message;
    return r;
}

BranchInfoPtr makeBranch(int id, int grade, const char *name)
{
    return testing::branch(id, name, "0212345678", grade);
}

// Starts from the defaults, so the fields a test does not set are filled and do not stop a save.
FeeConf fee(int callType, int baseFee)
{
    FeeConf f = defaultFeeConf();
    f.callType = callType;
    f.baseFee = baseFee;
    return f;
}

// Filled so that the form's checks pass: a priceRate of 100 is the highest one accepted.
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

MileageConf mileage(int welcome)
{
    MileageConf m = defaultMileageConf();
    m.welcome = welcome;
    return m;
}

// Both texts begin with the branch name, so a change of name on import can be seen in each.
MessageConf message(const std::string &branchName)
{
    return MessageConf{branchName + "에 가입해 주셔서 감사합니다.", branchName + " 앱을 설치하세요."};
}

// What each kind loads with, its record's data for a branch, and what its form shows of it.
struct KindCase
{
    ConfKind kind;
    const char *get;
    const char *change;
    // Takes the number that tells one branch's record from another's and puts it in the field that
    // shownValue reads.
    std::function<json::JsonOut(int welcomeOrFee)> data;
    std::function<QString(const ManBranchConfController &)> shownValue;
    std::function<void(ManBranchConfController &)> save;
    // The value as the section shows it.
    QString shown(int v) const
    {
        // Number fields show 1000 as 1,000, while a message shows the digits just as they were
        // stored.
        return kind == ConfKind::message ? QString::number(v) : formatWholeField(v);
    }
};

std::vector<KindCase> kindCases()
{
    // Within an entry, the data, the shown value and the save must speak of the same field and
    // call type: fee works on call type 1, payment on 0.
    return {
        {ConfKind::fee, "PRCCNFGET", "PRCCNFCHG",
         [](int v) { return json::writeList(std::vector<FeeConf>{fee(0, v), fee(1, v)}); },
         [](const ManBranchConfController &c) { return c.feeForm(1).texts[FeeForm::baseFee]; },
         [](ManBranchConfController &c) { c.onFeeConfApplySelected(1); }},
        {ConfKind::payment, "PAYMCNFGET", "PAYMCNFCHG",
         [](int v) {
             auto p = payment(0, "KEY");
             // The limit carries the number, not the rate, because 1000 or 2000 would fail the
             // rate's range of 0 to 100.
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
    void SetUp() override
    {
        // DataHome is static, so anything left by an earlier test, such as a filled fee cache, is
        // dropped before the staff member is set.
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
        // Calling this again, as the loops over the kinds do, starts over with new branches, host
        // and controller; indexes into the earlier requests no longer hold.
        m_branches = {makeBranch(1, 3, "본사"), makeBranch(11, 1, "A지사"), makeBranch(12, 1, "B지사")};
        m_host = std::make_unique<RecordingHost>();
        m_controller = std::make_unique<ManBranchConfController>(*m_host, m_branches, rootGrade);
        QObject::connect(m_controller.get(), &ManBranchConfController::focusRequested,
                         [this](ConfKind, int callType, int field) {
                             // Written as call type and field, so a request for call type 3 and
                             // field 2 is noted as "3/2".
                             m_focus << QStringLiteral("%1/%2").arg(callType).arg(field);
                         });
    }
    // Gives the live list: an index from find() holds until clearSent(), and a reference into the
    // list may not outlast the next request.
    std::vector<testing::RecordingServer::Sent> &sent() { return m_host->server.sent; }
    // The index of the first request of `command` for `idbranch` (-1 when none).
    int find(const char *command, int idbranch)
    {
        // The first match wins, so a test that expects a repeated request has to clear the list
        // before it, or it would find the old one.
        for (size_t i = 0; i < sent().size(); ++i) {
            if (sent()[i].command == QLatin1String(command) && sentData(sent()[i]).value("idbranch", 0) == idbranch)
                return int(i);
        }
        return -1;
    }
    void answer(int index, const json::JsonOut &reply)
    {
        m_host->server.answer(sent()[size_t(index)], ReplyBytes(QByteArray::fromStdString(json::dump(reply))));
    }
    // No reply at all, which the controller must tell apart from a refusal: that is a reply with a
    // negative result.
    void answerNothing(int index) { m_host->server.answer(sent()[size_t(index)], std::nullopt); }
    // The other three rights stay on, so a save that is stopped after this call is stopped by the
    // fourth alone.
    void denySettingsRight() { m_host->signedIn = StaffRights{true, true, true, false}; }
    // Answers every load of the branch with its record (v distinguishes branches).
    void answerLoads(int idbranch, int v)
    {
        for (const auto &k : kindCases()) {
            const int i = find(k.get, idbranch);
            // All four loads of the branch must be in the list; the check also keeps -1 from being
            // used as an index.
            ASSERT_GE(i, 0) << k.get;
            answer(i, okReply(idbranch, k.data(v)));
        }
    }
    // A request still open when the list is cleared can no longer be answered.
    void clearSent() { sent().clear(); }

    // A test and the controller share these branch records: a flag set here is seen when the
    // branch is selected, and an accepted save writes to it.
    BranchList m_branches;
    std::unique_ptr<RecordingHost> m_host;
    std::unique_ptr<ManBranchConfController> m_controller;
    QStringList m_focus;
};

TEST_F(ManBranchConfControllerTest, StartLoadsEveryKindForTheFirstBranchAndPicksTheFirstOtherAsSource)
{
    make();
    EXPECT_EQ(m_controller->target()->idbranch, 1);
    EXPECT_EQ(m_controller->source()->idbranch, 11);
    m_controller->loadConfData();
    // The order of the loads is fixed, and the indexes 0 to 3 below rely on it.
    EXPECT_EQ(m_host->server.commands(), (QStringList{"PRCCNFGET", "MILCNFGET", "PAYMCNFGET", "MSGCNFGET"}));
    EXPECT_EQ(find("MSGCNFGET", 1), 3);
    EXPECT_TRUE(sent()[0].showProgress) << "fee loads wait";
    EXPECT_FALSE(sent()[1].showProgress) << "a plain mileage load does not";
    EXPECT_TRUE(sent()[2].showProgress);
    EXPECT_FALSE(sent()[3].showProgress);

    m_controller->selectTarget(m_branches[2]);
    // Switching picks the source anew as the first branch that is not the target: 1 here, although
    // the earlier source 11 was still possible.
    EXPECT_EQ(m_controller->source()->idbranch, 1) << "the source never is the target";
    clearSent();
    m_controller->selectTarget(m_branches[2]);
    EXPECT_TRUE(sent().empty()) << "the same target again loads nothing";
}

TEST_F(ManBranchConfControllerTest, FunctionLimitsAreOfferedForGradeOneTargetsSeenFromAbove)
{
    make(3);
    EXPECT_FALSE(m_controller->functionLimitsShown()) << "head office target";
    // Set before selectTarget(), which takes the choices over from the record.
    m_branches[1]->useAutoExport = true;
    m_controller->selectTarget(m_branches[1]);
    EXPECT_TRUE(m_controller->functionLimitsShown());
    EXPECT_TRUE(m_controller->allowAutoExport()) << "choices come from the branch record";
    EXPECT_FALSE(m_controller->allowSetFun());
    EXPECT_TRUE(m_controller->functionConfShown()) << "starts expanded";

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
    ASSERT_EQ(sent().size(), 1u);
    // The flags go out as the number 1, not as true, matching what the app's readers take.
    EXPECT_EQ(json::dump(sentData(sent()[0])),
              R"({"idstaff":101,"idbranch":11,"use_auto_export":1,"set_fun_en":1})");
    // The target moves on while the save is still open. Its reply must change branch 11, the one
    // named in the request, and not 12, the one now shown.
    m_controller->selectTarget(m_branches[2]);
    answer(0, okReply(11));
    EXPECT_TRUE(m_branches[1]->useAutoExport);
    EXPECT_TRUE(m_branches[1]->setFunEn);
    EXPECT_FALSE(m_branches[2]->useAutoExport) << "not the target at the time of the reply";
    EXPECT_TRUE(m_host->notices.contains(QStringLiteral("저장하였습니다.")));

    denySettingsRight();
    clearSent();
    m_controller->selectTarget(m_branches[1]);
    // Selecting a branch may send loads of its own, which must not be mistaken for the save
    // checked next.
    clearSent();
    m_controller->onFuncitonConfApplySelected();
    EXPECT_TRUE(sent().empty()) << "the settings right is checked in the handler";
}

TEST_F(ManBranchConfControllerTest, OutOfOrderRepliesWhileSwitchingTargetNeverShowOneBranchAsAnother)
{
    for (const KindCase &k : kindCases()) {
        SCOPED_TRACE(k.get);
        make();
        m_controller->selectTarget(m_branches[1]); // loads A
        m_controller->selectTarget(m_branches[2]); // loads B
        const int a = find(k.get, 11);
        const int b = find(k.get, 12);
        ASSERT_GE(a, 0);
        ASSERT_GE(b, 0);
        // Two loads of the same kind are open and the newer one is answered first. The older reply
        // then arrives for a branch that is no longer the target, so 2000 must stay and 1000 must
        // not appear.
        answer(b, okReply(12, k.data(2000)));
        answer(a, okReply(11, k.data(1000)));
        EXPECT_EQ(k.shownValue(*m_controller), k.shown(2000)) << "B's record stays shown";

        // Saving sends B's values for B.
        clearSent();
        k.save(*m_controller);
        ASSERT_EQ(sent().size(), 1u);
        EXPECT_EQ(sent()[0].command, QString::fromLatin1(k.change));
        EXPECT_EQ(sentData(sent()[0])["idbranch"], 12);

        // A's late reply was not cached as anything: going back to A asks again.
        clearSent();
        m_controller->selectTarget(m_branches[1]);
        EXPECT_GE(find(k.get, 11), 0);
    }
}

TEST_F(ManBranchConfControllerTest, AMissingReplyAfterATargetChangeBlocksSavingUntilTheTargetLoads)
{
    for (const KindCase &k : kindCases()) {
        SCOPED_TRACE(k.get);
        make();
        m_controller->selectTarget(m_branches[1]);
        // Gives the section branch 11's values, so that there is something a save could wrongly
        // send for branch 12.
        answerLoads(11, 1000);
        m_controller->selectTarget(m_branches[2]);
        const int b = find(k.get, 12);
        answerNothing(b);
        EXPECT_EQ(k.shownValue(*m_controller), k.shown(1000)) << "the section is unchanged";
        // The old values stay visible, so this state, not the form's content, is what tells a save
        // that they do not belong to the target.
        EXPECT_EQ(m_controller->shown(k.kind), ConfShown::notLoaded);
        clearSent();
        k.save(*m_controller);
        EXPECT_TRUE(sent().empty()) << "A's values are never saved as B's";
        EXPECT_EQ(m_host->lastAlert(), kConfNotLoadedText);

        // "취소" asks again; its answer makes the section saveable.
        m_controller->cancelConf(k.kind);
        const int again = find(k.get, 12);
        ASSERT_GE(again, 0);
        answer(again, okReply(12, k.data(2000)));
        EXPECT_EQ(k.shownValue(*m_controller), k.shown(2000));
        clearSent();
        k.save(*m_controller);
        EXPECT_EQ(sent().size(), 1u);
    }
}

TEST_F(ManBranchConfControllerTest, ARefusedLoadShowsTheDefaultsAndAsksBeforeSavingThem)
{
    for (const KindCase &k : kindCases()) {
        SCOPED_TRACE(k.get);
        make();
        m_controller->loadConfData();
        // A refusal is an answer, so unlike a missing reply it does not block saving: the defaults
        // are shown and can be saved after a question.
        answer(find(k.get, 1), refusedReply("없음"));
        EXPECT_EQ(m_controller->shown(k.kind), ConfShown::refusedDefaults);
        clearSent();
        k.save(*m_controller);
        EXPECT_TRUE(sent().empty()) << "nothing before the answer";
        ASSERT_EQ(m_host->lastQuestion(), kConfSaveDefaultsQuestion);
        // Sends the save that was held back, without a second call from the user's side.
        m_host->answerYes();
        ASSERT_EQ(sent().size(), 1u);
        EXPECT_EQ(sent()[0].command, QString::fromLatin1(k.change));
    }
}

TEST_F(ManBranchConfControllerTest, ABranchWithoutRulesLoadsTheDefaultsAndSavesThemWithoutAQuestion)
{
    make();
    m_controller->loadConfData();
    // Accepted but without data: the branch simply has no rules yet. The defaults then count as
    // loaded, which is why no question comes.
    answer(find("MILCNFGET", 1), okReply(1));
    EXPECT_EQ(m_controller->mileageForm().texts[MileageForm::useUnit], QStringLiteral("10,000"));
    clearSent();
    m_controller->onMileageConfApplySelected();
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_TRUE(m_host->questions.empty());
}

TEST_F(ManBranchConfControllerTest, ImportThenCancelRestoresTheTargetsRecordForEveryKind)
{
    for (const KindCase &k : kindCases()) {
        SCOPED_TRACE(k.get);
        make();
        m_controller->selectTarget(m_branches[1]);
        answerLoads(11, 1000);
        // Chosen by hand, because with 11 as target the source would be branch 1.
        m_controller->selectSource(m_branches[2]);
        clearSent();
        m_controller->importConf(k.kind);
        const int src = find(k.get, 12);
        ASSERT_GE(src, 0);
        EXPECT_TRUE(sent()[size_t(src)].showProgress) << "imports wait";
        answer(src, okReply(12, k.data(2000)));
        EXPECT_EQ(k.shownValue(*m_controller), k.shown(2000));
        EXPECT_EQ(m_controller->shown(k.kind), ConfShown::imported);

        m_controller->cancelConf(k.kind);
        // Shown at once with no reply in between, so it comes from the record kept when the target
        // loaded.
        EXPECT_EQ(k.shownValue(*m_controller), k.shown(1000));

        // A second import comes from the cache.
        clearSent();
        m_controller->importConf(k.kind);
        EXPECT_TRUE(sent().empty());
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
    answer(0, okReply(1));
    m_controller->setMileageText(MileageForm::welcome, QStringLiteral("7"));
    m_controller->cancelConf(ConfKind::mileage);
    // Three values are in play: 1,000 as loaded, 5,000 as saved and 7 as typed later. The accepted
    // save replaced the kept record, so the cancel goes back to 5,000.
    EXPECT_EQ(m_controller->mileageForm().texts[MileageForm::welcome], QStringLiteral("5,000"));
}

TEST_F(ManBranchConfControllerTest, TheFeeBundleIsEmptiedAfterFeePaymentAndMileageSavesOnly)
{
    for (const KindCase &k : kindCases()) {
        SCOPED_TRACE(k.get);
        make();
        m_controller->loadConfData();
        answerLoads(1, 1000);
        // The entry is for branch 11 while the save is for branch 1, so the check below shows that
        // a save empties the whole cache and not just its own branch's entry.
        DataHome::signedIn().putFeeCalcData(11, FeeCalcData{});
        clearSent();
        k.save(*m_controller);
        ASSERT_EQ(sent().size(), 1u);
        answer(0, refusedReply("거절"));
        EXPECT_EQ(DataHome::signedIn().feeCache.value().size(), 1u) << "a refused save keeps it";
        // The list is not cleared between the two saves, so this one is request 1.
        k.save(*m_controller);
        answer(1, okReply(1));
        // The message kind is the exception: its save must leave the cached fee data in place.
        EXPECT_EQ(DataHome::signedIn().feeCache.value().empty(), k.kind != ConfKind::message);
    }
}

TEST_F(ManBranchConfControllerTest, AnEmptyFieldStopsTheSaveWithAnAlertNamingItAndItsFocus)
{
    make();
    m_controller->loadConfData();
    answerLoads(1, 1000);
    // The loaded list has rules for call types 0 and 1 alone, yet the form for 3 is filled too, so
    // the field emptied here is the one that fails.
    m_controller->setFeeText(3, FeeForm::surchargeFee, QString());
    clearSent();
    m_controller->onFeeConfApplySelected(3);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(m_host->alerts, QStringList{QStringLiteral("[추가요금] 항목을 입력하세요.")});
    EXPECT_TRUE(m_focus.isEmpty()) << "the focus moves once the alert is closed";
    m_host->closeAlert();
    EXPECT_EQ(m_focus, QStringList{QStringLiteral("3/%1").arg(FeeForm::surchargeFee)});
}

TEST_F(ManBranchConfControllerTest, SavesCheckTheSettingsRightInTheHandler)
{
    make();
    m_controller->loadConfData();
    answerLoads(1, 1000);
    denySettingsRight();
    clearSent();
    // The forms are loaded and valid at this point, so the missing right is the one thing that can
    // stop these saves.
    for (const KindCase &k : kindCases())
        k.save(*m_controller);
    EXPECT_TRUE(sent().empty());
}

TEST_F(ManBranchConfControllerTest, MessagesTakenFromTheSourceGreetWithTheTargetsNameAndTheOwnNeverChange)
{
    make();
    m_controller->selectTarget(m_branches[1]); // A지사
    // The target's own text names B지사: loading leaves it as stored.
    answer(find("MSGCNFGET", 11), okReply(11, MessageConf{"B지사 출신 A지사", ""}.toJson()));
    EXPECT_EQ(m_controller->messageForm().welcome, QStringLiteral("B지사 출신 A지사"));
    m_controller->selectSource(m_branches[2]);
    m_controller->importConf(ConfKind::message);
    answer(find("MSGCNFGET", 12), okReply(12, message("B지사").toJson()));
    // The stored source text says B지사; the name is changed as the import fills the form.
    EXPECT_EQ(m_controller->messageForm().welcome, QStringLiteral("A지사에 가입해 주셔서 감사합니다."));
    EXPECT_EQ(m_controller->messageForm().invite, QStringLiteral("A지사 앱을 설치하세요."));

    clearSent();
    m_controller->onMessageConfApplySelected();
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_EQ(json::dump(sentData(sent()[0])["conf"]),
              R"({"cust_reg_push_msg":"A지사에 가입해 주셔서 감사합니다.","cust_invite_msg":"A지사 앱을 설치하세요."})");

    // Goes back to the target's own text, in which B지사 must again stay as it was stored.
    m_controller->cancelConf(ConfKind::message);
    EXPECT_EQ(m_controller->messageForm().welcome, QStringLiteral("B지사 출신 A지사"));
}

TEST_F(ManBranchConfControllerTest, ImportWithoutASourceAlerts)
{
    // A single-branch member has no source.
    RecordingHost host;
    // Built apart from make(), which sets up three branches and so has another one to offer as
    // source.
    ManBranchConfController single(host, {makeBranch(11, 1, "A지사")}, 1);
    EXPECT_EQ(single.source(), nullptr);
    single.importConf(ConfKind::fee);
    EXPECT_EQ(host.alerts, QStringList{kConfImportWithoutSourceText});
    EXPECT_TRUE(host.server.sent.empty());
}

// A reply naming another branch, or data that cannot be read, would come again on every
// retry: it is told and counts as a refused load, so the branch can still be saved here.
TEST_F(ManBranchConfControllerTest, AReplyForAnotherBranchOrUnreadableIsToldAndCountsAsRefused)
{
    for (const KindCase &k : kindCases()) {
        SCOPED_TRACE(k.get);
        struct Fault
        {
            const char *what;
            json::JsonOut reply;
            QString told;
        };
        // The result names the right branch, so only the form of the data is at fault here.
        json::JsonOut unreadable = okReply(11);
        unreadable["data"] = "not a record";
        // The number 777 marks the other branch's record, so its appearance in the form would show
        // that the mix-up got through.
        const Fault faults[] = {
            {"another branch", okReply(12, k.data(777)), confOtherBranchText(11, 12)},
            {"unreadable", unreadable, confUnreadableText(11)},
        };
        for (const Fault &f : faults) {
            SCOPED_TRACE(f.what);
            // A new controller for each fault, since the one before has already been refused and
            // has saved.
            make();
            m_controller->selectTarget(m_branches[1]);
            answer(find(k.get, 11), f.reply);
            EXPECT_EQ(m_host->lastAlert(), f.told);
            EXPECT_EQ(m_controller->shown(k.kind), ConfShown::refusedDefaults);
            EXPECT_NE(k.shownValue(*m_controller), k.shown(777)) << "never shown as the branch asked";

            clearSent();
            k.save(*m_controller);
            EXPECT_TRUE(sent().empty()) << "nothing before the answer";
            ASSERT_EQ(m_host->lastQuestion(), kConfSaveDefaultsQuestion);
            m_host->answerYes();
            ASSERT_EQ(sent().size(), 1u);
            EXPECT_EQ(sent()[0].command, QString::fromLatin1(k.change));
            // The defaults are saved for the branch that was asked for, even when the reply named
            // 12.
            EXPECT_EQ(sentData(sent()[0])["idbranch"], 11);
        }
    }
}

TEST_F(ManBranchConfControllerTest, ARecordNamedForAnotherBranchIsCachedUnderIt)
{
    make();
    m_controller->selectTarget(m_branches[1]);
    // The request asks for 11 but the result says 12. The record is not shown for 11, yet it is
    // not lost: selecting 12 below finds it.
    answer(find("MILCNFGET", 11), okReply(12, mileage(777).toJson()));
    clearSent();
    m_controller->selectTarget(m_branches[2]);
    EXPECT_EQ(find("MILCNFGET", 12), -1) << "cached under the branch the reply named";
    EXPECT_EQ(m_controller->mileageForm().texts[MileageForm::welcome], QStringLiteral("777"));
}

TEST_F(ManBranchConfControllerTest, MileageSaveSendsTheExactTwentyTwoKeys)
{
    make();
    m_controller->loadConfData();
    MileageConf stored = mileage(3000);
    stored.drcallMethod = 2;
    stored.drcallValue = 5;
    stored.flowMethodRef = 1;
    stored.flowValueRef = 700;
    answer(find("MILCNFGET", 1), okReply(1, stored.toJson()));
    // The separators are for display; the request carries the plain number 1234567.
    m_controller->setMileageText(MileageForm::useMin, QStringLiteral("1,234,567"));
    clearSent();
    m_controller->onMileageConfApplySelected();
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_TRUE(sent()[0].showProgress);
    // Comparing the whole text pins the key names, their order and that the values are numbers.
    // What the test did not set comes from the default record.
    EXPECT_EQ(json::dump(sentData(sent()[0])),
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
    answer(find("PAYMCNFGET", 1),
                      okReply(1, json::writeList(std::vector<PaymentMethodConf>{payment(0, "OWNKEY01")})));
    clearSent();
    // The key in the form is still the stored one, so this save goes out without a question.
    m_controller->onPaymentConfApplySelected(0);
    ASSERT_EQ(sent().size(), 1u);
    // The loaded record did have a number here, but a save does not send it back.
    EXPECT_EQ(sentData(sent()[0])["conf"]["paym_bizno"], "");
    EXPECT_EQ(sentData(sent()[0])["conf"]["seller_no"], "OWNKEY01");

    m_controller->importConf(ConfKind::payment);
    answer(find("PAYMCNFGET", 11),
                      okReply(11, json::writeList(std::vector<PaymentMethodConf>{payment(0, "SRCKEY99")})));
    clearSent();
    m_controller->onPaymentConfApplySelected(0);
    EXPECT_TRUE(sent().empty()) << "the change of key is confirmed first";
    ASSERT_EQ(m_host->questions.size(), 1u);
    const QString question = m_host->lastQuestion();
    // Old and new key both appear masked, with the first two characters and the last one kept:
    // OWNKEY01 as OW*****1 and SRCKEY99 as SR*****9.
    EXPECT_TRUE(question.contains(QStringLiteral("OW*****1")));
    EXPECT_TRUE(question.contains(QStringLiteral("SR*****9")));
    EXPECT_FALSE(question.contains(QStringLiteral("SRCKEY99"))) << "never shown in the clear";
    m_host->answerYes();
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_EQ(sentData(sent()[0])["conf"]["seller_no"], "SRCKEY99");
}

} // namespace
} // namespace tavlin
