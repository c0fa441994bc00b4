/*
 * Checks how a sign-in reply's flat branch list becomes a tree, and how branch records are read
 * and written. buildBranchTree() takes the first branch as root, hangs the others under it, and
 * then moves nodes under their parents grade by grade, using the ids in g2 to g5. List and tree
 * share the same records, so a change made through one shows in the other. The tests therefore
 * build a new Staff whenever they need an untouched tree. Callable branches are found in two ways,
 * by count in the tree and by list from the flat records, and the two can differ.
 */
#include <gtest/gtest.h>

#include "records/people/branch.h"
#include "records/people/staff.h"

using namespace tavlin;

namespace {

// One branch object of a sign-in reply.
std::string branchJson(int id, int grade, int g2 = 0, int g3 = 0, int g4 = 0, int g5 = 0)
{
    // The two switches are sent in different forms, a number and a text, so both are read in the
    // tests that use this helper. There is no child_cnt, which leaves that count at 0.
    return "{\"idbranch\":" + std::to_string(id) + ",\"grade\":" + std::to_string(grade)
           + ",\"g2\":" + std::to_string(g2) + ",\"g3\":" + std::to_string(g3)
           + ",\"g4\":" + std::to_string(g4) + ",\"g5\":" + std::to_string(g5)
           + ",\"name\":\"b" + std::to_string(id)
           + "\",\"use_auto_export\":1,\"set_fun_en\":\"0\"}";
}

// A sign-in "data" object whose branch list holds `branches` in order.
Staff staffWith(const std::vector<std::string> &branches, const char *manCall = "1")
{
    std::string list;
    for (const auto &b : branches)
        list += (list.empty() ? "" : ",") + b;
    // manCall is pasted in as raw JSON. It decides whether the staff member may see callable
    // branches at all.
    const std::string text = "{\"idstaff\":3,\"idbranch\":11,\"login_id\":\"kim\",\"telno\":"
                             "\"0212345678\",\"name\":\"김\",\"man_staff\":1,\"man_stat\":0,"
                             "\"man_call\":"
                             + std::string(manCall) + ",\"man_conf\":1,\"branch\":[" + list + "]}";
    auto staff = json::readText(text, &Staff::fromJson);
    // A failed read is reported here and an empty Staff returned. Its tree is null, so the
    // callers' checks on the root stop the test before anything is dereferenced.
    EXPECT_TRUE(staff.ok()) << staff.error();
    return staff.ok() ? staff.value() : Staff();
}

// The tree as ids, children in brackets: "0[30[20[12,11]]]".
std::string shape(const BranchInfo &node)
{
    // Recurses through the children in their stored order, so the text also fixes sibling order,
    // not just parentage.
    std::string out = std::to_string(node.idbranch);
    if (node.childs.empty())
        return out;
    out += "[";
    for (std::size_t i = 0; i < node.childs.size(); ++i)
        out += (i ? "," : "") + shape(*node.childs[i]);
    return out + "]";
}

} // namespace

TEST(BranchTree, GroupsByGradeFromTheRoot)
{
    struct Case
    {
        const char *name;
        std::vector<std::string> branches; // the first is the root
        const char *tree;
        int callable;
        int rootCount;
    };
    // A node moves when its parent id is not zero: 11 with g2 20 goes under 20, and 20 with g3 30
    // goes under 30. Siblings come out reversed, 12 before 11. An id that matches no node, such as
    // 99, drops the branch from the tree, while a zero id leaves it under the root. The root's
    // grade limits the passes: grades 1 and 2 stay flat, and grade 3 groups grade 1 alone.
    const Case cases[] = {
        {"grade-0 root, all four passes",
         {branchJson(1, 0), branchJson(11, 1, 20), branchJson(12, 1, 20), branchJson(20, 2, 0, 30),
          branchJson(30, 3)},
         "1[30[20[12,11]]]", 2, 1},
        {"orphan grade-1 node is left out",
         {branchJson(1, 0), branchJson(11, 1, 99), branchJson(20, 2), branchJson(12, 1, 20)},
         "1[20[12]]", 1, 1},
        {"grade-1 root stays flat",
         {branchJson(1, 1), branchJson(11, 1, 20), branchJson(20, 2, 0, 30)}, "1[11,20]", 1, 0},
        {"grade-2 root stays flat",
         {branchJson(1, 2), branchJson(11, 1, 20), branchJson(20, 2, 0, 30), branchJson(30, 3, 0, 0, 40)},
         "1[11,20,30]", 1, 0},
        {"grade-3 root groups grade 1 only",
         {branchJson(1, 3), branchJson(11, 1, 20), branchJson(20, 2, 0, 30), branchJson(30, 2, 0, 1)},
         "1[20[11],30]", 1, 2},
        {"parent listed twice takes children in its later copy",
         {branchJson(1, 0), branchJson(20, 2), branchJson(11, 1, 20), branchJson(20, 2)},
         "1[20,20[11]]", 1, 2},
        {"grade-5 node keeps the whole chain",
         {branchJson(1, 0), branchJson(11, 1, 20), branchJson(20, 2, 0, 30), branchJson(30, 3, 0, 0, 40),
          branchJson(40, 4, 0, 0, 0, 50), branchJson(50, 5)},
         "1[50[40[30[20[11]]]]]", 1, 1},
        {"no callable node", {branchJson(1, 0), branchJson(20, 2)}, "1[20]", 0, 0},
    };
    for (const Case &c : cases) {
        // Built anew for each case, because building the tree changes the shared records.
        Staff staff = staffWith(c.branches);
        const BranchInfoPtr root = staff.buildBranchTree();
        ASSERT_TRUE(root) << c.name;
        // The root is the list's own first record, not a copy of it.
        EXPECT_EQ(root, staff.branch.front()) << c.name;
        EXPECT_EQ(shape(*root), c.tree) << c.name;
        // The root itself is not counted: in the grade-1 root case the count is 1, for branch 11.
        EXPECT_EQ(root->getCallableBranchCount(), c.callable) << c.name;
        // This count is refreshed when a pass moves something, so it can differ from the real
        // number of children. In the last case the root has one child, 20, and a count of 0.
        EXPECT_EQ(root->childCnt, c.rootCount) << c.name;
    }
}

TEST(BranchTree, ChildCountsFollowTheMoves)
{
    // A root's own JSON children come before the appended branches; a node that takes no
    // children keeps the count it was read with.
    Staff staff = staffWith({R"({"idbranch":1,"grade":0,"use_auto_export":0,"set_fun_en":0,"child_cnt":9,)"
                             R"("childs":[{"idbranch":30,"grade":3,"use_auto_export":0,"set_fun_en":0}]})",
                             branchJson(11, 1, 20), branchJson(12, 1, 20), branchJson(20, 2, 0, 30),
                             R"({"idbranch":13,"grade":1,"use_auto_export":0,"set_fun_en":0,"child_cnt":7})"});
    // After the first pass the root holds 30, 20 and 13. The second pass moves 20 under 30, which
    // leaves two, and the 9 that was read is overwritten. Branch 30 serves as a parent although it
    // came from the root's own children and not from the list.
    const BranchInfoPtr root = staff.buildBranchTree();
    ASSERT_TRUE(root);
    EXPECT_EQ(shape(*root), "1[30[20[12,11]],13]");
    const BranchInfo &d = *root->childs[0];
    const BranchInfo &c = *d.childs[0];
    EXPECT_EQ(c.childCnt, 2);
    EXPECT_EQ(d.childCnt, 1);
    // Pass 3 moved nothing, so the root keeps the count of pass 2.
    EXPECT_EQ(root->childCnt, 2);
    // Branch 13 has no parent id and no children, so the 7 it was read with stays.
    EXPECT_EQ(root->childs[1]->childCnt, 7);
}

TEST(BranchTree, FlatListAndTreeShareRecords)
{
    Staff staff = staffWith({branchJson(1, 0), branchJson(11, 1, 20), branchJson(20, 2),
                             branchJson(12, 1, 77)});
    const BranchInfoPtr root = staff.buildBranchTree();
    ASSERT_EQ(shape(*root), "1[20[11]]");

    // The change goes in through the flat list and is checked through the tree; the setFunEn check
    // below goes the opposite way.
    staff.updateBranchTelno(11, "0311112222");
    EXPECT_EQ(root->childs[0]->childs[0]->telno, "0311112222");
    staff.updateBranchTelno(404, "x"); // no such branch: nothing changes
    root->childs[0]->setFunEn = true;
    EXPECT_TRUE(staff.findBranch(20)->setFunEn);
    EXPECT_EQ(staff.findBranch(404), nullptr);

    // The orphan 12 is not in the tree but still callable.
    std::vector<int> callable;
    for (const auto &b : staff.getCallableBranchList())
        callable.push_back(b->idbranch);
    // The list is taken from the flat records, so it has two entries here, while a count over this
    // tree would find just branch 11.
    EXPECT_EQ(callable, (std::vector<int>{11, 12}));
}

TEST(BranchTree, CallableListNeedsTheCallRight)
{
    // Branch 11 has the callable grade, so the list is empty purely because man_call is 0.
    EXPECT_TRUE(staffWith({branchJson(1, 0), branchJson(11, 1)}, "0").getCallableBranchList().empty());
    EXPECT_TRUE(Staff().getCallableBranchList().empty());
    EXPECT_EQ(Staff().buildBranchTree(), nullptr);
}

TEST(BranchInfoReading, NodeIntegersAndSwitches)
{
    struct Case
    {
        const char *json;
        const char *result; // "FAIL" or "g3,useAutoExport"
    };
    // A missing g3 defaults to 0, but null or a fraction in it fails. The switches have no
    // default, so leaving out use_auto_export is an error. A child is held to the same rules, and
    // one bad child fails the whole branch.
    const Case cases[] = {
        {R"({"use_auto_export":1,"set_fun_en":0})", "0,true"},
        {R"({"g3":"30","use_auto_export":"2","set_fun_en":0})", "30,true"},
        {R"({"g3":null,"use_auto_export":1,"set_fun_en":0})", "FAIL"},
        {R"({"g3":1.5,"use_auto_export":1,"set_fun_en":0})", "FAIL"},
        {R"({"set_fun_en":0})", "FAIL"},
        {R"({"use_auto_export":"-1","set_fun_en":0})", "0,false"},
        {R"({"use_auto_export":"on","set_fun_en":0})", "FAIL"},
        {R"({"use_auto_export":1,"set_fun_en":0,"name":5})", "FAIL"},
        {R"({"use_auto_export":1,"set_fun_en":0,"childs":{}})", "FAIL"},
        {R"({"use_auto_export":1,"set_fun_en":0,"childs":[{"set_fun_en":0}]})", "FAIL"},
    };
    for (const Case &c : cases) {
        const auto b = json::readText(c.json, &BranchInfo::fromJson);
        // The first dereference opens the result and the second follows the pointer that fromJson
        // yields.
        const std::string got = b.ok() ? std::to_string((*b)->g3) + "," + ((*b)->useAutoExport ? "true" : "false")
                                       : "FAIL";
        EXPECT_EQ(got, c.result) << c.json;
    }
    const auto nested = json::readText(
        R"({"use_auto_export":1,"set_fun_en":0,"childs":[{"idbranch":1,"set_fun_en":0}]})",
        &BranchInfo::fromJson);
    // Each level adds its record name and key or item number, so the message leads to the child at
    // fault.
    EXPECT_EQ(nested.error(),
              "BranchInfo: key \"childs\": item 0: BranchInfo: key \"use_auto_export\": missing");
}

TEST(BranchInfoWriting, KeysInOrderSwitchesAsBooleans)
{
    // The keys arrive shuffled, with childs first, so the order of the output cannot come from the
    // input.
    auto b = json::readText(
        R"({"childs":[{"idbranch":2,"use_auto_export":0,"set_fun_en":0}],"idbranch":"1","g5":5,"g4":4,)"
        R"("g3":3,"g2":2,"state":1,"grade":0,"name":"본사","telno":"021","kakao_rest_api_key":"k",)"
        R"("map_key":"m","use_auto_export":1,"set_fun_en":"0","idsmsconf":8,"child_cnt":1})",
        &BranchInfo::fromJson);
    ASSERT_TRUE(b.ok()) << b.error();
    // The child gets the full set of keys too, with its absent ones written as defaults and an
    // empty childs array.
    EXPECT_EQ(json::dump((*b)->toJson()),
              R"({"idbranch":1,"g5":5,"g4":4,"g3":3,"g2":2,"state":1,"grade":0,"name":"본사",)"
              R"("telno":"021","kakao_rest_api_key":"k","map_key":"m","use_auto_export":true,)"
              R"("set_fun_en":false,"idsmsconf":8,"child_cnt":1,"childs":[{"idbranch":2,"g5":0,)"
              R"("g4":0,"g3":0,"g2":0,"state":0,"grade":0,"name":"","telno":"",)"
              R"("kakao_rest_api_key":"","map_key":"","use_auto_export":false,"set_fun_en":false,)"
              R"("idsmsconf":0,"child_cnt":0,"childs":[]}]})");
    // Neither the service keys nor the children are listed; phone numbers are masked.
    EXPECT_EQ((*b)->toString(),
              "BranchInfo, idbranch:1, g5:5, g4:4, g3:3, g2:2, state:1, grade:0, name:본사, "
              "telno:***, use_auto_export:true, set_fun_en:false, idsmsconf:8, child_cnt:1");
}
