#pragma once

#include <array>
#include <string>
#include <vector>

#include <QDateTime>
#include <QList>
#include <QString>

#include "records/call/dr_call_item.h"

// The call board's pure rules: columns, state buttons, quick periods, the client-side
// filter with its counts, and the refresh button's label.
namespace tavlin {

struct StateButtonItem final
{
    int state = 0; // -1 for "전체"
    bool selected = false;
    QString label;
    bool operator==(const StateButtonItem &) const = default;
};

struct ListHeader final
{
    QString title;
    int width = 0; // logical pixels
};

// A labelled choice (the board's reg types; the call editor's call types).
struct CallType final
{
    QString label;
    int value = 0;
};

enum class PeriodItem {
    today,
    yesterday,
    last2days,
    last3days,
    last1week,
    last2week,
    selectMonth,
    last1month,
    last2month,
    last6month,
    last1year,
    last2year,
};
constexpr int kPeriodItemCount = 12;

// The labels of the quick periods, indexed like PeriodItem.
const std::array<QString, kPeriodItemCount> &PeriodString();
// "PeriodItem.today", ...
QString periodItemText(PeriodItem item);

// The 14 columns of the list.
const QList<ListHeader> &callListHeaders();
// "접수" 2, "대기" 3, "문의" 4.
const QList<CallType> &regTypeChoices();

// The 11 buttons as the board starts: "전체" first, then the states in button order.
QList<StateButtonItem> initialStateButtons();
// "전체" sets every button to its new value; another button sets "전체" on exactly when
// all ten others now agree with it.
void toggleStateButton(QList<StateButtonItem> &buttons, int index);
// The "state" value of the search: the selected buttons' states after "전체", "," between
// them, with ",6" right after 0 so that 취소 also asks for 취소접수.
QString selectedStatesText(const QList<StateButtonItem> &buttons);
// Every state a call can be in, as the list command takes it.
inline const QString kEveryCallStateText = QStringLiteral("0,1,2,3,4,5,6,7,8,9,10");

struct DateRange final
{
    QDateTime begin;
    QDateTime end;
};
// From 07:00 the working day runs to tomorrow; before 07:00 it began yesterday.
DateRange initialDateRange(const QDateTime &now);
DateRange periodDateRange(PeriodItem item, const QDateTime &now);
// The same day k months back; a day the target month lacks rolls forward into the next
// month (31 March - 1 month = 3 March in a common year).
QDate monthsBack(const QDate &date, int months);
// "2025-03-07".
QString dateFieldText(const QDateTime &dateTime);

// The client-side filters over the last reply's rows.
struct CallFilter final
{
    bool onlyMine = false;
    int signedInIdstaff = 0;
    bool onlyCardPay = false;
    QString orderNo{}; // trimmed texts; empty = no filter
    QString telno{};
    QString start{};
};

using StateCounts = std::array<int, 11>;

struct FilterResult final
{
    std::vector<DrCallItemPtr> rows;
    StateCounts counts{}; // per state code; state 6 counted under 0
};

FilterResult filterCallItems(const std::vector<DrCallItemPtr> &items, const CallFilter &filter);
// The rows per state code, state 6 under 0.
StateCounts countStates(const std::vector<DrCallItemPtr> &rows);

// The counts line: "전체: n" then the states in the board's order.
QList<QString> stateCountTexts(int total, const StateCounts &counts);

// What the selected row's detail area shows. The hand-over boxes follow `done` (each
// further needs its program's use flag).
struct DetailVisibility final
{
    bool toNormal = false;   // "접수로 변경"
    bool toWait = false;     // "대기로 변경"
    bool toInquiry = false;  // "문의로 변경"
    bool done = false;       // "수정", "완료", "이관", "취소" and the hand-over boxes
    bool reApply = false;    // "재접수"
    bool refund = false;     // "환불"
    bool baechaCancel = false; // "배차 취소"
    bool driverBox = false;  // driver assignment (needs a loaded driver list)
    bool externalDriverBox = false;
    bool operator==(const DetailVisibility &) const = default;
};
DetailVisibility detailVisibility(const DrCallItem &item, bool driversLoaded);

// What a button of the selected row's detail area asks the board to do with the row's call.
enum class DetailAction {
    copyPhone,          // the customer's phone number
    manageCustomer,     // "고객관리"
    pay,                // "결제"
    receipt,            // "영수증"
    toNormal,           // "접수로 변경"
    toWait,             // "대기로 변경"
    toInquiry,          // "문의로 변경"
    modify,             // "수정"
    reApply,            // "재접수"
    done,               // "완료"
    exportCall,         // "이관"
    baechaCancel,       // "배차 취소"
    cancel,             // "취소"
    refund,             // "환불"
    saveExternalDriver, // "외부배차 자료저장"
    handOverLogi,       // "로지\n내보내기"
    handOverCmaner,     // "콜마너\n내보내기"
    handOverIcon,       // "아이콘\n내보내기"
};

// The auto-refresh button's text. `stale`: the last list reply failed and the loop is
// retrying, so the rows shown are old.
QString autoRefreshLabel(bool autoSearch, int countdown, bool stale);

} // namespace tavlin
