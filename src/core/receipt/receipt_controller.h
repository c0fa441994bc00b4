#pragma once

#include "common/expected.h"
#include "core/screen_base/callback.h"
#include "core/screen_base/screen_host.h"
#include "records/payment/payment_result.h"
#include "records/payment/seller.h"

#include <QByteArray>
#include <QDate>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace tavlin {

// One row of the receipt's two-column table.
struct ReceiptRow
{
    enum class Kind {
        head, // a bold band over the full width
        line,
        tall, // the address: 45 units high
    };
    Kind kind = Kind::line;
    QString label;
    QString value;
    bool operator==(const ReceiptRow &) const = default;
};

// The payment block then the merchant block.
std::vector<ReceiptRow> receiptRows(const PaymentResult &payment, const Seller &seller);
// The untaxed part of the base: (amount - vat) - 10 * vat, in whole won.
std::int64_t receiptServiceFee(const PaymentResult &payment);
// The approval number a receipt shows: authno2 for an app payment, else authno.
QString receiptApprovalNumber(const PaymentResult &payment);
// "receipt_" + approval number + ".png", the name the save dialog proposes.
QString receiptFileName(const PaymentResult &payment);
// "receipt_" + yyyyMMdd + "_" + issuer code + "_" + approval number + ".png", the name the
// upload carries.
QString receiptUploadName(const PaymentResult &payment, const QDate &day);
// https:// + the host serverRoot begins with + the path the upload answered.
QString receiptDownloadLink(const QString &serverRoot, const QString &path);
// A plain address check before anything is sent: one "@", a dotted domain, no blanks.
bool receiptEmailLooksValid(const QString &email);

// Uploads the file at path to the app server's receipt address as one multipart part
// "upfile" named uploadName; done gets the reply text for status 200, else "".
void uploadReceiptFile(const QString &path, const QString &uploadName, std::function<void(QString)> done);

// What the receipt needs of the desktop, apart so it runs without dialogs in tests.
class ReceiptDesk
{
public:
    virtual ~ReceiptDesk() = default;
    // The save-file dialog; the chosen path, or "" when cancelled.
    virtual QString askSavePath(const QString &title, const QString &proposedName) = 0;
    // The PNG bytes onto the clipboard as one "image/png" item.
    virtual void putPngOnClipboard(const QByteArray &png) = 0;
    // The multipart upload of the file at path under uploadName; done gets the reply text,
    // or "" when none came.
    virtual void upload(const QString &path, const QString &uploadName, Callback<QString> done) = 0;
};

// The receipt of one payment, without widgets: the merchant and the customer's address from
// the server, the capture as PNG, saving, copying and e-mailing it as a download link.
// The view draws rows() and gives the capture of its receipt area.
class ReceiptController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReceiptController)

public:
    static inline const QString kSaveTitle = QStringLiteral("저장할 위치와 이름을 선택하세요:");
    // Renders the receipt area as PNG bytes, or why it could not.
    using Capture = std::function<Expected<QByteArray>()>;

    ReceiptController(ScreenHost &host, ReceiptDesk &desk, PaymentResult payment, QObject *parent = nullptr);

    void setCapture(Capture capture) { m_capture = std::move(capture); }
    // The customer whose address is read and updated; 0 for none.
    void setIdcustomer(int idcustomer) { m_idcustomer = idcustomer; }
    // SELLERGET, then EMAILGET.
    void start();

    const PaymentResult &result() const { return m_result; }
    const Seller &seller() const { return m_seller; }
    std::vector<ReceiptRow> rows() const { return receiptRows(m_result, m_seller); }
    const QString &savedEmail() const { return m_savedEmail; }
    const QByteArray &receiptPng() const { return m_png; }
    void setEmailText(const QString &text) { m_emailText = text; }
    const QString &emailText() const { return m_emailText; }

    // "파일로 저장".
    void saveToFileSelected();
    // "클립보드에 복사".
    void copyToClipboardSelected();
    // "이메일 발송", or Enter in the address field.
    void sendEmailSelected();
    // Captures and writes the PNG to path; false when either failed.
    bool saveToFile(const QString &path);

signals:
    // Redraw: the merchant came.
    void changed();
    // The address field gets the customer's stored address.
    void emailLoaded(const QString &email);

private:
    bool getReceiptImage();
    void onUploaded(const QString &reply, const QString &email);
    void onUploadRead(const CommandReply &read, const QString &email);
    void onEmailSent(const QString &email);

    ScreenHost &m_host;
    ReceiptDesk &m_desk;
    Capture m_capture;
    int m_idcustomer = 0;
    const PaymentResult m_result;
    Seller m_seller;
    QByteArray m_png;
    QString m_emailText;
    QString m_savedEmail;
};

} // namespace tavlin
