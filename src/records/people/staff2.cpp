/*
 * Reads, writes and prints one register row, leaving the shared fields to StaffFields and adding
 * regdate.
 */
#include "records/people/staff2.h"

#include "records/diagnostic_text.h"

namespace tavlin {

Expected<Staff2> Staff2::fromJson(int idbranch, json::Element element)
{
    json::ObjectReader r(element, "Staff2");
    Staff2 s;
    s.idstaff = r.integer("idstaff");
    // Comes from the argument, yet writeFields sends it out as "idbranch" like a value that was
    // read.
    s.idbranch = idbranch;
    s.readFields(r);
    s.regdate = r.text("regdate");
    return r.finish(std::move(s));
}

json::JsonOut Staff2::toJson() const
{
    json::JsonOut o;
    writeFields(o);
    o["regdate"] = regdate;
    return o;
}

std::string Staff2::toString() const
{
    return fieldsLine() + diag::line(", regdate:", regdate);
}

} // namespace tavlin
