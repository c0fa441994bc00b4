// The demo office's notices and the demo member's reports to the operator: notices of the
// head office and of two branches, pop-up ones among them, and reports with and without
// the operator's answer, a long one and one of several lines among them.
#include "demo/demo_store.h"

#include <array>

namespace tavlin::standin {

namespace {

// Fills the notice board and the suggestion list from two fixed tables. seedNoticeBoard() copies
// each row into a store entry and appends it, with the demo staff member as author. Rows stand in
// date order because the list commands walk the stored entries backwards to show the newest first.
// The author's id and name are written here again and have to agree with the staff entry made in
// seedPeople().
constexpr int kDemoStaffId = 101;

struct SeedNotice
{
    int idbranch;
    int popup;
    const char *title;
    const char *content;
    const char *regdate;
};

// The array size has to match the number of rows. A larger size would compile and leave rows with
// null text pointers, which the seeding loop then copies from.
constexpr std::array<SeedNotice, 7> kNotices{{
    {1, 1, "연말 운행 안내", "12월 24일과 31일은 호출이 많습니다. 배차에 유의해 주세요.", "2026-12-01 09:00:00"},
    {11, 0, "강남점 주차 안내", "강남역 인근 승차는 11번 출구 앞에서 합니다.", "2026-12-02 10:30:00"},
    {13, 0, "마포점 요금 안내", "심야 할증은 자정부터 적용됩니다.", "2026-12-03 18:20:00"},
    {1, 0, "카드 결제 점검 안내", "12월 20일 새벽 2시부터 4시까지 카드 결제가 되지 않습니다.\n현금 또는 계좌이체로 안내해 주세요.",
     "2026-12-05 14:05:09"},
    {1, 1, "신규 기사 교육 일정", "신규 기사 교육은 매주 화요일 오후 2시 본사 교육장에서 진행합니다.", "2026-12-08 11:00:00"},
    {1, 0, "고객 응대 수칙 개정",
     "고객 응대 수칙이 개정되었습니다. 첫 통화에서 출발지와 도착지를 반드시 다시 확인하고, 요금은 접수 전에 안내해 주세요.",
     "2026-12-10 09:40:00"},
    {11, 1, "강남점 연말 인원 보강", "12월 셋째 주부터 야간 상담 인원을 두 명 늘립니다.", "2026-12-11 16:00:00"},
}};

// Unlike notices, suggestions carry their ids in the table.
struct SeedSuggestion
{
    int idsuggestion;
    const char *content;
    const char *regdate;
    const char *answer; // "" while unanswered
    const char *answerdate;
};

constexpr std::array<SeedSuggestion, 5> kSuggestions{{
    {451, "영수증 이메일 제목을 바꿀 수 있게 해 주세요.", "2026-12-02 10:00:00", "", ""},
    {452, "호출 목록에서 기사 전화번호로도 찾을 수 있으면 좋겠습니다.", "2026-12-03 09:10:00",
     "다음 업데이트에 반영하겠습니다.", "2026-12-04 11:00:00"},
    {453,
     "\n  접수 화면 글자 크기\n작은 노트북 화면에서는 접수 목록의 글자가 너무 작습니다.\n글자 크기를 고를 수 있게 해 주시면 좋겠습니다.",
     "2026-12-06 15:30:00", "설정 화면에 글자 크기 항목을 추가할 예정입니다. 의견 감사합니다.", "2026-12-08 10:20:00"},
    {454,
     "자동전송 화면에서 전송에 실패한 콜만 모아서 볼 수 있는 목록이 있으면 밤 시간 근무자가 훨씬 편할 것 같습니다. "
     "지금은 로그를 하나씩 열어 보아야 합니다.",
     "2026-12-09 22:45:00", "", ""},
    {455, "고객 검색에서 가끔 화면이 잠시 멈춥니다.", "2026-12-12 13:15:00", "", ""},
}};

} // namespace

void DemoStore::seedNoticeBoard()
{
    for (const SeedNotice &n : kNotices) {
        NoticeEntry e;
        e.idbranch = n.idbranch;
        // Counts on from what is already stored: with an empty list the seven rows get 401 to 407.
        // Inserting a row in the middle shifts the ids of the later ones.
        e.notice.idnotice = 401 + int(m_notices.size());
        e.notice.showPopup = n.popup;
        e.notice.title = n.title;
        e.notice.content = n.content;
        e.notice.regdate = n.regdate;
        e.notice.idstaff = kDemoStaffId;
        e.notice.name = "데모관리자";
        m_notices.push_back(e);
    }
    for (const SeedSuggestion &seed : kSuggestions) {
        Suggestion s;
        s.idsuggestion = seed.idsuggestion;
        s.idstaff = kDemoStaffId;
        s.name = "데모관리자";
        s.content = seed.content;
        s.regdate = seed.regdate;
        s.answer = seed.answer;
        s.answerdate = seed.answerdate;
        // The answering person is filled in only together with an answer. SUGGCHG uses the same
        // test on the answer text to lock a suggestion against changes.
        if (!s.answer.empty()) {
            s.idstaffman = 1;
            s.nameman = "운영팀";
        }
        m_suggestions.push_back(s);
    }
}

} // namespace tavlin::standin
