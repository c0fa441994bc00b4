// The card-payment gateway of the demo: authorisation, card cancellation and app-payment
// cancellation, with a ledger of the approvals so a cancellation must name a real one.
//
// Test cards for trying it by hand (any expiry, any other number is approved):
//   ... 0002  refused ("한도초과")
//   ... 0003  approved, but the answer never comes (the app's time-out: outcome unknown)
#include "demo/demo_store.h"

#include "demo/demo_reply.h"

#include "records/payment/qvr_res_card.h"

#include <algorithm>
#include <cctype>

namespace tavlin::standin {

namespace {

// Empty text does not count as digits. The unsigned char parameter matters because std::isdigit is
// undefined for negative char values, which bytes of non-ASCII text can be.
bool digits(const std::string &text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

bool endsWith(const std::string &text, const std::string &tail)
{
    // The size test must come first: with a shorter text the subtraction would wrap around and
    // compare would throw.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Gateway refusals travel as an ordinary JSON answer with the reason in resCd, in contrast to the
// 400 for a body that is not an object.
Reply cardAnswer(const std::string &resCd, const std::string &message)
{
    QvrResCard answer;
    answer.resCd = resCd;
    answer.message = message;
    return Reply::json(json::dump(answer.toJson()));
}

// A gateway path whose handler gets the request's flat JSON object; anything else is a 400.
void onGateway(StandinServer &server, const std::string &path, std::function<Reply(const json::JsonOut &)> action)
{
    server.onPath("/api" + path, [action = std::move(action)](const Request &request) {
        // With exceptions switched off, a parse failure comes back as a discarded value, which the
        // next line tests.
        const auto body = json::JsonOut::parse(request.body, nullptr, false);
        if (body.is_discarded() || !body.is_object())
            return Reply::make(400, R"({"message":"잘못된 요청"})");
        return action(body);
    });
}

// A missing key and a value of another type both read as empty text, so a card number sent as a
// JSON number fails the digits check.
std::string text(const json::JsonOut &body, const char *key)
{
    const auto it = body.find(key);
    return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

} // namespace

void DemoStore::setGatewayFaults(GatewayFaults faults)
{
    // The gateway handlers read the faults under the same mutex, so a request sees either the old
    // set or the new one.
    std::lock_guard lock(m_mutex);
    m_faults = faults;
}

// Counts the approvals in one state, cancelled or still standing, so a test that wants the total
// has to ask twice.
int DemoStore::gatewayApprovals(bool cancelled)
{
    std::lock_guard lock(m_mutex);
    return int(std::count_if(m_approvals.begin(), m_approvals.end(),
                             [cancelled](const Approval &a) {
                                 // The demo's own past payments are not charges a test made.
                                 return a.cancelled == cancelled && !a.orderNo.starts_with("SEED-");
                             }));
}

DemoStore::Ledger DemoStore::ledger()
{
    // One lock covers all four lists, so the copy shows approvals, payments, calls and web
    // payments at the same moment. Calls without a payment are left out, and a web payment without
    // a control number gets an empty transaction id.
    std::lock_guard lock(m_mutex);
    Ledger l;
    for (const Approval &a : m_approvals)
        l.approvals.push_back({a.orderNo, a.authno, a.amount, a.cancelled});
    for (const PaymentEntry &p : m_payments)
        l.registered.push_back({p.result, p.idbranch, p.idcustomer, p.idpayment});
    for (const CallEntry &e : m_calls) {
        if (e.call.payment)
            l.calls.push_back({e.call.iddrcall, e.call.state, *e.call.payment});
    }
    for (const WebPaymentEntry &w : m_webPayments)
        l.webPayments.push_back({w.idpaymweb, w.state, w.controlNo.empty() ? std::string() : w.shopTransactionId()});
    return l;
}

// Takes no lock itself: the caller must already hold m_mutex. The new approval is the last element
// of m_approvals, and callers rely on that to read its date.
std::string DemoStore::approve(const std::string &orderNo, int amount)
{
    Approval a;
    a.orderNo = orderNo;
    a.authno = std::to_string(30000000 + newId());
    const std::string now = demo::nowText();
    // Picks year, month and day as six digits: 2026-03-25 becomes 260325. The cancel handlers put
    // "20" in front before comparing.
    a.date = now.substr(2, 2) + now.substr(5, 2) + now.substr(8, 2);
    a.amount = amount;
    m_approvals.push_back(a);
    return a.authno;
}

bool DemoStore::customerOnWebPage(int idpaymweb, WebPageStep step)
{
    std::lock_guard lock(m_mutex);
    WebPaymentEntry *w = webPayment(idpaymweb);
    // A page can be stepped while its state is 1 or 2. Cancelling sets 0 and paying sets 3 or 4,
    // so a page that was cancelled or paid cannot be stepped again.
    if (!w || w->state == 0 || w->state >= 3)
        return false;
    switch (step) {
    case WebPageStep::confirm:
        w->state = 2;
        return true;
    case WebPageStep::cancel:
        w->state = 0;
        return true;
    // Both ways of paying leave the switch to share the approval below; they part again once the
    // control number is set.
    case WebPageStep::payByService:
    case WebPageStep::payByCard:
        break;
    }
    // The charge is amount plus VAT, so 10000 and 1000 are approved as 11000. The order number is
    // the shop transaction id, which lets ledger() rows of the web payment and the approval be
    // matched.
    w->controlNo = approve(w->shopTransactionId(), w->amount + w->vat);
    w->authNo = std::to_string(40000000 + newId());
    // Stops at state 3 with an approval but no entry in m_payments; the card path goes on to
    // record one and ends at 4.
    if (step == WebPageStep::payByService) {
        w->state = 3;
        return true;
    }
    // Paid on the page itself: the server records the payment.
    PaymentEntry e;
    e.idbranch = w->idbranch;
    e.idcustomer = w->idcustomer;
    PaymentResult &r = e.result;
    r.idpaymentresult = newId();
    r.idpaymcomp = 1;
    r.state = 1;
    r.appPay = true;
    r.issuerCode = "026";
    r.phoneNo = customer(w->idcustomer) ? customer(w->idcustomer)->telno : std::string();
    r.sellerNo = "DEMO0001";
    r.item = std::string(DrCall::callTypeToString(0));
    r.authno = w->controlNo;
    r.authno2 = w->authNo;
    // The last approval is still the one made above, because the mutex has been held since. The
    // result has eight digits, such as 20260325, the form the cancel handlers compare with.
    r.payDate = "20" + m_approvals.back().date;
    r.amount = w->amount + w->vat;
    r.vat = w->vat;
    r.installment = "00";
    r.regdate = demo::nowText();
    m_payments.push_back(e);
    // Links the web payment to the recorded result, so both sides carry the same id.
    w->idpaymentresult = r.idpaymentresult;
    w->state = 4;
    return true;
}

// Flags the approval alone; recorded payments and web payments keep their state, so the gateway
// and the office then disagree. Returns false for an unknown order number or one with no standing
// approval.
bool DemoStore::cancelAtGatewaySite(const std::string &orderNo)
{
    std::lock_guard lock(m_mutex);
    for (Approval &a : m_approvals) {
        if (a.orderNo == orderNo && !a.cancelled) {
            a.cancelled = true;
            return true;
        }
    }
    return false;
}

bool DemoStore::forgetAtGateway(const std::string &authno)
{
    std::lock_guard lock(m_mutex);
    const auto it = std::find_if(m_approvals.begin(), m_approvals.end(),
                                 [&](const Approval &a) { return a.authno == authno; });
    if (it == m_approvals.end())
        return false;
    // Once erased, a cancellation of this approval is answered with 8001, and its order number can
    // be approved again.
    m_approvals.erase(it);
    return true;
}

void DemoStore::installGateway(StandinServer &server)
{
    onGateway(server, "/card_auth.php", [this](const json::JsonOut &body) {
        const std::string card = text(body, "cardNumber");
        const std::string period = text(body, "period");
        const std::string orderNo = text(body, "orderno");
        // A missing amount becomes a JSON null, which then fails the integer test instead of
        // throwing.
        const auto amount = body.value("amount", json::JsonOut());
        // The type test stands before get, so the value is read only from an integer. These checks
        // look at the request alone and therefore run before the lock is taken.
        if (!digits(card) || card.size() < 15 || card.size() > 16 || !digits(period) || period.size() != 4
            || !amount.is_number_integer() || amount.get<int>() <= 0 || text(body, "apinumber").empty())
            return cardAnswer("9001", "카드정보 오류");

        std::lock_guard lock(m_mutex);
        if (m_faults.refuseAuth || endsWith(card, "0002"))
            return cardAnswer("5100", "한도초과");
        // A cancelled approval still occupies its order number. A refused card was never recorded,
        // so the same order number can be tried again, and requests without an order number are
        // not compared.
        if (!orderNo.empty()
            && std::any_of(m_approvals.begin(), m_approvals.end(),
                           [&](const Approval &a) { return a.orderNo == orderNo; }))
            return cardAnswer("9002", "중복된 주문번호");

        approve(orderNo, amount.get<int>());
        // This reference into the vector is valid until the vector changes, so nothing may be
        // added between here and its last use below.
        const Approval &a = m_approvals.back();

        QvrResCard answer;
        answer.resCd = "0000";
        answer.message = "정상승인";
        answer.tradeSerial = "T" + a.authno;
        answer.buyercode = "04";
        answer.buyername = "데모카드";
        answer.approvedAt = a.date + "120000";
        answer.authno = a.authno;
        answer.cardno = card.substr(0, 4) + "-****-****-****";
        // The approval is already in the ledger when the answer is held back, so a repeat with the
        // same order number gets 9002 and a test can see the charge.
        Reply reply = Reply::json(json::dump(answer.toJson()));
        // Approved, then the answer is lost on the way back.
        reply.hang = m_faults.loseAuthAnswer || endsWith(card, "0003");
        return reply;
    });

    onGateway(server, "/card_cancel.php", [this](const json::JsonOut &body) {
        const std::string authno = text(body, "org_authno");
        const std::string authdate = text(body, "org_authdate");
        std::lock_guard lock(m_mutex);
        if (m_faults.refuseCancel)
            return cardAnswer("7001", "취소 처리 불가");
        // Number and date must both match: an approval dated 260325 is found with 20260325, and a
        // right number with another date is answered as unknown.
        const auto it = std::find_if(m_approvals.begin(), m_approvals.end(), [&](const Approval &a) {
            return a.authno == authno && "20" + a.date == authdate;
        });
        if (it == m_approvals.end())
            return cardAnswer("8001", "원거래 없음");
        if (it->cancelled)
            return cardAnswer("8002", "이미 취소된 거래");
        it->cancelled = true;
        return cardAnswer("0000", "취소완료");
    });

    onGateway(server, "/app_cancel.php", [this](const json::JsonOut &body) {
        const std::string controlNo = text(body, "controlNo");
        const std::string date = text(body, "approvalReqDate");
        std::lock_guard lock(m_mutex);
        json::JsonOut answer;
        // Refusals report an amount of 0; a successful cancellation overwrites it with the
        // approved amount.
        answer["amount"] = 0;
        // Holds answer by reference, so fields set before the call, such as the amount and control
        // number on success, go out with it.
        const auto say = [&answer](const char *resCd, const char *message) {
            answer["resCd"] = resCd;
            answer["message"] = message;
            return Reply::json(json::dump(answer));
        };
        if (m_faults.refuseCancel)
            return say("7001", "취소 처리 불가");
        const auto it = std::find_if(m_approvals.begin(), m_approvals.end(), [&](const Approval &a) {
            return a.authno == controlNo && "20" + a.date == date;
        });
        if (it == m_approvals.end())
            return say("8001", "원거래 없음");
        if (it->cancelled)
            return say("8002", "이미 취소된 거래");
        it->cancelled = true;
        answer["amount"] = it->amount;
        answer["controlNo"] = controlNo;
        return say("0000", "취소완료");
    });
}

} // namespace tavlin::standin
