// Notices, suggestions to the operator and push messages to a branch's customers.
#include "demo/demo_store.h"

#include "demo/demo_reply.h"

#include <algorithm>

namespace tavlin::standin {

namespace {

// Serves the commands for branch notices, staff suggestions and push messages, all working
// directly on the store's lists. Each handler first reads its fields, then checks in.ok(), and
// only then looks things up or changes them. New entries are appended with an id, author name and
// time set by the server, and the lists are sent in reverse, newest first. Notices are selected by
// branch, suggestions by the staff member who wrote them.
constexpr auto kUnknownNotice = "공지사항을 찾을 수 없습니다.";
constexpr auto kUnknownSuggestion = "건의사항을 찾을 수 없습니다.";

} // namespace

void DemoStore::installNoticeCommands(StandinServer &server)
{
    on(server, "NOTILISTGET", [this](json::ObjectReader &in) {
        const int idbranch = in.integer("idbranch");
        if (!in.ok())
            return demo::badRequest(in);
        json::JsonOut list = json::JsonOut::array();
        // Only notices stored under exactly this branch are sent; those of the head office are not
        // mixed in. Of the seeded notices, branch 11 gets 407 and then 402. A branch without
        // notices gets an empty list with count 0, not a refusal.
        for (auto e = m_notices.rbegin(); e != m_notices.rend(); ++e) {
            if (e->idbranch == idbranch)
                list.push_back(e->notice.toJson());
        }
        return demo::ok(int(list.size()), list);
    });

    on(server, "NOTIADD", [this](json::ObjectReader &in) {
        const int idstaff = in.integer("idstaff");
        const int idbranch = in.integer("idbranch");
        const auto noti = in.record("noti", Notice::fromJson);
        if (!in.ok())
            return demo::badRequest(in);
        const StaffEntry *author = staff(idstaff);
        // If both are unknown, the message names the staff member, because the text is chosen by
        // author alone.
        if (!author || !branch(idbranch))
            return demo::refused(author ? "지점 정보를 찾을 수 없습니다." : "직원 정보를 찾을 수 없습니다.");
        if (noti->title.empty())
            return demo::refused("제목을 입력하세요.");
        // Title, content and the pop-up flag come from the request, while the lines below
        // overwrite id, author, name and date. noti may be dereferenced here because in.ok() was
        // checked above.
        NoticeEntry e{idbranch, *noti};
        e.notice.idnotice = newId();
        e.notice.idstaff = idstaff;
        e.notice.name = author->staff.name;
        e.notice.regdate = demo::nowText();
        m_notices.push_back(e);
        return demo::ok(e.notice.idnotice);
    });

    on(server, "NOTICHG", [this](json::ObjectReader &in) {
        in.integer("idstaff");
        const auto noti = in.record("noti", Notice::fromJson);
        if (!in.ok())
            return demo::badRequest(in);
        for (auto &e : m_notices) {
            if (e.notice.idnotice != noti->idnotice)
                continue;
            // Tested only after the notice is found, so an unknown id is reported as unknown even
            // when the title is empty too.
            if (noti->title.empty())
                return demo::refused("제목을 입력하세요.");
            // Just these three fields change. Id, branch, author and registration date stay, so
            // the notice keeps its place in the list.
            e.notice.title = noti->title;
            e.notice.content = noti->content;
            e.notice.showPopup = noti->showPopup;
            return demo::ok(e.notice.idnotice);
        }
        return demo::refused(kUnknownNotice);
    });

    on(server, "NOTIDEL", [this](json::ObjectReader &in) {
        in.integer("idstaff");
        const int idnotice = in.integer("idnotice");
        if (!in.ok())
            return demo::badRequest(in);
        // std::erase_if returns the number of removed entries, so zero means that no notice had
        // this id.
        if (!std::erase_if(m_notices, [&](const NoticeEntry &e) { return e.notice.idnotice == idnotice; }))
            return demo::refused(kUnknownNotice);
        return demo::ok(idnotice);
    });

    on(server, "SUGGLISTGET", [this](json::ObjectReader &in) {
        const int idstaff = in.integer("idstaff");
        if (!in.ok())
            return demo::badRequest(in);
        json::JsonOut list = json::JsonOut::array();
        for (auto s = m_suggestions.rbegin(); s != m_suggestions.rend(); ++s) {
            // A staff member sees only their own suggestions. An unknown idstaff gives an empty
            // list.
            if (s->idstaff == idstaff)
                list.push_back(s->toJson());
        }
        return demo::ok(int(list.size()), list);
    });

    on(server, "SUGGADD", [this](json::ObjectReader &in) {
        const int idstaff = in.integer("idstaff");
        const std::string contents = in.text("contents");
        if (!in.ok())
            return demo::badRequest(in);
        const StaffEntry *author = staff(idstaff);
        if (!author)
            return demo::refused("직원 정보를 찾을 수 없습니다.");
        if (contents.empty())
            return demo::refused("내용을 입력하세요.");
        Suggestion s;
        s.idsuggestion = newId();
        s.idstaff = idstaff;
        // The name is copied at this moment, so a later change of the staff entry does not reach
        // suggestions already stored.
        s.name = author->staff.name;
        s.content = contents;
        s.regdate = demo::nowText();
        m_suggestions.push_back(s);
        return demo::ok(s.idsuggestion);
    });

    on(server, "SUGGCHG", [this](json::ObjectReader &in) {
        const int idstaff = in.integer("idstaff");
        const int idsuggestion = in.integer("idsuggestion");
        const std::string contents = in.text("contents");
        if (!in.ok())
            return demo::badRequest(in);
        for (auto &s : m_suggestions) {
            // Both the id and the author have to match. A suggestion of somebody else is answered
            // as unknown, the same as an id that does not exist.
            if (s.idsuggestion != idsuggestion || s.idstaff != idstaff)
                continue;
            // Once there is an answer the text is frozen, so question and answer keep fitting
            // together. This comes before the check for empty contents and decides which message
            // is returned.
            if (!s.answer.empty())
                return demo::refused("답변이 등록된 건은 변경할 수 없습니다.");
            if (contents.empty())
                return demo::refused("내용을 입력하세요.");
            s.content = contents;
            return demo::ok(idsuggestion);
        }
        return demo::refused(kUnknownSuggestion);
    });

    on(server, "SUGGDEL", [this](json::ObjectReader &in) {
        const int idstaff = in.integer("idstaff");
        const int idsuggestion = in.integer("idsuggestion");
        if (!in.ok())
            return demo::badRequest(in);
        // Matches id and author as SUGGCHG does, but does not look at the answer: an answered
        // suggestion can still be deleted by its author.
        if (!std::erase_if(m_suggestions, [&](const Suggestion &s) {
                return s.idsuggestion == idsuggestion && s.idstaff == idstaff;
            }))
            return demo::refused(kUnknownSuggestion);
        return demo::ok(idsuggestion);
    });

    on(server, "FCMALL", [this](json::ObjectReader &in) {
        const int idstaff = in.integer("idstaff");
        const int idbranch = in.integer("idbranch");
        const std::string title = in.text("title");
        in.text("content");
        if (!in.ok())
            return demo::badRequest(in);
        if (!staff(idstaff) || !branch(idbranch))
            return demo::refused("지점 또는 직원 정보를 찾을 수 없습니다.");
        if (title.empty())
            return demo::refused("제목을 입력하세요.");
        // No message goes out; the answer is the number of customers registered with exactly this
        // branch. A known branch without customers gives 0 and is not refused.
        const auto sent = std::count_if(m_customers.begin(), m_customers.end(),
                                        [&](const Customer &c) { return c.idbranch == idbranch; });
        return demo::ok(int(sent));
    });
}

} // namespace tavlin::standin
