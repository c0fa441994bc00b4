/*
 * Builds the rows of a payment receipt and lets staff save its image, copy it or mail a download
 * link. start() loads the seller and then, when a customer is set, the stored address. Save, copy
 * and mail each capture a fresh image into m_png. Mailing is a chain in which each step waits for
 * the one before: temporary file, upload, link taken from the upload's reply, mail command, then
 * an update of the customer's address. m_savedEmail keeps the address known to be stored, which
 * decides whether that last update is needed.
 */
#include "core/receipt/receipt_controller.h"

#include "common/public.h"
#include "core/screen_base/command_reply.h"
#include "core/home/data_home.h"
#include "core/net/log_mask.h"
#include "core/screen_base/reply_road.h"
#include "core/net/server_transport.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QUrl>

#include <memory>

namespace tavlin {

namespace {

const QString kDoneText = QStringLiteral("완료하였습니다.");
const QString kFailedText = QStringLiteral("실패하였습니다.");
const QString kCopiedText = QStringLiteral("복사하였습니다. 원하는 곳에 붙여넣기하세요.");
const QString kFileFailedText = QStringLiteral("파일 저장에 실패하였습니다.");
const QString kUploadFailedText = QStringLiteral("영수증 파일을 메일 서버에 업로드하지 못하였습니다.");
const QString kBadEmailText = QStringLiteral("이메일 주소를 확인해 주세요.");

// The amount passes through double, which holds whole numbers exactly up to 2^53.
QString won(std::int64_t value)
{
    return formatNumber(0, double(value)) + QStringLiteral("원");
}

QString text(const std::string &value)
{
    return QString::fromStdString(value);
}

ReceiptRow line(const char *label, const QString &value)
{
    return {ReceiptRow::Kind::line, QString::fromUtf8(label), value};
}

} // namespace

// Takes VAT as a tenth of the taxed price, so 10 * vat is that price and whatever else the net
// amount holds is the service fee. With amount 115000 and vat 10000 the net is 105000, the taxed
// price 100000 and the fee 5000; with amount 110000 and the same vat it is 0.
std::int64_t receiptServiceFee(const PaymentResult &payment)
{
    return (payment.amount - payment.vat) - 10 * payment.vat;
}

// App payments show authno2 and the others authno. Both file names and the receipt row go through
// here, so they agree on the number.
QString receiptApprovalNumber(const PaymentResult &payment)
{
    return text(payment.appPay ? payment.authno2 : payment.authno);
}

QString receiptFileName(const PaymentResult &payment)
{
    return QStringLiteral("receipt_") + receiptApprovalNumber(payment) + QStringLiteral(".png");
}

// The three-argument arg() fills the places in one pass, so a percent sign inside a code is not
// taken for another place. Issuer 01 with approval 1234 ends the name in _01_1234.png.
QString receiptUploadName(const PaymentResult &payment, const QDate &day)
{
    return QStringLiteral("receipt_%1_%2_%3.png")
        .arg(day.toString(QStringLiteral("yyyyMMdd")), text(payment.issuerCode), receiptApprovalNumber(payment));
}

// Keeps only what stands before the first slash of the server root, because the path counts from
// the host. Root "host/app" with path "/r.png" gives host/r.png behind the scheme, without "/app".
// The path must bring its own leading slash, which onUploadRead() checks.
QString receiptDownloadLink(const QString &serverRoot, const QString &path)
{
    const QString host = serverRoot.section(u'/', 0, 0);
    return QStringLiteral("https://") + host + path;
}

bool receiptEmailLooksValid(const QString &email)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^[^@\s]+@[^@\s.]+(\.[^@\s.]+)+$)"));
    return pattern.match(email).hasMatch();
}

// Hands `done` the reply body on HTTP 200 and an empty string on every failure, so an empty body
// also reads as a failure to the caller.
void uploadReceiptFile(const QString &path, const QString &uploadName, std::function<void(QString)> done)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "파일 업로드 실패:" << file.errorString();
        // Queued rather than called directly, so `done` does not run before this function has
        // returned to a caller that may still be setting up.
        QMetaObject::invokeMethod(&DataHome::transport(), [done = std::move(done)] { done({}); }, Qt::QueuedConnection);
        return;
    }
    DataHome::transport().postFile(
        QUrl(DataHome::url_upload_receipt()), "upfile", uploadName, file.readAll(),
        [done = std::move(done)](const HttpReply &reply) {
            if (reply.status == 200) {
                done(QString::fromUtf8(reply.body));
                return;
            }
            // Status 0 means no HTTP status arrived, so the transport's error text is logged in
            // place of a code.
            if (reply.status != 0)
                qWarning().noquote() << "request.send failed:" << reply.status;
            else
                qWarning().noquote() << "파일 업로드 실패:" << reply.errorText;
            done({});
        });
}

std::vector<ReceiptRow> receiptRows(const PaymentResult &p, const Seller &s)
{
    QString issuer = text(PaymentResult::issuercodeToString(p.issuerCode));
    if (p.appPay)
        issuer += QStringLiteral("/앱");
    // The net and VAT rows add up to the total; the service fee is already part of the net row and
    // must not be added again. For a total of 115000 with vat 10000 the rows read 105000, 10000,
    // 115000 and a fee of 5000.
    return {
        {ReceiptRow::Kind::head, QStringLiteral("결제 정보"), {}},
        line("상품명", text(p.item)),
        line("승인번호", receiptApprovalNumber(p)),
        line("카드사/페이", issuer),
        line("카드번호", p.appPay ? QStringLiteral("-") : text(p.cardno)),
        line("할부(개월)", text(PaymentResult::installmentToString(p.installment))),
        line("거래일시", text(p.regdate)),
        line("금액", won(p.amount - p.vat)),
        line("부가세", won(p.vat)),
        line("총결제금액", won(p.amount)),
        line("봉사료", won(receiptServiceFee(p))),
        line("비고", {}),
        {ReceiptRow::Kind::head, QStringLiteral("가맹점 정보"), {}},
        line("상호명", text(s.name)),
        line("사업자번호", text(s.bizno)),
        line("대표자", text(s.manName)),
        {ReceiptRow::Kind::tall, QStringLiteral("주소"), text(s.address)},
        line("전화번호", formatPhoneNo(text(s.telno))),
    };
}

// The seller number is read from m_result because `payment` has been moved from by then. Members
// initialize in declaration order, so m_result has to stay declared before m_seller.
ReceiptController::ReceiptController(ScreenHost &host, ReceiptDesk &desk, PaymentResult payment, QObject *parent)
    : QObject(parent), m_host(host), m_desk(desk), m_result(std::move(payment)),
      m_seller(Seller::withSellerNo(m_result.sellerNo))
{
}

void ReceiptController::start()
{
    m_host.commands().getSellerInfo(
        text(m_result.sellerNo),
        replyTo(m_host,
                ReplyAlerts{"onGetSellerInfoReceived", QStringLiteral("통신문제로 가맹점 정보를 조회할 수 없습니다."),
                            [](const QString &m) { return QStringLiteral("가맹점 정보를 조회할 수 없습니다.(%1)").arg(m); }},
                {this, [this](const CommandReply &reply) {
                     auto seller = Seller::fromJson(reply.data());
                     if (!seller) {
                         // The placeholder stays: the merchant rows are left empty.
                         qWarning().noquote() << "onGetSellerInfoReceived: unreadable merchant:"
                                              << text(seller.error());
                         return;
                     }
                     m_seller = std::move(seller).value();
                     emit changed();
                     // The address is asked for only after a readable seller has arrived, and
                     // customer id 0 means there is no one to look up.
                     if (m_idcustomer == 0)
                         return;
                     m_host.commands().getCustomerEmail(
                         m_idcustomer,
                         replyTo(m_host,
                                 ReplyAlerts{"onGetCustomerEmailReceived",
                                             QStringLiteral("통신문제로 이메일 정보를 조회할 수 없습니다."),
                                             [](const QString &m) {
                                                 return QStringLiteral("이메일 정보를 조회할 수 없습니다.(%1)").arg(m);
                                             }},
                                 {this, [this](const CommandReply &emailReply) {
                                      m_savedEmail = emailReply.message().trimmed();
                                      m_emailText = m_savedEmail;
                                      emit emailLoaded(m_savedEmail);
                                  }}));
                 }}));
}

// Alerts by itself on failure, and a missing capture function or an empty image counts as one.
// m_png is replaced only on success, so callers must check the result before using it.
bool ReceiptController::getReceiptImage()
{
    Expected<QByteArray> png = m_capture ? m_capture() : Expected<QByteArray>::failure("no receipt area");
    if (!png || png->isEmpty()) {
        m_host.alert(QStringLiteral("이미지 캡처 실패: ") + text(png ? std::string("empty image") : png.error()));
        return false;
    }
    m_png = std::move(png).value();
    return true;
}

bool ReceiptController::saveToFile(const QString &path)
{
    m_host.holdProgress();
    const bool captured = getReceiptImage();
    // Released before the early return, so that a failed capture does not leave the progress
    // display held.
    m_host.releaseProgress();
    if (!captured)
        return false;
    QFile file(path);
    // A short write counts as failure, and flush() brings out errors that buffering would
    // otherwise hide until the file closes.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(m_png) != m_png.size()
        || !file.flush()) {
        qWarning().noquote() << "파일 저장 실패:" << file.errorString();
        return false;
    }
    return true;
}

void ReceiptController::saveToFileSelected()
{
    const QString path = m_desk.askSavePath(kSaveTitle, receiptFileName(m_result));
    // An empty path means no file was chosen, so neither a capture nor a message follows.
    if (path.isEmpty())
        return;
    m_host.notice(saveToFile(path) ? kDoneText : kFailedText);
}

void ReceiptController::copyToClipboardSelected()
{
    m_host.holdProgress();
    const bool captured = getReceiptImage();
    m_host.releaseProgress();
    // No further message is needed here, as getReceiptImage() has already shown the reason.
    if (!captured)
        return;
    m_desk.putPngOnClipboard(m_png);
    m_host.notice(kCopiedText);
}

void ReceiptController::sendEmailSelected()
{
    // The upload goes out before the e-mail command the rights table checks.
    if (!m_host.requireRight(StaffRight::manCall))
        return;
    // This trimmed copy is carried by value through the whole chain, so editing the field during
    // the upload changes neither the recipient nor the address stored afterwards.
    const QString email = m_emailText.trimmed();
    if (!receiptEmailLooksValid(email)) {
        m_host.alert(kBadEmailText);
        return;
    }
    // A file of our own in the temporary folder, gone after the upload; the server sees
    // the receipt's own name.
    auto file = std::make_shared<QTemporaryFile>(QDir::temp().filePath(QStringLiteral("receipt_XXXXXX.png")));
    if (!file->open()) {
        m_host.alert(kFileFailedText);
        return;
    }
    // Closing keeps the file and its generated name on disk; saveToFile() then reopens it by that
    // name and overwrites it.
    file->close();
    if (!saveToFile(file->fileName())) {
        m_host.alert(kFileFailedText);
        return;
    }
    m_host.holdProgress();
    ScreenHost &host = m_host;
    // The callback is tied to the host's life, not the controller's, so the progress hold is
    // released and the file removed even when the receipt was closed meanwhile. Sharing `file`
    // keeps the temporary file from being deleted before the upload ends, and `self` guards the
    // step that needs the controller.
    m_desk.upload(file->fileName(), receiptUploadName(m_result, m_host.now().date()),
                  {m_host.life(), [&host, file, self = QPointer<ReceiptController>(this), email](QString reply) {
                       host.releaseProgress();
                       file->remove();
                       if (self)
                           self->onUploaded(reply, email);
                   }});
}

void ReceiptController::onUploaded(const QString &reply, const QString &email)
{
    if (reply.isEmpty()) {
        m_host.alert(kUploadFailedText);
        return;
    }
    qInfo().noquote() << "File uploaded done, response:" << maskForLog(reply);
    // The upload answers in the command replies' form.
    replyTo(this, {this, [this, email](const CommandReply &read) { onUploadRead(read, email); }})(reply.toUtf8());
}

// The message of an accepted upload is the stored file's path on the server, and the mail carries
// a link to it instead of the image itself.
void ReceiptController::onUploadRead(const CommandReply &read, const QString &email)
{
    if (read.isRefused()) {
        m_host.alert(QStringLiteral("영수증 파일을 메일 서버에 업로드하지 못하였습니다(%1).").arg(read.result()));
        return;
    }
    // Without a path there is nothing to link to.
    if (!read.hasData() || !read.message().startsWith(u'/')) {
        m_host.alert(kUploadFailedText);
        return;
    }
    const QString link = receiptDownloadLink(DataHome::serverRoot(), read.message());
    const QString crlf = QStringLiteral("\r\n\r\n");
    const QString body = QStringLiteral("안녕하세요. ") + text(m_seller.name) + QStringLiteral(" 입니다.") + crlf
        + QStringLiteral("아래의 링크에서 영수증을 다운로드 하시기 바랍니다.") + crlf + link + crlf
        + QStringLiteral("이용에 감사드립니다.");
    m_host.commands().sendEmail(
        email, text(m_result.item) + QStringLiteral(" 결제 영수증 첨부"), body,
        replyTo(m_host,
                ReplyAlerts{"onSendEmailReceived", QStringLiteral("통신문제로 이메일을 발송할 수 없습니다."),
                            [](const QString &m) { return QStringLiteral("통신문제로 이메일을 발송할 수 없습니다.(%1)").arg(m); }},
                {this, [this, email](const CommandReply &) { onEmailSent(email); }}));
}

// The address is stored only once the alert's callback runs. m_savedEmail changes only when the
// update is answered, so after a failed update the next mail to the same address tries to store it
// again.
void ReceiptController::onEmailSent(const QString &email)
{
    m_host.alert(QStringLiteral("이메일을 발송하였습니다.\n5분 ~ 30분 지연되어 도착할 수 있습니다."),
                 {this, [this, email] {
                      // Never over a stored address with nothing, never for no customer.
                      if (m_idcustomer == 0 || email.isEmpty() || email == m_savedEmail)
                          return;
                      m_host.commands().updateCustomerEmail(
                          m_idcustomer, email,
                          replyTo(m_host, ReplyAlerts{"onUpdateCustomerEmailReceived", {}, [](const QString &) { return QString(); }},
                                  {this, [this, email](const CommandReply &) { m_savedEmail = email; }}));
                  }});
}

} // namespace tavlin
