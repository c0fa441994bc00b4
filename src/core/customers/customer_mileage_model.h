#pragma once

#include "common/expected.h"
#include "core/kit/keyed_table_model.h"
#include "records/json_rules.h"
#include "records/people/mileage_hist.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tavlin {

// What a ledger reply tells: the balance and the lines, newest as the server orders them.
struct MileageLedger
{
    std::int64_t balance = 0;
    std::vector<MileageHistItem> history;
};

// A CUSTMILHIST reply's data: "balance" required, "history" a list or absent.
Expected<MileageLedger> readMileageLedger(json::Element data);
// A CUSTMILADD or CUSTMILCHG reply's data: the balance after the change.
Expected<std::int64_t> readMileageBalance(json::Element data);

// The ledger lines of one customer, in reply order; a click toggles a row's highlight, at
// most one row being highlighted.
class CustomerMileageModel final : public KeyedTableModel<MileageHistItem, int>
{
public:
    enum Column { Id, Change, Balance, Memo, Regdate, Telno, ColumnCount };
    enum Role { IdRole = Qt::UserRole + 1 };

    explicit CustomerMileageModel(QObject *parent = nullptr);

    // A click: the row's highlight on (and any other's off) or off.
    void toggleHighlight(int idmileage) { selectKey(selectedKey() == idmileage ? std::nullopt : std::optional(idmileage)); }

protected:
    int keyOf(const MileageHistItem &row) const override { return row.idmileage; }
    QVariant cell(const MileageHistItem &row, int column, int role) const override;
    QVariant columnTitle(int column) const override;
};

} // namespace tavlin
