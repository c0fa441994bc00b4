#pragma once

#include "core/customers/customer_payment_controller.h"
#include "core/kit/keyed_table_model.h"

#include <QColor>

namespace tavlin {

// The customer's payments as a table: the selected row highlighted, "완료" and "취소필요" in red.
class CustomerPaymentModel final : public KeyedTableModel<PaymentItem, int>
{
public:
    enum Column { Id, State, Advice, Issuer, Item, Amount, Regdate, Canceldate, ColumnCount };

    explicit CustomerPaymentModel(QObject *parent = nullptr) : KeyedTableModel(ColumnCount, parent) {}

    static QString cellText(const PaymentItem &item, int column);
    // The badge's face: green accent at half opacity for a completed payment, else grey.
    static QColor badgeColor(const PaymentItem &item);

protected:
    int keyOf(const PaymentItem &item) const override { return item.id(); }
    QVariant cell(const PaymentItem &item, int column, int role) const override;
    QVariant columnTitle(int column) const override;
};

} // namespace tavlin
