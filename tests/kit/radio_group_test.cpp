// The radio choices of every form, by keyboard: one Tab stop on the checked choice, arrows
// that choose.
#include "app/kit/radio_group.h"
#include "qt_key_helpers.h"
#include "qt_test_helpers.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <gtest/gtest.h>

#include <array>

namespace tavlin {
namespace {

using testing::pressKey;

// A field, the choices 지급안함 (0), 정액 (1) and 정률 (2), and a field after them.
class RadioGroupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto *row = new QHBoxLayout(&m_window);
        m_before = new QLineEdit(&m_window);
        row->addWidget(m_before);
        m_group = new RadioGroup(&m_window);
        const char16_t *labels[] = {u"지급안함", u"정액", u"정률"};
        for (int id = 0; id < 3; ++id) {
            m_choices[size_t(id)] = new QRadioButton(QString::fromUtf16(labels[id]), &m_window);
            row->addWidget(m_choices[size_t(id)]);
            m_group->add(m_choices[size_t(id)], id);
        }
        m_after = new QLineEdit(&m_window);
        row->addWidget(m_after);
        QObject::connect(m_group, &QButtonGroup::idClicked, [this](int id) { m_reported << id; });
        m_window.show();
        QApplication::setActiveWindow(&m_window);
        ASSERT_TRUE(testing::waitFor([&] { return m_window.isActiveWindow(); }));
    }

    QWidget *focus() const { return m_window.focusWidget(); }
    QWidget *tabFrom(QWidget *from, bool back)
    {
        from->setFocus(Qt::OtherFocusReason);
        pressKey(from, back ? Qt::Key_Backtab : Qt::Key_Tab);
        return focus();
    }

    QWidget m_window;
    QLineEdit *m_before = nullptr;
    QLineEdit *m_after = nullptr;
    RadioGroup *m_group = nullptr;
    std::array<QRadioButton *, 3> m_choices{};
    QList<int> m_reported;
};

// Tab and Shift+Tab enter on the checked choice, whichever way and whatever was focused
// in the group before; the group is one stop.
TEST_F(RadioGroupTest, TabAndShiftTabEnterOnTheCheckedChoiceOnly)
{
    EXPECT_EQ(tabFrom(m_before, false), m_choices[0]) << "none checked: the first";
    EXPECT_EQ(tabFrom(m_after, true), m_choices[0]);

    m_choices[1]->setChecked(true);
    EXPECT_EQ(tabFrom(m_before, false), m_choices[1]);
    pressKey(focus(), Qt::Key_Tab);
    EXPECT_EQ(focus(), m_after) << "one stop for the whole group";
    EXPECT_EQ(tabFrom(m_after, true), m_choices[1]);

    m_group->showChecked(2);
    EXPECT_EQ(tabFrom(m_after, true), m_choices[2]) << "a value shown moves the stop";
    EXPECT_EQ(tabFrom(m_before, false), m_choices[2]);

    // Focused by a click that was let go beside it: the stop stays on the checked choice.
    m_choices[0]->setFocus(Qt::MouseFocusReason);
    m_after->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(tabFrom(m_after, true), m_choices[2]);
    EXPECT_TRUE(m_reported.isEmpty()) << "nothing was chosen";
}

// The arrows move and choose, as a click, going round at either end; a choice the mouse
// cannot take they pass over.
TEST_F(RadioGroupTest, ArrowsChooseTheNextOrPreviousChoiceAndGoRound)
{
    m_choices[0]->setChecked(true);
    m_choices[0]->setFocus(Qt::TabFocusReason);
    const struct
    {
        int key;
        int chosen;
    } steps[] = {{Qt::Key_Right, 1}, {Qt::Key_Down, 2}, {Qt::Key_Right, 0},
                 {Qt::Key_Left, 2},  {Qt::Key_Up, 1},   {Qt::Key_Left, 0}};
    QList<int> expected;
    for (const auto &step : steps) {
        SCOPED_TRACE(step.key);
        pressKey(focus(), step.key);
        EXPECT_EQ(m_group->checkedId(), step.chosen);
        EXPECT_EQ(focus(), m_choices[size_t(step.chosen)]);
        expected << step.chosen;
    }
    EXPECT_EQ(m_reported, expected) << "every arrow is reported as a choice";

    m_choices[1]->setEnabled(false);
    pressKey(focus(), Qt::Key_Right);
    EXPECT_EQ(m_group->checkedId(), 2) << "a disabled choice is passed over";
    m_choices[1]->setEnabled(true);
    m_choices[0]->setAttribute(Qt::WA_TransparentForMouseEvents);
    pressKey(focus(), Qt::Key_Right);
    EXPECT_EQ(m_group->checkedId(), 1) << "so is one the mouse cannot take";
    pressKey(focus(), Qt::Key_Tab);
    EXPECT_EQ(focus(), m_after) << "Tab leaves the group";
}

// A value without a choice shows none and reports nothing; a holder (the form's field
// made of the choices) hands its focus to the checked one.
TEST_F(RadioGroupTest, AValueWithoutAChoiceShowsNoneAndAHolderFollowsTheCheckedChoice)
{
    auto *holder = new QWidget(&m_window);
    m_group->setHolder(holder);
    m_group->showChecked(1);
    m_group->showChecked(7);
    EXPECT_EQ(m_group->checkedButton(), nullptr);
    EXPECT_TRUE(m_reported.isEmpty());
    holder->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(focus(), m_choices[0]);

    m_choices[2]->click();
    holder->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(focus(), m_choices[2]);
}

} // namespace
} // namespace tavlin
