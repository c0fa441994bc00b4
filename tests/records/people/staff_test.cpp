/*
 * Reads staff records in two shapes and checks how rights, required keys and branch lists are
 * treated. Staff takes its branch number from the row and carries a list of branch records, from
 * which it looks up service keys; Staff2 gets its branch from the caller and has a registration
 * date instead of the list. Rights may come as numbers, as texts or not at all, are held as true
 * or false and go out as 1 or 0. Most Staff tests start from one shared row, and some change a
 * single key in it.
 */
#include <gtest/gtest.h>

#include "records/people/staff.h"
#include "records/people/staff2.h"

using namespace tavlin;

namespace {

// The three branch records are arranged for the lookup test: the first has no service keys, the
// second has a kakao key and an empty map key, and the third has just a map key. Changing their
// order or contents changes what the lookups return.
const char *kStaff = R"({"idstaff":"3","idbranch":11,"login_id":"kim","telno":"01012345678",)"
                     R"("name":"김민수","man_staff":1,"man_stat":"0","man_call":2,"man_conf":"1",)"
                     R"("branch":[{"idbranch":11,"grade":1,"use_auto_export":1,"set_fun_en":1},)"
                     R"({"idbranch":12,"grade":1,"use_auto_export":0,"set_fun_en":0,)"
                     R"("kakao_rest_api_key":"kk","map_key":""},)"
                     R"({"idbranch":13,"grade":2,"use_auto_export":0,"set_fun_en":0,"map_key":"gm"}]})";

// `kStaff` with one key replaced (or removed when `value` is null).
std::string staffWithKey(const std::string &key, const char *value)
{
    std::string text = kStaff;
    // The quotes and colon keep the search from matching part of a longer key. The first match is
    // used, so idbranch means the staff member's own and not one in the branch list. The key must
    // be present in kStaff.
    const std::string needle = "\"" + key + "\":";
    const auto at = text.find(needle);
    // The old value ends at the next comma or closing brace, so this works for plain values but
    // not for the branch list.
    const auto end = text.find_first_of(",}", at + needle.size());
    // A removed key takes its comma along, while a replaced one leaves it for the new value.
    // Removing man_call erases "man_call":2, with the comma; replacing it erases the same text
    // without the comma.
    text.erase(at, end - at + (value ? 0 : 1));
    if (value)
        text.insert(at, needle + value);
    return text;
}

} // namespace

TEST(StaffReading, RightsFromTextsNumbersAndAbsence)
{
    // Any nonzero number grants the right, even 1.5, while zero, null and absence deny it. The
    // text yes and the JSON value true are neither number nor integer text, so the whole record
    // fails instead of the right being silently denied.
    const std::pair<const char *, const char *> cases[] = {
        {"\"0\"", "false"}, {"\"1\"", "true"}, {"2", "true"}, {nullptr, "false"},
        {"0", "false"},     {"null", "false"}, {"\"yes\"", "FAIL"}, {"1.0", "true"},
        {"0.0", "false"},   {"1.5", "true"},   {"true", "FAIL"},
    };
    for (const auto &[value, expected] : cases) {
        const auto staff = json::readText(staffWithKey("man_call", value), &Staff::fromJson);
        // Folds the three outcomes into one word, so a failed read cannot pass for a denied right.
        const std::string got = staff.ok() ? (staff->manCall ? "true" : "false") : "FAIL";
        EXPECT_EQ(got, expected) << (value ? value : "(missing)");
    }
}

TEST(StaffReading, RequiredKeysAndBranchList)
{
    const auto staff = json::readText(kStaff, &Staff::fromJson);
    ASSERT_TRUE(staff.ok()) << staff.error();
    EXPECT_EQ(staff->idstaff, 3);
    EXPECT_TRUE(staff->manStaff);
    EXPECT_FALSE(staff->manStat);
    EXPECT_TRUE(staff->manConf);
    ASSERT_EQ(staff->branch.size(), 3u);
    EXPECT_EQ(staff->branch[2]->idbranch, 13);

    EXPECT_EQ(json::readText(staffWithKey("login_id", nullptr), &Staff::fromJson).error(),
              "Staff: key \"login_id\": missing");
    // Null is refused for a required text, though it was accepted for a right.
    EXPECT_FALSE(json::readText(staffWithKey("telno", "null"), &Staff::fromJson).ok());
    // An id has to be written as an integer: 1.0 fails here, while the same form counts as true
    // for a right.
    EXPECT_FALSE(json::readText(staffWithKey("idbranch", "1.0"), &Staff::fromJson).ok());
    // One list element that is not an object fails the whole staff record.
    EXPECT_FALSE(json::readText(R"({"idstaff":1,"idbranch":1,"login_id":"a","telno":"1","name":"n",)"
                                R"("branch":[1]})",
                                &Staff::fromJson)
                     .ok());
    // The branch list and the rights may be absent. The key lookup then finds no branch and
    // returns an empty text.
    const auto noBranch = json::readText(
        R"({"idstaff":1,"idbranch":1,"login_id":"a","telno":"1","name":"n"})", &Staff::fromJson);
    ASSERT_TRUE(noBranch.ok());
    EXPECT_TRUE(noBranch->branch.empty());
    EXPECT_EQ(noBranch->getKakaoRestApiKey(), "");
}

TEST(StaffLookups, KeysComeFromTheFirstBranchThatHasOne)
{
    const auto staff = json::readText(kStaff, &Staff::fromJson);
    ASSERT_TRUE(staff.ok());
    // The first branch has no kakao key, so the second one supplies it.
    EXPECT_EQ(staff->getKakaoRestApiKey(), "kk");
    // The second branch's map key is empty and counts as not having one, so the search goes on to
    // the third.
    EXPECT_EQ(staff->getGoogleMapKey(), "gm"); // from a grade-2 record: grade plays no part
}

TEST(StaffWriting, RightsAsIntegersAndMaskedDiagnostics)
{
    const auto staff = json::readText(kStaff, &Staff::fromJson);
    ASSERT_TRUE(staff.ok());
    const json::JsonOut out = staff->toJson();
    // Collected in output order, so the comparison below checks the order of the keys as well as
    // their names.
    std::vector<std::string> keys;
    for (const auto &item : out.items())
        keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"idstaff", "idbranch", "login_id", "telno", "name",
                                              "man_staff", "man_stat", "man_call", "man_conf",
                                              "branch"}));
    // The row held 2, but a right is kept as true or false, so it is written as 1.
    EXPECT_EQ(json::dump(out["man_call"]), "1");
    EXPECT_EQ(json::dump(out["man_stat"]), "0");
    // Flags inside a branch record go out as JSON booleans, unlike the staff rights above.
    EXPECT_EQ(json::dump(out["branch"][0]["use_auto_export"]), "true");
    EXPECT_EQ(out["branch"].size(), 3u);

    // The branch list appears as a count, and the phone number is masked down to its last four
    // digits.
    EXPECT_EQ(staff->toString(),
              "Staff, idstaff:3, idbranch:11, login_id:kim, telno:*******5678, name:김민수, "
              "man_staff:true, man_stat:false, man_call:true, man_conf:true, branch_cnt:3");
}

TEST(Staff2Reading, BranchComesFromTheCaller)
{
    const char *row = R"({"idstaff":5,"idbranch":9,"login_id":"lee","telno":"0212345678","name":"이",)"
                      R"("man_staff":"0","man_stat":1,"man_conf":0,"regdate":"2024-01-02"})";
    // The lambda supplies branch 7 because readText passes just the element; the 9 in the row is
    // ignored.
    const auto s = json::readText(row, [](json::Element e) { return Staff2::fromJson(7, e); });
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_EQ(s->idbranch, 7);
    // man_call is absent from the row, which means no right, and it is still written as 0 below.
    EXPECT_FALSE(s->manCall);
    EXPECT_EQ(json::dump(s->toJson()),
              R"({"idstaff":5,"idbranch":7,"login_id":"lee","telno":"0212345678","name":"이",)"
              R"("man_staff":0,"man_stat":1,"man_call":0,"man_conf":0,"regdate":"2024-01-02"})");
    EXPECT_EQ(s->toString(),
              "Staff, idstaff:5, idbranch:7, login_id:lee, telno:******5678, name:이, man_staff:false, "
              "man_stat:true, man_call:false, man_conf:false, regdate:2024-01-02");

    // The rights are absent here too, but the error is about regdate, which has no default.
    const auto noDate = json::readText(R"({"idstaff":5,"login_id":"a","telno":"1","name":"n"})",
                                       [](json::Element e) { return Staff2::fromJson(7, e); });
    EXPECT_EQ(noDate.error(), "Staff2: key \"regdate\": missing");
}
