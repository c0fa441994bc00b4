/*
 * Fills a merchant record from JSON, or with nothing but its number, and prints it for diagnostics
 * with the number hidden.
 */
#include "records/payment/seller.h"

#include "records/diagnostic_text.h"

namespace tavlin {

Seller Seller::withSellerNo(std::string sellerNo)
{
    Seller s;
    s.sellerNo = std::move(sellerNo);
    return s;
}

Expected<Seller> Seller::fromJson(json::Element element)
{
    json::ObjectReader r(element, "Seller");
    Seller s;
    s.sellerNo = r.text("seller_no");
    s.name = r.text("name");
    s.bizno = r.text("bizno");
    s.manName = r.text("man_name");
    s.telno = r.text("telno");
    s.address = r.text("address");
    s.regdate = r.text("regdate");
    // The reads hand back plain values, so a bad field shows up here, as a failed Expected in
    // place of the record.
    return r.finish(std::move(s));
}

std::string Seller::toString() const
{
    return diag::line("Seller, seller_no: ", diag::hidden(sellerNo), ", name: ", name, ", bizno: ", bizno,
                      ", man_name: ", manName, ", telno: ", diag::phone(telno), ", address: ", address,
                      ", regdate: ", regdate);
}

} // namespace tavlin
