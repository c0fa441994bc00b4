// The staff screen as drawn, on a real navigator, over the demo office.
#include "app/app_navigator.h"
#include "app/kit/branch_picker_widget.h"
#include "app/screen_base/alert_dialog.h"
#include "screen_base/demo_office_fixture.h"
#include "dialog_helpers.h"
#include "scenes/staff/man_staff_parts.h"
#include "scenes/staff/scene_man_staff.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>

namespace tavlin {
namespace {

std::unique_ptr<MyScene> makeStaffScene(const QString &, const SceneArguments &)
{
    return std::make_unique<ManStaffScene>(SceneId::manStaff);
}

class ManStaffSceneTest : public DemoOfficeFixture
{
protected:
    void SetUp() override
    {
        DemoOfficeFixture::SetUp();
        signIn();
        m_staffNav.resize(1024, 480);
        m_staffNav.show();
        m_staff = static_cast<ManStaffSceneState *>(m_staffNav.pushNamed(QStringLiteral("/ManStaff")));
        ASSERT_TRUE(testing::waitFor([&] { return m_staff->cards().size() == 3; }));
    }

    StaffCard *card(int at) const { return m_staff->cards().value(at); }
    static void press(QWidget *w)
    {
        QMouseEvent down(QEvent::MouseButtonPress, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)),
                         Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(w, &down);
    }
    static void enter(QWidget *w)
    {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, {});
        QApplication::sendEvent(w, &key);
    }

    RouteObserver m_observer;
    AppNavigator m_staffNav{&makeStaffScene, m_observer};
    ManStaffSceneState *m_staff = nullptr;
};

TEST_F(ManStaffSceneTest, OpensOnTheFirstBranchWithTheFocusInTheBranchSearch)
{
    EXPECT_EQ(m_staff->focusWidget(), m_staff->picker()->search());
    EXPECT_EQ(m_staff->picker()->field()->text(), QStringLiteral("타블린 본사 (021-588-0000) ▼"));
    EXPECT_EQ(card(0)->title()->text(), QStringLiteral("데모관리자 ( demo )"));
    EXPECT_FALSE(m_staff->addPanel()->isVisible());
    EXPECT_FALSE(m_staff->editPanel()->isVisible());
}

TEST_F(ManStaffSceneTest, ChangeFillsTheEditPanelAndTappingAnotherCardClosesIt)
{
    card(1)->changeButton()->click();
    StaffPanel *edit = m_staff->editPanel();
    ASSERT_TRUE(edit->isVisible());
    EXPECT_EQ(edit->field(StaffField::loginId)->text(), QStringLiteral("hqcall1"));
    EXPECT_TRUE(edit->field(StaffField::loginId)->isReadOnly());
    EXPECT_EQ(edit->field(StaffField::name)->text(), QStringLiteral("정다은"));
    EXPECT_EQ(edit->field(StaffField::telno)->text(), QStringLiteral("010-9000-0005"));
    EXPECT_TRUE(edit->grantButton(StaffRightSlot::call)->isChecked());
    EXPECT_FALSE(edit->grantButton(StaffRightSlot::staff)->isChecked());
    EXPECT_EQ(m_staff->focusWidget(), edit->field(StaffField::name));
    EXPECT_TRUE(card(1)->property("selected").toBool());

    press(card(2));
    EXPECT_FALSE(edit->isVisible());
    EXPECT_TRUE(card(2)->property("selected").toBool());
    EXPECT_FALSE(card(1)->property("selected").toBool());
}

TEST_F(ManStaffSceneTest, EnterWalksTheAddPanelInItsOrder)
{
    m_staff->addButton()->click();
    StaffPanel *add = m_staff->addPanel();
    ASSERT_TRUE(add->isVisible());
    EXPECT_FALSE(m_staff->addButton()->isVisible());
    const StaffField road[] = {StaffField::loginId, StaffField::name, StaffField::telno, StaffField::pwd,
                               StaffField::pwdConfirm};
    for (size_t i = 0; i < std::size(road); ++i) {
        ASSERT_EQ(m_staff->focusWidget(), add->field(road[i])) << i;
        enter(add->field(road[i]));
    }
    // Then the four rights, each on its "없음" choice.
    EXPECT_EQ(m_staff->focusWidget()->parentWidget(), add->grantButton(StaffRightSlot::staff)->parentWidget());
}

TEST_F(ManStaffSceneTest, DroppingOnesOwnStaffRightLeavesTheScreenForHome)
{
    ASSERT_EQ(card(0)->title()->text(), QStringLiteral("데모관리자 ( demo )"));
    card(0)->changeButton()->click();
    StaffPanel *edit = m_staff->editPanel();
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
    ASSERT_TRUE(testing::waitFor([&] { return m_staffNav.routeNameAt(0) == QLatin1String("/"); }));
    EXPECT_EQ(m_staffNav.depth(), 1);
    EXPECT_FALSE(DataHome::signedInStaff->manStaff);
}

} // namespace
} // namespace tavlin
