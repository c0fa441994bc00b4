#pragma once

#include <string>
#include <string_view>

#include "common/expected.h"
#include "records/json_rules.h"

namespace tavlin {

// The automatic hand-over's settings, kept as JSON text in the preference store. A new
// record holds what the store starts with.
struct AutoExportConf final
{
    // Calls registered more than beginSec and not more than endSec seconds ago are taken.
    int beginSec = 10;
    int endSec = 600;
    // After a successful hand-over, ask the server to mark the call as handed over.
    bool afterStateChange = true;
    bool isOnLogi = true;
    bool isOnCmaner = true;
    bool isOnIcon = true;

    static Expected<AutoExportConf> fromJson(json::Element element);
    // The stored text; a text that fails to read yields the error and no record.
    static Expected<AutoExportConf> fromText(std::string_view text);
    json::JsonOut toJson() const;
    std::string toText() const;
    std::string toString() const;

    bool operator==(const AutoExportConf &) const = default;
};

} // namespace tavlin
