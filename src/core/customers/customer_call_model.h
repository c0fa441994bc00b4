#pragma once

#include "core/kit/selectable_table_model.h"
#include "records/call/call_item.h"

#include <QString>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavlin {

// The "CALLHIST" rows of a reply, in reply order; null "data" is no rows.
Expected<std::vector<CallItem>> readCallHistory(json::Element data);

// The copy "대기로 재접수" registered among a customer's calls: a call new since the request
// (none of `before`) of the copied call's kind and places.
std::optional<int> copyRegisteredIn(const std::vector<CallItem> &rows, const std::set<int> &before, int callType,
                                    const std::string &start, const std::string &dest);

// One line of the selected call's particulars.
struct CallDetailLine
{
    enum Kind {
        plain,
        paid,   // "결제완료: ..." with the receipt button
        unpaid, // "미결제(카드/페이): ..." in the accent colour, with the payment button
    };
    QString text;
    Kind kind = plain;

    bool operator==(const CallDetailLine &) const = default;
};
// The particulars of a call, top to bottom.
std::vector<CallDetailLine> callDetailLines(const CallItem &item);

// A customer's calls, keyed by call id, at most one selected (highlighted). The fee is
// "미/" and red while a card part is unpaid.
class CustomerCallModel final : public SelectableTableModel<CallItem>
{
public:
    enum Column { Id, CallType, State, Regdate, Updatedate, Fee, Start, Dest, ColumnCount };
    enum Role { IdRole = Qt::UserRole + 1 };

    explicit CustomerCallModel(QObject *parent = nullptr) : SelectableTableModel(ColumnCount, parent) {}

    static QString feeText(const CallItem &item);

protected:
    int keyOf(const CallItem &row) const override { return row.call.iddrcall; }
    QVariant cell(const CallItem &row, int column, int role) const override;
    QVariant columnTitle(int column) const override;
};

} // namespace tavlin
