#pragma once

#include <cstdint>

#include <string>

#include "common/expected.h"
#include "records/field_decoder.h"
#include "records/json_rules.h"

namespace tavlin {

// One row of the customer search.
struct Customer final
{
    int idcustomer = 0;
    // The branch the search was made for, given by the caller.
    int idbranch = 0;
    std::string name;
    std::string telno;
    std::int64_t mileage = 0;
    // Held in plain text; travels encrypted.
    std::string privateNote;
    std::string email;
    std::string regdate;

    // The row's own "idbranch" is not read; a non-empty "private_note" is decrypted.
    static Expected<Customer> fromJson(int idbranch, json::Element element,
                                       const FieldDecoder &decode);
    json::JsonOut toJson() const;
    // Leaves the private note out.
    std::string toString() const;

    bool operator==(const Customer &) const = default;
};

} // namespace tavlin
