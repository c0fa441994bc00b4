/*
 * The tests feed JSON text to ImportCall::read and check the call it returns along with the
 * console lines it writes. They go from a well-formed call, to one where many fields are bad, to
 * text that is no JSON object at all. Reading does not fail as a whole: a bad field is left at its
 * empty value with a line naming its key, and unreadable text gives an empty call.
 */
#include <gtest/gtest.h>

#include "core/editor/call_view_import.h"
#include "qt_test_helpers.h"

namespace tavlin::call_editor {
namespace {

using testing::ConsoleCapture;

TEST(ImportCall, ReadsTheBridgeCallLayout)
{
    // Numbers arrive both as JSON numbers and as strings: the start coordinates are bare, those of
    // dest are quoted, and both must be read.
    const auto call = ImportCall::read(R"({
        "branchName":"본점","did":"0212345678","cid":"01012345678","cid2":"",
        "feeCard":"0","feeCash":"25000","feeMileage":"","feePostpaid":"0","feeSum":"25000",
        "payType":1,"programType":3,"remark":"빠르게","remark2":"",
        "taksong":"Y",
        "start":{"search":"강남역","desc":"강남역 2번 출구","latitude":13508000,"longitude":45720000},
        "dest":{"search":"","desc":"","latitude":"13510000","longitude":"45730000"},
        "via1":null,"via2":{"search":"들름","desc":"","latitude":"","longitude":""},"via3":null})");
    EXPECT_EQ(call.programType, 3);
    EXPECT_EQ(call.did, QStringLiteral("0212345678"));
    EXPECT_EQ(call.cid, QStringLiteral("01012345678"));
    EXPECT_TRUE(call.cid2.isEmpty());
    EXPECT_TRUE(call.taksong);
    EXPECT_EQ(call.fees[ImportCall::feeSum], 25000);
    EXPECT_EQ(call.fees[ImportCall::feeCash], 25000);
    EXPECT_EQ(call.fees[ImportCall::feeCard], 0);
    EXPECT_EQ(call.fees[ImportCall::feeMileage], std::nullopt) << "empty: no value";
    EXPECT_EQ(call.remark, QStringLiteral("빠르게"));

    // Places and positions are optionals, so each is asserted before it is dereferenced. A plain
    // EXPECT would let the test run on into an empty optional.
    ASSERT_TRUE(call.places[ImportCall::start]);
    EXPECT_EQ(call.places[ImportCall::start]->search, QStringLiteral("강남역"));
    ASSERT_TRUE(call.places[ImportCall::start]->position);
    // Incoming coordinates are degrees times 360,000: 45,720,000 / 360,000 is 127.0, and
    // 13,508,000 / 360,000 is about 37.522.
    EXPECT_DOUBLE_EQ(call.places[ImportCall::start]->position->latitude, 13508000 / 360000.0);
    EXPECT_DOUBLE_EQ(call.places[ImportCall::start]->position->longitude, 127.0);
    ASSERT_TRUE(call.places[ImportCall::dest] && call.places[ImportCall::dest]->position);
    EXPECT_FALSE(call.places[ImportCall::via1]) << "null: no place";
    // A place without coordinates is still kept for its search text. Only null, or a value that is
    // no object as in the next test, leaves the slot empty.
    ASSERT_TRUE(call.places[ImportCall::via2]);
    EXPECT_EQ(call.places[ImportCall::via2]->search, QStringLiteral("들름"));
    EXPECT_FALSE(call.places[ImportCall::via2]->position) << "no coordinates: no lookup";
    EXPECT_FALSE(call.places[ImportCall::via3]);
}

TEST(ImportCall, BadValuesAreSkippedOneByOneWithALine)
{
    // The capture must exist before read runs, or the lines written while reading would be missed.
    ConsoleCapture console;
    // Each bad field breaks a different rule: wrong JSON type, letters in a phone number, a
    // negative fee, a fee too long for 64 bits, a fraction. In dest, 99,999,999 / 360,000 is about
    // 277.8 degrees, and in via2 -66,000,000 / 360,000 is about -183.3, both out of range.
    const auto call = ImportCall::read(R"({
        "programType":"Logi","did":true,"cid":"010-1234-5678","cid2":"call me",
        "feeSum":"25,000","feeCash":"-5000","feeCard":"99999999999999999999","feePostpaid":1.5,
        "feeMileage":"3000","remark":{"x":1},"remark2":"두번째","taksong":"N",
        "start":{"search":"강남역","latitude":"north","longitude":45720000},
        "dest":{"search":"역삼","latitude":99999999,"longitude":45720000},
        "via1":"not a place",
        "via2":{"search":["x"],"latitude":13508000,"longitude":-66000000}})");
    EXPECT_EQ(call.programType, 0);
    EXPECT_TRUE(call.did.isEmpty());
    EXPECT_EQ(call.cid, QStringLiteral("010-1234-5678")) << "dashes are fine";
    EXPECT_TRUE(call.cid2.isEmpty());
    EXPECT_FALSE(call.taksong);
    EXPECT_EQ(call.fees[ImportCall::feeSum], 25000);
    EXPECT_EQ(call.fees[ImportCall::feeCash], std::nullopt);
    EXPECT_EQ(call.fees[ImportCall::feeCard], std::nullopt);
    EXPECT_EQ(call.fees[ImportCall::feePostpaid], std::nullopt);
    EXPECT_EQ(call.fees[ImportCall::feeMileage], 3000) << "a later good value is still read";
    EXPECT_TRUE(call.remark.isEmpty());
    EXPECT_EQ(call.remark2, QStringLiteral("두번째"));
    // One bad coordinate discards the whole position, since half a position is useless, but the
    // place and its search text remain.
    ASSERT_TRUE(call.places[ImportCall::start]);
    EXPECT_EQ(call.places[ImportCall::start]->search, QStringLiteral("강남역"));
    EXPECT_FALSE(call.places[ImportCall::start]->position);
    ASSERT_TRUE(call.places[ImportCall::dest]);
    EXPECT_FALSE(call.places[ImportCall::dest]->position) << "latitude beyond 90 degrees";
    EXPECT_FALSE(call.places[ImportCall::via1]);
    ASSERT_TRUE(call.places[ImportCall::via2]);
    EXPECT_TRUE(call.places[ImportCall::via2]->search.isEmpty());
    EXPECT_FALSE(call.places[ImportCall::via2]->position) << "longitude -183 degrees";
    // Every skipped field must be reported under its own JSON key. Nested fields are named by the
    // inner key alone, such as latitude or search, without the place they belong to.
    for (const char *key : {"programType", "did", "cid2", "feeCash", "feeCard", "feePostpaid",
                            "remark", "latitude", "longitude", "via1", "search"})
        EXPECT_TRUE(console.all().contains(QStringLiteral("take-in data: %1 skipped").arg(QLatin1String(key))))
            << key << "\n" << console.all().toStdString();
    EXPECT_FALSE(console.all().contains(QStringLiteral("call me"))) << "values are not printed";
}

TEST(ImportCall, UnreadableDataGivesAnEmptyCall)
{
    // In order: nothing, an array, an object cut off midway, a bare string and null. The second,
    // fourth and fifth parse as JSON values but are not objects, so a check for parse errors alone
    // would not catch them.
    for (const char *text : {"", "[1,2]", "{\"cid\":", "\"text\"", "null"}) {
        // A fresh capture for each text keeps the line written for an earlier one from satisfying
        // this check.
        ConsoleCapture console;
        const auto call = ImportCall::read(text);
        EXPECT_TRUE(call.cid.isEmpty()) << text;
        EXPECT_EQ(call.programType, 0);
        EXPECT_TRUE(console.all().contains(QStringLiteral("take-in data unreadable"))) << text;
    }
}

} // namespace
} // namespace tavlin::call_editor
