/*
 * Reads one waiting caller and turns the row into the start place of a call.
 */
#include "records/call/call_customer.h"

namespace tavlin {

Expected<CallCustomer> CallCustomer::fromJson(json::Element element)
{
    json::ObjectReader in(element, "CallCustomer");
    CallCustomer c;
    c.idbranch = in.integer("idbranch");
    // Called for its effect on the reader alone: without it a bad value under this key would no
    // longer refuse the row.
    in.integer("idcustomer");
    in.text("name");
    c.telno = in.text("telno");
    c.latitude = in.coordinate("latitude");
    c.longitude = in.coordinate("longitude");
    c.address = in.text("address");
    c.keyword = in.text("keyword");
    c.si = in.text("si");
    c.gu = in.text("gu");
    c.dong = in.text("dong");
    in.text("regdate");
    return in.finish(std::move(c));
}

Address CallCustomer::startAddress() const
{
    Address start;
    start.addressFormat = AddressFormat::none;
    start.addressType = AddressType::start;
    start.addr1 = address;
    start.latitude = latitude;
    start.longitude = longitude;
    start.addrSi = si;
    start.addrGu = gu;
    start.addrDong = dong;
    start.keyword = keyword;
    // Search word and description are the same text; when it is empty, Address derives both from
    // addr1.
    start.desc = keyword;
    return start;
}

} // namespace tavlin
