/*
 * Checks the bookkeeping of the call tabs: which id and title a new tab gets, which calls count as
 * open, when a tab may close, and what a save sets off. All kinds of tab draw on one counter, so
 * ids follow the order of opening. Closing depends on state kept outside the tabs, namely card
 * payments held by editors and registrations whose outcome is unknown, so the tests set that up
 * first and clear it again. A save closes its tab and reports through signals whether to search or
 * to read a call again.
 */
#include <gtest/gtest.h>

#include "core/home/data_home.h"
#include "core/desk/held_payments.h"
#include "core/board/dr_call_tabs.h"
#include "core/desk/unknown_registrations.h"

namespace tavlin {
namespace {

std::shared_ptr<const DrCall> call(int iddrcall, const std::string &cid = "01012345678")
{
    auto c = std::make_shared<DrCall>();
    c->iddrcall = iddrcall;
    c->cid = cid;
    return c;
}

// Takes any JSON value, so the number can be passed as text or as an integer; both have to give a
// title.
json::JsonOut importData(json::JsonOut cid)
{
    json::JsonOut data;
    data["cid"] = std::move(cid);
    return data;
}

class DrCallTabsTest : public ::testing::Test
{
protected:
    // The holds are shared by the whole program, and one left by an editor would make the next
    // test's closes be refused.
    void TearDown() override { DataHome::pendingCardPayments.reset(); }
    DrCallTabs tabs;
};

TEST_F(DrCallTabsTest, EveryKindTakesTheNextIdAndItsTitle)
{
    // The cases run in order on the same tabs and each expected id counts on those before it: the
    // second new tab is titled with 3, because the modify tab took 2. A call with id 0 is titled
    // as a re-registration and is not entered as open.
    struct Case
    {
        std::function<int(DrCallTabs &)> open;
        int id;
        const char *title;
        bool inOpenCallMap;
    } cases[] = {
        {[](DrCallTabs &t) { return t.onRegisterSelect(); }, 1, "신규1", false},
        {[](DrCallTabs &t) { return t.addCallView(false, call(501)); }, 2, "수정010-1234-5678", true},
        {[](DrCallTabs &t) { return t.onRegisterSelect(); }, 3, "신규3", false},
        {[](DrCallTabs &t) { return t.addCallView(false, call(0)); }, 4, "재접수010-1234-5678", false},
        {[](DrCallTabs &t) {
             // Ten digits are grouped 3-3-4 here, giving 021-234-5678.
             CallCustomer c;
             c.idbranch = 11;
             c.telno = "0212345678";
             return t.onCallCustomerSelected(c);
         },
         5, "전화021-234-5678", false},
        {[](DrCallTabs &t) { return t.addCallView(false, nullptr, importData("01098765432")); }, 6,
         "인입010-9876-5432", false},
        // A number as "cid" titles with its decimal text, formatted when 8, 10 or 11 long.
        {[](DrCallTabs &t) { return t.addCallView(false, nullptr, importData(15881234)); }, 7, "인입1588-1234",
         false},
        {[](DrCallTabs &t) { return t.addCallView(false, nullptr, importData(12345)); }, 8, "인입12345", false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.open(tabs), c.id) << c.title;
        EXPECT_EQ(tabs.callTabs().back().id, c.id);
        EXPECT_EQ(tabs.callTabs().back().title, QString::fromUtf8(c.title));
    }
    // Eight tabs are open, but just call 501 has an id of its own to be entered under.
    EXPECT_EQ(tabs.openCallMap().size(), 1u);
    EXPECT_TRUE(tabs.isOpen(501));
}

TEST_F(DrCallTabsTest, ClosingFreesTheCallAndIsRefusedWhileAnEditorHoldsACardPayment)
{
    using Close = DrCallTabs::Close;
    const int fresh = tabs.onRegisterSelect();
    const int modify = tabs.addCallView(false, call(501));
    tabs.addCallView(false, call(501)); // a second tab of the same call replaces the entry
    HeldPayments::editorWorksOn(2);
    DataHome::holdCardPayment(2, {12, {}, {}, 0});
    // A payment no editor holds (one a restart brought back) keeps no tab open.
    DataHome::holdCardPayment(3, {13, {}, {}, 0});
    // An editor's hold refuses the close of both tabs tried, whichever of them is asked for, and
    // leaves all three in place.
    EXPECT_EQ(tabs.closeRequested(fresh), Close::refused);
    EXPECT_EQ(tabs.closeRequested(modify), Close::refused);
    EXPECT_EQ(tabs.callTabs().size(), 3u);
    DataHome::releaseCardPayment(2);
    // The tab's editor (its mark 7) sent a registration left unknown: the close asks first.
    UnknownRegistration left;
    left.sent.cid = "01012345678";
    left.keptBy = 7;
    const quint64 key = UnknownRegistrations::keep(left);
    // The mark passed in equals keptBy, so the answer is ask and the tab stays until the desk
    // decides. With mark 8 the same tab closes at once.
    EXPECT_EQ(tabs.closeRequested(fresh, 7), Close::ask);
    EXPECT_EQ(tabs.callTabs().size(), 3u);
    EXPECT_EQ(tabs.closeRequested(fresh, 8), Close::closed) << "another editor's is not this tab's";
    // Once the unknown registration is ended, mark 7 no longer holds anything back and the modify
    // tab closes.
    UnknownRegistrations::end(key);
    EXPECT_EQ(tabs.closeRequested(modify, 7), Close::closed);
    EXPECT_FALSE(tabs.isOpen(501));
    // An id without a tab is ignored. The tab left over is the second one opened for 501.
    tabs.removeCallView(99);
    EXPECT_EQ(tabs.callTabs().size(), 1u);
    // The counter does not go down when tabs close, so an id is not given out twice.
    EXPECT_EQ(tabs.tabCounter(), 3);
}

TEST_F(DrCallTabsTest, ASaveClosesItsTabAndSearchesOnlyWithoutAutoRefresh)
{
    int searches = 0;
    std::vector<int> refetched;
    QObject::connect(&tabs, &DrCallTabs::searchDue, [&] { ++searches; });
    QObject::connect(&tabs, &DrCallTabs::refetchDue, [&](int id) { refetched.push_back(id); });

    const int a = tabs.onRegisterSelect();
    // The last argument says whether auto refresh is on. With it on, the next refresh will bring
    // the new call, so no search is asked for; with false, below, one search is.
    tabs.onCallRegister(a, call(700), true);
    EXPECT_EQ(searches, 0);
    EXPECT_TRUE(refetched.empty());
    const int b = tabs.onRegisterSelect();
    tabs.onCallRegister(b, call(701), false);
    EXPECT_EQ(searches, 1);

    const auto shown = call(501);
    const int m = tabs.addCallView(false, shown);
    auto saved = std::make_shared<DrCall>(*shown);
    // A changed call is read again by its id even with auto refresh on, while the search count
    // stays at the 1 from before. The two registrations above asked for no such read.
    tabs.onCallModify(m, saved, true);
    EXPECT_TRUE(tabs.callTabs().empty());
    EXPECT_FALSE(tabs.isOpen(501));
    EXPECT_EQ(refetched, std::vector<int>{501});
    EXPECT_EQ(searches, 1);
}

} // namespace
} // namespace tavlin
