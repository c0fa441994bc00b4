// Reading the bridge library's answers, including the ones that do not hold what they should.
#include "records/call/bridge_result_json.h"

#include <gtest/gtest.h>

namespace tavlin {
namespace {

TEST(BridgeResultJson, ReadsResultTextsAndDataAsWritten)
{
    // The object under "data" comes back as JSON text and not as parsed values, so the fee sum
    // keeps its quotes here; reading its fields is left to BridgeExportData.
    auto a = BridgeResultJson::fromText(
        R"({"result":66,"errMsg":"DID 불일치","debugData":"d","data":{"cid":"010","feeSum":"25000"}})");
    ASSERT_TRUE(a.ok()) << a.error();
    EXPECT_EQ(a->result, 66);
    EXPECT_EQ(a->errMsg, "DID 불일치");
    EXPECT_EQ(a->debugData, "d");
    EXPECT_EQ(a->data, R"({"cid":"010","feeSum":"25000"})");

    // A result written as a string of digits counts as a number, and absent texts and absent data
    // read as empty strings, not as a failure.
    auto b = BridgeResultJson::fromText(R"({"result":"0"})");
    ASSERT_TRUE(b.ok()) << b.error();
    EXPECT_EQ(b->result, 0);
    EXPECT_EQ(b->errMsg, "");
    EXPECT_EQ(b->data, "");
}

TEST(BridgeResultJson, RefusesWhatIsNotAnAnswer)
{
    // Each text fails on its own ground: nothing to parse, a JSON value that is no object, a
    // missing result, a result that is no whole number, data that is an array, and an object cut
    // off before its closing brace.
    for (const char *text : {"", "null", "no-app", "[1]", "{}", R"({"result":"x"})", R"({"result":1.5})",
                             R"({"result":0,"data":[1]})", "{\"result\":0"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(BridgeResultJson::fromText(text).ok());
    }
}

TEST(BridgeExportData, ReadsPhoneFeeAndPositionsInDegrees)
{
    // Positions come in 1/360000 of a degree, as a number or a string of digits: 13500226 / 360000
    // is about 37.50063 degrees. One longitude is quoted here to cover both forms.
    auto d = BridgeExportData::fromText(R"({"cid":"01098765432","feeSum":"25000",)"
                                        R"("start":{"latitude":13500226,"longitude":"45733096"},)"
                                        R"("dest":{"latitude":13462114,"longitude":45760038}})");
    ASSERT_TRUE(d.ok()) << d.error();
    EXPECT_EQ(d->cid, "01098765432");
    EXPECT_EQ(d->feeSum, 25000);
    EXPECT_DOUBLE_EQ(d->startLatitude, 13500226 / 360000.0);
    EXPECT_DOUBLE_EQ(d->startLongitude, 45733096 / 360000.0);
    EXPECT_DOUBLE_EQ(d->destLatitude, 13462114 / 360000.0);
    EXPECT_DOUBLE_EQ(d->destLongitude, 45760038 / 360000.0);

    // A phone number sent as a JSON number is taken as its digits. JSON numbers have no leading
    // zero, so the 0 of 010 is not there to be read.
    auto numeric = BridgeExportData::fromText(R"({"cid":1098765432,"feeSum":25000,)"
                                              R"("start":{"latitude":1,"longitude":2},"dest":{"latitude":3,"longitude":4}})");
    ASSERT_TRUE(numeric.ok()) << numeric.error();
    EXPECT_EQ(numeric->cid, "1098765432");
}

TEST(BridgeExportData, RefusesAMissingOrMalformedField)
{
    // Every object here breaks one field and leaves the others good, so a refusal can only come
    // from that field. "25,000" must be refused as a whole, not read as 25 up to the comma.
    const char *cases[] = {
        R"({"feeSum":1,"start":{"latitude":1,"longitude":2},"dest":{"latitude":3,"longitude":4}})",
        R"({"cid":"1","start":{"latitude":1,"longitude":2},"dest":{"latitude":3,"longitude":4}})",
        R"({"cid":"1","feeSum":"25,000","start":{"latitude":1,"longitude":2},"dest":{"latitude":3,"longitude":4}})",
        R"({"cid":"1","feeSum":1,"dest":{"latitude":3,"longitude":4}})",
        R"({"cid":"1","feeSum":1,"start":{"latitude":1},"dest":{"latitude":3,"longitude":4}})",
        R"({"cid":"1","feeSum":1,"start":{"latitude":1,"longitude":2},"dest":null})",
        R"({"cid":"1","feeSum":1,"start":{"latitude":"north","longitude":2},"dest":{"latitude":3,"longitude":4}})",
        "[]",
    };
    for (const char *text : cases) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(BridgeExportData::fromText(text).ok());
    }
}

} // namespace
} // namespace tavlin
