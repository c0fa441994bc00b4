/*
 * Turns what the desk asks of the app server into named commands, each with a JSON "data" map. A
 * command method fills a Body, by itself or through sendAsMember() or sendCall(), and hands it to
 * send(), the gate where the command's declared right, the sender's rights and the field key are
 * checked in that order. What fails a check does not go out; its caller is answered later through
 * the event loop, with a refusal text for a missing right and std::nullopt otherwise. Writes are
 * counted as in flight only after they have passed the gate.
 */
#include "core/net/server_commands.h"

#include <QCoreApplication>
#include <QDebug>

#include "core/net/command_rights.h"
#include "core/net/outcome_requests.h"
#include "core/home/data_home.h"
#include "core/screen_base/named_timers.h"
#include "core/screen_base/signed_in.h"
#include "records/settings/app_service_conf.h"
#include "records/call/dr_call.h"
#include "records/settings/fee_conf.h"
#include "records/settings/message_conf.h"
#include "records/settings/mileage_conf.h"
#include "records/people/notice.h"
#include "records/payment/payment_method_conf.h"
#include "records/payment/payment_result.h"
#include "records/people/staff.h"

namespace tavlin {

using json::JsonOut;

namespace {

// Answers the caller as the server answers a refused command, with `text` for the alert.
ReplyCallback refusal(const QString &text, ReplyCallback callback)
{
    // The shape a caller already reads from the server: a negative result with the message to
    // show.
    const JsonOut reply{{"result", -1}, {"message", text.toStdString()}};
    // `callback` is copied, not moved, because its receiver is still read below. The reply handed
    // to this lambda is ignored: answerNotSent() calls it with std::nullopt, and the caller still
    // receives the JSON text.
    auto answer = [callback, bytes = QByteArray::fromStdString(json::dump(reply))](ReplyBytes) {
        callback(bytes);
    };
    // The wrapper keeps the receiver of the callback it wraps. Without it answerNotSent() would
    // post to the application, and the answer could arrive after the receiver is gone.
    return callback.hasReceiver() ? ReplyCallback(callback.receiver(), std::move(answer))
                                  : ReplyCallback(std::move(answer));
}

} // namespace

// The ids of the signed-in member, handed by sendAsMember() to the function that fills a body.
struct ServerCommands::Member
{
    int idstaff;
    // Used by checkAutoExportAuth() alone; the other commands that carry "idbranch" take it from
    // their caller.
    int idbranch;
};

// One command's "data" map; keys stay in the order they are added.
class ServerCommands::Body final
{
public:
    // The overload decides the JSON type: 5 goes out as a number, QString("5") as a string. Adding
    // a key a second time replaces its value.
    Body &add(const char *key, int value)
    {
        m_data[key] = value;
        return *this;
    }
    Body &add(const char *key, const QString &value)
    {
        // Sent as UTF-8. A null QString becomes "", so the key is present in the command even when
        // the caller had no text.
        m_data[key] = value.toStdString();
        return *this;
    }
    Body &add(const char *key, JsonOut record)
    {
        m_data[key] = std::move(record);
        return *this;
    }
    // The server reads every bool of a command as 1 or 0.
    Body &addFlag(const char *key, bool value) { return add(key, value ? 1 : 0); }
    // Without a valid key the body is marked unsendable: a blank field would overwrite
    // what the server holds.
    Body &addEncrypted(const char *key, const QString &plain)
    {
        // Once set, the mark stays, whatever fields follow. The encoded value is added even so;
        // send() drops the whole body before it could leave.
        m_keyMissing = m_keyMissing || !DataHome::fieldKeyValid();
        return add(key, DataHome::encode(plain));
    }
    bool keyMissing() const { return m_keyMissing; }
    // The envelope around the fields: a body with only idbranch 3 becomes {"data":{"idbranch":3}}.
    JsonOut wrapped() const { return JsonOut{{"data", m_data}}; }

private:
    // Starts as an object, so a body without fields still wraps as an empty map and not as null.
    JsonOut m_data = JsonOut::object();
    bool m_keyMissing = false;
};

// The order of the checks decides what the caller hears. A member who lacks the right gets that
// refusal even if the field key is missing too. `callback` is moved on exactly one path, so each
// path must return right after passing it on.
void ServerCommands::send(bool showProgress, const char *command, Body &body,
                          ReplyCallback callback)
{
    const CommandNeed *need = commandNeed(command);
    // A new command has to be declared for commandNeed() as well; until then it stops here,
    // whoever is signed in.
    if (!need) {
        notSent(command, "no right is declared for it", std::move(callback));
        return;
    }
    // Read once, at the moment of sending, so that both tests below judge the same state of the
    // sign-in.
    const std::optional<StaffRights> rights = senderRights();
    // Asked even when there are no rights at all: sign-in itself comes through here before anybody
    // is signed in, and has to be able to pass.
    if (!mayCommand(*need, rights)) {
        // Nobody signed in is answered with std::nullopt; only a known member who lacks the right
        // gets a text that names it.
        if (!rights) {
            notSent(command, "nobody is signed in", std::move(callback));
            return;
        }
        const QString text = missingRightText(need->right);
        qWarning().noquote() << command << "refused:" << text;
        // Nothing goes out; the reply road reads this like the server's own refusal, later.
        answerNotSent(refusal(text, std::move(callback)));
        return;
    }
    if (body.keyMissing()) {
        notSent(command,
                "no valid field-encryption key is configured (security/field_key, 32 bytes)",
                std::move(callback));
        return;
    }
    // Counting starts only here, so a command refused above does not hold up the closing of the
    // window. A read is passed on uncounted; if its reply tells a write's outcome, its callback
    // must already have gone through awaitingOutcome().
    requestToServer(showProgress, QString::fromLatin1(command), body.wrapped(),
                    need->writes ? writeInFlight(std::move(callback)) : std::move(callback));
}

// The reason goes to the log only; the caller sees std::nullopt. `why` is a std::string so that
// the error of a record's toJson() can be passed straight in.
void ServerCommands::notSent(const char *command, const std::string &why, ReplyCallback callback)
{
    qWarning("%s not sent: %s", command, why.c_str());
    answerNotSent(std::move(callback));
}

// Sends nothing: the path is logged, the body is ignored, and the caller gets result -1 with a
// general error text.
void ServerCommands::requestToQvrServer(const QString &path, const json::JsonOut &,
                                        Callback<QvrResult> callback)
{
    qWarning().noquote() << "no gateway link for" << path;
    // The same choice of context as in answerNotSent(): the receiver if one was named, else the
    // application.
    QObject *context = callback.hasReceiver() ? callback.receiver() : QCoreApplication::instance();
    if (!context)
        return;
    runAfter(context, 0, [callback = std::move(callback)] { callback(QvrResult{-1, QStringLiteral("미정의 오류")}); });
}

// Answers a command that did not go out. The answer is posted rather than given inside the call,
// so the caller's code after the request runs first, as it does with a reply from the network.
void ServerCommands::answerNotSent(ReplyCallback callback)
{
    if (!callback)
        return;
    // Posted to the receiver, so the answer dies with it; without one, to the application.
    QObject *context = callback.hasReceiver() ? callback.receiver() : QCoreApplication::instance();
    // A named receiver that is already null, or no application object, means there is nobody to
    // post to; the answer is then dropped.
    if (!context)
        return;
    // For a callback built by refusal() this std::nullopt is only the trigger; the wrapper
    // replaces it with the refusal's JSON.
    runAfter(context, 0, [callback = std::move(callback)] { callback(std::nullopt); });
}

// Shared by registering and modifying a call, which differ only in the command name.
void ServerCommands::sendCall(const char *command, const DrCall &drcall, ReplyCallback callback)
{
    auto record = drcall.toJson();
    // A call record can fail to turn into JSON. That is found before send() looks at any rights,
    // so the caller gets std::nullopt and the log gets the record's own error.
    if (!record) {
        notSent(command, record.error(), std::move(callback));
        return;
    }
    Body body;
    body.add("drcall", std::move(record).value());
    send(true, command, body, std::move(callback));
}

// Looked up anew for each command, so the first one after a sign-in already goes out under the new
// member.
const SignedIn &ServerCommands::sender() const
{
    return DataHome::signedIn();
}

std::optional<StaffRights> ServerCommands::senderRights() const
{
    return sender().rights();
}

// For commands that name the signed-in member. `fill` runs before this method returns, which is
// what lets the callers' lambdas capture their arguments by reference; putting it off would leave
// those references dangling.
void ServerCommands::sendAsMember(bool showProgress, const char *command, ReplyCallback callback,
                                  const std::function<void(Body &, const Member &)> &fill)
{
    // Tested before the body is filled, because the ids come from this record. It does not replace
    // the check of rights, which send() still makes.
    const auto &staff = sender().staff;
    if (!staff) {
        notSent(command, "nobody is signed in", std::move(callback));
        return;
    }
    Body body;
    fill(body, Member{staff->idstaff, staff->idbranch});
    send(showProgress, command, body, std::move(callback));
}

// ---- Sign-in, calls and hand-over

void ServerCommands::loginStaff(const QString &loginId, const QString &pwd, ReplyCallback callback)
{
    // Goes to send() directly, as sendAsMember() would stop it for want of a signed-in member. The
    // password is an encrypted field, so without a valid key the sign-in ends here and the server
    // is not asked.
    Body body;
    body.add("loginId", loginId).addEncrypted("pwd", pwd);
    send(true, "SIGNIN", body, std::move(callback));
}

void ServerCommands::getCallList(const QString &branch, const QString &dateBegin,
                                 const QString &dateEnd, const QString &state,
                                 ReplyCallback callback)
{
    // The dates and the state are passed on as the text the caller gives, without being parsed or
    // checked. No progress is asked for.
    Body body;
    body.add("branch", branch)
        .add("dateBegin", dateBegin)
        .add("dateEnd", dateEnd)
        .add("state", state);
    send(false, "CALLLISTGET", body, std::move(callback));
}

void ServerCommands::getDrCallInfo(int iddrcall, ReplyCallback callback)
{
    // The member asking goes along with the call's id. getDrCallInfoForAutoExport() sends the same
    // fields under another command and without progress.
    sendAsMember(true, "DRCALLGET", std::move(callback), [&](Body &b, const Member &me) {
        b.add("idstaff", me.idstaff).add("iddrcall", iddrcall);
    });
}

void ServerCommands::registerDrCall(const DrCall &drcall, ReplyCallback callback)
{
    sendCall("DRCALLREG", drcall, std::move(callback));
}

void ServerCommands::modifyDrCall(const DrCall &drcall, ReplyCallback callback)
{
    sendCall("DRCALLMOD", drcall, std::move(callback));
}

// This method, the next two and doneDrCall() send the same two ids. No target state is in the
// body; the command name alone tells the server which change is meant.
void ServerCommands::toNormalStateDrCall(int iddrcall, ReplyCallback callback)
{
    sendAsMember(true, "DRCALLTONRML", std::move(callback), [&](Body &b, const Member &me) {
        b.add("idstaff", me.idstaff).add("iddrcall", iddrcall);
    });
}

void ServerCommands::toWaitStateDrCall(int iddrcall, ReplyCallback callback)
{
    sendAsMember(true, "DRCALLTOWAIT", std::move(callback), [&](Body &b, const Member &me) {
        b.add("idstaff", me.idstaff).add("iddrcall", iddrcall);
    });
}

void ServerCommands::toInquiryStateDrCall(int iddrcall, ReplyCallback callback)
{
    sendAsMember(true, "DRCALLTOINQR", std::move(callback), [&](Body &b, const Member &me) {
        b.add("idstaff", me.idstaff).add("iddrcall", iddrcall);
    });
}

void ServerCommands::doneDrCall(int iddrcall, ReplyCallback callback)
{
    sendAsMember(true, "DRCALLDONE", std::move(callback), [&](Body &b, const Member &me) {
        b.add("idstaff", me.idstaff).add("iddrcall", iddrcall);
    });
}

// Whether progress is shown is left to the caller, unlike in the state changes above.
void ServerCommands::exportDrCall(bool showProgress, int iddrcall, ReplyCallback callback)
{
    sendAsMember(showProgress, "DRCALLEXPORT", std::move(callback), [&](Body &b, const Member &me) {
        b.add("idstaff", me.idstaff).add("iddrcall", iddrcall);
    });
}

// Names the driver by id; baechaDrCallExternal() sends a name and a phone number instead.
void ServerCommands::baechaDrCall(int iddrcall, int iddriver, ReplyCallback callback)
{
    sendAsMember(true, "DRCALLBAECHA", std::move(callback), [&](Body &b, const Member &me) {
        b.add("idstaff", me.idstaff).add("iddrcall", iddrcall).add("iddriver", iddriver);
    });
}

void ServerCommands::cancelBaechDrCall(int iddrcall, ReplyCallback callback)
{
    sendAsMember(true, "DRCALLBAECHACNCL", std::move(callback), [&](Body &b, const Member &me) {
        b.add("idstaff", me.idstaff).add("iddrcall", iddrcall);
    });
}

void ServerCommands::baechaDrCallExternal(int iddrcall, const QString &name, const QString &telno,
                                          ReplyCallback callback)
{
    sendAsMember(true, "CALLBAECHAEXT", std::move(callback), [&](Body &b, const Member &me) {
        b.add("idstaff", me.idstaff).add("iddrcall", iddrcall).add("name", name);
        // Because of this field the command needs a valid encryption key, which baechaDrCall()
        // does not.
        b.addEncrypted("telno", telno);
    });
}

// Sends the same fields as refundDrCall(), so the command name is the only difference. The payment
// id is passed on as given, 0 included.
void ServerCommands::cancelDrCall(int iddrcall, int idpaymentresult, ReplyCallback callback)
{
    sendAsMember(true, "DRCALLCANCEL", std::move(callback), [&](Body &b, const Member &me) {
        b.add("idstaff", me.idstaff)
            .add("iddrcall", iddrcall)
            .add("idpaymentresult", idpaymentresult);
    });
}

void ServerCommands::refundDrCall(int iddrcall, int idpaymentresult, ReplyCallback callback)
{
    sendAsMember(true, "DRCALLREFUND", std::move(callback), [&](Body &b, const Member &me) {
        b.add("idstaff", me.idstaff)
            .add("iddrcall", iddrcall)
            .add("idpaymentresult", idpaymentresult);
    });
}

// The arguments take the customer before the call; the server wants the call first.
void ServerCommands::registerCallByCopy(int idbranch, int idcustomer, int iddrcall, int fee,
                                        int callType, ReplyCallback callback)
{
    // With idcustomer 50 and iddrcall 70 the body carries "iddrcall":70 first and "idcustomer":50
    // after it. Both are plain ints, so the compiler would not notice them swapped.
    sendAsMember(true, "CALLCPYREG", std::move(callback), [&](Body &b, const Member &me) {
        b.add("idstaff", me.idstaff).add("idbranch", idbranch).add("iddrcall", iddrcall);
        // The state is fixed here and not open to the caller.
        b.add("idcustomer", idcustomer).add("state", 8).add("fee", fee).add("call_type", callType);
    });
}

void ServerCommands::getDriverListMutiple(const QString &branches, ReplyCallback callback)
{
    // Several branches travel in one string under "branches", where getDriverList() sends a single
    // number under "idbranch".
    Body body;
    body.add("branches", branches);
    send(true, "DRVLISTMLT", body, std::move(callback));
}

void ServerCommands::getFeeCalcData(bool showProgress, int idbranch, ReplyCallback callback)
{
    Body body;
    body.add("idbranch", idbranch);
    send(showProgress, "FEECALDAT", body, std::move(callback));
}

// Opens an export's log entry; registExportLogEnd() later closes one by its idexportlog. Both run
// without progress.
void ServerCommands::registExportLogBegin(int iddrcall, int programType, bool exclusive,
                                          ReplyCallback callback)
{
    sendAsMember(false, "EXPLOGREGBEG", std::move(callback), [&](Body &b, const Member &me) {
        b.add("idstaff", me.idstaff).add("iddrcall", iddrcall).add("programType", programType);
        // Sent as a number: true goes out as "exclusive":1, false as "exclusive":0.
        b.addFlag("exclusive", exclusive);
    });
}

void ServerCommands::registExportLogEnd(int idexportlog, int result, const QString &errMsg,
                                        const QString &debugData, const QString &data,
                                        ReplyCallback callback)
{
    // The entry is named by idexportlog alone and no member is added, so this goes through send()
    // directly. The sender's rights are still checked there.
    Body body;
    body.add("idexportlog", idexportlog).add("result", result).add("errMsg", errMsg);
    body.add("debugData", debugData).add("data", data);
    send(false, "EXPLOGREGEND", body, std::move(callback));
}

// An import is logged by one command, with the member, the result and the texts together, where an
// export takes a begin and an end.
void ServerCommands::registerImportLog(int programType, int result, const QString &errMsg,
                                       const QString &debugData, const QString &data,
                                       ReplyCallback callback)
{
    sendAsMember(false, "IMPLOGREG", std::move(callback), [&](Body &b, const Member &me) {
        b.add("idstaff", me.idstaff).add("programType", programType).add("result", result);
        b.add("errMsg", errMsg).add("debugData", debugData).add("data", data);
    });
}

// The branch is the signed-in member's own, so the caller cannot ask about another one. No
// "idstaff" is sent.
void ServerCommands::checkAutoExportAuth(ReplyCallback callback)
{
    sendAsMember(false, "AUTOCALLCHK", std::move(callback),
                 [&](Body &b, const Member &me) { b.add("idbranch", me.idbranch); });
}

void ServerCommands::getAutoExportCall(const QString &branch, int dateBegin, int dateEnd,
                                       ReplyCallback callback)
{
    // "dateBegin" and "dateEnd" go out as JSON numbers here, but as strings under the same keys in
    // getCallList(); the two forms are not interchangeable.
    Body body;
    body.add("branch", branch).add("dateBegin", dateBegin).add("dateEnd", dateEnd);
    send(false, "AUTOCALLLISTGET", body, std::move(callback));
}

void ServerCommands::getDrCallInfoForAutoExport(int iddrcall, ReplyCallback callback)
{
    sendAsMember(false, "AUTOCALLGET", std::move(callback), [&](Body &b, const Member &me) {
        b.add("idstaff", me.idstaff).add("iddrcall", iddrcall);
    });
}

void ServerCommands::getUnusedCardPaymentItems(const QString &branch, ReplyCallback callback)
{
    Body body;
    body.add("branch", branch);
    send(false, "UNUSEPAYMLISTGET", body, std::move(callback));
}

// ---- Payments, customers and messages

void ServerCommands::registerCardPayment(int idpayment, int card, int idpaymentresult,
                                         ReplyCallback callback)
{
    // Three ints in a row: the order of the arguments matters, as the compiler accepts them in any
    // order. The same holds for the other methods that take several ids.
    Body body;
    body.add("idpayment", idpayment).add("card", card).add("idpaymentresult", idpaymentresult);
    send(true, "PAYCARD", body, std::move(callback));
}

void ServerCommands::getPaymentResult(int idpaymentresult, ReplyCallback callback)
{
    Body body;
    body.add("idpaymentresult", idpaymentresult);
    send(true, "QVRPAYMGET", body, std::move(callback));
}

void ServerCommands::registerQvrCardCancelPayment(int idpaymentresult, ReplyCallback callback)
{
    Body body;
    body.add("idpaymentresult", idpaymentresult);
    send(true, "QVRPAYMCNCL", body, std::move(callback));
}

void ServerCommands::registerQvrCardPaymentResult(int idbranch, int idcustomer,
                                                  const PaymentResult &result,
                                                  ReplyCallback callback)
{
    // The gateway's result is sent whole as a nested record. Its toJson() gives the JSON directly,
    // so there is no failure to handle here, unlike in sendCall().
    Body body;
    body.add("idbranch", idbranch).add("idcustomer", idcustomer).add("result", result.toJson());
    send(true, "QVRPAYMREG", body, std::move(callback));
}

void ServerCommands::getPaymentCompanyState(int idpaymcomp, ReplyCallback callback)
{
    Body body;
    body.add("idpaymcomp", idpaymcomp);
    send(false, "PAYMCMPSTATE", body, std::move(callback));
}

void ServerCommands::registerWebPayment(int idbranch, int idcustomer, int idpayment, int callType,
                                        int amount, int vat, ReplyCallback callback)
{
    // Amount and tax go out as two separate fields, just as given; nothing is added up or checked
    // against the other.
    Body body;
    body.add("idbranch", idbranch).add("idcustomer", idcustomer).add("idpayment", idpayment);
    body.add("call_type", callType).add("amount", amount).add("vat", vat);
    send(true, "WEBPAYMREG", body, std::move(callback));
}

void ServerCommands::getWebPaymentInfo(int idpaymweb, ReplyCallback callback)
{
    Body body;
    body.add("idpaymweb", idpaymweb);
    send(true, "WEBPAYMGET", body, std::move(callback));
}

void ServerCommands::cancelWebPayment(int idpaymweb, int idpayment, ReplyCallback callback)
{
    // Takes the web payment's id and the payment's id, both of which have to be at hand; neither
    // is derived from the other here.
    Body body;
    body.add("idpaymweb", idpaymweb).add("idpayment", idpayment);
    send(true, "WEBPAYMCNCL", body, std::move(callback));
}

void ServerCommands::getAppPaymentResult(int idpaymcomp, const QString &paymKey,
                                         ReplyCallback callback)
{
    Body body;
    body.add("idpaymcomp", idpaymcomp).add("paymKey", paymKey);
    send(true, "APPPAYMRES", body, std::move(callback));
}

void ServerCommands::sendSms(int idbranch, const QString &telno, const QString &msg,
                             ReplyCallback callback)
{
    // The text is sent as one message, whatever its length; it is neither measured nor split here.
    Body body;
    body.add("idbranch", idbranch).add("telno", telno).add("msg", msg);
    send(true, "SMSSEND", body, std::move(callback));
}

void ServerCommands::sendEmail(const QString &email, const QString &subject, const QString &text,
                               ReplyCallback callback)
{
    Body body;
    // The parameter `text` travels under the key "body", which has nothing to do with the Body
    // object it is added to.
    body.add("email", email).add("subject", subject).add("body", text);
    send(true, "EMAILSEND", body, std::move(callback));
}

void ServerCommands::getCustomerEmail(int idcustomer, ReplyCallback callback)
{
    Body body;
    body.add("idcustomer", idcustomer);
    send(true, "EMAILGET", body, std::move(callback));
}

void ServerCommands::updateCustomerEmail(int idcustomer, const QString &email,
                                         ReplyCallback callback)
{
    // An empty address is sent as "" and not left out. No progress is asked for, while
    // getCustomerEmail() does ask for it.
    Body body;
    body.add("idcustomer", idcustomer).add("email", email);
    send(false, "EMAILSET", body, std::move(callback));
}

void ServerCommands::getSellerInfo(const QString &sellerNo, ReplyCallback callback)
{
    Body body;
    body.add("seller_no", sellerNo);
    send(false, "SELLERGET", body, std::move(callback));
}

void ServerCommands::getCardPaymentHistoryList(int idcustomer, ReplyCallback callback)
{
    Body body;
    body.add("idcustomer", idcustomer);
    send(true, "CARDPAYHIST", body, std::move(callback));
}

void ServerCommands::getCallHistoryList(int idcustomer, ReplyCallback callback)
{
    Body body;
    body.add("idcustomer", idcustomer);
    send(true, "CALLHIST", body, std::move(callback));
}

void ServerCommands::getCallByPhoneCustomerList(int idbranch, ReplyCallback callback)
{
    Body body;
    body.add("idbranch", idbranch);
    send(false, "CALLBYPHONELIST", body, std::move(callback));
}

void ServerCommands::getCustomerInfo(int idbranch, const QString &cid, ReplyCallback callback)
{
    Body body;
    // The value searched by is itself encrypted, so this read, too, is not sent without a valid
    // key.
    body.add("idbranch", idbranch).addEncrypted("cid", cid);
    send(false, "CUSTGET", body, std::move(callback));
}

void ServerCommands::searchCustomer(int idbranch, const QString &keyword, ReplyCallback callback)
{
    Body body;
    body.add("idbranch", idbranch).add("keyword", keyword);
    send(true, "CUSTSRCH", body, std::move(callback));
}

void ServerCommands::updateCustomer(int idcustomer, const QString &name, const QString &privateNote,
                                    const QString &email, ReplyCallback callback)
{
    // The name, the note and the e-mail go out together each time, and a blank one is sent as
    // blank. A caller that changes one of them has to pass the others with their present values.
    sendAsMember(true, "CUSTCHG", std::move(callback), [&](Body &b, const Member &me) {
        b.add("idstaff", me.idstaff).add("idcustomer", idcustomer).add("name", name);
        b.addEncrypted("private_note", privateNote).add("email", email);
    });
}

void ServerCommands::sendMessageByFcm(int idcustomer, const QString &title, const QString &content,
                                      ReplyCallback callback)
{
    // Goes to one customer; sendBrodcastMessageByFcm() sends the same title and content fields
    // with a branch in place of the customer.
    sendAsMember(true, "CUSTFCM", std::move(callback), [&](Body &b, const Member &me) {
        b.add("idstaff", me.idstaff).add("idcustomer", idcustomer).add("title", title);
        b.add("content", content);
    });
}

void ServerCommands::getMileageList(int idcustomer, ReplyCallback callback)
{
    sendAsMember(true, "CUSTMILHIST", std::move(callback), [&](Body &b, const Member &me) {
        b.add("idstaff", me.idstaff).add("idcustomer", idcustomer);
    });
}

// The amount goes out under "changes", while updateMileageBalance() sends its number under
// "balance". No sum is worked out here, and negative numbers are passed on unchecked.
void ServerCommands::addMileage(int idcustomer, int changes, ReplyCallback callback)
{
    sendAsMember(true, "CUSTMILADD", std::move(callback), [&](Body &b, const Member &me) {
        b.add("idstaff", me.idstaff).add("idcustomer", idcustomer).add("changes", changes);
    });
}

void ServerCommands::updateMileageBalance(int idcustomer, int balance, ReplyCallback callback)
{
    sendAsMember(true, "CUSTMILCHG", std::move(callback), [&](Body &b, const Member &me) {
        b.add("idstaff", me.idstaff).add("idcustomer", idcustomer).add("balance", balance);
    });
}

void ServerCommands::getCustomerPrivateMemo(int idcustomer, ReplyCallback callback)
{
    Body body;
    body.add("idcustomer", idcustomer);
    send(true, "PRVMEMOGET", body, std::move(callback));
}

void ServerCommands::updateCustomerPrivateMemo(int idcustomer, const QString &privateNote,
                                               ReplyCallback callback)
{
    Body body;
    body.add("idcustomer", idcustomer).add("private_note", privateNote);
    send(true, "PRVMEMOSET", body, std::move(callback));
}

// ---- Management and configuration

void ServerCommands::getDriverList(int idbranch, ReplyCallback callback)
{
    Body body;
    body.add("idbranch", idbranch);
    send(true, "DRVLIST", body, std::move(callback));
}

void ServerCommands::registerDriver(int idbranch, const QString &regcode, const QString &name,
                                    const QString &telno, const QString &insurName,
                                    const QString &insurNo, ReplyCallback callback)
{
    // A new driver is filed with a branch. updateDriver() names the driver instead and sends no
    // branch, so it cannot ask for a move to another one.
    sendAsMember(true, "DRVREG", std::move(callback), [&](Body &b, const Member &me) {
        b.add("idstaff", me.idstaff).add("idbranch", idbranch).add("regcode", regcode);
        b.add("name", name)
            .add("telno", telno)
            .add("insur_name", insurName)
            .add("insur_no", insurNo);
    });
}

void ServerCommands::updateDriver(int iddriver, const QString &regcode, const QString &name,
                                  const QString &telno, const QString &insurName,
                                  const QString &insurNo, ReplyCallback callback)
{
    sendAsMember(true, "DRVCHG", std::move(callback), [&](Body &b, const Member &me) {
        b.add("idstaff", me.idstaff).add("iddriver", iddriver).add("regcode", regcode);
        b.add("name", name)
            .add("telno", telno)
            .add("insur_name", insurName)
            .add("insur_no", insurNo);
    });
}

void ServerCommands::removeDriver(int iddriver, ReplyCallback callback)
{
    // Carries only the two ids, the member's and the driver's; asking the user to confirm is up to
    // the caller.
    sendAsMember(true, "DRVREM", std::move(callback), [&](Body &b, const Member &me) {
        b.add("idstaff", me.idstaff).add("iddriver", iddriver);
    });
}

void ServerCommands::getStaffList(int idbranch, ReplyCallback callback)
{
    Body body;
    body.add("idbranch", idbranch);
    send(true, "STAFFLIST", body, std::move(callback));
}

void ServerCommands::registerStaff(int idbranch, const QString &id, const QString &name,
                                   const QString &telno, const QString &pwd, bool hasStaff,
                                   bool hasStat, bool hasCall, bool hasConf, ReplyCallback callback)
{
    sendAsMember(true, "STAFFREG", std::move(callback), [&](Body &b, const Member &me) {
        b.add("idstaff", me.idstaff).add("idbranch", idbranch).add("id", id).add("name", name);
        b.add("telno", telno).addEncrypted("pwd", pwd);
        // The four rights go out as numbers: a member with only hasStaff and hasCall set is sent
        // with 1, 0, 1, 0 in the order hasStaff, hasStat, hasCall, hasConf.
        b.addFlag("hasStaff", hasStaff).addFlag("hasStat", hasStat);
        b.addFlag("hasCall", hasCall).addFlag("hasConf", hasConf);
    });
}

// Here "idstaff" is the member acted upon; the signed-in member travels as "idstaffman".
void ServerCommands::updateStaff(int idstaff, const QString &name, const QString &telno,
                                 bool hasStaff, bool hasStat, bool hasCall, bool hasConf,
                                 ReplyCallback callback)
{
    sendAsMember(true, "STAFFCHG", std::move(callback), [&](Body &b, const Member &me) {
        // When member 7 changes member 12, the body says "idstaff":12 and "idstaffman":7. Swapped,
        // the command would name the signed-in member as the one to change.
        b.add("idstaff", idstaff)
            .add("idstaffman", me.idstaff)
            .add("name", name)
            .add("telno", telno);
        // The full set of rights is sent with each change, so a caller that edits only the name
        // still has to pass the present four flags.
        b.addFlag("hasStaff", hasStaff).addFlag("hasStat", hasStat);
        b.addFlag("hasCall", hasCall).addFlag("hasConf", hasConf);
    });
}

void ServerCommands::removeStaff(int idstaff, ReplyCallback callback)
{
    sendAsMember(true, "STAFFREM", std::move(callback), [&](Body &b, const Member &me) {
        // The same two keys in the same roles as in updateStaff(): first the member to remove,
        // then the one who asks.
        b.add("idstaff", idstaff).add("idstaffman", me.idstaff);
    });
}

void ServerCommands::getNoticeList(int idbranch, ReplyCallback callback)
{
    Body body;
    body.add("idbranch", idbranch);
    send(true, "NOTILISTGET", body, std::move(callback));
}

void ServerCommands::registerNotice(int idbranch, const Notice &noti, ReplyCallback callback)
{
    // The branch is sent beside the notice, not as part of it. updateNotice() sends neither a
    // branch nor a separate id, so the record itself has to tell which notice is meant.
    sendAsMember(true, "NOTIADD", std::move(callback), [&](Body &b, const Member &me) {
        b.add("idstaff", me.idstaff).add("idbranch", idbranch).add("noti", noti.toJson());
    });
}

void ServerCommands::updateNotice(const Notice &noti, ReplyCallback callback)
{
    sendAsMember(true, "NOTICHG", std::move(callback), [&](Body &b, const Member &me) {
        b.add("idstaff", me.idstaff).add("noti", noti.toJson());
    });
}

void ServerCommands::removeNotice(int idnotice, ReplyCallback callback)
{
    // Unlike an update, a removal needs only the id, so the caller does not have to hold the whole
    // notice.
    sendAsMember(true, "NOTIDEL", std::move(callback), [&](Body &b, const Member &me) {
        b.add("idstaff", me.idstaff).add("idnotice", idnotice);
    });
}

void ServerCommands::getSuggestionList(ReplyCallback callback)
{
    // Suggestions are asked for by member and without a branch.
    sendAsMember(true, "SUGGLISTGET", std::move(callback),
                 [&](Body &b, const Member &me) { b.add("idstaff", me.idstaff); });
}

void ServerCommands::registerSuggestion(const QString &contents, ReplyCallback callback)
{
    sendAsMember(true, "SUGGADD", std::move(callback), [&](Body &b, const Member &me) {
        b.add("idstaff", me.idstaff).add("contents", contents);
    });
}

void ServerCommands::updateSuggestion(int idsuggestion, const QString &contents,
                                      ReplyCallback callback)
{
    // The contents are sent in full and not as a difference from the earlier text.
    sendAsMember(true, "SUGGCHG", std::move(callback), [&](Body &b, const Member &me) {
        b.add("idstaff", me.idstaff).add("idsuggestion", idsuggestion).add("contents", contents);
    });
}

void ServerCommands::removeSuggestion(int idsuggestion, ReplyCallback callback)
{
    sendAsMember(true, "SUGGDEL", std::move(callback), [&](Body &b, const Member &me) {
        b.add("idstaff", me.idstaff).add("idsuggestion", idsuggestion);
    });
}

void ServerCommands::updateMyInfo(const QString &name, const QString &telno, ReplyCallback callback)
{
    // There is no argument for whose data it is: the id is the signed-in member's, so this cannot
    // name another one as updateStaff() can. The phone number is encrypted, which makes a valid
    // key a condition for the name as well.
    sendAsMember(true, "MYINFOCHG", std::move(callback), [&](Body &b, const Member &me) {
        b.add("idstaff", me.idstaff).add("name", name).addEncrypted("telno", telno);
    });
}

void ServerCommands::updateMyPassword(const QString &pwd, ReplyCallback callback)
{
    // As with the sign-in, the password leaves only in encoded form; without a valid key the
    // command is dropped and the caller gets std::nullopt.
    sendAsMember(true, "MYPWDCHG", std::move(callback), [&](Body &b, const Member &me) {
        b.add("idstaff", me.idstaff).addEncrypted("pwd", pwd);
    });
}

void ServerCommands::sendBrodcastMessageByFcm(int idbranch, const QString &title,
                                              const QString &content, ReplyCallback callback)
{
    sendAsMember(true, "FCMALL", std::move(callback), [&](Body &b, const Member &me) {
        b.add("idstaff", me.idstaff).add("idbranch", idbranch).add("title", title);
        b.add("content", content);
    });
}

void ServerCommands::getAppServiceConf(int idbranch, ReplyCallback callback)
{
    // The configuration reads in this section name only the branch. Their updates go through
    // sendAsMember(), so the server is also told who made the change.
    Body body;
    body.add("idbranch", idbranch);
    send(true, "APPSVCCNFGET", body, std::move(callback));
}

void ServerCommands::updateAppServiceConf(int idbranch, const AppServiceConf &conf,
                                          ReplyCallback callback)
{
    sendAsMember(true, "APPSVCCNFCHG", std::move(callback), [&](Body &b, const Member &me) {
        // The whole record replaces single fields here: a caller that changes one setting sends
        // the others along with it. The other updates that take a conf record work the same way.
        b.add("idstaff", me.idstaff).add("idbranch", idbranch).add("conf", conf.toJson());
    });
}

// The caller chooses whether progress is shown, as with getMileageConf(); the reads of the app
// service, payment and fee settings ask for it in any case.
void ServerCommands::getMessageConf(bool showProgress, int idbranch, ReplyCallback callback)
{
    Body body;
    body.add("idbranch", idbranch);
    send(showProgress, "MSGCNFGET", body, std::move(callback));
}

void ServerCommands::updateMessageConf(int idbranch, const MessageConf &conf,
                                       ReplyCallback callback)
{
    sendAsMember(true, "MSGCNFCHG", std::move(callback), [&](Body &b, const Member &me) {
        b.add("idstaff", me.idstaff).add("idbranch", idbranch).add("conf", conf.toJson());
    });
}

void ServerCommands::getPaymentConf(int idbranch, ReplyCallback callback)
{
    Body body;
    body.add("idbranch", idbranch);
    send(true, "PAYMCNFGET", body, std::move(callback));
}

void ServerCommands::updatePaymentConf(int idbranch, const PaymentMethodConf &conf,
                                       ReplyCallback callback)
{
    // Only the record type and the command set this apart from the neighbouring updates. The body
    // does not say which kind of configuration it holds, so the command name has to match the type
    // of `conf`.
    sendAsMember(true, "PAYMCNFCHG", std::move(callback), [&](Body &b, const Member &me) {
        b.add("idstaff", me.idstaff).add("idbranch", idbranch).add("conf", conf.toJson());
    });
}

void ServerCommands::getFeeConf(int idbranch, ReplyCallback callback)
{
    Body body;
    body.add("idbranch", idbranch);
    send(true, "PRCCNFGET", body, std::move(callback));
}

void ServerCommands::updateFeeConf(int idbranch, const FeeConf &conf, ReplyCallback callback)
{
    // The branch is the caller's argument and not the member's own, so the settings of the branch
    // on screen can be sent whichever branch the member belongs to.
    sendAsMember(true, "PRCCNFCHG", std::move(callback), [&](Body &b, const Member &me) {
        b.add("idstaff", me.idstaff).add("idbranch", idbranch).add("conf", conf.toJson());
    });
}

void ServerCommands::getMileageConf(bool showProgress, int idbranch, ReplyCallback callback)
{
    Body body;
    body.add("idbranch", idbranch);
    send(showProgress, "MILCNFGET", body, std::move(callback));
}

void ServerCommands::updateMileageConf(int idbranch, const MileageConf &conf,
                                       ReplyCallback callback)
{
    sendAsMember(true, "MILCNFCHG", std::move(callback), [&](Body &b, const Member &me) {
        b.add("idstaff", me.idstaff).add("idbranch", idbranch).add("conf", conf.toJson());
    });
}

void ServerCommands::updateFunctionConf(int idbranch, bool useAutoExport, bool setFunEn,
                                        ReplyCallback callback)
{
    sendAsMember(true, "FUNCNFCHG", std::move(callback), [&](Body &b, const Member &me) {
        b.add("idstaff", me.idstaff).add("idbranch", idbranch);
        // Two single flags in place of a "conf" record. Both are sent each time as 1 or 0, so
        // switching one of them means passing the other's present value too.
        b.addFlag("use_auto_export", useAutoExport).addFlag("set_fun_en", setFunEn);
    });
}

} // namespace tavlin
