// The board's call list by keyboard, against the demo office: Tab enters the list and
// leaves it through the selected call's detail, the keys move the selected call, and the
// keyboard stays with the call through its actions and the board's refreshes.
#include "app/screen_base/alert_dialog.h"
#include "app/keyboard_habits.h"
#include "core/board/dr_call_list_controller.h"
#include "core/board/dr_call_list_money.h"
#include "records/call/dr_call.h"
#include "qt_key_helpers.h"
#include "qt_test_helpers.h"
#include "scenes/board/dr_call_list_detail.h"
#include "scenes/board/dr_call_list_payments.h"
#include "scenes/board/scene_dr_call_list.h"
#include "scenes/payment/widget_payment_qvr.h"
#include "screens_fixture.h"
#include "scenes/board/widget_driver_assignment.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace tavlin {
namespace {

using testing::pressKey;
using testing::waitFor;

class BoardKeysTest : public ScreensFixture
{
protected:
    void SetUp() override
    {
        ScreensFixture::SetUp();
        installKeyboardHabits(*qApp);
        board = dynamic_cast<DrCallListSceneState *>(m_appNav.pushNamed(QStringLiteral("/DrCallList")));
        ASSERT_TRUE(board);
        ASSERT_TRUE(waitFor([&] { return !board->controller().isRequesting(); }));
        board->controller().onStateButtonSelected(0); // "전체"
        board->controller().onPeriodSelected(PeriodItem::last2days);
        refresh();
        table = board->findChild<QTableView *>(QStringLiteral("drCallListTable"));
        ASSERT_TRUE(table);
        ASSERT_GT(board->model().rowCount(), 8) << "the demo office lists more calls than fit";
        activate();
    }

    // The wait dialog of a request may leave no window active offscreen; while it shows it
    // takes the keys, so the operator waits it out before typing.
    void activate()
    {
        QApplication::setActiveWindow(&m_appNav);
        ASSERT_TRUE(testing::waitForKeyboard(&m_appNav));
    }

    void refresh()
    {
        board->controller().onSearchSelect();
        ASSERT_TRUE(waitFor([&] { return !board->controller().isRequesting(); }));
    }
    QWidget *focus() const { return m_appNav.focusWidget(); }
    int idAt(int row) const { return board->model().index(row, 0).data(DrCallListModel::IdRole).toInt(); }
    int selectedRow() const { return board->model().rowOf(board->controller().selectedId()); }
    // The selected call's detail, shown.
    DrCallDetailView *shownDetail(int iddrcall) const
    {
        DrCallDetailView *d = board->detailView();
        return d && d->iddrcall() == iddrcall && d->isVisible() ? d : nullptr;
    }
    // The first listed call `wanted` picks, selected from the keyboard; its detail complete
    // with the driver line where it has one.
    int selectByKeys(const std::function<bool(const DrCallItem &)> &wanted)
    {
        int row = -1;
        for (int r = 0; r < board->model().rowCount() && row < 0; ++r)
            if (wanted(*board->controller().filteredCallItems().at(std::size_t(r))))
                row = r;
        EXPECT_GE(row, 0) << "no such call listed";
        if (row < 0)
            return 0;
        table->setFocus(Qt::TabFocusReason);
        table->setCurrentIndex(board->model().index(row, 0));
        pressKey(table, Qt::Key_Space);
        const int id = idAt(row);
        EXPECT_TRUE(waitFor([&] {
            DrCallDetailView *detail = shownDetail(id);
            auto *box = detail ? detail->findChild<QWidget *>(QStringLiteral("drCallListDriverBox")) : nullptr;
            auto *line = detail ? detail->findChild<DriverAssignmentView *>() : nullptr;
            return detail && (!box || (line && line->isVisible()));
        }));
        activate();
        return id;
    }
    // The selected call's row with its whole detail in the list's sight; a detail taller
    // than the list shows from its row's line at the top.
    bool rowAndDetailInSight() const
    {
        const int row = selectedRow();
        const int top = table->rowViewportPosition(row);
        const int height = table->rowHeight(row);
        const int seen = table->viewport()->height();
        return height > seen ? top == 0 : top >= 0 && top + height <= seen;
    }
    // A 접수 call without a driver: the detail with the most in it.
    int selectByKeys() { return selectByKeys([](const DrCallItem &c) { return c.state == 1 && c.iddriver == 0; }); }
    // Tab from the list until `target` has the keyboard.
    bool tabTo(QWidget *target)
    {
        for (int i = 0; i < 40 && focus() != target; ++i)
            pressKey(focus() ? focus() : table, Qt::Key_Tab);
        return focus() == target;
    }

    DrCallListSceneState *board = nullptr;
    QTableView *table = nullptr;
};

TEST_F(BoardKeysTest, TheKeysMoveTheSelectedCallAndSpaceOrEnterNeverLetItGo)
{
    table->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(focus(), table) << "the list takes the keyboard";
    const int last = board->model().rowCount() - 1;
    const struct
    {
        int key;
        int row; // -2: further down than one row
    } steps[] = {
        {Qt::Key_Down, 0}, {Qt::Key_Down, 1},     {Qt::Key_Down, 2},   {Qt::Key_Up, 1},
        {Qt::Key_End, last}, {Qt::Key_Down, last}, {Qt::Key_Home, 0},  {Qt::Key_Up, 0},
        {Qt::Key_PageDown, -2}, {Qt::Key_PageUp, 0}, {Qt::Key_Space, 0}, {Qt::Key_Return, 0},
        {Qt::Key_Enter, 0},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(QKeySequence(step.key).toString().toStdString());
        pressKey(table, step.key, step.key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        if (step.row == -2) {
            EXPECT_GT(selectedRow(), 1) << "a page down moves by a page";
        } else {
            EXPECT_EQ(selectedRow(), step.row);
        }
        EXPECT_EQ(table->currentIndex().row(), selectedRow());
        EXPECT_EQ(focus(), table);
        // The call comes with its detail, as a click would bring it, and the list shows both.
        ASSERT_TRUE(waitFor([&] { return shownDetail(idAt(selectedRow())); }));
        testing::settle(20);
        EXPECT_TRUE(rowAndDetailInSight()) << "row " << selectedRow() << " at "
                                           << table->rowViewportPosition(selectedRow()) << " of "
                                           << table->rowHeight(selectedRow()) << " in "
                                           << table->viewport()->height();
    }
    EXPECT_TRUE(shownDetail(idAt(0))) << "Space and Enter keep the selected call open";

    // A call selected otherwise (a click): the keys go on from it.
    board->controller()._onDrCallItemSelected(idAt(5));
    pressKey(table, Qt::Key_Down);
    EXPECT_EQ(selectedRow(), 6);
}

// Walked by keys at either window size, every row closed again is one line high and the
// rows lie edge to edge: only the selected call's row is taller, by its detail lying just
// under its line, so no blank band stands between rows and none hides the rows below.
TEST_F(BoardKeysTest, EveryRowTheKeysLeaveIsOneLineAgain)
{
    const int lineHeight = table->verticalHeader()->defaultSectionSize();
    const int keys[] = {Qt::Key_Home,   Qt::Key_Down,   Qt::Key_Down, Qt::Key_Home, Qt::Key_Down,
                        Qt::Key_End,    Qt::Key_PageUp, Qt::Key_Up,   Qt::Key_PageDown, Qt::Key_Home,
                        Qt::Key_PageDown, Qt::Key_End,  Qt::Key_Home};
    for (const QSize size : {QSize(1280, 760), QSize(1024, 480)}) {
        SCOPED_TRACE(size.height());
        m_appNav.resize(size);
        testing::settle(50);
        table->setFocus(Qt::TabFocusReason);
        std::string walked;
        for (const int key : keys) {
            walked += ' ' + QKeySequence(key).toString().toStdString();
            SCOPED_TRACE(walked);
            pressKey(table, key);
            const int selected = selectedRow();
            ASSERT_GE(selected, 0);
            ASSERT_TRUE(waitFor([&] { return shownDetail(idAt(selected)); }));
            testing::settle(20);
            const QWidget *detail = shownDetail(idAt(selected));
            ASSERT_TRUE(detail);
            for (int row = 0; row < board->model().rowCount(); ++row) {
                const int top = table->rowViewportPosition(row);
                if (row == selected) {
                    EXPECT_EQ(table->rowHeight(row), lineHeight + detail->height()) << "selected row " << row;
                    EXPECT_EQ(detail->geometry().top(), top + lineHeight) << "the detail lies under its row";
                } else {
                    EXPECT_EQ(table->rowHeight(row), lineHeight) << "row " << row << " with row " << selected
                                                                 << " selected";
                }
                if (row > 0) {
                    EXPECT_EQ(top, table->rowViewportPosition(row - 1) + table->rowHeight(row - 1))
                        << "row " << row << " follows the row above";
                }
            }
        }
    }
}

// After the list come the selected call's detail (every button, field and the driver line),
// then what follows the list; Shift+Tab walks back the same way. At either window size the
// list scrolls to each stop.
TEST_F(BoardKeysTest, TabEntersTheListThenTheSelectedCallsDetailThenLeaves)
{
    const int id = selectByKeys();
    for (const QSize size : {QSize(1280, 760), QSize(1024, 480)}) {
        SCOPED_TRACE(size.height());
        m_appNav.resize(size);
        testing::settle(50);
        DrCallDetailView *detail = shownDetail(id);
        ASSERT_TRUE(detail);
        table->setFocus(Qt::TabFocusReason);
        const auto inSight = [&](QWidget *w) {
            const QRect at(w->mapTo(table->viewport(), QPoint(0, 0)), w->size());
            return table->viewport()->rect().contains(at);
        };

        std::vector<QWidget *> walked;
        pressKey(table, Qt::Key_Tab);
        while (focus() && detail->isAncestorOf(focus()) && walked.size() < 60) {
            walked.push_back(focus());
            EXPECT_TRUE(inSight(focus())) << focus()->metaObject()->className() << " is out of sight";
            pressKey(focus(), Qt::Key_Tab);
        }
        ASSERT_FALSE(walked.empty()) << "Tab goes from the list into the detail";
        QWidget *after = focus();
        ASSERT_TRUE(after);
        EXPECT_FALSE(table->isAncestorOf(after) || after == table) << "and then leaves the list";

        std::set<QWidget *> reached(walked.begin(), walked.end());
        for (const auto &[action, button] : detail->actionButtons())
            if (button->isVisibleTo(detail)) {
                EXPECT_TRUE(reached.count(button)) << button->text().toStdString() << " is not reached by Tab";
            }
        for (const char *name : {"driverSearch", "driverPick", "drCallListBaechaButton"})
            EXPECT_TRUE(reached.count(detail->findChild<QWidget *>(QLatin1String(name)))) << name;

        for (auto it = walked.rbegin(); it != walked.rend(); ++it) {
            pressKey(focus(), Qt::Key_Backtab);
            EXPECT_EQ(focus(), *it);
            EXPECT_TRUE(inSight(focus())) << focus()->metaObject()->className() << " is out of sight";
        }
        pressKey(focus(), Qt::Key_Backtab);
        EXPECT_EQ(focus(), table);
        EXPECT_EQ(board->controller().selectedId(), id) << "walking the detail keeps the call";
    }

    // Keys a field of the detail leaves unused are not the list's.
    auto *search = shownDetail(id)->findChild<QLineEdit *>(QStringLiteral("driverSearch"));
    ASSERT_TRUE(tabTo(search));
    for (int key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_PageDown, Qt::Key_Return}) {
        pressKey(search, key);
        EXPECT_EQ(board->controller().selectedId(), id) << QKeySequence(key).toString().toStdString();
        EXPECT_EQ(focus(), search);
    }
}

// A detail button pressed by keyboard: whether it asks first (and is answered no), acts at
// once and brings the call again, or opens the payment or the receipt over the board, the
// keyboard then waits on the list at the same call.
TEST_F(BoardKeysTest, AfterADetailActionTheKeyboardIsBackOnTheListAtTheSameCall)
{
    enum class Then { question, refetch, payment, receipt };
    const auto plain = [](const DrCallItem &c) { return c.state == 1 && c.iddriver == 0; };
    const struct
    {
        DetailAction action;
        Then then;
        std::function<bool(const DrCallItem &)> wanted;
        int stateAfter; // -1: as it was
    } cases[] = {
        {DetailAction::done, Then::question, plain, -1},
        {DetailAction::exportCall, Then::question, plain, -1},
        {DetailAction::toWait, Then::refetch, plain, 8},
        {DetailAction::pay, Then::payment, [](const DrCallItem &c) { return c.isPayableCall() && c.unpaidCard > 0; }, -1},
        {DetailAction::receipt, Then::receipt, [](const DrCallItem &c) { return c.idpaymentresult != 0 && c.card > 0; },
         -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.action));
        const int id = selectByKeys(c.wanted);
        ASSERT_TRUE(shownDetail(id));
        const int stateBefore = board->controller().selectedItem()->state;
        QPushButton *button = shownDetail(id)->button(c.action);
        ASSERT_TRUE(button);
        ASSERT_TRUE(tabTo(button));
        pressKey(button, Qt::Key_Return);
        DrCallListMoney &money = board->payments().money();
        switch (c.then) {
        case Then::question: {
            QPointer<AlertDialog> question;
            ASSERT_TRUE(waitFor([&] {
                for (AlertDialog *d : m_appNav.window()->findChildren<AlertDialog *>())
                    if (d->isVisible())
                        question = d;
                return question != nullptr;
            }));
            ASSERT_TRUE(question->declineButton());
            pressKey(question->declineButton(), Qt::Key_Return); // "아니오"
            ASSERT_TRUE(waitFor([&] { return !question || !question->isVisible(); }));
            activate();
            break;
        }
        case Then::refetch:
            break;
        case Then::payment:
        case Then::receipt: {
            const bool payment = c.then == Then::payment;
            ASSERT_TRUE(waitFor([&] {
                return payment ? money.paymentOverlay().has_value() : money.receiptOverlay().has_value();
            }));
            testing::settle(50);
            EXPECT_NE(focus(), table) << "the overlay has the keyboard";
            // What its X does.
            payment ? money.closePaymentOverlay() : money.closeReceiptOverlay();
            break;
        }
        }
        const int stateAfter = c.stateAfter < 0 ? stateBefore : c.stateAfter;
        ASSERT_TRUE(waitFor([&] {
            const DrCallItemPtr item = board->controller().selectedItem();
            return item && item->state == stateAfter && shownDetail(id);
        }));
        EXPECT_TRUE(waitFor([&] { return focus() == table; }));
        EXPECT_EQ(board->controller().selectedId(), id);
        EXPECT_EQ(table->currentIndex().row(), selectedRow());
        pressKey(table, Qt::Key_Tab);
        EXPECT_TRUE(shownDetail(id)->isAncestorOf(focus())) << "Tab reaches the detail again";
    }
}

// The payment over the board by keyboard, at either window size: it opens on the first card
// box; Tab goes round every stop in it (each a field or a button), the memo too, never to
// the board beneath, each stop in sight with the ring on it, and Shift+Tab walks back; the
// card typed with a Tab of habit after the boxes lands box by box and leaves the keyboard
// on "결제하기".
TEST_F(BoardKeysTest, ThePaymentViewGoesRoundByTabAndTakesTheCardAsTyped)
{
    const int id = selectByKeys([](const DrCallItem &c) { return c.isPayableCall() && c.unpaidCard > 0; });
    QWidget *window = m_appNav.window();
    // As a keyboard sends it: the tab character comes with Tab.
    const auto press = [&](int key) {
        const Qt::KeyboardModifiers mods = key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier;
        const QString text = key == Qt::Key_Return ? QStringLiteral("\r") : QStringLiteral("\t");
        QKeyEvent down(QEvent::KeyPress, key, mods, text);
        QApplication::sendEvent(focus(), &down);
    };
    // The focused widget is in sight whole, no scrolling parent cutting it, and wears the ring.
    const auto ringOnFocus = [&] {
        QWidget *ring = focusRingOf(window);
        QWidget *now = focus();
        if (!ring || !ring->isVisible() || !now)
            return false;
        QRect seen(now->mapTo(window, QPoint(0, 0)), now->size());
        for (QWidget *w = now->parentWidget(); w && w != window; w = w->parentWidget())
            seen &= QRect(w->mapTo(window, QPoint(0, 0)), w->size());
        return seen == QRect(now->mapTo(window, QPoint(0, 0)), now->size()) && ring->geometry().contains(seen);
    };
    for (const QSize size : {QSize(1280, 760), QSize(1024, 480)}) {
        SCOPED_TRACE(size.height());
        m_appNav.resize(size);
        testing::settle(50);
        activate();
        ASSERT_TRUE(shownDetail(id));
        QPushButton *pay = shownDetail(id)->button(DetailAction::pay);
        ASSERT_TRUE(tabTo(pay));
        {
            QWidget *aw = QApplication::activeWindow();
            fprintf(stderr, "DIAG active=%s hasFocus=%d appFocus=%s\n", aw ? aw->metaObject()->className() : "null", int(pay->hasFocus()), QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "null");
        }
        press(Qt::Key_Return);
        QvrPaymentView *view = nullptr;
        ASSERT_TRUE(waitFor([&] {
            for (QvrPaymentView *v : board->findChildren<QvrPaymentView *>())
                if (v->isVisible() && v->state()->companyState() == 1)
                    view = v;
            return view != nullptr;
        }));
        activate();
        ASSERT_TRUE(waitFor([&] { return focus() && focus()->objectName() == QStringLiteral("cardNo1"); }));
        QWidget *shade = view->parentWidget();
        while (shade && shade->objectName() != QStringLiteral("overlayShade"))
            shade = shade->parentWidget();
        ASSERT_TRUE(shade);

        std::vector<QWidget *> walked;
        QWidget *start = focus();
        do {
            walked.push_back(focus());
            ASSERT_TRUE(shade->isAncestorOf(focus()))
                << focus()->metaObject()->className() << " " << focus()->objectName().toStdString()
                << " is not in the payment";
            EXPECT_TRUE(ringOnFocus()) << focus()->objectName().toStdString() << " is cut or shows no ring";
            EXPECT_TRUE(qobject_cast<QAbstractButton *>(focus()) || qobject_cast<QLineEdit *>(focus()) ||
                        qobject_cast<QPlainTextEdit *>(focus()))
                << focus()->objectName().toStdString() << " is a stop with nothing to do";
            press(Qt::Key_Tab);
        } while (focus() != start && walked.size() < 60);
        EXPECT_EQ(focus(), start) << "Tab goes round the payment";
        auto *memo = view->findChild<QPlainTextEdit *>(QStringLiteral("qvrMemo"));
        EXPECT_NE(std::find(walked.begin(), walked.end(), memo), walked.end()) << "Tab reaches the memo";
        EXPECT_TRUE(memo->toPlainText().isEmpty()) << "and leaves it without typing";
        for (auto it = walked.rbegin(); it != walked.rend(); ++it) {
            press(Qt::Key_Backtab);
            EXPECT_EQ(focus(), *it);
            EXPECT_TRUE(ringOnFocus()) << focus()->objectName().toStdString() << " is cut or shows no ring";
        }

        for (const QChar c : QStringLiteral("4111222233334444\t12\t28")) {
            if (c == u'\t')
                press(Qt::Key_Tab);
            else
                testing::typeOnFocus(window, c);
        }
        const CardEntry &card = view->state()->cardEntry();
        EXPECT_EQ(card.boxes[4].toStdString(), "12");
        EXPECT_EQ(card.boxes[5].toStdString(), "28");
        ASSERT_TRUE(focus());
        EXPECT_EQ(focus()->objectName().toStdString(), "qvrPay");
        EXPECT_TRUE(ringOnFocus());

        board->payments().money().closePaymentOverlay();
        ASSERT_TRUE(waitFor([&] { return focus() == table; }));
    }
}

// New calls come in and another desk changes the selected call: the refresh keeps the
// selected call and the keyboard on the list, also when it was in the call's detail.
TEST_F(BoardKeysTest, ARefreshKeepsTheSelectedCallAndTheKeyboard)
{
    const struct
    {
        const char *startsIn;
        bool changedElsewhere;
    } cases[] = {{"list", false}, {"detail", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.startsIn);
        const int id = selectByKeys();
        const DrCallItemPtr item = board->controller().selectedItem();
        ASSERT_TRUE(item && item->drCall);
        if (std::string(c.startsIn) == "detail") {
            ASSERT_TRUE(tabTo(shownDetail(id)->findChild<QLineEdit *>(QStringLiteral("driverSearch"))));
        }

        DrCall fresh = *item->drCall;
        fresh.iddrcall = 0;
        std::optional<ReplyBytes> registered;
        board->host().commands().registerDrCall(fresh, [&](ReplyBytes r) { registered = std::move(r); });
        ASSERT_TRUE(waitFor([&] { return registered.has_value(); }));
        if (c.changedElsewhere) {
            std::optional<ReplyBytes> changed;
            board->host().commands().toInquiryStateDrCall(id, [&](ReplyBytes r) { changed = std::move(r); });
            ASSERT_TRUE(waitFor([&] { return changed.has_value(); }));
        }
        const int rowsBefore = board->model().rowCount();
        refresh();
        ASSERT_TRUE(waitFor([&] { return board->model().rowCount() > rowsBefore; })) << "the new call is listed";
        ASSERT_TRUE(waitFor([&] { return shownDetail(id); }));

        EXPECT_EQ(board->controller().selectedId(), id);
        EXPECT_EQ(table->currentIndex().row(), selectedRow());
        EXPECT_EQ(focus(), table);
        const int next = selectedRow() + 1;
        pressKey(table, Qt::Key_Down);
        EXPECT_EQ(selectedRow(), next) << "the keys go on from the same call";
    }
}

} // namespace
} // namespace tavlin
