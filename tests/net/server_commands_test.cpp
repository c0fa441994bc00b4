/*
 * Replays the command methods against a recording server and checks what goes out: the command
 * name, the JSON body, the progress choice, the rights gate and the count of requests in flight.
 * Most tests walk the one table that allCommands() builds, so a row added there is picked up by
 * each of them. The expected bodies rely on shared state in DataHome, a signed-in member with id 3
 * in branch 7, which the fixture sets before each test and clears afterwards. A refused command is
 * answered from the event loop, so tests process events before they count answers.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include "core/net/command_rights.h"
#include "core/net/outcome_requests.h"
#include "core/home/data_home.h"
#include "core/screen_base/reply_road.h"
#include "core/net/server_commands.h"
#include "records/settings/app_service_conf.h"
#include "records/call/dr_call.h"
#include "records/settings/fee_conf.h"
#include "records/settings/message_conf.h"
#include "records/settings/mileage_conf.h"
#include "records/people/notice.h"
#include "records/payment/payment_method_conf.h"
#include "records/payment/payment_result.h"
#include "records/people/staff.h"

#include "core/home/app_config.h"
#include "qt_test_helpers.h"
#include "recording_host.h"
#include "recording_server.h"

using namespace tavlin;

namespace {

using tavlin::testing::RecordingServer;
using Sent = RecordingServer::Sent;

using Call = std::function<void(RecordingServer &, ReplyCallback)>;

// One row of the table: how to issue a command and what must then be recorded. The expected data
// is compared as text, so the order of its keys and the lack of spaces between them count.
struct CommandCase
{
    // The server and the callback are parameters, so each test can replay the same row on its own
    // recorder and choose who hears the reply: a live callback, an empty one, or one whose
    // receiver is gone.
    Call call;
    const char *command;
    // Where the caller picks this value through an argument, the table holds a row for each
    // choice, as for getFeeCalcData with false and with true.
    bool showProgress;
    // The "data" object. {ENC:x} stands for DataHome::encode("x"); {REC} for the record.
    std::string data;
    // Stays empty for rows whose data has no {REC}, where the replacement finds nothing to
    // replace.
    std::string record = {};
};

// The payment is needed for the register row to be sent at all, because registerDrCall refuses a
// call without one. The table also dereferences this call's toJson() to build the expected record.
DrCall callWithPayment()
{
    DrCall call;
    call.idbranch = 7;
    call.cid = "01012345678";
    call.payment = Payment();
    call.payment->fee = 20000;
    call.payment->cash = 20000;
    return call;
}

// Turns a row's template into the exact text expected on the wire. For example, in
// {"loginId":"kim","pwd":"{ENC:pw1}"} the marker is replaced by whatever DataHome::encode gives
// for pw1. The comparison works only while encoding the same text twice gives the same result.
// Encoded fields are filled in before the record, so text inside a record is never searched for
// {ENC:} markers.
std::string expand(std::string data, const std::string &record)
{
    // The captured text ends at the first closing brace, so a value containing one cannot be
    // written in a marker.
    static const QRegularExpression enc(QStringLiteral("\\{ENC:([^}]*)\\}"));
    QString text = QString::fromStdString(data);
    // Each replacement changes the length of the text and makes the old match positions stale, so
    // the search starts again from the beginning. It ends when no marker is left.
    for (auto m = enc.match(text); m.hasMatch(); m = enc.match(text))
        text.replace(m.capturedStart(), m.capturedLength(), DataHome::encode(m.captured(1)));
    // Runs last and puts the serialized record in without quotes, since it is a JSON object and
    // not a string.
    text.replace(QStringLiteral("{REC}"), QString::fromStdString(record));
    return text.toStdString();
}

// Prepares the process-wide state the commands read. Tests that need another member, or none,
// replace it in their own body after SetUp has run.
class ServerCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The configuration goes in before anything is encoded, so the expected text and the sent
        // text are made under the same one.
        AppConfig config;
        config.fieldKey = QByteArray("0123456789abcdef0123456789abcdef");
        DataHome::setConfig(config);
        auto staff = std::make_shared<Staff>();
        // The staff id and the branch id differ, so a body that mixes them up does not match. Some
        // methods take neither as an argument: checkAutoExportAuth must find branch 7 from this
        // member.
        staff->idstaff = 3;
        staff->idbranch = 7;
        // All four rights are granted, so a test that expects every row to be sent is not stopped
        // by the rights gate.
        staff->manStaff = staff->manStat = staff->manCall = staff->manConf = true;
        DataHome::signedInStaff = staff;
    }
    void TearDown() override
    {
        // The member is static and outlives the fixture object, so it is cleared to keep the next
        // test from inheriting it.
        DataHome::signedInStaff.reset();
    }
};

// Builds the table afresh on each call. The records are locals, so the lambdas that send them
// capture copies; a reference would dangle once the vector is returned. A command may have several
// rows, but a test that needs one row per command must gather the names in a set.
std::vector<CommandCase> allCommands()
{
    const DrCall drcall = callWithPayment();
    PaymentResult paymentResult;
    paymentResult.amount = 15000;
    Notice notice;
    notice.title = "공지";
    AppServiceConf appConf;
    MessageConf messageConf;
    PaymentMethodConf paymentConf;
    FeeConf feeConf;
    MileageConf mileageConf;
    // The expected record comes from the same toJson() the record type offers, so rows with {REC}
    // check that the record is placed whole under the right key. They would not notice a wrong
    // field inside the record.
    const auto rec = [](const json::JsonOut &o) { return json::dump(o); };

    // Different numbers for different ids, such as 11 for a call, 21 for a driver and 41 for a
    // payment result, make swapped arguments visible in the body. Flags are expected as 1 or 0,
    // not true or false. An empty password or phone number is expected as an empty string, while a
    // filled one is expected encoded, as the paired SIGNIN and CUSTGET rows show.
    return {
        // Sign-in, calls and hand-over.
        {[](auto &c, auto r) { c.loginStaff("kim", "pw1", r); }, "SIGNIN", true,
         R"({"loginId":"kim","pwd":"{ENC:pw1}"})"},
        {[](auto &c, auto r) { c.loginStaff("kim", "", r); }, "SIGNIN", true,
         R"({"loginId":"kim","pwd":""})"},
        {[](auto &c, auto r) { c.getCallList("7,8", "2026-12-13", "2026-12-14", "1,2", r); },
         "CALLLISTGET", false,
         R"({"branch":"7,8","dateBegin":"2026-12-13","dateEnd":"2026-12-14","state":"1,2"})"},
        {[](auto &c, auto r) { c.getDrCallInfo(11, r); }, "DRCALLGET", true,
         R"({"idstaff":3,"iddrcall":11})"},
        {[drcall](auto &c, auto r) { c.registerDrCall(drcall, r); }, "DRCALLREG", true,
         R"({"drcall":{REC}})", rec(*drcall.toJson())},
        {[drcall](auto &c, auto r) { c.modifyDrCall(drcall, r); }, "DRCALLMOD", true,
         R"({"drcall":{REC}})", rec(*drcall.toJson())},
        {[](auto &c, auto r) { c.toNormalStateDrCall(11, r); }, "DRCALLTONRML", true,
         R"({"idstaff":3,"iddrcall":11})"},
        {[](auto &c, auto r) { c.toWaitStateDrCall(11, r); }, "DRCALLTOWAIT", true,
         R"({"idstaff":3,"iddrcall":11})"},
        {[](auto &c, auto r) { c.toInquiryStateDrCall(11, r); }, "DRCALLTOINQR", true,
         R"({"idstaff":3,"iddrcall":11})"},
        {[](auto &c, auto r) { c.doneDrCall(11, r); }, "DRCALLDONE", true,
         R"({"idstaff":3,"iddrcall":11})"},
        {[](auto &c, auto r) { c.exportDrCall(true, 11, r); }, "DRCALLEXPORT", true,
         R"({"idstaff":3,"iddrcall":11})"},
        {[](auto &c, auto r) { c.exportDrCall(false, 11, r); }, "DRCALLEXPORT", false,
         R"({"idstaff":3,"iddrcall":11})"},
        {[](auto &c, auto r) { c.baechaDrCall(11, 21, r); }, "DRCALLBAECHA", true,
         R"({"idstaff":3,"iddrcall":11,"iddriver":21})"},
        {[](auto &c, auto r) { c.cancelBaechDrCall(11, r); }, "DRCALLBAECHACNCL", true,
         R"({"idstaff":3,"iddrcall":11})"},
        {[](auto &c, auto r) { c.baechaDrCallExternal(11, "박기사", "01099998888", r); },
         "CALLBAECHAEXT", true,
         R"({"idstaff":3,"iddrcall":11,"name":"박기사","telno":"{ENC:01099998888}"})"},
        {[](auto &c, auto r) { c.cancelDrCall(11, 0, r); }, "DRCALLCANCEL", true,
         R"({"idstaff":3,"iddrcall":11,"idpaymentresult":0})"},
        {[](auto &c, auto r) { c.refundDrCall(11, 41, r); }, "DRCALLREFUND", true,
         R"({"idstaff":3,"iddrcall":11,"idpaymentresult":41})"},
        // Customer before call in the arguments, call before customer on the wire.
        {[](auto &c, auto r) { c.registerCallByCopy(3, 5, 7, 20000, 1, r); }, "CALLCPYREG", true,
         R"({"idstaff":3,"idbranch":3,"iddrcall":7,"idcustomer":5,"state":8,"fee":20000,"call_type":1})"},
        {[](auto &c, auto r) { c.getDriverListMutiple("7,8", r); }, "DRVLISTMLT", true,
         R"({"branches":"7,8"})"},
        {[](auto &c, auto r) { c.getFeeCalcData(false, 7, r); }, "FEECALDAT", false,
         R"({"idbranch":7})"},
        {[](auto &c, auto r) { c.getFeeCalcData(true, 7, r); }, "FEECALDAT", true,
         R"({"idbranch":7})"},
        {[](auto &c, auto r) { c.registExportLogBegin(11, 1, true, r); }, "EXPLOGREGBEG", false,
         R"({"idstaff":3,"iddrcall":11,"programType":1,"exclusive":1})"},
        {[](auto &c, auto r) { c.registExportLogBegin(11, 4, false, r); }, "EXPLOGREGBEG", false,
         R"({"idstaff":3,"iddrcall":11,"programType":4,"exclusive":0})"},
        {[](auto &c, auto r) { c.registExportLogEnd(31, -2, "실패", "dbg", "{}", r); },
         "EXPLOGREGEND", false,
         R"({"idexportlog":31,"result":-2,"errMsg":"실패","debugData":"dbg","data":"{}"})"},
        {[](auto &c, auto r) { c.registerImportLog(2, 0, "", "d", "x", r); }, "IMPLOGREG", false,
         R"({"idstaff":3,"programType":2,"result":0,"errMsg":"","debugData":"d","data":"x"})"},
        {[](auto &c, auto r) { c.checkAutoExportAuth(r); }, "AUTOCALLCHK", false,
         R"({"idbranch":7})"},
        {[](auto &c, auto r) { c.getAutoExportCall("7", 10, 600, r); }, "AUTOCALLLISTGET", false,
         R"({"branch":"7","dateBegin":10,"dateEnd":600})"},
        {[](auto &c, auto r) { c.getDrCallInfoForAutoExport(11, r); }, "AUTOCALLGET", false,
         R"({"idstaff":3,"iddrcall":11})"},
        {[](auto &c, auto r) { c.getUnusedCardPaymentItems("7,8", r); }, "UNUSEPAYMLISTGET", false,
         R"({"branch":"7,8"})"},

        // Payments, customers and messages.
        {[](auto &c, auto r) { c.registerCardPayment(51, 15000, 41, r); }, "PAYCARD", true,
         R"({"idpayment":51,"card":15000,"idpaymentresult":41})"},
        {[](auto &c, auto r) { c.getPaymentResult(41, r); }, "QVRPAYMGET", true,
         R"({"idpaymentresult":41})"},
        {[](auto &c, auto r) { c.registerQvrCardCancelPayment(41, r); }, "QVRPAYMCNCL", true,
         R"({"idpaymentresult":41})"},
        {[paymentResult](auto &c, auto r) { c.registerQvrCardPaymentResult(7, 5, paymentResult, r); },
         "QVRPAYMREG", true, R"({"idbranch":7,"idcustomer":5,"result":{REC}})",
         rec(paymentResult.toJson())},
        {[](auto &c, auto r) { c.getPaymentCompanyState(2, r); }, "PAYMCMPSTATE", false,
         R"({"idpaymcomp":2})"},
        {[](auto &c, auto r) { c.registerWebPayment(7, 5, 51, 0, 20000, 1818, r); }, "WEBPAYMREG",
         true,
         R"({"idbranch":7,"idcustomer":5,"idpayment":51,"call_type":0,"amount":20000,"vat":1818})"},
        {[](auto &c, auto r) { c.getWebPaymentInfo(61, r); }, "WEBPAYMGET", true,
         R"({"idpaymweb":61})"},
        {[](auto &c, auto r) { c.cancelWebPayment(61, 51, r); }, "WEBPAYMCNCL", true,
         R"({"idpaymweb":61,"idpayment":51})"},
        {[](auto &c, auto r) { c.getAppPaymentResult(2, "k&1", r); }, "APPPAYMRES", true,
         R"({"idpaymcomp":2,"paymKey":"k&1"})"},
        {[](auto &c, auto r) { c.sendSms(7, "01012345678", "결제 링크", r); }, "SMSSEND", true,
         R"({"idbranch":7,"telno":"01012345678","msg":"결제 링크"})"},
        {[](auto &c, auto r) { c.sendEmail("a@b.kr", "영수증", "<a>", r); }, "EMAILSEND", true,
         R"({"email":"a@b.kr","subject":"영수증","body":"<a>"})"},
        {[](auto &c, auto r) { c.getCustomerEmail(5, r); }, "EMAILGET", true, R"({"idcustomer":5})"},
        {[](auto &c, auto r) { c.updateCustomerEmail(5, "a@b.kr", r); }, "EMAILSET", false,
         R"({"idcustomer":5,"email":"a@b.kr"})"},
        {[](auto &c, auto r) { c.getSellerInfo("S-1", r); }, "SELLERGET", false,
         R"({"seller_no":"S-1"})"},
        {[](auto &c, auto r) { c.getCardPaymentHistoryList(5, r); }, "CARDPAYHIST", true,
         R"({"idcustomer":5})"},
        {[](auto &c, auto r) { c.getCallHistoryList(5, r); }, "CALLHIST", true,
         R"({"idcustomer":5})"},
        {[](auto &c, auto r) { c.getCallByPhoneCustomerList(7, r); }, "CALLBYPHONELIST", false,
         R"({"idbranch":7})"},
        {[](auto &c, auto r) { c.getCustomerInfo(7, "01012345678", r); }, "CUSTGET", false,
         R"({"idbranch":7,"cid":"{ENC:01012345678}"})"},
        {[](auto &c, auto r) { c.getCustomerInfo(7, "", r); }, "CUSTGET", false,
         R"({"idbranch":7,"cid":""})"},
        {[](auto &c, auto r) { c.searchCustomer(7, "5678", r); }, "CUSTSRCH", true,
         R"({"idbranch":7,"keyword":"5678"})"},
        {[](auto &c, auto r) { c.updateCustomer(5, "홍길동", "단골", "h@g.kr", r); }, "CUSTCHG",
         true,
         R"({"idstaff":3,"idcustomer":5,"name":"홍길동","private_note":"{ENC:단골}","email":"h@g.kr"})"},
        {[](auto &c, auto r) { c.sendMessageByFcm(5, "제목", "내용", r); }, "CUSTFCM", true,
         R"({"idstaff":3,"idcustomer":5,"title":"제목","content":"내용"})"},
        {[](auto &c, auto r) { c.getMileageList(5, r); }, "CUSTMILHIST", true,
         R"({"idstaff":3,"idcustomer":5})"},
        {[](auto &c, auto r) { c.addMileage(5, -3000, r); }, "CUSTMILADD", true,
         R"({"idstaff":3,"idcustomer":5,"changes":-3000})"},
        {[](auto &c, auto r) { c.updateMileageBalance(5, 12000, r); }, "CUSTMILCHG", true,
         R"({"idstaff":3,"idcustomer":5,"balance":12000})"},
        {[](auto &c, auto r) { c.getCustomerPrivateMemo(5, r); }, "PRVMEMOGET", true,
         R"({"idcustomer":5})"},
        // Arrives encrypted by the caller; sent as it stands.
        {[](auto &c, auto r) { c.updateCustomerPrivateMemo(5, "already-encrypted==", r); },
         "PRVMEMOSET", true, R"({"idcustomer":5,"private_note":"already-encrypted=="})"},

        // Management and configuration.
        {[](auto &c, auto r) { c.getDriverList(7, r); }, "DRVLIST", true, R"({"idbranch":7})"},
        {[](auto &c, auto r) { c.registerDriver(7, "D1", "이기사", "0101", "보험", "N1", r); },
         "DRVREG", true,
         R"({"idstaff":3,"idbranch":7,"regcode":"D1","name":"이기사","telno":"0101","insur_name":"보험","insur_no":"N1"})"},
        {[](auto &c, auto r) { c.updateDriver(21, "D1", "이기사", "0101", "보험", "N1", r); },
         "DRVCHG", true,
         R"({"idstaff":3,"iddriver":21,"regcode":"D1","name":"이기사","telno":"0101","insur_name":"보험","insur_no":"N1"})"},
        {[](auto &c, auto r) { c.removeDriver(21, r); }, "DRVREM", true,
         R"({"idstaff":3,"iddriver":21})"},
        {[](auto &c, auto r) { c.getStaffList(7, r); }, "STAFFLIST", true, R"({"idbranch":7})"},
        {[](auto &c, auto r) {
             // Here idstaff is the signed-in member, 3, who does the registering. In the update
             // and remove rows below, idstaff is the member being changed, 12, and the signed-in
             // one moves to idstaffman. All four flags are false here, so the rows with mixed
             // flags are the ones that would show two of them swapped.
             c.registerStaff(7, "lee", "이직원", "0102", "pw2", false, false, false, false, r);
         },
         "STAFFREG", true,
         R"({"idstaff":3,"idbranch":7,"id":"lee","name":"이직원","telno":"0102","pwd":"{ENC:pw2}","hasStaff":0,"hasStat":0,"hasCall":0,"hasConf":0})"},
        {[](auto &c, auto r) { c.updateStaff(12, "이직원", "0102", true, false, true, false, r); },
         "STAFFCHG", true,
         R"({"idstaff":12,"idstaffman":3,"name":"이직원","telno":"0102","hasStaff":1,"hasStat":0,"hasCall":1,"hasConf":0})"},
        {[](auto &c, auto r) { c.removeStaff(12, r); }, "STAFFREM", true,
         R"({"idstaff":12,"idstaffman":3})"},
        {[](auto &c, auto r) { c.getNoticeList(7, r); }, "NOTILISTGET", true, R"({"idbranch":7})"},
        {[notice](auto &c, auto r) { c.registerNotice(7, notice, r); }, "NOTIADD", true,
         R"({"idstaff":3,"idbranch":7,"noti":{REC}})", rec(notice.toJson())},
        {[notice](auto &c, auto r) { c.updateNotice(notice, r); }, "NOTICHG", true,
         R"({"idstaff":3,"noti":{REC}})", rec(notice.toJson())},
        {[](auto &c, auto r) { c.removeNotice(9, r); }, "NOTIDEL", true,
         R"({"idstaff":3,"idnotice":9})"},
        {[](auto &c, auto r) { c.getSuggestionList(r); }, "SUGGLISTGET", true, R"({"idstaff":3})"},
        {[](auto &c, auto r) { c.registerSuggestion("개선", r); }, "SUGGADD", true,
         R"({"idstaff":3,"contents":"개선"})"},
        {[](auto &c, auto r) { c.updateSuggestion(4, "개선2", r); }, "SUGGCHG", true,
         R"({"idstaff":3,"idsuggestion":4,"contents":"개선2"})"},
        {[](auto &c, auto r) { c.removeSuggestion(4, r); }, "SUGGDEL", true,
         R"({"idstaff":3,"idsuggestion":4})"},
        {[](auto &c, auto r) { c.updateMyInfo("김실장", "01011112222", r); }, "MYINFOCHG", true,
         R"({"idstaff":3,"name":"김실장","telno":"{ENC:01011112222}"})"},
        {[](auto &c, auto r) { c.updateMyPassword("new-pw", r); }, "MYPWDCHG", true,
         R"({"idstaff":3,"pwd":"{ENC:new-pw}"})"},
        {[](auto &c, auto r) { c.sendBrodcastMessageByFcm(7, "제목", "내용", r); }, "FCMALL", true,
         R"({"idstaff":3,"idbranch":7,"title":"제목","content":"내용"})"},
        {[](auto &c, auto r) { c.getAppServiceConf(7, r); }, "APPSVCCNFGET", true,
         R"({"idbranch":7})"},
        {[appConf](auto &c, auto r) { c.updateAppServiceConf(7, appConf, r); }, "APPSVCCNFCHG",
         true, R"({"idstaff":3,"idbranch":7,"conf":{REC}})", rec(appConf.toJson())},
        {[](auto &c, auto r) { c.getMessageConf(false, 7, r); }, "MSGCNFGET", false,
         R"({"idbranch":7})"},
        {[](auto &c, auto r) { c.getMessageConf(true, 7, r); }, "MSGCNFGET", true,
         R"({"idbranch":7})"},
        {[messageConf](auto &c, auto r) { c.updateMessageConf(7, messageConf, r); }, "MSGCNFCHG",
         true, R"({"idstaff":3,"idbranch":7,"conf":{REC}})", rec(messageConf.toJson())},
        {[](auto &c, auto r) { c.getPaymentConf(7, r); }, "PAYMCNFGET", true, R"({"idbranch":7})"},
        {[paymentConf](auto &c, auto r) { c.updatePaymentConf(7, paymentConf, r); }, "PAYMCNFCHG",
         true, R"({"idstaff":3,"idbranch":7,"conf":{REC}})", rec(paymentConf.toJson())},
        {[](auto &c, auto r) { c.getFeeConf(7, r); }, "PRCCNFGET", true, R"({"idbranch":7})"},
        {[feeConf](auto &c, auto r) { c.updateFeeConf(7, feeConf, r); }, "PRCCNFCHG", true,
         R"({"idstaff":3,"idbranch":7,"conf":{REC}})", rec(feeConf.toJson())},
        {[](auto &c, auto r) { c.getMileageConf(false, 7, r); }, "MILCNFGET", false,
         R"({"idbranch":7})"},
        {[](auto &c, auto r) { c.getMileageConf(true, 7, r); }, "MILCNFGET", true,
         R"({"idbranch":7})"},
        {[mileageConf](auto &c, auto r) { c.updateMileageConf(7, mileageConf, r); }, "MILCNFCHG",
         true, R"({"idstaff":3,"idbranch":7,"conf":{REC}})", rec(mileageConf.toJson())},
        {[](auto &c, auto r) { c.updateFunctionConf(7, true, false, r); }, "FUNCNFCHG", true,
         R"({"idstaff":3,"idbranch":7,"use_auto_export":1,"set_fun_en":0})"},
    };
}

// Each row gets its own recorder and an empty callback, so exactly one request must be recorded
// and none can be left over from the row before.
TEST_F(ServerCommandsTest, EveryCommandSendsItsNameBodyAndWaitChoice)
{
    // A set, because commands with more than one row must count once.
    std::set<std::string> names;
    for (const auto &c : allCommands()) {
        RecordingServer commands;
        c.call(commands, {});
        // Stops the test here on failure, since front() on an empty list would be undefined.
        ASSERT_EQ(commands.sent.size(), 1u) << c.command;
        const Sent &sent = commands.sent.front();
        EXPECT_EQ(sent.command.toStdString(), c.command);
        EXPECT_EQ(sent.showProgress, c.showProgress) << c.command;
        // The whole body is compared, so an extra key, a missing one or a different order fails.
        // Every command wraps its fields in a single "data" object.
        EXPECT_EQ(sent.body.toStdString(), "{\"data\":" + expand(c.data, c.record) + "}") << c.command;
        names.insert(c.command);
    }
    // Every command of the server's table appears in the table above.
    EXPECT_EQ(names.size(), 81u);
}

// The table compares encoded fields with the output of the same encoder, so it would still pass if
// encoding lost characters. This test goes the other way and decodes what was sent. The Korean
// text and the emoji, which takes two UTF-16 units in a QString, make such a loss show.
TEST_F(ServerCommandsTest, EncryptedFieldsDecryptBack)
{
    RecordingServer commands;
    commands.updateCustomer(5, "홍길동", "비밀 메모 🚗", "", {});
    json::JsonDocument doc;
    ASSERT_TRUE(doc.parse(commands.sent.at(0).body.toStdString()));
    json::ObjectReader data(*json::ObjectReader(doc.root()).object("data"));
    const auto plain = DataHome::decode(QString::fromStdString(data.text("private_note")));
    // Must hold before the value is read on the next line; on failure the decoder's own error is
    // printed.
    ASSERT_TRUE(plain.ok()) << plain.error();
    EXPECT_EQ(*plain, QStringLiteral("비밀 메모 🚗"));
}

// Walks the table with nobody signed in. A gated command must send nothing and answer exactly once
// with an empty reply, and that answer must come after the method has returned.
TEST_F(ServerCommandsTest, NothingIsSentWithoutSignedInMemberAndTheCallerHearsNothingOnce)
{
    // Undoes the fixture's sign-in for the whole loop.
    DataHome::signedInStaff.reset();
    for (const auto &c : allCommands()) {
        RecordingServer commands;
        int answers = 0;
        bool answeredInline = true;
        c.call(commands, [&](ReplyBytes reply) {
            ++answers;
            // A refusal reaches the caller in the same form as a request that got no reply: an
            // empty optional.
            EXPECT_FALSE(reply.has_value());
        });
        // Read before any event is processed, so it is true only if the callback ran inside the
        // call itself.
        answeredInline = answers > 0;
        // Delivers the queued refusal; without it the count of answers would still be 0.
        QCoreApplication::processEvents();
        const CommandNeed *need = commandNeed(c.command);
        ASSERT_NE(need, nullptr) << c.command;
        // Sign-in itself, and the compensations that settle money already moved.
        if (need->gate == CommandNeed::Gate::open || need->gate == CommandNeed::Gate::neverBlocked) {
            // Sent even though nobody is signed in. The recorder does not reply by itself, so no
            // answer is expected here.
            EXPECT_EQ(commands.sent.size(), 1u) << c.command;
        } else {
            EXPECT_TRUE(commands.sent.empty()) << c.command;
            // A late answer lets the caller finish its own setup before its callback runs.
            EXPECT_FALSE(answeredInline) << c.command;
            EXPECT_EQ(answers, 1) << c.command;
        }
    }
}

// The public command methods the header declares, by name.
QStringList declaredCommandMethods()
{
    // Reads the header as text from the source tree while the test runs. If it cannot be opened
    // the list is empty, which the calling test treats as a failure.
    QFile header(QStringLiteral(TAVLIN_SOURCE_DIR "/src/core/net/server_commands.h"));
    if (!header.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(header.readAll());
    const qsizetype begin = text.indexOf(QStringLiteral("class ServerCommands"));
    // Searched from the class onwards, so an earlier "protected:" in the header cannot cut the
    // range short.
    const qsizetype end = text.indexOf(QStringLiteral("protected:"), begin);
    // Finds only methods that return void, are indented by exactly four spaces and have their name
    // on the same line. The multiline option lets ^ match at the start of each line and not just
    // at the start of the text. A command method declared in another layout would not be counted.
    static const QRegularExpression method(QStringLiteral("^    void (\\w+)\\("),
                                           QRegularExpression::MultilineOption);
    QStringList names;
    // Duplicates are kept, so an overload would count as another method and upset the comparison
    // with the number of commands.
    for (auto it = method.globalMatch(text.mid(begin, end - begin)); it.hasNext();)
        names << it.next().captured(1);
    return names;
}

// Ties three lists together: the table of rows, the rights table and the methods in the header.
// Adding a command to one of them alone makes this test or the body test fail.
TEST_F(ServerCommandsTest, EveryCommandMethodIsWalkedAndEveryCommandDeclaresWhatItNeeds)
{
    std::set<std::string> walked;
    for (const auto &c : allCommands()) {
        walked.insert(c.command);
        EXPECT_NE(commandNeed(c.command), nullptr) << c.command << " has no entry in the rights table";
    }
    // One command per method: a method added without a case here leaves its command unchecked.
    const QStringList methods = declaredCommandMethods();
    // Shows that the header was found and the pattern matched, so the comparison below has
    // something to work on.
    ASSERT_FALSE(methods.isEmpty());
    // Compares counts, not names. With two rows for FEECALDAT and one method getFeeCalcData, both
    // sides count one. The method names are printed on failure to help find the odd one.
    EXPECT_EQ(walked.size(), size_t(methods.size())) << methods.join(u' ').toStdString();
    // An unknown name must give null; otherwise the null checks in these tests would prove
    // nothing.
    EXPECT_EQ(commandNeed("NOSUCHCMD"), nullptr);
}

// Every right but `missing`.
StaffRights allBut(StaffRight missing)
{
    // Starts with everything granted and takes one right away, so a refusal can only come from the
    // right under test.
    StaffRights rights{true, true, true, true};
    // There is no default label, so a compiler that warns about unhandled enumerators points here
    // when a right is added. For none, nothing is taken away.
    switch (missing) {
    case StaffRight::manStaff: rights.manStaff = false; break;
    case StaffRight::manStat: rights.manStat = false; break;
    case StaffRight::manCall: rights.manCall = false; break;
    case StaffRight::manConf: rights.manConf = false; break;
    case StaffRight::none: break;
    }
    return rights;
}

// Tries each command behind a right twice on one host: first with only that right missing, then
// with all of them. The second try shows that the missing right, and nothing else, caused the
// refusal.
TEST_F(ServerCommandsTest, AWriteWithoutItsRightSendsNothingAndTheReplyRoadShowsTheMissingRight)
{
    int writes = 0;
    for (const auto &c : allCommands()) {
        const CommandNeed *need = commandNeed(c.command);
        ASSERT_NE(need, nullptr) << c.command;
        if (need->gate != CommandNeed::Gate::right)
            continue;
        // Counts the rows that were really tested, for the check after the loop.
        ++writes;
        tavlin::testing::RecordingHost host;
        host.signedIn = allBut(need->right);
        // Starts capturing before the call, so that the console line naming the refused command is
        // caught.
        tavlin::testing::ConsoleCapture console;
        bool heardData = false;
        c.call(host.server, replyTo(host, kNoReplyText, [&](const CommandReply &) { heardData = true; }));
        // An alert opened inside the call would interrupt the caller halfway, so at this point
        // there must be none.
        EXPECT_TRUE(host.alerts.isEmpty()) << c.command << ": refused from inside the call";
        QCoreApplication::processEvents();
        EXPECT_TRUE(host.server.sent.empty()) << c.command;
        // The handler meant for data stays silent on a refusal; the reply road deals with it
        // alone.
        EXPECT_FALSE(heardData) << c.command;
        // Compares the whole list, so a second alert or a general no-reply text would fail too.
        EXPECT_EQ(host.alerts, QStringList{missingRightText(need->right)}) << c.command;
        EXPECT_TRUE(host.notices.isEmpty()) << c.command;
        EXPECT_TRUE(console.all().contains(QLatin1String(c.command))) << c.command;

        // The same member with the right sends it.
        host.signedIn = StaffRights{true, true, true, true};
        c.call(host.server, {});
        // The same recorder is used for both tries, so a count of 1 also confirms that the refused
        // try left nothing behind.
        EXPECT_EQ(host.server.count(QString::fromLatin1(c.command)), 1) << c.command;
    }
    // Without this, the test would pass with nothing checked if no row were behind a right.
    EXPECT_GT(writes, 0);
}

// Commands that are never blocked must go out for a member with no rights, and their entry must
// carry a reason for the exception.
TEST_F(ServerCommandsTest, CompensationsGoOutWithoutAnyRightAndSayWhy)
{
    for (const auto &c : allCommands()) {
        const CommandNeed *need = commandNeed(c.command);
        ASSERT_NE(need, nullptr) << c.command;
        if (need->gate != CommandNeed::Gate::neverBlocked)
            continue;
        EXPECT_NE(need->why, nullptr) << c.command;
        tavlin::testing::RecordingHost host;
        host.signedIn = StaffRights{};
        c.call(host.server, {});
        EXPECT_EQ(host.server.count(QString::fromLatin1(c.command)), 1) << c.command;
    }
    // The loop above picks its rows by their gate, so a command whose gate was changed would
    // simply be skipped. Naming these four makes such a change fail.
    for (const char *money : {"QVRPAYMREG", "QVRPAYMCNCL", "WEBPAYMCNCL", "PAYCARD"})
        EXPECT_EQ(commandNeed(money)->gate, CommandNeed::Gate::neverBlocked) << money;
}

// The window's close waits for every write's reply: until it is in, nobody knows what the
// server stored. That holds with or without a callback (the automatic hand-over sends
// DRCALLEXPORT and EXPLOGREGEND with none) and whether its receiver still lives: the request
// is out either way. Reads decide nothing (the board's refresh, a call opened), whatever
// right they need.
TEST_F(ServerCommandsTest, EveryWriteIsCountedInFlightUntilItEndsAndNoReadIs)
{
    // Kept by hand: a command not listed here is expected to count as a write, so a new read must
    // be added.
    const std::set<std::string> reads{
        "SIGNIN",     "CALLLISTGET", "DRCALLGET",    "DRVLISTMLT",      "FEECALDAT",
        "AUTOCALLCHK", "AUTOCALLLISTGET", "AUTOCALLGET", "UNUSEPAYMLISTGET", "QVRPAYMGET",
        "PAYMCMPSTATE", "WEBPAYMGET", "APPPAYMRES",  "EMAILGET",        "SELLERGET",
        "CARDPAYHIST", "CALLHIST",   "CALLBYPHONELIST", "CUSTGET",      "CUSTSRCH",
        "CUSTMILHIST", "PRVMEMOGET", "DRVLIST",      "STAFFLIST",       "NOTILISTGET",
        "SUGGLISTGET", "APPSVCCNFGET", "MSGCNFGET",  "PAYMCNFGET",      "PRCCNFGET",
        "MILCNFGET"};
    // The three ways a caller can listen. The expected count in flight is the same for all of
    // them; only the number of answers heard differs.
    enum class Heard { callback, none, receiverGone };
    for (const Heard heard : {Heard::callback, Heard::none, Heard::receiverGone}) {
        SCOPED_TRACE(heard == Heard::callback ? "with a callback"
                     : heard == Heard::none   ? "with an empty callback"
                                              : "its receiver gone before the send");
        for (const auto &c : allCommands()) {
            SCOPED_TRACE(c.command);
            const bool writes = !reads.contains(c.command);
            RecordingServer commands;
            int answers = 0;
            ReplyCallback callback;
            if (heard == Heard::callback) {
                callback = [&](ReplyBytes) { ++answers; };
            } else if (heard == Heard::receiverGone) {
                // The object is destroyed at the end of this block, before the command is issued,
                // so the callback already points at a dead receiver when the request goes out.
                auto gone = std::make_unique<QObject>();
                callback = {gone.get(), [&](ReplyBytes) { ++answers; }};
            }
            c.call(commands, std::move(callback));
            ASSERT_EQ(commands.sent.size(), 1u);
            // Checked while the request is still unanswered: 1 for a write such as DRVREM, 0 for a
            // read such as DRVLIST.
            EXPECT_EQ(outcomeRequestsInFlight(), writes ? 1 : 0);
            // Ends the request with no reply at all, which must close the count just as a real
            // answer would.
            commands.answer(commands.sent.front(), std::nullopt);
            EXPECT_EQ(answers, heard == Heard::callback ? 1 : 0);
            EXPECT_EQ(outcomeRequestsInFlight(), 0) << "the copy the server keeps counts no more";
        }
    }
}

// However the request ends, it is counted once, and no more after; a receiver gone meanwhile
// hears nothing, but a write is still out, while a read that tells a write's outcome (a
// look-up) counts no more: nobody is left to tell. Its answer is heard with the count already
// ended: the alert a failure opens must not keep the window from closing.
TEST_F(ServerCommandsTest, ARequestInFlightEndsWhateverItsRoad)
{
    // The two kinds of request that are counted. They differ in what happens once their receiver
    // is gone, so each carries its own expected count for that moment.
    const struct
    {
        const char *kind;
        const char *command;
        std::function<void(RecordingServer &, ReplyCallback)> send;
        // The write stays at 1, because the server may still store it. The look-up falls to 0.
        int countedOnceGone;
    } kinds[] = {
        {"a write", "DRVREM", [](RecordingServer &commands, ReplyCallback callback) {
             commands.removeDriver(5, std::move(callback));
         }, 1},
        {"a read telling an outcome", "CALLLISTGET", [](RecordingServer &commands, ReplyCallback callback) {
             // A plain CALLLISTGET is not counted, as the test above shows; awaitingOutcome is
             // what makes this one count.
             commands.getCallList(QStringLiteral("11"), QStringLiteral("2026-12-15"), QStringLiteral("2026-12-15"),
                                  QStringLiteral("0"), awaitingOutcome(std::move(callback)));
         }, 0},
    };
    enum class End { answered, noReply, dropped };
    const struct
    {
        const char *road;
        bool receiverGone;
        End end;
        int answers;
    } roads[] = {
        {"answered", false, End::answered, 1},
        {"no reply", false, End::noReply, 1},
        {"dropped unanswered", false, End::dropped, 0},
        {"its receiver gone, then answered", true, End::answered, 0},
        {"its receiver gone, then dropped", true, End::dropped, 0},
    };
    for (const auto &kind : kinds) {
        const QString command = QString::fromLatin1(kind.command);
        for (const auto &road : roads) {
            SCOPED_TRACE(std::string(kind.kind) + ", " + road.road);
            // Held in an optional so that the dropped road can destroy the server while its
            // request is still unanswered.
            std::optional<RecordingServer> commands(std::in_place);
            auto receiver = std::make_unique<QObject>();
            int answers = 0;
            // Takes the count as seen from inside the callback, which shows whether the request
            // had already ended when its answer was heard.
            std::vector<int> countedWhileHeard;
            kind.send(*commands, {receiver.get(), [&](ReplyBytes) {
                                      ++answers;
                                      countedWhileHeard.push_back(outcomeRequestsInFlight());
                                  }});
            // Both kinds start out counted, so the later zeros show an end and not a request that
            // never counted.
            ASSERT_EQ(outcomeRequestsInFlight(), 1);
            if (road.receiverGone) {
                // Destroys the receiver while the request is out, unlike the test above, where it
                // is gone before the send.
                receiver.reset();
                EXPECT_EQ(outcomeRequestsInFlight(), kind.countedOnceGone) << "nobody hears it";
            }
            if (road.end == End::answered)
                commands->answer(command, R"({"result":1})");
            else if (road.end == End::noReply)
                commands->answer(command, std::nullopt);
            else
                commands.reset();
            EXPECT_EQ(outcomeRequestsInFlight(), 0);
            EXPECT_EQ(answers, road.answers);
            // Expects one zero for each answer: {0} when the callback ran once, an empty list when
            // it never ran.
            EXPECT_EQ(countedWhileHeard, std::vector<int>(std::size_t(road.answers), 0));
            // After a drop there is no server left to ask. Otherwise a request still open is ended
            // here as well, and the count must stay at 0 and not fall below it.
            if (commands && !commands->sent.front().answered) {
                commands->answer(command, std::nullopt);
                EXPECT_EQ(outcomeRequestsInFlight(), 0);
            }
        }
    }
    // Refused before it goes (the right is missing): nothing is out.
    RecordingServer commands;
    // Changes a copy and then swaps the pointer, so the member object the fixture made stays as it
    // was.
    auto clerk = std::make_shared<Staff>(*DataHome::signedInStaff.value());
    clerk->manCall = false;
    DataHome::signedInStaff = clerk;
    int answers = 0;
    // Sent once with a callback and once without. Both are refused, but only the first has anyone
    // to tell, hence the single answer below.
    commands.cancelDrCall(11, 0, [&](ReplyBytes) { ++answers; });
    commands.cancelDrCall(11, 0, {});
    // Checked before events are processed, so a refused write is not counted even while its answer
    // is still waiting to be delivered.
    EXPECT_EQ(outcomeRequestsInFlight(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(answers, 1);
    EXPECT_TRUE(commands.sent.empty());
}

// The fixture's member holds every right, so it is the missing payment that stops the call. The
// caller is still told, once and with an empty reply, when events are processed, so a screen
// waiting for the answer is not left hanging.
TEST_F(ServerCommandsTest, CallWithoutPaymentIsNotSent)
{
    RecordingServer commands;
    int answers = 0;
    commands.registerDrCall(DrCall(), [&](ReplyBytes reply) {
        ++answers;
        EXPECT_FALSE(reply);
    });
    QCoreApplication::processEvents();
    EXPECT_TRUE(commands.sent.empty());
    EXPECT_EQ(answers, 1);
}

} // namespace
