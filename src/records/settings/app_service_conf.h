#pragma once

#include <string>

#include "common/expected.h"
#include "records/json_rules.h"

namespace tavlin {

// What a branch's customer app shows: a phone number per service, the order of the
// services and of the payment methods, and the app's design and icon.
struct AppServiceConf final
{
    std::string telno;
    std::string telnoTaksong;
    std::string telnoFlower;
    std::string telnoQuick;
    std::string telnoCarcare;
    // Service numbers joined with "," and no blanks.
    std::string callTypeSeq;
    // Payment methods joined the same way.
    std::string payTypeSeq;
    // 1: the app also shows services without a phone number.
    int showEmptyTelItem = 0;
    int appSkinType = 0;
    int appIconType = 0;

    // The texts take a number's digits; a missing or null text reads as empty, so the
    // word "null" never goes back to the server.
    static Expected<AppServiceConf> fromJson(json::Element element);
    json::JsonOut toJson() const;
    std::string toString() const;
};

} // namespace tavlin
