#pragma once

#include "common/expected.h"
#include "records/json_rules.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tavlin {

// The text every put and get function of the bridge library returns. "result" 0 is
// success; any other value is the bridge program's failure code, passed on unchanged.
struct BridgeResultJson final
{
    int result = 0;
    std::string errMsg;
    std::string debugData;
    // The "data" object as compact JSON text; empty when the answer has none.
    std::string data;

    // Refused unless the text (UTF-8) is a JSON object with an integer "result" (a JSON
    // integer or its decimal text); "errMsg" and "debugData" may be missing.
    static Expected<BridgeResultJson> fromText(std::string_view text);
};

// "data" after a hand-over: the call as the target program now shows it.
struct BridgeExportData final
{
    std::string cid;
    std::int64_t feeSum = 0;
    // Degrees.
    double startLatitude = 0.0;
    double startLongitude = 0.0;
    double destLatitude = 0.0;
    double destLongitude = 0.0;

    // Refused when "cid", an integer "feeSum" (number or decimal text), or either position
    // ("start" and "dest", each with "latitude" and "longitude" in 1/360000 degree) is missing.
    static Expected<BridgeExportData> fromJson(json::Element element);
    static Expected<BridgeExportData> fromText(std::string_view dataText);
};

} // namespace tavlin
