#pragma once

#include <QString>

namespace tavlin {

// Masks what must never reach the console before a request or reply body is printed:
// values of secret-looking keys (passwords, card data, approvals, keys, phones, encrypted
// fields), also inside JSON texts carried as strings; phone and card numbers written in
// groups; and every run of 7 or more digits.
QString maskForLog(const QString &text);

} // namespace tavlin
