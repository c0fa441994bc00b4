/*
 * Holds the signed-in member's record and answers questions about the member's branches from one
 * flat list. fromJson fills it; buildBranchTree links the same branch objects into a tree without
 * taking them out of the list. Lookups and phone updates go through the flat list, yet show in the
 * tree as well.
 */
#include "records/people/staff.h"

#include <algorithm>

#include "records/diagnostic_text.h"

namespace tavlin {

Expected<Staff> Staff::fromJson(json::Element element)
{
    json::ObjectReader r(element, "Staff");
    Staff s;
    s.idstaff = r.integer("idstaff");
    s.idbranch = r.integer("idbranch");
    // The same reader is passed on, so a bad shared field also makes finish fail below.
    s.readFields(r);
    s.branch = r.optionalList("branch", &BranchInfo::fromJson);
    return r.finish(std::move(s));
}

Expected<BranchList> Staff::getBranchfromJson(json::Array list)
{
    return BranchInfo::getBranchfromJson(list);
}

json::JsonOut Staff::toJson() const
{
    json::JsonOut o;
    writeFields(o);
    o["branch"] = json::writeList(branch);
    return o;
}

std::string Staff::toString() const
{
    return fieldsLine() + diag::line(", branch_cnt:", static_cast<int>(branch.size()));
}

BranchInfoPtr Staff::buildBranchTree()
{
    if (branch.empty())
        return nullptr;
    const BranchInfoPtr &root = branch.front();
    // Added to whatever children the root already has, so a second call would append the same
    // branches again.
    root->childs.insert(root->childs.end(), branch.begin() + 1, branch.end());
    root->restructChild();
    return root;
}

BranchList Staff::getCallableBranchList() const
{
    BranchList callable;
    if (!manCall)
        return callable;
    std::copy_if(branch.begin(), branch.end(), std::back_inserter(callable),
                 [](const BranchInfoPtr &b) { return b->grade == 1; });
    return callable;
}

namespace {

// The member pointer chooses which key to look for, so both getters share one walk in list order.
std::string firstKey(const BranchList &branches, std::string BranchInfo::*key)
{
    for (const auto &b : branches) {
        if (!((*b).*key).empty())
            return (*b).*key;
    }
    return {};
}

} // namespace

std::string Staff::getKakaoRestApiKey() const
{
    return firstKey(branch, &BranchInfo::kakaoRestApiKey);
}

std::string Staff::getGoogleMapKey() const
{
    return firstKey(branch, &BranchInfo::mapKey);
}

BranchInfoPtr Staff::findBranch(int id) const
{
    const auto it = std::find_if(branch.begin(), branch.end(),
                                 [id](const BranchInfoPtr &b) { return b->idbranch == id; });
    return it == branch.end() ? nullptr : *it;
}

void Staff::updateBranchTelno(int id, const std::string &newTelno)
{
    if (const auto b = findBranch(id))
        b->telno = newTelno;
}

} // namespace tavlin
