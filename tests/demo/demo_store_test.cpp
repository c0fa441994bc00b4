/*
 * Sends commands to the demo office's store through the app's own server transport and reads the
 * answers with the app's own record readers, so the two sides are held to one format. A test
 * builds a JSON body, send() wraps and posts it, and the reply comes back as an Answer, whose
 * payload dataOf() hands to a reader. The store keeps its state between the commands of a test, so
 * many checks depend on the order of the calls before them. The web page test also acts on the
 * store directly, in the role of the customer, and looks into its ledger.
 */
#include "demo/demo_store.h"
#include "net/standin_fixture.h"

#include "core/net/server_transport.h"
#include "records/call/call2.h"
#include "records/call/fee_calc_data.h"
#include "records/payment/qvr_res_card.h"
#include "records/people/staff.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <algorithm>
#include <climits>
#include <map>
#include <set>
#include <functional>

namespace tavlin {
namespace {

using json::JsonOut;
using testing::waitFor;

// The store and the test's cipher are both built with this key. If they differed, neither could
// read the phone numbers, passwords and memos the other encrypts.
constexpr auto kFieldKey = "0123456789abcdefghijABCDEFGHIJ!?";
constexpr int kStaff = 101;     // the demo member with every right, of the head office
constexpr int kBranch = 11;     // a branch that takes calls
constexpr int kCustomer = 301;  // of branch 11
constexpr int kDriver = 201;    // of branch 11
constexpr int kDoneCall = 505;  // yesterday's call in state 4
constexpr int kNewCall = 502;   // yesterday's call in state 1
// A seeded card payment not yet applied to a call. In the command table PAYCARD spends it on
// payment 713 and QVRPAYMGET then reads it back, while the cancellation row uses 952 instead.
constexpr int kUnusedPayment = 951;

// One answer of the demo office, as the app's transport delivered it.
struct Answer
{
    // Tells a reply that came without text from no reply at all.
    bool arrived = false;
    // Stays INT_MIN when the reply is not JSON, so a check for a result of 0 or more fails. A
    // check for a negative result passes on it, which is why tests of refusals may look at the
    // message as well.
    int result = INT_MIN;
    std::string message;
    std::string text;
};

// Reads "data" of an answer's text with `read` (Expected<T> fn(Element)).
template <class Fn>
auto dataOf(const Answer &a, Fn &&read)
{
    return json::readText(a.text, [&](json::Element root) {
        json::ObjectReader r(root, "reply");
        // Holds a value only when "data" is an object. A list is present but not an object, so it
        // falls through to the last return, which passes the raw element on.
        const auto data = r.optionalObject("data");
        using Result = decltype(read(root));
        // A missing "data" becomes a failed result with its own text, so the caller sees a reason
        // instead of a reader's complaint about an empty element.
        if (!r.has("data"))
            return Result::failure("no data");
        if (data)
            return read(*data);
        return read(root["data"].value());
    });
}

// A reader of a JSON array whose items `readItem` reads.
template <class Fn>
auto listOf(Fn readItem)
{
    // `readItem` is captured by value because the returned lambda outlives this call.
    return [readItem](json::Element e) {
        using List = decltype(json::readList(std::declval<json::Array>(), readItem));
        // The type is checked before the array is taken, so a reply of another shape ends as a
        // failed result that the test can print.
        if (!e.is_array())
            return List::failure("not a list");
        return json::readList(e.get_array().value(), readItem);
    };
}

class DemoStoreTest : public StandinFixture
{
protected:
    DemoStoreTest()
        : m_store(kFieldKey, {"demo-id", "demo-pass"}),
          m_cipher(FieldCipher::create(QByteArray(kFieldKey)).value()),
          m_transport(trustingOptions())
    {
        // Has to happen before the first command, as it connects the store to the server that the
        // base class provides.
        m_store.install(m_server);
    }

    // Posts the body exactly as given, which lets a test send text that is not valid JSON.
    // Well-formed commands go through send(), which ends up here too.
    Answer sendText(const std::string &command, const std::string &body)
    {
        Answer a;
        // The callback writes into the local `a` by reference, so the function waits for the
        // arrival before it goes on to read and return it.
        m_transport.postCommand(commandUrl(QString::fromStdString(command)), QByteArray::fromStdString(body),
                                [&](std::optional<QByteArray> text) {
                                    a.arrived = true;
                                    // A reply without text is stored as an empty string. That does
                                    // not parse as JSON, so result and message keep their
                                    // defaults.
                                    a.text = text.value_or(QByteArray()).toStdString();
                                });
        EXPECT_TRUE(waitFor([&] { return a.arrived; })) << command;
        json::JsonDocument doc;
        // Only the envelope is read here. The payload stays in `text` for dataOf(), which parses
        // it again with the reader the test chooses.
        if (doc.parse(a.text)) {
            json::ObjectReader r(doc.root(), "reply");
            a.result = r.integer("result");
            a.message = r.textOrEmpty("message");
        }
        return a;
    }

    // Wraps the fields in the envelope the commands expect, so {"idstaff": 101} travels as
    // {"data": {"idstaff": 101}}.
    Answer send(const std::string &command, const JsonOut &data)
    {
        return sendText(command, json::dump(JsonOut{{"data", data}}));
    }

    // Encrypts a field as the app does before sending it. The tests use it for phone numbers,
    // passwords and private notes. Ids, names and amounts go in plain.
    std::string enc(const std::string &plain) const
    {
        return m_cipher.encode(QString::fromStdString(plain)).toStdString();
    }

    // The counterpart of enc(): record readers take it to turn encrypted fields back into plain
    // text.
    FieldDecoder decoder() const { return fieldDecoderOf(m_cipher); }

    // A refusal is recorded as a failure but does not stop the test. The caller gets whatever
    // dataOf() makes of the reply and should check ok() before using the call.
    Expected<DrCall> fetchCall(int iddrcall)
    {
        const Answer a = send("DRCALLGET", {{"idstaff", kStaff}, {"iddrcall", iddrcall}});
        EXPECT_GE(a.result, 0) << a.message;
        return dataOf(a, [&](json::Element e) { return DrCall::fromJson(e, decoder()); });
    }

    // The call rows of today and yesterday in every state, by id.
    std::map<int, int> listedStates(const std::string &branches = "11,12,13,14")
    {
        const Answer a = send("CALLLISTGET", {{"branch", branches},
                                              {"dateBegin", ""},
                                              {"dateEnd", ""},
                                              {"state", "0,1,2,3,4,5,6,7,8,9,10"}});
        EXPECT_GE(a.result, 0) << a.message;
        std::map<int, int> states;
        json::JsonDocument doc;
        EXPECT_TRUE(doc.parse(a.text));
        // Rows are keyed by call id, so the size of the map is the number of different calls.
        for (json::Element row : doc.root()["data"]["list"].get_array().value()) {
            json::ObjectReader r(row, "row");
            const int id = r.integer("iddrcall");
            states[id] = r.integer("state");
            // The values read from here on are dropped. Reading them lets the reader note a
            // missing or mistyped field, and all such errors show up together in the ok() check
            // that ends the loop body.
            r.integer("idbranch");
            r.integer("iddriver");
            r.integer("idstaff");
            r.integer("program_in");
            r.integer("program_out");
            r.integer("recept_type");
            r.integer("call_type");
            EXPECT_TRUE(r.ok()) << r.error();
        }
        return states;
    }

    // The order of the members matters: the store is built first and, as destruction runs
    // backwards, goes last, after the transport that sends to it.
    standin::DemoStore m_store;
    FieldCipher m_cipher;
    ServerTransport m_transport;
};

TEST_F(DemoStoreTest, SignInTakesTheDemoPasswordOnly)
{
    const Answer good = send("SIGNIN", {{"loginId", "demo-id"}, {"pwd", enc("demo-pass")}});
    // On success the result of SIGNIN is the id of the member who signed in, here 101.
    ASSERT_EQ(good.result, kStaff) << good.message;
    const auto staff = dataOf(good, Staff::fromJson);
    ASSERT_TRUE(staff.ok()) << staff.error();
    EXPECT_TRUE(staff->manStaff && staff->manStat && staff->manCall && staff->manConf);
    ASSERT_GE(staff->branch.size(), 5u);
    EXPECT_EQ(staff->branch.front()->grade, 3);
    // Every function is on, except at 종로점, whose staff the head office limited.
    for (const auto &b : staff->branch)
        EXPECT_EQ(b->useAutoExport && b->setFunEn, b->idbranch != 14) << b->name;

    // Four ways to fail: a wrong password, an empty one, an unknown login with the right password,
    // and a password that cannot be decoded. Each must give a negative result and a message to
    // show.
    for (const auto &[id, pwd] : {std::pair{"demo-id", enc("wrong")}, std::pair{"demo-id", std::string()},
                                  std::pair{"nobody", enc("demo-pass")}, std::pair{"demo-id", std::string("not base64!")}}) {
        const Answer bad = send("SIGNIN", {{"loginId", id}, {"pwd", pwd}});
        EXPECT_LT(bad.result, 0) << id << " / " << pwd;
        EXPECT_FALSE(bad.message.empty());
    }
}

TEST_F(DemoStoreTest, SeedHasCallsInEveryStateOnBothDays)
{
    const auto states = listedStates();
    std::set<int> seen;
    for (const auto &[id, state] : states)
        seen.insert(state);
    // The states run from 0 to 10, which makes 11. With every state present on both days there are
    // at least 2 x 11 = 22 calls, the lower bound checked next.
    EXPECT_EQ(seen.size(), 11u);
    EXPECT_GE(states.size(), 22u);
    // Only the asked branches are listed.
    for (const auto &[id, state] : listedStates("13")) {
        // The map holds only ids and states, so each listed call is fetched to learn its branch.
        const auto call = fetchCall(id);
        ASSERT_TRUE(call.ok()) << call.error();
        EXPECT_EQ(call->idbranch, 13);
    }
}

// Every command with a valid body answers a non-negative result whose data the app's
// own record readers accept.
TEST_F(DemoStoreTest, EveryCommandAnswersWhatTheAppReads)
{
    using Check = std::function<std::string(const Answer &)>;
    // A check returns an empty string when all is well and the reason otherwise, so comparing it
    // with "" prints the reason on failure. This one is for commands where only the result number
    // counts.
    const auto none = [](const Answer &) { return std::string(); };
    // Turns a record reader into a check. The record it yields is thrown away; only whether it
    // could be read matters.
    const auto reads = [](auto read) {
        return Check([read](const Answer &a) {
            const auto r = dataOf(a, read);
            return r.ok() ? std::string() : r.error();
        });
    };
    // Calls carry encrypted phone numbers, so their reader needs the decoder and cannot go through
    // `reads` as a plain function.
    const auto readsCall = Check([this](const Answer &a) {
        const auto r = dataOf(a, [&](json::Element e) { return DrCall::fromJson(e, decoder()); });
        return r.ok() ? std::string() : r.error();
    });
    // Also refuses an empty list, since a search that found nobody would read without error and
    // prove nothing about the customer rows.
    const auto readsCustomers = Check([this](const Answer &a) {
        const auto r = dataOf(a, listOf([&](json::Element e) { return Customer::fromJson(kBranch, e, decoder()); }));
        return r.ok() ? (r->empty() ? "empty" : std::string()) : r.error();
    });
    const auto readsStaff2 = reads(listOf([](json::Element e) { return Staff2::fromJson(kBranch, e); }));
    const auto readsDrivers = reads(listOf([](json::Element e) { return Driver2::fromJson(kBranch, e); }));
    // EMAILGET hands over its value in the message of the envelope and not in "data", so an empty
    // message is the failure here.
    const auto hasMessage = [](const Answer &a) { return a.message.empty() ? "empty message" : ""; };
    // Serves the three mileage commands alike: the balance is required, the history may be left
    // out.
    const auto readsBalance = Check([](const Answer &a) {
        const auto r = dataOf(a, [](json::Element e) {
            json::ObjectReader in(e, "balance");
            const int balance = in.integer("balance");
            in.optionalList("history", MileageHistItem::fromJson);
            return in.finish(int(balance));
        });
        return r.ok() ? std::string() : r.error();
    });
    // Builds a check that the named fields are present as integers. The keys are copied into the
    // check, which is stored in the table and runs after this call has returned.
    const auto readsInts = [](std::vector<std::string> keys) {
        return Check([keys](const Answer &a) {
            const auto r = dataOf(a, [&](json::Element e) {
                json::ObjectReader in(e, "data");
                for (const auto &k : keys)
                    in.integer(k);
                return in.finish(0);
            });
            return r.ok() ? std::string() : r.error();
        });
    };
    // A card payment of 30,000 with its tax: 30,000 / 11 is 2,727.27, cut to 2,727.
    const auto paymentResult = [] {
        PaymentResult p;
        p.idpaymcomp = 1;
        p.state = 1;
        p.amount = 30000;
        p.vat = 2727;
        p.phoneNo = "01055551001";
        p.sellerNo = "DEMO0001";
        p.cardno = "9410-12**-****-3456";
        p.regdate = "2026-12-14 10:00:00";
        return p.toJson();
    };
    // The smallest new call the table needs: a branch, a state, a phone, a member and a payment.
    // Fee and cash are set to the same 20,000, so the parts add up to the fee.
    const auto call = [] {
        DrCall c;
        c.idbranch = kBranch;
        c.state = 1;
        c.cid = "01055551001";
        c.idstaff = kStaff;
        c.payment = Payment{};
        c.payment->payType = 1;
        c.payment->fee = c.payment->cash = 20000;
        return c.toJson().value();
    };
    Notice notice;
    notice.title = "새 공지";
    notice.content = "내용";
    FeeConf fee;
    fee.callType = 1;
    fee.baseFee = 30000;
    PaymentMethodConf paym;
    paym.callType = 2;
    paym.state = 1;
    paym.idpaymcomp = 1;
    AppServiceConf app;
    app.telno = "0212345678";
    MessageConf msg;
    msg.custRegPushMsg = "환영합니다";
    MileageConf mil;
    mil.welcome = 1000;
    // The same body as for a new call, but with the id of a seeded one, which makes it an edit for
    // DRCALLMOD.
    JsonOut modified = call();
    modified["iddrcall"] = kNewCall;

    struct Row
    {
        const char *command;
        JsonOut data;
        Check check;
    };
    // The whole table is built before the first command is sent, so no row can use an id that
    // another row's answer brings. The rows then run from top to bottom on one store and see what
    // earlier ones left: call 502 is given driver 201 by DRCALLBAECHA and loses him again in
    // DRCALLBAECHACNCL. Mind this when moving or adding rows.
    const std::vector<Row> rows = {
        {"SIGNIN", {{"loginId", "demo-id"}, {"pwd", enc("demo-pass")}}, reads(Staff::fromJson)},
        {"CALLLISTGET", {{"branch", "11,12"}, {"dateBegin", ""}, {"dateEnd", ""}, {"state", "1,2,3,7,8,9"}},
         reads([](json::Element e) {
             // Only the presence and type of the two arrays are checked. The rows themselves are
             // read field by field in listedStates().
             json::ObjectReader in(e, "data");
             in.array("list");
             in.array("call");
             return in.finish(0);
         })},
        {"DRCALLGET", {{"idstaff", kStaff}, {"iddrcall", kDoneCall}}, readsCall},
        {"DRCALLREG", {{"drcall", call()}}, none},
        {"DRCALLMOD", {{"drcall", modified}}, none},
        {"DRCALLTONRML", {{"idstaff", kStaff}, {"iddrcall", 503}}, none},
        {"DRCALLTOWAIT", {{"idstaff", kStaff}, {"iddrcall", 504}}, none},
        {"DRCALLTOINQR", {{"idstaff", kStaff}, {"iddrcall", 508}}, none},
        {"DRCALLDONE", {{"idstaff", kStaff}, {"iddrcall", 504}}, none},
        {"DRCALLEXPORT", {{"idstaff", kStaff}, {"iddrcall", 509}}, none},
        {"DRCALLBAECHA", {{"idstaff", kStaff}, {"iddrcall", kNewCall}, {"iddriver", kDriver}}, none},
        {"DRCALLBAECHACNCL", {{"idstaff", kStaff}, {"iddrcall", kNewCall}}, none},
        {"CALLBAECHAEXT", {{"idstaff", kStaff}, {"iddrcall", 510}, {"name", "외부기사"}, {"telno", enc("01099998888")}},
         readsInts({"iddrcall"})},
        {"DRCALLCANCEL", {{"idstaff", kStaff}, {"iddrcall", 510}, {"idpaymentresult", 0}}, none},
        {"DRCALLREFUND", {{"idstaff", kStaff}, {"iddrcall", kDoneCall}, {"idpaymentresult", 0}}, readsInts({"idpaymentresult"})},
        {"CALLCPYREG", {{"idstaff", kStaff}, {"idbranch", kBranch}, {"iddrcall", 501}, {"idcustomer", kCustomer},
                        {"state", 8}, {"fee", 20000}, {"call_type", 1}}, none},
        {"DRVLISTMLT", {{"branches", "11,12"}}, reads(listOf(Driver2::fromJson2))},
        {"FEECALDAT", {{"idbranch", kBranch}}, reads(FeeCalcData::fromJson)},
        {"EXPLOGREGBEG", {{"idstaff", kStaff}, {"iddrcall", 513}, {"programType", 1}, {"exclusive", 0}}, none},
        {"IMPLOGREG", {{"idstaff", kStaff}, {"programType", 3}, {"result", 0}, {"errMsg", ""}, {"debugData", ""}, {"data", "{}"}}, none},
        {"AUTOCALLCHK", {{"idbranch", 1}}, none},
        {"AUTOCALLLISTGET", {{"branch", "11,12,13,14"}, {"dateBegin", 0}, {"dateEnd", 600}},
         reads(listOf([](json::Element e) {
             json::ObjectReader in(e, "row");
             const int id = in.integer("iddrcall");
             return in.finish(int(id));
         }))},
        {"AUTOCALLGET", {{"idstaff", kStaff}, {"iddrcall", kNewCall}}, readsCall},
        {"UNUSEPAYMLISTGET", {{"branch", "11,12"}}, reads(listOf([](json::Element e) {
             // Reads each row by hand, so a wrong type in one of these fields fails the whole list
             // with the reader's message.
             json::ObjectReader in(e, "unused");
             in.integer("idpaymentresult");
             in.integer("idbranch");
             in.integer("idcustomer");
             in.text("phoneNo");
             return in.finish(0);
         }))},
        {"QVRPAYMREG", {{"idbranch", kBranch}, {"idcustomer", kCustomer}, {"result", paymentResult()}}, none},
        {"PAYCARD", {{"idpayment", 713}, {"card", 8500}, {"idpaymentresult", kUnusedPayment}},
         readsInts({"idpayment", "state", "paid_card", "paid_vat"})},
        {"QVRPAYMGET", {{"idpaymentresult", kUnusedPayment}}, reads(PaymentResult::fromJson)},
        {"QVRPAYMCNCL", {{"idpaymentresult", 952}}, none},
        {"PAYMCMPSTATE", {{"idpaymcomp", 1}}, readsInts({"inst_min"})},
        {"WEBPAYMREG", {{"idbranch", kBranch}, {"idcustomer", kCustomer}, {"idpayment", 713}, {"call_type", 0},
                        {"amount", 10000}, {"vat", 909}}, none},
        {"APPPAYMRES", {{"idpaymcomp", 1}, {"paymKey", "K123"}}, reads(QvrResApp::fromJson)},
        {"SMSSEND", {{"idbranch", kBranch}, {"telno", "01055551001"}, {"msg", "결제 링크"}}, none},
        {"EMAILSEND", {{"email", "a@example.com"}, {"subject", "영수증"}, {"body", "본문"}}, none},
        {"EMAILGET", {{"idcustomer", kCustomer}}, hasMessage},
        {"EMAILSET", {{"idcustomer", kCustomer}, {"email", "new@example.com"}}, none},
        {"SELLERGET", {{"seller_no", "DEMO0001"}}, reads(Seller::fromJson)},
        {"CARDPAYHIST", {{"idcustomer", kCustomer}}, reads(listOf(PaymentResult::fromJson))},
        {"CALLHIST", {{"idcustomer", kCustomer}}, reads(listOf(Call2::fromJson))},
        {"CALLBYPHONELIST", {{"idbranch", kBranch}}, reads(listOf([](json::Element e) {
             json::ObjectReader in(e, "caller");
             in.integer("idbranch");
             in.text("telno");
             in.integer("latitude");
             in.integer("longitude");
             // These fields only have to be texts; their content is not compared.
             for (const char *k : {"address", "keyword", "si", "gu", "dong", "name", "regdate"})
                 in.text(k);
             in.integer("idcustomer");
             return in.finish(0);
         }))},
        {"CUSTGET", {{"idbranch", kBranch}, {"cid", enc("01055551001")}}, readsInts({"idcustomer", "mileage", "reserved"})},
        {"CUSTSRCH", {{"idbranch", kBranch}, {"keyword", ""}}, readsCustomers},
        {"CUSTCHG", {{"idstaff", kStaff}, {"idcustomer", kCustomer}, {"name", "홍길순"}, {"private_note", enc("메모")},
                     {"email", "x@example.com"}}, none},
        {"CUSTFCM", {{"idstaff", kStaff}, {"idcustomer", kCustomer}, {"title", "안내"}, {"content", "내용"}}, none},
        {"CUSTMILHIST", {{"idstaff", kStaff}, {"idcustomer", kCustomer}}, readsBalance},
        {"CUSTMILADD", {{"idstaff", kStaff}, {"idcustomer", kCustomer}, {"changes", 1000}}, readsBalance},
        {"CUSTMILCHG", {{"idstaff", kStaff}, {"idcustomer", kCustomer}, {"balance", 7000}}, readsBalance},
        {"PRVMEMOGET", {{"idcustomer", kCustomer}}, none},
        {"PRVMEMOSET", {{"idcustomer", kCustomer}, {"private_note", enc("새 메모")}}, none},
        {"DRVLIST", {{"idbranch", kBranch}}, readsDrivers},
        {"DRVREG", {{"idstaff", kStaff}, {"idbranch", kBranch}, {"regcode", "D9"}, {"name", "신기사"}, {"telno", "01012341234"},
                    {"insur_name", "보험"}, {"insur_no", "N1"}}, none},
        {"DRVCHG", {{"idstaff", kStaff}, {"iddriver", 202}, {"regcode", "D9"}, {"name", "정우진"}, {"telno", "01012341235"},
                    {"insur_name", "보험"}, {"insur_no", "N2"}}, none},
        {"DRVREM", {{"idstaff", kStaff}, {"iddriver", 208}}, none},
        {"STAFFLIST", {{"idbranch", kBranch}}, readsStaff2},
        {"STAFFREG", {{"idstaff", kStaff}, {"idbranch", kBranch}, {"id", "new1"}, {"name", "새직원"}, {"telno", "0101"},
                      {"pwd", enc("pw")}, {"hasStaff", 0}, {"hasStat", 0}, {"hasCall", 1}, {"hasConf", 0}}, none},
        {"STAFFCHG", {{"idstaff", 102}, {"idstaffman", kStaff}, {"name", "김민지"}, {"telno", "0102"}, {"hasStaff", 1},
                      {"hasStat", 0}, {"hasCall", 1}, {"hasConf", 0}}, none},
        {"STAFFREM", {{"idstaff", 103}, {"idstaffman", kStaff}}, none},
        {"NOTILISTGET", {{"idbranch", kBranch}}, reads(listOf(Notice::fromJson))},
        {"NOTIADD", {{"idstaff", kStaff}, {"idbranch", kBranch}, {"noti", notice.toJson()}}, none},
        {"NOTICHG", {{"idstaff", kStaff}, {"noti", [&] { Notice n = notice; n.idnotice = 402; return n.toJson(); }()}}, none},
        {"NOTIDEL", {{"idstaff", kStaff}, {"idnotice", 403}}, none},
        {"SUGGLISTGET", {{"idstaff", kStaff}}, reads(listOf(Suggestion::fromJson))},
        {"SUGGADD", {{"idstaff", kStaff}, {"contents", "건의"}}, none},
        {"SUGGCHG", {{"idstaff", kStaff}, {"idsuggestion", 451}, {"contents", "수정"}}, none},
        {"SUGGDEL", {{"idstaff", kStaff}, {"idsuggestion", 452}}, none},
        {"MYINFOCHG", {{"idstaff", kStaff}, {"name", "관리자"}, {"telno", enc("01090000009")}}, none},
        {"FCMALL", {{"idstaff", kStaff}, {"idbranch", kBranch}, {"title", "알림"}, {"content", "내용"}}, none},
        {"APPSVCCNFGET", {{"idbranch", kBranch}}, reads(AppServiceConf::fromJson)},
        {"APPSVCCNFCHG", {{"idstaff", kStaff}, {"idbranch", kBranch}, {"conf", app.toJson()}}, none},
        {"MSGCNFGET", {{"idbranch", kBranch}}, reads(MessageConf::fromJson)},
        {"MSGCNFCHG", {{"idstaff", kStaff}, {"idbranch", kBranch}, {"conf", msg.toJson()}}, none},
        {"PAYMCNFGET", {{"idbranch", kBranch}}, reads(listOf(PaymentMethodConf::fromJson))},
        {"PAYMCNFCHG", {{"idstaff", kStaff}, {"idbranch", kBranch}, {"conf", paym.toJson()}}, none},
        {"PRCCNFGET", {{"idbranch", kBranch}}, reads(listOf(FeeConf::fromJson))},
        {"PRCCNFCHG", {{"idstaff", kStaff}, {"idbranch", kBranch}, {"conf", fee.toJson()}}, none},
        {"MILCNFGET", {{"idbranch", kBranch}}, reads(MileageConf::fromJson)},
        {"MILCNFCHG", {{"idstaff", kStaff}, {"idbranch", kBranch}, {"conf", mil.toJson()}}, none},
        {"FUNCNFCHG", {{"idstaff", kStaff}, {"idbranch", kBranch}, {"use_auto_export", 1}, {"set_fun_en", 1}}, none},
        {"MYPWDCHG", {{"idstaff", kStaff}, {"pwd", enc("demo-pass")}}, none},
    };
    std::set<std::string> commands;
    // The loop uses EXPECT_ checks, so one failing command does not hide the others. The reply's
    // text is printed with a failed check.
    for (const Row &row : rows) {
        commands.insert(row.command);
        const Answer a = send(row.command, row.data);
        EXPECT_GE(a.result, 0) << row.command << ": " << a.message;
        EXPECT_EQ(row.check(a), "") << row.command << ": " << a.text;
    }
    // The later rows need ids the earlier ones made.
    const Answer log = send("EXPLOGREGBEG", {{"idstaff", kStaff}, {"iddrcall", 514}, {"programType", 1}, {"exclusive", 1}});
    // The result of EXPLOGREGBEG is the id of the log it opened, and EXPLOGREGEND needs it to
    // close that log. A refusal stops the test here, as the rest of the sequence would have no id
    // to work with.
    ASSERT_GT(log.result, 0) << log.message;
    commands.insert("EXPLOGREGEND");
    EXPECT_GE(send("EXPLOGREGEND", {{"idexportlog", log.result}, {"result", 0}, {"errMsg", ""}, {"debugData", ""},
                                    {"data", "{}"}}).result, 0);
    const Answer web = send("WEBPAYMREG", {{"idbranch", kBranch}, {"idcustomer", kCustomer}, {"idpayment", 713},
                                          {"call_type", 0}, {"amount", 10000}, {"vat", 909}});
    commands.insert("WEBPAYMGET");
    commands.insert("WEBPAYMCNCL");
    // The result of WEBPAYMREG is the id of the web payment. It is first looked up and then
    // cancelled, in that order, so the lookup meets it while it is still open.
    const Answer webInfo = send("WEBPAYMGET", {{"idpaymweb", web.result}});
    EXPECT_GE(webInfo.result, 0) << webInfo.message;
    EXPECT_EQ(readsInts({"state"})(webInfo), "");
    EXPECT_GE(send("WEBPAYMCNCL", {{"idpaymweb", web.result}, {"idpayment", 713}}).result, 0);
    // The table has 78 rows, each for a different command, and the three follow-up commands make
    // 81. A set counts a repeated command once, so a new command needs both a check above and a
    // new number here.
    EXPECT_EQ(commands.size(), 81u);
}

TEST_F(DemoStoreTest, RegisteredCallIsListedAndStateChangesStick)
{
    DrCall c;
    c.idbranch = 12;
    c.state = 1;
    c.cid = "01077776666";
    c.idstaff = kStaff;
    c.memo1 = "새 호출";
    c.payment = Payment{};
    c.payment->payType = 2;
    // Fee and card part are set together, so the call is paid wholly by card.
    c.payment->fee = c.payment->card = 30000;
    const Answer reg = send("DRCALLREG", {{"drcall", c.toJson().value()}});
    ASSERT_GT(reg.result, 0) << reg.message;
    const int id = reg.result;
    // operator[] gives 0 for an id that is not in the map, so expecting 1 proves both that the
    // call is listed and that it kept its state.
    EXPECT_EQ(listedStates()[id], 1);

    // The state commands answer with the id of the call they changed. DRCALLTOWAIT moves it from 1
    // to 8, DRCALLBAECHA to 2 with the driver attached, and DRCALLDONE to 4.
    EXPECT_EQ(send("DRCALLTOWAIT", {{"idstaff", kStaff}, {"iddrcall", id}}).result, id);
    EXPECT_EQ(listedStates()[id], 8);
    EXPECT_EQ(send("DRCALLBAECHA", {{"idstaff", kStaff}, {"iddrcall", id}, {"iddriver", 203}}).result, id);
    // This copy is kept to the end of the test for its idcustomer. The call was registered without
    // one, so the store must have supplied it.
    const auto assigned = fetchCall(id);
    ASSERT_TRUE(assigned.ok()) << assigned.error();
    EXPECT_EQ(assigned->state, 2);
    ASSERT_TRUE(assigned->driver);
    EXPECT_EQ(assigned->driver->iddriver, 203);
    // Phone numbers travel encrypted and come back as they were registered.
    EXPECT_EQ(assigned->cid, "01077776666");
    EXPECT_EQ(assigned->memo1, "새 호출");
    EXPECT_EQ(send("DRCALLDONE", {{"idstaff", kStaff}, {"iddrcall", id}}).result, id);
    // The call is fetched anew, since `assigned` is a copy from before DRCALLDONE and still says
    // 2.
    EXPECT_EQ(fetchCall(id)->state, 4);

    // The new customer is known by phone from now on.
    EXPECT_EQ(send("CUSTGET", {{"idbranch", 12}, {"cid", enc("01077776666")}}).result, assigned->idcustomer);
}

TEST_F(DemoStoreTest, CardPaymentAppliedToACallLeavesTheUnusedList)
{
    // The amount of 8,500 matches the card part of call 513, to which the payment is applied
    // further down.
    const Answer reg = send("QVRPAYMREG", {{"idbranch", kBranch}, {"idcustomer", kCustomer},
                                           {"result", [] { PaymentResult p; p.idpaymcomp = 1; p.state = 1; p.amount = 8500;
                                                           p.phoneNo = "01055551001"; return p.toJson(); }()}});
    ASSERT_GT(reg.result, 0) << reg.message;
    // Asks the server again on each use, so the same lambda shows the list before and after the
    // payment is applied.
    const auto unusedIds = [&] {
        std::set<int> ids;
        const Answer a = send("UNUSEPAYMLISTGET", {{"branch", "11"}});
        json::JsonDocument doc;
        EXPECT_TRUE(doc.parse(a.text));
        // "data" is read only for a positive result. An empty list or a refusal leaves the set
        // empty.
        if (a.result > 0) {
            for (json::Element row : doc.root()["data"].get_array().value())
                ids.insert(int(row["idpaymentresult"].get_int64().value()));
        }
        return ids;
    };
    EXPECT_TRUE(unusedIds().count(reg.result));
    // Today's received call 513 has a card part of 8,500 won on payment 713.
    const Answer paid = send("PAYCARD", {{"idpayment", 713}, {"card", 8500}, {"idpaymentresult", reg.result}});
    ASSERT_GE(paid.result, 0) << paid.message;
    EXPECT_FALSE(unusedIds().count(reg.result));
    const auto call = fetchCall(513);
    ASSERT_TRUE(call.ok());
    // The call now points at the registered card payment, and the paid amount has moved onto its
    // own payment record, so both sides of the link are covered.
    EXPECT_EQ(call->payment->idpaymentresult, reg.result);
    EXPECT_EQ(call->payment->paidCard, 8500);
}

TEST_F(DemoStoreTest, TheCustomerOnTheWebPagePaysOrCancelsAndTheDeskSeesIt)
{
    using Step = standin::DemoStore::WebPageStep;
    const auto open = [&] {
        // Here amount and tax are separate: 10,000 plus 1,000 makes the 11,000 that the customer
        // is charged.
        const Answer web = send("WEBPAYMREG", {{"idbranch", kBranch}, {"idcustomer", kCustomer}, {"idpayment", 713},
                                              {"call_type", 0}, {"amount", 10000}, {"vat", 1000}});
        EXPECT_GT(web.result, 0) << web.message;
        return web.result;
    };
    // What the desk learns by asking. The states met in this test are 1 for opened, 2 for
    // confirmed, 3 for a started service payment, 4 for paid and 0 for cancelled. The default of
    // -1 is none of them, so an answer that was not read cannot pass for a cancelled one.
    struct State
    {
        int state = -1;
        std::string key;
        std::optional<PaymentResult> record;
    };
    const auto stateOf = [&](int id) {
        State s;
        const Answer a = send("WEBPAYMGET", {{"idpaymweb", id}});
        json::JsonDocument doc;
        EXPECT_TRUE(doc.parse(a.text));
        json::ObjectReader r(doc.root()["data"].value(), "web");
        s.state = r.integer("state");
        // The same key names the payment in APPPAYMRES and as orderNo in the store's ledger, which
        // is how the test ties the three together.
        s.key = r.textOrEmpty("shopTransactionId");
        // The record appears once the payment is complete, so its absence is no error here.
        if (const auto record = r.optionalObject("paymentresult"))
            s.record = PaymentResult::fromJson(*record).value();
        EXPECT_TRUE(r.ok()) << r.error();
        return s;
    };
    // Looks into the store itself and not through a command, to see what the payment company's
    // side holds. It returns a copy, so a later change such as `cancelled` shows only after
    // calling it again.
    const auto approval = [&](const std::string &orderNo) {
        for (const auto &a : m_store.ledger().approvals)
            if (a.orderNo == orderNo)
                return std::optional(a);
        // The type is written out because all returns of a lambda must agree, and std::nullopt
        // would not.
        return std::optional<standin::DemoStore::Ledger::Approval>();
    };

    // Confirmed, then paid with a pay service: the desk looks the app payment up.
    const int byService = open();
    EXPECT_EQ(stateOf(byService).state, 1);
    ASSERT_TRUE(m_store.customerOnWebPage(byService, Step::confirm));
    EXPECT_EQ(stateOf(byService).state, 2);
    // Step by step the state goes 1, 2, 3. With a pay service it stops at 3, charged but not
    // complete, until the desk registers the payment.
    ASSERT_TRUE(m_store.customerOnWebPage(byService, Step::payByService));
    const State started = stateOf(byService);
    EXPECT_EQ(started.state, 3);
    const auto app = dataOf(send("APPPAYMRES", {{"idpaymcomp", 1}, {"paymKey", started.key}}), QvrResApp::fromJson);
    ASSERT_TRUE(app.ok());
    EXPECT_EQ(app->resCd, "0000");
    EXPECT_EQ(app->amount, "11000") << "the total is charged";
    const auto charged = approval(started.key);
    ASSERT_TRUE(charged);
    // The names cross over: the control number in the app's answer is the authno of the approval.
    // The record below keeps this mapping, with controlNo in authno and authNo in authno2.
    EXPECT_EQ(app->controlNo, charged->authno);
    EXPECT_EQ(charged->amount, 11000);
    // Registered by the desk, the web payment reads completed with that record.
    PaymentResult record;
    record.idpaymcomp = 1;
    record.state = 1;
    record.appPay = true;
    record.authno = app->controlNo;
    record.authno2 = app->authNo;
    record.payDate = app->payDate();
    // The record carries the total of 11,000 including tax, whereas WEBPAYMREG took the 10,000
    // without it.
    record.amount = 11000;
    record.vat = 1000;
    const Answer reg = send("QVRPAYMREG", {{"idbranch", kBranch}, {"idcustomer", kCustomer}, {"result", record.toJson()}});
    ASSERT_GT(reg.result, 0) << reg.message;
    // Nothing happened on the page since the last look. Registering the record alone took the
    // state from 3 to 4.
    const State completed = stateOf(byService);
    EXPECT_EQ(completed.state, 4);
    ASSERT_TRUE(completed.record);
    EXPECT_EQ(completed.record->idpaymentresult, reg.result);
    // The app cancellation must name the approval and its date.
    const auto appCancel = [&](const std::string &controlNo, const std::string &date) {
        std::optional<QvrResult> got;
        // Cancellations go to the gateway path and not to a command, so this call bypasses send()
        // and waits for its own answer.
        m_transport.postGateway(url(QStringLiteral("/api/app_cancel.php")),
                                QByteArray::fromStdString(json::dump(JsonOut{{"phone", "01055551001"},
                                                                               {"apinumber", "DEMO0001"},
                                                                               {"approvalReqDate", date},
                                                                               {"controlNo", controlNo}})),
                                20000, [&](QvrResult r) { got = r; });
        EXPECT_TRUE(waitFor([&] { return got.has_value(); }));
        return json::readText(got->content.toStdString(), QvrResAppCancle::fromJson).value().resCd;
    };
    // The right number with a wrong date is refused with 8001 and leaves the approval as it was.
    // With the date from the app's answer the same request gets 0000.
    EXPECT_EQ(appCancel(app->controlNo, "19990101"), "8001");
    EXPECT_FALSE(approval(started.key)->cancelled);
    EXPECT_EQ(appCancel(app->controlNo, app->payDate()), "0000");
    EXPECT_TRUE(approval(started.key)->cancelled);
    // A second cancellation of the same approval has its own code, 8002, so it can be told from a
    // wrong date.
    EXPECT_EQ(appCancel(app->controlNo, app->payDate()), "8002");
    EXPECT_FALSE(m_store.customerOnWebPage(byService, Step::cancel)) << "a paid web payment stays paid";
    // An unknown key is the payment company's "잘못된 결과 리턴".
    const auto unknown = dataOf(send("APPPAYMRES", {{"idpaymcomp", 1}, {"paymKey", "WEB-0"}}), QvrResApp::fromJson);
    // The answer reads without error although the lookup failed. The failure is in resCd and the
    // message, so ok() alone does not mean that a payment was found.
    ASSERT_TRUE(unknown.ok());
    EXPECT_NE(unknown->resCd, "0000");
    EXPECT_NE(unknown->message.find("잘못된 결과 리턴"), std::string::npos);

    // Paid by card on the page: the server holds the record, the state hands it out.
    const int byCard = open();
    // The card is accepted straight from state 1, without the confirm step, and leads to 4 at
    // once.
    ASSERT_TRUE(m_store.customerOnWebPage(byCard, Step::payByCard));
    const State paid = stateOf(byCard);
    EXPECT_EQ(paid.state, 4);
    ASSERT_TRUE(paid.record);
    // The test has not sent QVRPAYMREG for this payment, so the record is the one the store made
    // itself, with the total of 11,000 and the tax of 1,000.
    EXPECT_TRUE(paid.record->appPay);
    EXPECT_EQ(paid.record->amount, 11000);
    EXPECT_EQ(paid.record->vat, 1000);
    ASSERT_TRUE(approval("WEB-" + std::to_string(byCard)));
    EXPECT_EQ(paid.record->authno, approval("WEB-" + std::to_string(byCard))->authno);

    // Cancelled by the customer.
    const int cancelled = open();
    ASSERT_TRUE(m_store.customerOnWebPage(cancelled, Step::cancel));
    EXPECT_EQ(stateOf(cancelled).state, 0);
    // A cancelled web payment takes no further step, and the check after it makes sure that the
    // refused card left no approval behind.
    EXPECT_FALSE(m_store.customerOnWebPage(cancelled, Step::payByCard));
    EXPECT_FALSE(approval("WEB-" + std::to_string(cancelled)));

    // Only a branch with an SMS setting sends the link.
    EXPECT_GE(send("SMSSEND", {{"idbranch", 11}, {"telno", "01055551001"}, {"msg", "링크"}}).result, 0);
    EXPECT_LT(send("SMSSEND", {{"idbranch", 13}, {"telno", "01055551001"}, {"msg", "링크"}}).result, 0);
}

TEST_F(DemoStoreTest, MileageChangesMoveTheBalance)
{
    // The history, add and change commands all answer with the balance in the same place, so one
    // lambda reads it from each of them.
    const auto balance = [&](const Answer &a) {
        json::JsonDocument doc;
        EXPECT_TRUE(doc.parse(a.text));
        return int(doc.root()["data"]["balance"].get_int64().value());
    };
    const int before = balance(send("CUSTMILHIST", {{"idstaff", kStaff}, {"idcustomer", kCustomer}}));
    // A negative change is a deduction. The answer already holds the new balance, and the next
    // line asks again to see that it was stored.
    EXPECT_EQ(balance(send("CUSTMILADD", {{"idstaff", kStaff}, {"idcustomer", kCustomer}, {"changes", -1200}})), before - 1200);
    // From here the balance is `before` - 1,200. Taking `before` off once more would leave -1,200,
    // which is what the refusal below rests on.
    EXPECT_EQ(balance(send("CUSTMILHIST", {{"idstaff", kStaff}, {"idcustomer", kCustomer}})), before - 1200);
    // More than the balance is refused and changes nothing.
    EXPECT_LT(send("CUSTMILADD", {{"idstaff", kStaff}, {"idcustomer", kCustomer}, {"changes", -before}}).result, 0);
    // CUSTMILCHG sets the balance itself, whatever it was, while CUSTMILADD moves it by a
    // difference.
    EXPECT_EQ(balance(send("CUSTMILCHG", {{"idstaff", kStaff}, {"idcustomer", kCustomer}, {"balance", 300}})), 300);
    const Answer hist = send("CUSTMILHIST", {{"idstaff", kStaff}, {"idcustomer", kCustomer}});
    const auto lines = dataOf(hist, [](json::Element e) {
        json::ObjectReader in(e, "ledger");
        auto l = in.optionalList("history", MileageHistItem::fromJson);
        return in.finish(std::move(l));
    });
    ASSERT_TRUE(lines.ok()) << lines.error();
    // The two accepted changes make only two lines, so a third must have been there from the
    // start. The refused one adds none.
    ASSERT_GE(lines->size(), 3u);
    // The newest line comes first and holds the balance just set.
    EXPECT_EQ(lines->front().balance, 300);
}

TEST_F(DemoStoreTest, StaffChangesShowInTheRegister)
{
    ASSERT_GE(send("STAFFREG", {{"idstaff", kStaff}, {"idbranch", 12}, {"id", "seocho2"}, {"name", "최신입"},
                                {"telno", "01011112222"}, {"pwd", enc("pw-1")}, {"hasStaff", 0}, {"hasStat", 1},
                                {"hasCall", 1}, {"hasConf", 0}}).result, 0);
    // Fetches the register again on each call, with branch 12 passed to the reader because it
    // takes the branch as an argument of its own.
    const auto list = [&] {
        return dataOf(send("STAFFLIST", {{"idbranch", 12}}), listOf([](json::Element e) { return Staff2::fromJson(12, e); }));
    };
    auto staff = list();
    ASSERT_TRUE(staff.ok()) << staff.error();
    const auto added = std::find_if(staff->begin(), staff->end(), [](const Staff2 &s) { return s.loginId == "seocho2"; });
    ASSERT_NE(added, staff->end());
    // The member was registered with hasStat 1 and hasConf 0, and the register must show just
    // that.
    EXPECT_TRUE(added->manStat && !added->manConf);
    // The new member can sign in with the password given.
    EXPECT_EQ(send("SIGNIN", {{"loginId", "seocho2"}, {"pwd", enc("pw-1")}}).result, added->idstaff);
    // A member without the staff right cannot change the register.
    EXPECT_LT(send("STAFFREM", {{"idstaff", 103}, {"idstaffman", 102}}).result, 0);
    // `idstaffman` is the member who acts and `idstaff` the one to be removed. In STAFFREG above,
    // `idstaff` is the one who acts.
    ASSERT_GE(send("STAFFREM", {{"idstaff", added->idstaff}, {"idstaffman", kStaff}}).result, 0);
    // The assignment replaces the list that `added` points into, so the iterator must not be used
    // after this line.
    staff = list();
    ASSERT_TRUE(staff.ok());
    EXPECT_EQ(std::count_if(staff->begin(), staff->end(), [](const Staff2 &s) { return s.loginId == "seocho2"; }), 0);
}

TEST_F(DemoStoreTest, BadBodiesAreRefusedInKorean)
{
    struct Bad
    {
        const char *command;
        std::string body;
    };
    // The bodies fail at different depths: text that is no JSON, a wrong outer shape, a missing or
    // mistyped field, an unknown id, an incomplete record, a fraction where a whole number
    // belongs, an unreadable encrypted phone, and a bad item inside a list. An empty body is the
    // last case.
    const std::vector<Bad> cases = {
        {"DRCALLGET", "not json"},
        {"DRCALLGET", "[]"},
        {"DRCALLGET", R"({"nodata":{}})"},
        {"DRCALLGET", R"({"data":{"idstaff":101}})"},
        {"DRCALLGET", R"({"data":{"idstaff":101,"iddrcall":"abc"}})"},
        {"DRCALLGET", R"({"data":{"idstaff":101,"iddrcall":999999}})"},
        {"DRCALLREG", R"({"data":{"drcall":{"idbranch":11}}})"},
        {"CUSTMILADD", R"({"data":{"idstaff":101,"idcustomer":301,"changes":1.5}})"},
        {"CUSTGET", R"({"data":{"idbranch":11,"cid":"not-encrypted"}})"},
        {"CALLLISTGET", R"({"data":{"branch":"11,x","dateBegin":"","dateEnd":"","state":"1"}})"},
        {"PRCCNFCHG", R"({"data":{"idstaff":101,"idbranch":11,"conf":{"call_type":"x"}}})"},
        {"STAFFCHG", R"({"data":{"idstaff":102,"idstaffman":101,"name":"a","telno":"1"}})"},
        {"NOTIDEL", R"({"data":{"idstaff":101,"idnotice":-5}})"},
        {"SIGNIN", ""},
    };
    for (const Bad &c : cases) {
        // send() could not produce the first cases, as its output is well-formed JSON with a
        // "data" member, so the text goes out raw.
        const Answer a = sendText(c.command, c.body);
        EXPECT_LT(a.result, 0) << c.command << " " << c.body << " -> " << a.text;
        // One Hangul syllable is enough. The check also proves that the store answered in its
        // envelope, since a reply that could not be parsed would leave the message empty while its
        // result of INT_MIN still counted as negative.
        EXPECT_TRUE(QString::fromStdString(a.message).contains(QRegularExpression("[가-힣]")))
            << c.command << " " << c.body << " -> " << a.text;
    }
    // The store still answers afterwards.
    EXPECT_GE(send("DRCALLGET", {{"idstaff", kStaff}, {"iddrcall", kDoneCall}}).result, 0);
}

} // namespace
} // namespace tavlin

namespace tavlin {
namespace {

// The unnamed namespace is opened again, but within one source file it is the same one, so the
// fixture and the helpers above can be used here.
TEST_F(DemoStoreTest, BranchSettingsDifferPerBranchAndUnsetRulesAnswerWithoutData)
{
    // The settings commands answer with the branch id as their result. Each call loads the rules
    // again and returns a copy, so editing it changes nothing in the store until it is sent back.
    const auto fees = [this](int idbranch) {
        const Answer a = send("PRCCNFGET", {{"idbranch", idbranch}});
        EXPECT_EQ(a.result, idbranch);
        return dataOf(a, listOf(FeeConf::fromJson)).value();
    };
    // The same rule differs by branch, 10 against 2.5, so a store with a single shared setting
    // would fail here.
    EXPECT_DOUBLE_EQ(fees(11).front().baseFeeDistance, 10);
    EXPECT_DOUBLE_EQ(fees(12).front().baseFeeDistance, 2.5) << "서초점 counts in its own steps";
    const Answer pay = send("PAYMCNFGET", {{"idbranch", 12}});
    EXPECT_EQ(dataOf(pay, listOf(PaymentMethodConf::fromJson))->front().sellerNo, "SEOCHO0012");

    // 종로점 never set up its mileage and messages: loads answer with its id and no data.
    for (const char *command : {"MILCNFGET", "MSGCNFGET"}) {
        const Answer a = send(command, {{"idbranch", 14}});
        // A setting that was never made is no error: the result is the branch id, not a negative
        // number. The raw text is searched for the "data" key, as an empty object there would be a
        // different answer.
        EXPECT_EQ(a.result, 14) << command;
        EXPECT_EQ(a.text.find("\"data\""), std::string::npos) << command;
    }
    EXPECT_GE(send("MSGCNFCHG", {{"idstaff", kStaff}, {"idbranch", 14},
                                 {"conf", MessageConf{"환영", "초대"}.toJson()}}).result, 0);
    // Saving gives the branch its setting, so the same load that had no data before now reads as a
    // full record.
    EXPECT_EQ(dataOf(send("MSGCNFGET", {{"idbranch", 14}}), MessageConf::fromJson)->custRegPushMsg, "환영");

    // A member without the settings right cannot save; a saved rule reaches the fee bundle.
    FeeConf rule = fees(11)[1];
    rule.baseFee = 33000;
    // The rule is sent twice with the same content, first by member 102 and then by 101. Only the
    // member differs, so the refusal must come from the missing right and not from the rule.
    const Answer refused = send("PRCCNFCHG", {{"idstaff", 102}, {"idbranch", 11}, {"conf", rule.toJson()}});
    EXPECT_LT(refused.result, 0);
    EXPECT_EQ(send("PRCCNFCHG", {{"idstaff", kStaff}, {"idbranch", 11}, {"conf", rule.toJson()}}).result, 11);
    const auto bundle = dataOf(send("FEECALDAT", {{"idbranch", 11}}), FeeCalcData::fromJson);
    ASSERT_TRUE(bundle.ok()) << bundle.error();
    // The saved 33,000 shows at index 1, the position the rule was taken from. Index 0 still has
    // 15,000, so saving one rule leaves its neighbour alone.
    EXPECT_EQ(bundle->feeConf[1].baseFee, 33000);
    EXPECT_EQ(bundle->feeConf[0].baseFee, 15000);
}

} // namespace
} // namespace tavlin
