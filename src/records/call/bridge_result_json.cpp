/*
 * Reads a bridge answer in two stages: BridgeResultJson takes the outer object and keeps "data" as
 * text, which BridgeExportData::fromText can then parse.
 */
#include "records/call/bridge_result_json.h"

namespace tavlin {

Expected<BridgeResultJson> BridgeResultJson::fromText(std::string_view text)
{
    return json::readText(text, [](json::Element root) {
        json::ObjectReader in(root, "BridgeResultJson");
        BridgeResultJson answer;
        answer.result = in.integer("result");
        answer.errMsg = in.textForm("errMsg");
        answer.debugData = in.textForm("debugData");
        // The element points into the parsed document, so the object is kept as text of its own.
        if (auto data = in.optionalObject("data"))
            answer.data = simdjson::minify(*data);
        return in.finish(std::move(answer));
    });
}

Expected<BridgeExportData> BridgeExportData::fromJson(json::Element element)
{
    json::ObjectReader in(element, "BridgeExportData");
    BridgeExportData data;
    data.cid = in.textForm("cid");
    // textForm lets a missing key pass, so its presence is checked separately.
    if (!in.has("cid"))
        in.fail("cid", "missing");
    data.feeSum = in.integer64("feeSum");
    // Writes the degrees straight into data through the references. The inner finish(true) carries
    // only success or failure, which adopt hands to the outer reader under this key.
    auto position = [&in](std::string_view key, double &latitude, double &longitude) {
        if (auto place = in.object(key)) {
            auto read = [&](json::Element e) {
                json::ObjectReader p(e, std::string(key));
                latitude = p.coordinate("latitude");
                longitude = p.coordinate("longitude");
                return p.finish(true);
            };
            in.adopt(key, read(*place));
        }
    };
    position("start", data.startLatitude, data.startLongitude);
    position("dest", data.destLatitude, data.destLongitude);
    return in.finish(std::move(data));
}

Expected<BridgeExportData> BridgeExportData::fromText(std::string_view dataText)
{
    return json::readText(dataText, fromJson);
}

} // namespace tavlin
