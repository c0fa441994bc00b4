/*
 * Reads and writes the answers to card payments, app payments and app cancellations, and extracts
 * the payment date from the first two. Those two hold only text, so each is described by a table
 * of rows that drives both the shared reader and the shared writer; a change to a row therefore
 * affects both directions. The cancellation is handled field by field because its amount is an
 * integer. The diagnostic lines pass approval and control numbers through diag::approval.
 */
#include "records/payment/qvr_res_card.h"

#include "records/diagnostic_text.h"

#include <array>
#include <utility>

namespace tavlin {

namespace {

// A field the app acts on is read strictly (text or empty); one it only carries is taken
// as whatever text it holds, so an odd type there never loses the answer to a charged card.
enum Use { used, carried };

// One table row: the JSON key, the member of R that holds its value and how strictly it is read.
// The member pointer lets one loop fill or write any record type that has such a table.
template <class R> struct TextField
{
    const char *key;
    std::string R::*member;
    Use use;
};

// The all-text answers, written back in table order.
template <class R, std::size_t N>
Expected<R> readTexts(json::Element element, const char *context,
                      const std::array<TextField<R>, N> &fields)
{
    json::ObjectReader in(element, context);
    R record;
    // A missing key or null gives the empty text either way. They differ on other types: a number
    // 1234 under a used key fails the record, while under a carried key it becomes "1234".
    for (const auto &[key, member, use] : fields)
        record.*member = use == used ? in.textOrEmpty(key) : in.textForm(key);
    return in.finish(std::move(record));
}

// Every value goes out as a JSON string, so a carried field that arrived as the number 1234 is
// written back as the text "1234".
template <class R, std::size_t N>
json::JsonOut writeTexts(const R &record, const std::array<TextField<R>, N> &fields)
{
    json::JsonOut out = json::JsonOut::object();
    for (const auto &field : fields)
        out[field.key] = record.*field.member;
    return out;
}

// The date at the start of `text` when it is long enough and all digits there, else "".
std::string leadingDate(const std::string &text, std::size_t length)
{
    // The length is checked first so that the loop below never reads past the end.
    if (text.size() < length)
        return {};
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return {};
    }
    return text.substr(0, length);
}

// The stated size must equal the number of rows. With fewer rows the remaining entries would hold
// null keys and null member pointers, which the read and write loops would then use. Row order is
// also the key order of the written JSON.
const std::array<TextField<QvrResCard>, 18> kCardFields = {{
    {"resCd", &QvrResCard::resCd, used},
    {"message", &QvrResCard::message, used},
    {"tradeSerial", &QvrResCard::tradeSerial, carried},
    {"tID", &QvrResCard::tID, carried},
    {"buyercode", &QvrResCard::buyercode, used},
    {"buyername", &QvrResCard::buyername, carried},
    {"buyerserial", &QvrResCard::buyerserial, carried},
    {"approvedAt", &QvrResCard::approvedAt, used},
    {"authno", &QvrResCard::authno, used},
    {"producercode", &QvrResCard::producercode, carried},
    {"producername", &QvrResCard::producername, carried},
    {"affiliateno", &QvrResCard::affiliateno, carried},
    {"cash", &QvrResCard::cash, carried},
    {"notice", &QvrResCard::notice, carried},
    {"dscnumber", &QvrResCard::dscnumber, carried},
    {"dscYN", &QvrResCard::dscYN, carried},
    {"cardno", &QvrResCard::cardno, carried},
    {"period", &QvrResCard::period, carried},
}};

// payDate cuts its date from transactionDate, which is why that row is read strictly, like
// approvedAt in the card table. The size must match the row count here too.
const std::array<TextField<QvrResApp>, 14> kAppFields = {{
    {"resCd", &QvrResApp::resCd, used},
    {"message", &QvrResApp::message, used},
    {"shopTransactionId", &QvrResApp::shopTransactionId, carried},
    {"shopOrderNo", &QvrResApp::shopOrderNo, carried},
    {"controlNo", &QvrResApp::controlNo, used},
    {"amount", &QvrResApp::amount, carried},
    {"transactionDate", &QvrResApp::transactionDate, used},
    {"payMethodTypeCode", &QvrResApp::payMethodTypeCode, carried},
    {"vanSerial", &QvrResApp::vanSerial, carried},
    {"authNo", &QvrResApp::authNo, used},
    {"issuerCode", &QvrResApp::issuerCode, used},
    {"acquirerCode", &QvrResApp::acquirerCode, carried},
    {"installmentMonth", &QvrResApp::installmentMonth, carried},
    {"regdate", &QvrResApp::regdate, carried},
}};

} // namespace

Expected<QvrResCard> QvrResCard::fromJson(json::Element element)
{
    return readTexts(element, "QvrResCard", kCardFields);
}

json::JsonOut QvrResCard::toJson() const
{
    return writeTexts(*this, kCardFields);
}

std::string QvrResCard::toString() const
{
    return "QvrResCard, resCd: " + resCd + ", tradeSerial: " + tradeSerial + ", tID: " + tID +
           ", authno: " + diag::approval(authno) + ", message: " + message;
}

std::string QvrResCard::payDate() const
{
    // approvedAt starts with a two-digit year, so the century is put in front: "250102093000"
    // gives "250102" and then "20250102". An empty result stays empty instead of becoming a bare
    // "20".
    const std::string yymmdd = leadingDate(approvedAt, 6);
    return yymmdd.empty() ? std::string() : "20" + yymmdd;
}

std::string QvrResApp::payDate() const
{
    // transactionDate already starts with a four-digit year, so its first eight digits have the
    // same form as the card answer's date.
    return leadingDate(transactionDate, 8);
}

Expected<QvrResApp> QvrResApp::fromJson(json::Element element)
{
    return readTexts(element, "QvrResApp", kAppFields);
}

json::JsonOut QvrResApp::toJson() const
{
    return writeTexts(*this, kAppFields);
}

std::string QvrResApp::toString() const
{
    return "QvrResApp, resCd: " + resCd + ", shopTransactionId: " + shopTransactionId +
           ", shopOrderNo: " + shopOrderNo + ", controlNo: " + diag::approval(controlNo);
}

Expected<QvrResAppCancle> QvrResAppCancle::fromJson(json::Element element)
{
    // The reader is sticky, so the order of the reads decides which error is reported when several
    // keys are bad.
    json::ObjectReader in(element, "QvrResAppCancle");
    QvrResAppCancle r;
    r.resCd = in.textOrEmpty("resCd");
    r.message = in.textOrEmpty("message");
    r.shopTransactionId = in.textForm("shopTransactionId");
    r.controlNo = in.textForm("controlNo");
    // Must be an integer or text holding one. Unlike the textForm fields around it, a value of
    // another type fails the whole record.
    r.amount = in.integer64("amount");
    r.transactionDate = in.textForm("transactionDate");
    return in.finish(std::move(r));
}

json::JsonOut QvrResAppCancle::toJson() const
{
    json::JsonOut out = json::JsonOut::object();
    out["resCd"] = resCd;
    out["message"] = message;
    out["shopTransactionId"] = shopTransactionId;
    out["controlNo"] = controlNo;
    // Stays a JSON number, which the all-text writer above could not produce.
    out["amount"] = amount;
    out["transactionDate"] = transactionDate;
    return out;
}

std::string QvrResAppCancle::toString() const
{
    return "QvrResAppCancle, resCd: " + resCd + ", message: " + message +
           ", shopTransactionId: " + shopTransactionId + ", controlNo: " + diag::approval(controlNo);
}

} // namespace tavlin
