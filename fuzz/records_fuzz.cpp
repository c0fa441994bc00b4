// Feeds arbitrary text to every record reader. A reader must either fail with a message
// or give a record whose written form reads back to the same record.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "models/model_address.h"
#include "models/model_call2.h"
#include "models/model_customer.h"
#include "models/model_dr_call.h"
#include "models/model_driver2.h"
#include "models/model_mileage_hist.h"
#include "models/model_payment.h"
#include "models/model_payment_result.h"
#include "models/model_qvr_res_card.h"

namespace {

using namespace tavlin;

Expected<std::string> passThrough(std::string_view text)
{
    if (text == "undecodable")
        return Expected<std::string>::failure("undecodable");
    return std::string(text);
}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Writing a record and reading the text back gives the same record.
template <class T, class Read> void roundTrip(const Expected<T> &record, Read &&read)
{
    if (!record.ok()) {
        check(!record.error().empty());
        return;
    }
    json::JsonDocument again;
    check(again.parse(json::dump(record->toJson())));
    const auto reread = read(again.root());
    check(reread.ok() && *reread == *record);
}

void readAll(json::Element e)
{
    // An empty keyword is written as the derived search word.
    if (auto address = Address::fromJson(e); !address.ok() || !address->keyword.empty())
        roundTrip(address, Address::fromJson);
    roundTrip(Payment::fromJson(e), Payment::fromJson);

    // A call's copy may derive keywords and round positions once; after that it is stable.
    if (auto call = DrCall::fromJson(e, passThrough); call.ok()) {
        auto copy = call->deepCopy();
        check(copy.ok());
        auto second = copy->deepCopy();
        check(second.ok() && *second == *copy);
        (void)call->toJsonForExport();
        (void)call->getPaymentString();
        (void)DrCall::stateToString(call->state);
    }
    (void)DrCall::fromJsonNoDecode(e);

    if (auto r = PaymentResult::fromJson(e); r.ok()) {
        (void)PaymentResult::installmentToString(r->installment);
        (void)PaymentResult::issuercodeToString(r->issuerCode);
    }
    roundTrip(Call2::fromJson(e), Call2::fromJson);
    (void)Customer::fromJson(1, e, passThrough);
    roundTrip(Driver2::fromJson2(e), Driver2::fromJson2);
    roundTrip(MileageHistItem::fromJson(e), MileageHistItem::fromJson);
    roundTrip(QvrResCard::fromJson(e), QvrResCard::fromJson);
    roundTrip(QvrResApp::fromJson(e), QvrResApp::fromJson);
    roundTrip(QvrResAppCancle::fromJson(e), QvrResAppCancle::fromJson);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    json::JsonDocument doc;
    if (!doc.parse(std::string_view(reinterpret_cast<const char *>(data), size)))
        return 0;
    readAll(doc.root());
    if (doc.root().is_array()) {
        const json::Array items = doc.root().get_array().value_unsafe();
        for (json::Element item : items)
            readAll(item);
    }
    return 0;
}
