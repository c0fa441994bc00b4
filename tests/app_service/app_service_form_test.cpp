/*
 * Tests the app-service form without a screen or a server. ChipOrder turns a stored comma list
 * into entries that can be moved by drag or by keyboard, and keeps text it can't read so that a
 * save returns it unchanged. AppServiceForm holds two such orders together with the phones and
 * switches, checks the phones before a save and converts to and from the stored record. The tables
 * give an input and the state expected after it.
 */
#include <gtest/gtest.h>

#include "core/app_service/app_service_form.h"
#include "records/call/dr_call.h"
#include "records/payment/payment.h"

namespace tavlin {
namespace {

// The phone the save would stop at.
std::optional<AppPhone> firstRefused(const AppServiceForm &form)
{
    // The checks are walked in the order phoneChecks() returns them, so this is the first failure
    // and not the only one. Empty means that the save may go on.
    for (const InputCheck &check : form.phoneChecks())
        if (!check.passed)
            return AppPhone(check.field);
    return std::nullopt;
}

// One bad entry spoils the whole list: a letter, a repeat, an empty place, a fraction or a number
// too large for int leaves no entries, sets read-only and saves the text exactly as stored. A
// readable list is saved without its spaces, so "3, 2,1,0" becomes "3,2,1,0". Numbers without a
// known label, such as 7, are still readable, and blank text is an empty list that can be edited.
TEST(ChipOrder, ReadsTheStoredTextOrKeepsItWhenItNamesNoDistinctNumbers)
{
    struct Case
    {
        const char *stored;
        std::vector<int> entries;
        bool readOnly;
        const char *saved;
    };
    const Case cases[] = {
        {"3, 2,1,0", {3, 2, 1, 0}, false, "3,2,1,0"},
        {" 2 , 1 ,3 ", {2, 1, 3}, false, "2,1,3"},
        {"1,2", {1, 2}, false, "1,2"},
        {"0,7,1", {0, 7, 1}, false, "0,7,1"},
        {"", {}, false, ""},
        {"  ", {}, false, ""},
        {"1,a,2", {}, true, "1,a,2"},
        {"1,1,2", {}, true, "1,1,2"},
        {"1,,2", {}, true, "1,,2"},
        {"1,2,", {}, true, "1,2,"},
        {"1.5,2", {}, true, "1.5,2"},
        {"99999999999", {}, true, "99999999999"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        const ChipOrder order = ChipOrder::fromText(c.stored);
        EXPECT_EQ(order.entries(), c.entries);
        EXPECT_EQ(order.isReadOnly(), c.readOnly);
        EXPECT_EQ(order.toText(), c.saved);
    }
    EXPECT_TRUE(chipOrderReadOnlyNote(ChipOrder::fromText("1,a")).contains(u"\"1,a\""));
}

// Four chips have gaps 0 to 4, counted while the dragged chip is still in place. Moving chip 0 to
// gap 3 takes it out, which shifts that gap to index 2, and gives 1,2,0,3. Gaps on either side of
// the chip change nothing and return false, as do indexes out of range.
TEST(ChipOrder, MovesAChipIntoAGapCountedBeforeItWasTakenOut)
{
    struct Case
    {
        int oldIndex;
        int dropPosition;
        bool moved;
        std::vector<int> after;
    };
    const Case cases[] = {
        {0, 3, true, {1, 2, 0, 3}}, // dragged into the gap after 2
        {0, 4, true, {1, 2, 3, 0}},
        {3, 0, true, {3, 0, 1, 2}},
        {2, 0, true, {2, 0, 1, 3}},
        {1, 3, true, {0, 2, 1, 3}},
        {1, 1, false, {0, 1, 2, 3}}, // dropped beside itself, either side
        {1, 2, false, {0, 1, 2, 3}},
        {4, 0, false, {0, 1, 2, 3}},
        {-1, 0, false, {0, 1, 2, 3}},
        {0, 5, false, {0, 1, 2, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.oldIndex << " -> gap " << c.dropPosition);
        ChipOrder order = ChipOrder::of({0, 1, 2, 3});
        EXPECT_EQ(order.move(c.oldIndex, c.dropPosition), c.moved);
        EXPECT_EQ(order.entries(), c.after);
    }

    // A read-only order refuses to move and keeps its text.
    ChipOrder unreadable = ChipOrder::fromText("2,2");
    EXPECT_FALSE(unreadable.move(0, 2));
    EXPECT_EQ(unreadable.toText(), "2,2");
}

// step() returns the chip's new index, which lets the caller follow it with the focus, or -1 when
// it is already at that end and the order stays as it was.
TEST(ChipOrder, KeyboardStepsOnePlaceAndStopsAtTheEnds)
{
    ChipOrder order = ChipOrder::of({2, 1, 3});
    EXPECT_EQ(order.step(0, +1), 1);
    EXPECT_EQ(order.entries(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(order.step(1, +1), 2);
    EXPECT_EQ(order.entries(), (std::vector<int>{1, 3, 2}));
    EXPECT_EQ(order.step(2, +1), -1);
    EXPECT_EQ(order.step(2, -1), 1);
    EXPECT_EQ(order.entries(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(order.step(0, -1), -1);
    EXPECT_EQ(order.entries(), (std::vector<int>{1, 2, 3}));
}

// A number missing from the label table is shown as its own digits, negative ones included.
TEST(ChipOrder, LabelsUnknownNumbersWithTheNumber)
{
    EXPECT_EQ(chipLabel(DrCall::callTypeString, 3), QStringLiteral("꽃배달"));
    EXPECT_EQ(chipLabel(Payment::payTypeString, 2), QStringLiteral("카드"));
    EXPECT_EQ(chipLabel(DrCall::callTypeString, 7), QStringLiteral("7"));
    EXPECT_EQ(chipLabel(Payment::payTypeString, -1), QStringLiteral("-1"));
}

// The main number must have at least three digits. The other four may be empty, but once filled
// they need three as well. Only digits count: "1-2-3" passes with three, while " 1-2 " and
// "--12--" have two and are refused.
TEST(AppServiceForm, PhoneChecksRunInKeyOrderAndCountDigitsWithoutDashes)
{
    struct Case
    {
        std::array<QString, 5> phones; // by key: 대리운전 탁송 꽃배달 퀵서비스 카케어
        std::optional<AppPhone> refused;
    };
    const QString ok = QStringLiteral("0215880000");
    const Case cases[] = {
        {{ok, "", "", "", ""}, std::nullopt},
        {{"123", "123", "1-2-3", " 456 ", "789"}, std::nullopt},
        {{"", "", "", "", ""}, AppPhone::telno},
        {{"12", "", "", "", ""}, AppPhone::telno},
        {{" 1-2 ", "", "", "", ""}, AppPhone::telno},
        {{ok, "1", "", "", ""}, AppPhone::taksong},
        {{ok, "", "12", "1", ""}, AppPhone::flower}, // 꽃배달 is checked before 퀵서비스
        {{ok, "", "", "1-2", ""}, AppPhone::quick},
        {{ok, "", "", "", "--12--"}, AppPhone::carcare},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.phones[0].toStdString());
        AppServiceForm form;
        // Goes through kAppPhonesByKey, so column i of the table is the i-th phone in key order.
        for (std::size_t i = 0; i < c.phones.size(); ++i)
            form.phone(kAppPhonesByKey[i]) = c.phones[i];
        EXPECT_EQ(firstRefused(form), c.refused);
    }
    EXPECT_EQ(appPhoneAlert(AppPhone::telno), QStringLiteral("대리운전 전화번호를 다시 확인하세요."));
    EXPECT_EQ(appPhoneAlert(AppPhone::quick), QStringLiteral("퀵서비스 전화번호를 다시 확인하세요."));
}

// What is saved is the form's reading and not the loaded text: phones lose their dashes, the call
// order loses its space, and a showEmptyTelItem of 2 reads as off and is saved as 0. The
// unreadable pay order "1,x" and the skin number 5 come back untouched.
TEST(AppServiceForm, ShowsALoadedRecordAndSavesWhatItShows)
{
    AppServiceConf loaded;
    loaded.telno = "01012345678";
    loaded.telnoTaksong = "021-234-5678";
    loaded.telnoQuick = "114";
    loaded.callTypeSeq = "3, 2,1,0";
    loaded.payTypeSeq = "1,x";
    loaded.showEmptyTelItem = 2;
    loaded.appSkinType = 5;
    loaded.appIconType = 2;

    const AppServiceForm form = AppServiceForm::fromConf(loaded);
    EXPECT_EQ(form.phone(AppPhone::telno), QStringLiteral("010-1234-5678"));
    EXPECT_EQ(form.phone(AppPhone::flower), QString());
    EXPECT_EQ(form.callTypes.entries(), (std::vector<int>{3, 2, 1, 0}));
    EXPECT_TRUE(form.payTypes.isReadOnly());
    EXPECT_FALSE(form.showEmptyTelItem);

    const AppServiceConf saved = form.toConf();
    EXPECT_EQ(json::dump(saved.toJson()),
              R"({"telno":"01012345678","telno_taksong":"0212345678","telno_flower":"",)"
              R"("telno_quick":"114","telno_carcare":"","call_type_seq":"3,2,1,0",)"
              R"("pay_type_seq":"1,x","show_empty_tel_item":0,"app_skin_type":5,"app_icon_type":2})");

    // A form that never loaded a record starts with these two orders.
    const AppServiceConf fresh = AppServiceForm().toConf();
    EXPECT_EQ(fresh.callTypeSeq, "0,1,2,3");
    EXPECT_EQ(fresh.payTypeSeq, "2,1,3");
}

// The branch the reply is for comes first, the selected one second.
TEST(AppServiceForm, StaleReplyLine)
{
    EXPECT_EQ(staleAppServiceReplyLine(12, 7), QStringLiteral("수신한 지사는 12이나, 선택한 지사는 7임."));
}

} // namespace
} // namespace tavlin
