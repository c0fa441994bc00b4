// Card, app and customer-direct payments, receipts and their e-mail, text messages.
#include "demo/demo_store.h"

#include "demo/demo_reply.h"

#include "records/payment/qvr_res_card.h"

#include <algorithm>

namespace tavlin::standin {

namespace {

// Keeps gateway payments, customer web payments and the payment part of calls in step. QVRPAYMREG
// stores a payment, PAYCARD applies it to a call, and QVRPAYMCNCL cancels it and resets the calls
// that hold it. The link runs both ways: a stored payment names the call's idpayment, and the
// call's payment names the idpaymentresult, with 0 on the stored side meaning not applied. Web
// payments are separate requests that a registered app payment completes. Receipts' seller data,
// text messages and payment lists are answered from the same store.
constexpr int kApproved = 1;
constexpr int kCancelledPayment = 0;
constexpr int kInstallmentMinimum = 50000;

// A payment as the server sends it back: the record and its two dates.
json::JsonOut storedJson(const PaymentResult &r)
{
    // Shared by QVRPAYMGET and CARDPAYHIST, so a single payment and a history row have the same
    // fields.
    json::JsonOut j = r.toJson();
    j["regdate"] = r.regdate;
    j["canceldate"] = r.canceldate;
    return j;
}

json::JsonOut sellerJson(const Seller &s)
{
    json::JsonOut j;
    j["seller_no"] = s.sellerNo;
    j["name"] = s.name;
    j["bizno"] = s.bizno;
    j["man_name"] = s.manName;
    j["telno"] = s.telno;
    j["address"] = s.address;
    j["regdate"] = s.regdate;
    return j;
}

} // namespace

void DemoStore::installPaymentCommands(StandinServer &server)
{
    on(server, "PAYCARD", [this](json::ObjectReader &in) {
        const int idpayment = in.integer("idpayment");
        const int card = in.integer("card");
        const int idpaymentresult = in.integer("idpaymentresult");
        if (!in.ok())
            return demo::badRequest(in);
        CallEntry *e = callByPayment(idpayment);
        PaymentEntry *paid = payment(idpaymentresult);
        // Either lookup may fail, and the text says which one did. When both fail, the call's fare
        // is named.
        if (!e || !paid)
            return demo::refused(e ? "결제 정보를 찾을 수 없습니다." : "호출의 요금 정보를 찾을 수 없습니다.");
        // The payment has to be approved and either free or already applied to this same
        // idpayment. Sending PAYCARD again for the same pair is therefore accepted, while moving a
        // payment from one call to another is refused.
        if (paid->result.state != kApproved || (paid->idpayment != 0 && paid->idpayment != idpayment))
            return demo::refused("이미 사용되었거나 취소된 결제입니다.");
        // The requested card amount is only checked against the approved total. What is booked
        // below comes from the stored payment, not from this number.
        if (card <= 0 || card > paid->result.amount)
            return demo::refused("결제 금액이 올바르지 않습니다.");
        // A payment that replaces an earlier one frees the earlier one.
        Payment &p = *e->call.payment;
        // The earlier payment is looked up through the call's old idpaymentresult, so this has to
        // run before that field is overwritten below. The freed payment shows up again in
        // UNUSEPAYMLISTGET if it is still approved.
        if (PaymentEntry *earlier = payment(p.idpaymentresult); earlier && earlier != paid)
            earlier->idpayment = 0;
        paid->idpayment = idpayment;
        p.idpaymentresult = idpaymentresult;
        // The card part without VAT, and the VAT apart.
        p.paidCard = paid->result.amount - paid->result.vat;
        p.paidVat = paid->result.vat;
        // Compared without VAT. A payment of 55000 with 5000 VAT gives paidCard 50000: a call with
        // a card part of 50000 is paid, one with 51000 stays at state 0.
        p.state = p.paidCard >= p.card ? 1 : 0;
        e->call.updateDate = demo::nowText();
        json::JsonOut data;
        data["idpayment"] = idpayment;
        data["state"] = p.state;
        data["paid_card"] = p.paidCard;
        data["paid_vat"] = p.paidVat;
        return demo::ok(idpayment, data);
    });

    on(server, "QVRPAYMGET", [this](json::ObjectReader &in) {
        const int id = in.integer("idpaymentresult");
        if (!in.ok())
            return demo::badRequest(in);
        // The state is not tested, so a cancelled payment can still be fetched, with its
        // canceldate.
        const PaymentEntry *p = payment(id);
        if (!p)
            return demo::refused("결제 정보를 찾을 수 없습니다.");
        return demo::ok(id, storedJson(p->result));
    });

    on(server, "QVRPAYMCNCL", [this](json::ObjectReader &in) {
        const int id = in.integer("idpaymentresult");
        if (!in.ok())
            return demo::badRequest(in);
        PaymentEntry *p = payment(id);
        if (!p)
            return demo::refused("결제 정보를 찾을 수 없습니다.");
        // The entry stays in the list with its new state. PAYCARD then refuses it, and
        // UNUSEPAYMLISTGET leaves it out.
        p->result.state = kCancelledPayment;
        p->result.canceldate = demo::nowText();
        // Every call that holds it (applied by PAYCARD or saved with it) no longer reads paid.
        for (CallEntry &e : m_calls) {
            // A call may have no payment part, so that is tested before the id. The call keeps its
            // idpaymentresult and still points at the cancelled record.
            if (e.call.payment && e.call.payment->idpaymentresult == id) {
                e.call.payment->paidCard = 0;
                e.call.payment->paidVat = 0;
                e.call.payment->state = 0;
            }
        }
        return demo::ok(id);
    });

    on(server, "QVRPAYMREG", [this](json::ObjectReader &in) {
        const int idbranch = in.integer("idbranch");
        const int idcustomer = in.integer("idcustomer");
        const auto result = in.record("result", PaymentResult::fromJson);
        if (!in.ok())
            return demo::badRequest(in);
        // A switch for tests: the refusal comes before anything is stored, so neither the payments
        // nor the web payments change.
        if (m_faults.refuseRegistration)
            return demo::refused("결제 정보를 저장할 수 없습니다.");
        // When the customer is known, the branch must be the one at fault, so the text is chosen
        // by looking the customer up again.
        if (!isCallableBranch(idbranch) || !customer(idcustomer))
            return demo::refused(customer(idcustomer) ? "지점 정보를 찾을 수 없습니다." : "고객 정보를 찾을 수 없습니다.");
        PaymentEntry e;
        e.idbranch = idbranch;
        e.idcustomer = idcustomer;
        e.result = *result;
        // Replaces whatever id the request carried. The registration date, in contrast, is kept if
        // the request brought one.
        e.result.idpaymentresult = newId();
        if (e.result.regdate.empty())
            e.result.regdate = demo::nowText();
        m_payments.push_back(e);
        // An app payment of a web payment completes it: its state then hands the record out.
        for (auto &w : m_webPayments) {
            // The app payment is matched to its request by comparing the control number with
            // authno. Only a request in state 3 qualifies, and the test for an empty control
            // number keeps a payment without authno from matching a request that has no number
            // yet.
            if (e.result.appPay && w.state == 3 && !w.controlNo.empty() && w.controlNo == e.result.authno) {
                w.state = 4;
                w.idpaymentresult = e.result.idpaymentresult;
            }
        }
        return demo::ok(e.result.idpaymentresult);
    });

    // Needs no store access, hence no captured this. Company 1 is the only one known, the same id
    // that the seeded payments and branch settings use.
    on(server, "PAYMCMPSTATE", [](json::ObjectReader &in) {
        const int idpaymcomp = in.integer("idpaymcomp");
        if (!in.ok())
            return demo::badRequest(in);
        if (idpaymcomp != 1)
            return demo::refused("결제사 정보를 찾을 수 없습니다.");
        return demo::ok(1, json::JsonOut{{"inst_min", kInstallmentMinimum}});
    });

    on(server, "WEBPAYMREG", [this](json::ObjectReader &in) {
        const int idbranch = in.integer("idbranch");
        const int idcustomer = in.integer("idcustomer");
        const int idpayment = in.integer("idpayment");
        const int callType = in.integer("call_type");
        const int amount = in.integer("amount");
        const int vat = in.integer("vat");
        if (!in.ok())
            return demo::badRequest(in);
        // Call types run from 0 to 3, and an amount of 0 is refused. idpayment is not part of the
        // check, because the request may belong to no stored call.
        if (!isCallableBranch(idbranch) || !customer(idcustomer) || callType < 0 || callType > 3 || amount <= 0)
            return demo::refused("결제 요청 정보가 올바르지 않습니다.");
        WebPaymentEntry w;
        w.idpaymweb = newId();
        w.idbranch = idbranch;
        w.idcustomer = idcustomer;
        w.idpayment = idpayment;
        w.amount = amount;
        w.vat = vat;
        // Links the call to this request if there is one, replacing the link to an earlier
        // request. Without a matching call the request is still stored.
        if (CallEntry *e = callByPayment(idpayment))
            e->call.payment->idpaymweb = w.idpaymweb;
        m_webPayments.push_back(w);
        return demo::ok(w.idpaymweb);
    });

    on(server, "WEBPAYMGET", [this](json::ObjectReader &in) {
        const int id = in.integer("idpaymweb");
        if (!in.ok())
            return demo::badRequest(in);
        const WebPaymentEntry *w = webPayment(id);
        if (!w)
            return demo::refused("고객 결제 요청을 찾을 수 없습니다.");
        json::JsonOut data;
        data["state"] = w->state;
        data["shopTransactionId"] = w->shopTransactionId();
        // The payment record is added only in state 4 and only if it is found. In other states the
        // caller gets just the state and the transaction id.
        if (const PaymentEntry *p = w->state == 4 ? payment(w->idpaymentresult) : nullptr)
            data["paymentresult"] = p->result.toJson();
        return demo::ok(id, data);
    });

    on(server, "WEBPAYMCNCL", [this](json::ObjectReader &in) {
        const int id = in.integer("idpaymweb");
        const int idpayment = in.integer("idpayment");
        if (!in.ok())
            return demo::badRequest(in);
        for (auto &w : m_webPayments) {
            if (w.idpaymweb != id)
                continue;
            // The request is kept and marked with state 0, so WEBPAYMGET can still report it.
            w.state = 0;
            // The call's link is cleared only if it still points at this request. If a newer
            // request has taken its place, that link survives.
            if (CallEntry *e = callByPayment(idpayment); e && e->call.payment->idpaymweb == id)
                e->call.payment->idpaymweb = 0;
            return demo::ok(id);
        }
        return demo::refused("고객 결제 요청을 찾을 수 없습니다.");
    });

    on(server, "APPPAYMRES", [this](json::ObjectReader &in) {
        const int idpaymcomp = in.integer("idpaymcomp");
        const std::string key = in.text("paymKey");
        if (!in.ok())
            return demo::badRequest(in);
        if (idpaymcomp != 1)
            return demo::refused("앱 결제 정보를 찾을 수 없습니다.");
        QvrResApp app;
        // The key alone is not enough: a request without a control number is treated as unknown to
        // the payment company.
        const auto w = std::find_if(m_webPayments.begin(), m_webPayments.end(), [&](const WebPaymentEntry &e) {
            return e.shopTransactionId() == key && !e.controlNo.empty();
        });
        if (w == m_webPayments.end()) {
            // What the payment company says of a payment it does not know.
            app.resCd = "9999";
            app.message = "잘못된 결과 리턴";
            return demo::ok(0, app.toJson());
        }
        const std::string now = demo::nowText();
        app.resCd = "0000";
        app.message = "정상 승인";
        app.shopTransactionId = key;
        app.shopOrderNo = "DEMO-" + key;
        app.controlNo = w->controlNo;
        // The total goes out as text, VAT included: 20000 plus 2000 gives "22000".
        app.amount = std::to_string(w->amount + w->vat);
        // Takes the digits of year, month and day out of the text date and adds a fixed noon time,
        // so "2026-12-05 14:05:09" becomes "20261205120000".
        app.transactionDate = now.substr(0, 4) + now.substr(5, 2) + now.substr(8, 2) + "120000";
        app.payMethodTypeCode = "11";
        app.vanSerial = "V0001";
        app.authNo = w->authNo;
        app.issuerCode = "KKO";
        app.acquirerCode = "KKO";
        app.installmentMonth = "00";
        return demo::ok(0, app.toJson());
    });

    on(server, "SMSSEND", [this](json::ObjectReader &in) {
        const int idbranch = in.integer("idbranch");
        const std::string telno = in.text("telno");
        const std::string msg = in.text("msg");
        if (!in.ok())
            return demo::badRequest(in);
        if (!branch(idbranch) || telno.empty() || msg.empty())
            return demo::refused("문자를 보낼 수 없습니다. 번호와 내용을 확인하세요.");
        // The branch can be dereferenced because the check above has already refused unknown ones.
        // Of the branches made in seedOffice(), only 11 and 12 get a non-zero idsmsconf there.
        // Nothing is sent or recorded on success.
        if (branch(idbranch)->idsmsconf == 0)
            return demo::refused("지점의 문자 발송 설정이 없습니다.");
        return demo::ok(0);
    });

    on(server, "SELLERGET", [this](json::ObjectReader &in) {
        const std::string sellerNo = in.text("seller_no");
        if (!in.ok())
            return demo::badRequest(in);
        for (const auto &s : m_sellers) {
            if (s.sellerNo == sellerNo)
                return demo::ok(0, sellerJson(s));
        }
        return demo::refused("가맹점 정보를 찾을 수 없습니다.");
    });

    onCustomer(server, "CARDPAYHIST", [this](json::ObjectReader &, Customer &c) {
        json::JsonOut list = json::JsonOut::array();
        // Walks backwards for newest first and includes cancelled payments. The added idpayment
        // tells which rows are applied to a call.
        for (auto p = m_payments.rbegin(); p != m_payments.rend(); ++p) {
            if (p->idcustomer != c.idcustomer)
                continue;
            json::JsonOut row = storedJson(p->result);
            row["idpayment"] = p->idpayment;
            list.push_back(std::move(row));
        }
        return demo::ok(int(list.size()), list);
    });

    on(server, "UNUSEPAYMLISTGET", [this](json::ObjectReader &in) {
        const std::string branches = in.text("branch");
        std::vector<int> ids;
        if (auto refusal = demo::readBranchIds(in, branches, &ids))
            return *refusal;
        json::JsonOut list = json::JsonOut::array();
        for (const auto &p : m_payments) {
            // Three conditions: not applied, still approved, and in one of the requested branches.
            // Of the seeded loose payments 951 to 953, the last is cancelled and so is left out.
            if (p.idpayment != 0 || p.result.state != kApproved || !demo::contains(ids, p.idbranch))
                continue;
            json::JsonOut row;
            row["idpaymentresult"] = p.result.idpaymentresult;
            row["idbranch"] = p.idbranch;
            row["idcustomer"] = p.idcustomer;
            row["phoneNo"] = p.result.phoneNo;
            list.push_back(std::move(row));
        }
        return demo::ok(int(list.size()), list);
    });
}

} // namespace tavlin::standin
