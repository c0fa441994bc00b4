#pragma once

#include <QString>

namespace tavlin {

// Prints a long console text in pieces of at most 1000 UTF-16 code units, one line each.
void printLongtext(const QString &text);

// Inserts "-" by length: 8 -> 4-4, 10 -> 3-3-4, 11 -> 3-4-4; any other length unchanged.
QString formatPhoneNo(const QString &phone);

// en-US grouping ("," per three digits, "." before exactly fractionDigits decimals).
QString formatNumber(int fractionDigits, double value);

} // namespace tavlin
