/*
 * Turns one customer element into a plain record: the fields go through a single reader, the
 * private note is decrypted on the way, and finish() gives the record or the error.
 */
#include "core/editor/call_view_records.h"

namespace tavlin::call_editor {

Expected<Customer> Customer::fromJson(json::Element element, const FieldDecoder &decode)
{
    json::ObjectReader in(element, "Customer");
    Customer c;
    c.idcustomer = in.integer("idcustomer");
    c.telno = in.text("telno");
    c.mileage = in.integer("mileage");
    c.reserved = in.integer("reserved");
    c.privateNote = readEncryptedTextOrEmpty(in, "private_note", decode);
    in.text("email");
    return in.finish(std::move(c));
}

} // namespace tavlin::call_editor
