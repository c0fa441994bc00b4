// The branch settings screen by keyboard, on a real navigator over the demo office.
#include "app/app_navigator.h"
#include "app/keyboard_habits.h"
#include "qt_key_helpers.h"
#include "scenes/branch_conf/scene_man_branch_conf.h"
#include "screen_base/demo_office_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QToolButton>

namespace tavlin {
namespace {

using testing::pressKey;

// The navigator calls this for each pushed name. Name and arguments are ignored, so whatever is
// pushed on this navigator becomes the branch settings screen.
std::unique_ptr<MyScene> makeBranchConfScene(const QString &, const SceneArguments &)
{
    return std::make_unique<ManBranchConfScene>(SceneId::manBranchConf);
}

class ManBranchConfSceneTest : public DemoOfficeFixture
{
protected:
    void SetUp() override
    {
        DemoOfficeFixture::SetUp();
        signIn();
        installKeyboardHabits(*qApp);
        m_confNav.resize(1024, 480);
        m_confNav.show();
        // Focus only settles in the active window, so the activation is awaited before the scene
        // is pushed and any key is sent.
        QApplication::setActiveWindow(&m_confNav);
        ASSERT_TRUE(testing::waitFor([&] { return m_confNav.isActiveWindow(); }));
        // The unchecked cast holds only because makeBranchConfScene builds no other scene.
        m_conf = static_cast<ManBranchConfSceneState *>(m_confNav.pushNamed(QStringLiteral("/ManBranchConf")));
        ManBranchConfController *c = m_conf->controller();
        // 강남점, a grade-1 branch: every section, the function limits too.
        for (const auto &b : c->branches())
            if (b->idbranch == 11)
                c->selectTarget(b);
        // Waits until none of the four kinds is notLoaded any more; the toggles counted in the
        // test depend on what these loads show.
        ASSERT_TRUE(testing::waitFor([&] {
            for (ConfKind kind : {ConfKind::fee, ConfKind::payment, ConfKind::mileage, ConfKind::message})
                if (c->shown(kind) == ConfShown::notLoaded)
                    return false;
            return true;
        }));
        ASSERT_TRUE(c->functionLimitsShown());
        ASSERT_TRUE(testing::waitForKeyboard(&m_confNav)) << "the loads' wait dialog hands the keyboard back";
    }

    QWidget *focus() const { return m_confNav.focusWidget(); }

    // Declared before the navigator that is constructed with it, so it also outlives it on
    // destruction.
    RouteObserver m_observer;
    AppNavigator m_confNav{&makeBranchConfScene, m_observer};
    ManBranchConfSceneState *m_conf = nullptr;
};

// Enter on a section's toggle opens it; Tab then walks its fields before the next section's
// toggle, and Shift+Tab walks them back to the toggle. Section by section, down the screen.
TEST_F(ManBranchConfSceneTest, TabRunsFromAToggleThroughItsOpenSectionToTheNextToggle)
{
    QList<QToolButton *> toggles;
    // Hidden toggles are left out because Tab cannot reach them. The remaining order is that of
    // findChildren, and the walk below expects it to match the tab order.
    for (QToolButton *t : m_conf->findChildren<QToolButton *>(QStringLiteral("manBranchConfToggle")))
        if (t->isVisible())
            toggles << t;
    ASSERT_EQ(toggles.size(), 11) << "function limits, mileage, messages, four fees, four payments";
    for (qsizetype i = 0; i < toggles.size(); ++i) {
        QToolButton *toggle = toggles[i];
        QWidget *section = toggle->parentWidget();
        SCOPED_TRACE(i);
        toggle->setFocus(Qt::TabFocusReason);
        // The tooltip 감추기 (hide) marks a section that is already open; Enter would close it, so
        // the key is sent only to closed ones.
        if (toggle->toolTip() != QStringLiteral("감추기"))
            pressKey(toggle, Qt::Key_Return);
        ASSERT_EQ(toggle->toolTip(), QStringLiteral("감추기")) << "Enter opened the section";

        std::vector<QWidget *> walked;
        pressKey(toggle, Qt::Key_Tab);
        // The walk ends when focus leaves the section, returns to the toggle or is lost. The cap
        // of 80 fields keeps a focus cycle inside a section from looping forever.
        while (focus() && focus() != toggle && section->isAncestorOf(focus()) && walked.size() < 80) {
            walked.push_back(focus());
            pressKey(focus(), Qt::Key_Tab);
        }
        EXPECT_GE(walked.size(), 3u) << "Tab from the toggle walks the open section";
        if (i + 1 < toggles.size()) {
            EXPECT_EQ(focus(), toggles[i + 1]) << "then reaches the next toggle";
        }
        // Focus now stands one stop past the last field, so the first Shift+Tab must land on the
        // last field walked, and one press more than the number of fields reaches the toggle.
        for (auto it = walked.rbegin(); it != walked.rend(); ++it) {
            pressKey(focus(), Qt::Key_Backtab);
            EXPECT_EQ(focus(), *it);
        }
        pressKey(focus(), Qt::Key_Backtab);
        EXPECT_EQ(focus(), toggle);
    }
}

} // namespace
} // namespace tavlin
