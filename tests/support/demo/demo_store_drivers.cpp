// The driver register's further drivers: enough rows per branch for the driver table to
// scroll, with every insurer of the desk and a few drivers whose papers are not in yet.
#include "demo/demo_store.h"

#include <array>

namespace tavlin::standin {

namespace {

struct RosterDriver
{
    int iddriver;
    int idbranch;
    const char *regcode;
    const char *name;
    const char *telno;
    const char *insurName;
    const char *insurNo;
};

constexpr std::array<RosterDriver, 10> kDrivers{{
    {221, 11, "D1101", "배준서", "01072220001", "한화손해보험", "HW-7710-0931"},
    {222, 11, "D1102", "신유찬", "01072220002", "롯데손해보험", "LT-2026-1187"},
    {223, 11, "D1103", "문지환", "01072220003", "", ""},
    {224, 11, "", "권도윤", "01072220004", "삼성화재", "INS-2026-5120"},
    {225, 12, "D1201", "황민성", "01072220005", "흥국화재", "HK-5521-0042"},
    {226, 12, "D1202", "안태희", "0312220006", "MG손해보험", "MG-0098-7731"},
    {227, 13, "D1301", "유건우", "01072220007", "현대해상", "HD-3390-1202"},
    {228, 13, "D1302", "전서진", "01072220008", "DB손해보험", "DB-2026-4417"},
    {229, 13, "D1303", "고은찬", "01072220009", "", ""},
    {230, 14, "D1401", "남궁현", "01072220010", "AXA손해보험", "AX-8801-2265"},
}};

} // namespace

void DemoStore::seedDriverRoster()
{
    for (const RosterDriver &r : kDrivers) {
        Driver2 d;
        d.iddriver = r.iddriver;
        d.idbranch = r.idbranch;
        d.regcode = r.regcode;
        d.name = r.name;
        d.telno = r.telno;
        d.insurName = r.insurName;
        d.insurNo = r.insurNo;
        d.regdate = "2026-03-02 10:00:00";
        m_drivers.push_back(d);
    }
}

} // namespace tavlin::standin
