/*
 * Reads, writes and prints the part that Staff and Staff2 have in common. Both pass in their own
 * reader or output object and add their own fields around it, so a change here alters both
 * records.
 */
#include "records/people/staff_fields.h"

#include "records/diagnostic_text.h"

namespace tavlin {

// Leaves idstaff and idbranch alone, because Staff reads its branch id from the JSON and Staff2
// gets it from the caller.
void StaffFields::readFields(json::ObjectReader &r)
{
    loginId = r.text("login_id");
    telno = r.text("telno");
    name = r.text("name");
    manStaff = r.right("man_staff");
    manStat = r.right("man_stat");
    manCall = r.right("man_call");
    manConf = r.right("man_conf");
}

void StaffFields::writeFields(json::JsonOut &o) const
{
    o["idstaff"] = idstaff;
    o["idbranch"] = idbranch;
    o["login_id"] = loginId;
    o["telno"] = telno;
    o["name"] = name;
    o["man_staff"] = manStaff ? 1 : 0;
    o["man_stat"] = manStat ? 1 : 0;
    o["man_call"] = manCall ? 1 : 0;
    o["man_conf"] = manConf ? 1 : 0;
}

std::string StaffFields::fieldsLine() const
{
    // Staff and Staff2 both print under the label "Staff"; what they append tells them apart.
    return diag::line("Staff, idstaff:", idstaff, ", idbranch:", idbranch, ", login_id:", loginId,
                      ", telno:", diag::phone(telno), ", name:", name, ", man_staff:", manStaff,
                      ", man_stat:", manStat, ", man_call:", manCall, ", man_conf:", manConf);
}

} // namespace tavlin
