/*
 * Supplies the board's fixed labels and its rules for periods, state buttons, row filters and
 * counts. The functions keep no state of their own: the current time, buttons and rows come in as
 * arguments, and only toggleStateButton changes what it is given. The button list ends up as the
 * state text of a search, the period as its two dates. The rows that come back pass through
 * filterCallItems, which also counts them by state.
 */
#include "core/board/dr_call_list_filters.h"

#include "records/call/dr_call.h"

#include <algorithm>

namespace tavlin {

namespace {

constexpr qint64 kDay = 24 * 60 * 60;

QDateTime daysBefore(const QDateTime &now, int days)
{
    // A negative count goes forward: -1 gives 24 hours later. The steps are 86400 s, not calendar
    // days, so the time of day can shift where clocks change.
    return now.addSecs(-days * kDay);
}

} // namespace

const std::array<QString, kPeriodItemCount> &PeriodString()
{
    // The order has to follow PeriodItem, as the names in periodItemText do.
    static const std::array<QString, kPeriodItemCount> labels = {
        QStringLiteral("오늘"),     QStringLiteral("어제"),
        QStringLiteral("어제~오늘"), QStringLiteral("최근 3일"),
        QStringLiteral("최근 1주"),  QStringLiteral("최근 2주"),
        QStringLiteral("선택월의 1일부터 말일"), QStringLiteral("최근 1개월"),
        QStringLiteral("최근 2개월"), QStringLiteral("최근 6개월"),
        QStringLiteral("최근 1년"),  QStringLiteral("최근 2년"),
    };
    return labels;
}

QString periodItemText(PeriodItem item)
{
    static const char *const names[kPeriodItemCount] = {
        "today",     "yesterday",   "last2days",   "last3days",   "last1week",  "last2week",
        "selectMonth", "last1month", "last2month", "last6month", "last1year", "last2year"};
    // The enum value is the index, unchecked, so item must be a real enumerator.
    return QStringLiteral("PeriodItem.") + QLatin1String(names[int(item)]);
}

const QList<ListHeader> &callListHeaders()
{
    static const QList<ListHeader> headers = {
        {QStringLiteral("소속"), 90},     {QStringLiteral("오더번호"), 80},
        {QStringLiteral("상태"), 60},     {QStringLiteral("고객전화"), 110},
        {QStringLiteral("출발지"), 160},  {QStringLiteral("도착지"), 160},
        {QStringLiteral("날짜"), 90},     {QStringLiteral("시간"), 65},
        {QStringLiteral("경과"), 65},     {QStringLiteral("요금"), 65},
        {QStringLiteral("접수자"), 65},   {QStringLiteral("접수유형"), 65},
        {QStringLiteral("호출타입"), 65}, {QStringLiteral("연관앱"), 70},
    };
    return headers;
}

const QList<CallType> &regTypeChoices()
{
    static const QList<CallType> choices = {
        {QStringLiteral("접수"), 2}, {QStringLiteral("대기"), 3}, {QStringLiteral("문의"), 4}};
    return choices;
}

QList<StateButtonItem> initialStateButtons()
{
    // State -1 marks the button for all states. It starts off because some of the others do.
    QList<StateButtonItem> buttons{{-1, false, QStringLiteral("전체")}};
    for (const auto &[state, on] : {std::pair{1, true}, {2, true}, {3, true}, {7, true}, {8, true},
                                    {9, true}, {4, false}, {10, false}, {0, false}, {5, false}})
        buttons.append({state, on, QString::fromStdString(DrCall::stateToString(state))});
    return buttons;
}

void toggleStateButton(QList<StateButtonItem> &buttons, int index)
{
    if (index < 0 || index >= buttons.size())
        return;
    // The new value is taken before the loop below, so the all button sets every button to one
    // value instead of flipping each.
    const bool value = !buttons[index].selected;
    buttons[index].selected = value;
    if (buttons[index].state == -1) {
        for (StateButtonItem &b : buttons)
            b.selected = value;
        return;
    }
    // The all button follows the others: switching on the last one that was off lights it, and
    // switching any one off clears it.
    bool allAgree = true;
    qsizetype all = -1;
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        if (buttons[i].state == -1)
            all = i;
        else if (buttons[i].selected != value)
            allAgree = false;
    }
    if (all >= 0)
        buttons[all].selected = allAgree && value;
}

QString selectedStatesText(const QList<StateButtonItem> &buttons)
{
    QString text;
    for (const StateButtonItem &b : buttons) {
        // The all button is never sent as a state; its effect is already in the other buttons.
        if (b.state == -1 || !b.selected)
            continue;
        if (!text.isEmpty())
            text += QLatin1Char(',');
        text += QString::number(b.state);
        // State 6 has no button and goes along with 0, as countStates also counts it. The initial
        // buttons give "1,2,3,7,8,9"; with 0 switched on the text ends in ",0,6".
        if (b.state == 0)
            text += QStringLiteral(",6");
    }
    return text;
}

DateRange initialDateRange(const QDateTime &now)
{
    return periodDateRange(PeriodItem::today, now);
}

QDate monthsBack(const QDate &date, int months)
{
    // Counting in months makes the year borrow itself: January 2024 less 1 is 24287, which gives
    // year 2023 and month 12. For 31 March 2024 less 1, the 1st of February plus 30 days is 2
    // March.
    const int index = date.year() * 12 + (date.month() - 1) - months;
    const int year = index / 12;
    const int month = index % 12 + 1;
    // Adding the day to the 1st rolls a day the month lacks into the next month.
    return QDate(year, month, 1).addDays(date.day() - 1);
}

DateRange periodDateRange(PeriodItem item, const QDateTime &now)
{
    // Before 7 o'clock the previous day still counts as today. On the 10th, today gives the 9th to
    // the 10th at 03:00, and the 10th to the 11th at 10:00.
    const bool dayStarted = now.time().hour() >= 7;
    const auto monthsAgo = [&](int months) {
        return DateRange{QDateTime(monthsBack(now.date(), months), now.time()), now};
    };
    switch (item) {
    case PeriodItem::today:
        return dayStarted ? DateRange{now, daysBefore(now, -1)} : DateRange{daysBefore(now, 1), now};
    case PeriodItem::yesterday:
        return {daysBefore(now, 1), now};
    case PeriodItem::last2days:
        // Reaches one day further back than today does: at 10:00 on the 10th it gives the 9th to
        // the 11th, at 03:00 the 8th to the 10th.
        return dayStarted ? DateRange{daysBefore(now, 1), daysBefore(now, -1)}
                          : DateRange{daysBefore(now, 2), now};
    case PeriodItem::last3days:
        return {daysBefore(now, 3), now};
    case PeriodItem::last1week:
        return {daysBefore(now, 7), now};
    case PeriodItem::last2week:
        return {daysBefore(now, 14), now};
    case PeriodItem::selectMonth: {
        const QDate first(now.date().year(), now.date().month(), 1);
        // One month on and one day back gives the last day for any month length: 1 February 2024
        // leads to 1 March, then to 29 February.
        return {QDateTime(first, now.time()), QDateTime(first.addMonths(1).addDays(-1), now.time())};
    }
    case PeriodItem::last1month:
        return monthsAgo(1);
    case PeriodItem::last2month:
        return monthsAgo(2);
    case PeriodItem::last6month:
        return monthsAgo(6);
    case PeriodItem::last1year:
        return monthsAgo(12);
    case PeriodItem::last2year:
        return monthsAgo(24);
    }
    return {now, now};
}

QString dateFieldText(const QDateTime &dateTime)
{
    // The time of day is dropped, so a period reaches the search as whole dates.
    return dateTime.date().toString(QStringLiteral("yyyy-MM-dd"));
}

FilterResult filterCallItems(const std::vector<DrCallItemPtr> &items, const CallFilter &filter)
{
    // Converted once, before the loop. The match is on bytes and case-sensitive, anywhere in the
    // field.
    const std::string orderNo = filter.orderNo.toStdString();
    const std::string telno = filter.telno.toStdString();
    const std::string start = filter.start.toStdString();
    const auto lacks = [](std::string_view field, const std::string &part) {
        // An empty filter text is lacking in no row, so it lets all of them pass.
        return !part.empty() && field.find(part) == std::string_view::npos;
    };
    FilterResult result;
    result.rows.reserve(items.size());
    for (const DrCallItemPtr &item : items) {
        if (filter.onlyMine && item->idstaff != filter.signedInIdstaff)
            continue;
        if (filter.onlyCardPay && item->card == 0)
            continue;
        // The empty check comes first to avoid building a number text for each row. A filter of 23
        // matches order 1234.
        if (!orderNo.empty() && lacks(std::to_string(item->iddrcall), orderNo))
            continue;
        if (lacks(item->telno(), telno) || lacks(item->start(), start))
            continue;
        result.rows.push_back(item);
    }
    result.counts = countStates(result.rows);
    return result;
}

StateCounts countStates(const std::vector<DrCallItemPtr> &rows)
{
    StateCounts counts{};
    for (const DrCallItemPtr &row : rows) {
        // State 6 is counted as 0.
        const int at = row->state == 6 ? 0 : row->state;
        // A state the server should not send is shown but counted nowhere.
        if (at >= 0 && at < int(counts.size()))
            ++counts[std::size_t(at)];
    }
    return counts;
}

QList<QString> stateCountTexts(int total, const StateCounts &counts)
{
    QList<QString> texts{QStringLiteral("전체: ") + QString::number(total)};
    for (const auto &[label, state] :
         {std::pair{"접수", 1}, {"배차", 2}, {"운행", 3}, {"이관", 10}, {"완료", 4}, {"문의", 7},
          {"대기", 8}, {"예약", 9}, {"환불", 5}, {"취소", 0}})
        texts.append(QString::fromUtf8(label) + QStringLiteral(": ") +
                     QString::number(counts[std::size_t(state)]));
    return texts;
}

DetailVisibility detailVisibility(const DrCallItem &item, bool driversLoaded)
{
    DetailVisibility v;
    v.toNormal = item.isToNormalStateButtonVisible();
    v.toWait = item.isToWaitStateButtonVisible();
    v.toInquiry = item.isToInquiryStateButtonVisible();
    v.done = item.isDoneButtonVisible();
    v.reApply = item.isReApplyButtonVisible();
    v.refund = item.isRefundButtonVisible();
    v.baechaCancel = item.iddriver > 0;
    v.externalDriverBox = item.isBaechaButtonVisible();
    // Narrower than externalDriverBox: it also waits for the driver list.
    v.driverBox = v.externalDriverBox && driversLoaded;
    return v;
}

QString autoRefreshLabel(bool autoSearch, int countdown, bool stale)
{
    if (!autoSearch)
        return QStringLiteral("수동갱신");
    // The stale mark shows only with auto refresh on. A countdown of 5 gives "자동갱신 5", and 0 or
    // less a dot.
    const QString tail = countdown < 1 ? QStringLiteral(".") : QString::number(countdown);
    return (stale ? QStringLiteral("갱신실패 ") : QStringLiteral("자동갱신 ")) + tail;
}

} // namespace tavlin
