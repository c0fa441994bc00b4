/*
 * Checks the plain functions behind the call list's search bar: date ranges for a given moment,
 * the row of state buttons, the row filter with its counts per state, and the auto refresh label.
 * All of them work only on what is passed in; the current time is an argument too, so no clock or
 * controller is needed. The buttons are a list that toggleStateButton changes in place and
 * selectedStatesText turns into the state text of a query. filterCallItems returns the rows that
 * pass together with the counts, which stateCountTexts then puts into words.
 */
#include <gtest/gtest.h>

#include "core/board/dr_call_list_filters.h"

namespace tavlin {
namespace {

QDateTime at(int y, int m, int d, int h, int min)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

// Puts both ends into one text, so a single comparison covers the range and a failure prints it
// whole.
QString range(const DateRange &r)
{
    return dateFieldText(r.begin) + QStringLiteral("~") + dateFieldText(r.end);
}

TEST(DrCallListDates, WorkingDayStartsAtSeven)
{
    // One minute before seven still belongs to the day before. The end is the day after the
    // working day, and on December 31 it moves into the next year.
    EXPECT_EQ(range(initialDateRange(at(2026, 12, 14, 6, 59))), QStringLiteral("2026-12-13~2026-12-14"));
    EXPECT_EQ(range(initialDateRange(at(2026, 12, 14, 7, 0))), QStringLiteral("2026-12-14~2026-12-15"));
    EXPECT_EQ(range(initialDateRange(at(2026, 12, 31, 23, 0))), QStringLiteral("2026-12-31~2027-01-01"));
}

TEST(DrCallListDates, QuickPeriods)
{
    struct Case
    {
        PeriodItem item;
        QDateTime now;
        const char *range;
    };
    const QDateTime morning = at(2026, 12, 14, 6, 59);
    const QDateTime day = at(2026, 12, 14, 7, 0);
    // Today and last2days follow the working day, so their range shifts at seven; yesterday is the
    // same before and after. The longer periods end on the current date. A missing day is carried
    // over by the days it is too many: one month before 2027-03-31 would be February 31, three
    // days past the 28th, hence March 3; in the leap year 2028 it is two days past the 29th, hence
    // March 2.
    const Case cases[] = {
        {PeriodItem::today, morning, "2026-12-13~2026-12-14"},
        {PeriodItem::today, day, "2026-12-14~2026-12-15"},
        {PeriodItem::yesterday, morning, "2026-12-13~2026-12-14"},
        {PeriodItem::yesterday, day, "2026-12-13~2026-12-14"},
        {PeriodItem::last2days, morning, "2026-12-12~2026-12-14"},
        {PeriodItem::last2days, day, "2026-12-13~2026-12-15"},
        {PeriodItem::last3days, day, "2026-12-11~2026-12-14"},
        {PeriodItem::last1week, day, "2026-12-07~2026-12-14"},
        {PeriodItem::last2week, day, "2026-11-30~2026-12-14"},
        {PeriodItem::selectMonth, day, "2026-12-01~2026-12-31"},
        {PeriodItem::selectMonth, at(2028, 2, 10, 12, 0), "2028-02-01~2028-02-29"},
        {PeriodItem::last1month, day, "2026-11-14~2026-12-14"},
        {PeriodItem::last1month, at(2026, 1, 20, 9, 0), "2025-12-20~2026-01-20"},
        // A day the month lacks rolls forward instead of being clamped.
        {PeriodItem::last1month, at(2027, 3, 31, 9, 0), "2027-03-03~2027-03-31"},
        {PeriodItem::last1month, at(2028, 3, 31, 9, 0), "2028-03-02~2028-03-31"},
        {PeriodItem::last2month, at(2026, 12, 31, 9, 0), "2026-10-31~2026-12-31"},
        {PeriodItem::last6month, at(2026, 8, 31, 9, 0), "2026-03-03~2026-08-31"},
        {PeriodItem::last6month, at(2026, 3, 14, 9, 0), "2025-09-14~2026-03-14"},
        {PeriodItem::last1year, at(2028, 2, 29, 9, 0), "2027-03-01~2028-02-29"},
        {PeriodItem::last1year, day, "2025-12-14~2026-12-14"},
        {PeriodItem::last2year, at(2028, 2, 29, 9, 0), "2026-03-01~2028-02-29"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(range(periodDateRange(c.item, c.now)), QString::fromUtf8(c.range))
            << periodItemText(c.item).toStdString() << " at " << c.now.toString().toStdString();
    // The texts are found by the enum's number, so their order must follow PeriodItem.
    EXPECT_EQ(PeriodString()[int(PeriodItem::selectMonth)], QStringLiteral("선택월의 1일부터 말일"));
    EXPECT_EQ(periodItemText(PeriodItem::last2week), QStringLiteral("PeriodItem.last2week"));
}

TEST(DrCallListStateButtons, StartValuesAndStatesText)
{
    QList<StateButtonItem> buttons = initialStateButtons();
    ASSERT_EQ(buttons.size(), 11);
    QStringList labels;
    for (const auto &b : buttons)
        labels << b.label;
    EXPECT_EQ(labels.join(','), QStringLiteral("전체,접수,배차,운행,문의,대기,예약,완료,이관,취소,환불"));
    // Joined in button order, not by number, and 전체 adds no state of its own. At the start 완료, 이관,
    // 취소 and 환불 are off.
    EXPECT_EQ(selectedStatesText(buttons), QStringLiteral("1,2,3,7,8,9"));
    toggleStateButton(buttons, 9);  // 취소
    toggleStateButton(buttons, 10); // 환불
    EXPECT_EQ(selectedStatesText(buttons), QStringLiteral("1,2,3,7,8,9,0,6,5"));
    // 완료 and 이관 are still off here, so 전체 is off too and this press fills them in: 4 and 10 appear
    // in the middle of the text, at their buttons' place.
    toggleStateButton(buttons, 0); // 전체 was off: all on
    EXPECT_EQ(selectedStatesText(buttons), QStringLiteral("1,2,3,7,8,9,4,10,0,6,5"));
    toggleStateButton(buttons, 0); // all off
    EXPECT_EQ(selectedStatesText(buttons), QString());
}

TEST(DrCallListStateButtons, AllFollowsTheOthers)
{
    QList<StateButtonItem> buttons = initialStateButtons();
    toggleStateButton(buttons, 0);
    for (const auto &b : buttons)
        EXPECT_TRUE(b.selected);
    // One button off clears 전체 but leaves the others as they are; switching that button on again
    // makes the set full and brings 전체 back.
    toggleStateButton(buttons, 4);
    EXPECT_FALSE(buttons[0].selected);
    EXPECT_FALSE(buttons[4].selected);
    EXPECT_TRUE(buttons[5].selected);
    toggleStateButton(buttons, 4);
    EXPECT_TRUE(buttons[0].selected);
    // Switching every other button off one by one turns "전체" off with the last one off.
    toggleStateButton(buttons, 0);
    for (int i = 1; i < 11; ++i)
        toggleStateButton(buttons, i);
    EXPECT_TRUE(buttons[0].selected);
    for (int i = 1; i < 10; ++i)
        toggleStateButton(buttons, i);
    EXPECT_FALSE(buttons[0].selected);
    toggleStateButton(buttons, 10);
    EXPECT_FALSE(buttons[0].selected) << "all off leaves 전체 off";
}

// Five rows chosen so that each filter keeps a different part of them; the arguments of add are
// id, state, idstaff, card, phone and start text.
std::vector<DrCallItemPtr> sampleRows()
{
    std::vector<DrCallItemPtr> rows;
    const auto add = [&](int id, int state, int idstaff, int card, const char *telno, const char *start) {
        auto item = std::make_shared<DrCallItem>();
        item->iddrcall = id;
        item->state = state;
        item->idstaff = idstaff;
        item->card = card;
        item->setText(DrCallItem::Text::telno, telno);
        item->setText(DrCallItem::Text::start, start);
        rows.push_back(item);
    };
    add(3120, 1, 9, 0, "01012345678", "서울 강남구 역삼동");
    add(512, 6, 9, 5000, "01099998888", "서울 서초구 서초동");
    add(77, 0, 4, 0, "0212345678", "부산 해운대구");
    add(1299, 10, 4, 3000, "01055556666", "서울 강남구 삼성동");
    // A state beyond the known ones and empty texts: the row must stay in the unfiltered list but
    // match no text search.
    add(88, 12, 9, 0, "", "");
    return rows;
}

std::vector<int> ids(const FilterResult &r)
{
    std::vector<int> out;
    for (const auto &row : r.rows)
        out.push_back(row->iddrcall);
    return out;
}

TEST(DrCallListFilter, EachFilterAndTheCounts)
{
    const auto rows = sampleRows();
    struct Case
    {
        const char *what;
        CallFilter filter;
        std::vector<int> ids;
    };
    // The filters narrow each other. In the last case staff 4 leaves 77 and 1299, and the card
    // amount leaves 1299, whose start text holds 서울. The order number matches by its digits
    // anywhere: "12" is found in 3120, 512 and 1299. The rows keep their order throughout.
    const Case cases[] = {
        {"none", {}, {3120, 512, 77, 1299, 88}},
        {"own calls", {.onlyMine = true, .signedInIdstaff = 4}, {77, 1299}},
        {"card/pay", {.onlyCardPay = true}, {512, 1299}},
        {"order number digits anywhere", {.orderNo = QStringLiteral("12")}, {3120, 512, 1299}},
        {"phone digits anywhere", {.telno = QStringLiteral("5678")}, {3120, 77}},
        {"start text, case-sensitive plain search", {.start = QStringLiteral("강남구")}, {3120, 1299}},
        {"all together", {.onlyMine = true, .signedInIdstaff = 4, .onlyCardPay = true, .start = QStringLiteral("서울")}, {1299}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ids(filterCallItems(rows, c.filter)), c.ids) << c.what;

    const FilterResult all = filterCallItems(rows, {});
    // Indexed by state, with state 6 added to entry 0 so that both kinds of cancelled call show as
    // one number.
    StateCounts expected{};
    expected[1] = 1;
    expected[0] = 2; // 취소 and 취소접수
    expected[10] = 1;
    EXPECT_EQ(all.counts, expected) << "state 12 is listed but counted nowhere";
    // The total is the number of rows, not the sum of the counts: 1 + 1 + 2 makes 4, and the fifth
    // row is the one with state 12.
    EXPECT_EQ(stateCountTexts(int(all.rows.size()), all.counts).join(' '),
              QStringLiteral("전체: 5 접수: 1 배차: 0 운행: 0 이관: 1 완료: 0 문의: 0 대기: 0 예약: 0 환불: 0 취소: 2"));
}

TEST(DrCallListLabels, AutoRefreshButton)
{
    // Off comes first and ignores the seconds. With auto on, a failed refresh changes the wording
    // but keeps the number, and a count of 0 or below shows a dot.
    EXPECT_EQ(autoRefreshLabel(false, 3, false), QStringLiteral("수동갱신"));
    EXPECT_EQ(autoRefreshLabel(true, 5, false), QStringLiteral("자동갱신 5"));
    EXPECT_EQ(autoRefreshLabel(true, 0, false), QStringLiteral("자동갱신 ."));
    EXPECT_EQ(autoRefreshLabel(true, -2, false), QStringLiteral("자동갱신 ."));
    EXPECT_EQ(autoRefreshLabel(true, 4, true), QStringLiteral("갱신실패 4"));
}

} // namespace
} // namespace tavlin
