// The hand-over settings screen's state over DataHome and a real preference file.
#include "test_branch.h"
#include "core/handover/man_call_port_conf_controller.h"

#include "core/home/data_home.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

namespace tavlin {
namespace {

// Counts a signal's emissions while it lives.
class Counter final
{
public:
    // Any signal fits, whatever its arguments, because the lambda takes none and Qt drops the ones
    // it does not ask for.
    template <class Sender, class Signal> Counter(Sender *sender, Signal signal)
    {
        m_connection = QObject::connect(sender, signal, [this] { ++m_count; });
    }
    // The lambda holds this and was connected without a context object, so nothing else would cut
    // it off. DataHome::events() outlives the counter, and a later emission would write to a dead
    // m_count.
    ~Counter() { QObject::disconnect(m_connection); }
    int count() const { return m_count; }

private:
    QMetaObject::Connection m_connection;
    int m_count = 0;
};

using P = CallPortProgram;

BranchInfoPtr branch(int id, int grade, const char *name, const char *telno = "0212345678")
{
    return testing::branch(id, name, telno, grade);
}

class ManCallPortConfTest : public ::testing::Test
{
protected:
    // DataHome's members are static and outlive a test, so each test begins with its own
    // preference file and a reset.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_file = m_dir.filePath(QStringLiteral("prefs.ini"));
        DataHome::setPreferenceFile(m_file);
        DataHome::reset();
        // A top node, a group, two order-taking branches and another group, as a head office
        // member's list holds them.
        m_staffBranches = {branch(1, 0, "본사"), branch(2, 2, "센터"), branch(11, 1, "강남지사"),
                           branch(12, 1, "서초지사", "0298765432"), branch(3, 3, "연합")};
    }
    void TearDown() override { DataHome::reset(); }

    // Reads the preference file rather than DataHome's members. A key that was never written comes
    // back as an empty string.
    QString stored(const char *key) const
    {
        return QSettings(m_file, QSettings::IniFormat).value(QLatin1String(key)).toString();
    }
    // What the next sign-in reads back.
    static void reload()
    {
        // The reset comes first so that an edit held only in memory is lost; whatever shows after
        // the two reads must come from the file.
        DataHome::reset();
        DataHome::readExportConf();
        DataHome::readImportConf();
    }

    QTemporaryDir m_dir;
    QString m_file;
    BranchList m_staffBranches;
};

TEST_F(ManCallPortConfTest, OnlyGradeOneBranchesGetCardsAndNewOnesShowTheNewItem)
{
    ManCallPortConfController c(m_staffBranches);
    // Branches 1, 2 and 3 have grades 0, 2 and 3 and drop out, which leaves 11 and 12 in the order
    // of the staff's list.
    ASSERT_EQ(c.branches().size(), 2u);
    EXPECT_EQ(c.branches()[0]->idbranch, 11);
    EXPECT_EQ(c.branches()[1]->idbranch, 12);
    for (const P p : kCallPortPrograms) {
        // Nothing is stored for branch 12, so the controller answers with the values of a new item
        // instead of failing on the missing entry.
        const ExportConfItem item = c.exportItem(12, p);
        EXPECT_TRUE(item.use);
        EXPECT_EQ(item.did, "");
        EXPECT_EQ(item.regType, 2);
    }
}

TEST_F(ManCallPortConfTest, NothingIsWrittenOrChangedUntilAnEditChangesSomething)
{
    // The copies are taken before the controller exists, so a change made by its constructor would
    // show as well.
    const ExportConf before = DataHome::exportConf;
    const ImportConf importBefore = DataHome::importConf;
    ManCallPortConfController c(m_staffBranches);
    Counter settings(&DataHome::events(), &DataHomeEvents::handOverSettingsChanged);
    // Choosing what is already chosen is no edit.
    c.setSpeed(2);
    c.setImportUse(P::logi, true);
    c.setExportUse(11, P::icon, true);
    c.setExportRegType(11, P::cmaner, 2);
    // A null text and one of two spaces both come down to no digits, which equals the empty DID
    // already held.
    c.setExportDid(11, P::logi, QString());
    c.setExportDid(11, P::logi, QStringLiteral("  "));

    EXPECT_EQ(settings.count(), 0);
    EXPECT_EQ(DataHome::exportConf, before);
    EXPECT_EQ(DataHome::importConf, importBefore);
    // An absent key reads as empty, so this also rules out a write that would only repeat the
    // unchanged values.
    EXPECT_TRUE(stored("ExportConf_cv").isEmpty());
    EXPECT_TRUE(stored("ImportConf_cv").isEmpty());
}

TEST_F(ManCallPortConfTest, AnEditStoresItsBranchAndKeepsEveryOtherEntry)
{
    // Stored before: the default entry, a branch of another office and a group's entry.
    ExportConfBranchItem other;
    // 77 is not among the staff's branches, and 2 is among them but has grade 2. Neither gets a
    // card, so the controller has to carry their entries along without showing them.
    other.idbranch = 77;
    other.icon = {false, "0311112222", 4};
    ExportConfBranchItem group;
    group.idbranch = 2;
    group.logi.regType = 3;
    DataHome::exportConf.put(other);
    DataHome::exportConf.put(group);
    // Written before the controller is built, so the edit below has to rewrite a file that already
    // holds these entries.
    DataHome::writeExportConf();

    ManCallPortConfController c(m_staffBranches);
    Counter changed(&c, &ManCallPortConfController::changed);
    c.setExportRegType(12, P::cmaner, 4);
    EXPECT_EQ(changed.count(), 1);

    reload();
    // The four are the default entry 0, the two put above (77 and 2) and the one made by editing
    // 12.
    ASSERT_EQ(DataHome::exportConf.map.size(), 4u);
    EXPECT_EQ(DataHome::exportConf.map[0].idbranch, 0);
    EXPECT_EQ(*DataHome::exportConf.find(77), other);
    EXPECT_EQ(*DataHome::exportConf.find(2), group);
    const ExportConfBranchItem *made = DataHome::exportConf.find(12);
    ASSERT_TRUE(made);
    // Only the reg type was edited; the new entry takes use and DID from a default item, and its
    // other two programs stay at their defaults.
    EXPECT_EQ(made->cmaner, (ExportConfItem{true, "", 4}));
    EXPECT_EQ(made->logi, ExportConfItem());
    EXPECT_EQ(made->icon, ExportConfItem());
    // The branch shown but not edited has no entry of its own yet.
    EXPECT_EQ(DataHome::exportConf.find(11), nullptr);
}

TEST_F(ManCallPortConfTest, DidsAreStoredAsDigitsOnly)
{
    ManCallPortConfController c(m_staffBranches);
    // The rows run on one controller, each over what the row before stored. The last follows
    // 0215881234, so its empty text is a real edit that clears the DID while the entry for 11
    // stays.
    const struct
    {
        const char *typed;
        std::string stored;
    } cases[] = {
        {"01012345678", "01012345678"}, {" 010-1234-5678 ", "01012345678"},
        {"02-123-4567", "021234567"},   {"(02)1588.1234", "0215881234"},
        {"", ""},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.typed);
        c.setExportDid(11, P::icon, QString::fromUtf8(t.typed));
        EXPECT_EQ(c.exportItem(11, P::icon).did, t.stored);
        // The same controller goes on after the reload, so it must work on DataHome's current
        // settings and not on entries remembered from before the reset.
        reload();
        EXPECT_EQ(DataHome::exportConf.find(11)->icon.did, t.stored);
    }
}

TEST_F(ManCallPortConfTest, SpeedUseAndRegTypeAreStoredAndReadBackAtTheNextSignIn)
{
    {
        // This controller ends with the block, so the one built after the reload can know the
        // edits only through the file.
        ManCallPortConfController c(m_staffBranches);
        c.setSpeed(3);
        c.setImportUse(P::cmaner, false);
        c.setExportUse(11, P::logi, false);
        c.setExportRegType(11, P::icon, 3);
    }
    reload();
    ManCallPortConfController c(m_staffBranches);
    EXPECT_EQ(c.speed(), 3);
    EXPECT_FALSE(c.importUse(P::cmaner));
    // Only cmaner was switched off, so logi must still be on: the use flag is kept per program.
    EXPECT_TRUE(c.importUse(P::logi));
    EXPECT_FALSE(c.exportItem(11, P::logi).use);
    EXPECT_EQ(c.exportItem(11, P::icon).regType, 3);
    EXPECT_EQ(c.exportItem(11, P::cmaner), ExportConfItem());
}

TEST_F(ManCallPortConfTest, AStoredRegTypeOutsideTheChoicesStaysUntilOneIsChosen)
{
    ExportConfBranchItem odd;
    odd.idbranch = 11;
    // 1 has no label among the choices, so the screen shows none of them as chosen, yet the value
    // must not be replaced by a default.
    odd.logi.regType = 1;
    DataHome::exportConf.put(odd);
    ManCallPortConfController c(m_staffBranches);
    EXPECT_EQ(ManCallPortConfController::regTypeLabel(c.exportItem(11, P::logi).regType), QString());
    c.setSpeed(1); // another edit writes the entry as it is
    // The entry was put in memory only. That it survives this reload shows that the speed edit
    // wrote the whole export settings, the odd value included.
    reload();
    EXPECT_EQ(DataHome::exportConf.find(11)->logi.regType, 1);
    c.setExportRegType(11, P::logi, 2);
    reload();
    EXPECT_EQ(DataHome::exportConf.find(11)->logi.regType, 2);
}

TEST_F(ManCallPortConfTest, TheTakeInPickersShowOnlyAStoredGradeOneBranch)
{
    // Fresh settings name branches 1, 2 and 3: the top node, a group and an unknown id.
    DataHome::importConf.cmaner.idbranch = 12;
    ManCallPortConfController c(m_staffBranches);
    for (const P p : kCallPortPrograms)
        EXPECT_EQ(c.picker(p).items(), c.branches());
    // Logi names branch 1, which is in the staff's list but has grade 0. It is not among the
    // picker's items, so there is no selection and the field stays empty.
    EXPECT_EQ(c.picker(P::logi).selected(), nullptr);
    EXPECT_EQ(c.picker(P::logi).fieldText(), QString());
    EXPECT_EQ(c.picker(P::icon).selected(), nullptr);
    EXPECT_EQ(c.picker(P::cmaner).selectedId(), 12);
    EXPECT_TRUE(c.picker(P::cmaner).searchShown());
    // Showing no choice must not overwrite the stored id, or merely opening the screen would lose
    // it.
    EXPECT_EQ(DataHome::importConf.logi.idbranch, 1);

    Counter settings(&DataHome::events(), &DataHomeEvents::handOverSettingsChanged);
    // Picking the branch shown stores nothing; picking another, or Enter in the search with
    // a match, stores it; Enter without a match stores nothing.
    c.picker(P::cmaner).select(c.branches()[1]);
    EXPECT_EQ(settings.count(), 0);
    c.picker(P::logi).select(c.branches()[0]);
    EXPECT_EQ(settings.count(), 1);
    EXPECT_FALSE(c.picker(P::icon).branchFilter(QStringLiteral("부산"), true));
    EXPECT_EQ(settings.count(), 1);
    // 9876 is part of branch 12's number 0298765432 and not of 0212345678, so the search matches
    // on telephone numbers too and Enter picks 12 for icon.
    EXPECT_TRUE(c.picker(P::icon).branchFilter(QStringLiteral("9876"), true));
    EXPECT_EQ(settings.count(), 2);
    reload();
    EXPECT_EQ(DataHome::importConf.logi.idbranch, 11);
    // This 12 was set in memory only; it reached the file because storing the logi and icon picks
    // writes all the import settings together.
    EXPECT_EQ(DataHome::importConf.cmaner.idbranch, 12);
    EXPECT_EQ(DataHome::importConf.icon.idbranch, 12);
}

TEST_F(ManCallPortConfTest, AStaffWithoutGradeOneBranchesHasNoCardsAndNoChoices)
{
    ManCallPortConfController c({branch(1, 0, "본사"), branch(2, 2, "센터")});
    EXPECT_TRUE(c.branches().empty());
    for (const P p : kCallPortPrograms)
        EXPECT_EQ(c.picker(p).selected(), nullptr);
}

} // namespace
} // namespace tavlin
