// The automatic hand-over's switch boxes: a tap anywhere on a box, its label too, toggles it.
#include "screens_fixture.h"

#include <QCheckBox>
#include <QLabel>
#include <gtest/gtest.h>

namespace tavlin {
namespace {

using testing::waitFor;

using AutoExportSwitchTest = ScreensFixture;

TEST_F(AutoExportSwitchTest, ATapOnABoxsLabelTogglesItsSwitchOnce)
{
    MySceneState *screen = m_appNav.pushNamed(QStringLiteral("/AutoExport"));
    QList<QLabel *> labels;
    ASSERT_TRUE(waitFor([&] {
        // The wait may run this more than once, so the list starts empty each time; otherwise
        // labels would pile up and the count of 4 could be wrong.
        labels.clear();
        for (QLabel *l : screen->findChildren<QLabel *>(QStringLiteral("autoExportSwitchLabel")))
            if (l->isVisible())
                labels << l;
        return labels.size() == 4;
    })) << "the toolbar shows once the office allows the automatic hand-over";
    for (QLabel *label : labels) {
        SCOPED_TRACE(label->text().toStdString());
        QCheckBox *box = label->parentWidget()->findChild<QCheckBox *>();
        ASSERT_TRUE(box);
        // The clicks below are judged against this one starting state: from unchecked they give
        // checked, unchecked, checked. A click handled twice would end where it began and fail its
        // check.
        const bool was = box->isChecked();
        clickWithMouse(label);
        EXPECT_NE(box->isChecked(), was) << "the label's tap";
        clickWithMouse(label->parentWidget());
        EXPECT_EQ(box->isChecked(), was) << "the box's own edge";
        clickWithMouse(box);
        EXPECT_NE(box->isChecked(), was) << "the check box itself, once";
        // This fourth toggle is unchecked by the test; it puts the switch back to its starting
        // state before the next label's turn.
        clickWithMouse(box);
    }
}

} // namespace
} // namespace tavlin
