/*
 * Reads a branch's fee settings from JSON, writes them back under the same keys and picks the rule
 * for a call type. The fields are read in a row through one reader that remembers the first
 * failure, and finish closes the reading. List order matters, because the first rule is the
 * fallback of both lookups.
 */
#include "records/call/fee_calc_data.h"

#include <algorithm>

#include "records/diagnostic_text.h"

namespace tavlin {

namespace {

// With rules for call types 0 and 2, asking for 2 gives the second and asking for 3 gives the
// first. The result is a copy, independent of the list.
template <class Rule>
std::optional<Rule> ruleFor(const std::vector<Rule> &rules, int callType)
{
    // front() on an empty list is undefined, so this test must come first.
    if (rules.empty())
        return std::nullopt;
    const auto it = std::find_if(rules.begin(), rules.end(),
                                 [callType](const Rule &rule) { return rule.callType == callType; });
    return it != rules.end() ? *it : rules.front();
}

} // namespace

FeeCalcData::FeeCalcData(std::vector<FeeConf> fees, std::vector<PaymentMethodConf> payments)
    : feeConf(std::move(fees)), paymConf(std::move(payments))
{
}

// With one rule in each list, both lookups give a value for any call type; a default-constructed
// object has empty lists and gives none.
FeeCalcData FeeCalcData::placeholder()
{
    return FeeCalcData({FeeConf()}, {PaymentMethodConf()});
}

Expected<FeeCalcData> FeeCalcData::fromJson(json::Element element)
{
    json::ObjectReader r(element, "FeeCalcData");
    FeeCalcData d;
    d.idbranch = r.integer("idbranch");
    d.useMax = r.integer64("use_max");
    d.useMin = r.integer64("use_min");
    d.useUnit = r.integer64("use_unit");
    d.feeConf = r.optionalList("fee_conf", &FeeConf::fromJson);
    d.paymConf = r.optionalList("paym_conf", &PaymentMethodConf::fromJson);
    return r.finish(std::move(d));
}

Expected<std::vector<FeeConf>> FeeCalcData::getFeeConffromJson(json::Array list)
{
    return json::readList(list, &FeeConf::fromJson);
}

Expected<std::vector<PaymentMethodConf>> FeeCalcData::getPaymentMethodConffromJson(json::Array list)
{
    return json::readList(list, &PaymentMethodConf::fromJson);
}

json::JsonOut FeeCalcData::toJson() const
{
    json::JsonOut o;
    o["idbranch"] = idbranch;
    o["use_max"] = useMax;
    o["use_min"] = useMin;
    o["use_unit"] = useUnit;
    o["fee_conf"] = json::writeList(feeConf);
    o["paym_conf"] = json::writeList(paymConf);
    return o;
}

std::string FeeCalcData::toString() const
{
    // The lists appear as counts only. The casts are needed because diag::append has no overload
    // for size_t, and the call would be ambiguous.
    return diag::line("FeeCalcData, idbranch:", idbranch, ", use_max:", useMax, ", use_min:", useMin,
                      ", use_unit:", useUnit, ", fee_conf_cnt:", static_cast<int>(feeConf.size()),
                      ", paym_conf:", static_cast<int>(paymConf.size()));
}

std::optional<FeeConf> FeeCalcData::getFeeConf(int callType) const
{
    return ruleFor(feeConf, callType);
}

std::optional<PaymentMethodConf> FeeCalcData::getPaymentMethodConf(int callType) const
{
    return ruleFor(paymConf, callType);
}

} // namespace tavlin
