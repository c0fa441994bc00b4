/*
 * Turns the reply of a call history request into rows and words those rows for the screen, as
 * table cells and as the lines of one call's particulars. readCallHistory makes the CallItem rows,
 * and the code after it only reads them. copyRegisteredIn works on such a list read again after a
 * registration, together with the ids known before it. No state is kept here, so a text is made
 * anew from the row it is given.
 */
#include "core/customers/customer_call_model.h"

#include "common/public.h"
#include "core/kit/list_roles.h"
#include "records/call/dr_call.h"

namespace tavlin {

namespace {

QString text(const std::string &value)
{
    return QString::fromStdString(value);
}

QString won(std::int64_t amount)
{
    return formatNumber(0, double(amount));
}

} // namespace

Expected<std::vector<CallItem>> readCallHistory(json::Element data)
{
    return readListData(data, "CALLHIST", [](json::Element e) -> Expected<CallItem> {
        auto call = Call2::fromJson(e);
        if (!call)
            return Expected<CallItem>::failure(call.error());
        return CallItem{std::move(call).value()};
    });
}

std::optional<int> copyRegisteredIn(const std::vector<CallItem> &rows, const std::set<int> &before, int callType,
                                    const std::string &start, const std::string &dest)
{
    // The first match in list order wins. With before {10, 11} and rows 12, 11, 10, only 12 is
    // compared; if its kind or one of its two places differs, the result is none. The stops on the
    // way are not compared.
    for (const CallItem &row : rows)
        if (!before.contains(row.call.iddrcall) && row.call.callType == callType && row.call.start == start
            && row.call.dest == dest)
            return row.call.iddrcall;
    return std::nullopt;
}

std::vector<CallDetailLine> callDetailLines(const CallItem &item)
{
    const Call2 &c = item.call;
    std::vector<CallDetailLine> lines;
    const auto add = [&lines](QString line, CallDetailLine::Kind kind = CallDetailLine::plain) {
        lines.push_back({std::move(line), kind});
    };
    add(text(DrCall::callTypeToString(c.callType)) + QStringLiteral(" / ") + text(c.getPaymentString()));
    // Paid and unpaid are tested apart, so a call paid in part gets both lines: 10000 paid and
    // 5000 still open gives one line of each kind.
    if (item.paidTotal() > 0)
        add(QStringLiteral("결제완료: ") + won(item.paidTotal()) + QStringLiteral("원(VAT ") + won(c.paidVat)
                + QStringLiteral("원)"),
            CallDetailLine::paid);
    if (item.unpaidCard() > 0)
        add(QStringLiteral("미결제(카드/페이): ") + won(item.unpaidCard()) + QStringLiteral("원"),
            CallDetailLine::unpaid);
    add(QStringLiteral("적립: ") + won(c.earnmiles));
    add(QStringLiteral("거리: ") + formatNumber(1, c.distance) + QStringLiteral(" Km"));
    // The phone number decides whether a driver's line appears; a name without a number gives
    // none.
    if (!c.drTelno.empty())
        add(QStringLiteral("기사: ") + text(c.drName) + QStringLiteral(" / ") + formatPhoneNo(text(c.drTelno)));
    if (!c.drvextTelno.empty())
        add(QStringLiteral("외부배차: ") + text(c.drvextName) + QStringLiteral(" / ")
            + formatPhoneNo(text(c.drvextTelno)));
    add(QStringLiteral("출발: ") + text(c.start));
    for (const std::string *via : {&c.via1, &c.via2, &c.via3})
        if (!via->empty())
            add(QStringLiteral("경유: ") + text(*via));
    add(QStringLiteral("도착: ") + text(c.dest));
    add(QStringLiteral("등록 ") + text(c.regdate) + QStringLiteral(" / 최종 ") + text(c.updatedate));
    return lines;
}

QString CustomerCallModel::feeText(const CallItem &item)
{
    // The whole fee is shown even when only a part is open: a fee of 15000 with 5000 unpaid is
    // marked, yet still reads as 15000.
    const QString fee = won(item.call.fee);
    return item.unpaidCard() > 0 ? QStringLiteral("미/") + fee : fee;
}

QVariant CustomerCallModel::cell(const CallItem &row, int column, int role) const
{
    const Call2 &c = row.call;
    switch (role) {
    case Qt::DisplayRole:
        switch (Column(column)) {
        case Id: return QString::number(c.iddrcall);
        case CallType: return text(DrCall::callTypeToString(c.callType));
        case State: return text(row.getStateString());
        case Regdate: return text(c.regdate);
        case Updatedate: return text(c.updatedate);
        case Fee: return feeText(row);
        case Start: return text(c.start);
        case Dest: return text(c.dest);
        case ColumnCount: break;
        }
        return {};
    case Qt::TextAlignmentRole:
        return int(column == Start || column == Dest ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
    case TextToneRole:
        return int(column == Fee && row.unpaidCard() > 0 ? TextTone::negative : TextTone::normal);
    case SelectedRowRole: return isDrawnSelected(row);
    case IdRole: return c.iddrcall;
    default: return {};
    }
}

QVariant CustomerCallModel::columnTitle(int column) const
{
    // Titles stand in the order of Column. The guard below tests against ColumnCount and not the
    // array's length, so a column added to the enum needs its title here too, or the index runs
    // past the end.
    static const char *const titles[] = {"접수번호", "종류", "상태", "접수", "최종/완료", "요금", "출발", "도착"};
    return column >= 0 && column < ColumnCount ? QString::fromUtf8(titles[column]) : QVariant();
}

} // namespace tavlin
