/*
 * Adds a branch id to the base driver and leaves the driver's own fields to Driver. Both decoders
 * end in the same path: fromJson2 first takes the branch from the row, then calls fromJson with
 * it.
 */
#include "records/people/driver2.h"

namespace tavlin {

Expected<Driver2> Driver2::fromJson(int idbranch, json::Element element)
{
    auto driver = Driver::fromJson(element);
    if (!driver.ok())
        return Expected<Driver2>::failure("Driver2: " + driver.error());
    return Driver2{std::move(driver).value(), idbranch};
}

Expected<Driver2> Driver2::fromJson2(json::Element element)
{
    json::ObjectReader in(element, "Driver2");
    const int idbranch = in.integer("idbranch");
    // Checked before the driver is decoded, so a row without a usable branch fails at once.
    if (!in.ok())
        return Expected<Driver2>::failure(in.error());
    return fromJson(idbranch, element);
}

json::JsonOut Driver2::toJson() const
{
    // The qualified name matters: a plain toJson() would call this method again without end.
    json::JsonOut driver = Driver::toJson();
    json::JsonOut out = json::JsonOut::object();
    for (auto &[key, value] : driver.items()) {
        out[key] = std::move(value);
        if (key == "iddriver")
            out["idbranch"] = idbranch;
    }
    return out;
}

std::string Driver2::toString() const
{
    return "Driver2, iddriver:" + std::to_string(iddriver) +
           ", idbranch:" + std::to_string(idbranch) + detailText();
}

} // namespace tavlin
