/*
 * Decodes one row of the customer search, writes it back and prints it for diagnostics. The caller
 * supplies two things the row does not: the branch id and the decoder for the private note.
 */
#include "records/people/customer.h"

#include "records/diagnostic_text.h"

namespace tavlin {

Expected<Customer> Customer::fromJson(int idbranch, json::Element element,
                                      const FieldDecoder &decode)
{
    json::ObjectReader in(element, "Customer");
    Customer c;
    c.idcustomer = in.integer("idcustomer");
    c.idbranch = idbranch;
    c.name = in.text("name");
    c.telno = in.text("telno");
    // Read as 64 bits to match the field; integer() is used for ids.
    c.mileage = in.integer64("mileage");
    c.privateNote = readEncryptedTextOrEmpty(in, "private_note", decode);
    c.email = in.text("email");
    c.regdate = in.textOrEmpty("regdate");
    return in.finish(std::move(c));
}

json::JsonOut Customer::toJson() const
{
    json::JsonOut out = json::JsonOut::object();
    out["idcustomer"] = idcustomer;
    out["idbranch"] = idbranch;
    out["name"] = name;
    out["telno"] = telno;
    out["mileage"] = mileage;
    out["private_note"] = privateNote;
    out["email"] = email;
    out["regdate"] = regdate;
    return out;
}

std::string Customer::toString() const
{
    // The phone number goes through diag::phone, while name and email are printed as they are.
    return "Customer, idcustomer:" + std::to_string(idcustomer) +
           ", idbranch:" + std::to_string(idbranch) + ", name:" + name + ", telno:" + diag::phone(telno) +
           ", mileage:" + std::to_string(mileage) + ", email:" + email + ", regdate:" + regdate;
}

} // namespace tavlin
