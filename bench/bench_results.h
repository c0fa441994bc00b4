#pragma once

#include <map>
#include <string>

namespace tavlin::bench {

// What a run measured, by benchmark name.
struct Measured {
    double realNs = 0;
    std::map<std::string, double> counters;
};
const std::map<std::string, Measured> &results();
void record(const std::string &name, Measured measured);

// This program's own path, to run itself as a child.
std::string selfPath();

} // namespace tavlin::bench
