#pragma once

#include <string>

#include "common/expected.h"
#include "records/json_rules.h"

namespace tavlin {

// A notice of a branch, written by staff; sent as "noti" when added or changed.
struct Notice final
{
    // 0 in a notice that is about to be added.
    int idnotice = 0;
    // 1 to show the notice as a pop-up.
    int showPopup = 0;
    std::string title;
    std::string content;
    std::string regdate;
    int idstaff = 0;
    std::string name;

    static Expected<Notice> fromJson(json::Element element);
    json::JsonOut toJson() const;
    std::string toString() const;
};

} // namespace tavlin
