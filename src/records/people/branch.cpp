/*
 * Decodes branch nodes from JSON, writes them back and turns a flat list of them into a tree.
 * fromJson recurses into nested children. restructChild expects a root whose childs hold its
 * descendants side by side and hangs the lower grades first; getCallableBranchCount walks the
 * result. The nodes are shared pointers, so regrouping changes the same records that other holders
 * see.
 */
#include "records/people/branch.h"

#include <algorithm>

#include "records/diagnostic_text.h"

namespace tavlin {

Expected<BranchInfoPtr> BranchInfo::fromJson(json::Element element)
{
    json::ObjectReader r(element, "BranchInfo");
    auto b = std::make_shared<BranchInfo>();
    b->idbranch = r.integerOr("idbranch", 0);
    b->g5 = r.integerOr("g5", 0);
    b->g4 = r.integerOr("g4", 0);
    b->g3 = r.integerOr("g3", 0);
    b->g2 = r.integerOr("g2", 0);
    b->state = r.integerOr("state", 0);
    b->grade = r.integerOr("grade", 0);
    b->name = r.textOrEmpty("name");
    b->telno = r.textOrEmpty("telno");
    b->kakaoRestApiKey = r.textOrEmpty("kakao_rest_api_key");
    b->mapKey = r.textOrEmpty("map_key");
    b->useAutoExport = r.switchOn("use_auto_export");
    b->setFunEn = r.switchOn("set_fun_en");
    b->idsmsconf = r.integerOr("idsmsconf", 0);
    b->childCnt = r.integerOr("child_cnt", 0);
    // Children are decoded by this same function, so lists nested inside them are followed
    // downwards too.
    b->childs = r.optionalList("childs", &BranchInfo::fromJson);
    return r.finish(std::move(b));
}

Expected<BranchList> BranchInfo::getBranchfromJson(json::Array list)
{
    return json::readList(list, &BranchInfo::fromJson);
}

json::JsonOut BranchInfo::toJson() const
{
    json::JsonOut o;
    o["idbranch"] = idbranch;
    o["g5"] = g5;
    o["g4"] = g4;
    o["g3"] = g3;
    o["g2"] = g2;
    o["state"] = state;
    o["grade"] = grade;
    o["name"] = name;
    o["telno"] = telno;
    o["kakao_rest_api_key"] = kakaoRestApiKey;
    o["map_key"] = mapKey;
    o["use_auto_export"] = useAutoExport;
    o["set_fun_en"] = setFunEn;
    o["idsmsconf"] = idsmsconf;
    o["child_cnt"] = childCnt;
    o["childs"] = json::writeList(childs);
    return o;
}

std::string BranchInfo::toString() const
{
    return diag::line("BranchInfo, idbranch:", idbranch, ", g5:", g5, ", g4:", g4, ", g3:", g3,
                      ", g2:", g2, ", state:", state, ", grade:", grade, ", name:", name,
                      ", telno:", diag::phone(telno), ", use_auto_export:", useAutoExport,
                      ", set_fun_en:", setFunEn, ", idsmsconf:", idsmsconf,
                      ", child_cnt:", childCnt);
}

// Passes go from grade 1 upwards: a grade-1 node must find its grade-2 parent while that parent is
// still in childs, and afterwards travels with it. Example: a grade-3 root holds A (id 10, grade
// 2), B and C (grade 1, g2 10). Only the first pass runs; moved becomes C, B, and A ends with
// those two children and childCnt 2, the root with childCnt 1.
void BranchInfo::restructChild()
{
    struct Pass
    {
        int movedGrade;
        int BranchInfo::*parentKey;
        bool runs;
    };
    // A pass runs if the root is at least two grades above the moved nodes, or is grade 0. With
    // the root just one grade above, the root itself is the parent; the search in childs would
    // miss it and the nodes would drop out.
    const Pass passes[] = {
        {1, &BranchInfo::g2, grade == 0 || grade >= 3},
        {2, &BranchInfo::g3, grade == 0 || grade >= 4},
        {3, &BranchInfo::g4, grade == 0 || grade >= 5},
        {4, &BranchInfo::g5, grade == 0},
    };
    for (const Pass &pass : passes) {
        if (!pass.runs)
            continue;
        // Walking from the back leaves the moved nodes in reverse list order.
        BranchList moved;
        for (auto i = childs.size(); i-- > 0;) {
            const BranchInfo &node = *childs[i];
            if (node.grade == pass.movedGrade && node.*pass.parentKey > 0) {
                moved.push_back(childs[i]);
                // Erasing at i shifts just the entries already visited, so the downward walk stays
                // valid.
                childs.erase(childs.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
        if (moved.empty())
            continue;
        for (const BranchInfoPtr &node : moved) {
            const int parentId = (*node).*pass.parentKey;
            // Searched from the back, so among children with the same id the last one becomes the
            // parent.
            const auto parent = std::find_if(childs.rbegin(), childs.rend(),
                                             [parentId](const BranchInfoPtr &candidate) {
                                                 return candidate->idbranch == parentId;
                                             });
            if (parent == childs.rend())
                continue; // an orphan stays in the flat list only
            (*parent)->childs.push_back(node);
            (*parent)->childCnt = static_cast<int>((*parent)->childs.size());
        }
        childCnt = static_cast<int>(childs.size());
    }
}

int BranchInfo::getCallableBranchCount() const
{
    // A grade-1 node counts as one and ends the descent; the other grades add up their children.
    if (grade == 1)
        return 1;
    int count = 0;
    for (const auto &child : childs)
        count += child->getCallableBranchCount();
    return count;
}

} // namespace tavlin
