/*
 * Converts three payment answers between JSON and records. Two of them hold nothing but texts, so
 * a table pairs each JSON key with a member, and readTexts and writeTexts walk the same table in
 * opposite directions. The third has an integer amount and is converted field by field. Reading
 * goes through an ObjectReader, whose finish returns either the record or a failure.
 */
#include "models/model_qvr_res_card.h"

#include <array>
#include <utility>

namespace tavlin {

namespace {

// The member pointer lets one row serve both directions: reading assigns through it, writing
// fetches through it.
template <class R> using TextField = std::pair<const char *, std::string R::*>;

// The all-text answers: every key read as text or empty, written back in table order.
template <class R, std::size_t N>
Expected<R> readTexts(json::Element element, const char *context,
                      const std::array<TextField<R>, N> &fields)
{
    json::ObjectReader in(element, context);
    R record;
    for (const auto &[key, member] : fields)
        record.*member = in.textOrEmpty(key);
    return in.finish(std::move(record));
}

// Empty members are written as empty texts, so a key that was missing on reading is present after
// writing.
template <class R, std::size_t N>
json::JsonOut writeTexts(const R &record, const std::array<TextField<R>, N> &fields)
{
    json::JsonOut out = json::JsonOut::object();
    for (const auto &[key, member] : fields)
        out[key] = record.*member;
    return out;
}

// The count must match the rows. Too many rows do not compile; too few leave a null key and a null
// member pointer at the end, which both loops would use.
const std::array<TextField<QvrResCard>, 18> kCardFields = {{
    {"resCd", &QvrResCard::resCd},
    {"message", &QvrResCard::message},
    {"tradeSerial", &QvrResCard::tradeSerial},
    {"tID", &QvrResCard::tID},
    {"buyercode", &QvrResCard::buyercode},
    {"buyername", &QvrResCard::buyername},
    {"buyerserial", &QvrResCard::buyerserial},
    {"approvedAt", &QvrResCard::approvedAt},
    {"authno", &QvrResCard::authno},
    {"producercode", &QvrResCard::producercode},
    {"producername", &QvrResCard::producername},
    {"affiliateno", &QvrResCard::affiliateno},
    {"cash", &QvrResCard::cash},
    {"notice", &QvrResCard::notice},
    {"dscnumber", &QvrResCard::dscnumber},
    {"dscYN", &QvrResCard::dscYN},
    {"cardno", &QvrResCard::cardno},
    {"period", &QvrResCard::period},
}};

// Keys are case-sensitive and differ from the card table's: "authNo" here, "authno" there. A
// misspelt key gives an empty member, not an error.
const std::array<TextField<QvrResApp>, 14> kAppFields = {{
    {"resCd", &QvrResApp::resCd},
    {"message", &QvrResApp::message},
    {"shopTransactionId", &QvrResApp::shopTransactionId},
    {"shopOrderNo", &QvrResApp::shopOrderNo},
    {"controlNo", &QvrResApp::controlNo},
    {"amount", &QvrResApp::amount},
    {"transactionDate", &QvrResApp::transactionDate},
    {"payMethodTypeCode", &QvrResApp::payMethodTypeCode},
    {"vanSerial", &QvrResApp::vanSerial},
    {"authNo", &QvrResApp::authNo},
    {"issuerCode", &QvrResApp::issuerCode},
    {"acquirerCode", &QvrResApp::acquirerCode},
    {"installmentMonth", &QvrResApp::installmentMonth},
    {"regdate", &QvrResApp::regdate},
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

// The card number and the buyer's name are not part of this line.
std::string QvrResCard::toString() const
{
    return "QvrResCard, resCd: " + resCd + ", tradeSerial: " + tradeSerial + ", tID: " + tID +
           ", authno: " + authno + ", message: " + message;
}

// Puts the century before the first six characters: approvedAt "240315093000" gives "20240315". A
// shorter text does not throw, because substr stops at the end; an empty one gives just "20".
std::string QvrResCard::payDate() const
{
    return "20" + approvedAt.substr(0, 6);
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
           ", shopOrderNo: " + shopOrderNo + ", controlNo: " + controlNo;
}

Expected<QvrResAppCancle> QvrResAppCancle::fromJson(json::Element element)
{
    json::ObjectReader in(element, "QvrResAppCancle");
    QvrResAppCancle r;
    r.resCd = in.textOrEmpty("resCd");
    r.message = in.textOrEmpty("message");
    r.shopTransactionId = in.textOrEmpty("shopTransactionId");
    r.controlNo = in.textOrEmpty("controlNo");
    // This key holds a text in QvrResApp but an integer here, which is why this record cannot use
    // the text tables.
    r.amount = in.integer("amount");
    r.transactionDate = in.textOrEmpty("transactionDate");
    return in.finish(std::move(r));
}

json::JsonOut QvrResAppCancle::toJson() const
{
    json::JsonOut out = json::JsonOut::object();
    out["resCd"] = resCd;
    out["message"] = message;
    out["shopTransactionId"] = shopTransactionId;
    out["controlNo"] = controlNo;
    out["amount"] = amount;
    out["transactionDate"] = transactionDate;
    return out;
}

std::string QvrResAppCancle::toString() const
{
    return "QvrResAppCancle, resCd: " + resCd + ", message: " + message +
           ", shopTransactionId: " + shopTransactionId + ", controlNo: " + controlNo;
}

} // namespace tavlin
