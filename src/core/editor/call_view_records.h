#pragma once

#include <string>

#include "common/expected.h"
#include "records/field_decoder.h"
#include "records/json_rules.h"
#include "records/call/call2.h"
#include "records/call/call_customer.h"

namespace tavlin::call_editor {

// The customer the call editor found by phone ("CUSTGET"); not the customer-management
// record.
struct Customer final
{
    int idcustomer = 0;
    std::string telno;
    int mileage = 0;
    // Mileage held by open calls.
    int reserved = 0;
    // Plain text; travels encrypted.
    std::string privateNote;

    // A non-empty "private_note" is decrypted; "email" must be a text and is not kept.
    static Expected<Customer> fromJson(json::Element element, const FieldDecoder &decode);

    bool operator==(const Customer &) const = default;
};

// One row of the editor's call history.
struct CallItem final
{
    Call2 call;
    bool expanded = false;
};

} // namespace tavlin::call_editor
