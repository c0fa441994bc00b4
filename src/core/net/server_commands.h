#pragma once

#include <functional>
#include <optional>

#include <QString>

#include "core/screen_base/callback.h"
#include "core/screen_base/command_reply.h"
#include "core/payment/qvr_result.h"
#include "records/json_rules.h"

namespace tavlin {

class SignedIn;
struct StaffRights;
struct DrCall;
struct PaymentResult;
struct Notice;
struct AppServiceConf;
struct MessageConf;
struct PaymentMethodConf;
struct FeeConf;
struct MileageConf;

// Gets the reply body of a command (UTF-8 bytes), or nothing when the server answered other
// than 200, the transport failed, or the command could not be sent (nobody signed in). It
// names its receiver (see Callback): once that is gone the answer goes nowhere. Callers
// usually pass replyTo(host, ...) (core/screen_base/reply_road.h), which reads the reply with
// readCommandReply.
using ReplyCallback = Callback<ReplyBytes>;

// One request method per server command. Each builds the command's "data" map in the
// server's key order, wraps it as {"data": ...} and hands it to requestToServer; none
// reads the reply. Every host hands out one (ScreenHost::commands()), so every screen and
// every view embedded in one sends commands the same way.
class ServerCommands
{
public:
    virtual ~ServerCommands() = default;

    // Sign-in, calls and hand-over.
    void loginStaff(const QString &loginId, const QString &pwd, ReplyCallback callback);
    void getCallList(const QString &branch, const QString &dateBegin, const QString &dateEnd,
                     const QString &state, ReplyCallback callback);
    void getDrCallInfo(int iddrcall, ReplyCallback callback);
    void registerDrCall(const DrCall &drcall, ReplyCallback callback);
    void modifyDrCall(const DrCall &drcall, ReplyCallback callback);
    void toNormalStateDrCall(int iddrcall, ReplyCallback callback);
    void toWaitStateDrCall(int iddrcall, ReplyCallback callback);
    void toInquiryStateDrCall(int iddrcall, ReplyCallback callback);
    void doneDrCall(int iddrcall, ReplyCallback callback);
    void exportDrCall(bool showProgress, int iddrcall, ReplyCallback callback);
    void baechaDrCall(int iddrcall, int iddriver, ReplyCallback callback);
    void cancelBaechDrCall(int iddrcall, ReplyCallback callback);
    void baechaDrCallExternal(int iddrcall, const QString &name, const QString &telno,
                              ReplyCallback callback);
    void cancelDrCall(int iddrcall, int idpaymentresult, ReplyCallback callback);
    void refundDrCall(int iddrcall, int idpaymentresult, ReplyCallback callback);
    void registerCallByCopy(int idbranch, int idcustomer, int iddrcall, int fee, int callType,
                            ReplyCallback callback);
    void getDriverListMutiple(const QString &branches, ReplyCallback callback);
    void getFeeCalcData(bool showProgress, int idbranch, ReplyCallback callback);
    void registExportLogBegin(int iddrcall, int programType, bool exclusive,
                              ReplyCallback callback);
    void registExportLogEnd(int idexportlog, int result, const QString &errMsg,
                            const QString &debugData, const QString &data, ReplyCallback callback);
    void registerImportLog(int programType, int result, const QString &errMsg,
                           const QString &debugData, const QString &data, ReplyCallback callback);
    void checkAutoExportAuth(ReplyCallback callback);
    void getAutoExportCall(const QString &branch, int dateBegin, int dateEnd,
                           ReplyCallback callback);
    void getDrCallInfoForAutoExport(int iddrcall, ReplyCallback callback);
    void getUnusedCardPaymentItems(const QString &branch, ReplyCallback callback);

    // Payments, customers and messages.
    void registerCardPayment(int idpayment, int card, int idpaymentresult, ReplyCallback callback);
    void getPaymentResult(int idpaymentresult, ReplyCallback callback);
    void registerQvrCardCancelPayment(int idpaymentresult, ReplyCallback callback);
    void registerQvrCardPaymentResult(int idbranch, int idcustomer, const PaymentResult &result,
                                      ReplyCallback callback);
    void getPaymentCompanyState(int idpaymcomp, ReplyCallback callback);
    void registerWebPayment(int idbranch, int idcustomer, int idpayment, int callType, int amount,
                            int vat, ReplyCallback callback);
    void getWebPaymentInfo(int idpaymweb, ReplyCallback callback);
    // The card-payment gateway: POSTs a flat JSON object to its path ("/card_auth.php", ...),
    // under the wait overlay. A sender without a gateway answers a transport failure, later.
    virtual void requestToQvrServer(const QString &path, const json::JsonOut &body,
                                    Callback<QvrResult> callback);
    void cancelWebPayment(int idpaymweb, int idpayment, ReplyCallback callback);
    void getAppPaymentResult(int idpaymcomp, const QString &paymKey, ReplyCallback callback);
    void sendSms(int idbranch, const QString &telno, const QString &msg, ReplyCallback callback);
    void sendEmail(const QString &email, const QString &subject, const QString &body,
                   ReplyCallback callback);
    void getCustomerEmail(int idcustomer, ReplyCallback callback);
    void updateCustomerEmail(int idcustomer, const QString &email, ReplyCallback callback);
    void getSellerInfo(const QString &sellerNo, ReplyCallback callback);
    void getCardPaymentHistoryList(int idcustomer, ReplyCallback callback);
    void getCallHistoryList(int idcustomer, ReplyCallback callback);
    void getCallByPhoneCustomerList(int idbranch, ReplyCallback callback);
    void getCustomerInfo(int idbranch, const QString &cid, ReplyCallback callback);
    void searchCustomer(int idbranch, const QString &keyword, ReplyCallback callback);
    void updateCustomer(int idcustomer, const QString &name, const QString &privateNote,
                        const QString &email, ReplyCallback callback);
    void sendMessageByFcm(int idcustomer, const QString &title, const QString &content,
                          ReplyCallback callback);
    void getMileageList(int idcustomer, ReplyCallback callback);
    void addMileage(int idcustomer, int changes, ReplyCallback callback);
    void updateMileageBalance(int idcustomer, int balance, ReplyCallback callback);
    void getCustomerPrivateMemo(int idcustomer, ReplyCallback callback);
    // `privateNote` arrives already encrypted by the caller and is sent unchanged.
    void updateCustomerPrivateMemo(int idcustomer, const QString &privateNote,
                                   ReplyCallback callback);

    // Management and configuration.
    void getDriverList(int idbranch, ReplyCallback callback);
    void registerDriver(int idbranch, const QString &regcode, const QString &name,
                        const QString &telno, const QString &insurName, const QString &insurNo,
                        ReplyCallback callback);
    void updateDriver(int iddriver, const QString &regcode, const QString &name,
                      const QString &telno, const QString &insurName, const QString &insurNo,
                      ReplyCallback callback);
    void removeDriver(int iddriver, ReplyCallback callback);
    void getStaffList(int idbranch, ReplyCallback callback);
    void registerStaff(int idbranch, const QString &id, const QString &name, const QString &telno,
                       const QString &pwd, bool hasStaff, bool hasStat, bool hasCall, bool hasConf,
                       ReplyCallback callback);
    void updateStaff(int idstaff, const QString &name, const QString &telno, bool hasStaff,
                     bool hasStat, bool hasCall, bool hasConf, ReplyCallback callback);
    void removeStaff(int idstaff, ReplyCallback callback);
    void getNoticeList(int idbranch, ReplyCallback callback);
    void registerNotice(int idbranch, const Notice &noti, ReplyCallback callback);
    void updateNotice(const Notice &noti, ReplyCallback callback);
    void removeNotice(int idnotice, ReplyCallback callback);
    void getSuggestionList(ReplyCallback callback);
    void registerSuggestion(const QString &contents, ReplyCallback callback);
    void updateSuggestion(int idsuggestion, const QString &contents, ReplyCallback callback);
    void removeSuggestion(int idsuggestion, ReplyCallback callback);
    void updateMyInfo(const QString &name, const QString &telno, ReplyCallback callback);
    void updateMyPassword(const QString &pwd, ReplyCallback callback);
    void sendBrodcastMessageByFcm(int idbranch, const QString &title, const QString &content,
                                  ReplyCallback callback);
    void getAppServiceConf(int idbranch, ReplyCallback callback);
    void updateAppServiceConf(int idbranch, const AppServiceConf &conf, ReplyCallback callback);
    void getMessageConf(bool showProgress, int idbranch, ReplyCallback callback);
    void updateMessageConf(int idbranch, const MessageConf &conf, ReplyCallback callback);
    void getPaymentConf(int idbranch, ReplyCallback callback);
    void updatePaymentConf(int idbranch, const PaymentMethodConf &conf, ReplyCallback callback);
    void getFeeConf(int idbranch, ReplyCallback callback);
    void updateFeeConf(int idbranch, const FeeConf &conf, ReplyCallback callback);
    void getMileageConf(bool showProgress, int idbranch, ReplyCallback callback);
    void updateMileageConf(int idbranch, const MileageConf &conf, ReplyCallback callback);
    void updateFunctionConf(int idbranch, bool useAutoExport, bool setFunEn,
                            ReplyCallback callback);

protected:
    // Posts {"data": ...} as `command`; the one place that touches the network.
    virtual void requestToServer(bool showProgress, const QString &command,
                                 const json::JsonOut &body, ReplyCallback callback) = 0;
    // Answers "no reply" for a command that was not sent: later, never from inside the
    // caller's own call, and only while the callback's receiver exists.
    virtual void answerNotSent(ReplyCallback callback);
    // Whom the commands act for: "as member" commands carry its member, and every command is
    // checked against senderRights(), by default that member's rights. The process's
    // signed-in state unless a sender acts for a host of its own.
    virtual const SignedIn &sender() const;
    virtual std::optional<StaffRights> senderRights() const;
    // Hands a request on to another sender (a child host sends through its parent's).
    static void forwardRequest(ServerCommands &to, bool showProgress, const QString &command,
                               const json::JsonOut &body, ReplyCallback callback)
    {
        to.requestToServer(showProgress, command, body, std::move(callback));
    }

private:
    class Body;
    struct Member;
    void send(bool showProgress, const char *command, Body &body, ReplyCallback callback);
    // Nothing goes out; the caller hears "no reply", as after a failed transport.
    void notSent(const char *command, const std::string &why, ReplyCallback callback);
    void sendCall(const char *command, const DrCall &drcall, ReplyCallback callback);
    // For commands that carry the signed-in member: `fill` gets that member; without one
    // nothing is sent and the callback hears nothing, later.
    void sendAsMember(bool showProgress, const char *command, ReplyCallback callback,
                      const std::function<void(Body &, const Member &)> &fill);
};

} // namespace tavlin
