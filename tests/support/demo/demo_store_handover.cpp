// Hand-over and take-in logs and the automatic hand-over queue.
#include "demo/demo_store.h"

#include "demo/demo_reply.h"

namespace tavlin::standin {

namespace {

// Answers the commands that log a call's hand-over to another program and that feed the automatic
// hand-over queue. A begin entry marks the call as logged and opens a record in m_exportLogs, and
// the matching end entry closes that record and, on success, marks the call as handed over. The
// queue lists received calls with no logged hand-over, so a begin entry also takes a call out of
// the queue. Taken-in calls only get a new id back.
constexpr int kReceived = 1;
// Passed with AUTOCALLGET's refusal, so a call that has left the queue differs from other refusals
// by its code.
constexpr int kNotToHandOver = -100;

} // namespace

void DemoStore::installHandOverCommands(StandinServer &server)
{
    onCall(server, "EXPLOGREGBEG", [this](json::ObjectReader &in, CallEntry &e) {
        in.integer("idstaff");
        const int programType = in.integer("programType");
        const int exclusive = in.integer("exclusive");
        if (!in.ok())
            return demo::badRequest(in);
        if (programType < 1 || programType > 4)
            return demo::refused("프로그램 종류가 올바르지 않습니다.");
        // With exclusive at 0 the same program may log the call again. The set is kept per call,
        // so another program is still accepted.
        if (exclusive != 0 && e.exportedPrograms.contains(programType))
            return demo::refused("이미 내보내기한 호출입니다.", 0);
        // Set at the beginning and not taken back by a failed end, so a call whose hand-over
        // failed stays out of the automatic queue.
        e.exportLogged = true;
        e.exportedPrograms.insert(programType);
        const int idexportlog = newId();
        m_exportLogs[idexportlog] = e.call.iddrcall;
        return demo::ok(idexportlog);
    });

    on(server, "EXPLOGREGEND", [this](json::ObjectReader &in) {
        const int idexportlog = in.integer("idexportlog");
        const int result = in.integer("result");
        in.text("errMsg");
        in.text("debugData");
        in.text("data");
        if (!in.ok())
            return demo::badRequest(in);
        const auto log = m_exportLogs.find(idexportlog);
        if (log == m_exportLogs.end())
            return demo::refused("내보내기 기록을 찾을 수 없습니다.");
        // The call may no longer be found, and a non-zero result leaves programOut as it was. The
        // log entry is closed in either case.
        if (CallEntry *e = call(log->second); e && result == 0)
            e->call.programOut = 1;
        // Erasing comes after the last use of log. A second end with the same id is then refused
        // as unknown.
        m_exportLogs.erase(log);
        return demo::ok(0);
    });

    on(server, "IMPLOGREG", [this](json::ObjectReader &in) {
        in.integer("idstaff");
        const int programType = in.integer("programType");
        in.integer("result");
        in.text("errMsg");
        in.text("debugData");
        in.text("data");
        if (!in.ok())
            return demo::badRequest(in);
        if (programType < 1 || programType > 4)
            return demo::refused("프로그램 종류가 올바르지 않습니다.");
        return demo::ok(newId());
    });

    on(server, "AUTOCALLCHK", [this](json::ObjectReader &in) {
        const int idbranch = in.integer("idbranch");
        if (!in.ok())
            return demo::badRequest(in);
        const auto b = branch(idbranch);
        if (!b)
            return demo::refused("지점 정보를 찾을 수 없습니다.");
        if (!b->useAutoExport)
            return demo::refused("자동 이관을 사용할 수 없는 지점입니다.");
        return demo::ok(0);
    });

    on(server, "AUTOCALLLISTGET", [this](json::ObjectReader &in) {
        const std::string branches = in.text("branch");
        const int dateBegin = in.integer("dateBegin");
        const int dateEnd = in.integer("dateEnd");
        std::vector<int> ids;
        if (auto refusal = demo::readBranchIds(in, branches, &ids))
            return *refusal;
        const std::time_t now = demo::serverTime();
        json::JsonOut list = json::JsonOut::array();
        for (const auto &e : m_calls) {
            // Despite their names, dateBegin and dateEnd are compared with an age in seconds, both
            // ends included. With 10 and 600, a call registered 60 seconds ago is listed and one
            // registered 5 seconds ago is not yet.
            const auto age = now - e.registered;
            if (demo::contains(ids, e.call.idbranch) && e.call.state == kReceived && !e.exportLogged
                && age >= dateBegin && age <= dateEnd)
                list.push_back(json::JsonOut{{"iddrcall", e.call.iddrcall}});
        }
        return demo::ok(int(list.size()), list);
    });

    onCall(server, "AUTOCALLGET", [this](json::ObjectReader &in, CallEntry &e) {
        in.integer("idstaff");
        if (!in.ok())
            return demo::badRequest(in);
        // The list's conditions on state and log are tested again, since the call may have changed
        // between listing and fetching.
        if (e.call.state != kReceived || e.exportLogged)
            return demo::refused("이관 대상이 아닌 호출입니다.", kNotToHandOver);
        return demo::ok(e.call.iddrcall, callJson(e.call));
    });
}

} // namespace tavlin::standin
