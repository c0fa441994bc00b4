/*
 * Reads a driver list reply into rows and answers the table view's requests for titles and cells
 * role by role; SelectableTableModel supplies what is drawn as selected.
 */
#include "core/drivers/man_driver_model.h"

#include "common/public.h"
#include "core/kit/list_roles.h"

namespace tavlin {

ManDriverModel::ManDriverModel(QObject *parent) : SelectableTableModel(ColumnCount, parent) {}

Expected<std::vector<Driver2>> ManDriverModel::readRows(int idbranch, json::Element data)
{
    return readListData(data, "driver list", [idbranch](json::Element e) { return Driver2::fromJson(idbranch, e); });
}

QVariant ManDriverModel::columnTitle(int column) const
{
    static const char *const titles[] = {"이름", "전화번호", "기사등록코드", "보험사명", "보험번호", "관리"};
    // The range check comes before the index, so a column outside 0 to 5 gives an empty QVariant
    // and does not read past titles. The titles must stay in Column order.
    return column >= 0 && column < ColumnCount ? QString::fromUtf8(titles[column]) : QVariant();
}

QVariant ManDriverModel::cell(const Driver2 &row, int column, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
        switch (Column(column)) {
        case Name: return QString::fromStdString(row.name);
        case Telno: return formatPhoneNo(QString::fromStdString(row.telno));
        case Regcode: return QString::fromStdString(row.regcode);
        case InsurName: return QString::fromStdString(row.insurName);
        case InsurNo: return QString::fromStdString(row.insurNo);
        // Manage has no record text, so it ends in the empty value below.
        case Manage:
        case ColumnCount: break;
        }
        return {};
    case Qt::TextAlignmentRole: return int(Qt::AlignCenter);
    case IdRole: return row.iddriver;
    case SelectedRowRole: return isDrawnSelected(row);
    default: return {};
    }
}

} // namespace tavlin
