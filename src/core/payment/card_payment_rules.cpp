/*
 * Carries a typed card payment from the input boxes to the record that is registered after
 * approval. Edits and pastes are spread over six boxes and checked there; the trimmed boxes then
 * become a CardAuthRequest, whose body is what the gateway receives. The gateway's answer is read
 * against that same request, since the record takes its amounts and masked card number from the
 * request and not from the answer. Nothing here sends a request or shows an alert: results go back
 * to the caller, and only PayGuard keeps state between calls.
 */
#include "core/payment/card_payment_rules.h"

#include "common/public.h"
#include "core/screen_base/wall_clock.h"
#include "records/call/dr_call.h"
#include "records/payment/payment_method_conf.h"
#include "records/payment/qvr_res_card.h"

#include <QDebug>
#include <QRandomGenerator>

#include <algorithm>

namespace tavlin {

namespace {

// Length of each box, indexed by CardBox, so the order must match the enum. CardBox::none has no
// entry here and must never be used as an index.
constexpr std::array<int, 6> kCardPieces = {4, 4, 4, 4, 2, 2};

// Steps by enum value, so reordering CardBox changes where the focus goes. Not to be called with
// none: the loop in spread ends there.
CardBox nextBox(CardBox box)
{
    return box == CardBox::expiryYear ? CardBox::none : CardBox(int(box) + 1);
}

// Fills the boxes from `first` with the pieces of `text`; returns the focus after the
// last written box.
CardBox spread(CardEntry &entry, CardBox first, QString text)
{
    // Sixteen digits from cardNo1 fill the four number boxes and return expiryMonth. Text left
    // over after expiryYear is dropped.
    for (CardBox box = first; box != CardBox::none; box = nextBox(box)) {
        const int piece = kCardPieces[std::size_t(box)];
        // An exact fit must end here as well; going on would overwrite the next box with empty
        // text.
        if (piece >= text.size()) {
            entry[box] = text;
            return nextBox(box);
        }
        entry[box] = text.left(piece);
        text = text.mid(piece);
    }
    return CardBox::none;
}

} // namespace

int cardVat(int baseAmount, double priceRate)
{
    // The cast cuts the fraction off: 12,345 at a rate of 100 gives 1234.5, so 1234.
    return int(double(baseAmount) * priceRate / 100 * 0.1);
}

QString amountLine(int amount, int vat)
{
    return QStringLiteral("결제금액: %1 원 (VAT: %2 원)")
        .arg(formatNumber(0, amount), formatNumber(0, vat));
}

std::vector<InstallmentItem> installmentItems()
{
    std::vector<InstallmentItem> items{{QStringLiteral("00"), QStringLiteral("일시불"), true}};
    for (int months = 2; months <= 12; ++months)
        items.push_back({QStringLiteral("%1").arg(months, 2, 10, QLatin1Char('0')),
                         QStringLiteral("%1개월").arg(months), false});
    return items;
}

bool showsInstallments(const PaymentMethodConf &conf, int baseAmount, int installmentMinimum)
{
    // The minimum itself counts: an amount equal to it already shows the choices.
    return conf.installmentEn && baseAmount >= installmentMinimum;
}

std::optional<QString> payRefusal(int companyState, const PaymentMethodConf &conf, int amount)
{
    // The first reason that applies is the one shown, from the company down to the amount. A limit
    // of 0 means no limit, and an amount equal to the limit passes: with 50,000 set, 50,001 is the
    // first refused.
    if (companyState < 1)
        return QStringLiteral("결제사의 결제 기능이 중지되어 결제를 진행할 수 없습니다.(1)");
    if (conf.state == 0)
        return QString::fromStdString(DrCall::callTypeToString(conf.callType)) +
               QStringLiteral("는 지사설정에서 결제기능이 중지되어 있습니다.(2)");
    if (conf.paymLimit1 > 0 && amount > conf.paymLimit1)
        return QStringLiteral("1회 결제제한금액을 초과하여 결제를 진행할 수 없습니다.(제한금액:%1원)")
            .arg(formatNumber(0, conf.paymLimit1));
    return std::nullopt;
}

QString cardCopyText(const CardEntry &entry)
{
    return QStringLiteral("%1-%2-%3-%4, %5-%6")
        .arg(entry.trimmed(CardBox::cardNo1), entry.trimmed(CardBox::cardNo2),
             entry.trimmed(CardBox::cardNo3), entry.trimmed(CardBox::cardNo4),
             entry.trimmed(CardBox::expiryMonth), entry.trimmed(CardBox::expiryYear));
}

QString cleanPastedNumber(const QString &text)
{
    // Trimming takes tabs and line ends off both sides; the loop then removes the five separators
    // wherever they stand. Other characters stay in the text.
    QString cleaned = text.trimmed();
    for (const QChar c : {u'-', u' ', u'/', u'.', u','})
        cleaned.remove(c);
    return cleaned;
}

std::optional<CardBox> afterCardBoxEdit(CardEntry &entry, CardBox box)
{
    // Only cardNo1 and expiryMonth, where a card number and an expiry begin, spread a paste. The
    // other boxes just pass the focus on once they are full.
    switch (box) {
    case CardBox::cardNo1:
    case CardBox::expiryMonth: {
        const QString cleaned = cleanPastedNumber(entry[box]);
        const int fits = kCardPieces[std::size_t(box)];
        // "05/27" in expiryMonth is cleaned to "0527", which is longer than 2: the boxes become
        // "05" and "27", and none is returned to remove the focus.
        if (cleaned.size() > fits)
            return spread(entry, box, cleaned);
        if (cleaned.size() == fits)
            return nextBox(box);
        return std::nullopt;
    }
    case CardBox::cardNo2:
    case CardBox::cardNo3:
    case CardBox::cardNo4:
    case CardBox::expiryYear:
        if (entry.trimmed(box).size() == kCardPieces[std::size_t(box)])
            return nextBox(box);
        return std::nullopt;
    case CardBox::none:
        break;
    }
    return std::nullopt;
}

std::optional<CardEntryProblem> checkCardEntry(const CardEntry &entry)
{
    // Listed in focus order, so the operator is sent to the first box that needs work. The last
    // number box accepts three characters because some card numbers have 15 digits.
    const struct
    {
        CardBox box;
        int minimum;
        int maximum;
        const char16_t *message;
    } checks[] = {
        {CardBox::cardNo1, 4, 4, u"카드번호 앞 4자를 입력하세요."},
        {CardBox::cardNo2, 4, 4, u"카드번호 첫 가운데 4자를 입력하세요."},
        {CardBox::cardNo3, 4, 4, u"카드번호 둘째 가운데 4자를 입력하세요."},
        {CardBox::cardNo4, 3, 4, u"카드번호 끝 4자(혹은 3자)를 입력하세요."},
        {CardBox::expiryMonth, 2, 2, u"유효(만료)월 2자를 입력하세요."},
        {CardBox::expiryYear, 2, 2, u"유효(만료)년 2자를 입력하세요."},
    };
    for (const auto &c : checks) {
        const qsizetype length = entry.trimmed(c.box).size();
        if (length < c.minimum || length > c.maximum)
            return CardEntryProblem{QString::fromUtf16(c.message), c.box};
    }
    return std::nullopt;
}

QString orderNumber(const QDateTime &now, quint32 random)
{
    // Always 15 digits of time and 4 of random: the padding keeps the length at 19, as 70042 gives
    // "0042".
    return now.toString(QStringLiteral("yyMMddHHmmsszzz")) +
           QStringLiteral("%1").arg(random % 10000, 4, 10, QLatin1Char('0'));
}

QString newOrderNumber()
{
    return orderNumber(wallNow(), QRandomGenerator::system()->generate());
}

CardAuthRequest CardAuthRequest::make(const QString &phone, const PaymentMethodConf &conf,
                                      const CardEntry &entry, int amount, int vat,
                                      const QString &installment, const QString &orderNo)
{
    CardAuthRequest r;
    r.phone = phone;
    r.sellerNo = conf.sellerNo;
    r.idpaymcomp = conf.idpaymcomp;
    r.item = QString::fromStdString(DrCall::callTypeToString(conf.callType));
    r.cardNumber = entry.trimmed(CardBox::cardNo1) + entry.trimmed(CardBox::cardNo2) +
                   entry.trimmed(CardBox::cardNo3) + entry.trimmed(CardBox::cardNo4);
    // Year first, the reverse of the box order: month 05 and year 27 become "2705".
    r.period = entry.trimmed(CardBox::expiryYear) + entry.trimmed(CardBox::expiryMonth);
    r.cardNoHead1 = entry.trimmed(CardBox::cardNo1);
    r.cardNoHead2 = entry.trimmed(CardBox::cardNo2);
    r.amount = amount;
    r.vat = vat;
    r.installment = installment;
    r.orderNo = orderNo;
    return r;
}

json::JsonOut CardAuthRequest::body() const
{
    // idpaymcomp and the two number heads are left out: they serve only the record built in
    // approved().
    json::JsonOut body;
    body["phone"] = phone.toStdString();
    body["apinumber"] = sellerNo;
    body["orderno"] = orderNo.toStdString();
    body["item"] = item.toStdString();
    body["cardNumber"] = cardNumber.toStdString();
    body["period"] = period.toStdString();
    body["amount"] = amount;
    body["vat"] = vat;
    body["installment"] = installment.toStdString();
    return body;
}

PaymentResult CardAuthRequest::approved(const QvrResCard &answer, const QDate &today) const
{
    PaymentResult p;
    // No server id yet: the record is still to be registered.
    p.idpaymentresult = 0;
    p.idpaymcomp = idpaymcomp;
    p.state = 1;
    p.appPay = false;
    p.issuerCode = answer.buyercode;
    p.phoneNo = phone.toStdString();
    p.sellerNo = sellerNo;
    p.item = item.toStdString();
    p.authno = answer.authno;
    // The size is tested first, so the six-character range below never runs past the end of a
    // shorter text.
    const bool dated = answer.approvedAt.size() >= 6 &&
                       std::all_of(answer.approvedAt.begin(), answer.approvedAt.begin() + 6,
                                   [](char c) { return c >= '0' && c <= '9'; });
    p.payDate = dated ? answer.payDate()
                      : today.toString(QStringLiteral("yyyyMMdd")).toStdString();
    p.amount = amount;
    p.vat = vat;
    p.installment = installment.toStdString();
    // The record gets only the first two groups, as 1234-5678-****-****; the full number stays in
    // the request.
    p.cardno = (cardNoHead1 + QLatin1Char('-') + cardNoHead2 + QStringLiteral("-****-****")).toStdString();
    return p;
}

CardAuthOutcome readCardAuthAnswer(const CardAuthRequest &request, const QvrResult &answer,
                                   const QDate &today)
{
    using Kind = CardAuthOutcome::Kind;
    // A negative status means there is no gateway body to parse; content is then already the text
    // for the alert.
    if (answer.statusCode < 0)
        return {answer.outcomeUnknown ? Kind::unknown : Kind::failed, answer.content, {}};
    const auto read = json::readText(answer.content.toStdString(), QvrResCard::fromJson);
    // An answer that cannot be read is not a failure: calling it one would invite a second payment
    // while the first may have been charged.
    if (!read) {
        qWarning().noquote() << "cannot read the gateway's card answer:"
                             << QString::fromStdString(read.error());
        return {Kind::unknown, QvrResult::outcomeUnknownText(), {}};
    }
    if (!read->isSuccess())
        return {Kind::failed,
                QStringLiteral("결제를 실패하였습니다.[%1]").arg(QString::fromStdString(read->message)),
                {}};
    return {Kind::approved, {}, request.approved(*read, today)};
}

PayGuard::PayGuard(NamedTimers &timers, QString name, int holdMs)
    : m_timers(timers), m_name(std::move(name)), m_holdMs(holdMs)
{
}

// Two holds are set at once, the flag and the timer, and both must be over before the next press
// counts. If the requests finish after 500 ms, the guard still holds until 2000 ms; if they take 5
// seconds, it holds until end().
bool PayGuard::tryBegin()
{
    if (held())
        return false;
    m_inFlight = true;
    // The callback is empty because only isActive is asked of this timer.
    m_timers.start(m_name, m_holdMs, [] {});
    return true;
}

// Must be reached on every way a payment can finish, failures included; otherwise the flag keeps
// the guard held after the timer has run out.
void PayGuard::end()
{
    m_inFlight = false;
}

} // namespace tavlin
