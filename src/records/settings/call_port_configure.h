#pragma once

#include <array>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "common/expected.h"
#include "records/json_rules.h"

// The local settings for handing calls over to, and taking calls in from, the other dispatch
// programs (Logi, Callmaner, Icon). They live in the preference store as JSON text.
namespace tavlin {

// One branch's settings for one program. The defaults are those of a new item.
struct ExportConfItem final
{
    bool use = true;
    // The branch's phone number in that program, digits only.
    std::string did;
    // RegType: 2 register, 3 hold, 4 inquiry.
    int regType = 2;

    static Expected<ExportConfItem> fromJson(json::Element element);
    json::JsonOut toJson() const;
    std::string toString() const;

    bool operator==(const ExportConfItem &) const = default;
};

// One branch's hand-over settings; branch 0 is the default entry.
struct ExportConfBranchItem final
{
    int idbranch = 0;
    ExportConfItem logi;
    ExportConfItem cmaner;
    ExportConfItem icon;

    static Expected<ExportConfBranchItem> fromJson(json::Element element);
    json::JsonOut toJson() const;
    std::string toString() const;

    bool operator==(const ExportConfBranchItem &) const = default;
};

// The settings for handing calls over: the working speed and one entry per branch.
struct ExportConf final
{
    // 1 slow, 2 recommended, 3 fast.
    int speed = 2;
    static constexpr std::array<std::string_view, 3> kSpeedLabels{"저속", "추천", "고속"};
    // One entry per branch id, in insertion order. A deque, so the reference entry()
    // gives stays valid when later branches are added.
    std::deque<ExportConfBranchItem> map;

    // The label of a speed; "" for a value outside 1 to 3.
    static std::string speedString(int speed);

    // What the store holds before anything was read: speed 2 and a default entry for
    // branch 0.
    static ExportConf initial();

    static Expected<ExportConf> fromJson(json::Element element);
    // The stored text; a text that fails to read yields the error and no record.
    static Expected<ExportConf> fromText(std::string_view text);
    static Expected<std::vector<ExportConfBranchItem>> getExportConfListfromJson(json::Array list);
    json::JsonOut toJson() const;
    std::string toText() const;
    std::string toString() const;

    // The branch's own entry, or none.
    const ExportConfBranchItem *find(int idbranch) const;
    ExportConfBranchItem *find(int idbranch);
    // The branch's own entry, else the entry of branch 0, else none.
    const ExportConfBranchItem *findOrDefault(int idbranch) const;
    // The branch's own entry, added with new items when it has none.
    ExportConfBranchItem &entry(int idbranch);
    // Replaces the settings of the item's branch in its place, or appends them.
    void put(ExportConfBranchItem item);

    bool operator==(const ExportConf &) const = default;
};

// Take-in settings for one program: whether it is offered, and the receiving branch.
struct ImportConfItem final
{
    bool use = true;
    int idbranch = 0;

    static Expected<ImportConfItem> fromJson(json::Element element);
    json::JsonOut toJson() const;
    std::string toString() const;

    bool operator==(const ImportConfItem &) const = default;
};

// The settings for taking calls in. A new record holds what the store starts with.
struct ImportConf final
{
    ImportConfItem logi{true, 1};
    ImportConfItem cmaner{true, 2};
    ImportConfItem icon{true, 3};

    static Expected<ImportConf> fromJson(json::Element element);
    static Expected<ImportConf> fromText(std::string_view text);
    json::JsonOut toJson() const;
    std::string toText() const;
    std::string toString() const;

    bool operator==(const ImportConf &) const = default;
};

} // namespace tavlin
