#pragma once

#include <string>

#include "common/expected.h"
#include "records/json_rules.h"

namespace tavlin {

// The merchant a card receipt prints.
struct Seller final
{
    // The merchant number at the card-payment company; never printed.
    std::string sellerNo;
    std::string name;
    std::string bizno;
    std::string manName;
    std::string telno;
    std::string address;
    std::string regdate;

    // What the receipt shows until the server answers: the number, every text empty.
    static Seller withSellerNo(std::string sellerNo);
    static Expected<Seller> fromJson(json::Element element);
    std::string toString() const;
};

} // namespace tavlin
