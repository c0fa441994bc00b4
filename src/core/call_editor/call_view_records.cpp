/*
 * Reads two JSON objects of the call editor into structs. Both readers take their keys one after
 * another with no check in between; the Expected returned by finish tells the caller whether there
 * is a struct or an error.
 */
#include "core/call_editor/call_view_records.h"

namespace tavlin::call_editor {

Expected<Customer> Customer::fromJson(json::Element element, const FieldDecoder &decode)
{
    json::ObjectReader in(element, "Customer");
    Customer c;
    c.idcustomer = in.integer("idcustomer");
    c.telno = in.text("telno");
    c.mileage = in.integer("mileage");
    c.reserved = in.integer("reserved");
    // The one field here that needs the decoder; the others are read as they come.
    c.privateNote = readEncryptedTextOrEmpty(in, "private_note", decode);
    in.text("email");
    return in.finish(std::move(c));
}

Expected<CallCustomer> CallCustomer::fromJson(json::Element element)
{
    json::ObjectReader in(element, "CallCustomer");
    CallCustomer c;
    c.idbranch = in.integer("idbranch");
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

} // namespace tavlin::call_editor
