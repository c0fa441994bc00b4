/*
 * Holds the staff cards and translates between a member's four separate right flags and the slots
 * by which panels and cards show them. A list reply is parsed by readRows, and cell then answers
 * each role from the stored row.
 */
#include "core/staff/man_staff_model.h"

#include "common/public.h"
#include "core/kit/list_roles.h"

namespace tavlin {

// The count slot is only the end marker for loops and reads as not held.
bool hasRight(const StaffRights &rights, StaffRightSlot slot)
{
    switch (slot) {
    case StaffRightSlot::staff: return rights.manStaff;
    case StaffRightSlot::call: return rights.manCall;
    case StaffRightSlot::conf: return rights.manConf;
    case StaffRightSlot::stat: return rights.manStat;
    case StaffRightSlot::count: break;
    }
    return false;
}

void setRight(StaffRights &rights, StaffRightSlot slot, bool on)
{
    switch (slot) {
    case StaffRightSlot::staff: rights.manStaff = on; break;
    case StaffRightSlot::call: rights.manCall = on; break;
    case StaffRightSlot::conf: rights.manConf = on; break;
    case StaffRightSlot::stat: rights.manStat = on; break;
    case StaffRightSlot::count: break;
    }
}

StaffRights rightsOf(const Staff2 &member)
{
    // Filled by position, in an order that differs from StaffRightSlot (stat comes second here,
    // last there). A swap would still compile and would mix up the rights.
    return {member.manStaff, member.manStat, member.manCall, member.manConf};
}

QString rightPanelLabel(StaffRightSlot slot)
{
    // Indexed by the slot's number, so the texts must keep the order of StaffRightSlot, and slot
    // must be a real right, not count.
    static const QString labels[] = {QStringLiteral("직원관리권한"), QStringLiteral("콜관리권한"),
                                     QStringLiteral("설정관리권한"), QStringLiteral("통계관리권한")};
    return labels[int(slot)];
}

QString rightCardTag(StaffRightSlot slot)
{
    // Same indexing rule as the panel labels. The wording differs for call and stat, so the two
    // tables cannot be merged.
    static const QString tags[] = {QStringLiteral("직원관리권한"), QStringLiteral("접수관리권한"),
                                   QStringLiteral("설정관리권한"), QStringLiteral("통계열람권한")};
    return tags[int(slot)];
}

ManStaffModel::ManStaffModel(QObject *parent) : SelectableTableModel(ColumnCount, parent) {}

Expected<std::vector<Staff2>> ManStaffModel::readRows(int idbranch, json::Element data)
{
    // The branch id is bound in here because the parser takes it beside each element.
    return readListData(data, "staff list", [idbranch](json::Element e) { return Staff2::fromJson(idbranch, e); });
}

// The column is ignored, as the table has just one. An unhandled role gives an empty QVariant.
QVariant ManStaffModel::cell(const Staff2 &row, int, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(row.name) + QStringLiteral(" ( ")
               + QString::fromStdString(row.loginId) + QStringLiteral(" )");
    case IdRole: return row.idstaff;
    case TelRole: return QStringLiteral("tel. ") + formatPhoneNo(QString::fromStdString(row.telno));
    case RightSlotsRole: {
        QList<int> held;
        const StaffRights rights = rightsOf(row);
        // Walks the slots in enum order: a member with the staff and statistics rights gives [0,
        // 3].
        for (int s = 0; s < int(StaffRightSlot::count); ++s) {
            if (hasRight(rights, StaffRightSlot(s)))
                held.append(s);
        }
        return QVariant::fromValue(held);
    }
    case SelectedRowRole: return isDrawnSelected(row);
    default: return {};
    }
}

} // namespace tavlin
