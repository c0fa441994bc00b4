/*
 * Covers the list model from the server's JSON to what a card displays. Rows are read by a static
 * function that can fail, then handed to a model, which serves texts, right tags and the selection
 * through item roles.
 */
#include "core/kit/list_roles.h"
#include "core/staff/man_staff_model.h"

#include <gtest/gtest.h>


namespace tavlin {
namespace {

// Uses EXPECT because gtest's ASSERT macros need a function returning void. After a failure it
// gives no rows, so callers check the size before they index.
std::vector<Staff2> rowsOf(int idbranch, const char *dataJson)
{
    json::JsonDocument doc;
    EXPECT_TRUE(doc.parse(dataJson));
    auto rows = ManStaffModel::readRows(idbranch, doc.root());
    EXPECT_TRUE(rows.ok()) << rows.error();
    return rows.ok() ? *rows : std::vector<Staff2>();
}

// Mixes numbers and numbers as text on purpose of reading both: idstaff "6" is 6, man_stat "0" is
// off and man_call "2" is on. The idbranch of 99 must lose to the branch asked for.
constexpr auto kTwo = R"([
  {"idstaff":5,"idbranch":99,"login_id":"kim01","telno":"01012345678","name":"김직원",
   "man_staff":1,"man_stat":"0","man_call":"2","man_conf":0,"regdate":"2026-01-01"},
  {"idstaff":"6","login_id":"lee01","telno":"0212345678","name":"이직원",
   "man_staff":0,"man_stat":1,"man_call":0,"man_conf":1,"regdate":""}])";

TEST(ManStaffModelTest, ReadsTheListForTheBranchAskedAndNullAsNoRows)
{
    const auto rows = rowsOf(11, kTwo);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].idbranch, 11);
    EXPECT_EQ(rows[1].idstaff, 6);
    EXPECT_TRUE(rows[0].manStaff && rows[0].manCall && !rows[0].manStat);
    EXPECT_TRUE(rowsOf(11, "null").empty());

    json::JsonDocument doc;
    ASSERT_TRUE(doc.parse(R"([{"idstaff":"x"}])"));
    // One unreadable row fails the whole list, and so does an object in place of the array.
    EXPECT_FALSE(ManStaffModel::readRows(11, doc.root()).ok());
    ASSERT_TRUE(doc.parse(R"({"idstaff":1})"));
    EXPECT_FALSE(ManStaffModel::readRows(11, doc.root()).ok());
}

TEST(ManStaffModelTest, CardShowsNameLoginDashedPhoneAndRightTagsInCardOrder)
{
    ManStaffModel model;
    model.setRows(rowsOf(11, kTwo));
    const QModelIndex first = model.index(0, 0);
    EXPECT_EQ(first.data().toString(), QStringLiteral("김직원 ( kim01 )"));
    EXPECT_EQ(first.data(ManStaffModel::TelRole).toString(), QStringLiteral("tel. 010-1234-5678"));
    EXPECT_EQ(first.data(ManStaffModel::RightSlotsRole).value<QList<int>>(),
              (QList<int>{int(StaffRightSlot::staff), int(StaffRightSlot::call)}));
    // The card puts conf before stat, although the JSON names them the other way round.
    EXPECT_EQ(model.index(1, 0).data(ManStaffModel::RightSlotsRole).value<QList<int>>(),
              (QList<int>{int(StaffRightSlot::conf), int(StaffRightSlot::stat)}));
    EXPECT_EQ(rightCardTag(StaffRightSlot::call), QStringLiteral("접수관리권한"));
    EXPECT_EQ(rightPanelLabel(StaffRightSlot::call), QStringLiteral("콜관리권한"));
    EXPECT_EQ(rightCardTag(StaffRightSlot::stat), QStringLiteral("통계열람권한"));
}

TEST(ManStaffModelTest, OneSelectedByIdThatAReloadKeepsWhileListed)
{
    ManStaffModel model;
    model.setRows(rowsOf(11, kTwo));
    int redrawn = 0;
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [&] { ++redrawn; });
    model.selectKey(5);
    model.selectKey(6);
    EXPECT_EQ(redrawn, 3); // 5 on, 5 off, 6 on
    EXPECT_FALSE(model.index(0, 0).data(SelectedRowRole).toBool());
    EXPECT_TRUE(model.index(1, 0).data(SelectedRowRole).toBool());

    model.setRows(rowsOf(11, kTwo));
    EXPECT_EQ(model.selectedKey(), 6);
    // An unknown id clears the selection instead of leaving 6 selected.
    model.selectKey(42); // not listed
    EXPECT_FALSE(model.selectedKey());
}

} // namespace
} // namespace tavlin
