#pragma once

#include <string>

#include "common/expected.h"
#include "records/json_rules.h"

namespace tavlin {

// A branch's two customer message texts.
struct MessageConf final
{
    // Push message sent when a customer registers.
    std::string custRegPushMsg;
    // Invitation text the customer app uses when a customer recommends the service.
    std::string custInviteMsg;

    static Expected<MessageConf> fromJson(json::Element element);
    json::JsonOut toJson() const;
    std::string toString() const;
};

} // namespace tavlin
