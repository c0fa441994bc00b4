/*
 * Checks how one call row is read from JSON, read again against an earlier copy, stored, labelled,
 * coloured and turned into button visibility for the detail area. Rows start as a builder object
 * from board_test::row, are changed key by key, then dumped to text and parsed, so the reader runs
 * on real JSON text. The reread tests add a lookup from the row's id to an earlier shared row and
 * compare pointers to tell reuse from a fresh read. The label, colour and detail tests skip JSON
 * and set fields directly on a default DrCallItem.
 */
#include <gtest/gtest.h>

#include "board_test_rows.h"
#include "core/board/dr_call_list_filters.h"
#include "records/call/dr_call_item.h"

namespace tavlin {
namespace {

Expected<DrCallItem> readRow(const json::JsonOut &row)
{
    return json::readText(json::dump(row), DrCallItem::fromJson);
}

TEST(DrCallItemReader, ReadsEveryFieldAndDefaultsTheOptionalNumbers)
{
    json::JsonOut r = board_test::row(3120, 2);
    r["card"] = "5000"; // a number may come as its text
    r["program_out"] = "3";
    // These number keys may be absent and then read as 0. iddriver and idstaff are different: the
    // next test shows the row is refused when iddriver is missing or idstaff is null.
    for (const char *key : {"fee", "unpaid_card", "idpayment", "idpaymentresult", "pay_type",
                            "idpaymweb", "idcustomer"})
        r.erase(key);
    r["name"] = nullptr; // a text key may be null
    r.erase("dest");
    const auto item = readRow(r);
    ASSERT_TRUE(item.ok()) << item.error();
    EXPECT_EQ(item->iddrcall, 3120);
    EXPECT_EQ(item->state, 2);
    EXPECT_EQ(item->card, 5000);
    EXPECT_EQ(item->programOut, 3);
    EXPECT_EQ(item->fee, 0);
    EXPECT_EQ(item->unpaidCard, 0);
    EXPECT_EQ(item->idpayment, 0);
    EXPECT_EQ(item->idcustomer, 0);
    EXPECT_EQ(item->name(), "");
    EXPECT_EQ(item->dest(), "");
    EXPECT_EQ(item->start(), "서울 강남구 역삼동 3120");
    EXPECT_EQ(item->telno(), "01012344120");
    // The loaded call is not part of the list row, so a row fresh from JSON has none until
    // something attaches it.
    EXPECT_FALSE(item->drCall);
}

TEST(DrCallItemReader, RefusesRowsThatBreakTheRules)
{
    struct Case
    {
        const char *what;
        const char *key;
        json::JsonOut value; // discarded = the key is removed
    };
    // Each case breaks one key of a row that otherwise reads well. Numbers may come as text, but
    // only as whole ones: "12.5" and "two" fail, and so does the real 12.0 although its value is
    // whole. 4294967296 is 2^32, one more than 32 bits can hold, so it must be refused rather than
    // wrapped to 0.
    const Case cases[] = {
        {"required key missing", "iddriver", json::JsonOut::value_t::discarded},
        {"required key null", "idstaff", nullptr},
        {"state text not a whole number", "state", "two"},
        {"real instead of a whole number", "fee", 12.0},
        {"decimal text", "card", "12.5"},
        {"text key holding a number", "telno", 1012345678},
        {"number out of range", "iddrcall", 4294967296LL},
        {"boolean number", "call_type", true},
    };
    for (const Case &c : cases) {
        json::JsonOut r = board_test::row(1, 1);
        // A discarded value cannot be stored as data here; it only marks the case that removes the
        // key instead of replacing its value.
        if (c.value.is_discarded())
            r.erase(c.key);
        else
            r[c.key] = c.value;
        const auto item = readRow(r);
        EXPECT_FALSE(item.ok()) << c.what;
        // The error has to name the offending key, so a bad reply can be traced to its field.
        EXPECT_NE(item.error().find(c.key), std::string::npos) << c.what << ": " << item.error();
    }
    // A row must be a JSON object; an array at the top is an error, not an empty row.
    EXPECT_FALSE(json::readText("[1]", DrCallItem::fromJson).ok());
}

TEST(DrCallItemReader, KeysInAnyOrderAndUnknownKeysRead)
{
    json::JsonOut r = board_test::row(77, 9);
    json::JsonOut reversed = json::JsonOut::object();
    // The unknown key holds an array, so the reader has to skip a whole nested value and still
    // find the keys after it.
    reversed["extra"] = json::JsonOut::array({1, 2});
    std::vector<std::pair<std::string, json::JsonOut>> fields;
    for (const auto &[key, value] : r.items())
        fields.emplace_back(key, value);
    for (auto it = fields.rbegin(); it != fields.rend(); ++it)
        reversed[it->first] = it->second;
    const auto a = readRow(r);
    const auto b = readRow(reversed);
    ASSERT_TRUE(a.ok() && b.ok()) << b.error();
    EXPECT_EQ(*a, *b);
}

// A list read again: a row with the same values is the earlier row object itself; any value
// changed (texts included) gives a new row that keeps the earlier row's loaded call.
TEST(DrCallItemReader, ReadAgainKeepsTheEarlierRowOnlyWhileItsValuesStand)
{
    const json::JsonOut base = board_test::row(42, 2);
    auto earlierItem = readRow(base);
    ASSERT_TRUE(earlierItem.ok()) << earlierItem.error();
    // An empty loaded call is enough: the test only follows whether this pointer is carried over,
    // and JSON could never supply it.
    earlierItem->drCall = std::make_shared<const DrCall>();
    const DrCallItemPtr earlier = std::make_shared<const DrCallItem>(std::move(earlierItem).value());
    // Reads a row with a lookup that records which id it was asked for and returns the earlier row
    // or null.
    const auto reread = [&](const json::JsonOut &row, bool withEarlier) {
        int askedFor = 0;
        auto read = json::readText(json::dump(row), [&](json::Element e) {
            return DrCallItem::reread(e, [&](int iddrcall) {
                askedFor = iddrcall;
                return withEarlier ? earlier : nullptr;
            });
        });
        // The lookup is asked with the row's own id when the row reads well. For a broken row
        // askedFor stays 0, so a failed read never reaches the earlier rows.
        EXPECT_EQ(askedFor, read.ok() ? 42 : 0);
        return read;
    };

    const auto same = reread(base, true);
    ASSERT_TRUE(same.ok()) << same.error();
    // Both sides are shared pointers, so this demands the same object, not just equal values.
    EXPECT_EQ(same.value(), earlier);

    struct Change
    {
        const char *key;
        json::JsonOut value;
        bool stands = false; // the same value written another way
    };
    // The two entries marked true must not count as changes: "20000" is the fee already in the
    // row, written as text, and an unknown key holds nothing the row keeps.
    const Change changes[] = {{"state", 3},
                              {"fee", 21000},
                              {"start", "서울 강남구 역삼동 43"},
                              {"telno", nullptr},
                              {"updatedate", "2026-12-14 09:06:00"},
                              {"fee", "20000", true},
                              {"extra", "unknown key", true}};
    for (const Change &c : changes) {
        json::JsonOut r = base;
        r[c.key] = c.value;
        const auto read = reread(r, true);
        ASSERT_TRUE(read.ok()) << c.key << ": " << read.error();
        if (c.stands) {
            EXPECT_EQ(read.value(), earlier) << c.key;
            continue;
        }
        EXPECT_NE(read.value(), earlier) << c.key;
        auto expected = readRow(r);
        ASSERT_TRUE(expected.ok());
        // readRow leaves drCall empty, so the expected row takes it from the earlier one before
        // the comparison.
        expected->drCall = earlier->drCall;
        EXPECT_EQ(*read.value(), expected.value()) << c.key;
    }

    const auto afresh = reread(base, false);
    ASSERT_TRUE(afresh.ok());
    EXPECT_FALSE(afresh.value()->drCall);
    EXPECT_EQ(afresh.value()->start(), earlier->start());

    // Having an earlier row does not rescue a broken one: idstaff is required, so the read fails
    // instead of falling back to the old values.
    json::JsonOut broken = base;
    broken["idstaff"] = nullptr;
    EXPECT_FALSE(reread(broken, true).ok());
}

// The texts share one block per row: each keeps its own bounds through any change.
TEST(DrCallItemTexts, EachTextKeepsItsBoundsThroughChanges)
{
    using Text = DrCallItem::Text;
    // Listed in the enum's order, which is also the argument order of setTexts. The line that
    // updates want indexes it by the enum's number, so a text added or moved must change in all
    // three places.
    const Text all[] = {Text::name,  Text::regdate,   Text::updatedate, Text::start,
                        Text::dest,  Text::staffname, Text::telno};
    const auto texts = [&](const DrCallItem &item) {
        std::vector<std::string> out;
        for (Text t : all)
            out.emplace_back(item.text(t));
        return out;
    };
    DrCallItem item;
    EXPECT_EQ(texts(item), std::vector<std::string>(7));

    item.setTexts({"강남지사", "2026-12-14 09:00:00", "", "서울 강남구 역삼동 3120", "서초역", "이상담", "01012344120"});
    EXPECT_EQ(item.regdate(), "2026-12-14 09:00:00");
    EXPECT_EQ(item.updatedate(), "");
    EXPECT_EQ(item.staffname(), "이상담");
    std::vector<std::string> want = texts(item);
    // One text changed, longer, emptied, or taken from another text of the same row.
    const std::pair<Text, std::string> changes[] = {{Text::updatedate, "2026-12-14 09:31:00"},
                                                    {Text::name, ""},
                                                    {Text::telno, "0101234412099999"},
                                                    {Text::dest, std::string(item.start())}};
    for (const auto &[which, value] : changes) {
        // For dest the row's own start text is passed in, not the copy held in value, so setText
        // has to cope with a source that belongs to the row it is changing.
        if (which == Text::dest)
            item.setText(which, item.start());
        else
            item.setText(which, value);
        want[std::size_t(which)] = value;
        EXPECT_EQ(texts(item), want) << int(which);
    }

    // Rows are equal by each text, not by the texts run together.
    DrCallItem a;
    DrCallItem b;
    // Run together both rows spell 강남지사; only the bound between name and regdate differs, so
    // comparing the joined characters would wrongly call them equal.
    a.setTexts({"강남", "지사", "", "", "", "", ""});
    b.setTexts({"강남지", "사", "", "", "", "", ""});
    EXPECT_NE(a, b);
    b.setText(Text::name, "강남");
    b.setText(Text::regdate, "지사");
    EXPECT_EQ(a, b);
}

TEST(DrCallItemLabels, ProgramCallAndReceptionLabels)
{
    DrCallItem item;
    struct Program
    {
        int in, out;
        const char *label;
    };
    // A positive programIn decides alone: {2, 4} gives the label for 2, and the unknown 9 gives an
    // empty label although programOut is 1. With 0 or a negative programIn, programOut is used, as
    // in {0, 3} and {-1, 4}.
    for (const Program &p : {Program{0, 3, "콜마너"}, {2, 4, "로지D5"}, {0, 0, ""}, {5, 0, "펠반토"},
                             {1, 0, "로지D2"}, {-1, 4, "아이콘"}, {9, 1, ""}}) {
        item.programIn = p.in;
        item.programOut = p.out;
        EXPECT_EQ(item.getRelatedProgram(), QString::fromUtf8(p.label)) << p.in << "/" << p.out;
    }
    // The index is the call type; 0 and 4 lie just outside the known types 1 to 3 and give an
    // empty label.
    const char *callTypes[] = {"", "탁송", "퀵", "꽃배달", ""};
    for (int t = 0; t < 5; ++t) {
        item.callType = t;
        EXPECT_EQ(item.getCallTypeString(), QString::fromUtf8(callTypes[t]));
    }
    const char *recept[] = {"", "접수앱", "콜인입", ""};
    for (int t = 0; t < 4; ++t) {
        item.receptType = t;
        EXPECT_EQ(item.getReceptTypeString(), QString::fromUtf8(recept[t]));
    }
    item.state = 6;
    EXPECT_EQ(item.getStateString(), QStringLiteral("취소접수"));
    item.state = 11;
    EXPECT_EQ(item.getStateString(), QString());
}

TEST(DrCallItemLabels, DateTimeAndElapsedTexts)
{
    DrCallItem item;
    item.setText(DrCallItem::Text::regdate, "2026-12-14 09:00:00");
    EXPECT_EQ(item.getDateString(), QStringLiteral("2026-12-14"));
    EXPECT_EQ(item.getTimeString(), QStringLiteral("09:00:00"));
    // Date and time are split at a space. Without one, both getters return the whole text, and a
    // space in first place does not split either, so odd input stays visible instead of showing as
    // blank.
    item.setText(DrCallItem::Text::regdate, "2026-12-14T09:00");
    EXPECT_EQ(item.getDateString(), QStringLiteral("2026-12-14T09:00"));
    EXPECT_EQ(item.getTimeString(), QStringLiteral("2026-12-14T09:00"));
    item.setText(DrCallItem::Text::regdate, " 09:00");
    EXPECT_EQ(item.getDateString(), QStringLiteral(" 09:00"));

    item.setText(DrCallItem::Text::regdate, "2026-12-14 09:00:00");
    const QDateTime registered(QDate(2026, 12, 14), QTime(9, 0));
    struct Case
    {
        qint64 secondsLater;
        const char *text;
    };
    // Whole minutes, rounded down and never turned into hours: 59 * 60 + 59 = 3599 s gives 59, and
    // 26 hours give 1560. A time before the registration, such as -600 s, reads as under one
    // minute.
    for (const Case &c : {Case{30, "1분 미만"}, {0, "1분 미만"}, {-600, "1분 미만"}, {60, "1분"},
                          {59 * 60 + 59, "59분"}, {2 * 3600 + 5 * 60, "125분"}, {26 * 3600, "1560분"}})
        EXPECT_EQ(item.getElepsedTime(registered.addSecs(c.secondsLater)), QString::fromUtf8(c.text))
            << c.secondsLater;
    // A registration text that is no date gives an empty label, not a wrong number.
    item.setText(DrCallItem::Text::regdate, "어제");
    EXPECT_EQ(item.getElepsedTime(registered), QString());
}

TEST(DrCallItemLabels, RowColours)
{
    DrCallItem item;
    for (int state : {0, 6, 10, 11, -1}) {
        item.state = state;
        EXPECT_FALSE(item.getColor()) << state;
    }
    item.state = 2;
    const std::uint32_t assigned = *item.getColor();
    item.state = 3;
    const std::uint32_t running = *item.getColor();
    // The low 24 bits are the colour and the top byte its strength: state 3 uses the colour of
    // state 2 at twice the strength.
    EXPECT_EQ(assigned & 0xFFFFFF, running & 0xFFFFFF);
    EXPECT_EQ((running >> 24), 2 * (assigned >> 24));
    item.state = 9;
    EXPECT_EQ(*item.getColor(), 0x80FFEB3Bu);
}

// The detail area by state (0-10) x assigned driver x driver list loaded.
TEST(DrCallItemDetail, VisibilityMatrix)
{
    // toNormal, toWait, toInquiry, done, reApply, refund, external box without driver.
    struct Row
    {
        int state;
        bool toNormal, toWait, toInquiry, done, reApply, refund, driverBoxes;
    };
    // In each row exactly one of done and reApply is set, and refund is offered for state 4 alone.
    // State 7 offers no move to inquiry and state 8 none to waiting, while 9 offers both.
    const Row table[] = {
        {0, 0, 0, 0, 0, 1, 0, 0}, {1, 0, 1, 1, 1, 0, 0, 1}, {2, 0, 0, 0, 1, 0, 0, 0},
        {3, 0, 0, 0, 1, 0, 0, 1}, {4, 0, 0, 0, 0, 1, 1, 1}, {5, 0, 0, 0, 0, 1, 0, 0},
        {6, 0, 0, 0, 0, 1, 0, 0}, {7, 1, 1, 0, 1, 0, 0, 1}, {8, 1, 0, 1, 1, 0, 0, 1},
        {9, 1, 1, 1, 1, 0, 0, 1}, {10, 0, 0, 0, 0, 1, 0, 0},
    };
    for (const Row &r : table) {
        for (const int iddriver : {0, 4}) {
            for (const bool drivers : {false, true}) {
                DrCallItem item;
                item.state = r.state;
                item.iddriver = iddriver;
                DetailVisibility want;
                want.toNormal = r.toNormal;
                want.toWait = r.toWait;
                want.toInquiry = r.toInquiry;
                want.done = r.done;
                want.reApply = r.reApply;
                want.refund = r.refund;
                // Cancelling the assignment depends on the driver alone, whatever the state.
                want.baechaCancel = iddriver > 0;
                want.externalDriverBox = r.driverBoxes && iddriver == 0;
                // The driver box needs the external box and a loaded list: state 1 without a
                // driver shows the external box at once, and this one only when drivers is true.
                want.driverBox = want.externalDriverBox && drivers;
                EXPECT_EQ(detailVisibility(item, drivers), want)
                    << "state " << r.state << " driver " << iddriver << " list " << drivers;
                // Repeated for each driver and list combination, which shows that only the state
                // decides whether a call is payable.
                EXPECT_EQ(item.isPayableCall(), r.state != 0 && r.state != 5 && r.state != 6);
            }
        }
    }
}

} // namespace
} // namespace tavlin
