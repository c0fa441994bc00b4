/*
 * Follows a DrCall from the server's nested JSON through reading, copying and writing to the
 * export layout. Reading takes a decoder for the phone fields; most tests pass a simple prefix
 * decoder, and one uses the real FieldCipher. The call text is assembled from small builders, so a
 * test can exchange one piece and see the result or the named error. Once read, phones are plain,
 * and the writers and deepCopy work on them without a decoder. Writing, exporting and copying can
 * each fail, so their results are checked before use.
 */
#include <gtest/gtest.h>

#include "common/field_cipher.h"
#include "records/call/dr_call.h"
#include "records/read_json.h"

using tavlin::Address;
using tavlin::DrCall;
using tavlin::Expected;
using tavlin::test::readJson;

namespace {

// Stands in for the field cipher: "enc:" + plain text, anything else does not decode.
Expected<std::string> fakeDecode(std::string_view text)
{
    // An empty phone is valid and stays empty. This is what lets the empty "cid2" of the sample
    // call through, although it has no prefix.
    if (text.empty())
        return std::string();
    if (text.substr(0, 4) != "enc:")
        return Expected<std::string>::failure("not encrypted text");
    return std::string(text.substr(4));
}

// The keyword is a fixed "k" so that reading and writing leave the place unchanged; an empty one
// would be replaced by a derived search word. The coordinates are the raw wire numbers, not
// degrees.
std::string place(int type, std::string_view addr1, long long lat, long long lng)
{
    return R"({"addressFormat":1,"addressType":)" + std::to_string(type) + R"(,"addr1":")" +
           std::string(addr1) + R"(","addr2":"","latitude":)" + std::to_string(lat) +
           R"(,"longitude":)" + std::to_string(lng) +
           R"(,"addr_si":"","addr_gu":"","addr_dong":"","addr_jibeon":"","keyword":"k","desc":""})";
}

// Cash 15000 and card 5000 add up to the fee of 20000, which the combined fare text and the export
// amounts rely on. It is a string of its own so that a test can cut out the whole payment.
const std::string kPayment =
    R"({"idpayment":7,"state":0,"payType":0,"fee":20000,"cash":15000,"card":5000,"postpaid":0,)"
    R"("subsidy":0,"mileage":0,"paid_card":0,"paid_vat":0,"idpaymentresult":0,"idpaymweb":0,)"
    R"("regDate":"","memo":""})";

const std::string kDriver =
    R"({"iddriver":4,"regcode":"D-4","name":"김기사","telno":"01055556666","insur_name":"",)"
    R"("insur_no":"","regdate":""})";

// A call as the server sends it; `extra` replaces the tail after "start" and "dest".
std::string serverCall(const std::string &tail = R"(,"via":[])")
{
    // Several values come in a looser form than the one written back: the branch id and distance
    // as text, and the flag as "TRUE". The key order matches that of toJson, which makes a
    // comparison of whole texts possible.
    return R"({"idbranch":"15","iddrcall":1001,"idcustomer":3,"state":2,"distance":"12.5",)"
           R"("earnMiles":100,"allowWheel":"TRUE","userMemo":"","branchName":"강남지사",)"
           R"("memo1":"조심히","memo2":"","did":"enc:0215881234","cid":"enc:01012345678",)"
           R"("cid2":"","program_in":0,"program_out":1,"recept_type":1,"call_type":1,)"
           R"("updateDate":null,"driver":)" +
           kDriver + R"(,"payment":)" + kPayment +
           R"(,"idstaff":9,"staffname":"이상담","drvext_name":"","drvext_telno":"","start":)" +
           place(1, "서울 강남구 역삼동 1", 13500000, 45720000) + R"(,"dest":)" +
           place(2, "서울 서초구 서초동 2", 12000015, 45720001) + tail + "}";
}

Expected<DrCall> readServer(const std::string &text)
{
    // readJson passes on only the element, so the lambda adds the decoder that DrCall::fromJson
    // also needs.
    return readJson(text, [](tavlin::json::Element e) { return DrCall::fromJson(e, fakeDecode); });
}

Address viaPlace(int n)
{
    // The latitude depends on n, which makes the places distinguishable in the export: place 1
    // lies at 38 degrees, written as 38 x 360000 = 13680000. The keyword stays empty so that the
    // search word must be derived.
    Address a;
    a.addressType = tavlin::AddressType::via;
    a.addr1 = "경유 " + std::to_string(n);
    a.latitude = 37.0 + n;
    a.longitude = 127.0;
    return a;
}

std::string replaced(std::string text, const std::string &from, const std::string &to)
{
    // Since only the first match changes, the piece must carry enough context to hit the right
    // spot: "latitude":12000015 picks the destination, while "latitude" alone would hit the start.
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
}

} // namespace

TEST(DrCall, NewCallIsEmpty)
{
    const DrCall call;
    EXPECT_EQ(call.iddrcall, 0);
    EXPECT_FALSE(call.payment);
    EXPECT_FALSE(call.driver);
    EXPECT_FALSE(call.regDate);
    EXPECT_TRUE(call.via.empty());
    // Without a payment the fare text is empty rather than a zero amount.
    EXPECT_EQ(call.getPaymentString(), "");
}

TEST(DrCall, ReadsTheServerFormAndDecryptsPhones)
{
    const auto call = readServer(serverCall());
    ASSERT_TRUE(call.ok()) << call.error();
    EXPECT_EQ(call->idbranch, 15);
    EXPECT_DOUBLE_EQ(call->distance, 12.5);
    // Only the lowercase text "true" sets the flag; "TRUE" is accepted but reads as false.
    EXPECT_FALSE(call->allowWheel);
    EXPECT_EQ(call->did, "0215881234");
    EXPECT_EQ(call->cid, "01012345678");
    EXPECT_EQ(call->cid2, "");
    // The sample has no "regDate" and a null "updateDate"; both end up as no value.
    EXPECT_FALSE(call->regDate);
    EXPECT_FALSE(call->updateDate);
    ASSERT_TRUE(call->driver);
    EXPECT_EQ(call->driver->name, "김기사");
    EXPECT_EQ(call->programOut, 1);
    EXPECT_EQ(call->start->addr1, "서울 강남구 역삼동 1");
    EXPECT_TRUE(call->via.empty());
    EXPECT_EQ(call->getPaymentString(), "(조합) 20,000원 [현금 15,000 + 카드 5,000]");
}

TEST(DrCall, DecryptsThroughTheFieldCipher)
{
    const auto cipher = tavlin::FieldCipher::create("0123456789abcdef0123456789abcdef");
    ASSERT_TRUE(cipher.ok()) << cipher.error();
    // The phone is encoded with the same cipher that decodes it below, so the test does not depend
    // on a fixed cipher text.
    const std::string cid = cipher->encode(QStringLiteral("01012345678")).toStdString();
    std::string json = replaced(serverCall(), R"("enc:01012345678")", "\"" + cid + "\"");
    // The sample's "did" carries the prefix of the simple decoder, which the real cipher could not
    // decode. Emptying it leaves "cid" as the only phone that has to be decrypted.
    json = replaced(json, R"("did":"enc:0215881234")", R"("did":"")");
    auto call = readJson(json, [&](tavlin::json::Element e) {
        return DrCall::fromJson(e, tavlin::fieldDecoderOf(*cipher));
    });
    ASSERT_TRUE(call.ok()) << call.error();
    EXPECT_EQ(call->cid, "01012345678");
    EXPECT_EQ(call->did, "");

    // A phone that is not cipher text fails the reading instead of passing through.
    json = replaced(json, "\"" + cid + "\"", R"("01012345678")");
    call = readJson(json, [&](tavlin::json::Element e) {
        return DrCall::fromJson(e, tavlin::fieldDecoderOf(*cipher));
    });
    ASSERT_FALSE(call.ok());
    // The error names the field, so the message tells which phone failed.
    EXPECT_NE(call.error().find("\"cid\""), std::string::npos) << call.error();
}

TEST(DrCall, ReadingRuleEdges)
{
    // "iddrcall" takes only a JSON integer, "idbranch" also a text.
    auto r = readServer(replaced(serverCall(), R"("iddrcall":1001)", R"("iddrcall":"15")"));
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().find("\"iddrcall\""), std::string::npos) << r.error();

    r = readServer(replaced(serverCall(), R"("allowWheel":"TRUE")", R"("allowWheel":"true")"));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_TRUE(r->allowWheel);

    // No "via" at all, a null driver, a present registration time.
    r = readServer(replaced(serverCall(""), R"("driver":)" + kDriver,
                            R"("regDate":"2026-12-01 09:00:00","driver":null)"));
    // An absent list of via places reads as an empty one, and a null driver as no driver.
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_TRUE(r->via.empty());
    EXPECT_FALSE(r->driver);
    EXPECT_EQ(r->regDate.value_or("none"), "2026-12-01 09:00:00");

    // The comma goes with the driver to keep the JSON valid. Leaving the key out has the same
    // effect as null.
    r = readServer(replaced(serverCall(), R"("driver":)" + kDriver + ",", ""));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_FALSE(r->driver);
}

TEST(DrCall, MalformedInputFailsNamingTheKey)
{
    // Tolerance differs by key. The state must be an integer, so 2.0 fails; a distance given as
    // text must be a number; the flag must be text. The update time may be null but memo2 may not,
    // and the driver may be null but the payment may not. "via" may be absent, yet when present it
    // has to be an array. Errors inside nested objects name the inner key, such as "regcode" or
    // the "longitude" missing from the second via place.
    const std::pair<std::string, std::string> cases[] = {
        {replaced(serverCall(), R"("state":2)", R"("state":2.0)"), "\"state\""},
        {replaced(serverCall(), R"("distance":"12.5")", R"("distance":"far")"), "\"distance\""},
        {replaced(serverCall(), R"("allowWheel":"TRUE")", R"("allowWheel":1)"), "\"allowWheel\""},
        {replaced(serverCall(), R"("memo2":"")", R"("memo2":null)"), "\"memo2\""},
        {replaced(serverCall(), R"("updateDate":null)", R"("updateDate":5)"), "\"updateDate\""},
        {replaced(serverCall(), R"("driver":)" + kDriver, R"("driver":"김기사")"), "\"driver\""},
        {replaced(serverCall(), R"("regcode":"D-4",)", ""), "\"regcode\""},
        {replaced(serverCall(), R"("payment":)" + kPayment, R"("payment":null)"), "\"payment\""},
        {replaced(serverCall(), R"("fee":20000)", R"("fee":"2만")"), "\"fee\""},
        {replaced(serverCall(), R"("latitude":12000015)", R"("latitude":"37.5")"), "\"latitude\""},
        {serverCall(R"(,"via":{})"), "\"via\""},
        {serverCall(R"(,"via":null)"), "\"via\""},
        {serverCall(R"(,"via":[1])"), "\"via\""},
        {serverCall(R"(,"via":[)" + place(3, "a", 1, 1) + R"(,{"latitude":1}])"), "\"longitude\""},
        // A phone field that does not decrypt fails the call like a malformed one.
        {replaced(serverCall(), R"("cid":"enc:01012345678")", R"("cid":"01012345678")"), "\"cid\""},
    };
    for (const auto &[json, key] : cases) {
        const auto r = readServer(json);
        ASSERT_FALSE(r.ok()) << json;
        EXPECT_NE(r.error().find(key), std::string::npos) << r.error();
    }
    // Valid JSON whose root is not an object is refused as well.
    EXPECT_FALSE(readServer("[]").ok());
    EXPECT_FALSE(readServer("null").ok());
}

TEST(DrCall, WritesEveryKeyInOrder)
{
    auto call = readServer(serverCall(R"(,"via":[)" + place(3, "서울 중구 명동 3", 1, 2) + "]"));
    ASSERT_TRUE(call.ok()) << call.error();
    const auto out = call->toJson();
    ASSERT_TRUE(out.ok()) << out.error();
    // Everything comes back as the server sent it, except the decrypted phones, the
    // normalised integer and flag texts, and the registration time written as null.
    std::string expected = serverCall(R"(,"via":[)" + place(3, "서울 중구 명동 3", 1, 2) + "]");
    // Each replacement turns one value of the input into its written form. "regDate" is not in the
    // input, so its null is inserted in front of "updateDate", where the writer puts it.
    expected = replaced(expected, R"("idbranch":"15")", R"("idbranch":15)");
    expected = replaced(expected, R"("distance":"12.5")", R"("distance":12.5)");
    expected = replaced(expected, R"("allowWheel":"TRUE")", R"("allowWheel":false)");
    expected = replaced(expected, R"("did":"enc:0215881234","cid":"enc:01012345678")",
                        R"("did":"0215881234","cid":"01012345678")");
    expected = replaced(expected, R"("updateDate":null)", R"("regDate":null,"updateDate":null)");
    // Comparing the dumped text checks the order of the keys as well as the values.
    EXPECT_EQ(tavlin::json::dump(*out), expected);
}

TEST(DrCall, WritesMissingPlacesAsEmptyAndRefusesNoPayment)
{
    DrCall call;
    // A payment is required for writing, just as it is for reading. A default one is enough, as
    // the next lines show.
    EXPECT_FALSE(call.toJson().ok());
    call.payment = tavlin::Payment{};
    const auto out = call.toJson();
    ASSERT_TRUE(out.ok()) << out.error();
    const std::string empty =
        R"("addr1":"","addr2":"","latitude":0,"longitude":0,"addr_si":"","addr_gu":"",)"
        R"("addr_dong":"","addr_jibeon":"","keyword":"","desc":""})";
    // A missing place is written as an empty address of the fitting type, 1 for the start and 2
    // for the destination, so the output never has a null place.
    EXPECT_EQ(tavlin::json::dump((*out)["start"]),
              R"({"addressFormat":0,"addressType":1,)" + empty);
    EXPECT_EQ(tavlin::json::dump((*out)["dest"]), R"({"addressFormat":0,"addressType":2,)" + empty);
    EXPECT_TRUE((*out)["driver"].is_null());
    EXPECT_TRUE((*out)["via"].is_array());
    // A distance of zero must still be a floating-point number in the JSON, not the integer 0.
    EXPECT_TRUE((*out)["distance"].is_number_float());
}

TEST(DrCall, DeepCopyIsEqualAndIndependent)
{
    // The coordinates include 12000015, which needs rounding to survive the conversion, and the
    // negative value -7.
    auto call =
        readServer(serverCall(R"(,"via":[)" + place(3, "서울 중구 명동 3", 12000015, -7) + "]"));
    ASSERT_TRUE(call.ok()) << call.error();
    auto copy = call->deepCopy();
    ASSERT_TRUE(copy.ok()) << copy.error();
    // Positions survive exactly; nothing is decrypted a second time.
    EXPECT_EQ(*copy, *call);
    // Changes inside the nested parts of the copy must not reach the original, which they would if
    // list, payment or driver were shared.
    copy->via.front().addr1 = "바뀜";
    copy->payment->fee = 1;
    copy->driver->name = "바뀜";
    EXPECT_EQ(call->via.front().addr1, "서울 중구 명동 3");
    EXPECT_EQ(call->payment->fee, 20000);
    EXPECT_EQ(call->driver->name, "김기사");

    // Saving an unchanged copy again and again never moves a position.
    for (int i = 0; i < 5; ++i)
        copy = copy->deepCopy();
    ASSERT_TRUE(copy.ok());
    EXPECT_EQ(copy->dest->latitude, call->dest->latitude);
    // After six copies in a row the destination still has its exact wire number, so conversion
    // errors do not add up.
    EXPECT_EQ((*copy->toJson())["dest"]["latitude"], 12000015);

    // Copying has the same precondition as toJson: without a payment it fails.
    DrCall noPayment;
    EXPECT_FALSE(noPayment.deepCopy().ok());
}

TEST(DrCall, DeepCopyFillsWhatTheWritersDerive)
{
    // This call has no start and no destination, and its via place has an empty keyword.
    DrCall call;
    call.payment = tavlin::Payment{};
    call.via = {viaPlace(1)};
    call.via.front().keyword.clear();
    const auto copy = call.deepCopy();
    ASSERT_TRUE(copy.ok()) << copy.error();
    // The copy contains what writing fills in: empty places of the right type and the derived
    // keyword. A copy of an incomplete call is therefore not equal to its source, unlike the
    // complete call in the test before.
    ASSERT_TRUE(copy->start);
    EXPECT_EQ(copy->start->addressType, tavlin::AddressType::start);
    EXPECT_EQ(copy->dest->addressType, tavlin::AddressType::destination);
    EXPECT_EQ(copy->via.front().keyword, "경유 1");
}

TEST(DrCall, ExportLayout)
{
    auto call = readServer(serverCall());
    ASSERT_TRUE(call.ok()) << call.error();
    call->via = {viaPlace(1), viaPlace(2)};
    auto out = call->toJsonForExport();
    ASSERT_TRUE(out.ok()) << out.error();
    // The export has its own key names and writes the amounts as text. Each place is reduced to
    // four values; an empty description takes the search word, here "k". The via list becomes
    // three fixed keys, of which the unused third is null.
    EXPECT_EQ(
        tavlin::json::dump(*out),
        R"({"branchName":"강남지사","did":"0215881234","cid":"01012345678","cid2":"",)"
        R"("feeCard":"5000","feeCash":"15000","feeMileage":"0","feePostpaid":"0",)"
        R"("feeSum":"20000","payType":0,"programType":0,"remark":"조심히","remark2":"",)"
        R"("taksong":"Y",)"
        R"("start":{"search":"k","desc":"k","latitude":13500000,"longitude":45720000},)"
        R"("dest":{"search":"k","desc":"k","latitude":12000015,"longitude":45720001},)"
        R"("via1":{"search":"경유 1","desc":"경유 1","latitude":13680000,"longitude":45720000},)"
        R"("via2":{"search":"경유 2","desc":"경유 2","latitude":14040000,"longitude":45720000},)"
        R"("via3":null})");

    call->via = {viaPlace(1), viaPlace(2), viaPlace(3), viaPlace(4)};
    out = call->toJsonForExport();
    ASSERT_TRUE(out.ok());
    // The layout has room for three via places, so the fourth is left out without an error.
    EXPECT_EQ((*out)["via3"]["search"], "경유 3");
    EXPECT_FALSE(out->contains("via4"));

    call->via.clear();
    // Unlike toJson, the export accepts a call without a payment: the amounts become "0" and the
    // payment type becomes 1.
    call->payment.reset();
    out = call->toJsonForExport();
    ASSERT_TRUE(out.ok());
    for (const char *key : {"feeCard", "feeCash", "feeMileage", "feePostpaid", "feeSum"})
        EXPECT_EQ((*out)[key], "0") << key;
    EXPECT_EQ((*out)["payType"], 1);
    EXPECT_TRUE((*out)["via1"].is_null());
    EXPECT_EQ(call->getPaymentString(), "");

    // Here a missing start is an error, whereas toJson writes an empty place for it.
    call->start.reset();
    EXPECT_FALSE(call->toJsonForExport().ok());
}

TEST(DrCall, TaksongOnlyForCarDelivery)
{
    DrCall call;
    // Both places are set because the export fails without them; the payment can stay empty.
    call.start = Address::empty(tavlin::AddressType::start);
    call.dest = Address::empty(tavlin::AddressType::destination);
    // Only call type 1, labelled "탁송", gives "Y"; the types on both sides of it give "N".
    for (const auto &[type, mark] :
         {std::pair{0, "N"}, std::pair{1, "Y"}, std::pair{2, "N"}, std::pair{3, "N"}}) {
        call.callType = type;
        EXPECT_EQ((*call.toJsonForExport())["taksong"], mark) << type;
    }
}

TEST(DrCall, LabelTables)
{
    // The state labels run from 0 to 10. A number just outside either end gives an empty text
    // instead of failing, and the call types behave the same way at 4.
    EXPECT_EQ(DrCall::stateToString(0), "취소");
    EXPECT_EQ(DrCall::stateToString(6), "취소접수");
    EXPECT_EQ(DrCall::stateToString(10), "이관");
    EXPECT_EQ(DrCall::stateToString(11), "");
    EXPECT_EQ(DrCall::stateToString(-1), "");
    EXPECT_EQ(DrCall::callTypeToString(1), "탁송");
    EXPECT_EQ(DrCall::callTypeToString(3), "꽃배달");
    EXPECT_EQ(DrCall::callTypeToString(4), "");
}

TEST(DrCall, FareTextByPaymentType)
{
    // Payment type 2 is a single payment by card, so the amount appears without a split.
    DrCall call;
    tavlin::Payment card;
    card.payType = 2;
    card.fee = 20000;
    card.card = 20000;
    call.payment = card;
    EXPECT_EQ(call.getPaymentString(), "(카드) 20,000원");
}
