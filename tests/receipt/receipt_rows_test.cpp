/*
 * Checks the free functions that turn a payment and a merchant into receipt rows, file names and a
 * download link, plus the address check used before mailing. Payments come from the shared fakes
 * and rows are looked up by their label, so most expectations do not depend on position; one test
 * pins the full order. No host or controller is involved.
 */
#include <gtest/gtest.h>

#include "core/receipt/receipt_controller.h"
#include "receipt_fakes.h"

namespace tavlin {
namespace {

using testing::appPayment;
using testing::cardPayment;

Seller demoSeller()
{
    Seller s = Seller::withSellerNo("DEMO0001");
    s.name = "타블린 대리운전";
    s.bizno = "1208812345";
    s.manName = "김대표";
    s.telno = "0215880000";
    s.address = "서울특별시 강남구 테헤란로 123";
    return s;
}

// Gives the value of the first row with this label. A missing row fails the test but does not stop
// it, so an expected "" cannot pass merely because the row is absent.
QString valueOf(const std::vector<ReceiptRow> &rows, const QString &label)
{
    for (const ReceiptRow &row : rows)
        if (row.label == label)
            return row.value;
    ADD_FAILURE() << "no row " << label.toStdString();
    return {};
}

TEST(ReceiptRowsTest, CardAndAppPaymentsDifferInApprovalIssuerAndCardRows)
{
    struct Case
    {
        PaymentResult payment;
        QString approval, issuer, cardNo, fileName;
    };
    // The app payment shows its second approval number, 30020954, instead of C20260954, and the
    // same number goes into its file names. Its cleared card number is shown as "-".
    const Case cases[] = {
        {cardPayment(), "30010951", "신한카드", "9410-12**-****-****", "receipt_30010951.png"},
        {appPayment(), "30020954", "카카오페이/앱", "-", "receipt_30020954.png"},
    };
    for (const Case &c : cases) {
        const auto rows = receiptRows(c.payment, demoSeller());
        SCOPED_TRACE(c.approval.toStdString());
        EXPECT_EQ(valueOf(rows, "승인번호"), c.approval);
        EXPECT_EQ(valueOf(rows, "카드사/페이"), c.issuer);
        EXPECT_EQ(valueOf(rows, "카드번호"), c.cardNo);
        EXPECT_EQ(receiptFileName(c.payment), c.fileName);
        // The upload name takes the raw issuer code, not the label shown in the row: the app
        // payment gives receipt_20261215_KKO_30020954.png.
        EXPECT_EQ(receiptUploadName(c.payment, QDate(2026, 12, 15)),
                  "receipt_20261215_" + QString::fromStdString(c.payment.issuerCode) + "_" + c.approval + ".png");
    }
    // The whole table in its order: heads, money through the number format, the merchant.
    const auto rows = receiptRows(cardPayment(), demoSeller());
    QStringList labels;
    for (const ReceiptRow &row : rows)
        labels << row.label;
    EXPECT_EQ(labels.join(','), "결제 정보,상품명,승인번호,카드사/페이,카드번호,할부(개월),거래일시,금액,부가세,총결제금액,"
                                "봉사료,비고,가맹점 정보,상호명,사업자번호,대표자,주소,전화번호");
    EXPECT_EQ(rows.front().kind, ReceiptRow::Kind::head);
    // Index 12 is the merchant heading and 16 the address, so a row added before them shifts both
    // checks.
    EXPECT_EQ(rows[12].kind, ReceiptRow::Kind::head);
    EXPECT_EQ(rows[16].kind, ReceiptRow::Kind::tall);
    // Installment "00" is shown as a single payment, not as a number of months.
    EXPECT_EQ(valueOf(rows, "할부(개월)"), "일시불");
    EXPECT_EQ(valueOf(rows, "거래일시"), "2026-12-15 09:10:00");
    EXPECT_EQ(valueOf(rows, "비고"), "");
    EXPECT_EQ(valueOf(rows, "전화번호"), "021-588-0000");
    EXPECT_EQ(valueOf(rows, "상호명"), "타블린 대리운전");
}

TEST(ReceiptRowsTest, MoneyRowsAndServiceFee)
{
    struct Case
    {
        std::int64_t amount, vat;
        const char *base, *vatText, *total, *fee;
    };
    // The base is amount minus VAT, and the fee is the base minus ten times the VAT: 10800 and 800
    // give 10000, then 10000 - 8000 = 2000.
    const Case cases[] = {
        {11000, 1000, "10,000원", "1,000원", "11,000원", "0원"},
        {10800, 800, "10,000원", "800원", "10,800원", "2,000원"},
        // More VAT than a tenth of the base: negative, as the formula gives.
        {1200, 200, "1,000원", "200원", "1,200원", "-1,000원"},
        {0, 0, "0원", "0원", "0원", "0원"},
    };
    for (const Case &c : cases) {
        PaymentResult p = cardPayment();
        p.amount = c.amount;
        p.vat = c.vat;
        const auto rows = receiptRows(p, Seller::withSellerNo("X"));
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(valueOf(rows, "금액"), c.base);
        EXPECT_EQ(valueOf(rows, "부가세"), c.vatText);
        EXPECT_EQ(valueOf(rows, "총결제금액"), c.total);
        EXPECT_EQ(valueOf(rows, "봉사료"), c.fee);
    }
}

TEST(ReceiptRowsTest, PlaceholderSellerLeavesTheMerchantRowsEmpty)
{
    const auto rows = receiptRows(cardPayment(), Seller::withSellerNo("DEMO0001"));
    // The rows must still be there with empty values, since valueOf reports a label it cannot
    // find.
    for (const char *label : {"상호명", "사업자번호", "대표자", "주소", "전화번호"})
        EXPECT_EQ(valueOf(rows, label), "") << label;
}

TEST(ReceiptRowsTest, DownloadLinkUsesHttpsAndTheServerHost)
{
    // The root's own path is dropped and the upload path follows the host directly; a port, as in
    // the second case, stays.
    EXPECT_EQ(receiptDownloadLink("api.example.com/tavlin", "/upload/receipts/a.png"),
              "https://api.example.com/upload/receipts/a.png");
    EXPECT_EQ(receiptDownloadLink("127.0.0.1:8443", "/r/b.png"), "https://127.0.0.1:8443/r/b.png");
}

TEST(ReceiptRowsTest, EmailCheck)
{
    for (const char *good : {"kim@example.com", "a.b+c@mail.co.kr"})
        EXPECT_TRUE(receiptEmailLooksValid(good)) << good;
    // Among the refused forms are a domain without a dot, a space inside the name and a second @.
    for (const char *bad : {"", "kim", "kim@", "@example.com", "kim@example", "kim @example.com", "a@b@c.com"})
        EXPECT_FALSE(receiptEmailLooksValid(bad)) << bad;
}

} // namespace
} // namespace tavlin
