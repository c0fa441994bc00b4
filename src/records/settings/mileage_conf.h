#pragma once

#include <array>
#include <string>
#include <string_view>

#include "common/expected.h"
#include "records/json_rules.h"

namespace tavlin {

// A branch's mileage rules for customers, amounts in won. Reward methods: 0 nothing is
// paid, 1 the value is the amount, 2 the value is a percentage of the completed amount.
// A new record holds what the configuration screen shows when the branch has no rules.
struct MileageConf final
{
    int welcome = 0;
    int referralInstall = 0;
    int useMin = 10000;
    int useMax = 10000;
    int useUnit = 10000;
    int bankTransferMin = 10000;
    int drcallMethod = 0;
    int drcallValue = 0;
    int referralDrcallMethod = 0;
    int referralDrcallValue = 0;
    int taksMethod = 0;
    int taksValue = 0;
    int taksMethodRef = 0;
    int taksValueRef = 0;
    int qkMethod = 0;
    int qkValue = 0;
    int qkMethodRef = 0;
    int qkValueRef = 0;
    int flowMethod = 0;
    int flowValue = 0;
    int flowMethodRef = 0;
    int flowValueRef = 0;

    // Labels of the reward methods by code.
    static constexpr std::array<std::string_view, 3> kRewardMethodLabels{"지급안함", "정액", "정률"};
    // "" for a code outside the table.
    static std::string rewardMethodString(int method);

    static Expected<MileageConf> fromJson(json::Element element);
    // The 22 keys in the server's order, which is not the order above.
    json::JsonOut toJson() const;
    std::string toString() const;

    bool operator==(const MileageConf &) const = default;
};

} // namespace tavlin
