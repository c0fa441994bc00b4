#pragma once

#include "records/people/branch.h"

#include <memory>

namespace tavlin::testing {

// A branch record with the fields lists and pickers show.
inline BranchInfoPtr branch(int id, const char *name, const char *telno, int grade = 1)
{
    auto b = std::make_shared<BranchInfo>();
    b->idbranch = id;
    b->name = name;
    b->telno = telno;
    b->grade = grade;
    return b;
}

} // namespace tavlin::testing
