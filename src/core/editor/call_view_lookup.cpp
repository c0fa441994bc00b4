#include "core/editor/call_view_lookup.h"

#include "core/board/dr_call_list_filters.h"

#include <tuple>

namespace tavlin::call_editor {

std::optional<int> registeredCallIn(const std::vector<DrCallItem> &rows, const DrCall &sent,
                                    const QDateTime &sentAt, const std::set<int> &known)
{
    const int paymentId = sent.payment ? sent.payment->idpaymentresult : 0;
    const QDateTime earliest = sentAt.addSecs(-kRegisteredClockSlackSecs);
    const DrCallItem *found = nullptr;
    for (const DrCallItem &row : rows) {
        if (paymentId != 0) {
            if (row.idpaymentresult == paymentId)
                return row.iddrcall;
            continue;
        }
        if (row.idbranch != sent.idbranch || row.idstaff != sent.idstaff || row.telno != sent.cid
            || row.callType != sent.callType || known.count(row.iddrcall) != 0)
            continue;
        const QDateTime at = row.registeredAt();
        if (at.isValid() && at < earliest)
            continue;
        if (!found || std::tie(found->regdate, found->iddrcall) < std::tie(row.regdate, row.iddrcall))
            found = &row;
    }
    return found ? std::optional<int>(found->iddrcall) : std::nullopt;
}

void askCallsSince(ServerCommands &commands, int idbranch, const QDateTime &sentAt, const QDateTime &now,
                   ReplyCallback callback)
{
    const DateRange window = spanningDateRange(sentAt, now);
    commands.getCallList(QString::number(idbranch), dateFieldText(window.begin), dateFieldText(window.end),
                         kEveryCallStateText, std::move(callback));
}

Expected<std::vector<DrCallItem>> readCallListRows(json::Element data)
{
    json::ObjectReader reader(data, "CALLLISTGET");
    const auto list = reader.array("list");
    if (!list)
        return Expected<std::vector<DrCallItem>>::failure(reader.error());
    return json::readList(*list, [](json::Element row) { return DrCallItem::fromJson(row); });
}

} // namespace tavlin::call_editor
