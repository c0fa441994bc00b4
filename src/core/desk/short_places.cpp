#include "core/desk/short_places.h"

#include <QStringList>

#include <algorithm>

namespace tavlin {

namespace {

const QString kArrow = QStringLiteral(" → ");
const QString kEllipsis = QStringLiteral("…");

// "서울 강남구 역삼동 823" → "역삼동", "테헤란로 152 (역삼동)" → "역삼동"; a place without a word
// that names it stays whole.
QString lastNamingWord(const QString &place)
{
    QString plain = place;
    plain.replace(u'(', u' ').replace(u')', u' ');
    const QStringList words = plain.split(u' ', Qt::SkipEmptyParts);
    for (auto word = words.rbegin(); word != words.rend(); ++word)
        if (std::any_of(word->begin(), word->end(), [](QChar c) { return c.isLetter(); }))
            return *word;
    return place.trimmed();
}

QString elided(const QString &text, int width, const std::function<int(const QString &)> &advance)
{
    if (advance(text) <= width)
        return text;
    QString cut = text;
    while (!cut.isEmpty() && advance(cut + kEllipsis) > width)
        cut.chop(1);
    return cut + kEllipsis;
}

} // namespace

QString shortPlaces(const QString &start, const QString &dest, int width,
                    const std::function<int(const QString &)> &advance)
{
    QStringList places;
    for (const QString &place : {start, dest})
        if (!place.trimmed().isEmpty())
            places << lastNamingWord(place);
    if (places.size() < 2)
        return elided(places.join(kArrow), width, advance);
    if (const QString joined = places.join(kArrow); advance(joined) <= width)
        return joined;
    // Each gets half; a place shorter than its half leaves the rest to the other.
    const int room = width - advance(kArrow);
    const int half = room / 2;
    const int first = advance(places[0]) < half ? advance(places[0]) : std::max(half, room - advance(places[1]));
    return elided(places[0], first, advance) + kArrow + elided(places[1], room - first, advance);
}

} // namespace tavlin
