#pragma once

#include "common/expected.h"
#include "core/kit/selectable_table_model.h"
#include "records/json_rules.h"
#include "records/people/driver2.h"

#include <vector>

namespace tavlin {

// The driver table of one branch, in the order of the last list reply, with the selected
// driver (the edit panel's target) kept by iddriver. Tapping the selected row again hides
// its highlight while it stays the target (SelectedRowRole tells the drawn one).
class ManDriverModel final : public SelectableTableModel<Driver2>
{
public:
    enum Column { Name, Telno, Regcode, InsurName, InsurNo, Manage, ColumnCount };
    enum Role { IdRole = Qt::UserRole + 1 };

    explicit ManDriverModel(QObject *parent = nullptr);

    // The rows of a list reply's data for the branch listed; a null data is no rows.
    static Expected<std::vector<Driver2>> readRows(int idbranch, json::Element data);

protected:
    int keyOf(const Driver2 &row) const override { return row.iddriver; }
    QVariant cell(const Driver2 &row, int column, int role) const override;
    QVariant columnTitle(int column) const override;
};

} // namespace tavlin
