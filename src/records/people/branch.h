#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/expected.h"
#include "records/json_rules.h"

namespace tavlin {

struct BranchInfo;
// Branch records are shared: the staff's flat list and the tree built from it hold the same
// objects, so a change made through one is seen through the other.
using BranchInfoPtr = std::shared_ptr<BranchInfo>;
using BranchList = std::vector<BranchInfoPtr>;

// One node of the organisation: a branch that takes calls (grade 1) or a grouping level
// above branches (grades 2 to 5, and 0 above all levels).
struct BranchInfo final
{
    int idbranch = 0;
    // Ids of the ancestors per grade, 0 where there is none; the tree is built from them.
    int g5 = 0;
    int g4 = 0;
    int g3 = 0;
    int g2 = 0;
    int state = 0;
    int grade = 0;
    std::string name;
    std::string telno;
    std::string kakaoRestApiKey;
    std::string mapKey;
    bool useAutoExport = false;
    bool setFunEn = false;
    int idsmsconf = 0;
    int childCnt = 0;
    BranchList childs;

    static Expected<BranchInfoPtr> fromJson(json::Element element);
    static Expected<BranchList> getBranchfromJson(json::Array list);
    json::JsonOut toJson() const;
    // Never lists the map-service keys or the children.
    std::string toString() const;

    // Groups the nodes of this (root) node's own children under their parents, one pass
    // per grade. Nodes whose parent is not among the children are left out of the tree.
    void restructChild();
    // Number of grade-1 nodes at and below this node.
    int getCallableBranchCount() const;
};

} // namespace tavlin
