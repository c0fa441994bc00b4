#pragma once

#include <string>

#include "records/json_rules.h"

namespace tavlin {

// The identity and rights that a signed-in staff record and a staff-register row share,
// read, written and printed the same way.
struct StaffFields
{
    int idstaff = 0;
    int idbranch = 0;
    std::string loginId;
    std::string telno;
    std::string name;
    bool manStaff = false;
    bool manStat = false;
    bool manCall = false;
    bool manConf = false;

    // Reads "login_id" to "man_conf"; the ids are read by the record itself.
    void readFields(json::ObjectReader &r);
    // Writes "idstaff" to "man_conf"; rights travel as the integers 1 and 0.
    void writeFields(json::JsonOut &o) const;
    // "Staff, idstaff:..." up to the last right; the phone number masked.
    std::string fieldsLine() const;
};

} // namespace tavlin
