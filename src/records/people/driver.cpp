/*
 * Decodes, writes and prints a call's driver, and is the base that Driver2 builds on. The text
 * form is split in two so that Driver2 can put its branch id between the driver id and the other
 * fields.
 */
#include "records/people/driver.h"

#include "records/diagnostic_text.h"

namespace tavlin {

Expected<Driver> Driver::fromJson(json::Element element)
{
    json::ObjectReader in(element, "Driver");
    Driver d;
    d.iddriver = in.integer("iddriver");
    d.regcode = in.text("regcode");
    d.name = in.text("name");
    d.telno = in.text("telno");
    d.insurName = in.textOrEmpty("insur_name");
    d.insurNo = in.textOrEmpty("insur_no");
    d.regdate = in.textOrEmpty("regdate");
    return in.finish(std::move(d));
}

json::JsonOut Driver::toJson() const
{
    json::JsonOut out = json::JsonOut::object();
    // Driver2::toJson waits for this exact key to insert "idbranch" after it; renaming it here
    // alone would lose the branch there.
    out["iddriver"] = iddriver;
    out["regcode"] = regcode;
    out["name"] = name;
    out["telno"] = telno;
    out["insur_name"] = insurName;
    out["insur_no"] = insurNo;
    out["regdate"] = regdate;
    return out;
}

std::string Driver::toString() const
{
    return "Driver, iddriver:" + std::to_string(iddriver) + detailText();
}

std::string Driver::detailText() const
{
    return ", regcode:" + regcode + ", name:" + name + ", telno:" + diag::phone(telno) +
           ", insur_name:" + insurName + ", insur_no:" + insurNo + ", regdate:" + regdate;
}

} // namespace tavlin
