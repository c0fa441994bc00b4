/*
 * These tests cover the display decisions of the call view without opening a window. A
 * CallViewSituation describes the state of the call, callViewRows turns it into flags for what is
 * shown or locked, and the tests compare those flags row by row. The remaining tests cover what
 * Enter does in each kind of field, how typed or pasted digits are filtered, when a phone number
 * triggers a customer lookup, and the composed texts. The functions take plain values and return
 * plain values, so no test depends on another.
 */
#include <gtest/gtest.h>

#include "call_view_test_support.h"
#include "core/editor/call_view_layout.h"

namespace tavlin::call_editor {
namespace {

// Two branches are the baseline because the branch search is hidden when there is only one, which
// a test below checks by lowering the count.
CallViewSituation newCall()
{
    CallViewSituation s;
    s.branchCount = 2;
    return s;
}

// Differs from a new call in one flag, so any difference in the rows between the two comes from
// existingCall alone.
CallViewSituation savedCall()
{
    CallViewSituation s = newCall();
    s.existingCall = true;
    return s;
}

TEST(CallViewRowsTest, NewAndSavedCallsShowTheirOwnRows)
{
    const CallViewRows fresh = callViewRows(newCall());
    EXPECT_TRUE(fresh.callType);
    EXPECT_TRUE(fresh.branchMenu);
    EXPECT_TRUE(fresh.branchSearch);
    EXPECT_TRUE(fresh.phoneEditable);
    EXPECT_TRUE(fresh.recentCallers);
    EXPECT_TRUE(fresh.registerButtons);
    EXPECT_FALSE(fresh.modify);
    EXPECT_FALSE(fresh.earlierPayment);

    // The note about an earlier payment needs both a saved call and a stored paid card amount. The
    // saved call without that amount is checked at the end of this block.
    CallViewSituation paidBefore = savedCall();
    paidBefore.storedPaidCard = 20000;
    const CallViewRows saved = callViewRows(paidBefore);
    EXPECT_FALSE(saved.callType);
    EXPECT_FALSE(saved.branchMenu);
    EXPECT_FALSE(saved.branchSearch);
    EXPECT_FALSE(saved.phoneEditable);
    EXPECT_FALSE(saved.recentCallers);
    EXPECT_FALSE(saved.registerButtons);
    EXPECT_TRUE(saved.modify);
    EXPECT_TRUE(saved.earlierPayment);
    EXPECT_FALSE(callViewRows(savedCall()).earlierPayment) << "no card paid before";

    CallViewSituation oneBranch = newCall();
    oneBranch.branchCount = 1;
    EXPECT_FALSE(callViewRows(oneBranch).branchSearch);
}

TEST(CallViewRowsTest, CustomerDecidesItsButtonsAndTheMemoRow)
{
    struct Case
    {
        bool existing, known, memoOpen;
        bool recent, history, toggle, memo;
    };
    // Recent callers show only for a new call with an unknown customer. History and the memo
    // toggle depend on the customer alone, whether or not the call is saved. The memo row needs a
    // known customer and the open flag, so an open flag left over from before shows nothing while
    // the customer is unknown.
    const Case cases[] = {
        {false, false, true, true, false, false, false},
        {false, true, true, false, true, true, true},
        {false, true, false, false, true, true, false},
        {true, false, true, false, false, false, false},
        {true, true, true, false, true, true, true},
    };
    for (const Case &c : cases) {
        CallViewSituation s = c.existing ? savedCall() : newCall();
        s.customerKnown = c.known;
        s.privateNoteVisible = c.memoOpen;
        const CallViewRows r = callViewRows(s);
        SCOPED_TRACE(::testing::Message() << "existing " << c.existing << " known " << c.known << " open " << c.memoOpen);
        EXPECT_EQ(r.recentCallers, c.recent);
        EXPECT_EQ(r.history, c.history);
        EXPECT_EQ(r.memoToggle, c.toggle);
        EXPECT_EQ(r.privateNote, c.memo);
    }
}

// Which place rows show with the result region open or closed: the region always sits
// right under the slot being searched.
TEST(CallViewRowsTest, PlaceRowsFollowTheResultRegion)
{
    struct Case
    {
        bool open;
        int target, viaCount;
        bool viaBlock, via1, via2, via3, dest, plus, del;
    };
    // Target 0 is the start, 1 to 3 are the vias and 4 is the destination. While the region is
    // open, everything below the searched slot is hidden: with target 2 and three vias, via 1 and
    // via 2 stay while via 3 and the destination go. The add and delete buttons need a closed
    // region, and also fewer than three vias to add or at least one to delete. In the last row the
    // block is on although no via row is.
    const Case cases[] = {
        {false, 0, 0, false, false, false, false, true, true, false},
        {false, 0, 2, true, true, true, false, true, true, true},
        {false, 0, 3, true, true, true, true, true, false, true},
        {true, 0, 2, false, false, false, false, false, false, false},
        {true, 1, 2, true, true, false, false, false, false, false},
        {true, 2, 3, true, true, true, false, false, false, false},
        {true, 3, 3, true, true, true, true, false, false, false},
        {true, 4, 2, true, true, true, false, true, false, false},
        {true, 4, 0, true, false, false, false, true, false, false},
    };
    for (const Case &c : cases) {
        CallViewSituation s = newCall();
        s.searchPanelVisible = c.open;
        s.searchTarget = c.target;
        s.viaCount = c.viaCount;
        const CallViewRows r = callViewRows(s);
        SCOPED_TRACE(::testing::Message() << "open " << c.open << " target " << c.target << " vias " << c.viaCount);
        EXPECT_EQ(r.results, c.open);
        EXPECT_EQ(r.viaBlock, c.viaBlock);
        // A via row shows only inside its block.
        EXPECT_EQ(r.viaBlock && r.via[0], c.via1);
        EXPECT_EQ(r.viaBlock && r.via[1], c.via2);
        EXPECT_EQ(r.viaBlock && r.via[2], c.via3);
        EXPECT_EQ(r.dest, c.dest);
        EXPECT_EQ(r.viaPlus, c.plus);
        EXPECT_EQ(r.viaDelete, c.del);
    }
}

TEST(CallViewRowsTest, PayButtonAndPaidLock)
{
    struct Case
    {
        bool paid, keepsPaidCard;
        std::int64_t card;
        int idpaymentresult;
        bool pay;
    };
    // Paying is offered only when all four conditions hold: not paid, no paid card being kept, a
    // card amount above 0 and no payment id yet. Rows two to four each break one of them. In the
    // fourth the id 9 alone blocks the button even though the call is not marked paid, which
    // prevents a second charge.
    const Case cases[] = {
        {false, false, 10000, 0, true},  {false, false, 0, 0, false},   {false, true, 10000, 0, false},
        {false, false, 10000, 9, false}, {true, false, 10000, 9, false},
    };
    for (const Case &c : cases) {
        CallViewSituation s = newCall();
        s.paid = c.paid;
        s.keepsPaidCard = c.keepsPaidCard;
        s.card = c.card;
        s.idpaymentresult = c.idpaymentresult;
        const CallViewRows r = callViewRows(s);
        SCOPED_TRACE(::testing::Message() << "paid " << c.paid << " card " << c.card << " id " << c.idpaymentresult);
        EXPECT_EQ(r.pay, c.pay);
        EXPECT_EQ(r.locked, c.paid);
        EXPECT_EQ(r.paidNote, c.paid);
    }
    // Paid rows stay visible: only the input locks.
    CallViewSituation paid = newCall();
    paid.paid = true;
    const CallViewRows r = callViewRows(paid);
    EXPECT_TRUE(r.callType);
    EXPECT_TRUE(r.registerButtons);
}

TEST(CallViewKeysTest, EnterEndsEditingOnlyInTheTotalAndBranchSearch)
{
    // All seven kinds are listed, each with its action. A multi-line field must keep Enter for its
    // own line break, so it cannot share the rule of the single-line fields.
    const std::pair<FieldKind, EnterAction> cases[] = {
        {FieldKind::line, EnterAction::nextField},        {FieldKind::phone, EnterAction::nextField},
        {FieldKind::amount, EnterAction::nextField},      {FieldKind::placeSearch, EnterAction::nextField},
        {FieldKind::total, EnterAction::endEditing},      {FieldKind::branchSearch, EnterAction::endEditing},
        {FieldKind::multiLine, EnterAction::newLine},
    };
    for (const auto &[kind, action] : cases)
        EXPECT_EQ(enterAction(kind), action) << int(kind);
}

// Digit-only fields keep the separators they display, so a shown value stays editable.
TEST(CallViewKeysTest, DigitFieldsTakeTheirOwnSeparatorAndKeepPastedDigits)
{
    // The check accepts digits and the one separator passed in, so a comma is refused in a phone
    // field and a dot in either. Empty text must pass, or a field could not be cleared.
    EXPECT_TRUE(acceptsDigitText(QStringLiteral("010-1234-5678"), u'-'));
    EXPECT_TRUE(acceptsDigitText(QStringLiteral("25,000"), u','));
    EXPECT_TRUE(acceptsDigitText(QString(), u','));
    EXPECT_FALSE(acceptsDigitText(QStringLiteral("25,000"), u'-'));
    EXPECT_FALSE(acceptsDigitText(QStringLiteral("010-12a4"), u'-'));
    EXPECT_FALSE(acceptsDigitText(QStringLiteral("1.5"), u','));

    struct Kept
    {
        const char *text;
        char separator;
        // Foreign punctuation and spaces are dropped, while the field's own separator stays where
        // it was: (02)123-4567 loses its brackets but keeps its dash. A letter rejects the whole
        // text. Dropping letters too would turn 2만5천, which is 25,000, into 25.
        std::optional<const char *> kept;
    } table[] = {
        {"010-1234-5678", '-', "010-1234-5678"},
        {"010 1234 5678", '-', "01012345678"},
        {"(02)123-4567", '-', "02123-4567"},
        {"010.1234.5678", '-', "01012345678"},
        {"25,000", ',', "25,000"},
        {"25 000", ',', "25000"},
        {"010-12a4", '-', std::nullopt},
        {"2만5천", ',', std::nullopt},
    };
    for (const Kept &k : table) {
        const auto kept = digitTextKept(QString::fromUtf8(k.text), QChar(k.separator));
        // Comparing the two has_value results with an ASSERT means that the expected text exists
        // whenever the result does, so both can be dereferenced below.
        ASSERT_EQ(kept.has_value(), k.kept.has_value()) << k.text;
        if (kept) {
            EXPECT_EQ(*kept, QString::fromUtf8(*k.kept)) << k.text;
        }
    }
    // The cursor must move back by the characters removed before it. Two spaces go, so 13 becomes
    // 11, the end of the shortened text. Left at 13 it would point past the end.
    int cursor = 13; // after a pasted "010 1234 5678"
    EXPECT_EQ(digitTextKept(QStringLiteral("010 1234 5678"), u'-', &cursor), QStringLiteral("01012345678"));
    EXPECT_EQ(cursor, 11);
}

TEST(CallViewKeysTest, PhoneEnterLooksUpOtherLengthsWithoutDashes)
{
    const KnownCustomer known{41, QStringLiteral("01234")};
    struct Case
    {
        const char *text;
        std::optional<KnownCustomer> customer;
        std::optional<QString> lookup;
    };
    // Dashes and spaces are stripped before the length is judged, so 012-34 counts as five digits:
    // enough for a lookup, while three are not. The lookup is skipped when the same number already
    // belongs to a known customer. An id of 0 does not count as known, so the last row looks the
    // number up again although the digits match.
    const Case cases[] = {
        {"123", std::nullopt, std::nullopt},
        {"12345", std::nullopt, QStringLiteral("12345")},
        {" 0123-4567 ", std::nullopt, QStringLiteral("01234567")},
        // Eleven digits are the focus rule's, with or without their dashes.
        {"01012345678", std::nullopt, std::nullopt},
        {"010-1234-5678", std::nullopt, std::nullopt},
        {"012-34", known, std::nullopt},
        {"012-34", KnownCustomer{0, QStringLiteral("01234")}, QStringLiteral("01234")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(phoneEnterLookup(QString::fromUtf8(c.text), c.customer), c.lookup) << c.text;
}

TEST(CallViewKeysTest, PhoneFocusLostFormatsAndLooksUpElevenDigitsOnce)
{
    // Eleven digits without a known customer cause three things at once: the dashes are put in,
    // the mileage is reset and a lookup of the bare digits is asked for. The lookup text carries
    // no dashes, unlike the shown one.
    const PhoneFocusLost eleven = phoneFocusLost(QStringLiteral("01012345678"), std::nullopt);
    EXPECT_EQ(eleven.shown, QStringLiteral("010-1234-5678"));
    EXPECT_TRUE(eleven.resetMileage);
    EXPECT_EQ(eleven.lookup, QStringLiteral("01012345678"));

    // Leaving again, unchanged, while that customer is known.
    const PhoneFocusLost again = phoneFocusLost(eleven.shown, KnownCustomer{41, QStringLiteral("01012345678")});
    EXPECT_EQ(again.shown, eleven.shown);
    EXPECT_FALSE(again.lookup);
    EXPECT_FALSE(again.resetMileage);

    // Five digits are left to the Enter rule, so leaving the field neither looks them up nor
    // touches the mileage.
    const PhoneFocusLost five = phoneFocusLost(QStringLiteral("12345"), std::nullopt);
    EXPECT_FALSE(five.lookup);
    EXPECT_FALSE(five.resetMileage);

    // A lone dash between spaces holds no digits and counts as a cleared field. The mileage is
    // reset because there is no customer left for it to belong to, but there is nothing to look
    // up.
    const PhoneFocusLost empty = phoneFocusLost(QStringLiteral(" - "), std::nullopt);
    EXPECT_TRUE(empty.shown.isEmpty());
    EXPECT_TRUE(empty.resetMileage);
    EXPECT_FALSE(empty.lookup);
}

TEST(CallViewTextsTest, ComposedTexts)
{
    EXPECT_EQ(memoToggleText(true), QStringLiteral("고객메모 감추기"));
    EXPECT_EQ(memoToggleText(false), QStringLiteral("고객메모 보기"));

    EXPECT_EQ(differenceBadge(0).text, QStringLiteral("OK"));
    EXPECT_EQ(differenceBadge(0).tone, BadgeTone::even);
    // A positive difference means money is still missing and a negative one means too much was
    // entered. The plus sign is written out, so the two can be told apart without the colour.
    EXPECT_EQ(differenceBadge(17700).text, QStringLiteral("+17,700"));
    EXPECT_EQ(differenceBadge(17700).tone, BadgeTone::missing);
    EXPECT_EQ(differenceBadge(-10000).text, QStringLiteral("-10,000"));
    EXPECT_EQ(differenceBadge(-10000).tone, BadgeTone::over);

    // The first argument is the call type, the second the state to register. Type 0 appears as
    // 대리운전 here, longer than its label 대리 in the call type table, so the label cannot simply be
    // reused.
    EXPECT_EQ(registerButtonText(0, 1), QStringLiteral("대리운전 접수"));
    EXPECT_EQ(registerButtonText(1, 8), QStringLiteral("탁송 대기"));
    EXPECT_EQ(registerButtonText(3, 7), QStringLiteral("꽃배달 문의"));

    EXPECT_EQ(earlierPaymentText(33000), QStringLiteral("카/페 33,000원 결제됨. [카/페요금변경>수정]일때 자동취소"));
    EXPECT_EQ(paidText(30000, 3000), QStringLiteral("카/페 30,000원 (VAT 3,000) 결제 완료. 적요만 변경가능."));

    // The second argument is the limit and it is inclusive: 50,000 already gets the taller box,
    // 49,999 does not.
    EXPECT_EQ(paymentBoxHeight(49999, 50000), 620);
    EXPECT_EQ(paymentBoxHeight(50000, 50000), 740);
}

} // namespace
} // namespace tavlin::call_editor
