#pragma once

#include "standin/standin_server.h"

#include "common/field_cipher.h"
#include "records/field_decoder.h"
#include "records/json_rules.h"
#include "records/settings/app_service_conf.h"
#include "records/people/branch.h"
#include "records/people/customer.h"
#include "records/call/dr_call.h"
#include "records/people/driver2.h"
#include "records/settings/fee_conf.h"
#include "records/settings/message_conf.h"
#include "records/settings/mileage_conf.h"
#include "records/people/mileage_hist.h"
#include "records/people/notice.h"
#include "records/payment/payment_method_conf.h"
#include "records/payment/payment_result.h"
#include "records/payment/seller.h"
#include "records/people/staff2.h"
#include "records/people/suggestion.h"

#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavlin::standin {

// The sign-in of the demo's staff member with every right. Demo settings, not secrets:
// scripts/run passes them in and prints them.
struct DemoCredentials
{
    std::string loginId = "demo";
    std::string password = "tavlin-demo";
};

// The update server of the demo: the notice, the version text of this build (or a newer one
// on request, so the update road can be seen) and, when given, an installer with its
// detached signature.
struct DemoUpdate
{
    bool newerVersion = false;
    std::string installer;
    std::string signature;
};

// The demo office behind `tavlin_standin_server --demo`: an in-memory store seeded with a
// head office, its branches and a day and a half of calls, and the handlers of every app
// command, which read and change the store under m_mutex (they run on the server's threads).
// Handlers answer bad bodies and unknown ids with a negative "result" and a Korean message.
class DemoStore final
{
public:
    explicit DemoStore(std::string fieldKey, DemoCredentials credentials = {});
    DemoStore(const DemoStore &) = delete;
    DemoStore &operator=(const DemoStore &) = delete;

    // Before install().
    void setUpdate(DemoUpdate update) { m_update = std::move(update); }
    void install(StandinServer &server);

    const DemoCredentials &credentials() const { return m_credentials; }

    // Fault switches of the demo gateway and of payment registration (tests; the demo's
    // test cards give the gateway faults by hand).
    struct GatewayFaults
    {
        bool refuseAuth = false;         // "/card_auth.php" refuses every card
        bool loseAuthAnswer = false;     // approves, then the answer never comes
        bool refuseCancel = false;       // both cancellations refuse
        bool refuseRegistration = false; // "QVRPAYMREG" answers a negative result
    };
    void setGatewayFaults(GatewayFaults faults);
    // How "DRCALLREG" takes a call that names an order of its own (the board's 재접수): as a
    // new order (false, the start), or registered again under that order's number.
    void setReRegistersInPlace(bool inPlace);
    // Registered again in place, the order keeps its state and registration time: only its
    // payment becomes the one sent.
    void setInPlaceKeepsStateAndTime(bool keeps);

    // Approvals the gateway has given while running (the seeded ones left out), cancelled or
    // still standing.
    int gatewayApprovals(bool cancelled);

    // The store's own records of money, for reconciliation checks: what the gateway
    // approved, what the server registered, and what each call holds as paid.
    struct Ledger
    {
        struct Approval
        {
            std::string orderNo;
            std::string authno;
            int amount = 0;
            bool cancelled = false;
        };
        struct Registered
        {
            PaymentResult result;
            int idbranch = 0;
            int idcustomer = 0;
            int idpayment = 0;
        };
        struct CallMoney
        {
            int iddrcall = 0;
            int state = 0;
            Payment payment;
        };
        std::vector<Approval> approvals;
        std::vector<Registered> registered;
        std::vector<CallMoney> calls; // calls with a payment
        struct WebPayment
        {
            int idpaymweb = 0;
            int state = 0;
            std::string orderNo; // its approval's, once the customer paid
        };
        std::vector<WebPayment> webPayments;
    };
    Ledger ledger();
    // The office cancels an approval on the gateway's own site (by order number); false when
    // there is no such standing approval.
    bool cancelAtGatewaySite(const std::string &orderNo);
    // The gateway loses its record of an approval (by approval number), as if it had never
    // been given there: a cancel is then answered "원거래 없음". False when there is none.
    bool forgetAtGateway(const std::string &authno);

    // Receipts: the files uploaded to the app server, and the e-mails it was asked to send.
    struct UploadedFile
    {
        std::string name;
        std::string content;
    };
    struct SentEmail
    {
        std::string email;
        std::string subject;
        std::string body;
    };
    std::vector<UploadedFile> uploads();
    std::vector<SentEmail> sentEmails();

    // The customer on the web payment page of a customer-direct payment: confirms the
    // details (state 2), pays by card on the page (state 4: the server records the payment
    // itself), pays with a pay service (state 3: the payment app approved it and the desk
    // looks it up with APPPAYMRES), or cancels (state 0). A payment is approved at the
    // gateway under the order number "WEB-<idpaymweb>". False when there is no such web
    // payment still open.
    enum class WebPageStep { confirm, payByCard, payByService, cancel };
    bool customerOnWebPage(int idpaymweb, WebPageStep step);

private:
    // One command's handler: reads the request's "data" object and answers.
    using Action = std::function<Reply(json::ObjectReader &in)>;

    struct StaffEntry
    {
        Staff2 staff;
        std::string password;
    };
    struct CallEntry
    {
        DrCall call;
        std::time_t registered = 0;
        bool exportLogged = false;
        // Programs with a hand-over log: an exclusive start is refused once per program.
        std::set<int> exportedPrograms;
    };
    struct PaymentEntry
    {
        PaymentResult result;
        int idbranch = 0;
        int idcustomer = 0;
        int idpayment = 0; // the call payment it was applied to; 0 for none
    };
    struct WebPaymentEntry
    {
        int idpaymweb = 0;
        int idbranch = 0;
        int idcustomer = 0;
        int idpayment = 0;
        int amount = 0; // before VAT
        int vat = 0;
        // 0 cancelled, 1 sent, 2 confirmed by the customer, 3 paid in the payment app,
        // 4 completed (idpaymentresult: the server's record)
        int state = 1;
        std::string controlNo; // of the gateway's approval, once paid
        std::string authNo;
        int idpaymentresult = 0;
        std::string shopTransactionId() const { return "WEB-" + std::to_string(idpaymweb); }
    };
    struct NoticeEntry
    {
        int idbranch = 0;
        Notice notice;
    };
    // A customer who pressed the call button of the customer app.
    struct AppCaller
    {
        int idbranch = 0;
        int idcustomer = 0;
        std::string name;
        std::string telno;
        double latitude = 0;
        double longitude = 0;
        std::string address, keyword, si, gu, dong;
        std::string regdate;
    };
    struct BranchConf
    {
        std::vector<FeeConf> fees;
        std::vector<PaymentMethodConf> paymentMethods;
        MileageConf mileage;
        MessageConf message;
        AppServiceConf appService;
        // Mileage and messages never saved: their loads answer without data.
        bool customerRulesUnset = false;
    };

    // A command about one customer or one call: "idcustomer" or "iddrcall" is read and
    // looked up first; the action reads the rest and checks the reader again.
    using CustomerAction = std::function<Reply(json::ObjectReader &in, Customer &customer)>;
    using CallAction = std::function<Reply(json::ObjectReader &in, CallEntry &entry)>;

    void on(StandinServer &server, const std::string &command, Action action);
    void onCustomer(StandinServer &server, const std::string &command, CustomerAction action);
    void onCall(StandinServer &server, const std::string &command, CallAction action);
    void installUpdateServer(StandinServer &server);
    void installCallCommands(StandinServer &server);
    void installCallStateCommands(StandinServer &server);
    void installHandOverCommands(StandinServer &server);
    void installPaymentCommands(StandinServer &server);
    void installCustomerCommands(StandinServer &server);
    void installStaffCommands(StandinServer &server);
    void installNoticeCommands(StandinServer &server);
    void installConfigCommands(StandinServer &server);
    void installGateway(StandinServer &server);
    void installReceiptCommands(StandinServer &server);

    void seed();
    void seedOffice();
    void seedPeople();
    void seedRoster();
    // The driver register's drivers beyond the call board's (demo_store_drivers.cpp).
    void seedDriverRoster();
    void seedCalls();
    void seedPayments();
    void seedSettings();
    void seedBranchConfVariety();
    void seedCustomerLedgers();
    void seedReceipts();
    void seedNoticeBoard();

    // Field cipher of the wire; encode gives "" for "", decode fails on a bad text.
    std::string encode(const std::string &plain) const;
    Expected<std::string> decode(const std::string &wire) const;

    int newId() { return ++m_lastId; }
    BranchInfoPtr branch(int idbranch) const;
    bool isCallableBranch(int idbranch) const;
    StaffEntry *staff(int idstaff);
    StaffEntry *staffByLogin(const std::string &loginId);
    CallEntry *call(int iddrcall);
    CallEntry *callByPayment(int idpayment);
    Customer *customer(int idcustomer);
    Customer *customerByPhone(int idbranch, const std::string &telno);
    Customer &customerFor(int idbranch, const std::string &telno);
    Driver2 *driver(int iddriver);
    PaymentEntry *payment(int idpaymentresult);
    WebPaymentEntry *webPayment(int idpaymweb);
    // A new approval at the gateway for this order; its approval number.
    std::string approve(const std::string &orderNo, int amount);
    BranchConf &conf(int idbranch);

    // Records a ledger line and moves the balance.
    void changeMileage(Customer &customer, int change, const std::string &memo);
    // A call's full record as the server sends it: phone numbers encrypted.
    json::JsonOut callJson(const DrCall &call) const;
    json::JsonOut callListRow(const DrCall &call) const;
    json::JsonOut signedInStaffJson(const Staff2 &staff) const;
    json::JsonOut customerJson(const Customer &customer) const;
    json::JsonOut appCallerJson(const AppCaller &caller) const;
    json::JsonOut feeCalcDataJson(int idbranch);
    // Puts a call in a new state; the reply every simple call action gives.
    Reply setCallState(CallEntry &entry, int state);

    std::string m_fieldKey; // the key the app encrypts fields with, to read and write them
    std::optional<FieldCipher> m_cipher;
    FieldDecoder m_decode;
    DemoCredentials m_credentials;
    DemoUpdate m_update;
    std::mutex m_mutex;

    int m_lastId = 1000;
    int m_lastMileageId = 4000; // the ledger's own numbers, above the seeded lines
    BranchList m_branches; // head office first
    std::map<int, BranchConf> m_conf;
    std::vector<StaffEntry> m_staff;
    std::vector<Driver2> m_drivers;
    std::vector<Customer> m_customers; // private_note held as it travels (encrypted)
    std::map<int, std::vector<MileageHistItem>> m_mileageLedger;
    std::vector<AppCaller> m_appCallers;
    std::vector<CallEntry> m_calls;
    std::vector<PaymentEntry> m_payments;
    std::vector<WebPaymentEntry> m_webPayments;
    std::map<int, int> m_exportLogs; // idexportlog -> iddrcall
    std::vector<NoticeEntry> m_notices;
    std::vector<Suggestion> m_suggestions;
    std::vector<Seller> m_sellers;
    std::vector<UploadedFile> m_uploads;
    std::vector<SentEmail> m_sentEmails;

    struct Approval
    {
        std::string orderNo;
        std::string authno;
        std::string date; // YYMMDD
        int amount = 0;
        bool cancelled = false;
    };
    std::vector<Approval> m_approvals;
    GatewayFaults m_faults;
    bool m_reRegistersInPlace = false;
    bool m_inPlaceKeepsStateAndTime = false;
};

} // namespace tavlin::standin
