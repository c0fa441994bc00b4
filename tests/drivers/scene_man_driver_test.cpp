// The driver screen as drawn, on a real navigator, over the demo office.
#include "app/app_navigator.h"
#include "app/kit/branch_picker_widget.h"
#include "screen_base/demo_office_fixture.h"
#include "common/public.h"
#include "scenes/drivers/man_driver_parts.h"
#include "scenes/drivers/scene_man_driver.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace tavlin {
namespace {

// Opens the driver screen through a real navigator signed in to the demo office and checks what a
// user would see. The factory hands the navigator a driver scene for any route name, and the
// fixture keeps the pushed scene's state so that tests can reach its widgets, controller and
// model. Commands go in through buttons, key events and table signals, and the results are read
// back from panel visibility, focus, row highlight and the model's selected id. Sign-in has to
// come before the push, and no test may act before the first list has loaded.
std::unique_ptr<MyScene> makeDriverScene(const QString &, const SceneArguments &)
{
    return std::make_unique<ManDriverScene>(SceneId::manDriver);
}

class ManDriverSceneTest : public DemoOfficeFixture
{
protected:
    void SetUp() override
    {
        DemoOfficeFixture::SetUp();
        signIn();
        m_driverNav.resize(1024, 480);
        m_driverNav.show();
        // The cast is unchecked. It holds because makeDriverScene builds a ManDriverScene whatever
        // name is pushed.
        m_drivers = static_cast<ManDriverSceneState *>(m_driverNav.pushNamed(QStringLiteral("/ManDriver")));
        // The first list (the head office's) is in.
        testing::settle(200);
        ASSERT_TRUE(testing::waitFor([&] { return m_drivers->progressHeld() == 0; }));
    }

    // 강남점, whose drivers the demo office has most of.
    void showGangnam()
    {
        ManDriverController &c = m_drivers->controller();
        for (const auto &b : c.picker().items())
            if (b->idbranch == 11)
                c.picker().select(b);
        // Changing the branch reloads the list later, so the wait asks for row 3 and its buttons.
        // After it, rows 0 to 3 can be used without a null check.
        ASSERT_TRUE(testing::waitFor([&] { return c.model().rowCount() > 3 && m_drivers->rowButtons(3); }));
    }
    bool rowShownSelected(int row) const { return m_drivers->table()->selectionModel()->isRowSelected(row); }
    static void enter(QWidget *w)
    {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, {});
        // sendEvent delivers the key before it returns, so a caller can check the focus on its
        // next line without waiting.
        QApplication::sendEvent(w, &key);
    }

    RouteObserver m_observer;
    // Built from m_observer, which must therefore stay declared above it: members are constructed
    // in declaration order.
    AppNavigator m_driverNav{&makeDriverScene, m_observer};
    ManDriverSceneState *m_drivers = nullptr;
};

TEST_F(ManDriverSceneTest, OpensOnTheFirstBranchWithTheFocusInTheBranchSearchAndNoPanel)
{
    EXPECT_EQ(m_drivers->focusWidget(), m_drivers->picker()->search());
    EXPECT_EQ(m_drivers->picker()->field()->text(), QStringLiteral("타블린 본사 (021-588-0000) ▼"));
    EXPECT_FALSE(m_drivers->addPanel()->isVisible());
    EXPECT_FALSE(m_drivers->editPanel()->isVisible());
    EXPECT_TRUE(m_drivers->addButton()->isVisible());
}

TEST_F(ManDriverSceneTest, ChangeFillsTheEditPanelAndTappingAnotherRowClosesIt)
{
    showGangnam();
    const ManDriverModel &model = m_drivers->controller().model();
    // A copy, so the expected texts stay fixed whatever the model does after the click.
    const Driver2 second = model.rowAt(1);
    m_drivers->rowButtons(1)->changeButton()->click();
    DriverPanel *edit = m_drivers->editPanel();
    ASSERT_TRUE(edit->isVisible());
    EXPECT_EQ(edit->field(DriverField::name)->text(), QString::fromStdString(second.name));
    EXPECT_EQ(edit->field(DriverField::telno)->text(), formatPhoneNo(QString::fromStdString(second.telno)));
    EXPECT_EQ(edit->field(DriverField::insurNo)->text(), QString::fromStdString(second.insurNo));
    EXPECT_EQ(m_drivers->focusWidget(), edit->field(DriverField::name));
    EXPECT_TRUE(rowShownSelected(1));

    emit m_drivers->table()->clicked(model.index(2, ManDriverModel::Name));
    EXPECT_FALSE(edit->isVisible());
    EXPECT_TRUE(rowShownSelected(2));
    EXPECT_FALSE(rowShownSelected(1));
    // A second tap on row 2, in another column, takes the highlight off, while the model goes on
    // naming that driver as selected.
    emit m_drivers->table()->clicked(model.index(2, ManDriverModel::Telno));
    EXPECT_FALSE(rowShownSelected(2)); // the highlight only
    EXPECT_EQ(model.selectedId(), model.rowAt(2).iddriver);
}

TEST_F(ManDriverSceneTest, EnterWalksTheAddPanelInItsOrder)
{
    m_drivers->addButton()->click();
    DriverPanel *add = m_drivers->addPanel();
    ASSERT_TRUE(add->isVisible());
    EXPECT_FALSE(m_drivers->addButton()->isVisible());
    const DriverField road[] = {DriverField::name, DriverField::telno, DriverField::regcode,
                                DriverField::insurName, DriverField::insurNo};
    for (size_t i = 0; i < std::size(road); ++i) {
        ASSERT_EQ(m_drivers->focusWidget(), add->field(road[i])) << i;
        // Five fields need four Enter presses. On the last one the focus is checked but no key is
        // sent, so Enter in insurNo is not covered here.
        if (i + 1 < std::size(road))
            enter(add->field(road[i]));
    }
    add->cancelButton()->click();
    EXPECT_FALSE(add->isVisible());
    EXPECT_TRUE(m_drivers->addButton()->isVisible());
}

} // namespace
} // namespace tavlin
