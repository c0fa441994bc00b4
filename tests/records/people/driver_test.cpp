/*
 * Reads driver rows into Driver, which has no branch, and Driver2, which has one. Driver2 has two
 * readers: fromJson takes the branch from its caller, while fromJson2 takes it from the row and
 * fails without it. The tests feed the same row to both readers to tell the two sources apart, and
 * compare the written JSON and diagnostic text exactly.
 */
#include <gtest/gtest.h>

#include "records/people/driver.h"
#include "records/people/driver2.h"
#include "records/read_json.h"

using tavlin::Driver;
using tavlin::Driver2;
using tavlin::test::readJson;

namespace {

// Branch 9 here must differ from the 5 passed by the test, or the two readers would give the same
// result.
constexpr const char *kDriverRow =
    R"({"iddriver":"4","idbranch":9,"regcode":"D-4","name":"김기사","telno":"01055556666",)"
    R"("insur_name":"한국보험","insur_no":"A-1","regdate":"2025-03-01"})";

auto fromBranch(int idbranch)
{
    // Captures the number by value because the returned lambda outlives this function's parameter.
    return [idbranch](tavlin::json::Element e) { return Driver2::fromJson(idbranch, e); };
}

} // namespace

TEST(Driver, OptionalTextsAndOrder)
{
    // The insurance texts and the date are absent; they read as empty and are still written as
    // keys below.
    const auto d = readJson(R"({"iddriver":4,"regcode":"D-4","name":"김기사","telno":"010"})",
                            Driver::fromJson);
    ASSERT_TRUE(d.ok()) << d.error();
    EXPECT_EQ(tavlin::json::dump(d->toJson()),
              R"({"iddriver":4,"regcode":"D-4","name":"김기사","telno":"010",)"
              R"("insur_name":"","insur_no":"","regdate":""})");
    // A three-character phone number is masked whole, since showing the last four would reveal it.
    EXPECT_EQ(d->toString(), "Driver, iddriver:4, regcode:D-4, name:김기사, telno:***, "
                             "insur_name:, insur_no:, regdate:");

    // Unlike the insurance texts, regcode has no default: without it the row fails and the error
    // names the key.
    const auto bad = readJson(R"({"iddriver":4,"name":"김기사","telno":"010"})", Driver::fromJson);
    ASSERT_FALSE(bad.ok());
    EXPECT_NE(bad.error().find("regcode"), std::string::npos) << bad.error();
}

TEST(Driver2, BranchFromCallerOrFromTheRow)
{
    const auto one = readJson(kDriverRow, fromBranch(5));
    ASSERT_TRUE(one.ok()) << one.error();
    EXPECT_EQ(one->idbranch, 5);
    EXPECT_EQ(one->insurName, "한국보험");
    EXPECT_EQ(tavlin::json::dump(one->toJson()),
              R"({"iddriver":4,"idbranch":5,"regcode":"D-4","name":"김기사","telno":"01055556666",)"
              R"("insur_name":"한국보험","insur_no":"A-1","regdate":"2025-03-01"})");
    EXPECT_EQ(one->toString(), "Driver2, iddriver:4, idbranch:5, regcode:D-4, name:김기사, "
                               "telno:*******6666, insur_name:한국보험, insur_no:A-1, "
                               "regdate:2025-03-01");

    // Same row as above, but now the branch comes out as 9 because the row is the source.
    const auto many = readJson(kDriverRow, Driver2::fromJson2);
    ASSERT_TRUE(many.ok()) << many.error();
    EXPECT_EQ(many->idbranch, 9);

    const char *noBranch = R"({"iddriver":4,"regcode":"D-4","name":"김기사","telno":"010"})";
    // A row without a branch is fine when the caller supplies one, and fails just below when the
    // row has to.
    EXPECT_TRUE(readJson(noBranch, fromBranch(5)).ok());
    const auto failed = readJson(noBranch, Driver2::fromJson2);
    ASSERT_FALSE(failed.ok());
    EXPECT_NE(failed.error().find("idbranch"), std::string::npos) << failed.error();
    // Having the branch is not enough for fromJson2: this row lacks regcode.
    EXPECT_FALSE(
        readJson(R"({"idbranch":1,"iddriver":4,"name":"a","telno":"1"})", Driver2::fromJson2).ok());
}
