/*
 * Carries the fee rule of one call type between JSON and the record and prints it; no fee is
 * calculated here.
 */
#include "records/settings/fee_conf.h"

#include "records/diagnostic_text.h"

namespace tavlin {

Expected<FeeConf> FeeConf::fromJson(json::Element element)
{
    json::ObjectReader r(element, "FeeConf");
    FeeConf f;
    f.callType = r.integer("call_type");
    f.useFeeTable = r.switchOn("use_fee_table");
    // Amounts are read as 64-bit integers and only distances as real numbers, so won amounts pick
    // up no floating-point rounding.
    f.baseFee = r.integer64("base_fee");
    f.baseFeeDistance = r.real("base_fee_distance");
    f.surchargeFee = r.integer64("surcharge_fee");
    // This key is spelled "sucharge_distance", unlike "surcharge_fee" above. toJson uses the same
    // spelling, and changing just one of the two would break the round trip.
    f.suchargeDistance = r.real("sucharge_distance");
    f.feePremium = r.integer64("fee_premium");
    return r.finish(std::move(f));
}

json::JsonOut FeeConf::toJson() const
{
    json::JsonOut o;
    o["call_type"] = callType;
    o["use_fee_table"] = useFeeTable;
    o["base_fee"] = baseFee;
    o["base_fee_distance"] = baseFeeDistance;
    o["surcharge_fee"] = surchargeFee;
    o["sucharge_distance"] = suchargeDistance;
    o["fee_premium"] = feePremium;
    return o;
}

std::string FeeConf::toString() const
{
    return diag::line("FeeConf, call_type: ", callType, ", use_fee_table: ", useFeeTable,
                      ", base_fee: ", baseFee, ", base_fee_distance: ", baseFeeDistance,
                      ", surcharge_fee: ", surchargeFee, ", sucharge_distance: ", suchargeDistance,
                      ", fee_premium: ", feePremium);
}

} // namespace tavlin
