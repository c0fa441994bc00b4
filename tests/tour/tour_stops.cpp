#include "tour_stops.h"

#include "app/screen_base/choice_dialog.h"
#include "app/screen_base/scene_common.h"
#include "app/screen_registry.h"
#include "qt_test_helpers.h"
#include "row_button_clicks.h"
#include "widget_clipping.h"
#include "core/handover/auto_export_controller.h"
#include "core/editor/call_view_controller.h"
#include "core/editor/call_view_lookup.h"
#include "core/board/dr_call_tabs.h"
#include "core/desk/held_payments.h"
#include "core/desk/unknown_registrations.h"
#include "left_registration.h"
#include "core/screen_base/menu_rules.h"
#include "scenes/customers/man_customer_parts.h"
#include "scenes/handover/scene_auto_export.h"
#include "scenes/customers/scene_customer_call.h"
#include "scenes/customers/scene_customer_mileage.h"
#include "scenes/customers/scene_man_customer.h"
#include "scenes/board/dr_call_list_detail.h"
#include "scenes/board/dr_call_list_payments.h"
#include "scenes/board/scene_dr_call_list.h"
#include "scenes/staff/man_staff_parts.h"
#include "core/home/data_home.h"
#include "records/people/staff.h"
#include "scenes/app_service/scene_man_app_service.h"
#include "scenes/staff/scene_man_staff.h"
#include "scenes/branch_conf/scene_man_branch_conf.h"
// The driver register and the member's own information.
#include "scenes/drivers/scene_man_driver.h"
#include "scenes/my_info/scene_my_info.h"
// Customer payments and receipts.
#include "scenes/customers/customer_payment_model.h"
#include "scenes/customers/scene_customer_payment.h"
#include "scenes/receipt/widget_receipt.h"
#include "scenes/notices/man_notice_parts.h"
#include "scenes/notices/scene_man_notice.h"
#include "scenes/suggestions/scene_suggestion.h"
#include "scenes/suggestions/suggestion_parts.h"
#include "app/kit/fields/limited_text_edit.h"
#include "scenes/editor/widget_address_search.h"
#include "scenes/editor/widget_call_view.h"
#include "scenes/board/widget_driver_assignment.h"
#include "map/google_map_windows.h"

#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>

#include <algorithm>
#include <memory>

namespace tavlin {

namespace {

// What the argument routes open with unless a stop says otherwise: the demo office's first
// customer (강남점, 홍길동), as the call board opens them.
SceneArguments demoArguments()
{
    SceneArguments a;
    a.idbranch = 11;
    a.idcustomer = 301;
    a.telno = QStringLiteral("01055551001");
    a.idpaymentresult = 0;
    return a;
}

using testing::waitFor;
using testing::clickRowButton;

// The board with every state button on over yesterday and today, searched once the
// opening search has answered; with `select`, then the first 접수 row selected, which loads
// its call and opens its particulars under it.
QString showAllCalls(MySceneState *screen, bool select)
{
    auto *board = static_cast<DrCallListSceneState *>(screen);
    DrCallListController &c = board->controller();
    if (!waitFor([&] { return !c.isRequesting(); }))
        return QStringLiteral("the opening search did not answer");
    c.onStateButtonSelected(0);
    c.onPeriodSelected(PeriodItem::last2days);
    c.onSearchSelect();
    if (!waitFor([&] { return !c.isRequesting(); }) || c.filteredCallItems().empty())
        return QStringLiteral("no calls listed");
    if (!select)
        return {};
    for (const DrCallItemPtr &row : c.filteredCallItems()) {
        if (row->state != 1)
            continue;
        c._onDrCallItemSelected(row->iddrcall);
        // The detail is complete once the driver list is in.
        if (!waitFor([&] { return board->findChild<DriverAssignmentView *>() != nullptr; }))
            return QStringLiteral("the selected row's detail did not open");
        return {};
    }
    return QStringLiteral("no 접수 row to select");
}

// The chooser put before the operator when the list cannot tell which call a registration
// whose reply was lost became, over the board, with two of its calls as the candidates.
QString lostRegistrationChooser(MySceneState *screen)
{
    if (QString why = showAllCalls(screen, false); !why.isEmpty())
        return why;
    auto *board = static_cast<DrCallListSceneState *>(screen);
    std::vector<DrCallItem> rows;
    for (const DrCallItemPtr &row : board->controller().filteredCallItems())
        if (rows.size() < 2)
            rows.push_back(*row);
    call_editor::askWhichRegistered(screen->host(), QStringLiteral("접수"), rows, {}, {}, {});
    if (!waitFor([&] {
            const auto *chooser = screen->window()->findChild<ChoiceDialog *>();
            return chooser && chooser->isVisible();
        }))
        return QStringLiteral("the chooser did not open");
    return {};
}

// The board with a registration left unknown: its 접수 확인 chip beside the unapplied
// payments' and, asked, the question before the board is left.
QString showUnknownRegistration(MySceneState *screen, bool leaving)
{
    if (QString why = showAllCalls(screen, false); !why.isEmpty())
        return why;
    UnknownRegistrations::keep(testing::leftRegistration(11, 101));
    if (leaving)
        screen->host().askYesNo(leaveWithUnknownRegistrationsText(UnknownRegistrations::allNames()), {});
    testing::settle(300);
    return {};
}

// The board with its card payments not yet applied to a call listed in red chips.
QString showUnusedPayments(MySceneState *screen)
{
    if (QString why = showAllCalls(screen, false); !why.isEmpty())
        return why;
    auto *board = static_cast<DrCallListSceneState *>(screen);
    if (!waitFor([&] { return !board->payments().money().unusedCardPayments().empty(); }))
        return QStringLiteral("no unapplied card payment listed");
    return {};
}

// A money overlay over the board: the payment for an unpaid card row, or the receipt of a
// paid one.
QString showMoneyOverlay(MySceneState *screen, bool receipt)
{
    if (QString why = showAllCalls(screen, false); !why.isEmpty())
        return why;
    auto *board = static_cast<DrCallListSceneState *>(screen);
    DrCallListMoney &money = board->payments().money();
    for (const DrCallItemPtr &row : board->controller().filteredCallItems()) {
        if (receipt && row->idpaymentresult != 0) {
            money.onReceiptSelected(*row);
            if (!waitFor([&] { return money.receiptOverlay().has_value(); }))
                return QStringLiteral("the receipt did not open");
            testing::settle(300);
            return {};
        }
        if (!receipt && row->isPayableCall() && row->unpaidCard > 0) {
            money.onPaymentSelected(*row);
            if (!waitFor([&] { return money.paymentOverlay().has_value(); }))
                return QStringLiteral("the payment overlay did not open");
            testing::settle(300);
            return {};
        }
    }
    return QStringLiteral("no row for the overlay");
}

// The selected 접수 row of "DrCallList-selected" with its driver menu open.
QString openDriverMenu(MySceneState *s)
{
    if (QString why = showAllCalls(s, true); !why.isEmpty())
        return why;
    QWidget *pick = s->findChild<QWidget *>(QStringLiteral("driverPick"));
    if (!pick)
        return QStringLiteral("no driver pick field");
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), pick->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pick, &press);
    return {};
}

// Keys typed into a field, as the operator types them.
void typeInto(QWidget *field, const QString &text)
{
    // Focus moves reach the fields only in the active window.
    field->window()->activateWindow();
    QApplication::setActiveWindow(field->window());
    field->setFocus();
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(field, &press);
    }
}

// The editor of the tab on show.
DrCallView *shownEditor(MySceneState *s)
{
    for (DrCallView *view : s->findChildren<DrCallView *>())
        if (view->isVisible())
            return view;
    return nullptr;
}

// "접수" pressed: the new tab's editor once its branch rules are in.
DrCallView *newCallEditor(MySceneState *s, QString *why)
{
    auto *newCall = s->findChild<QPushButton *>(QStringLiteral("drCallListNewCall"));
    if (!newCall || !waitFor([&] { return newCall->isEnabled(); })) {
        *why = QStringLiteral("no 접수 button");
        return nullptr;
    }
    newCall->click();
    DrCallView *view = nullptr;
    if (!waitFor([&] {
            view = shownEditor(s);
            return view && !view->controller().policyDesc().isEmpty();
        })) {
        *why = QStringLiteral("the new call's editor did not open");
        return nullptr;
    }
    return view;
}

// A new call whose phone finds a regular customer of the demo office: the customer's
// buttons, private memo and usable mileage show.
QString newCallWithCustomer(MySceneState *s)
{
    QString why;
    DrCallView *view = newCallEditor(s, &why);
    if (!view)
        return why;
    typeInto(view->phoneField(), QStringLiteral("01055551001"));
    view->phone2Field()->setFocus();
    if (!waitFor([&] { return view->controller().customer().has_value(); }))
        return QStringLiteral("the demo customer was not found");
    return {};
}

// The first 접수 row open in a 수정 tab.
QString savedCallInEditor(MySceneState *s)
{
    if (QString why = showAllCalls(s, true); !why.isEmpty())
        return why;
    for (QPushButton *b : s->findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("수정") && b->isVisible()) {
            b->click();
            if (!waitFor([&] { return shownEditor(s) && !shownEditor(s)->controller().policyDesc().isEmpty(); }))
                return QStringLiteral("the 수정 tab did not open");
            return {};
        }
    return QStringLiteral("no 수정 button");
}

// The same row open in a 수정 tab, then two new calls.
QString openEditorTabs(MySceneState *s)
{
    if (QString why = savedCallInEditor(s); !why.isEmpty())
        return why;
    QString why;
    for (int i = 0; i < 2; ++i)
        if (!newCallEditor(s, &why))
            return why;
    return {};
}

// Six calls left unknown and a held approval beside an open editor, where the list is at its
// narrowest: each "접수 확인" chip and each payment's chip in sight, the strip growing with its
// rows.
QString unknownRegistrationsBesideEditor(MySceneState *s)
{
    QString why;
    if (!newCallEditor(s, &why))
        return why;
    if (QString why = showUnknownRegistration(s, false); !why.isEmpty())
        return why;
    // A card-paid one's approval held for the operator beside them.
    const quint64 holder = DataHome::newPaymentHolder();
    HeldPayments::describe(holder, HeldDetail::of(0, 0, held_step::payCard));
    DataHome::holdCardPayment(holder, {1002, QStringLiteral("30001001"), {}, 16500});
    HeldPayments::orphan(holder);
    for (const char *cid : {"01077772002", "01012345678", "01098765432", "01033334444"}) {
        UnknownRegistration left = testing::leftRegistration(11, 101);
        left.sent.cid = cid;
        UnknownRegistrations::keep(left);
    }
    // A caller without a phone: the chip names both places short.
    UnknownRegistration noPhone = testing::leftRegistration(11, 101);
    noPhone.sent.cid.clear();
    noPhone.sent.start->desc = "서울 강남구 역삼동 823";
    noPhone.sent.dest->desc = "서울 중구 봉래동2가 122";
    UnknownRegistrations::keep(noPhone);
    // The card payments not yet applied come with the board's first money read.
    if (!waitFor([&] { return !s->findChildren<QPushButton *>(QStringLiteral("drCallListPaymentChip")).isEmpty(); }))
        return QStringLiteral("no 미사용결제 chips beside them");
    testing::settle(300);
    const auto chips = s->findChildren<QPushButton *>(QStringLiteral("drCallListUnknownChip"));
    if (chips.size() != 6)
        return QStringLiteral("%1 접수 확인 chips, not 6").arg(chips.size());
    QList<QPushButton *> all = chips;
    all << s->findChildren<QPushButton *>(QStringLiteral("drCallListHeldChip"))
        << s->findChildren<QPushButton *>(QStringLiteral("drCallListPaymentChip"));
    const auto inSight = [](const QPushButton *chip) {
        const QWidget *viewport = chip->parentWidget()->parentWidget();
        return chip->isVisible() && viewport->rect().contains(QRect(chip->mapTo(viewport, QPoint(0, 0)), chip->size()));
    };
    // The strip grows once the board's layout pass is over.
    waitFor([&] { return std::all_of(all.begin(), all.end(), inSight); });
    for (const QPushButton *chip : all)
        if (!inSight(chip))
            return QStringLiteral("hidden in the strip: ") + chip->text();
    return {};
}

// A new tab set to card for a ride whose other sending is left unknown with its approval held:
// the question over the editor, naming both, before any card is taken.
QString rideApprovalHeldQuestion(MySceneState *s)
{
    if (QString why = newCallWithCustomer(s); !why.isEmpty())
        return why;
    const quint64 key = UnknownRegistrations::keep(testing::leftRegistration(11, 101));
    JournalEntry held;
    held.payment.authno = QStringLiteral("30001001");
    held.payment.idpaymentresult = 1001;
    held.payment.orderNo = QStringLiteral("DEMO-1");
    held.payment.amount = 22000;
    s->host().askYesNo(call_editor::rideApprovalHeldQuestion(UnknownRegistrations::nameOf(key),
                                                            HeldPayments::nameOf(held)),
                       {});
    testing::settle(300);
    return {};
}

// A selected row beside an open editor, where the list is at its narrowest: the row's
// detail keeps the width its controls need and scrolls sideways with the columns.
QString selectedRowBesideEditor(MySceneState *s)
{
    QString why;
    if (!newCallEditor(s, &why))
        return why;
    if (QString why = showAllCalls(s, true); !why.isEmpty())
        return why;
    testing::settle(100);
    auto *detail = s->findChild<QWidget *>(QStringLiteral("drCallListDetail"));
    if (!detail || !detail->isVisible())
        return QStringLiteral("no detail under the selected row");
    if (detail->width() < detail->minimumSizeHint().width())
        return QStringLiteral("the detail is squeezed to %1 of the %2 it needs")
            .arg(detail->width())
            .arg(detail->minimumSizeHint().width());
    return {};
}

// The board worked by keyboard: the list has the keys and its first row is selected by an
// arrow; with `inDetail` Tab then went on to the first stop of the row's detail.
QString boardByKeys(MySceneState *s, bool inDetail)
{
    if (QString why = showAllCalls(s, false); !why.isEmpty())
        return why;
    auto *board = static_cast<DrCallListSceneState *>(s);
    auto *table = s->findChild<QTableView *>(QStringLiteral("drCallListTable"));
    if (!table)
        return QStringLiteral("no call list");
    const auto press = [](QWidget *w, int key) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &down);
    };
    QApplication::setActiveWindow(s->window());
    table->setFocus(Qt::TabFocusReason);
    press(table, Qt::Key_Down);
    if (!waitFor([&] { return board->detailView() && board->detailView()->isVisible(); }))
        return QStringLiteral("the arrow opened no detail");
    testing::settle(200);
    QApplication::setActiveWindow(s->window());
    table->setFocus(Qt::TabFocusReason);
    if (inDetail)
        press(table, Qt::Key_Tab);
    QWidget *focus = s->window()->focusWidget();
    if (inDetail ? !(focus && board->detailView()->isAncestorOf(focus)) : focus != table)
        return QStringLiteral("the keyboard is not where the keys put it");
    return {};
}

// A new call searching its start: the demo address service's hits, the first with its map.
QString addressSearchWithHitMap(MySceneState *s)
{
    QString why;
    DrCallView *view = newCallEditor(s, &why);
    if (!view)
        return why;
    typeInto(view->slot(0).search, QStringLiteral("강남"));
    if (!waitFor([&] { return !view->addressSearch().addressItems().empty(); }))
        return QStringLiteral("no address hits");
    view->addressSearch().toggleAddressItem(0);
    auto *results = view->findChild<AddressSearchWidget *>();
    if (!waitFor([results] { return results && results->card(0) && results->card(0)->map() && results->card(0)->map()->isVisible(); }))
        return QStringLiteral("the hit's map did not open");
    return {};
}

// The saved call's editor with its start place's map open in the slot.
QString editorWithSlotMap(MySceneState *s)
{
    if (QString why = savedCallInEditor(s); !why.isEmpty())
        return why;
    DrCallView *view = shownEditor(s);
    const DrCallView::Slot &start = view->slot(0);
    if (!start.mapButton || !view->controller().place(0).address)
        return QStringLiteral("the saved call has no start place");
    start.mapButton->click();
    if (!waitFor([&] { return start.map && start.map->isVisible(); }))
        return QStringLiteral("the slot map did not open");
    return {};
}

// The new call of "CallEditor-new-call" paid by card: the payment view over the editor.
QString openPayment(MySceneState *s);

QString paymentOverEditor(MySceneState *s)
{
    if (QString why = newCallWithCustomer(s); !why.isEmpty())
        return why;
    return openPayment(s);
}

// "결제" of the shown editor, paid by "카/페".
QString openPayment(MySceneState *s)
{
    DrCallView *view = shownEditor(s);
    view->controller().onPayTypeSelect(2); // "카/페"
    for (QPushButton *b : view->findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("결제") && b->isVisible()) {
            b->click();
            if (!waitFor([&] { return view->paymentOverlayShown(); }))
                return QStringLiteral("the payment did not open");
            return {};
        }
    return QStringLiteral("no 결제 button");
}

// The payment view of a new call of 종로점, which has no SMS setting, for its regular.
QString paymentWithoutSms(MySceneState *s)
{
    QString why;
    DrCallView *view = newCallEditor(s, &why);
    if (!view)
        return why;
    const BranchInfoPtr branch = DataHome::signedInStaff.value()->findBranch(14);
    if (!branch)
        return QStringLiteral("no 종로점");
    view->controller().onBranchSelected(false, branch);
    if (!waitFor([&] { return view->controller().feeCalcData().idbranch == 14; }))
        return QStringLiteral("종로점's fees did not load");
    typeInto(view->phoneField(), QStringLiteral("01055551004"));
    view->phone2Field()->setFocus();
    if (!waitFor([&] { return view->controller().customer().has_value(); }))
        return QStringLiteral("종로점's regular was not found");
    return openPayment(s);
}

// The payment view waiting on the customer: the link was texted.
QString paymentWaitingOnCustomer(MySceneState *s)
{
    if (QString why = paymentOverEditor(s); !why.isEmpty())
        return why;
    for (QPushButton *b : shownEditor(s)->findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("고객직접결제(문자전송)") && b->isVisible()) {
            b->click();
            if (!waitFor([&] {
                    for (QPushButton *c : shownEditor(s)->findChildren<QPushButton *>())
                        if (c->text() == QStringLiteral("결제상태조회") && c->isVisible())
                            return true;
                    return false;
                }))
                return QStringLiteral("the waiting overlay did not show");
            return {};
        }
    return QStringLiteral("no 고객직접결제 button");
}

// The customer-app settings of the first branch that takes calls.
QString appServiceOfCallBranch(MySceneState *s)
{
    auto &controller = static_cast<ManAppServiceSceneState *>(s)->controller();
    BranchPicker &picker = controller.picker();
    for (const BranchInfoPtr &branch : picker.items())
        if (branch->grade == 1) {
            picker.select(branch);
            if (!waitFor([&] { return controller.loadedBranch() == branch->idbranch; }))
                return QStringLiteral("the branch's settings did not load");
            return {};
        }
    return QStringLiteral("no branch that takes calls");
}

// A message written, ready to go.
QString fcmMessageTyped(MySceneState *s)
{
    auto *title = s->findChild<QLineEdit *>(QStringLiteral("manFcmTitle"));
    auto *content = s->findChild<QPlainTextEdit *>(QStringLiteral("manFcmContent"));
    if (!title || !content)
        return QStringLiteral("no message fields");
    title->setText(QStringLiteral("연말 감사 이벤트"));
    content->setPlainText(QStringLiteral("12월 한 달 동안 대리운전을 이용하시면\n마일리지를 두 배로 적립해 드립니다."));
    return {};
}

// The staff screen with its add panel open and partly filled.
QString staffAddPanel(MySceneState *s)
{
    auto *staff = static_cast<ManStaffSceneState *>(s);
    if (!waitFor([&] { return staff->list()->model()->rowCount() > 0; }))
        return QStringLiteral("the staff list did not load");
    staff->addButton()->click();
    StaffPanel *add = staff->addPanel();
    add->field(StaffField::loginId)->setText(QStringLiteral("gangnam5"));
    add->field(StaffField::name)->setText(QStringLiteral("홍신입"));
    add->grantButton(StaffRightSlot::call)->setChecked(true);
    return {};
}

// The staff screen editing its second card (the first is the signed-in member).
QString staffEditPanel(MySceneState *s)
{
    auto *staff = static_cast<ManStaffSceneState *>(s);
    if (!waitFor([&] { return staff->list()->model()->rowCount() > 1; }))
        return QStringLiteral("fewer than two staff cards");
    testing::settle(100);
    return clickRowButton(staff->list(), 1, StaffCards::change) ? QString() : QStringLiteral("the second card has no \"변경\"");
}

// The driver table of 강남점, the branch with the most drivers, with its cells drawn; then
// `act` on the screen.
std::function<QString(MySceneState *)> driversOfGangnam(std::function<QString(ManDriverSceneState *)> act)
{
    return [act](MySceneState *s) -> QString {
        auto *screen = static_cast<ManDriverSceneState *>(s);
        ManDriverController &c = screen->controller();
        testing::settle(300);
        for (const auto &b : c.picker().items()) {
            if (b->idbranch == 11)
                c.picker().select(b);
        }
        if (!waitFor([&] { return c.model().rowCount() > 3 && screen->rowButtons(); }))
            return QStringLiteral("the drivers of 강남점 did not load");
        return act(screen);
    };
}

QString driverSelected(ManDriverSceneState *screen)
{
    screen->controller().onDriverTapped(screen->controller().model().rowAt(2).iddriver);
    return {};
}

// The third driver chosen by the arrows and its "삭제" walked to by Tab: the drawn buttons' ring.
QString driverRowButtonByKeyboard(ManDriverSceneState *screen)
{
    QTableView *table = screen->table();
    table->window()->activateWindow();
    QApplication::setActiveWindow(table->window());
    table->setFocus(Qt::TabFocusReason);
    for (const int key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Tab, Qt::Key_Tab}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(table, &press);
    }
    return screen->rowButtons()->keyed() == 1 ? QString() : QStringLiteral("Tab did not walk the row's buttons");
}

QString driverEditPanel(ManDriverSceneState *screen)
{
    clickRowButton(screen->table(), 1, 0);
    return screen->editPanel()->isVisible() ? QString() : QStringLiteral("the edit panel did not open");
}

QString driverAddPanel(ManDriverSceneState *screen)
{
    screen->addButton()->click();
    DriverPanel *add = screen->addPanel();
    add->field(DriverField::name)->setText(QStringLiteral("홍대리"));
    add->field(DriverField::telno)->setText(QStringLiteral("01033334444"));
    add->field(DriverField::insurName)->setText(QStringLiteral("삼성화재"));
    return {};
}

// The own information with a new password typed (masked) into both fields.
QString myPasswordTyped(MySceneState *s)
{
    auto *screen = static_cast<MyInfoSceneState *>(s);
    screen->field(MyInfoField::pwd)->setText(QStringLiteral("new-pass1"));
    screen->field(MyInfoField::pwdConfirm)->setText(QStringLiteral("new-pass1"));
    screen->field(MyInfoField::pwdConfirm)->setFocus();
    return {};
}

// The notice screen with its second row selected; with `edit`, that row in the edit panel,
// else the add panel open and partly filled.
std::function<QString(MySceneState *)> noticePanel(bool edit)
{
    return [edit](MySceneState *s) -> QString {
        auto *notice = static_cast<ManNoticeSceneState *>(s);
        ManNoticeController &c = notice->controller();
        if (!waitFor([&] { return c.model().rowCount() > 1; }))
            return QStringLiteral("the notice list did not load");
        if (edit)
            clickRowButton(notice->table(), 1, 0);
        else {
            c.onNoticeSelected(c.model().rowAt(1).idnotice);
            notice->addButton()->click();
            notice->addPanel()->title()->setText(QStringLiteral("주말 야간 배차 안내"));
            notice->addPanel()->content()->setPlainText(QStringLiteral("토요일 밤에는 강남 지역 호출이 몰립니다."));
        }
        return {};
    };
}

// The suggestion screen with its first answered report open; with `edit`, its first
// unanswered one in the edit panel; with `add`, the add panel open and partly filled.
std::function<QString(MySceneState *)> suggestionState(bool edit, bool add)
{
    return [edit, add](MySceneState *s) -> QString {
        auto *screen = static_cast<SuggestionSceneState *>(s);
        if (!waitFor([&] { return screen->list()->model()->rowCount() > 1; }))
            return QStringLiteral("the suggestion list did not load");
        const auto &rows = screen->controller().model().rows();
        const auto answered = std::find_if(rows.begin(), rows.end(), [](const Suggestion &r) { return isAnswered(r); });
        const auto open = std::find_if(rows.begin(), rows.end(), [](const Suggestion &r) { return !isAnswered(r); });
        if (answered == rows.end() || open == rows.end())
            return QStringLiteral("no answered and unanswered reports side by side");
        screen->controller().onSuggestionSelected(answered->idsuggestion);
        if (edit)
            screen->controller().onSuggestionUpdateSelected(open->idsuggestion);
        if (add) {
            screen->addButton()->click();
            screen->addPanel()->field()->setPlainText(QStringLiteral("배차 화면에서 기사 위치를 지도에 함께 보여 주세요."));
        }
        return {};
    };
}

// A card list reached by keyboard: the list holds the focus, Down chose its second card and
// Tab walked to that card's first drawn button.
std::function<QString(MySceneState *)> cardsByKeyboard(const char *listName)
{
    return [listName](MySceneState *s) -> QString {
        auto *list = s->findChild<QListView *>(QString::fromLatin1(listName));
        if (!list || !waitFor([&] { return list->model()->rowCount() > 1; }))
            return QStringLiteral("the cards did not load");
        testing::settle(200);
        // Focus moves reach the list only in the active window.
        list->window()->activateWindow();
        QApplication::setActiveWindow(list->window());
        list->setFocus(Qt::TabFocusReason);
        for (const int key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Tab}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(list, &press);
        }
        return RowButtons::of(list) && RowButtons::of(list)->keyed() >= 0 ? QString()
                                                                          : QStringLiteral("Tab did not walk the card's buttons");
    };
}

// The branch settings of a grade-1 branch (강남점), with 서초점 as the source, once its
// replies are in; then `show` opens and scrolls to the sections of the picture.
std::function<QString(MySceneState *)> branchConf(std::function<void(ManBranchConfSceneState *)> show)
{
    return [show](MySceneState *s) -> QString {
        auto *screen = static_cast<ManBranchConfSceneState *>(s);
        testing::settle(300);
        ManBranchConfController *c = screen->controller();
        for (const auto &b : c->branches()) {
            if (b->idbranch == 11)
                c->selectTarget(b);
        }
        for (const auto &b : c->branches()) {
            if (b->idbranch == 12)
                c->selectSource(b);
        }
        testing::settle(800);
        show(screen);
        testing::settle(200);
        show(screen);
        return {};
    };
}

// The automatic hand-over switched on once its check has answered: the demo queue is
// fetched and its first call handed to the simulated Logi D2, which answers.
QString autoExportRunning(MySceneState *s)
{
    auto *screen = static_cast<AutoExportSceneState *>(s);
    AutoExportController *c = screen->controller();
    if (!waitFor([c] { return c->isAuthorized(); }))
        return QStringLiteral("the automatic hand-over check did not answer");
    c->onIsAutoChanged(true);
    using Phase = AutoExportController::Phase;
    if (!waitFor([c] { return c->phase() == Phase::handingOver && c->exportProgramType() == 1; }, 60000))
        return QStringLiteral("the first due call did not reach Logi: ") + c->logMessage();
    // A hand-over that fails says so on the log line; one that works leaves it as it was.
    const QString before = c->logMessage();
    if (!waitFor([c] { return c->exportProgramType() > 1; }, 60000))
        return QStringLiteral("Logi did not answer: ") + c->logMessage();
    if (c->logMessage() != before)
        return QStringLiteral("the hand-over to Logi ended with: ") + c->logMessage();
    return {};
}

// 검색 with an empty keyword over the customers of 강남점; what went wrong, or "".
QString searchAllCustomers(ManCustomerSceneState *screen)
{
    ManCustomerController &c = screen->controller();
    if (!waitFor([&] { return c.model().rowCount() > 0; }))
        return QStringLiteral("the customer search did not answer");
    screen->keyword()->setText(QString());
    c.onLoadCustomerListSelected(QString());
    if (!waitFor([&] { return c.model().rowCount() > 1; }))
        return QStringLiteral("fewer than two customers of the branch");
    return {};
}

// The customers of 강남점 with the first one selected, its edit panel open and, with
// `push`, its push panel too.
QString customerPanels(MySceneState *s, bool push)
{
    auto *screen = static_cast<ManCustomerSceneState *>(s);
    ManCustomerController &c = screen->controller();
    if (const QString failed = searchAllCustomers(screen); !failed.isEmpty())
        return failed;
    const int first = c.model().index(0, 0).data(ManCustomerModel::IdRole).toInt();
    c.onRowAction(ManCustomerController::RowAction::edit, first);
    if (push) {
        c.onRowAction(ManCustomerController::RowAction::push, first);
        screen->pushPanel()->titleField()->setText(QStringLiteral("이번 주 마일리지 2배 적립"));
    }
    return {};
}

// 검색 on the customers, as first opened: every row's buttons show their labels and no
// cell is cut, the same as once the operator comes back from a sub-screen.
QString customersSearched(MySceneState *s)
{
    auto *screen = static_cast<ManCustomerSceneState *>(s);
    ManCustomerController &c = screen->controller();
    if (const QString failed = searchAllCustomers(screen); !failed.isEmpty())
        return failed;
    testing::settle(300); // the first paint
    auto *table = s->findChild<QTableView *>(QStringLiteral("manCustomerTable"));
    if (!table)
        return QStringLiteral("no customer table");
    QStringList cut;
    const QAbstractItemView *view = table;
    for (int column = 0; column < ManCustomerModel::Manage; ++column)
        if (table->columnWidth(column) < view->sizeHintForColumn(column))
            cut << QStringLiteral("column %1 is %2 of the %3 its texts need")
                       .arg(column)
                       .arg(table->columnWidth(column))
                       .arg(view->sizeHintForColumn(column));
    RowButtons *buttons = screen->rowButtons();
    if (!buttons)
        return QStringLiteral("the rows have no buttons");
    for (int row = 0; row < c.model().rowCount(); ++row) {
        const QRect cell = table->visualRect(c.model().index(row, ManCustomerModel::Manage));
        const QRect last = buttons->buttonRect(row, buttons->count() - 1);
        if (last.right() > cell.right())
            cut << QStringLiteral("row %1: \"%2\" ends at %3, past its cell's %4")
                       .arg(row).arg(buttons->labels().last()).arg(last.right()).arg(cell.right());
    }
    return cut.isEmpty() ? QString() : cut.join(QStringLiteral("; "));
}

// The board's top area: every control of it shown whole, none squeezed below what its text
// needs, none pushed past the window's edge.
QString boardHeaderWhole(MySceneState *s)
{
    if (QString why = showAllCalls(s, false); !why.isEmpty())
        return why;
    testing::settle(100);
    auto *top = s->findChild<QScrollArea *>(QStringLiteral("drCallListTop"));
    if (!top)
        return QStringLiteral("no top area");
    QStringList wrong = testing::clippedControls(top);
    const QRect room(top->viewport()->mapTo(s, QPoint(0, 0)), top->viewport()->size());
    int controls = 0;
    for (QWidget *w : top->widget()->findChildren<QWidget *>()) {
        const auto *button = qobject_cast<QAbstractButton *>(w);
        if (!w->isVisible() || !(button || qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractSpinBox *>(w)))
            continue;
        ++controls;
        const QString name = button ? button->text() : QString::fromLatin1(w->metaObject()->className());
        const QRect at(w->mapTo(s, QPoint(0, 0)), w->size());
        if (!room.contains(at))
            wrong << QStringLiteral("\"%1\" lies outside the top area").arg(name);
        if (w->minimumWidth() != w->maximumWidth() && w->width() < w->minimumSizeHint().width())
            wrong << QStringLiteral("\"%1\" is squeezed to %2 of %3").arg(name).arg(w->width()).arg(w->minimumSizeHint().width());
    }
    if (controls == 0)
        return QStringLiteral("no controls in the top area");
    if (top->horizontalScrollBar()->isVisible())
        wrong << QStringLiteral("the top area scrolls sideways");
    return wrong.isEmpty() ? QString() : wrong.join(QStringLiteral("; "));
}

// The ledger of the first customer with its second line highlighted and a grant typed.
QString mileageLedger(MySceneState *s)
{
    auto *screen = static_cast<CustomerMileageSceneState *>(s);
    CustomerMileageController &c = screen->controller();
    if (!waitFor([&] { return c.model().rowCount() > 1; }))
        return QStringLiteral("the mileage ledger did not load");
    c.onRowClicked(c.model().index(1, 0).data(CustomerMileageModel::IdRole).toInt());
    screen->amountField(MileageField::grant)->setText(QStringLiteral("1,000"));
    return {};
}

// Customer payments: the list with the screen's payment selected, and with `receipt`
// its receipt open over the page once the merchant has come.
std::function<QString(MySceneState *)> customerPayments(bool receipt, bool scrollToActions = false)
{
    return [receipt, scrollToActions](MySceneState *s) -> QString {
        auto *page = static_cast<CustomerPaymentSceneState *>(s);
        if (!waitFor([page] { return page->model().rowCount() > 0 && page->controller().selectedItem(); }))
            return QStringLiteral("the payment list did not come");
        if (!receipt)
            return {};
        page->controller().receiptSelected();
        if (!waitFor([page] { return page->receiptView() && !page->receiptView()->controller().seller().name.empty(); }))
            return QStringLiteral("the receipt did not open");
        testing::settle(300);
        if (scrollToActions) {
            QLineEdit *field = page->receiptView()->emailField();
            for (QWidget *w = field->parentWidget(); w; w = w->parentWidget())
                if (auto *scroll = qobject_cast<QScrollArea *>(w))
                    scroll->ensureWidgetVisible(field);
            testing::settle(100);
        }
        return {};
    };
}

// The call history of 최유리 (305, 강남점), whose calls show every kind of particulars.
SceneArguments customerCallArguments()
{
    SceneArguments a;
    a.idbranch = 11;
    a.idcustomer = 305;
    a.telno = QStringLiteral("01055551005");
    return a;
}

// The history with one call selected once the calls and the drivers have come.
std::function<QString(MySceneState *)> customerCallSelected(int iddrcall)
{
    return [iddrcall](MySceneState *s) -> QString {
        auto *page = static_cast<CustomerCallSceneState *>(s);
        CustomerCallController &c = page->controller();
        if (!waitFor([&c, iddrcall] { return c.model().rowOf(iddrcall) >= 0 && c.drivers().drivers().rowCount() > 0; }))
            return QStringLiteral("the call history or its drivers did not come");
        c.onCallSelected(iddrcall, true);
        return {};
    };
}

// The history's payment box over the received call's unpaid card part.
QString customerCallPayment(MySceneState *s)
{
    if (QString why = customerCallSelected(513)(s); !why.isEmpty())
        return why;
    auto *page = static_cast<CustomerCallSceneState *>(s);
    page->controller().onPaymentSelected();
    if (!waitFor([page] { return page->paymentView() != nullptr; }))
        return QStringLiteral("the payment box did not open");
    testing::settle(300);
    return {};
}

// The receipt of the done call paid by card, once its merchant has come.
QString customerCallReceipt(MySceneState *s)
{
    if (QString why = customerCallSelected(537)(s); !why.isEmpty())
        return why;
    auto *page = static_cast<CustomerCallSceneState *>(s);
    page->controller().onReceiptSelected();
    if (!waitFor([page] { return page->receiptView() && !page->receiptView()->controller().seller().name.empty(); }))
        return QStringLiteral("the receipt did not open");
    testing::settle(300);
    return {};
}

SceneArguments paymentArguments(int idpaymentresult)
{
    SceneArguments a = demoArguments();
    a.idpaymentresult = idpaymentresult;
    return a;
}

// A stop of the editor whose controls must all show whole, whatever the window's size.
std::function<QString(MySceneState *)> editorUncut(std::function<QString(MySceneState *)> prepare)
{
    return [prepare = std::move(prepare)](MySceneState *s) {
        if (QString why = prepare(s); !why.isEmpty())
            return why;
        testing::settle(100);
        const QStringList clipped = testing::clippedControls(shownEditor(s));
        return clipped.isEmpty() ? QString() : QStringLiteral("cut off: ") + clipped.join(QStringLiteral("; "));
    };
}

// States worth a picture of their own, one entry per state.
QList<TourStop> extraStops()
{
    const QSize smallest(1024, 480);
    return {
        {QStringLiteral("DrCallList-all-states"), QStringLiteral("/DrCallList"), {},
         [](MySceneState *s) { return showAllCalls(s, false); }},
        {QStringLiteral("DrCallList-header"), QStringLiteral("/DrCallList"), {}, boardHeaderWhole},
        {QStringLiteral("DrCallList-header-small"), QStringLiteral("/DrCallList"), {}, boardHeaderWhole, 0, smallest},
        {QStringLiteral("DrCallList-selected"), QStringLiteral("/DrCallList"), {},
         [](MySceneState *s) { return showAllCalls(s, true); }},
        {QStringLiteral("DrCallList-selected-small"), QStringLiteral("/DrCallList"), {},
         [](MySceneState *s) { return showAllCalls(s, true); }, 0, smallest},
        {QStringLiteral("DrCallList-driver-assignment"), QStringLiteral("/DrCallList"), {}, openDriverMenu},
        {QStringLiteral("DrCallList-lost-registration-chooser"), QStringLiteral("/DrCallList"), {},
         lostRegistrationChooser},
        {QStringLiteral("DrCallList-lost-registration-chooser-small"), QStringLiteral("/DrCallList"), {},
         lostRegistrationChooser, 0, smallest},
        {QStringLiteral("DrCallList-keys-list"), QStringLiteral("/DrCallList"), {},
         [](MySceneState *s) { return boardByKeys(s, false); }},
        {QStringLiteral("DrCallList-keys-detail-small"), QStringLiteral("/DrCallList"), {},
         [](MySceneState *s) { return boardByKeys(s, true); }, 0, smallest},
        {QStringLiteral("DrCallList-unknown-registration"), QStringLiteral("/DrCallList"), {},
         [](MySceneState *s) { return showUnknownRegistration(s, false); }},
        {QStringLiteral("DrCallList-unknown-registration-leave-small"), QStringLiteral("/DrCallList"), {},
         [](MySceneState *s) { return showUnknownRegistration(s, true); }, 0, smallest},
        {QStringLiteral("DrCallList-unused-payments"), QStringLiteral("/DrCallList"), {}, showUnusedPayments},
        {QStringLiteral("DrCallList-unused-payments-small"), QStringLiteral("/DrCallList"), {}, showUnusedPayments, 0,
         smallest},
        {QStringLiteral("DrCallList-payment"), QStringLiteral("/DrCallList"), {},
         [](MySceneState *s) { return showMoneyOverlay(s, false); }},
        {QStringLiteral("DrCallList-payment-small"), QStringLiteral("/DrCallList"), {},
         [](MySceneState *s) { return showMoneyOverlay(s, false); }, 0, smallest},
        {QStringLiteral("DrCallList-receipt"), QStringLiteral("/DrCallList"), {},
         [](MySceneState *s) { return showMoneyOverlay(s, true); }},
        {QStringLiteral("DrCallList-receipt-small"), QStringLiteral("/DrCallList"), {},
         [](MySceneState *s) { return showMoneyOverlay(s, true); }, 0, smallest},
        {QStringLiteral("DrCallList-editor-tabs"), QStringLiteral("/DrCallList"), {}, openEditorTabs},
        {QStringLiteral("DrCallList-unknown-registrations-beside-editor"), QStringLiteral("/DrCallList"), {},
         unknownRegistrationsBesideEditor},
        {QStringLiteral("DrCallList-unknown-registrations-beside-editor-small"), QStringLiteral("/DrCallList"), {},
         unknownRegistrationsBesideEditor, 0, smallest},
        {QStringLiteral("DrCallList-selected-beside-editor-small"), QStringLiteral("/DrCallList"), {},
         selectedRowBesideEditor, 0, smallest},
        {QStringLiteral("CallEditor-ride-approval-held"), QStringLiteral("/DrCallList"), {}, rideApprovalHeldQuestion},
        {QStringLiteral("CallEditor-ride-approval-held-small"), QStringLiteral("/DrCallList"), {},
         rideApprovalHeldQuestion, 0, smallest},
        {QStringLiteral("CallEditor-new-call"), QStringLiteral("/DrCallList"), {}, editorUncut(newCallWithCustomer)},
        {QStringLiteral("CallEditor-new-call-small"), QStringLiteral("/DrCallList"), {},
         editorUncut(newCallWithCustomer), 0, smallest},
        {QStringLiteral("CallEditor-saved-call"), QStringLiteral("/DrCallList"), {}, editorUncut(savedCallInEditor)},
        {QStringLiteral("CallEditor-address-search"), QStringLiteral("/DrCallList"), {}, editorUncut(addressSearchWithHitMap)},
        {QStringLiteral("CallEditor-slot-map"), QStringLiteral("/DrCallList"), {}, editorUncut(editorWithSlotMap)},
        {QStringLiteral("CallEditor-slot-map-small"), QStringLiteral("/DrCallList"), {},
         editorUncut(editorWithSlotMap), 0, smallest},
        {QStringLiteral("CallEditor-payment"), QStringLiteral("/DrCallList"), {}, editorUncut(paymentOverEditor)},
        {QStringLiteral("CallEditor-payment-small"), QStringLiteral("/DrCallList"), {},
         editorUncut(paymentOverEditor), 0, smallest},
        {QStringLiteral("CallEditor-payment-no-sms"), QStringLiteral("/DrCallList"), {},
         paymentWithoutSms},
        {QStringLiteral("CallEditor-payment-waiting"), QStringLiteral("/DrCallList"), {}, paymentWaitingOnCustomer},
        {QStringLiteral("CallEditor-payment-waiting-small"), QStringLiteral("/DrCallList"), {},
         editorUncut(paymentWaitingOnCustomer), 0, smallest},
        {QStringLiteral("ManAppService-call-branch"), QStringLiteral("/ManAppService"), {}, appServiceOfCallBranch},
        {QStringLiteral("ManFcm-message"), QStringLiteral("/ManFcm"), {}, fcmMessageTyped},
        {QStringLiteral("ManStaff-add-panel"), QStringLiteral("/ManStaff"), {}, staffAddPanel},
        {QStringLiteral("ManStaff-edit-panel"), QStringLiteral("/ManStaff"), {}, staffEditPanel},
        {QStringLiteral("ManStaff-small"), QStringLiteral("/ManStaff"), {}, {}, 600, smallest},
        {QStringLiteral("ManStaff-cards-by-keyboard"), QStringLiteral("/ManStaff"), {}, cardsByKeyboard("manStaffCards")},
        {QStringLiteral("ManStaff-cards-by-keyboard-small"), QStringLiteral("/ManStaff"), {},
         cardsByKeyboard("manStaffCards"), 0, smallest},
        {QStringLiteral("ManStaff-add-panel-small"), QStringLiteral("/ManStaff"), {}, staffAddPanel, 0, smallest},
        {QStringLiteral("ManStaff-edit-panel-small"), QStringLiteral("/ManStaff"), {}, staffEditPanel, 0, smallest},
        {QStringLiteral("ManCustomer-searched"), QStringLiteral("/ManCustomer"), demoArguments(), customersSearched},
        {QStringLiteral("ManCustomer-searched-small"), QStringLiteral("/ManCustomer"), demoArguments(), customersSearched,
         0, smallest},
        {QStringLiteral("ManCustomer-edit-panel"), QStringLiteral("/ManCustomer"), demoArguments(),
         [](MySceneState *s) { return customerPanels(s, false); }},
        {QStringLiteral("ManCustomer-both-panels"), QStringLiteral("/ManCustomer"), demoArguments(),
         [](MySceneState *s) { return customerPanels(s, true); }},
        {QStringLiteral("ManCustomer-both-panels-small"), QStringLiteral("/ManCustomer"), demoArguments(),
         [](MySceneState *s) { return customerPanels(s, true); }, 0, smallest},
        {QStringLiteral("CustomerMileage-ledger"), QStringLiteral("/CustomerMileage"), demoArguments(), mileageLedger},
        {QStringLiteral("CustomerMileage-ledger-small"), QStringLiteral("/CustomerMileage"), demoArguments(),
         mileageLedger, 0, smallest},
        {QStringLiteral("ManNotice-selected-add-panel"), QStringLiteral("/ManNotice"), {}, noticePanel(false)},
        {QStringLiteral("ManNotice-edit-panel"), QStringLiteral("/ManNotice"), {}, noticePanel(true)},
        {QStringLiteral("ManNotice-small"), QStringLiteral("/ManNotice"), {}, {}, 600, smallest},
        {QStringLiteral("ManNotice-selected-add-panel-small"), QStringLiteral("/ManNotice"), {}, noticePanel(false), 0,
         smallest},
        {QStringLiteral("ManNotice-edit-panel-small"), QStringLiteral("/ManNotice"), {}, noticePanel(true), 0, smallest},
        {QStringLiteral("Suggestion-answered-open"), QStringLiteral("/Suggestion"), {}, suggestionState(false, false)},
        {QStringLiteral("Suggestion-add-panel"), QStringLiteral("/Suggestion"), {}, suggestionState(false, true)},
        {QStringLiteral("Suggestion-edit-panel"), QStringLiteral("/Suggestion"), {}, suggestionState(true, false)},
        {QStringLiteral("Suggestion-cards-by-keyboard"), QStringLiteral("/Suggestion"), {},
         cardsByKeyboard("suggestionCards")},
        {QStringLiteral("Suggestion-cards-by-keyboard-small"), QStringLiteral("/Suggestion"), {},
         cardsByKeyboard("suggestionCards"), 0, smallest},
        {QStringLiteral("Suggestion-answered-open-small"), QStringLiteral("/Suggestion"), {},
         suggestionState(false, false), 0, smallest},
        {QStringLiteral("Suggestion-add-panel-small"), QStringLiteral("/Suggestion"), {}, suggestionState(false, true), 0,
         smallest},
        {QStringLiteral("Suggestion-edit-panel-small"), QStringLiteral("/Suggestion"), {}, suggestionState(true, false), 0,
         smallest},
        {QStringLiteral("ManBranchConf-limits-and-messages"), QStringLiteral("/ManBranchConf"), {},
         branchConf([](ManBranchConfSceneState *s) {
             s->showSection(ConfKind::message);
             s->showFunctionLimits();
         })},
        {QStringLiteral("ManBranchConf-fee"), QStringLiteral("/ManBranchConf"), {},
         branchConf([](ManBranchConfSceneState *s) { s->showSection(ConfKind::fee, 0); })},
        {QStringLiteral("ManBranchConf-payment"), QStringLiteral("/ManBranchConf"), {},
         branchConf([](ManBranchConfSceneState *s) { s->showSection(ConfKind::payment, 0); })},
        {QStringLiteral("ManBranchConf-mileage"), QStringLiteral("/ManBranchConf"), {},
         branchConf([](ManBranchConfSceneState *s) { s->showSection(ConfKind::mileage); })},
        {QStringLiteral("AutoExport-running"), QStringLiteral("/AutoExport"), {}, autoExportRunning},
        // The driver register and the member's own information.
        {QStringLiteral("ManDriver-list"), QStringLiteral("/ManDriver"), {}, driversOfGangnam(driverSelected)},
        {QStringLiteral("ManDriver-edit-panel"), QStringLiteral("/ManDriver"), {}, driversOfGangnam(driverEditPanel)},
        {QStringLiteral("ManDriver-row-button-by-keyboard"), QStringLiteral("/ManDriver"), {},
         driversOfGangnam(driverRowButtonByKeyboard)},
        {QStringLiteral("ManDriver-row-button-by-keyboard-small"), QStringLiteral("/ManDriver"), {},
         driversOfGangnam(driverRowButtonByKeyboard), 0, smallest},
        {QStringLiteral("ManDriver-add-panel"), QStringLiteral("/ManDriver"), {}, driversOfGangnam(driverAddPanel)},
        {QStringLiteral("ManDriver-list-small"), QStringLiteral("/ManDriver"), {}, driversOfGangnam(driverSelected),
         0, smallest},
        {QStringLiteral("ManDriver-edit-panel-small"), QStringLiteral("/ManDriver"), {},
         driversOfGangnam(driverEditPanel), 0, smallest},
        {QStringLiteral("MyInfo-password"), QStringLiteral("/MyInfo"), {}, myPasswordTyped},
        {QStringLiteral("MyInfo-small"), QStringLiteral("/MyInfo"), {}, {}, 300, smallest},
        // Customer payments and receipts.
        // A customer's call history: a received call with an unpaid card part, a paid one.
        {QStringLiteral("CustomerCall-selected"), QStringLiteral("/CustomerCall"), customerCallArguments(),
         customerCallSelected(513)},
        {QStringLiteral("CustomerCall-selected-small"), QStringLiteral("/CustomerCall"), customerCallArguments(),
         customerCallSelected(513), 0, smallest},
        {QStringLiteral("CustomerCall-paid-small"), QStringLiteral("/CustomerCall"), customerCallArguments(),
         customerCallSelected(537), 0, smallest},
        {QStringLiteral("CustomerCall-payment"), QStringLiteral("/CustomerCall"), customerCallArguments(),
         customerCallPayment},
        {QStringLiteral("CustomerCall-payment-small"), QStringLiteral("/CustomerCall"), customerCallArguments(),
         customerCallPayment, 0, smallest},
        {QStringLiteral("CustomerCall-receipt"), QStringLiteral("/CustomerCall"), customerCallArguments(),
         customerCallReceipt},
        {QStringLiteral("CustomerCall-receipt-small"), QStringLiteral("/CustomerCall"), customerCallArguments(),
         customerCallReceipt, 0, smallest},
        {QStringLiteral("CustomerPayment-selected"), QStringLiteral("/CustomerPayment"), paymentArguments(951),
         customerPayments(false)},
        {QStringLiteral("CustomerPayment-selected-small"), QStringLiteral("/CustomerPayment"), paymentArguments(951),
         customerPayments(false), 0, smallest},
        {QStringLiteral("CustomerPayment-receipt-card"), QStringLiteral("/CustomerPayment"), paymentArguments(951),
         customerPayments(true)},
        {QStringLiteral("CustomerPayment-receipt-card-small"), QStringLiteral("/CustomerPayment"),
         paymentArguments(951), customerPayments(true), 0, smallest},
        {QStringLiteral("CustomerPayment-receipt-app"), QStringLiteral("/CustomerPayment"), paymentArguments(954),
         customerPayments(true)},
        {QStringLiteral("CustomerPayment-receipt-actions"), QStringLiteral("/CustomerPayment"), paymentArguments(954),
         customerPayments(true, true)},
    };
}

} // namespace

QList<TourStop> tourStops()
{
    QList<TourStop> stops;
    for (const ScreenRow &row : screenRegistry()) {
        if (!screenFactoryFor(row))
            continue; // not built yet: listed on the index page only
        TourStop stop{row.routeName.mid(1).isEmpty() ? QStringLiteral("Home") : row.routeName.mid(1),
                      row.routeName, {}};
        if (row.withArguments())
            stop.arguments = demoArguments();
        stops << stop;
    }
    stops << extraStops();
    return stops;
}

} // namespace tavlin
