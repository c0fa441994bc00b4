#pragma once

#include <QString>

#include <cstdint>
#include <variant>

// The texts of number fields (amounts, limits, rates, distances): what typing keeps, how a
// field shows its value, and how its text is read back. No widgets here (app/kit/fields/number_field.h).
namespace tavlin {

// Amounts, limits and rates are whole won or percent; the server and the call editor keep
// them in an int.
inline constexpr std::int64_t kWholeFieldMax = 2147483647;

// A number field's text without "," and surrounding blanks.
QString numberFieldText(const QString &text);
// A number field's text: nothing for an empty field, an alert naming label for one that is
// not a whole number in 0..kWholeFieldMax.
std::variant<std::int64_t, QString> readWholeField(const QString &text, const QString &label);
// The same for a distance: digits with at most one ".", 0 or more.
std::variant<double, QString> readDecimalField(const QString &text, const QString &label);
// "1,234" for a whole number; a distance keeps up to two decimals ("2.5", "10").
QString formatWholeField(std::int64_t value);
QString formatDecimalField(double value);
// A number field after an edit: only digits (and, for a distance, the first ".") stay.
QString keepNumberCharacters(const QString &text, bool decimal);
// A number field on Enter or focus loss: shown again with separators unless empty.
QString reformatNumberField(const QString &text, bool decimal);
// The alert of an empty field, naming it.
QString emptyFieldMessage(const QString &label);

} // namespace tavlin
