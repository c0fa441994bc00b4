#pragma once

#include "common/expected.h"
#include "core/kit/keyed_table_model.h"
#include "records/field_decoder.h"
#include "records/json_rules.h"
#include "records/people/customer.h"

#include <vector>

namespace tavlin {

// One customer of the search with how its private memo came: a memo that does not decrypt
// leaves the note empty and is flagged, so it is never shown as empty nor saved over.
struct CustomerRow
{
    Customer customer;
    bool memoUnreadable = false;

    bool operator==(const CustomerRow &) const = default;
};

// The customer table of one search, in reply order. At most one row is highlighted (the
// model's selected key), kept by idcustomer across a new search that still lists it.
class ManCustomerModel final : public KeyedTableModel<CustomerRow, int>
{
public:
    enum Column { Name, Telno, Mileage, Regdate, Manage, ColumnCount };
    enum Role { IdRole = Qt::UserRole + 1 };

    explicit ManCustomerModel(QObject *parent = nullptr);

    // The rows of a search reply's data for the branch searched; a null data is no rows.
    static Expected<std::vector<CustomerRow>> readRows(int idbranch, json::Element data,
                                                       const FieldDecoder &decode);

    const CustomerRow *customer(int idcustomer) const;

protected:
    int keyOf(const CustomerRow &row) const override { return row.customer.idcustomer; }
    QVariant cell(const CustomerRow &row, int column, int role) const override;
    QVariant columnTitle(int column) const override;
};

} // namespace tavlin
