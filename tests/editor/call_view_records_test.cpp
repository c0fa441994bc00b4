/*
 * Checks how two customer records are read from JSON: which values come out, and which replies are
 * refused whole. Both tests parse through readJson and look at the Expected it returns.
 * Customer::fromJson also takes a field decoder, so its test passes one that reverses text, while
 * CallCustomer::fromJson needs none.
 */
#include <gtest/gtest.h>

#include "core/editor/call_view_records.h"
#include "records/read_json.h"

namespace tavlin::call_editor {
namespace {

using tavlin::test::readJson;

// Reversal makes a decoded field differ from the raw one: "etoN" must come out as "Note", so a
// reader that skipped the decoder would be caught. The exact text "bad" gives a decoding failure
// on demand.
FieldDecoder reversing()
{
    return [](std::string_view text) -> Expected<std::string> {
        if (text == "bad")
            return Expected<std::string>::failure("cannot decrypt");
        return std::string(text.rbegin(), text.rend());
    };
}

TEST(CallViewCustomer, ReadsTheLookupReply)
{
    const auto c = readJson(R"({"idcustomer":"41","telno":"01012345678","mileage":"15000",)"
                            R"("reserved":3000,"private_note":"etoN","email":""})",
                            [](json::Element e) { return Customer::fromJson(e, reversing()); });
    ASSERT_TRUE(c.ok()) << c.error();
    EXPECT_EQ(c->idcustomer, 41);
    EXPECT_EQ(c->telno, "01012345678");
    EXPECT_EQ(c->mileage, 15000);
    EXPECT_EQ(c->reserved, 3000);
    EXPECT_EQ(c->privateNote, "Note");

    struct Case
    {
        const char *json;
        bool ok;
    };
    // Each refused row departs from the first in one point. The note may be absent or null, but
    // one that fails to decode refuses the whole record; email may be empty but not absent.
    const Case cases[] = {
        {R"({"idcustomer":1,"telno":"1","mileage":0,"reserved":0,"email":""})", true},
        {R"({"idcustomer":1,"telno":"1","mileage":0,"reserved":0,"private_note":null,"email":""})", true},
        {R"({"idcustomer":1,"telno":"1","mileage":0,"reserved":0})", false},
        {R"({"idcustomer":1,"telno":1,"mileage":0,"reserved":0,"email":""})", false},
        {R"({"idcustomer":1,"telno":"1","mileage":"many","reserved":0,"email":""})", false},
        {R"({"idcustomer":1,"telno":"1","mileage":0,"email":""})", false},
        {R"({"idcustomer":1,"telno":"1","mileage":0,"reserved":0,"private_note":"bad","email":""})", false},
    };
    for (const auto &k : cases) {
        const auto r = readJson(k.json, [](json::Element e) { return Customer::fromJson(e, reversing()); });
        EXPECT_EQ(r.ok(), k.ok) << k.json << " " << r.error();
    }
}

TEST(CallCustomer, EveryKeyIsRequired)
{
    const std::string full = R"({"idbranch":"3","idcustomer":9,"name":"","telno":"01099998888",)"
                             R"("latitude":"13508000","longitude":45720000,"address":"서울 강남구 역삼동 1",)"
                             R"("keyword":"강남역","si":"서울","gu":"강남구","dong":"역삼동","regdate":"2026-12-14"})";
    const auto c = readJson(full, CallCustomer::fromJson);
    ASSERT_TRUE(c.ok()) << c.error();
    EXPECT_EQ(c->idbranch, 3);
    EXPECT_EQ(c->telno, "01099998888");
    // Coordinates arrive as degrees times 360000, as text or as a number: 45720000 / 360000 =
    // 127.0.
    EXPECT_DOUBLE_EQ(c->latitude, 13508000 / 360000.0);
    EXPECT_DOUBLE_EQ(c->longitude, 127.0);
    EXPECT_EQ(c->dong, "역삼동");

    for (const char *key : {"idbranch", "idcustomer", "name", "telno", "latitude", "longitude", "address",
                            "keyword", "si", "gu", "dong", "regdate"}) {
        // Parsed afresh for each key, so only that key is ever wrong: first missing, then put back
        // as null.
        json::JsonOut o = json::JsonOut::parse(full);
        o.erase(key);
        EXPECT_FALSE(readJson(o.dump(), CallCustomer::fromJson).ok()) << "without " << key;
        o[key] = nullptr;
        EXPECT_FALSE(readJson(o.dump(), CallCustomer::fromJson).ok()) << key << " null";
    }
}

} // namespace
} // namespace tavlin::call_editor
