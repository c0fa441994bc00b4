// Receipts: the upload of a receipt image, the e-mails the server sends with its link, and
// the demo payments a receipt can be shown for (a card payment and an app payment).
#include "demo/demo_store.h"

#include "demo/demo_reply.h"

namespace tavlin::standin {

namespace {

// Where the app server takes receipts (the app's serverRoot is host + "/tavlin").
const std::string kUploadPath = "/tavlin/upload/receipt.php";
const std::string kDownloadDir = "/tavlin/upload/receipts/";

bool safeFileName(const std::string &name)
{
    return !name.empty() && name.size() < 200 && name.find('/') == std::string::npos
        && name.find('\\') == std::string::npos && name.find("..") == std::string::npos;
}

} // namespace

std::vector<DemoStore::UploadedFile> DemoStore::uploads()
{
    std::lock_guard lock(m_mutex);
    return m_uploads;
}

std::vector<DemoStore::SentEmail> DemoStore::sentEmails()
{
    std::lock_guard lock(m_mutex);
    return m_sentEmails;
}

void DemoStore::seedReceipts()
{
    // The gateway knows every seeded card payment still standing, applied to a call or not,
    // so 환불 and 취소 of seeded calls and the customer's payment screen can cancel them.
    for (const PaymentEntry &p : m_payments) {
        if (p.result.state != 1 || p.result.appPay || p.result.payDate.size() != 8)
            continue;
        Approval a;
        a.orderNo = "SEED-" + std::to_string(p.result.idpaymentresult);
        a.authno = p.result.authno;
        a.date = p.result.payDate.substr(2);
        a.amount = int(p.result.amount);
        m_approvals.push_back(a);
    }
    // An app payment of the first customer, and a card payment of a named issuer.
    const std::string today = demo::nowText();
    PaymentEntry app;
    app.idbranch = 11;
    app.idcustomer = 301;
    PaymentResult &r = app.result;
    r.idpaymentresult = 954;
    r.idpaymcomp = 1;
    r.state = 1;
    r.appPay = true;
    r.issuerCode = "KKO";
    r.phoneNo = customer(301)->telno;
    r.sellerNo = "DEMO0001";
    r.item = "대리운전";
    r.authno = "C20260954";
    r.authno2 = "30020954";
    r.payDate = today.substr(0, 4) + today.substr(5, 2) + today.substr(8, 2);
    r.amount = 10800;
    r.vat = 800;
    r.installment = "00";
    r.regdate = today;
    m_payments.push_back(app);

    PaymentEntry card = app;
    card.idcustomer = 303;
    card.result.idpaymentresult = 955;
    card.result.appPay = false;
    card.result.issuerCode = "029";
    card.result.phoneNo = customer(303)->telno;
    card.result.authno = "30020955";
    card.result.authno2.clear();
    card.result.amount = 55000;
    card.result.vat = 5000;
    card.result.installment = "03";
    card.result.cardno = "9410-12**-****-****";
    m_payments.push_back(card);
    m_approvals.push_back({"SEED-955", card.result.authno, card.result.payDate.substr(2), 55000, false});
}

void DemoStore::installReceiptCommands(StandinServer &server)
{
    server.onPath(kUploadPath, [this](const Request &request) {
        const Request::FilePart *file = nullptr;
        for (const auto &part : request.files)
            if (part.name == "upfile")
                file = &part;
        if (!file || file->content.empty() || !safeFileName(file->filename))
            return Reply::json(R"({"result":-2,"message":"파일이 없습니다."})");
        std::lock_guard lock(m_mutex);
        m_uploads.push_back({file->filename, file->content});
        json::JsonOut answer;
        answer["result"] = 0;
        answer["message"] = kDownloadDir + file->filename;
        return Reply::json(json::dump(answer));
    });

    on(server, "EMAILSEND", [this](json::ObjectReader &in) {
        const std::string email = in.text("email");
        const std::string subject = in.text("subject");
        const std::string body = in.text("body");
        if (!in.ok())
            return demo::badRequest(in);
        if (email.find('@') == std::string::npos)
            return demo::refused("이메일 주소가 올바르지 않습니다.");
        m_sentEmails.push_back({email, subject, body});
        return demo::ok(0);
    });
}

} // namespace tavlin::standin
