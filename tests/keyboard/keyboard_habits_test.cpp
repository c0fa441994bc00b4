// Enter presses the focused button and the focus wears one ring, whatever the screen's style.
#include "app/app_style.h"
#include "app/colors.h"
#include "app/keyboard_habits.h"
#include "app/screen_base/alert_dialog.h"
#include "app/screen_base/wait_overlay.h"
#include "qt_key_helpers.h"
#include "qt_test_helpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <optional>

namespace tavlin {
namespace {

using testing::pressKey;

class KeyboardHabitsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_sheet = qApp->styleSheet();
        applyAppStyle(*qApp);
        installKeyboardHabits(*qApp);
        m_column = new QVBoxLayout(&m_window);
        m_window.resize(420, 360);
    }
    void TearDown() override { qApp->setStyleSheet(m_sheet); }

    template <class W> W *add(W *w)
    {
        m_column->addWidget(w);
        return w;
    }
    void showActive()
    {
        m_window.show();
        QApplication::setActiveWindow(&m_window);
        ASSERT_TRUE(testing::waitFor([&] { return m_window.isActiveWindow(); }));
    }

    QString m_sheet;
    QWidget m_window;
    QVBoxLayout *m_column = nullptr;
};

TEST_F(KeyboardHabitsTest, EnterPressesAFocusedPushOrToolButtonAsSpaceDoes)
{
    auto *push = add(new QPushButton(QStringLiteral("등록")));
    auto *tool = add(new QToolButton);
    tool->setFocusPolicy(Qt::StrongFocus);
    auto *check = add(new QCheckBox(QStringLiteral("팝업")));
    auto *disabled = add(new QPushButton(QStringLiteral("삭제")));
    disabled->setEnabled(false);
    showActive();
    int pushes = 0, tools = 0, disabledPushes = 0;
    QObject::connect(push, &QPushButton::clicked, [&] { ++pushes; });
    QObject::connect(tool, &QToolButton::clicked, [&] { ++tools; });
    QObject::connect(disabled, &QPushButton::clicked, [&] { ++disabledPushes; });

    push->setFocus(Qt::TabFocusReason);
    pressKey(push, Qt::Key_Return);
    EXPECT_EQ(pushes, 1);
    tool->setFocus(Qt::TabFocusReason);
    pressKey(tool, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(tools, 1) << "the keypad's Enter too";
    pressKey(push, Qt::Key_Return);
    EXPECT_EQ(pushes, 1) << "only the focused button";

    // A held key presses once; a disabled button never; a check box leaves Enter to its form.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    push->setFocus();
    QApplication::sendEvent(push, &repeat);
    EXPECT_EQ(pushes, 1);
    pressKey(disabled, Qt::Key_Return);
    EXPECT_EQ(disabledPushes, 0);
    check->setFocus();
    pressKey(check, Qt::Key_Return);
    EXPECT_FALSE(check->isChecked());
}

// A memo is one field of its form, however a screen made it: Tab and Shift+Tab leave it and
// type nothing; Enter still starts a new line.
TEST_F(KeyboardHabitsTest, TabAndShiftTabLeaveEveryTextBox)
{
    auto *before = add(new QLineEdit);
    auto *plain = add(new QPlainTextEdit);
    auto *rich = add(new QTextEdit);
    auto *after = add(new QLineEdit);
    showActive();
    const auto text = [](QWidget *box) {
        if (auto *p = qobject_cast<QPlainTextEdit *>(box))
            return p->toPlainText();
        return static_cast<QTextEdit *>(box)->toPlainText();
    };
    const struct
    {
        QWidget *box;
        QWidget *next;
        QWidget *previous;
    } boxes[] = {{plain, rich, before}, {rich, after, plain}};
    for (const auto &b : boxes) {
        SCOPED_TRACE(b.box->metaObject()->className());
        b.box->setFocus(Qt::MouseFocusReason);
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
        QApplication::sendEvent(b.box, &tab);
        EXPECT_EQ(QApplication::focusWidget(), b.next);
        b.box->setFocus(Qt::MouseFocusReason);
        QKeyEvent backtab(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier, QStringLiteral("\t"));
        QApplication::sendEvent(b.box, &backtab);
        EXPECT_EQ(QApplication::focusWidget(), b.previous);
        b.box->setFocus(Qt::MouseFocusReason);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(b.box, &enter);
        EXPECT_EQ(QApplication::focusWidget(), b.box);
        EXPECT_EQ(text(b.box).toStdString(), "\n");
    }
}

// The question's focused "아니오" still answers no on Enter; "네" needs its own focus.
TEST_F(KeyboardHabitsTest, AQuestionStillAnswersNoOnEnter)
{
    showActive();
    int no = 0, yes = 0;
    std::optional<bool> result;
    auto *question = new AlertDialog(AlertDialog::Kind::question, QStringLiteral("정말로 삭제하시겠습니까?"),
                                     &m_window, [&] { ++no; }, [&] { ++yes; }, [&](bool r) { result = r; });
    question->open();
    ASSERT_TRUE(testing::waitFor([&] { return question->focusWidget() != nullptr; }));
    pressKey(question->focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(testing::waitFor([&] { return result.has_value(); }));
    EXPECT_FALSE(*result);
    EXPECT_EQ(no, 1);
    EXPECT_EQ(yes, 0);
}

// A closing dialog hands the keyboard back to its window, even where no window manager does
// (the keys would otherwise go nowhere after every wait or question); a dialog that came over
// an alert hands it back to the alert, whose Enter then answers it. A wait that comes over an
// alert never takes the keyboard from it.
TEST_F(KeyboardHabitsTest, AClosingDialogHandsTheKeyboardBackToItsWindow)
{
    auto *field = add(new QLineEdit);
    showActive();
    field->setFocus();
    auto *dialog = new QDialog(&m_window, Qt::Dialog | Qt::FramelessWindowHint);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    ASSERT_TRUE(testing::waitFor([&] { return dialog->isActiveWindow(); }));
    dialog->hide();
    ASSERT_TRUE(testing::waitFor([&] { return m_window.isActiveWindow(); }));
    EXPECT_TRUE(field->hasFocus());
    delete dialog;

    std::optional<bool> answered;
    auto *alert = new AlertDialog(AlertDialog::Kind::alert, QStringLiteral("확인하세요"), &m_window,
                                  {}, {}, [&](bool confirmed) { answered = confirmed; });
    alert->open();
    ASSERT_TRUE(testing::waitFor([&] { return alert->confirmButton()->hasFocus(); }));
    auto *over = new QDialog(&m_window, Qt::Dialog | Qt::FramelessWindowHint);
    over->setWindowModality(Qt::WindowModal);
    over->open();
    ASSERT_TRUE(testing::waitFor([&] { return over->isActiveWindow(); }));
    over->hide();
    ASSERT_TRUE(testing::waitFor([&] { return QApplication::activeWindow() != nullptr; }));
    EXPECT_EQ(QApplication::activeWindow(), alert) << "back to the alert the dialog covered";
    delete over;
    WaitOverlay *wait = WaitOverlay::of(&m_window);
    wait->acquire();
    ASSERT_TRUE(testing::waitFor([&] { return wait->isVisible(); }));
    testing::settle();
    EXPECT_EQ(QApplication::activeWindow(), alert) << "the wait leaves the keyboard with the alert";
    wait->release();
    ASSERT_TRUE(testing::waitFor([&] { return !wait->isVisible(); }));
    EXPECT_EQ(QApplication::activeWindow(), alert);
    ASSERT_TRUE(alert->confirmButton()->hasFocus());
    pressKey(alert->confirmButton(), Qt::Key_Return);
    ASSERT_TRUE(testing::waitFor([&] { return answered.has_value(); }));
    EXPECT_TRUE(*answered);
    ASSERT_TRUE(testing::waitFor([&] { return m_window.isActiveWindow(); }));
    EXPECT_TRUE(field->hasFocus());
}

// The ring: drawn just outside the focused widget over borders the screens' own rules give
// (an id rule outweighs any :focus rule), following the focus, cut by a scrolling parent.
TEST_F(KeyboardHabitsTest, TheFocusWearsOneRingOverTheScreensOwnBorders)
{
    // Inputs and buttons whose own rules draw their borders (card boxes, the payment memo,
    // the automatic hand-over's seconds, a plain button).
    auto *card = add(new QLineEdit);
    card->setProperty("cardBox", true);
    auto *memo = add(new QPlainTextEdit);
    memo->setObjectName(QStringLiteral("qvrMemo"));
    memo->setFixedHeight(60);
    auto *seconds = add(new QLineEdit);
    seconds->setObjectName(QStringLiteral("autoExportSeconds"));
    auto *button = add(new QPushButton(QStringLiteral("카드결제")));
    button->setObjectName(QStringLiteral("qvrPay"));
    auto *scroll = add(new QScrollArea);
    scroll->setFixedHeight(60);
    auto *inner = new QWidget;
    auto *innerColumn = new QVBoxLayout(inner);
    auto *deep = new QLineEdit;
    innerColumn->addSpacing(200);
    innerColumn->addWidget(deep);
    scroll->setWidget(inner);
    scroll->setWidgetResizable(true);
    showActive();

    for (QWidget *w : std::initializer_list<QWidget *>{card, memo, seconds, button}) {
        SCOPED_TRACE(w->metaObject()->className() + std::string(" ") + w->objectName().toStdString());
        w->setFocus(Qt::TabFocusReason);
        QWidget *ring = focusRingOf(&m_window);
        ASSERT_TRUE(ring && ring->isVisible());
        const QRect at(w->mapTo(&m_window, QPoint(0, 0)), w->size());
        EXPECT_EQ(ring->geometry(), at.adjusted(-2, -2, 2, 2));
        const QImage image = m_window.grab().toImage();
        EXPECT_EQ(QColor(image.pixel(at.left() - 1, at.center().y())), accentButtonTextColor);
        EXPECT_EQ(QColor(image.pixel(at.center().x(), at.top() - 1)), accentButtonTextColor);
    }

    // Given the keyboard out of sight (by the screen, not by Tab), the field comes into sight
    // whole with its ring; scrolled away, the ring goes; scrolled in, it comes back cut by the view.
    deep->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(focusRingOf(&m_window)->isVisible());
    const QRect viewport(scroll->viewport()->mapTo(&m_window, QPoint(0, 0)), scroll->viewport()->size());
    EXPECT_TRUE(viewport.contains(QRect(deep->mapTo(&m_window, QPoint(0, 0)), deep->size())));
    scroll->verticalScrollBar()->setValue(0);
    EXPECT_FALSE(focusRingOf(&m_window)->isVisible());
    scroll->ensureWidgetVisible(deep);
    ASSERT_TRUE(testing::waitFor([&] { return focusRingOf(&m_window)->isVisible(); }));
    EXPECT_TRUE(viewport.contains(focusRingOf(&m_window)->geometry()));

    // Nothing focused, no ring.
    deep->clearFocus();
    EXPECT_FALSE(focusRingOf(&m_window)->isVisible());
}

} // namespace
} // namespace tavlin
