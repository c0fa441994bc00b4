// The driver and staff registers and the signed-in member's own information.
#include "demo/demo_store.h"

#include "demo/demo_reply.h"

#include <algorithm>

namespace tavlin::standin {

namespace {

// Registers the handlers through which the demo office lists and edits its drivers and staff, and
// through which a member changes their own name, phone number and password. Requests follow one
// path: the fields are read, a failed read is answered with badRequest, the checks refuse with a
// Korean message, and only then is the register touched, so a refused command leaves the store as
// it was. DriverFields and Rights carry the groups of fields that several commands share from the
// request into a record. The handlers capture the store itself, so it must outlive the server they
// are registered on.
constexpr auto kNoStaffRight = "직원 관리 권한이 없습니다.";
constexpr auto kUnknownStaff = "직원 정보를 찾을 수 없습니다.";

// The part of a driver a request may set. Registering and changing both go through it, so a field
// added here must be put in both read() and apply() to take effect in the two commands.
struct DriverFields
{
    std::string regcode, name, telno, insurName, insurNo;

    void read(json::ObjectReader &in)
    {
        regcode = in.text("regcode");
        name = in.text("name");
        telno = in.text("telno");
        insurName = in.text("insur_name");
        insurNo = in.text("insur_no");
    }
    // Overwrites all five fields, even with empty text. The id, branch and registration date are
    // not touched, which is why a change keeps them.
    void apply(Driver &d) const
    {
        d.regcode = regcode;
        d.name = name;
        d.telno = telno;
        d.insurName = insurName;
        d.insurNo = insurNo;
    }
};

struct Rights
{
    bool staff = false, stat = false, call = false, conf = false;

    // The flags travel as integers and anything but 0 grants the right: 0 gives false, 1 and 2
    // both give true.
    void read(json::ObjectReader &in)
    {
        staff = in.integer("hasStaff") != 0;
        stat = in.integer("hasStat") != 0;
        call = in.integer("hasCall") != 0;
        conf = in.integer("hasConf") != 0;
    }
    void apply(StaffFields &s) const
    {
        s.manStaff = staff;
        s.manStat = stat;
        s.manCall = call;
        s.manConf = conf;
    }
};

} // namespace

void DemoStore::installStaffCommands(StandinServer &server)
{
    // A branch without drivers is not an error: the reply is ok with a count of 0 and an empty
    // array.
    on(server, "DRVLIST", [this](json::ObjectReader &in) {
        const int idbranch = in.integer("idbranch");
        if (!in.ok())
            return demo::badRequest(in);
        json::JsonOut list = json::JsonOut::array();
        for (const auto &d : m_drivers) {
            if (d.idbranch == idbranch)
                list.push_back(d.toJson());
        }
        return demo::ok(int(list.size()), list);
    });

    on(server, "DRVREG", [this](json::ObjectReader &in) {
        const int idstaff = in.integer("idstaff");
        const int idbranch = in.integer("idbranch");
        DriverFields fields;
        fields.read(in);
        // One check after the last read covers the whole request, so a new field has to be read
        // above it.
        if (!in.ok())
            return demo::badRequest(in);
        if (!staff(idstaff))
            return demo::refused(kUnknownStaff);
        if (!isCallableBranch(idbranch))
            return demo::refused("기사를 등록할 수 없는 지점입니다.");
        if (fields.name.empty() || fields.telno.empty())
            return demo::refused("기사 이름과 전화번호를 입력하세요.");
        // Built only once the checks have passed, so a refused registration uses up no id.
        Driver2 d;
        d.iddriver = newId();
        d.idbranch = idbranch;
        fields.apply(d);
        d.regdate = demo::nowText();
        m_drivers.push_back(d);
        return demo::ok(d.iddriver);
    });

    on(server, "DRVCHG", [this](json::ObjectReader &in) {
        in.integer("idstaff");
        const int iddriver = in.integer("iddriver");
        DriverFields fields;
        fields.read(in);
        if (!in.ok())
            return demo::badRequest(in);
        // Edited in place through the pointer, so null has to be ruled out before apply().
        Driver2 *d = driver(iddriver);
        if (!d)
            return demo::refused("기사 정보를 찾을 수 없습니다.");
        if (fields.name.empty() || fields.telno.empty())
            return demo::refused("기사 이름과 전화번호를 입력하세요.");
        fields.apply(*d);
        return demo::ok(iddriver);
    });

    on(server, "DRVREM", [this](json::ObjectReader &in) {
        in.integer("idstaff");
        const int iddriver = in.integer("iddriver");
        if (!in.ok())
            return demo::badRequest(in);
        // remove_if only moves the drivers that stay to the front and returns where they end. With
        // ids 4, 5, 6 and 5 to go, the front becomes 4, 6 and the erase below cuts the one slot
        // left over. When no id matches it returns end(), which is how an unknown driver is
        // noticed.
        const auto gone = std::remove_if(m_drivers.begin(), m_drivers.end(),
                                         [&](const Driver2 &d) { return d.iddriver == iddriver; });
        if (gone == m_drivers.end())
            return demo::refused("기사 정보를 찾을 수 없습니다.");
        m_drivers.erase(gone, m_drivers.end());
        return demo::ok(iddriver);
    });

    on(server, "STAFFLIST", [this](json::ObjectReader &in) {
        const int idbranch = in.integer("idbranch");
        if (!in.ok())
            return demo::badRequest(in);
        json::JsonOut list = json::JsonOut::array();
        for (const auto &s : m_staff) {
            // Only the inner staff record is sent; the password sits beside it in the entry and
            // stays out of the list.
            if (s.staff.idbranch == idbranch)
                list.push_back(s.staff.toJson());
        }
        return demo::ok(int(list.size()), list);
    });

    on(server, "STAFFREG", [this](json::ObjectReader &in) {
        // Here idstaff is the member doing the registering. In STAFFCHG and STAFFREM it is the
        // member acted upon, and idstaffman is the one acting.
        const int idstaff = in.integer("idstaff");
        const int idbranch = in.integer("idbranch");
        const std::string loginId = in.text("id");
        const std::string name = in.text("name");
        const std::string telno = in.text("telno");
        const std::string pwd = in.text("pwd");
        Rights rights;
        rights.read(in);
        if (!in.ok())
            return demo::badRequest(in);
        const StaffEntry *acting = staff(idstaff);
        if (!acting)
            return demo::refused(kUnknownStaff);
        if (!acting->staff.manStaff)
            return demo::refused(kNoStaffRight);
        if (!branch(idbranch))
            return demo::refused("지점 정보를 찾을 수 없습니다.");
        const auto password = decode(pwd);
        // The order matters: ok() is tested before the decoded text is looked at, so a password
        // that failed to decode is refused without being dereferenced.
        if (loginId.empty() || name.empty() || !password.ok() || password->empty())
            return demo::refused("아이디, 이름과 비밀번호를 입력하세요.");
        // Login ids must stay unique, since staffByLogin() looks a member up by that text alone.
        if (staffByLogin(loginId))
            return demo::refused("이미 사용중인 아이디입니다.");
        StaffEntry s;
        s.staff.idstaff = newId();
        s.staff.idbranch = idbranch;
        s.staff.loginId = loginId;
        s.staff.name = name;
        s.staff.telno = telno;
        rights.apply(s.staff);
        s.staff.regdate = demo::nowText();
        s.password = *password;
        m_staff.push_back(s);
        return demo::ok(s.staff.idstaff);
    });

    on(server, "STAFFCHG", [this](json::ObjectReader &in) {
        const int idstaff = in.integer("idstaff");
        const int idstaffman = in.integer("idstaffman");
        const std::string name = in.text("name");
        const std::string telno = in.text("telno");
        Rights rights;
        rights.read(in);
        if (!in.ok())
            return demo::badRequest(in);
        const StaffEntry *acting = staff(idstaffman);
        // Not const, unlike the acting member, because the new values are written through it. Both
        // ids must be known before either pointer is used.
        StaffEntry *changed = staff(idstaff);
        if (!acting || !changed)
            return demo::refused(kUnknownStaff);
        if (!acting->staff.manStaff)
            return demo::refused(kNoStaffRight);
        if (name.empty())
            return demo::refused("이름을 입력하세요.");
        changed->staff.name = name;
        changed->staff.telno = telno;
        // Replaces all four rights at once, so a request has to carry those that should remain.
        // Login id, branch and password are left alone.
        rights.apply(changed->staff);
        return demo::ok(idstaff);
    });

    on(server, "STAFFREM", [this](json::ObjectReader &in) {
        const int idstaff = in.integer("idstaff");
        const int idstaffman = in.integer("idstaffman");
        if (!in.ok())
            return demo::badRequest(in);
        const StaffEntry *acting = staff(idstaffman);
        if (!acting || !staff(idstaff))
            return demo::refused(kUnknownStaff);
        if (!acting->staff.manStaff)
            return demo::refused(kNoStaffRight);
        // With idstaff 7 and idstaffman 7 the removal is refused. The acting manager therefore
        // always remains, and this command cannot empty the register.
        if (idstaff == idstaffman)
            return demo::refused("자신은 삭제할 수 없습니다.");
        std::erase_if(m_staff, [&](const StaffEntry &s) { return s.staff.idstaff == idstaff; });
        return demo::ok(idstaff);
    });

    on(server, "MYINFOCHG", [this](json::ObjectReader &in) {
        const int idstaff = in.integer("idstaff");
        const std::string name = in.text("name");
        const std::string telnoWire = in.text("telno");
        if (!in.ok())
            return demo::badRequest(in);
        StaffEntry *me = staff(idstaff);
        if (!me)
            return demo::refused(kUnknownStaff);
        // The phone number arrives encoded in this command, while STAFFREG and STAFFCHG store
        // theirs as read. It is stored decoded, so the register holds one form.
        const auto telno = decode(telnoWire);
        if (!telno.ok())
            return demo::refused("전화번호를 읽을 수 없습니다.");
        if (name.empty())
            return demo::refused("이름을 입력하세요.");
        me->staff.name = name;
        me->staff.telno = *telno;
        return demo::ok(idstaff);
    });

    on(server, "MYPWDCHG", [this](json::ObjectReader &in) {
        const int idstaff = in.integer("idstaff");
        const std::string pwd = in.text("pwd");
        if (!in.ok())
            return demo::badRequest(in);
        StaffEntry *me = staff(idstaff);
        if (!me)
            return demo::refused(kUnknownStaff);
        const auto password = decode(pwd);
        // An empty password is refused as well as an undecodable one, and the old password stays
        // in force in both cases.
        if (!password.ok() || password->empty())
            return demo::refused("새 비밀번호를 입력하세요.");
        me->password = *password;
        return demo::ok(idstaff);
    });
}

} // namespace tavlin::standin
