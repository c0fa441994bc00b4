/*
 * Converts the settings for handing calls over and taking them in between records and JSON. The
 * conversion is nested: a configuration calls its parts' fromJson and toJson, and the text
 * functions wrap the outermost object for storage. The hand-over configuration is also looked up
 * by branch: find and findOrDefault read, entry and put write, and those two keep a single entry
 * per branch id.
 */
#include "records/settings/call_port_configure.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "records/diagnostic_text.h"
#include "records/label_table.h"

namespace tavlin {

namespace {

// The settings screen may hand over a DID with dashes or blanks; only the digits are kept.
std::string digitsOnly(std::string_view text)
{
    // The plain range test does not depend on the locale and, unlike std::isdigit, is well defined
    // for negative char values. "02-123 45" becomes "0212345"; a text without digits becomes
    // empty.
    std::string digits;
    std::copy_if(text.begin(), text.end(), std::back_inserter(digits),
                 [](char c) { return c >= '0' && c <= '9'; });
    return digits;
}

} // namespace

// ExportConfItem

Expected<ExportConfItem> ExportConfItem::fromJson(json::Element element)
{
    json::ObjectReader r(element, "ExportConfItem");
    ExportConfItem item;
    item.use = r.flag("use");
    // Cleaning on read lets operator== treat the same number as equal, however it was punctuated
    // in the JSON.
    item.did = digitsOnly(r.text("did"));
    item.regType = r.integer("regType");
    return r.finish(std::move(item));
}

json::JsonOut ExportConfItem::toJson() const
{
    json::JsonOut o;
    o["use"] = use;
    // did is a public field and may have been set with dashes since it was read, so it is cleaned
    // again before it leaves the record.
    o["did"] = digitsOnly(did);
    o["regType"] = regType;
    return o;
}

std::string ExportConfItem::toString() const
{
    return diag::line("ExportConfItem, use:", use, ", did:", diag::phone(did), ", regType:", regType);
}

// ExportConfBranchItem

Expected<ExportConfBranchItem> ExportConfBranchItem::fromJson(json::Element element)
{
    json::ObjectReader r(element, "ExportConfBranchItem");
    ExportConfBranchItem b;
    b.idbranch = r.integer("idbranch");
    // Where record() yields no item, a new one stands in: in use, with an empty did and regType 2.
    b.logi = r.record("logi", &ExportConfItem::fromJson).value_or(ExportConfItem());
    b.cmaner = r.record("cmaner", &ExportConfItem::fromJson).value_or(ExportConfItem());
    b.icon = r.record("icon", &ExportConfItem::fromJson).value_or(ExportConfItem());
    return r.finish(std::move(b));
}

json::JsonOut ExportConfBranchItem::toJson() const
{
    json::JsonOut o;
    o["idbranch"] = idbranch;
    o["logi"] = logi.toJson();
    o["cmaner"] = cmaner.toJson();
    o["icon"] = icon.toJson();
    return o;
}

std::string ExportConfBranchItem::toString() const
{
    return diag::line("ExportConfBranchItem, idbranch:", idbranch, ", logi:", logi.toString(),
                      ", cmaner:", cmaner.toString(), ", icon:", icon.toString(), "}");
}

// ExportConf

std::string ExportConf::speedString(int speed)
{
    // Speeds count from 1 and the table from 0: speed 2 takes index 1, "추천", while speed 0 gives
    // index -1, which is outside the table.
    return labelAt(kSpeedLabels, speed - 1);
}

ExportConf ExportConf::initial()
{
    ExportConf conf;
    // A new entry carries idbranch 0, the id findOrDefault falls back to, so any branch finds
    // settings from the start.
    conf.map.push_back(ExportConfBranchItem());
    return conf;
}

Expected<ExportConf> ExportConf::fromJson(json::Element element)
{
    json::ObjectReader r(element, "ExportConf");
    ExportConf conf;
    conf.speed = r.integerOr("speed", 2);
    // Going through put instead of appending keeps one entry per branch: the ids 0, 5, 0 leave two
    // entries, with the last settings of branch 0 in first place. No default entry is added when
    // the list has none.
    for (auto &entry : r.optionalList("map", &ExportConfBranchItem::fromJson))
        conf.put(std::move(entry));
    return r.finish(std::move(conf));
}

Expected<ExportConf> ExportConf::fromText(std::string_view text)
{
    return json::readText(text, &ExportConf::fromJson);
}

Expected<std::vector<ExportConfBranchItem>> ExportConf::getExportConfListfromJson(json::Array list)
{
    // These entries do not pass through put, so two entries of one branch are not merged here.
    return json::readList(list, &ExportConfBranchItem::fromJson);
}

json::JsonOut ExportConf::toJson() const
{
    json::JsonOut o;
    o["speed"] = speed;
    o["map"] = json::writeList(map);
    return o;
}

std::string ExportConf::toText() const
{
    return json::dump(toJson());
}

std::string ExportConf::toString() const
{
    return diag::line("ExportConf, speed:", speed, ", map:", static_cast<int>(map.size()), "}");
}

const ExportConfBranchItem *ExportConf::find(int idbranch) const
{
    const auto it = std::find_if(map.begin(), map.end(), [idbranch](const ExportConfBranchItem &b) {
        return b.idbranch == idbranch;
    });
    // The pointer leads into the deque itself. Appending other branches leaves it valid; removing
    // entries or assigning a new map does not.
    return it == map.end() ? nullptr : &*it;
}

ExportConfBranchItem *ExportConf::find(int idbranch)
{
    // std::as_const selects the const overload; without it this function would call itself without
    // end. Casting the const away is allowed because this object is not const here.
    return const_cast<ExportConfBranchItem *>(std::as_const(*this).find(idbranch));
}

const ExportConfBranchItem *ExportConf::findOrDefault(int idbranch) const
{
    if (const auto *own = find(idbranch))
        return own;
    // The entry returned here has idbranch 0, not the id asked for, and the result is null when
    // there is no default entry either.
    return find(0);
}

ExportConfBranchItem &ExportConf::entry(int idbranch)
{
    if (auto *own = find(idbranch))
        return *own;
    // The new entry starts from the item defaults, not from a copy of branch 0, so a branch stops
    // following the default entry once it is added.
    ExportConfBranchItem added;
    added.idbranch = idbranch;
    map.push_back(std::move(added));
    return map.back();
}

void ExportConf::put(ExportConfBranchItem item)
{
    // std::move only casts; the contents move in the assignment, after entry() has received the
    // id. An existing entry keeps its position.
    entry(item.idbranch) = std::move(item);
}

// ImportConfItem

Expected<ImportConfItem> ImportConfItem::fromJson(json::Element element)
{
    json::ObjectReader r(element, "ImportConfItem");
    ImportConfItem item;
    item.use = r.flag("use");
    item.idbranch = r.integer("idbranch");
    return r.finish(std::move(item));
}

json::JsonOut ImportConfItem::toJson() const
{
    json::JsonOut o;
    o["use"] = use;
    o["idbranch"] = idbranch;
    return o;
}

std::string ImportConfItem::toString() const
{
    return diag::line("ImportConfItem, use:", use, ", idbranch:", idbranch, "}");
}

// ImportConf

Expected<ImportConf> ImportConf::fromJson(json::Element element)
{
    json::ObjectReader r(element, "ImportConf");
    ImportConf conf;
    // A part that record() does not yield reads as in use with branch 0; the branches 1, 2 and 3
    // belong to a newly made ImportConf.
    conf.logi = r.record("logi", &ImportConfItem::fromJson).value_or(ImportConfItem());
    conf.cmaner = r.record("cmaner", &ImportConfItem::fromJson).value_or(ImportConfItem());
    conf.icon = r.record("icon", &ImportConfItem::fromJson).value_or(ImportConfItem());
    return r.finish(std::move(conf));
}

Expected<ImportConf> ImportConf::fromText(std::string_view text)
{
    return json::readText(text, &ImportConf::fromJson);
}

json::JsonOut ImportConf::toJson() const
{
    json::JsonOut o;
    o["logi"] = logi.toJson();
    o["cmaner"] = cmaner.toJson();
    o["icon"] = icon.toJson();
    return o;
}

std::string ImportConf::toText() const
{
    return json::dump(toJson());
}

std::string ImportConf::toString() const
{
    return diag::line("ImportConf, logi:", logi.toString(), ", cmaner:", cmaner.toString(),
                      ", icon:", icon.toString(), "}");
}

} // namespace tavlin
