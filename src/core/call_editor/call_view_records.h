#pragma once

#include <string>

#include "common/expected.h"
#include "models/field_decoder.h"
#include "models/json_rules.h"
#include "models/model_call2.h"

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

// A customer who asked for a call through the customer app's call button in the last
// minute: a row of "CALLBYPHONELIST", and of the "call" list of "CALLLISTGET".
struct CallCustomer final
{
    int idbranch = 0;
    std::string telno;
    // Degrees.
    double latitude = 0.0;
    double longitude = 0.0;
    std::string address;
    std::string keyword;
    std::string si;
    std::string gu;
    std::string dong;

    // Every key is required; "idcustomer", "name" and "regdate" are checked, not kept.
    static Expected<CallCustomer> fromJson(json::Element element);

    bool operator==(const CallCustomer &) const = default;
};

// One row of the editor's call history.
struct CallItem final
{
    Call2 call;
    bool expanded = false;
};

} // namespace tavlin::call_editor
