#include "demo/demo_store.h"

#include "demo/demo_reply.h"
#include "standin/standin_address_search.h"

#include "records/call/fee_calc_data.h"
#include "records/people/staff.h"

#include <algorithm>
#include <exception>

namespace tavlin::standin {

namespace {

// The app compares its build number with the version text; the demo serves the one of this
// build unless asked for a newer one.
constexpr auto kBuildNumber = TAVLIN_DEMO_BUILD_NUMBER;

} // namespace

DemoStore::DemoStore(std::string fieldKey, DemoCredentials credentials)
    : m_fieldKey(std::move(fieldKey)), m_credentials(std::move(credentials))
{
    // A key the cipher does not accept leaves both m_cipher and m_decode unset; construction still
    // succeeds and on() then answers every command with -9. The cipher is made ahead of seed()
    // because encode() gives "" without one.
    auto cipher = FieldCipher::create(QByteArray::fromStdString(m_fieldKey));
    if (cipher.ok()) {
        m_cipher = std::move(cipher).value();
        m_decode = fieldDecoderOf(*m_cipher);
    }
    seed();
}

// The command handlers keep a pointer to this store, so it must outlive the server's use of them.
void DemoStore::install(StandinServer &server)
{
    // Its replies' Date is the office's clock, set apart from the PC's as a test or a demo
    // run says.
    server.setClock(&demo::serverTime);
    installUpdateServer(server);
    installAddressSearch(server);
    installCallCommands(server);
    installCallStateCommands(server);
    installHandOverCommands(server);
    installPaymentCommands(server);
    installCustomerCommands(server);
    installStaffCommands(server);
    installNoticeCommands(server);
    installConfigCommands(server);
    installGateway(server);
    installReceiptCommands(server);
}

void DemoStore::installUpdateServer(StandinServer &server)
{
    server.onPath("/notice.txt", [](const Request &) {
        return Reply::make(200, "타블린 데모 서버입니다. 모든 자료는 연습용입니다.\n", "text/plain; charset=UTF-8");
    });
    // With newerVersion set, a build number of "120" is served as "121". std::stoi throws when the
    // text does not start with a number, so the build number must be numeric for that case.
    const std::string version = m_update.newerVersion ? std::to_string(std::stoi(kBuildNumber) + 1) : kBuildNumber;
    server.onPath("/dn/tavlin_ver.txt", [version](const Request &) { return Reply::make(200, version + "\n", "text/plain"); });
    // Without an installer neither download path is registered, and the signature is ignored even
    // if one was set.
    if (m_update.installer.empty())
        return;
    // The handler owns a copy of the installer, so it reads nothing from the store and needs no
    // lock.
    server.onPath("/dn/tavlinsetup.exe", [installer = m_update.installer](const Request &) {
        return Reply::make(200, installer, "application/octet-stream");
    });
    server.onPath("/dn/tavlinsetup.exe.sig", [signature = m_update.signature](const Request &) {
        return Reply::make(200, signature, "application/octet-stream");
    });
}

// Wraps an action in the steps every command needs. The parsed document lives only for the one
// request, so an action must not keep the reader or anything that points into it.
void DemoStore::on(StandinServer &server, const std::string &command, Action action)
{
    server.onCommand(command, [this, command, action = std::move(action)](const Request &request) {
        if (!m_cipher)
            return demo::refused("서버의 암호 키 설정이 올바르지 않습니다.", -9);
        json::JsonDocument doc;
        if (!doc.parse(request.body))
            return demo::refused("요청 형식이 올바르지 않습니다.");
        json::ObjectReader body(doc.root(), command);
        const auto data = body.object("data");
        if (!data)
            return demo::badRequest(body);
        json::ObjectReader in(*data, command);
        // Parsing needs no shared state, so the lock starts here and lasts through the action.
        // std::mutex is not recursive: an action that called a public method taking m_mutex, such
        // as setReRegistersInPlace(), would lock up.
        std::lock_guard lock(m_mutex);
        try {
            return action(in);
        } catch (const std::exception &) {
            // A store that cannot answer must still answer: the app shows the message.
            return demo::refused("서버에서 요청을 처리하지 못했습니다.", -9);
        }
    });
}

void DemoStore::onCustomer(StandinServer &server, const std::string &command, CustomerAction action)
{
    on(server, command, [this, action = std::move(action)](json::ObjectReader &in) {
        const int idcustomer = in.integer("idcustomer");
        // Checked before the lookup, so an unreadable id is answered as a bad request and not as
        // an unknown customer.
        if (!in.ok())
            return demo::badRequest(in);
        Customer *c = customer(idcustomer);
        if (!c)
            return demo::refused("고객 정보를 찾을 수 없습니다.");
        // The reference points into m_customers. An action that goes on to call customerFor() may
        // make that vector grow and must not use the reference afterwards.
        return action(in, *c);
    });
}

void DemoStore::onCall(StandinServer &server, const std::string &command, CallAction action)
{
    on(server, command, [this, action = std::move(action)](json::ObjectReader &in) {
        const int iddrcall = in.integer("iddrcall");
        if (!in.ok())
            return demo::badRequest(in);
        CallEntry *e = call(iddrcall);
        if (!e)
            return demo::refused("호출 정보를 찾을 수 없습니다.");
        return action(in, *e);
    });
}

// Gives "" both for an empty text and when there is no cipher, so a caller cannot tell the two
// apart from the result.
std::string DemoStore::encode(const std::string &plain) const
{
    if (plain.empty() || !m_cipher)
        return {};
    return m_cipher->encode(QString::fromStdString(plain)).toStdString();
}

Expected<std::string> DemoStore::decode(const std::string &wire) const
{
    if (!m_decode)
        return Expected<std::string>::failure("no field key");
    return m_decode(wire);
}

BranchInfoPtr DemoStore::branch(int idbranch) const
{
    for (const auto &b : m_branches) {
        if (b->idbranch == idbranch)
            return b;
    }
    return nullptr;
}

// Only grade 1 takes calls. An unknown id gives false, so after a true answer branch(idbranch) can
// be dereferenced without another check.
bool DemoStore::isCallableBranch(int idbranch) const
{
    const auto b = branch(idbranch);
    return b && b->grade == 1;
}

DemoStore::StaffEntry *DemoStore::staff(int idstaff)
{
    for (auto &s : m_staff) {
        if (s.staff.idstaff == idstaff)
            return &s;
    }
    return nullptr;
}

DemoStore::StaffEntry *DemoStore::staffByLogin(const std::string &loginId)
{
    for (auto &s : m_staff) {
        if (s.staff.loginId == loginId)
            return &s;
    }
    return nullptr;
}

DemoStore::CallEntry *DemoStore::call(int iddrcall)
{
    for (auto &c : m_calls) {
        if (c.call.iddrcall == iddrcall)
            return &c;
    }
    return nullptr;
}

// Searches by the id of the payment inside the call, which is a different number from the
// idpaymentresult that payment() looks up.
DemoStore::CallEntry *DemoStore::callByPayment(int idpayment)
{
    for (auto &c : m_calls) {
        if (c.call.payment && c.call.payment->idpayment == idpayment)
            return &c;
    }
    return nullptr;
}

Customer *DemoStore::customer(int idcustomer)
{
    for (auto &c : m_customers) {
        if (c.idcustomer == idcustomer)
            return &c;
    }
    return nullptr;
}

// The branch is part of the match: one phone number used at two branches belongs to two separate
// customers.
Customer *DemoStore::customerByPhone(int idbranch, const std::string &telno)
{
    for (auto &c : m_customers) {
        if (c.idbranch == idbranch && c.telno == telno)
            return &c;
    }
    return nullptr;
}

// Finds or creates. A new customer gets just an id, branch, phone number and registration time,
// and adding it can move the others, so pointers taken earlier from customer() no longer hold.
Customer &DemoStore::customerFor(int idbranch, const std::string &telno)
{
    if (Customer *known = customerByPhone(idbranch, telno))
        return *known;
    Customer c;
    c.idcustomer = newId();
    c.idbranch = idbranch;
    c.telno = telno;
    c.regdate = demo::nowText();
    m_customers.push_back(c);
    return m_customers.back();
}

Driver2 *DemoStore::driver(int iddriver)
{
    for (auto &d : m_drivers) {
        if (d.iddriver == iddriver)
            return &d;
    }
    return nullptr;
}

DemoStore::PaymentEntry *DemoStore::payment(int idpaymentresult)
{
    for (auto &p : m_payments) {
        if (p.result.idpaymentresult == idpaymentresult)
            return &p;
    }
    return nullptr;
}

DemoStore::WebPaymentEntry *DemoStore::webPayment(int idpaymweb)
{
    for (auto &w : m_webPayments) {
        if (w.idpaymweb == idpaymweb)
            return &w;
    }
    return nullptr;
}

// An id not seen before gets default settings stored under it, so check the branch first when that
// is unwanted. References stay good as other branches are added, because std::map does not move
// its elements.
DemoStore::BranchConf &DemoStore::conf(int idbranch)
{
    return m_conf[idbranch];
}

// The line holds the balance after the change: 3000 with a change of -1000 is recorded as change
// -1000, balance 2000.
void DemoStore::changeMileage(Customer &customer, int change, const std::string &memo)
{
    customer.mileage += change;
    MileageHistItem line;
    line.idmileage = ++m_lastMileageId;
    line.change = change;
    line.balance = customer.mileage;
    line.memo = memo;
    line.telno = customer.telno;
    line.regdate = demo::nowText();
    // Inserted at the front, which keeps the newest line first.
    m_mileageLedger[customer.idcustomer].insert(m_mileageLedger[customer.idcustomer].begin(), line);
}

json::JsonOut DemoStore::callJson(const DrCall &call) const
{
    auto out = call.toJson();
    // A record that cannot be written becomes null, and demo::ok() then sends the reply without
    // data.
    if (!out.ok())
        return nullptr;
    json::JsonOut j = std::move(out).value();
    for (const char *key : {"did", "cid", "cid2"})
        j[key] = encode(j[key].get<std::string>());
    return j;
}

json::JsonOut DemoStore::callListRow(const DrCall &call) const
{
    // A call without a payment is listed with the values of a default Payment, so the row has the
    // same keys either way.
    const Payment payment = call.payment.value_or(Payment{});
    const auto place = [](const std::optional<Address> &a) { return a ? a->getDesc() : std::string(); };
    json::JsonOut row;
    row["idbranch"] = call.idbranch;
    row["name"] = call.branchName;
    row["iddrcall"] = call.iddrcall;
    row["state"] = call.state;
    row["regdate"] = call.regDate.value_or("");
    row["updatedate"] = call.updateDate.value_or("");
    row["program_in"] = call.programIn;
    row["program_out"] = call.programOut;
    row["recept_type"] = call.receptType;
    row["call_type"] = call.callType;
    row["start"] = place(call.start);
    row["dest"] = place(call.dest);
    row["idpayment"] = payment.idpayment;
    row["idpaymentresult"] = payment.idpaymentresult;
    row["pay_type"] = payment.payType;
    row["card"] = payment.card;
    // Card 30000 with 10000 paid leaves 20000. Where more was paid than the card share now says,
    // the row shows 0 and not a negative amount.
    row["unpaid_card"] = std::max<std::int64_t>(0, payment.card - payment.paidCard);
    row["idpaymweb"] = payment.idpaymweb;
    row["fee"] = payment.fee;
    row["idstaff"] = call.idstaff;
    row["staffname"] = call.staffname;
    row["idcustomer"] = call.idcustomer;
    row["telno"] = call.cid;
    // 0 also stands for a call given to an outside driver, who is held only as drvextName and
    // drvextTelno.
    row["iddriver"] = call.driver ? call.driver->iddriver : 0;
    return row;
}

json::JsonOut DemoStore::signedInStaffJson(const Staff2 &member) const
{
    Staff s;
    static_cast<StaffFields &>(s) = member;
    // The head office's staff work for every branch, a branch's staff for their own.
    for (const auto &b : m_branches) {
        // Relies on the head office being first in m_branches; another order would give the wrong
        // staff every branch.
        if (member.idbranch == m_branches.front()->idbranch || b->idbranch == member.idbranch)
            s.branch.push_back(b);
    }
    return demo::withSwitchNumbers(s.toJson());
}

json::JsonOut DemoStore::customerJson(const Customer &c) const
{
    // The note is kept as it travels; the record's writer sends it as it stands.
    json::JsonOut j = c.toJson();
    j["reserved"] = 0;
    return j;
}

json::JsonOut DemoStore::appCallerJson(const AppCaller &c) const
{
    json::JsonOut j;
    j["idbranch"] = c.idbranch;
    j["idcustomer"] = c.idcustomer;
    j["name"] = c.name;
    j["telno"] = c.telno;
    j["latitude"] = json::toWireCoordinate(c.latitude);
    j["longitude"] = json::toWireCoordinate(c.longitude);
    j["address"] = c.address;
    j["keyword"] = c.keyword;
    j["si"] = c.si;
    j["gu"] = c.gu;
    j["dong"] = c.dong;
    j["regdate"] = c.regdate;
    return j;
}

// Not const because conf() may add an entry. The three mileage limits come from the branch's
// mileage settings, so a change there reaches the fee data too.
json::JsonOut DemoStore::feeCalcDataJson(int idbranch)
{
    const BranchConf &c = conf(idbranch);
    FeeCalcData data;
    data.idbranch = idbranch;
    data.useMax = c.mileage.useMax;
    data.useMin = c.mileage.useMin;
    data.useUnit = c.mileage.useUnit;
    data.feeConf = c.fees;
    data.paymConf = c.paymentMethods;
    return demo::withSwitchNumbers(data.toJson());
}

// Does not look at the state the call is in; a command that allows only certain states must check
// before calling. Handlers that send data of their own drop this reply and build another.
Reply DemoStore::setCallState(CallEntry &entry, int state)
{
    entry.call.state = state;
    entry.call.updateDate = demo::nowText();
    return demo::ok(entry.call.iddrcall);
}

} // namespace tavlin::standin
