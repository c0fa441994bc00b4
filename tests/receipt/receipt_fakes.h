#pragma once

#include "core/receipt/receipt_controller.h"
#include "records/payment/payment_result.h"

#include <QFile>
#include <QStringList>

#include <vector>

namespace tavlin::testing {

// The desktop of a receipt under test: the save dialog gives pathToGive ("" = cancelled),
// the clipboard and the uploads are kept; an upload waits until the test answers it.
struct FakeReceiptDesk final : ReceiptDesk
{
    struct Upload
    {
        QString path;
        QString name;
        QByteArray bytes; // the file as it was when uploaded
        Callback<QString> done;
    };

    QString pathToGive;
    QStringList dialogs; // title + "|" + proposed name
    QList<QByteArray> clipboard;
    std::vector<Upload> uploads;

    QString askSavePath(const QString &title, const QString &proposedName) override
    {
        dialogs << title + u'|' + proposedName;
        return pathToGive;
    }
    void putPngOnClipboard(const QByteArray &png) override { clipboard << png; }
    void upload(const QString &path, const QString &uploadName, Callback<QString> done) override
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        uploads.push_back({path, uploadName, file.readAll(), std::move(done)});
    }
};

inline PaymentResult cardPayment()
{
    PaymentResult p;
    p.idpaymentresult = 951;
    p.idpaymcomp = 1;
    p.state = 1;
    p.issuerCode = "029";
    p.phoneNo = "01055551001";
    p.sellerNo = "DEMO0001";
    p.item = "대리운전";
    p.authno = "30010951";
    p.payDate = "20261215";
    p.amount = 11000;
    p.vat = 1000;
    p.installment = "00";
    p.cardno = "9410-12**-****-****";
    p.regdate = "2026-12-15 09:10:00";
    return p;
}

inline PaymentResult appPayment()
{
    PaymentResult p = cardPayment();
    p.appPay = true;
    p.issuerCode = "KKO";
    p.authno = "C20260954";
    p.authno2 = "30020954";
    p.cardno.clear();
    p.amount = 10800;
    p.vat = 800;
    return p;
}

} // namespace tavlin::testing
