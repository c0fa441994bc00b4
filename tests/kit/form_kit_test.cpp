/*
 * Checks the parts that forms are built from: the branch picker without and with its widget, the
 * input checks, the phone and length-limited fields, and the panel that walks and confirms them.
 * The picker holds the list, the filter and the choice, and its widgets only show and feed it, so
 * most of its rules are tested with no window. The field tests work through real focus, key and
 * clipboard events, which is why they show a form and activate it before moving the focus. Many
 * tables run on one object, so a row can depend on the state the row before it left.
 */
#include "app/kit/branch_picker_widget.h"
#include "app/kit/fields/limited_text_edit.h"
#include "app/kit/fields/phone_field.h"
#include "app/kit/fields/select_all_on_focus.h"
#include "app/kit/form_panel.h"
#include "core/kit/branch_picker.h"
#include "core/kit/input_checks.h"
#include "qt_test_helpers.h"
#include "recording_host.h"
#include "test_branch.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tavlin {
namespace {

using testing::RecordingHost;

using testing::branch;

BranchList office()
{
    // The order and the gaps matter to the tests: branch 2 comes before 3, so it is the first
    // match for their shared name part; branch 3 has no phone; branch 1 is the one that
    // gradeOneOnly drops.
    return {branch(1, "Seoul HQ", "0212345678", 3), branch(2, "강남지사", "0299998888"),
            branch(3, "강북지사", ""), branch(4, "Busan", "0511112222")};
}

QList<int> ids(const BranchList &list)
{
    // Keeps the list's order, so comparing the ids checks the order of the branches as well.
    QList<int> out;
    for (const auto &b : list)
        out << b->idbranch;
    return out;
}

struct FakeMenu final : MenuHandle
{
    // Holds just the latest state, so a test sees whether the menu ended up open, not how many
    // calls led there.
    bool open = false;
    void openMenu() override { open = true; }
    void closeMenu() override { open = false; }
    bool isMenuOpen() const override { return open; }
};

TEST(BranchPicker, FiltersByNameAnyCaseOrByTheStoredPhoneText)
{
    BranchPicker picker;
    picker.setBranches(office());
    const struct
    {
        const char *keyword;
        QList<int> matches;
    } cases[] = {
        {"", {1, 2, 3, 4}}, {"seoul", {1}},   {"SEOUL", {1}},      {"지사", {2, 3}},
        {"9999", {2}},      {"02-", {}},      {"0", {1, 2, 4}},    {"xyz", {}},
    };
    for (const auto &c : cases) {
        picker.filter(QString::fromUtf8(c.keyword));
        EXPECT_EQ(ids(picker.filtered()), c.matches) << c.keyword;
    }
    EXPECT_EQ(BranchPicker::faceName(*office()[1]), QStringLiteral("강남지사 (029-999-8888)"));
    EXPECT_EQ(BranchPicker::faceName(*office()[2]), QStringLiteral("강북지사 ()"));
    // The last filter, "xyz", matched nothing, yet the field still shows branch 1, which
    // setBranches() chose: filtering narrows the list and leaves the choice alone.
    EXPECT_EQ(picker.fieldText(), QStringLiteral("Seoul HQ (021-234-5678) ▼"));
}

TEST(BranchPicker, TypingOpensOrClosesTheMenuAndEnterPicksTheFirstMatch)
{
    BranchPicker picker;
    FakeMenu menu;
    picker.setMenu(&menu);
    picker.setBranches(office());
    int loads = 0;
    // Connected after setBranches(), so the first choice it makes is not in the count.
    QObject::connect(&picker, &BranchPicker::branchChanged, [&] { ++loads; });

    const struct
    {
        const char *text;
        bool submitted;
        bool menuOpen;
        bool cleared;
        int selected;
        int loadsSoFar;
    } steps[] = {
        {"지사", false, true, false, 1, 0},
        {"xyz", false, false, false, 1, 0},
        {"xyz", true, false, false, 1, 0},  // Enter without a match picks nothing
        {"지사", true, false, true, 2, 1},  // the first in list order, menu closed, search emptied
        {"강남", true, false, true, 2, 1},  // the branch already selected loads nothing
        {"busan", true, false, true, 4, 2},
    };
    // The rows run on one picker and cannot be reordered. Entering "지사" moves the choice from 1 to
    // 2 and counts one load; "강남" finds 2 again, so the search is emptied but the count stays 1;
    // "busan" moves to 4 and makes it 2.
    for (const auto &s : steps) {
        SCOPED_TRACE(s.text);
        // The return value tells the caller to empty its search box, which happens on a pick and
        // not on mere typing.
        EXPECT_EQ(picker.branchFilter(QString::fromUtf8(s.text), s.submitted), s.cleared);
        EXPECT_EQ(menu.open, s.menuOpen);
        EXPECT_EQ(picker.selectedId(), s.selected);
        EXPECT_EQ(loads, s.loadsSoFar);
        if (s.cleared) {
            EXPECT_EQ(picker.filtered().size(), 4u) << "the full menu is back";
        }
    }
}

TEST(BranchPicker, OptionsLeaveOutGroupingLevelsAndOneBranch)
{
    BranchPicker picker;
    // Branch 1 falls to gradeOneOnly and 2 to excludeId, so the first one left, 3, becomes the
    // choice.
    picker.setBranches(office(), {.gradeOneOnly = true, .excludeId = 2});
    EXPECT_EQ(ids(picker.items()), (QList<int>{3, 4}));
    EXPECT_EQ(picker.selectedId(), 3);
    picker.setBranches({branch(9, "one", "")});
    EXPECT_FALSE(picker.searchShown());
    picker.setBranches({});
    // With nothing to choose from, the id is 0 and the field is blank; the earlier choice of 9
    // does not linger.
    EXPECT_EQ(picker.selectedId(), 0);
    EXPECT_EQ(picker.fieldText(), QString());
}

TEST(BranchPicker, AStoredChoiceIsShownOnlyWhenOfferedAndIsNotReported)
{
    BranchPicker picker;
    picker.setBranches(office(), {.gradeOneOnly = true});
    int loads = 0;
    QObject::connect(&picker, &BranchPicker::branchChanged, [&] { ++loads; });
    picker.preselect(4);
    EXPECT_EQ(picker.selectedId(), 4);
    picker.preselect(1); // a grouping level, not offered
    // An id that is not offered also drops the earlier choice of 4, so the field cannot go on
    // showing a branch other than the stored one.
    EXPECT_EQ(picker.selected(), nullptr);
    EXPECT_EQ(picker.fieldText(), QString());
    EXPECT_EQ(loads, 0);
    // Picking from nothing chosen is a change.
    picker.select(picker.items().front());
    EXPECT_EQ(loads, 1);
}

TEST(BranchPickerWidget, EnterInTheSearchPicksAndEmptiesIt)
{
    BranchPicker picker;
    picker.setBranches(office());
    QWidget window;
    auto *widget = new BranchPickerWidget(picker, &window);
    window.resize(800, 400);
    window.show();
    widget->search()->setText(QStringLiteral("bus"));
    // setText() emits textChanged but not textEdited, which is kept for the user's own edits, so
    // the typing signal is sent by hand.
    emit widget->search()->textEdited(widget->search()->text());
    EXPECT_TRUE(widget->isMenuOpen());
    EXPECT_EQ(widget->menu()->count(), 1);
    emit widget->search()->returnPressed();
    EXPECT_EQ(picker.selectedId(), 4);
    EXPECT_TRUE(widget->search()->text().isEmpty());
    EXPECT_FALSE(widget->isMenuOpen());
    EXPECT_EQ(widget->field()->text(), QStringLiteral("Busan (051-111-2222) ▼"));
}

TEST(BranchPickerWidget, EachCopyOfASharedPickerOpensItsOwnMenu)
{
    BranchPicker picker;
    picker.setBranches(office());
    QWidget window;
    auto *first = new BranchPickerWidget(picker, &window);
    auto *second = new BranchPickerWidget(picker, &window);
    window.resize(800, 400);
    window.show();
    first->search()->setText(QStringLiteral("bus"));
    emit first->search()->textEdited(first->search()->text());
    EXPECT_TRUE(first->isMenuOpen());
    EXPECT_FALSE(second->isMenuOpen());
    emit first->search()->returnPressed();
    // The choice lives in the shared picker, so the second copy shows it although nothing was
    // typed there.
    EXPECT_EQ(second->field()->text(), QStringLiteral("Busan (051-111-2222) ▼")) << "one choice for all";
    delete second;
    // The picker points at one menu at a time, here the copy last typed in. A widget being
    // destroyed may clear that pointer only if it is its own.
    EXPECT_EQ(picker.menu(), first) << "a copy going away leaves the used one";
}

// The first failing check in the list is the one alerted, and its field gets the focus
// once the alert is closed; nothing is alerted when all pass.
TEST(InputChecks, TheFirstFailureIsAlertedAndItsFieldFocused)
{
    RecordingHost host;
    QWidget form;
    auto *name = new QLineEdit(&form);
    auto *phone = new PhoneField(&form);
    auto *pwd = new QLineEdit(&form);
    form.show();
    QApplication::setActiveWindow(&form);
    // Starts the focus on a field that is not expected to get it, so that finding it on the phone
    // later proves it was moved.
    pwd->setFocus();

    const QString nameText = QStringLiteral("김");
    const QString phoneText = QStringLiteral("010-12");
    // The first check passes, and the second and third both fail: "010-12" is too short for a
    // phone and "김" has one character. Only the phone's text may reach the host.
    EXPECT_FALSE(passFieldChecks(host, {{atLeastTwo(QStringLiteral("김철수")), kNameTooShortText, name},
                                        {phoneOk(phoneText), kPhoneInvalidText, phone},
                                        {atLeastTwo(nameText), kNameTooShortText, name}}));
    EXPECT_EQ(host.alerts, QStringList{kPhoneInvalidText});
    host.closeAlert();
    EXPECT_TRUE(phone->hasFocus());

    EXPECT_TRUE(passFieldChecks(host, {{phoneOk(QStringLiteral("010-1234")), kPhoneInvalidText, phone},
                                       {passwordOk(QStringLiteral("abcd")), kPasswordTooShortText, pwd}}));
    EXPECT_EQ(host.alerts.size(), 1);

    // A form gone before the alert is closed: nothing to focus, nothing breaks.
    EXPECT_FALSE(passFieldChecks(host, {{false, kTitleTooShortText, name}}));
    // The field dies while its alert is still open, so whatever runs on closing has to notice that
    // the widget is gone before focusing it.
    delete name;
    host.closeAlert();
}

TEST(PhoneField, PastedNumbersBecomeDigitsAndAreDashedOnLeaving)
{
    const struct
    {
        const char *pasted;
        const char *digits;
        const char *shown;
    } cases[] = {
        {"010 1234 5678", "01012345678", "010-1234-5678"},
        {"(02)123-4567", "021234567", "021234567"},
        {"010.1234.5678", "01012345678", "010-1234-5678"},
        {"02-1234-5678", "0212345678", "021-234-5678"},
        {"abc", "", ""},
    };
    QWidget form;
    auto *phone = new PhoneField(&form);
    auto *next = new QLineEdit(&form);
    form.show();
    QApplication::setActiveWindow(&form);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pasted);
        phone->clear();
        phone->setFocus();
        QApplication::clipboard()->setText(QString::fromUtf8(c.pasted));
        phone->paste();
        EXPECT_EQ(phone->text(), QString::fromUtf8(c.digits)) << "digits only while typing";
        next->setFocus();
        // The test does not wait for the form to become active, and Qt sends no focus events
        // within an inactive window, so the leave is sent by hand. Where setFocus() has already
        // caused one, the second must leave the dashed text as it is.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(phone, &out);
        EXPECT_EQ(phone->text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(phone->digits(), QString::fromUtf8(c.digits));
    }
}

// Both limited fields through one face: load a stored text, put the cursor, type, paste.
struct LimitedField
{
    const char *name;
    // Each row's functions cast the widget back to the row's own class without a check, so they
    // may only be given what the same row's make() returned. The caller owns that widget.
    std::function<QWidget *()> make;
    std::function<void(QWidget *, const QString &)> load;
    std::function<QString(QWidget *)> text;
    std::function<void(QWidget *, int)> putCursor;
    std::function<void(QWidget *)> paste;
};

void sendKey(QWidget *w, int key, const QString &text = {})
{
    // The edits insert the event's text, not its key code, so a character needs the text argument,
    // while Backspace works by its key alone.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
}

// A stored text longer than the limit (another client wrote it) stays whole while the
// operator works elsewhere in it; only what the operator adds past the limit is dropped.
TEST(LimitedFields, AStoredTextPastTheLimitIsNeverCutOnlyWhatIsAddedPastIt)
{
    const LimitedField fields[] = {
        {"text edit", [] { return new LimitedTextEdit(10, 3, 5); },
         [](QWidget *w, const QString &t) { static_cast<LimitedTextEdit *>(w)->setPlainText(t); },
         [](QWidget *w) { return static_cast<LimitedTextEdit *>(w)->toPlainText(); },
         [](QWidget *w, int at) {
             auto *e = static_cast<LimitedTextEdit *>(w);
             QTextCursor c = e->textCursor();
             c.setPosition(at);
             e->setTextCursor(c);
         },
         [](QWidget *w) { static_cast<LimitedTextEdit *>(w)->paste(); }},
        {"line edit", [] { return new LimitedLineEdit(10); },
         [](QWidget *w, const QString &t) { static_cast<LimitedLineEdit *>(w)->setText(t); },
         [](QWidget *w) { return static_cast<LimitedLineEdit *>(w)->text(); },
         [](QWidget *w, int at) { static_cast<LimitedLineEdit *>(w)->setCursorPosition(at); },
         [](QWidget *w) { static_cast<LimitedLineEdit *>(w)->paste(); }},
    };
    const QString stored = QStringLiteral("0123456789ABCDE"); // 15, the limit is 10
    for (const LimitedField &f : fields) {
        SCOPED_TRACE(f.name);
        std::unique_ptr<QWidget> w(f.make());
        f.load(w.get(), stored);
        EXPECT_EQ(f.text(w.get()), stored) << "loading cuts nothing";

        f.putCursor(w.get(), 3);
        sendKey(w.get(), Qt::Key_X, QStringLiteral("x"));
        EXPECT_EQ(f.text(w.get()), stored) << "a key typed into it is refused, the rest stays";
        sendKey(w.get(), Qt::Key_Backspace);
        // The cursor was still at 3 after the refused key, so Backspace takes the "2". That leaves
        // 14 characters, still over the limit of 10, and they stay.
        EXPECT_EQ(f.text(w.get()), QStringLiteral("013456789ABCDE")) << "shortening cuts no more";

        QApplication::clipboard()->setText(QStringLiteral("pasted"));
        f.putCursor(w.get(), 0);
        f.paste(w.get());
        // With 14 characters there is no room at all, so nothing of the paste goes in.
        EXPECT_EQ(f.text(w.get()), QStringLiteral("013456789ABCDE"));

        // Within the limit the edit keeps what fits, where it was put.
        f.load(w.get(), QStringLiteral("abcdefg"));
        f.putCursor(w.get(), 3);
        f.paste(w.get());
        // Seven characters leave room for three, so "pas" goes in at the cursor and "ted" is
        // dropped; the tail "defg" is not pushed out. The text is then exactly 10 long, and the
        // next key is refused.
        EXPECT_EQ(f.text(w.get()), QStringLiteral("abcpasdefg"));
        f.putCursor(w.get(), 3);
        sendKey(w.get(), Qt::Key_X, QStringLiteral("x"));
        EXPECT_EQ(f.text(w.get()), QStringLiteral("abcpasdefg"));
    }
}

TEST(LimitedFields, TheCounterTurnsRedPastTheLimitAndCanShowOnlyThen)
{
    QWidget page;
    auto *field = new LimitedTextEdit(10, 3, 5, &page);
    QLabel *always = makeCharCounter(field, &page);
    QLabel *whenOver = makeCharCounter(field, &page, true);
    // isVisible() is true only when the parents are shown too, so the page comes up before the
    // counters are looked at.
    page.show();
    field->setPlainText(QStringLiteral("0123456789"));
    EXPECT_EQ(always->text(), QStringLiteral("10/10"));
    // Exactly 10 of 10 is still within the limit; the eleventh character is what sets "over".
    EXPECT_FALSE(always->property("over").toBool());
    EXPECT_TRUE(always->isVisible());
    EXPECT_FALSE(whenOver->isVisible());
    field->setPlainText(QStringLiteral("0123456789A"));
    EXPECT_EQ(whenOver->text(), QStringLiteral("11/10"));
    EXPECT_TRUE(always->property("over").toBool());
    EXPECT_TRUE(whenOver->isVisible());

    auto *line = new LimitedLineEdit(3, &page);
    // This counter is made after the page was shown, and Qt keeps such late children hidden until
    // they are shown explicitly, so it has to show itself when the text runs over.
    QLabel *lineCount = makeCharCounter(line, &page, true);
    line->setText(QStringLiteral("abcd"));
    EXPECT_EQ(lineCount->text(), QStringLiteral("4/3"));
    EXPECT_TRUE(lineCount->property("over").toBool());
    EXPECT_TRUE(lineCount->isVisible());
}

// A dialog that comes and goes takes the keyboard from the window, not from the field: the
// phone is not dashed under the operator's fingers, nor a select-all box selected. A box the
// window is given meanwhile (a failed check's, behind its alert) is come to, and selected.
TEST(FieldFocus, ADialogComingAndGoingNeitherLeavesNorComesToAField)
{
    QWidget form;
    auto *phone = new PhoneField(&form);
    auto *box = new QLineEdit(&form);
    selectAllOnFocus(box);
    auto *other = new QLineEdit(&form);
    form.show();
    QApplication::setActiveWindow(&form);
    const auto type = [](QWidget *w, const QString &text) {
        // One event per character, as from a keyboard; the key code does not matter because the
        // text is what gets inserted.
        for (const QChar c : text)
            sendKey(w, Qt::Key_unknown, QString(c));
    };
    const auto dialogComesAndGoes = [&](const std::function<void()> &meanwhile) {
        QDialog dialog(&form, Qt::Dialog | Qt::FramelessWindowHint);
        dialog.setWindowModality(Qt::WindowModal);
        dialog.open();
        // A failed ASSERT returns from this lambda only, so the test itself would run on to its
        // next checks.
        ASSERT_TRUE(testing::waitFor([&] { return dialog.isActiveWindow(); }));
        meanwhile();
        dialog.hide();
        QApplication::setActiveWindow(&form); // as the keyboard habits do
        // Lets work queued by the focus change run before the caller looks at the field.
        testing::runPosted();
    };

    phone->setFocus(Qt::TabFocusReason);
    type(phone, QStringLiteral("0101234567"));
    dialogComesAndGoes([] {});
    EXPECT_EQ(QApplication::focusWidget(), phone);
    EXPECT_EQ(phone->text().toStdString(), "0101234567");
    // Still ten bare digits with the cursor at the end, so the next digit typed would land where
    // the operator expects it.
    EXPECT_EQ(phone->cursorPosition(), 10);
    other->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(phone->text().toStdString(), "010-123-4567") << "left";

    box->setFocus(Qt::TabFocusReason);
    // Runs a select-all still queued from entering the box before the typing starts; coming later,
    // it would select the typed "12" and spoil the check below.
    testing::runPosted();
    type(box, QStringLiteral("12"));
    dialogComesAndGoes([] {});
    EXPECT_EQ(QApplication::focusWidget(), box);
    EXPECT_FALSE(box->hasSelectedText());
    EXPECT_EQ(box->cursorPosition(), 2);

    other->setFocus(Qt::TabFocusReason);
    // The form is inactive behind the dialog, so the box only becomes its focus widget now and
    // gets the keyboard when the form is active again. That counts as a real arrival, unlike the
    // return to the same field above.
    dialogComesAndGoes([&] { box->setFocus(Qt::OtherFocusReason); });
    EXPECT_EQ(QApplication::focusWidget(), box);
    EXPECT_EQ(box->selectedText().toStdString(), "12");
}

TEST(FormPanel, EnterWalksTheFieldsAndConfirmsOnTheLast)
{
    QWidget screen;
    auto *panel = new FormPanel(&screen);
    auto *a = new QLineEdit(panel);
    auto *b = new QLineEdit(panel);
    panel->addField(a);
    panel->addField(b);
    int confirmed = 0;
    panel->onConfirm([&] { ++confirmed; });
    screen.show();
    QApplication::setActiveWindow(&screen);
    panel->open();
    EXPECT_TRUE(a->hasFocus());
    // One event serves both fields: Enter on the first only moves the focus on, and Enter on the
    // last confirms. The fields are walked in the order of the addField() calls.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(a, &enter);
    EXPECT_TRUE(b->hasFocus());
    EXPECT_EQ(confirmed, 0);
    QApplication::sendEvent(b, &enter);
    EXPECT_EQ(confirmed, 1);

    // The dialog deletes itself after closing, so it has to be made with new, and the QPointer
    // turns null when that happens.
    QPointer<FormDialog> dialog = new FormDialog(&screen, QStringLiteral("등록"));
    int answered = 0;
    dialog->onConfirm([&] { ++answered; });
    dialog->open();
    dialog->panel()->confirm();
    // deleteLater() waits for an event loop, and none runs here, so the pending deletion is
    // carried out by asking for that event type by name.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(answered, 1);
    EXPECT_TRUE(dialog.isNull()) << "deleted when closed";
}

} // namespace
} // namespace tavlin
