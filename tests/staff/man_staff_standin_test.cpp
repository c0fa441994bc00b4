// The staff screen's requests, exactly as its controller builds them, against the demo office.
#include "screen_base/demo_office_fixture.h"
#include "core/staff/man_staff_controller.h"
#include "recording_host.h"

#include <gtest/gtest.h>

#include <set>

namespace tavlin {
namespace {

// Adds a way to read the office's own list, so that tests check what was stored and not just the
// reply to a write.
class ManStaffStandinTest : public DemoOfficeFixture
{
protected:
    std::vector<Staff2> listOf(int idbranch)
    {
        const auto reply = ask([&](auto cb) { m_screen->getStaffList(idbranch, cb); });
        return readData(reply, [&](json::Element data) { return ManStaffModel::readRows(idbranch, data); });
    }
};

TEST_F(ManStaffStandinTest, TheDemoOfficeHasMembersWithDifferentRightsInSeveralBranches)
{
    signIn();
    // Equal combinations collapse in the set, so its size counts distinct mixes of the four
    // rights, not members.
    std::set<std::tuple<bool, bool, bool, bool>> kinds;
    int branchesWithStaff = 0;
    for (const BranchInfoPtr &b : DataHome::signedInStaff->branch) {
        const auto rows = listOf(b->idbranch);
        branchesWithStaff += rows.empty() ? 0 : 1;
        for (const Staff2 &s : rows)
            kinds.insert({s.manStaff, s.manCall, s.manConf, s.manStat});
    }
    EXPECT_GE(branchesWithStaff, 5);
    EXPECT_GE(kinds.size(), 6u);
}

// Two servers take part. The recording host catches the body that the controller builds, replay()
// passes it to the demo office, and the office's reply goes back to the controller. This ties the
// exact request format to a server that acts on it.
TEST_F(ManStaffStandinTest, RegisterAndChangeBodiesAreTakenByTheOffice)
{
    signIn();
    testing::RecordingHost host;
    ManStaffController controller(host);
    controller.start();
    host.virtualTimers.advance(ManStaffController::kFirstLoadDelayMs);
    host.server.answer("STAFFLIST", R"({"result":0,"data":[]})");
    // Position 3 must be the branch with id 11, because the lists read back below ask for 11.
    controller.picker().select(controller.picker().items()[3]); // 강남점
    host.server.answer("STAFFLIST", R"({"result":0,"data":[]})");

    controller.openAddPanel();
    StaffForm form;
    form.loginId = QStringLiteral("gangnam9");
    form.name = QStringLiteral("배신입");
    form.telno = QStringLiteral("010-4444-5555");
    form.pwd = form.pwdConfirm = QStringLiteral(" 새비번12 ");
    form.rights.manConf = true;
    controller.onAddStaffSelect(form);
    host.answerYes();
    const auto registered = replay(host.server.last("STAFFREG"));
    // A missing result reads as -1 and fails too. For a registration the result is the new
    // member's id, so 0 is not enough, whereas the change below accepts it.
    ASSERT_GT(registered.value("result", -1), 0) << registered.dump();
    const int idstaff = registered["result"].get<int>();
    host.server.answer("STAFFREG", ReplyBytes(QByteArray::fromStdString(registered.dump())));

    auto listed = listOf(11);
    auto added = std::find_if(listed.begin(), listed.end(), [&](const Staff2 &s) { return s.idstaff == idstaff; });
    ASSERT_NE(added, listed.end());
    EXPECT_EQ(added->telno, "01044445555");
    EXPECT_TRUE(added->manConf && !added->manStaff && !added->manCall && !added->manStat);
    // The trimmed password was encoded as the office expects: the member can sign in with it.
    const auto signedIn = ask([&](auto cb) { m_screen->loginStaff("gangnam9", "새비번12", cb); });
    EXPECT_EQ(signedIn.value("result", -1), idstaff) << signedIn.dump();

    // Answers the reload that follows the registration. It must contain the new member, or there
    // would be no row to open for editing.
    host.server.answer("STAFFLIST", ReplyBytes(QByteArray::fromStdString(
        json::dump(json::JsonOut{{"result", 0}, {"data", json::JsonOut::array({added->toJson()})}}))));
    controller.onStaffUpdateSelected(idstaff);
    form.name = QStringLiteral("배경력");
    // Turns conf off and staff and stat on, so the change has to clear a right as well as set
    // some.
    form.rights = {true, true, false, false};
    controller.onUpdateStaffSelect(form);
    host.answerYes();
    const auto changed = replay(host.server.last("STAFFCHG"));
    ASSERT_GE(changed.value("result", -1), 0) << changed.dump();
    // Assigning the new list invalidates the iterator into the old one, so the member is searched
    // for again before it is used.
    listed = listOf(11);
    added = std::find_if(listed.begin(), listed.end(), [&](const Staff2 &s) { return s.idstaff == idstaff; });
    ASSERT_NE(added, listed.end());
    EXPECT_EQ(added->name, "배경력");
    EXPECT_TRUE(added->manStaff && added->manStat && !added->manCall && !added->manConf);
}

} // namespace
} // namespace tavlin
