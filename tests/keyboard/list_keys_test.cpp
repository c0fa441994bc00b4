// The keys of every list of the kit, on a small list whose rows a click toggles, as the
// screens' controllers do.
#include "app/keyboard_habits.h"
#include "app/kit/list_view.h"
#include "app/kit/row_buttons.h"
#include "core/kit/list_roles.h"
#include "qt_key_helpers.h"
#include "qt_test_helpers.h"
#include "row_button_clicks.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>

namespace tavlin {
namespace {

using testing::pressKey;

class ListKeysTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        installKeyboardHabits(*qApp);
        auto *column = new QVBoxLayout(&m_window);
        m_before = new QLineEdit(&m_window);
        m_table = new QTableView(&m_window);
        m_after = new QLineEdit(&m_window);
        column->addWidget(m_before);
        column->addWidget(m_table);
        column->addWidget(m_after);
        for (int row = 0; row < 30; ++row)
            m_model.appendRow({new QStandardItem(QStringLiteral("공지 %1").arg(row)), new QStandardItem});
        m_table->setModel(&m_model);
        setUpListView(m_table);
        m_table->setSelectionMode(QAbstractItemView::NoSelection);
        // A click toggles the row's highlight, as the screens' controllers do.
        QObject::connect(m_table, &QTableView::clicked, [this](const QModelIndex &at) {
            ++m_clicks;
            const bool was = at.siblingAtColumn(0).data(SelectedRowRole).toBool();
            for (int row = 0; row < m_model.rowCount(); ++row)
                m_model.item(row, 0)->setData(false, SelectedRowRole);
            m_model.item(at.row(), 0)->setData(!was, SelectedRowRole);
        });
        m_window.resize(500, 300);
    }

    void withRowButtons()
    {
        m_buttons = new RowButtons(m_table, 1, {QStringLiteral("변경"), QStringLiteral("삭제")});
        QObject::connect(m_buttons, &RowButtons::pressed, [this](int which, int row) { m_pressed = {which, row}; });
    }
    void showActive()
    {
        m_window.show();
        QApplication::setActiveWindow(&m_window);
        ASSERT_TRUE(testing::waitFor([&] { return m_window.isActiveWindow(); }));
    }
    int chosen() const
    {
        for (int row = 0; row < m_model.rowCount(); ++row)
            if (m_model.item(row, 0)->data(SelectedRowRole).toBool())
                return row;
        return -1;
    }
    QWidget *focus() const { return m_window.focusWidget(); }
    // The keyboard is on button `which` of row: the list holds the focus and walks its drawn buttons.
    bool onButton(int row, int which) const
    {
        return focus() == m_table && m_table->currentIndex().row() == row && m_buttons->keyed() == which;
    }

    QWidget m_window;
    QStandardItemModel m_model;
    QLineEdit *m_before = nullptr;
    QTableView *m_table = nullptr;
    QLineEdit *m_after = nullptr;
    RowButtons *m_buttons = nullptr;
    int m_clicks = 0;
    std::pair<int, int> m_pressed{-1, -1};
};

TEST_F(ListKeysTest, ArrowsMoveAndChooseTheRowAndSpaceNeverLetsItGo)
{
    showActive();
    m_table->setFocus(Qt::TabFocusReason);
    const struct
    {
        int key;
        int row;
    } steps[] = {
        // The row the view points at on entry is chosen first, not skipped.
        {Qt::Key_Down, 0}, {Qt::Key_Down, 1}, {Qt::Key_Down, 2},  {Qt::Key_Up, 1},   {Qt::Key_End, 29}, {Qt::Key_Down, 29},
        {Qt::Key_Home, 0}, {Qt::Key_Up, 0},    {Qt::Key_PageDown, -2}, {Qt::Key_PageUp, 0},
    };
    m_table->setCurrentIndex(m_model.index(0, 0));
    for (const auto &step : steps) {
        SCOPED_TRACE(step.key);
        pressKey(m_table, step.key);
        if (step.row == -2) {
            EXPECT_GT(chosen(), 1) << "a page down moves by a page";
            continue;
        }
        EXPECT_EQ(chosen(), step.row);
        EXPECT_EQ(m_table->currentIndex().row(), step.row);
    }
    const int clicks = m_clicks;
    pressKey(m_table, Qt::Key_Space);
    pressKey(m_table, Qt::Key_Space);
    EXPECT_EQ(chosen(), 0) << "Space keeps the chosen row";
    EXPECT_EQ(m_clicks, clicks) << "and a chosen row gets no second click that would let it go";
}

TEST_F(ListKeysTest, EnterPressesTheRowsFirstButtonOrChoosesARowWithoutButtons)
{
    showActive();
    m_table->setFocus(Qt::TabFocusReason);
    m_table->setCurrentIndex(m_model.index(3, 0));
    pressKey(m_table, Qt::Key_Return);
    EXPECT_EQ(chosen(), 3) << "a list without buttons chooses the row";

    withRowButtons();
    pressKey(m_table, Qt::Key_Down);
    pressKey(m_table, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(m_pressed, std::make_pair(0, 4)) << "the first button of the row";
}

// When rows come, go or move, the keys go on from the row the operator sees: the chosen one,
// or else the highest new row; never from a row that merely slid under the place the list
// pointed at.
TEST_F(ListKeysTest, AfterRowsChangeTheListPointsAtTheChosenOrTheNewRow)
{
    const auto newRow = [](const QString &text) {
        return QList<QStandardItem *>{new QStandardItem(text), new QStandardItem};
    };
    const struct
    {
        const char *what;
        int chosen;  // before the change, -1 for none
        int pointed; // the row the list points at before the change
        std::function<void(QStandardItemModel &)> change;
        int downChooses;
    } cases[] = {
        {"a row on top, none chosen", -1, 0, [&](QStandardItemModel &m) { m.insertRow(0, newRow(QStringLiteral("새 공지"))); }, 0},
        {"two new rows, none chosen", -1, 3,
         [&](QStandardItemModel &m) {
             m.insertRow(2, newRow(QStringLiteral("새 공지 1")));
             m.insertRow(6, newRow(QStringLiteral("새 공지 2")));
         },
         2},
        {"a row on top, another chosen", 5, 9, [&](QStandardItemModel &m) { m.insertRow(0, newRow(QStringLiteral("새 공지"))); }, 7},
        {"a row above removed", 5, 2, [](QStandardItemModel &m) { m.removeRow(0); }, 5},
        // "공지 9", "공지 8", ... "공지 5" fifth, ... "공지 29" ... "공지 2" eighteenth.
        {"the rows sorted anew", 5, 2, [](QStandardItemModel &m) { m.sort(0, Qt::DescendingOrder); }, 5},
    };
    showActive();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        m_model.removeRows(0, m_model.rowCount());
        for (int row = 0; row < 30; ++row)
            m_model.appendRow(newRow(QStringLiteral("공지 %1").arg(row)));
        if (c.chosen >= 0)
            m_model.item(c.chosen, 0)->setData(true, SelectedRowRole);
        m_table->setFocus(Qt::TabFocusReason);
        m_table->setCurrentIndex(m_model.index(c.pointed, 0));
        c.change(m_model);
        pressKey(m_table, Qt::Key_Down);
        EXPECT_EQ(chosen(), c.downChooses);
    }
}

// Tab enters the list and leaves it, never walking cell by cell or every row's buttons:
// after the list come the current row's buttons, then what follows the list.
TEST_F(ListKeysTest, TabEntersTheListThenTheCurrentRowsButtonsThenLeaves)
{
    withRowButtons();
    showActive();
    m_before->setFocus(Qt::TabFocusReason);
    pressKey(m_before, Qt::Key_Tab);
    ASSERT_EQ(focus(), m_table);
    pressKey(m_table, Qt::Key_Down);
    pressKey(m_table, Qt::Key_Down);
    const int row = m_table->currentIndex().row();
    ASSERT_GE(row, 0);
    pressKey(m_table, Qt::Key_Tab);
    EXPECT_TRUE(onButton(row, 0));
    pressKey(focus(), Qt::Key_Tab);
    EXPECT_TRUE(onButton(row, 1));
    pressKey(focus(), Qt::Key_Return);
    EXPECT_EQ(m_pressed, std::make_pair(1, row)) << "Enter presses the focused row button";
    pressKey(focus(), Qt::Key_Tab);
    EXPECT_EQ(focus(), m_after);
    pressKey(m_after, Qt::Key_Backtab);
    EXPECT_TRUE(onButton(row, 1));
    pressKey(focus(), Qt::Key_Backtab);
    pressKey(focus(), Qt::Key_Backtab);
    EXPECT_TRUE(onButton(row, -1));
    pressKey(m_table, Qt::Key_Backtab);
    EXPECT_EQ(focus(), m_before);

    // Another row: its buttons take the place of the old row's.
    m_table->setFocus(Qt::TabFocusReason);
    pressKey(m_table, Qt::Key_Down);
    pressKey(m_table, Qt::Key_Tab);
    EXPECT_TRUE(onButton(row + 1, 0));
    EXPECT_FALSE(onButton(row, 0));
}

// The row buttons are drawn, not widgets: a click on one presses it and leaves the row alone
// (no row click that would choose or let go of it); a click beside them is the row's. Space
// presses the button walked to as Enter does.
TEST_F(ListKeysTest, ADrawnButtonTakesItsClickAndSpaceAndTheRowKeepsTheRest)
{
    withRowButtons();
    showActive();
    ASSERT_TRUE(testing::clickRowButton(m_table, 5, 1));
    EXPECT_EQ(m_pressed, std::make_pair(1, 5));
    EXPECT_EQ(m_clicks, 0);
    EXPECT_EQ(chosen(), -1);

    const QRect last = m_buttons->buttonRect(5, 1);
    const QRect cell = m_table->visualRect(m_model.index(5, 1));
    ASSERT_LT(last.right() + 10, cell.right()) << "the buttons leave room beside them";
    const QPoint beside(last.right() + 6, last.center().y());
    QMouseEvent press(QEvent::MouseButtonPress, beside, m_table->viewport()->mapToGlobal(beside), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, beside, m_table->viewport()->mapToGlobal(beside), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(m_table->viewport(), &press);
    QApplication::sendEvent(m_table->viewport(), &release);
    EXPECT_EQ(m_clicks, 1);
    EXPECT_EQ(chosen(), 5);

    m_pressed = {-1, -1};
    m_table->setFocus(Qt::TabFocusReason);
    pressKey(m_table, Qt::Key_Tab);
    ASSERT_TRUE(onButton(5, 0));
    pressKey(m_table, Qt::Key_Space);
    EXPECT_EQ(m_pressed, std::make_pair(0, 5));
    EXPECT_EQ(chosen(), 5) << "the row stays chosen";
}

// The chosen row reads as one band: the current cell inside it is not drawn apart.
TEST_F(ListKeysTest, TheChosenRowIsOneBandWithNoCellDrawnAsCurrent)
{
    m_model.item(2, 1)->setText(QStringLiteral("본문"));
    m_table->setSelectionMode(QAbstractItemView::SingleSelection); // the view selects the row
    showActive();
    m_table->setFocus(Qt::TabFocusReason);
    m_table->setCurrentIndex(m_model.index(2, 0));
    ASSERT_TRUE(m_table->selectionModel()->isRowSelected(2));
    ASSERT_TRUE(m_table->hasFocus());
    const QImage shot = m_table->viewport()->grab().toImage();
    const QRect current = m_table->visualRect(m_model.index(2, 0));
    const QRect other = m_table->visualRect(m_model.index(2, 1));
    for (const QPoint inset : {QPoint(1, 1), QPoint(3, 3), QPoint(1, current.height() / 2)}) {
        SCOPED_TRACE(inset.x() * 100 + inset.y());
        EXPECT_EQ(shot.pixelColor(current.topLeft() + inset), shot.pixelColor(other.topLeft() + inset));
    }
}

} // namespace
} // namespace tavlin
