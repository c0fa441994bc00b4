/*
 * Checks the filter that replaces sensitive values in log text with *** and leaves the rest
 * readable.
 */
#include "core/log_mask.h"

#include <gtest/gtest.h>

namespace tavlin {
namespace {

TEST(LogMask, SecretsAndNumbersNeverReachTheConsole)
{
    // In JSON the key decides: a bare number under authno becomes a quoted "***", and escaped
    // quotes stay escaped so the inner text keeps its form. In free text the digit grouping
    // decides: 4-4-4-4 and 4-6-5 are masked, while a date and time stay.
    const struct { const char *text; const char *masked; } cases[] = {
        {R"({"loginId":"kim","pwd":"c2VjcmV0"})", R"({"loginId":"kim","pwd":"***"})"},
        {R"({"telno" : "010-1234-5678","name":"홍길동"})", R"({"telno" : "***","name":"홍길동"})"},
        {R"({"authno":30012345})", R"({"authno":"***"})"},
        // A hand-over log carries the call as a JSON text inside a string.
        {R"({"data":"{\"cid\":\"010-1234-5678\",\"memo\":\"ok\"}"})",
         R"({"data":"{\"cid\":\"***\",\"memo\":\"ok\"}"})"},
        {R"({"debugData":"{\"card_no\":\"9410\"}"})", R"({"debugData":"{\"card_no\":\"***\"}"})"},
        // Free text.
        {"고객 010-1234-5678 에게 발송", "고객 *** 에게 발송"},
        {"tel 02.123.4567, 010 1234 5678", "tel ***, ***"},
        {"card 9410-1234-1234-1234 ok", "card *** ok"},
        {"card 3760 123456 12345", "card ***"},
        {"01012345678", "***"},
        // What is no secret stays.
        {R"({"idstaff":7,"name":"김","fee":25000})", R"({"idstaff":7,"name":"김","fee":25000})"},
        {"2025-05-16 14:30", "2025-05-16 14:30"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(maskForLog(QString::fromUtf8(c.text)), QString::fromUtf8(c.masked)) << c.text;
}

} // namespace
} // namespace tavlin
