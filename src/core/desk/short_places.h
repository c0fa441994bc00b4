#pragma once

#include <QString>

#include <functional>

namespace tavlin {

// A trip's places named short enough for `width` (as `advance` measures a text), both in
// sight: "서울 강남구 역삼동 823", "서울 중구 봉래동2가 122" → "역삼동 → 봉래동2가". Each place is
// cut to its last word that names it (a lot number names nothing); if the two still do not
// fit, each is elided to its share of the width. An empty place is left out.
QString shortPlaces(const QString &start, const QString &dest, int width,
                    const std::function<int(const QString &)> &advance);

} // namespace tavlin
