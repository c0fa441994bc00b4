/*
 * Reads the two mileage replies and words the ledger's rows for the table. A ledger reply gives
 * the balance together with its lines, while the reply to a change gives the balance alone, so the
 * new line is seen only once the ledger is read again. The table keeps to the order of Column for
 * both cells and titles.
 */
#include "core/customers/customer_mileage_model.h"

#include "common/public.h"
#include "core/kit/list_roles.h"

namespace tavlin {

Expected<MileageLedger> readMileageLedger(json::Element data)
{
    json::ObjectReader in(data, "CUSTMILHIST");
    MileageLedger ledger;
    ledger.balance = in.integer64("balance");
    ledger.history = in.optionalList("history", MileageHistItem::fromJson);
    // The reads above are not checked one by one; finish turns the whole into a ledger or an
    // error.
    return in.finish(std::move(ledger));
}

Expected<std::int64_t> readMileageBalance(json::Element data)
{
    json::ObjectReader in(data, "mileage change");
    std::int64_t balance = in.integer64("balance");
    return in.finish(std::move(balance));
}

CustomerMileageModel::CustomerMileageModel(QObject *parent) : KeyedTableModel(ColumnCount, parent) {}

QVariant CustomerMileageModel::cell(const MileageHistItem &row, int column, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
        switch (Column(column)) {
        case Id: return QString::number(row.idmileage);
        case Change: return formatNumber(0, double(row.change));
        case Balance: return formatNumber(0, double(row.balance));
        case Memo: return QString::fromStdString(row.memo);
        case Regdate: return QString::fromStdString(row.regdate);
        case Telno: return formatPhoneNo(QString::fromStdString(row.telno));
        case ColumnCount: break;
        }
        return {};
    case Qt::TextAlignmentRole: return int(Qt::AlignCenter);
    case TextToneRole:
        // Only the change column is toned by sign: -500 is negative, 0 and 500 are normal, and a
        // balance below zero stays normal.
        return int(column == Change && row.change < 0 ? TextTone::negative : TextTone::normal);
    case IdRole: return row.idmileage;
    case SelectedRowRole: return isSelected(row);
    default: return {};
    }
}

QVariant CustomerMileageModel::columnTitle(int column) const
{
    // Indexed by Column, so a new column needs its title at the same position.
    static const char *const titles[] = {"기록번호", "증감", "잔액", "메모", "등록일", "연관고객전화번호"};
    return column >= 0 && column < ColumnCount ? QString::fromUtf8(titles[column]) : QVariant();
}

} // namespace tavlin
