#pragma once

#include <string>

#include "common/expected.h"
#include "records/json_rules.h"

namespace tavlin {

// An error report or suggestion sent to the system's operators, with its answer.
struct Suggestion final
{
    int idsuggestion = 0;
    int idstaff = 0;
    std::string name;
    std::string content;
    std::string regdate;
    int idstaffman = 0;
    std::string nameman;
    // Empty while unanswered.
    std::string answer;
    std::string answerdate;

    static Expected<Suggestion> fromJson(json::Element element);
    json::JsonOut toJson() const;
    std::string toString() const;
};

} // namespace tavlin
