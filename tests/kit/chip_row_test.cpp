/*
 * Drives a ChipRow with key and mouse events sent straight to it and records its moveRequested
 * signals as (from, gap) pairs. Gaps are counted in the order before the move, with gap 0 in front
 * of the first chip. Chip 0 going behind chip 1 is therefore (0, 2), while chip 3 going in front
 * of chip 2 is (3, 2).
 */
#include <gtest/gtest.h>

#include "app/kit/chip_row.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <utility>
#include <vector>

namespace tavlin {
namespace {

using Moves = std::vector<std::pair<int, int>>;

void key(QWidget *w, int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, k, modifiers);
    QCoreApplication::sendEvent(w, &press);
}

void mouse(QWidget *w, QEvent::Type type, QPoint at)
{
    // buttons() tells what is held after the event, so a release no longer lists the left button.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton, held,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
}

struct Row
{
    ChipRow row;
    Moves moves;
    Row()
    {
        row.setChips({"대리운전", "탁송", "퀵서비스", "꽃배달"});
        QObject::connect(&row, &ChipRow::moveRequested, [this](int from, int gap) {
            moves.emplace_back(from, gap);
        });
    }
};

TEST(ChipRow, TheKeyboardPicksAChipWithArrowsAndMovesItWithCtrl)
{
    Row r;
    key(&r.row, Qt::Key_Right, Qt::ControlModifier); // chip 0 after chip 1
    EXPECT_EQ(r.moves, (Moves{{0, 2}}));
    EXPECT_EQ(r.row.currentChip(), 1) << "the moved chip stays picked";
    key(&r.row, Qt::Key_Right);
    key(&r.row, Qt::Key_Right);
    EXPECT_EQ(r.row.currentChip(), 3);
    key(&r.row, Qt::Key_Right, Qt::ControlModifier); // already last: nothing
    key(&r.row, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(r.moves, (Moves{{0, 2}, {3, 2}}));
    EXPECT_EQ(r.row.currentChip(), 2);
    // Three steps from chip 2 are one more than there is room for. If the pick wrapped round to
    // chip 3, the Ctrl+Left below would record a third move.
    key(&r.row, Qt::Key_Left);
    key(&r.row, Qt::Key_Left);
    key(&r.row, Qt::Key_Left);
    key(&r.row, Qt::Key_Left, Qt::ControlModifier); // already first: nothing
    EXPECT_EQ(r.moves.size(), 2u);
}

TEST(ChipRow, DraggingTheHandleDropsIntoTheNearestGap)
{
    Row r;
    r.row.resize(r.row.sizeHint());
    const int pitch = ChipRow::kChipWidth + ChipRow::kGap;
    // Takes chip 0 to start at (2, 2): the point is in its middle, 5 pixels above its lower edge.
    // The label presses below use y = 10 instead.
    const QPoint handle(2 + ChipRow::kChipWidth / 2, 2 + ChipRow::kChipHeight - 5);

    // Chip 0 two places right: the gap after chip 2.
    mouse(&r.row, QEvent::MouseButtonPress, handle);
    mouse(&r.row, QEvent::MouseMove, handle + QPoint(2 * pitch, 0));
    mouse(&r.row, QEvent::MouseButtonRelease, handle + QPoint(2 * pitch, 0));
    EXPECT_EQ(r.moves, (Moves{{0, 3}}));

    // A short wiggle puts it back where it was: no move.
    mouse(&r.row, QEvent::MouseButtonPress, handle);
    mouse(&r.row, QEvent::MouseMove, handle + QPoint(30, 0));
    mouse(&r.row, QEvent::MouseButtonRelease, handle + QPoint(30, 0));
    // Pressing the label, not the handle, drags nothing.
    mouse(&r.row, QEvent::MouseButtonPress, QPoint(handle.x(), 10));
    mouse(&r.row, QEvent::MouseMove, QPoint(handle.x() + 2 * pitch, 10));
    mouse(&r.row, QEvent::MouseButtonRelease, QPoint(handle.x() + 2 * pitch, 10));
    EXPECT_EQ(r.moves.size(), 1u);

    // The last chip dragged far left lands first.
    const QPoint last = handle + QPoint(3 * pitch, 0);
    mouse(&r.row, QEvent::MouseButtonPress, last);
    // Far outside the widget, so the drop has to be held at gap 0 and not run negative.
    mouse(&r.row, QEvent::MouseMove, QPoint(-500, last.y()));
    mouse(&r.row, QEvent::MouseButtonRelease, QPoint(-500, last.y()));
    EXPECT_EQ(r.moves, (Moves{{0, 3}, {3, 0}}));
}

} // namespace
} // namespace tavlin
