#include <gtest/gtest.h>

#include "records/people/customer.h"
#include "records/read_json.h"

using tavlin::Customer;
using tavlin::Expected;
using tavlin::test::readJson;

namespace {

// Counts its calls so a test can see that an empty note is never decrypted.
struct FakeDecoder
{
    int calls = 0;
    Expected<std::string> operator()(std::string_view text)
    {
        // Counted before the prefix check, so a refused text counts as a call too.
        ++calls;
        if (text.substr(0, 4) != "enc:")
            return Expected<std::string>::failure("bad padding");
        return std::string(text.substr(4));
    }
};

Expected<Customer> readCustomer(int idbranch, std::string_view text, FakeDecoder &decoder)
{
    // The parsed document lives only inside readJson, so the conversion has to happen in this
    // callback. std::ref makes the calls land on the test's own decoder; with a copy its count
    // would stay at 0.
    return readJson(text, [&](tavlin::json::Element e) {
        return Customer::fromJson(idbranch, e, std::ref(decoder));
    });
}

} // namespace

TEST(Customer, BranchComesFromTheCallerAndNoteIsDecrypted)
{
    FakeDecoder decoder;
    // The row says branch 9 and the caller says 5, so the result shows which one wins.
    const auto c = readCustomer(
        5,
        R"({"idcustomer":"31","idbranch":9,"name":"홍길동","telno":"01012345678",)"
        R"("mileage":"1500","private_note":"enc:단골","email":"h@example.com","regdate":"2026-01-02"})",
        decoder);
    ASSERT_TRUE(c.ok()) << c.error();
    EXPECT_EQ(c->idbranch, 5);
    EXPECT_EQ(c->mileage, 1500);
    EXPECT_EQ(c->privateNote, "단골");
    EXPECT_EQ(decoder.calls, 1);
    // Numbers sent as texts are written back as integers, and the note is written decrypted.
    EXPECT_EQ(
        tavlin::json::dump(c->toJson()),
        R"({"idcustomer":31,"idbranch":5,"name":"홍길동","telno":"01012345678",)"
        R"("mileage":1500,"private_note":"단골","email":"h@example.com","regdate":"2026-01-02"})");
    // The diagnostic text leaves the note out and keeps the last four characters of the phone
    // number: 11 characters give seven stars and 5678.
    EXPECT_EQ(c->toString(), "Customer, idcustomer:31, idbranch:5, name:홍길동, telno:*******5678, "
                             "mileage:1500, email:h@example.com, regdate:2026-01-02");
}

TEST(Customer, EmptyOrMissingNoteIsNotDecrypted)
{
    // The note is empty, null or absent. Each fragment brings its own trailing comma, so the
    // absent form still leaves valid JSON.
    for (const char *note : {R"("private_note":"",)", R"("private_note":null,)", ""}) {
        FakeDecoder decoder;
        const std::string json =
            std::string(R"({"idcustomer":1,"name":"a","telno":"1","mileage":0,)") + note +
            R"("email":""})";
        const auto c = readCustomer(1, json, decoder);
        ASSERT_TRUE(c.ok()) << c.error() << json;
        EXPECT_EQ(c->privateNote, "");
        EXPECT_EQ(c->regdate, "");
        EXPECT_EQ(decoder.calls, 0) << json;
    }
}

TEST(Customer, BadRowsFailNamingTheKey)
{
    // A whole number written as 1500.0 is refused for mileage, a missing email and a null name
    // fail, and a note without the enc: prefix makes the decoder fail.
    const std::pair<const char *, const char *> cases[] = {
        {R"({"idcustomer":1,"name":"a","telno":"1","mileage":1500.0,"email":""})", "mileage"},
        {R"({"idcustomer":1,"name":"a","telno":"1","mileage":0})", "email"},
        {R"({"idcustomer":1,"name":null,"telno":"1","mileage":0,"email":""})", "name"},
        {R"({"idcustomer":1,"name":"a","telno":"1","mileage":0,"email":"","private_note":"plain"})",
         "private_note"},
    };
    for (const auto &[json, key] : cases) {
        FakeDecoder decoder;
        const auto c = readCustomer(1, json, decoder);
        ASSERT_FALSE(c.ok()) << json;
        // Looks for the key anywhere in the message, so the rest of the wording may change.
        EXPECT_NE(c.error().find(key), std::string::npos) << c.error();
    }
}
