// Feeds arbitrary text to every record reader. A reader must either fail with a message
// or give a record whose written form reads back to the same record.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "records/call/address.h"
#include "records/settings/app_service_conf.h"
#include "records/settings/auto_export_conf.h"
#include "records/people/branch.h"
#include "records/call/call2.h"
#include "records/settings/call_port_configure.h"
#include "records/people/customer.h"
#include "records/call/dr_call.h"
#include "records/people/driver2.h"
#include "records/call/fee_calc_data.h"
#include "records/settings/message_conf.h"
#include "records/settings/mileage_conf.h"
#include "records/people/mileage_hist.h"
#include "records/people/notice.h"
#include "records/payment/payment.h"
#include "records/payment/payment_result.h"
#include "records/payment/qvr_res_card.h"
#include "records/payment/seller.h"
#include "records/people/staff.h"
#include "records/people/staff2.h"
#include "records/people/suggestion.h"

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

// Readers whose written form is another layout: reading and writing must not crash.
template <class T>
void readAndWrite(const Expected<T> &record)
{
    if (record.ok())
        (void)json::dump(record->toJson());
}

// A stored settings text that reads must store and read back to the same text.
template <class T>
void storedFormRoundTrip(std::string_view text)
{
    auto first = T::fromText(text);
    if (!first.ok())
        return;
    const std::string stored = first->toText();
    auto second = T::fromText(stored);
    check(second.ok() && second->toText() == stored);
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

    readAndWrite(Staff::fromJson(e));
    readAndWrite(Staff2::fromJson(1, e));
    if (auto branch = BranchInfo::fromJson(e); branch.ok())
        (void)json::dump((*branch)->toJson());
    readAndWrite(FeeCalcData::fromJson(e));
    readAndWrite(MileageConf::fromJson(e));
    readAndWrite(MessageConf::fromJson(e));
    readAndWrite(AppServiceConf::fromJson(e));
    readAndWrite(Notice::fromJson(e));
    readAndWrite(Suggestion::fromJson(e));
    (void)Seller::fromJson(e);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    storedFormRoundTrip<ExportConf>(text);
    storedFormRoundTrip<ImportConf>(text);
    storedFormRoundTrip<AutoExportConf>(text);

    json::JsonDocument doc;
    if (!doc.parse(text))
        return 0;
    readAll(doc.root());
    if (doc.root().is_array()) {
        const json::Array items = doc.root().get_array().value_unsafe();
        for (json::Element item : items)
            readAll(item);
    }
    return 0;
}
