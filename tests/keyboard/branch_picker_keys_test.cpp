// The branch picker opens and moves like a combo box.
#include "app/kit/branch_picker_widget.h"
#include "qt_key_helpers.h"
#include "qt_test_helpers.h"
#include "test_branch.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <gtest/gtest.h>

namespace tavlin {
namespace {

using testing::branch;
using testing::pressKey;

// Drives a real branch picker widget through key presses and checks both the widget and the picker
// model behind it. Setup fills the model with four branches, shows the widget in an active window
// and focuses its field, so each test starts with id 1 selected. Keys go to the field or the
// search box, and the tests read the menu's current row for movement and the model's selected id
// for picks.
class BranchPickerKeysTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_picker.setBranches({branch(1, "Seoul HQ", "0212345678", 3), branch(2, "강남지사", "0299998888"),
                              branch(3, "강북지사", ""), branch(4, "Busan", "0511112222")});
        m_widget = new BranchPickerWidget(m_picker, &m_window);
        m_window.resize(800, 400);
        m_window.show();
        QApplication::setActiveWindow(&m_window);
        // Widgets get keyboard focus only in an active window, so this must hold before setFocus;
        // a failure here makes gtest skip the test body.
        ASSERT_TRUE(testing::waitFor([&] { return m_window.isActiveWindow(); }));
        m_widget->field()->setFocus(Qt::TabFocusReason);
    }
    QLineEdit *field() const { return m_widget->field(); }

    // Declared before m_window so that it is destroyed after it, and so outlives the widget that
    // works on it.
    BranchPicker m_picker;
    QWidget m_window;
    BranchPickerWidget *m_widget = nullptr;
};

TEST_F(BranchPickerKeysTest, EachComboKeyOpensTheMenuAtTheSelectedBranch)
{
    const struct
    {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
    } opens[] = {
        {"Alt+Down", Qt::Key_Down, Qt::AltModifier}, {"F4", Qt::Key_F4, {}},       {"Space", Qt::Key_Space, {}},
        {"Enter", Qt::Key_Return, {}},               {"Down", Qt::Key_Down, {}},
    };
    for (const auto &o : opens) {
        SCOPED_TRACE(o.name);
        // Each pass leaves the menu open, and F4 on an open menu would close it.
        m_widget->closeMenu();
        pressKey(field(), o.key, o.modifiers);
        ASSERT_TRUE(m_widget->isMenuOpen());
        EXPECT_EQ(m_widget->menu()->currentRow(), 0) << "the selected branch";
        EXPECT_EQ(m_picker.selectedId(), 1) << "opening picks nothing";
    }
    // Esc, F4 and Alt+Up close it, picking nothing.
    for (const auto &[key, modifiers] : {std::pair{int(Qt::Key_Escape), Qt::KeyboardModifiers{}},
                                         std::pair{int(Qt::Key_F4), Qt::KeyboardModifiers{}},
                                         std::pair{int(Qt::Key_Up), Qt::KeyboardModifiers{Qt::AltModifier}}}) {
        SCOPED_TRACE(key);
        m_widget->openMenu();
        pressKey(field(), key, modifiers);
        EXPECT_FALSE(m_widget->isMenuOpen());
        EXPECT_EQ(m_picker.selectedId(), 1);
    }
}

TEST_F(BranchPickerKeysTest, ArrowsMoveInTheOpenMenuAndEnterOrSpacePick)
{
    pressKey(field(), Qt::Key_F4);
    pressKey(field(), Qt::Key_Down);
    pressKey(field(), Qt::Key_Down);
    pressKey(field(), Qt::Key_Up);
    // From row 0 the four arrows go 1, 2, 1, 2, and row 2 holds id 3.
    pressKey(field(), Qt::Key_Down);
    EXPECT_EQ(m_picker.selectedId(), 1) << "moving is not picking";
    pressKey(field(), Qt::Key_Return);
    EXPECT_EQ(m_picker.selectedId(), 3);
    EXPECT_FALSE(m_widget->isMenuOpen());
    // This branch has an empty phone number, hence the empty parentheses.
    EXPECT_EQ(field()->text(), QStringLiteral("강북지사 () ▼"));

    // Reopened, it starts at the branch picked; the end of the list holds.
    pressKey(field(), Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(m_widget->menu()->currentRow(), 2);
    for (int i = 0; i < 5; ++i)
        pressKey(field(), Qt::Key_Down);
    pressKey(field(), Qt::Key_Space);
    EXPECT_EQ(m_picker.selectedId(), 4);
}

// In the search the arrows move the menu of matches and Enter takes the entry reached;
// Enter without arrows still picks the first match.
TEST_F(BranchPickerKeysTest, TheSearchsArrowsChooseAmongTheMatches)
{
    QLineEdit *search = m_widget->search();
    search->setFocus();
    search->setText(QStringLiteral("지사"));
    // QLineEdit emits textEdited only for user edits, not for setText, so the test emits it by
    // hand.
    emit search->textEdited(search->text());
    ASSERT_TRUE(m_widget->isMenuOpen());
    // Only ids 2 and 3 contain the typed text.
    ASSERT_EQ(m_widget->menu()->count(), 2);
    pressKey(search, Qt::Key_Down);
    pressKey(search, Qt::Key_Down);
    pressKey(search, Qt::Key_Return);
    EXPECT_EQ(m_picker.selectedId(), 3);
    EXPECT_TRUE(search->text().isEmpty());

    // The pick emptied the search, so the text is entered again.
    search->setText(QStringLiteral("지사"));
    emit search->textEdited(search->text());
    pressKey(search, Qt::Key_Return);
    // Id 3 was selected until now, so 2 shows that Enter took the first match and did not keep the
    // old selection.
    EXPECT_EQ(m_picker.selectedId(), 2) << "the first match";
}

} // namespace
} // namespace tavlin
