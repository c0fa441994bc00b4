/*
 * Converts the automatic hand-over settings to and from JSON, as an object and as stored text. The
 * text functions only wrap the object ones, so the six keys are spelled out in one reader and one
 * writer, and those two have to agree.
 */
#include "records/settings/auto_export_conf.h"

#include "records/diagnostic_text.h"

namespace tavlin {

Expected<AutoExportConf> AutoExportConf::fromJson(json::Element element)
{
    json::ObjectReader r(element, "AutoExportConf");
    AutoExportConf conf;
    // With the bounds 10 and 600, a call registered exactly 10 seconds ago is not taken yet, while
    // one of exactly 600 seconds still is.
    conf.beginSec = r.integer("beginSec");
    conf.endSec = r.integer("endSec");
    conf.afterStateChange = r.flag("afterStateChange");
    conf.isOnLogi = r.flag("isOnLogi");
    conf.isOnCmaner = r.flag("isOnCmaner");
    conf.isOnIcon = r.flag("isOnIcon");
    return r.finish(std::move(conf));
}

Expected<AutoExportConf> AutoExportConf::fromText(std::string_view text)
{
    return json::readText(text, &AutoExportConf::fromJson);
}

json::JsonOut AutoExportConf::toJson() const
{
    json::JsonOut o;
    o["beginSec"] = beginSec;
    o["endSec"] = endSec;
    o["afterStateChange"] = afterStateChange;
    o["isOnLogi"] = isOnLogi;
    o["isOnCmaner"] = isOnCmaner;
    o["isOnIcon"] = isOnIcon;
    return o;
}

std::string AutoExportConf::toText() const
{
    return json::dump(toJson());
}

std::string AutoExportConf::toString() const
{
    return diag::line("AutoExportConf, beginSec:", beginSec, ", endSec:", endSec,
                      ", afterStateChange:", afterStateChange, ", isOnLogi:", isOnLogi,
                      ", isOnCmaner:", isOnCmaner, ", isOnIcon:", isOnIcon);
}

} // namespace tavlin
