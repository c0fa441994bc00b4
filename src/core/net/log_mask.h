#pragma once

#include <QString>

namespace tavlin {

// Masks what must never reach the console before a body, a record or a payment's name is
// printed: values of secret-looking keys (passwords, card data, approvals, keys, phones,
// encrypted fields) wherever a key meets its value ("key": v in JSON, also inside JSON texts
// carried as strings; key: v and key=v in free text; ("key", v) as Qt's debug prints a map);
// the approval or order number after 승인번호 and 주문번호; phone and card numbers written
// in groups; and every run of 7 or more digits. Ids, calls, amounts and states stay.
QString maskForLog(const QString &text);

} // namespace tavlin
