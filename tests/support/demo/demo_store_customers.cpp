// Customer lookup and editing, call history, push messages, mileage and the private memo.
#include "demo/demo_store.h"

#include "demo/demo_reply.h"

#include "records/call/call2.h"

namespace tavlin::standin {

namespace {

// One row of a customer's call history: the payment split flattened, the places as texts.
Call2 historyRow(const DrCall &c)
{
    Call2 row;
    row.iddrcall = c.iddrcall;
    row.callType = c.callType;
    row.state = c.state;
    // A call without a date gives an empty text in the row.
    row.regdate = c.regDate.value_or("");
    row.updatedate = c.updateDate.value_or("");
    row.distance = c.distance;
    row.earnmiles = c.earnMiles;
    // Without a payment the row keeps the default values of Call2 for all the payment fields.
    if (c.payment) {
        const Payment &p = *c.payment;
        row.idpayment = p.idpayment;
        row.payType = p.payType;
        row.fee = p.fee;
        row.cash = p.cash;
        row.card = p.card;
        row.postpaid = p.postpaid;
        row.subsidy = p.subsidy;
        row.mileage = p.mileage;
        row.paidCard = p.paidCard;
        row.paidVat = p.paidVat;
        row.idpaymweb = p.idpaymweb;
        row.idpaymentresult = p.idpaymentresult;
    }
    // Counts all the stops, while the texts below hold the first three: a call with five stops
    // gives viacnt 5 and fills via1 to via3.
    row.viacnt = int(c.via.size());
    row.start = c.start ? c.start->getDesc() : "";
    row.dest = c.dest ? c.dest->getDesc() : "";
    // The pointers let the loop fill three separate members by index; the bound of 3 in the loop
    // must match the size of this array.
    std::string *vias[] = {&row.via1, &row.via2, &row.via3};
    for (std::size_t i = 0; i < c.via.size() && i < 3; ++i)
        *vias[i] = c.via[i].getDesc();
    if (c.driver) {
        row.drName = c.driver->name;
        row.drTelno = c.driver->telno;
    }
    row.drvextName = c.drvextName;
    row.drvextTelno = c.drvextTelno;
    return row;
}

json::JsonOut balanceJson(const Customer &c)
{
    // Shared by the history, add and change commands, so their answers carry the balance under the
    // same key.
    return json::JsonOut{{"balance", c.mileage}};
}

} // namespace

// Handlers registered through onCustomer are given the Customer by reference, so an edit is a
// plain assignment to it. Those registered through on do their own lookup or filtering by branch.
void DemoStore::installCustomerCommands(StandinServer &server)
{
    onCustomer(server, "CALLHIST", [this](json::ObjectReader &, Customer &c) {
        json::JsonOut list = json::JsonOut::array();
        // Walks the calls from the back, so the call added last comes first in the history.
        for (auto e = m_calls.rbegin(); e != m_calls.rend(); ++e) {
            if (e->call.idcustomer == c.idcustomer)
                list.push_back(historyRow(e->call).toJson());
        }
        // The result number of a list answer is its row count, where the single-customer commands
        // mostly return the customer id.
        return demo::ok(int(list.size()), list);
    });

    on(server, "CALLBYPHONELIST", [this](json::ObjectReader &in) {
        const int idbranch = in.integer("idbranch");
        if (!in.ok())
            return demo::badRequest(in);
        json::JsonOut list = json::JsonOut::array();
        for (const auto &c : m_appCallers) {
            if (c.idbranch == idbranch)
                list.push_back(appCallerJson(c));
        }
        return demo::ok(int(list.size()), list);
    });

    on(server, "CUSTGET", [this](json::ObjectReader &in) {
        const int idbranch = in.integer("idbranch");
        const std::string cid = in.text("cid");
        if (!in.ok())
            return demo::badRequest(in);
        // The phone number arrives encoded and must be decoded before the lookup. Text that cannot
        // be decoded and a number that decodes to nothing get the same refusal.
        const auto telno = decode(cid);
        if (!telno.ok() || telno->empty())
            return demo::refused("전화번호를 읽을 수 없습니다.");
        const Customer *c = customerByPhone(idbranch, *telno);
        if (!c)
            return demo::refused("등록되지 않은 고객입니다.");
        return demo::ok(c->idcustomer, customerJson(*c));
    });

    on(server, "CUSTSRCH", [this](json::ObjectReader &in) {
        const int idbranch = in.integer("idbranch");
        const std::string keyword = in.text("keyword");
        if (!in.ok())
            return demo::badRequest(in);
        json::JsonOut list = json::JsonOut::array();
        // An empty keyword lists the whole branch. Otherwise it may match any part of the name or
        // the phone number, compared byte by byte, so case matters: "62001" finds 01066662001.
        for (const auto &c : m_customers) {
            if (c.idbranch == idbranch
                && (keyword.empty() || c.name.find(keyword) != std::string::npos
                    || c.telno.find(keyword) != std::string::npos))
                list.push_back(customerJson(c));
        }
        return demo::ok(int(list.size()), list);
    });

    onCustomer(server, "CUSTCHG", [this](json::ObjectReader &in, Customer &c) {
        in.integer("idstaff");
        const std::string name = in.text("name");
        const std::string note = in.text("private_note");
        const std::string email = in.text("email");
        if (!in.ok())
            return demo::badRequest(in);
        // The decoded text is thrown away; this is a check that the memo can be read, and the
        // encoded form is what gets stored.
        if (!decode(note).ok())
            return demo::refused("메모를 읽을 수 없습니다.");
        // The three fields change together after both checks, so a refused request leaves the
        // customer as it was.
        c.name = name;
        c.privateNote = note;
        c.email = email;
        return demo::ok(c.idcustomer);
    });

    // Checks the request and answers 0 without sending or recording anything, which is why the
    // customer parameter has no name.
    onCustomer(server, "CUSTFCM", [](json::ObjectReader &in, Customer &) {
        in.integer("idstaff");
        const std::string title = in.text("title");
        in.text("content");
        if (!in.ok())
            return demo::badRequest(in);
        if (title.empty())
            return demo::refused("제목을 입력하세요.");
        return demo::ok(0);
    });

    onCustomer(server, "CUSTMILHIST", [this](json::ObjectReader &in, Customer &c) {
        in.integer("idstaff");
        if (!in.ok())
            return demo::badRequest(in);
        json::JsonOut data = balanceJson(c);
        // A customer without a ledger gets an empty one here, so the history is an empty list and
        // not an error. Seeded ledgers are stored newest first, and the list is sent in stored
        // order.
        data["history"] = json::writeList(m_mileageLedger[c.idcustomer]);
        return demo::ok(c.idcustomer, data);
    });

    onCustomer(server, "CUSTMILADD", [this](json::ObjectReader &in, Customer &c) {
        in.integer("idstaff");
        const int changes = in.integer("changes");
        if (!in.ok())
            return demo::badRequest(in);
        if (changes == 0)
            return demo::refused("변경할 마일리지를 입력하세요.");
        // The sum is made in long long so that a large change cannot overflow int. With a balance
        // of 800, a change of -800 passes and leaves 0, while -1000 would give -200 and is
        // refused.
        if (c.mileage + static_cast<long long>(changes) < 0)
            return demo::refused("마일리지 잔액이 부족합니다.");
        // The sign picks the memo; zero was refused above, so the second text always means a
        // deduction.
        changeMileage(c, changes, changes > 0 ? "관리자 지급" : "관리자 차감");
        return demo::ok(c.idcustomer, balanceJson(c));
    });

    onCustomer(server, "CUSTMILCHG", [this](json::ObjectReader &in, Customer &c) {
        in.integer("idstaff");
        const int balance = in.integer("balance");
        if (!in.ok())
            return demo::badRequest(in);
        if (balance < 0)
            return demo::refused("잔액은 0 이상이어야 합니다.");
        // The request names the new balance, but changeMileage takes a difference: going from 800
        // to 4200 passes 3400, and going back passes -3400.
        changeMileage(c, balance - c.mileage, "잔액 변경");
        return demo::ok(c.idcustomer, balanceJson(c));
    });

    // The memo goes out as the message text in its stored, still encoded form; decoding is left to
    // the caller.
    onCustomer(server, "PRVMEMOGET", [](json::ObjectReader &, Customer &c) {
        return demo::okMessage(c.idcustomer, c.privateNote);
    });

    onCustomer(server, "PRVMEMOSET", [](json::ObjectReader &in, Customer &c) {
        const std::string note = in.text("private_note");
        if (!in.ok())
            return demo::badRequest(in);
        // Kept as it came: the callers send it encrypted.
        c.privateNote = note;
        return demo::ok(c.idcustomer);
    });

    onCustomer(server, "EMAILGET", [](json::ObjectReader &, Customer &c) {
        return demo::okMessage(c.idcustomer, c.email);
    });

    onCustomer(server, "EMAILSET", [](json::ObjectReader &in, Customer &c) {
        const std::string email = in.text("email");
        if (!in.ok())
            return demo::badRequest(in);
        c.email = email;
        return demo::ok(c.idcustomer);
    });
}

} // namespace tavlin::standin
