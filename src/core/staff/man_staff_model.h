#pragma once

#include "common/expected.h"
#include "core/screen_base/menu_rules.h"
#include "core/kit/selectable_table_model.h"
#include "records/json_rules.h"
#include "records/people/staff2.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace tavlin {

// The four rights in the order the panels and the cards show them.
enum class StaffRightSlot { staff, call, conf, stat, count };

bool hasRight(const StaffRights &rights, StaffRightSlot slot);
void setRight(StaffRights &rights, StaffRightSlot slot, bool on);
StaffRights rightsOf(const Staff2 &member);
// "직원관리권한", "콜관리권한", ... as the panels label them.
QString rightPanelLabel(StaffRightSlot slot);
// "직원관리권한", "접수관리권한", ... as the cards tag them.
QString rightCardTag(StaffRightSlot slot);

// The staff cards of one branch, in the order of the last list reply, at most one of them
// selected (kept by idstaff).
class ManStaffModel final : public SelectableTableModel<Staff2>
{
public:
    enum Column { Card, ColumnCount };
    enum Role {
        IdRole = Qt::UserRole + 1,
        TelRole,      // "tel. 010-1234-5678"
        RightSlotsRole, // QList<int> of the StaffRightSlot values set, in card order
    };

    explicit ManStaffModel(QObject *parent = nullptr);

    // The rows of a list reply's data for the branch listed; a null data is no rows.
    static Expected<std::vector<Staff2>> readRows(int idbranch, json::Element data);

protected:
    int keyOf(const Staff2 &row) const override { return row.idstaff; }
    QVariant cell(const Staff2 &row, int column, int role) const override;
};

} // namespace tavlin
