/*
 * Supplies a payment table's display text, alignment, colours and row highlight. A request comes
 * in through cell() as an item, a column and a role, and cellText() words the visible part from
 * the item's result and its cancel checks. Nothing is cached, so an answer follows the item as it
 * stands. cellText() and badgeColor() are static, so a payment can be worded and coloured without
 * a model.
 */
#include "scenes/customers/customer_payment_model.h"

#include "app/colors.h"
#include "common/public.h"
#include "core/kit/list_roles.h"

namespace tavlin {

QString CustomerPaymentModel::cellText(const PaymentItem &item, int column)
{
    const PaymentResult &r = item.result;
    switch (column) {
    case Id: return QString::number(r.idpaymentresult);
    case State: return item.cancelled() ? QStringLiteral("취소") : QStringLiteral("완료");
    case Advice: return item.needsCancel() ? QStringLiteral("취소필요") : QString();
    case Issuer: return QString::fromStdString(PaymentResult::issuercodeToString(r.issuerCode));
    case Item: return QString::fromStdString(r.item);
    case Amount: return formatNumber(0, double(r.amount));
    case Regdate: return QString::fromStdString(r.regdate);
    case Canceldate: return QString::fromStdString(r.canceldate);
    default: return {};
    }
}

QColor CustomerPaymentModel::badgeColor(const PaymentItem &item)
{
    // Tests the raw state, not cancelled(): any value other than 1 gets the grey.
    if (item.result.state != 1)
        return darkCircleColor;
    QColor green = paymentDoneBadgeColor;
    green.setAlpha(128);
    return green;
}

QVariant CustomerPaymentModel::cell(const PaymentItem &item, int column, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
        return cellText(item, column);
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case Qt::ForegroundRole:
        if ((column == State && !item.cancelled()) || (column == Advice && item.needsCancel()))
            return redTextColor;
        return {};
    case SelectedRowRole:
        // The other rows take the view's alternating shades.
        return item.selected;
    default:
        return {};
    }
}

QVariant CustomerPaymentModel::columnTitle(int column) const
{
    // Indexed by Column, so the order has to follow the enum. Column 7 gives "취소일"; -1 or 8 gives
    // an empty string.
    static const char *const titles[] = {"관리번호", "상태", "관리제안", "카드/페이", "항목", "금액", "등록일", "취소일"};
    return column >= 0 && column < ColumnCount ? QString::fromUtf8(titles[column]) : QString();
}

} // namespace tavlin
