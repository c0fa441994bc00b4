// Sign-in, the call list, one call, registration and change, state changes, driver
// assignment, cancel and refund, the fee data and the drivers of several branches.
#include "demo/demo_store.h"

#include "demo/demo_reply.h"

namespace tavlin::standin {

namespace {

// State codes as the store holds them and the call list sends them. Handlers that check a state
// take 0 to 10, so codes without a name here are accepted as well.
constexpr int kCancelled = 0;
constexpr int kReceived = 1;
constexpr int kAssigned = 2;
constexpr int kDone = 4;
constexpr int kRefunded = 5;
constexpr int kInquiry = 7;
constexpr int kWaiting = 8;
constexpr int kHandedOver = 10;

} // namespace

// Locked because handlers on the server's threads read the switch while a test sets it.
void DemoStore::setReRegistersInPlace(bool inPlace)
{
    std::lock_guard lock(m_mutex);
    m_reRegistersInPlace = inPlace;
}

// Matters only while re-registering in place is on and the order named is still in the store.
void DemoStore::setInPlaceKeepsStateAndTime(bool keeps)
{
    std::lock_guard lock(m_mutex);
    m_inPlaceKeepsStateAndTime = keeps;
}

// Each handler reads its keys and has the reader checked before it changes anything, so a bad body
// leaves the store as it was.
void DemoStore::installCallCommands(StandinServer &server)
{
    on(server, "SIGNIN", [this](json::ObjectReader &in) {
        const std::string loginId = in.text("loginId");
        const std::string pwd = in.text("pwd");
        if (!in.ok())
            return demo::badRequest(in);
        const auto password = decode(pwd);
        StaffEntry *member = staffByLogin(loginId);
        // An unknown login, a password that does not decode and a wrong one get the same answer.
        // The order of the tests matters: the member and the decoded text are used only once both
        // are known to exist.
        if (!member || !password.ok() || *password != member->password)
            return demo::refused("아이디 또는 비밀번호가 일치하지 않습니다.");
        return demo::ok(member->staff.idstaff, signedInStaffJson(member->staff));
    });

    on(server, "CALLLISTGET", [this](json::ObjectReader &in) {
        const std::string branches = in.text("branch");
        const std::string dateBegin = in.text("dateBegin");
        const std::string dateEnd = in.text("dateEnd");
        const std::string states = in.text("state");
        std::vector<int> branchIds, stateIds;
        if (auto refusal = demo::readBranchIds(in, branches, &branchIds))
            return *refusal;
        // State 0 is a code of its own, so read the list with 0 allowed.
        for (std::size_t at = 0; at < states.size();) {
            // For "0,10" the first comma is at 1, giving 0, and the next search finds none, so the
            // end of the text closes the last code, 10. The position then lies past the end and
            // the loop stops. An empty text gives no codes, and so no calls.
            const auto comma = std::min(states.find(',', at), states.size());
            const auto code = json::parseDecimalInteger(std::string_view(states).substr(at, comma - at));
            if (!code || *code < 0 || *code > 10)
                return demo::refused("상태 목록이 올바르지 않습니다.");
            stateIds.push_back(int(*code));
            at = comma + 1;
        }
        json::JsonOut list = json::JsonOut::array();
        for (const auto &e : m_calls) {
            // The first ten characters are the "yyyy-MM-dd" part, which sorts as text in date
            // order. Both bounds include their own day and an empty bound is open. A call without
            // a registration time has an empty day, so any dateBegin leaves it out.
            const std::string day = e.call.regDate.value_or("").substr(0, 10);
            if (!demo::contains(branchIds, e.call.idbranch) || !demo::contains(stateIds, e.call.state)
                || (!dateBegin.empty() && day < dateBegin) || (!dateEnd.empty() && day > dateEnd))
                continue;
            list.push_back(callListRow(e.call));
        }
        json::JsonOut callers = json::JsonOut::array();
        for (const auto &c : m_appCallers) {
            // App callers are chosen by branch alone; the dates and states asked for do not narrow
            // them.
            if (demo::contains(branchIds, c.idbranch))
                callers.push_back(appCallerJson(c));
        }
        json::JsonOut data;
        data["list"] = std::move(list);
        data["call"] = std::move(callers);
        // The result counts the calls listed, not the app callers.
        return demo::ok(int(data["list"].size()), data);
    });

    onCall(server, "DRCALLGET", [this](json::ObjectReader &in, CallEntry &e) {
        // The value is not used; it is read so that the check below covers this key too.
        in.integer("idstaff");
        if (!in.ok())
            return demo::badRequest(in);
        return demo::ok(e.call.iddrcall, callJson(e.call));
    });

    // Registers a call, or registers one again when it names an order. Everything that can be
    // refused is tested before the first id is drawn or a customer is added.
    on(server, "DRCALLREG", [this](json::ObjectReader &in) {
        const auto sent = in.record("drcall", DrCall::fromJsonNoDecode);
        if (!in.ok())
            return demo::badRequest(in);
        DrCall c = *sent;
        if (!isCallableBranch(c.idbranch))
            return demo::refused("호출을 받을 수 없는 지점입니다.");
        if (!c.payment)
            return demo::refused("요금 정보가 없습니다.");
        if (c.state < 0 || c.state > 10)
            return demo::refused("호출 상태가 올바르지 않습니다.");
        // A call of the books sent again (the board's 재접수) is taken as a new order: it
        // waits for a driver whatever state the old one was left in.
        if (c.iddrcall > 0)
            c.state = kReceived;
        // Stays null when the switch is off or the number is unknown, and the call then becomes a
        // new order. The pointer holds until the end because only the last step, reached without
        // it, makes m_calls grow.
        CallEntry *again = m_reRegistersInPlace && c.iddrcall > 0 ? call(c.iddrcall) : nullptr;
        CallEntry e;
        e.registered = demo::serverTime();
        c.iddrcall = again ? again->call.iddrcall : newId();
        c.branchName = branch(c.idbranch)->name;
        if (const StaffEntry *desk = staff(c.idstaff))
            c.staffname = desk->staff.name;
        // The phone number decides the customer and replaces the id sent; a call without a number
        // keeps the id it came with.
        if (!c.cid.empty())
            c.idcustomer = customerFor(c.idbranch, c.cid).idcustomer;
        c.regDate = demo::timeText(e.registered);
        c.updateDate = c.regDate;
        // Drawn even when registering in place, so the order keeps its number while its payment
        // gets a new one.
        c.payment->idpayment = newId();
        c.payment->regDate = *c.regDate;
        // A call saved with a card payment holds it: it is no longer an unused one.
        if (PaymentEntry *paid = payment(c.payment->idpaymentresult))
            paid->idpayment = c.payment->idpayment;
        // Runs after the fresh values are set, to put the old ones back: a finished order stays in
        // state 4 and not 1. The registered moment goes back together with regDate so that the two
        // agree, while updateDate and the payment's own date stay at the present time.
        if (again && m_inPlaceKeepsStateAndTime) {
            c.state = again->call.state;
            c.regDate = again->call.regDate;
            e.registered = again->registered;
        }
        e.call = std::move(c);
        // The whole entry is replaced, so the hand-over marks of the earlier registration are gone
        // as well.
        if (again) {
            *again = std::move(e);
            return demo::ok(again->call.iddrcall);
        }
        m_calls.push_back(std::move(e));
        return demo::ok(m_calls.back().call.iddrcall);
    });

    on(server, "DRCALLMOD", [this](json::ObjectReader &in) {
        const auto sent = in.record("drcall", DrCall::fromJsonNoDecode);
        if (!in.ok())
            return demo::badRequest(in);
        CallEntry *e = call(sent->iddrcall);
        if (!e)
            return demo::refused("호출 정보를 찾을 수 없습니다.");
        // The branch test also guarantees that the name lookup below finds a branch.
        if (!isCallableBranch(sent->idbranch) || !sent->payment)
            return demo::refused("호출 정보가 올바르지 않습니다.");
        DrCall c = *sent;
        // What the server keeps for itself: when and by whom it was taken, and the payment ids.
        c.regDate = e->call.regDate;
        c.updateDate = demo::nowText();
        c.branchName = branch(c.idbranch)->name;
        // Keeping the number means payment records already tied to it still lead to this call
        // through callByPayment(). A new one is drawn only for a call that had no payment.
        c.payment->idpayment = e->call.payment ? e->call.payment->idpayment : newId();
        if (!c.cid.empty())
            c.idcustomer = customerFor(c.idbranch, c.cid).idcustomer;
        if (PaymentEntry *paid = payment(c.payment->idpaymentresult))
            paid->idpayment = c.payment->idpayment;
        // Only the call record is replaced; the entry's registered moment and hand-over marks
        // stay.
        e->call = std::move(c);
        return demo::ok(e->call.iddrcall);
    });

    // Makes a new order from an old one, keeping what the request does not set, such as customer
    // and addresses, but neither driver nor payment.
    on(server, "CALLCPYREG", [this](json::ObjectReader &in) {
        const int idstaff = in.integer("idstaff");
        const int idbranch = in.integer("idbranch");
        const int iddrcall = in.integer("iddrcall");
        const int idcustomer = in.integer("idcustomer");
        const int state = in.integer("state");
        const int fee = in.integer("fee");
        const int callType = in.integer("call_type");
        if (!in.ok())
            return demo::badRequest(in);
        const CallEntry *source = call(iddrcall);
        // The customer sent must be the one on the source call, so a mismatched pair of ids is
        // refused.
        if (!source || source->call.idcustomer != idcustomer || !isCallableBranch(idbranch))
            return demo::refused("복사할 호출 정보를 찾을 수 없습니다.");
        if (state < 0 || state > 10 || fee < 0 || callType < 0 || callType > 3)
            return demo::refused("호출 정보가 올바르지 않습니다.");
        // A full copy, since adding the new entry may move m_calls and leave the source pointer
        // dangling.
        CallEntry e = *source;
        e.registered = demo::serverTime();
        e.exportLogged = false;
        DrCall &c = e.call;
        c.iddrcall = newId();
        c.idbranch = idbranch;
        c.branchName = branch(idbranch)->name;
        c.state = state;
        c.callType = callType;
        c.driver.reset();
        c.drvextName.clear();
        c.drvextTelno.clear();
        c.programIn = c.programOut = 0;
        c.idstaff = idstaff;
        if (const StaffEntry *desk = staff(idstaff))
            c.staffname = desk->staff.name;
        c.regDate = demo::timeText(e.registered);
        c.updateDate = c.regDate;
        // A payment of its own, so the copy never holds the source's card payment. A fee of 15000
        // is entered as fee 15000 and cash 15000.
        Payment p;
        p.idpayment = newId();
        p.payType = 1;
        p.fee = p.cash = fee;
        p.regDate = *c.regDate;
        c.payment = p;
        m_calls.push_back(std::move(e));
        return demo::ok(m_calls.back().call.iddrcall);
    });

    on(server, "DRVLISTMLT", [this](json::ObjectReader &in) {
        const std::string branches = in.text("branches");
        std::vector<int> ids;
        if (auto refusal = demo::readBranchIds(in, branches, &ids))
            return *refusal;
        json::JsonOut list = json::JsonOut::array();
        for (const auto &d : m_drivers) {
            if (demo::contains(ids, d.idbranch))
                list.push_back(d.toJson());
        }
        // The result is the number of drivers; branches without any give 0 and an empty list,
        // which is not a refusal.
        return demo::ok(int(list.size()), list);
    });

    on(server, "FEECALDAT", [this](json::ObjectReader &in) {
        const int idbranch = in.integer("idbranch");
        if (!in.ok())
            return demo::badRequest(in);
        // Has to come before the fee data, which would otherwise store default settings under an
        // unknown branch id.
        if (!branch(idbranch))
            return demo::refused("지점 정보를 찾을 수 없습니다.");
        return demo::ok(idbranch, feeCalcDataJson(idbranch));
    });
}

// Commands that move an existing call to another state. Only the refund depends on the present
// state; the others accept a call in whichever state it is.
void DemoStore::installCallStateCommands(StandinServer &server)
{
    // Registers a command that does nothing but set a state. The inner handler copies the state
    // because it runs long after this helper is gone.
    const auto simple = [this, &server](const char *command, int state) {
        onCall(server, command, [this, state](json::ObjectReader &in, CallEntry &e) {
            in.integer("idstaff");
            if (!in.ok())
                return demo::badRequest(in);
            // A received call has no driver, so both kinds are cleared. The other states leave the
            // driver in place, and a finished call still shows who drove it.
            if (state == kReceived) {
                e.call.driver.reset();
                e.call.drvextName.clear();
                e.call.drvextTelno.clear();
            }
            return setCallState(e, state);
        });
    };
    simple("DRCALLTONRML", kReceived);
    simple("DRCALLTOWAIT", kWaiting);
    simple("DRCALLTOINQR", kInquiry);
    simple("DRCALLDONE", kDone);
    simple("DRCALLEXPORT", kHandedOver);
    // Taking the driver off puts the call back to received.
    simple("DRCALLBAECHACNCL", kReceived);

    onCall(server, "DRCALLBAECHA", [this](json::ObjectReader &in, CallEntry &e) {
        in.integer("idstaff");
        const int iddriver = in.integer("iddriver");
        if (!in.ok())
            return demo::badRequest(in);
        const Driver2 *d = driver(iddriver);
        if (!d)
            return demo::refused("기사 정보를 찾을 수 없습니다.");
        // Copies just the Driver part of the register's record, so later changes to the register
        // do not reach the call. The outside driver is cleared next, as a call has one kind or the
        // other.
        e.call.driver = static_cast<const Driver &>(*d);
        e.call.drvextName.clear();
        e.call.drvextTelno.clear();
        return setCallState(e, kAssigned);
    });

    onCall(server, "CALLBAECHAEXT", [this](json::ObjectReader &in, CallEntry &e) {
        in.integer("idstaff");
        const std::string name = in.text("name");
        const std::string telnoWire = in.text("telno");
        if (!in.ok())
            return demo::badRequest(in);
        const auto telno = decode(telnoWire);
        // Tested before the call is touched, so an unreadable number does not cost it the driver
        // it has.
        if (!telno.ok())
            return demo::refused("전화번호를 읽을 수 없습니다.");
        e.call.driver.reset();
        e.call.drvextName = name;
        e.call.drvextTelno = *telno;
        // The reply is dropped here because this command answers with the driver's details.
        setCallState(e, kAssigned);
        json::JsonOut data;
        data["iddrcall"] = e.call.iddrcall;
        data["name"] = name;
        data["telno"] = *telno;
        return demo::ok(e.call.iddrcall, data);
    });

    onCall(server, "DRCALLCANCEL", [this](json::ObjectReader &in, CallEntry &e) {
        in.integer("idstaff");
        const int idpaymentresult = in.integer("idpaymentresult");
        if (!in.ok())
            return demo::badRequest(in);
        // 0 means that no payment was cancelled with the call. Any other id has to be known, or
        // the cancel is refused before something changes.
        PaymentEntry *paid = idpaymentresult != 0 ? payment(idpaymentresult) : nullptr;
        if (idpaymentresult != 0 && !paid)
            return demo::refused("결제 정보를 찾을 수 없습니다.");
        // The payment id names a payment cancelled at the gateway with the call.
        if (paid) {
            paid->result.state = 0;
            paid->result.canceldate = demo::nowText();
            // The paid amounts are cleared only if this call holds the payment named. The card
            // share itself stays, so a call with card 30000 is listed with 30000 unpaid
            // afterwards.
            if (e.call.payment && e.call.payment->idpaymentresult == idpaymentresult) {
                e.call.payment->paidCard = 0;
                e.call.payment->paidVat = 0;
                e.call.payment->state = 0;
            }
        }
        return setCallState(e, kCancelled);
    });

    onCall(server, "DRCALLREFUND", [this](json::ObjectReader &in, CallEntry &e) {
        in.integer("idstaff");
        const int idpaymentresult = in.integer("idpaymentresult");
        if (!in.ok())
            return demo::badRequest(in);
        // A refunded call is in state 5, so a second refund is refused here.
        if (e.call.state != kDone)
            return demo::refused("완료된 호출만 환불할 수 있습니다.");
        const int held = e.call.payment ? e.call.payment->idpaymentresult : 0;
        // The id sent must equal the one the call holds, and for a call without a payment that is
        // 0.
        if (idpaymentresult != held)
            return demo::refused("결제 정보가 호출과 일치하지 않습니다.");
        setCallState(e, kRefunded);
        json::JsonOut data;
        // The payment record is left unchanged; its id goes back in the reply, 0 when the call
        // held none.
        data["idpaymentresult"] = held;
        return demo::ok(e.call.iddrcall, data);
    });
}

} // namespace tavlin::standin
