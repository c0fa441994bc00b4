/*
 * Checks which keys may be absent or null in notices, suggestions and sellers, and what each
 * record writes back. Each test reads JSON text through json::readText with the record's fromJson,
 * then compares fields, JSON, diagnostic text or the full error message. The messages have a fixed
 * form, record name, key and reason, and are compared exactly, so a change of wording breaks these
 * tests.
 */
#include <gtest/gtest.h>

#include "records/people/notice.h"
#include "records/payment/seller.h"
#include "records/people/suggestion.h"

using namespace tavlin;

TEST(Notice, OptionalTextsAndIntegerTexts)
{
    // Integers may arrive as texts, here show_popup and idstaff. The date and the name are absent
    // and read as empty.
    const auto n = json::readText(R"({"idnotice":3,"show_popup":"1","title":"점검","content":"오늘 밤",)"
                                  R"("idstaff":"9"})",
                                  &Notice::fromJson);
    ASSERT_TRUE(n.ok()) << n.error();
    EXPECT_EQ(n->showPopup, 1);
    EXPECT_EQ(n->regdate, "");
    EXPECT_EQ(n->name, "");
    // This row lacks the date and name as well, yet the error is about title, the one absent key
    // that is required.
    EXPECT_EQ(json::readText(R"({"idnotice":3,"show_popup":0,"content":"c","idstaff":9})", &Notice::fromJson)
                  .error(),
              "Notice: key \"title\": missing");

    // The values are given by position, in the same order as the keys written below.
    const Notice added{0, 1, "제목", "내용", "2024-05-01 10:00:00", 9, "김"};
    EXPECT_EQ(json::dump(added.toJson()),
              R"({"idnotice":0,"show_popup":1,"title":"제목","content":"내용",)"
              R"("regdate":"2024-05-01 10:00:00","idstaff":9,"name":"김"})");
    EXPECT_EQ(added.toString(), "Notice, idnotice:0, show_popup:1, title:제목, content:내용, "
                                "regdate:2024-05-01 10:00:00, idstaff:9, name:김");
}

TEST(Suggestion, AnswerIsRequiredButNamesMayBeNull)
{
    // The %s takes raw JSON for the answer, so the same row can be tried with an empty text and
    // with null.
    const char *base = R"({"idsuggestion":1,"idstaff":2,"name":null,"content":"c","regdate":"d",)"
                       R"("idstaffman":"0","nameman":null,"answer":%s,"answerdate":null})";
    // The finished row must fit in 256 bytes with its terminator; snprintf would cut a longer one
    // and the JSON would no longer parse.
    char text[256];
    std::snprintf(text, sizeof text, base, "\"\"");
    const auto s = json::readText(text, &Suggestion::fromJson);
    ASSERT_TRUE(s.ok()) << s.error();
    // Null names and a null answer date become empty texts, and are written as empty texts rather
    // than null.
    EXPECT_EQ(s->nameman, "");
    EXPECT_EQ(s->answerdate, "");
    EXPECT_EQ(json::dump(s->toJson()),
              R"({"idsuggestion":1,"idstaff":2,"name":"","content":"c","regdate":"d","idstaffman":0,)"
              R"("nameman":"","answer":"","answerdate":""})");
    EXPECT_EQ(s->toString(), "Suggestion, idsuggestion:1, idstaff:2, name:, content:c, regdate:d, "
                             "idstaffman:0, nameman:, answer:, answerdate:");

    // An empty answer was accepted above, but null is not: for this key the two are different.
    std::snprintf(text, sizeof text, base, "null");
    EXPECT_EQ(json::readText(text, &Suggestion::fromJson).error(),
              "Suggestion: key \"answer\": expected a text, got null");
}

TEST(Seller, EveryKeyRequiredAndMerchantNumberHidden)
{
    const char *full = R"({"seller_no":"M-123","name":"타블린 대리","bizno":"123-45-67890",)"
                       R"("man_name":"홍길동","telno":"0212345678","address":"서울","regdate":"2020-01-01"})";
    const auto s = json::readText(full, &Seller::fromJson);
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_EQ(s->manName, "홍길동");
    // The merchant number is replaced by a fixed word, while the phone number keeps its last four
    // digits: ten digits give six stars and 5678.
    EXPECT_EQ(s->toString(), "Seller, seller_no: (hidden), name: 타블린 대리, bizno: 123-45-67890, "
                             "man_name: 홍길동, telno: ******5678, address: 서울, regdate: 2020-01-01");

    // Drops just regdate from the full row, which shows that the date is required here although
    // Notice lets it be absent.
    const auto partial = json::readText(R"({"seller_no":"M-123","name":"n","bizno":"b","man_name":"m",)"
                                        R"("telno":"t","address":"a"})",
                                        &Seller::fromJson);
    EXPECT_EQ(partial.error(), "Seller: key \"regdate\": missing");
    // Builds a seller from its number alone, leaving the name empty.
    const Seller waiting = Seller::withSellerNo("M-123");
    EXPECT_EQ(waiting.sellerNo, "M-123");
    EXPECT_EQ(waiting.name, "");
}
