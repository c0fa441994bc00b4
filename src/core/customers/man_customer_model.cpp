/*
 * Turns a customer search reply into table rows and answers the view's questions about them. The
 * static readRows parses without touching a model, so a failed reply leaves the shown rows as they
 * were. Once rows are in the model, customer looks one up by id, while cell and columnTitle supply
 * the texts, alignment, id and highlight per role.
 */
#include "core/customers/man_customer_model.h"

#include "common/public.h"
#include "core/kit/list_roles.h"

namespace tavlin {

ManCustomerModel::ManCustomerModel(QObject *parent) : KeyedTableModel(ColumnCount, parent) {}

Expected<std::vector<CustomerRow>> ManCustomerModel::readRows(int idbranch, json::Element data,
                                                              const FieldDecoder &decode)
{
    if (data.is_null())
        return std::vector<CustomerRow>();
    json::Array list;
    if (data.get_array().get(list) != simdjson::SUCCESS)
        return Expected<std::vector<CustomerRow>>::failure("customer list: not a list");
    return json::readList(list, [idbranch, &decode](json::Element e) -> Expected<CustomerRow> {
        bool unreadable = false;
        // Turns a failed decryption into an empty text and raises the flag, so that one bad field
        // does not cost the whole list. The flag is local to each element, so it marks only that
        // customer's row.
        const FieldDecoder tolerant = [&](std::string_view text) -> Expected<std::string> {
            auto plain = decode(text);
            if (plain)
                return plain;
            unreadable = true;
            return std::string();
        };
        auto customer = Customer::fromJson(idbranch, e, tolerant);
        if (!customer)
            return Expected<CustomerRow>::failure(customer.error());
        return CustomerRow{std::move(customer).value(), unreadable};
    });
}

const CustomerRow *ManCustomerModel::customer(int idcustomer) const
{
    const int at = rowOf(idcustomer);
    // Points at the model's own row, not a copy; an id that is not listed gives null.
    return at < 0 ? nullptr : &rowAt(at);
}

QVariant ManCustomerModel::cell(const CustomerRow &row, int column, int role) const
{
    const Customer &c = row.customer;
    switch (role) {
    case Qt::DisplayRole:
        switch (Column(column)) {
        case Name: return QString::fromStdString(c.name);
        case Telno: return formatPhoneNo(QString::fromStdString(c.telno));
        case Mileage: return formatNumber(0, double(c.mileage));
        case Regdate: return QString::fromStdString(c.regdate);
        // The manage column has no text of its own and ends in the empty value below.
        case Manage:
        case ColumnCount: break;
        }
        return {};
    case Qt::TextAlignmentRole: return int(Qt::AlignCenter);
    case IdRole: return c.idcustomer;
    case SelectedRowRole: return isSelected(row);
    default: return {};
    }
}

QVariant ManCustomerModel::columnTitle(int column) const
{
    // In the order of Column, which indexes this array; a new column needs its title at the same
    // place.
    static const char *const titles[] = {"이름", "전화번호", "마일리지", "등록일", "관리"};
    return column >= 0 && column < ColumnCount ? QString::fromUtf8(titles[column]) : QVariant();
}

} // namespace tavlin
