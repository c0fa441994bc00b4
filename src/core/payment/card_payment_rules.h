#pragma once

#include "core/screen_base/named_timers.h"
#include "core/payment/qvr_result.h"
#include "records/json_rules.h"
#include "records/payment/payment_result.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace tavlin {

struct PaymentMethodConf;
struct QvrResCard;

inline const QString kCardAuthPath = QStringLiteral("/card_auth.php");

// VAT of a card amount: the integer part of base x price_rate / 100 x 0.1, never rounded up.
int cardVat(int baseAmount, double priceRate);
// "결제금액: 11,000 원 (VAT: 1,000 원)"
QString amountLine(int amount, int vat);

// One installment choice; the gateway takes the two-digit code.
struct InstallmentItem
{
    QString installment;
    QString label;
    bool selected = false;
};
// "00" 일시불 (selected), then "02" 2개월 ... "12" 12개월; there is no "01".
std::vector<InstallmentItem> installmentItems();
bool showsInstallments(const PaymentMethodConf &conf, int baseAmount, int installmentMinimum);

// Why the pay button may not start a payment (company stopped, payment method off, over
// the one-time limit); nothing when it may. `amount` includes VAT.
std::optional<QString> payRefusal(int companyState, const PaymentMethodConf &conf, int amount);

// The six card boxes in the order Enter and the spreading walk them.
enum class CardBox { cardNo1, cardNo2, cardNo3, cardNo4, expiryMonth, expiryYear, none };

struct CardEntry
{
    std::array<QString, 6> boxes; // indexed by CardBox

    QString &operator[](CardBox box) { return boxes[std::size_t(box)]; }
    const QString &operator[](CardBox box) const { return boxes[std::size_t(box)]; }
    QString trimmed(CardBox box) const { return (*this)[box].trimmed(); }
};

// "카드번호 복사": the trimmed boxes as 1234-5678-9012-3456, 05-27.
QString cardCopyText(const CardEntry &entry);

// A pasted card number or expiry without its blanks and separators.
QString cleanPastedNumber(const QString &text);

// What an edit of `box` does: it may spread a paste over the boxes (written into `entry`)
// and move the focus. The focus to take (CardBox::none: remove it), or nothing to stay.
std::optional<CardBox> afterCardBoxEdit(CardEntry &entry, CardBox box);

// The first missing or short card or expiry input: its alert and the box to focus.
struct CardEntryProblem
{
    QString message;
    CardBox box;
};
std::optional<CardEntryProblem> checkCardEntry(const CardEntry &entry);

// A fresh order number for each authorisation, so a retried payment after a lost answer is
// not charged twice: the time to the millisecond and four random digits.
QString orderNumber(const QDateTime &now, quint32 random);
QString newOrderNumber();

// One authorisation attempt. It holds the card number only as long as the attempt lives
// and has no text form.
struct CardAuthRequest
{
    QString phone;
    std::string sellerNo;
    int idpaymcomp = 0;
    QString item;
    QString cardNumber;
    QString period; // YYMM
    QString cardNoHead1;
    QString cardNoHead2;
    int amount = 0; // VAT included
    int vat = 0;
    QString installment;
    QString orderNo;

    static CardAuthRequest make(const QString &phone, const PaymentMethodConf &conf,
                                const CardEntry &entry, int amount, int vat,
                                const QString &installment, const QString &orderNo);
    // The "/card_auth.php" body, keys in the gateway's order.
    json::JsonOut body() const;
    // The payment record to register after the gateway approved it. An approval time
    // without its six date digits dates the payment `today`, so it can still be cancelled.
    PaymentResult approved(const QvrResCard &answer, const QDate &today) const;
};

// What the gateway's answer to an authorisation means for the payment.
struct CardAuthOutcome
{
    enum class Kind {
        approved, // `payment` is to be registered
        failed,   // not charged: `message` for the alert
        unknown,  // maybe charged: check the gateway before paying again
    };
    Kind kind = Kind::failed;
    QString message;
    std::optional<PaymentResult> payment;
};
CardAuthOutcome readCardAuthAnswer(const CardAuthRequest &request, const QvrResult &answer,
                                   const QDate &today);

// The pay button's guard: no second payment within 2 seconds of a press, nor while the
// first one's requests are in flight. Its time runs on the host's timers under `name`.
class PayGuard final
{
public:
    PayGuard(NamedTimers &timers, QString name, int holdMs = 2000);

    // True and armed when free; false while held.
    bool tryBegin();
    // The payment's requests are done; the guard frees once its time has passed as well.
    void end();
    bool held() const { return m_inFlight || m_timers.isActive(m_name); }

private:
    NamedTimers &m_timers;
    const QString m_name;
    const int m_holdMs;
    bool m_inFlight = false;
};

} // namespace tavlin
