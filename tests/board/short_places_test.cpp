// A 접수 확인 chip of a call without a phone names both its places, each cut short, within the
// chip's width.

#include "core/desk/short_places.h"

#include <gtest/gtest.h>

namespace tavlin {
namespace {

TEST(ShortPlacesTest, BothPlacesShowWithinTheWidth)
{
    // One unit per character: the widths below count characters.
    const auto advance = [](const QString &text) { return int(text.size()); };
    const struct
    {
        const char *start;
        const char *dest;
        int width;
        const char *shown;
    } cases[] = {
        // Addresses cut to the word that names the place, lot numbers dropped.
        {"서울 강남구 역삼동 823", "서울 중구 봉래동2가 122", 13, "역삼동 → 봉래동2가"},
        {"서울 강남구 테헤란로 152 (역삼동)", "인천 중구 운서동 2850", 13, "역삼동 → 운서동"},
        {"강남역", "서울역", 13, "강남역 → 서울역"},
        // Still too wide: each elided to its share, a short one leaving the rest to the other.
        {"서울 강남구 강남파이낸스센터", "경기 성남시 분당구 판교테크노밸리", 13, "강남파이… → 판교테크…"},
        {"강남역", "경기 성남시 분당구 판교테크노밸리", 12, "강남역 → 판교테크노…"},
        {"서울 중구 남대문로5가 한국남부빌딩", "서울역", 11, "한국남부… → 서울역"},
        // One place alone, or one that no word names.
        {"", "서울 중구 봉래동2가 122", 13, "봉래동2가"},
        {"823-4", "서울역", 13, "823-4 → 서울역"},
    };
    for (const auto &c : cases) {
        const QString shown = shortPlaces(QString::fromUtf8(c.start), QString::fromUtf8(c.dest), c.width, advance);
        EXPECT_EQ(shown.toStdString(), c.shown) << c.start << " / " << c.dest;
        EXPECT_LE(shown.size(), c.width) << shown.toStdString();
    }
}

} // namespace
} // namespace tavlin
