// The staff register's further members: people with different rights in the head office,
// a region and the branches, so the staff screen has cards of every kind to show.
#include "demo/demo_store.h"

#include <array>

namespace tavlin::standin {

namespace {

struct RosterMember
{
    int idstaff;
    int idbranch;
    const char *login;
    const char *name;
    const char *telno;
    bool staff, stat, call, conf;
};

constexpr std::array<RosterMember, 8> kRoster{{
    {105, 1, "hqcall1", "정다은", "01090000005", false, false, true, false},
    {106, 1, "hqstat1", "최현수", "01090000006", false, true, false, false},
    {107, 2, "south1", "한지민", "01090000007", true, true, false, false},
    {108, 11, "gangnam2", "오지훈", "01090000008", false, true, true, false},
    {109, 11, "gangnam3", "윤서아", "0234560111", false, false, false, true},
    {110, 11, "gangnam4", "임도윤", "01090000010", false, false, false, false},
    {111, 12, "seocho2m", "강하늘", "01090000011", true, false, true, true},
    {112, 14, "jongno1", "송민재", "01090000012", false, false, true, false},
}};

} // namespace

void DemoStore::seedRoster()
{
    for (const RosterMember &m : kRoster) {
        StaffEntry s;
        s.staff.idstaff = m.idstaff;
        s.staff.idbranch = m.idbranch;
        s.staff.loginId = m.login;
        s.staff.name = m.name;
        s.staff.telno = m.telno;
        s.staff.manStaff = m.staff;
        s.staff.manStat = m.stat;
        s.staff.manCall = m.call;
        s.staff.manConf = m.conf;
        s.staff.regdate = "2026-02-02 10:00:00";
        s.password = std::string(m.login) + "-1234";
        m_staff.push_back(s);
    }
}

} // namespace tavlin::standin
