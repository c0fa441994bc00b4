// The staff screen as drawn, on a real navigator, over the demo office.
#include "app/app_navigator.h"
#include "app/kit/branch_picker_widget.h"
#include "app/screen_base/alert_dialog.h"
#include "screen_base/demo_office_fixture.h"
#include "dialog_helpers.h"
#include "qt_key_helpers.h"
#include "row_button_clicks.h"
#include "core/kit/list_roles.h"
#include "scenes/staff/man_staff_parts.h"
#include "scenes/staff/scene_man_staff.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>

namespace tavlin {
namespace {

// The navigator calls this for whatever route is pushed and it ignores the name, so even "/" would
// build a staff scene here.
std::unique_ptr<MyScene> makeStaffScene(const QString &, const SceneArguments &)
{
    return std::make_unique<ManStaffScene>(SceneId::manStaff);
}

// Each test starts signed in, on a shown staff screen with its three cards already listed.
class ManStaffSceneTest : public DemoOfficeFixture
{
protected:
    void SetUp() override
    {
        DemoOfficeFixture::SetUp();
        signIn();
        m_staffNav.resize(1024, 480);
        m_staffNav.show();
        // The cast is unchecked and holds only because makeStaffScene builds nothing but
        // ManStaffScene.
        m_staff = static_cast<ManStaffSceneState *>(m_staffNav.pushNamed(QStringLiteral("/ManStaff")));
        // The cards arrive after the push, so they are waited for; the tests then use rows 0 to 2
        // directly. A failed assertion here keeps the test body from running.
        ASSERT_TRUE(testing::waitFor([&] { return m_staff->list()->model()->rowCount() == 3; }));
    }

    QModelIndex card(int row) const { return m_staff->list()->model()->index(row, 0); }
    bool selected(int row) const { return card(row).data(SelectedRowRole).toBool(); }
    // Sends the key press straight to the widget, so it works whether or not the window is active.
    static void enter(QWidget *w)
    {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, {});
        QApplication::sendEvent(w, &key);
    }

    // Declared before the navigator, which takes it in its initializer, so it is built first and
    // destroyed last.
    RouteObserver m_observer;
    AppNavigator m_staffNav{&makeStaffScene, m_observer};
    ManStaffSceneState *m_staff = nullptr;
};

TEST_F(ManStaffSceneTest, OpensOnTheFirstBranchWithTheFocusInTheBranchSearch)
{
    // focusWidget() names the child that last asked for the focus, so this check does not need an
    // active window.
    EXPECT_EQ(m_staff->focusWidget(), m_staff->picker()->search());
    EXPECT_EQ(m_staff->picker()->field()->text(), QStringLiteral("타블린 본사 (021-588-0000) ▼"));
    EXPECT_EQ(card(0).data().toString(), QStringLiteral("데모관리자 ( demo )"));
    EXPECT_FALSE(m_staff->addPanel()->isVisible());
    EXPECT_FALSE(m_staff->editPanel()->isVisible());
}

TEST_F(ManStaffSceneTest, ChangeFillsTheEditPanelAndTappingAnotherCardClosesIt)
{
    ASSERT_TRUE(testing::clickRowButton(m_staff->list(), 1, StaffCards::change));
    StaffPanel *edit = m_staff->editPanel();
    ASSERT_TRUE(edit->isVisible());
    EXPECT_EQ(edit->field(StaffField::loginId)->text(), QStringLiteral("hqcall1"));
    // The login id is shown but cannot be typed over; the focus goes to the name instead.
    EXPECT_TRUE(edit->field(StaffField::loginId)->isReadOnly());
    EXPECT_EQ(edit->field(StaffField::name)->text(), QStringLiteral("정다은"));
    EXPECT_EQ(edit->field(StaffField::telno)->text(), QStringLiteral("010-9000-0005"));
    EXPECT_TRUE(edit->grantButton(StaffRightSlot::call)->isChecked());
    EXPECT_FALSE(edit->grantButton(StaffRightSlot::staff)->isChecked());
    EXPECT_EQ(m_staff->focusWidget(), edit->field(StaffField::name));
    EXPECT_TRUE(selected(1));
    EXPECT_EQ(m_staff->list()->currentIndex().row(), 1) << "Tab walks the chosen card's buttons";

    // A click on the card itself, not on one of its buttons, closes the panel and moves the choice
    // from row 1 to row 2.
    ASSERT_TRUE(testing::clickRow(m_staff->list(), 2));
    EXPECT_FALSE(edit->isVisible());
    EXPECT_TRUE(selected(2));
    EXPECT_FALSE(selected(1));

    // "삭제" is the button's alone: the card it sits on is not chosen by the click.
    ASSERT_TRUE(testing::clickRowButton(m_staff->list(), 0, StaffCards::remove));
    AlertDialog *question = testing::waitForQuestion(m_staffNav);
    ASSERT_TRUE(question);
    question->declineButton()->click();
    question->deleteLater();
    EXPECT_EQ(m_staff->list()->model()->rowCount(), 3);
    EXPECT_TRUE(selected(2));
    EXPECT_FALSE(selected(0));
}

// The cards stand side by side and wrap; each is wide enough for its buttons and every tag,
// and its buttons lie inside it.
TEST_F(ManStaffSceneTest, CardsWrapAndHoldTheirButtons)
{
    // The rectangles below are read once, without waiting, so the layout has to be finished first.
    testing::settle(50);
    QListView *list = m_staff->list();
    const QRect first = m_staff->cards()->cardRect(0);
    const QRect second = m_staff->cards()->cardRect(1);
    EXPECT_EQ(first.top(), second.top()) << "side by side";
    // QRect::right() is left + width - 1: a card at 0 that is 200 wide ends at 199, so a neighbour
    // starting at 200 passes.
    EXPECT_GT(second.left(), first.right());
    EXPECT_EQ(first.size(), second.size());
    RowButtons *buttons = RowButtons::of(list);
    ASSERT_TRUE(buttons);
    for (int row = 0; row < 3; ++row)
        for (int which : {StaffCards::change, StaffCards::remove})
            EXPECT_TRUE(m_staff->cards()->cardRect(row).contains(buttons->buttonRect(row, which))) << row;

    // Narrower than two cards: one under the other.
    m_staffNav.resize(first.width() + 60, 480);
    // Both rectangles are read again on every try, because the cards move only after the resize
    // has been laid out.
    EXPECT_TRUE(testing::waitFor([&] { return m_staff->cards()->cardRect(1).top() > m_staff->cards()->cardRect(0).bottom(); }));
}

TEST_F(ManStaffSceneTest, EnterWalksTheAddPanelInItsOrder)
{
    m_staff->addButton()->click();
    StaffPanel *add = m_staff->addPanel();
    ASSERT_TRUE(add->isVisible());
    EXPECT_FALSE(m_staff->addButton()->isVisible());
    const StaffField road[] = {StaffField::loginId, StaffField::name, StaffField::telno, StaffField::pwd,
                               StaffField::pwdConfirm};
    // The focus is checked before each Enter, so the first round also proves that the panel opens
    // on the login id. A wrong hop stops the walk at its index instead of sending keys to the
    // wrong field.
    for (size_t i = 0; i < std::size(road); ++i) {
        ASSERT_EQ(m_staff->focusWidget(), add->field(road[i])) << i;
        enter(add->field(road[i]));
    }
    // Then the four rights, each on its "없음" choice.
    EXPECT_EQ(m_staff->focusWidget()->parentWidget(), add->grantButton(StaffRightSlot::staff)->parentWidget());
}

// Shift+Tab from the confirm button enters the last right on its checked "없음" (never on
// "있음" unchosen), and the arrow chooses "있음".
TEST_F(ManStaffSceneTest, ShiftTabEntersARightOnItsCheckedChoiceAndTheArrowsChoose)
{
    // In an inactive window setFocus takes effect only on activation, so the window is activated
    // before keys are sent.
    QApplication::setActiveWindow(&m_staffNav);
    ASSERT_TRUE(testing::waitFor([&] { return m_staffNav.isActiveWindow(); }));
    m_staff->addButton()->click();
    StaffPanel *add = m_staff->addPanel();
    QRadioButton *grant = add->grantButton(StaffRightSlot::stat);
    // If "있음" were already checked, the checked button below would be this very one and the test
    // would prove nothing.
    ASSERT_FALSE(grant->isChecked());
    add->confirmButton()->setFocus(Qt::TabFocusReason);
    testing::pressKey(add->confirmButton(), Qt::Key_Backtab);
    EXPECT_EQ(m_staffNav.focusWidget(), grant->group()->checkedButton());
    testing::pressKey(m_staffNav.focusWidget(), Qt::Key_Right);
    EXPECT_TRUE(hasRight(add->form().rights, StaffRightSlot::stat));
    EXPECT_EQ(m_staffNav.focusWidget(), grant);
    // One Tab leaves the whole right, without a stop at its other choice.
    testing::pressKey(grant, Qt::Key_Tab);
    EXPECT_EQ(m_staffNav.focusWidget(), add->confirmButton());
}

TEST_F(ManStaffSceneTest, DroppingOnesOwnStaffRightLeavesTheScreenForHome)
{
    // Row 0 has to be the signed-in member's own card, or the second question would not come.
    ASSERT_EQ(card(0).data().toString(), QStringLiteral("데모관리자 ( demo )"));
    ASSERT_TRUE(testing::clickRowButton(m_staff->list(), 0, StaffCards::change));
    StaffPanel *edit = m_staff->editPanel();
    // A copy of the whole form is changed in one flag and filled back, so the other fields are
    // submitted as they were.
    StaffForm form = edit->form();
    ASSERT_TRUE(form.rights.manStaff);
    form.rights.manStaff = false;
    edit->fill(form);
    edit->confirmButton()->click();
    // The change question, then the one about one's own right.
    for (int asked = 0; asked < 2; ++asked) {
        AlertDialog *question = testing::waitForQuestion(m_staffNav);
        ASSERT_TRUE(question) << asked;
        question->confirmButton()->click();
        question->deleteLater();
    }
    // The route name is checked rather than the screen's type, since this navigator's factory
    // builds a staff scene for "/" too.
    ASSERT_TRUE(testing::waitFor([&] { return m_staffNav.routeNameAt(0) == QLatin1String("/"); }));
    EXPECT_EQ(m_staffNav.depth(), 1);
    // The signed-in record in memory loses the right as well, without a new sign-in.
    EXPECT_FALSE(DataHome::signedInStaff->manStaff);
}

} // namespace
} // namespace tavlin
