#include "tour_stops.h"

#include "app/scene_common.h"
#include "app/screen_registry.h"
#include "core/data_home.h"
#include "models/model_staff.h"
#include "qt_test_helpers.h"
#include "core/auto_export_controller.h"
#include "core/call_editor/call_view_controller.h"
#include "core/dr_call_tabs.h"
#include "scenes/scene_auto_export.h"
#include "scenes/scene_dr_call_list.h"
#include "views/widget_address_search.h"
#include "views/widget_call_view.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QApplication>
#include <QKeyEvent>

#include <memory>

namespace tavlin {

namespace {

// What the argument routes open with unless a stop says otherwise: the signed-in member's
// own branch and the demo office's first customer.
SceneArguments demoArguments()
{
    SceneArguments a;
    a.idbranch = DataHome::signedInStaff ? DataHome::signedInStaff->idbranch : 0;
    a.idcustomer = 1;
    a.telno = QString();
    a.idpaymentresult = 0;
    return a;
}

// The board with every state button on over yesterday and today, searched once the
// opening search has answered; with `select`, then the first 접수 row selected, which loads
// its call and opens its particulars.
void showAllCalls(MySceneState *screen, bool select)
{
    auto *board = static_cast<DrCallListSceneState *>(screen);
    DrCallListController &c = board->controller();
    c.onStateButtonSelected(0);
    c.onPeriodSelected(PeriodItem::last2days);
    auto searched = std::make_shared<bool>(false);
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(&c, &DrCallListController::rowsChanged, board, [&c, searched, connection, select] {
        if (!*searched) {
            *searched = true;
            c.onSearchSelect();
            return;
        }
        QObject::disconnect(*connection);
        if (!select)
            return;
        for (const DrCallItemPtr &row : c.filteredCallItems()) {
            if (row->state == 1) {
                c._onDrCallItemSelected(row->iddrcall);
                return;
            }
        }
    });
    if (!c.isRequesting()) {
        *searched = true;
        c.onSearchSelect();
    }
}

// The selected 접수 row of "DrCallList-selected" with its driver menu open.
void openDriverMenu(MySceneState *s)
{
    showAllCalls(s, true);
    testing::settle(1500);
    if (QWidget *pick = s->findChild<QWidget *>(QStringLiteral("driverPick"))) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), pick->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(pick, &press);
    }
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

// A new call whose phone finds a regular customer of the demo office: the customer's
// buttons, private memo and usable mileage show.
void newCallWithCustomer(MySceneState *s)
{
    s->findChild<QPushButton *>(QStringLiteral("newCallButton"))->click();
    testing::settle(800);
    if (DrCallView *view = shownEditor(s)) {
        typeInto(view->phoneField(), QStringLiteral("01055551001"));
        view->phone2Field()->setFocus();
    }
}

// The first 접수 row open in a 수정 tab.
void savedCallInEditor(MySceneState *s)
{
    showAllCalls(s, true);
    testing::settle(1500);
    for (QPushButton *b : s->findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("수정") && b->isVisible()) {
            b->click();
            break;
        }
}

// The same row open in a 수정 tab, then two new calls.
void openEditorTabs(MySceneState *s)
{
    savedCallInEditor(s);
    for (int i = 0; i < 2; ++i)
        s->findChild<QPushButton *>(QStringLiteral("newCallButton"))->click();
}

// A new call searching its start: the demo address service's hits, the first with its map.
void addressSearchWithHitMap(MySceneState *s)
{
    s->findChild<QPushButton *>(QStringLiteral("newCallButton"))->click();
    testing::settle(800);
    DrCallView *view = shownEditor(s);
    if (!view)
        return;
    QLineEdit *search = view->slot(0).search;
    typeInto(search, QStringLiteral("강남"));
    testing::settle(1500);
    view->addressSearch().toggleAddressItem(0);
}

// The new call of "CallEditor-new-call" paid by card: the payment view over the editor.
void paymentOverEditor(MySceneState *s)
{
    newCallWithCustomer(s);
    testing::settle(800);
    DrCallView *view = shownEditor(s);
    if (!view)
        return;
    view->controller().onPayTypeSelect(2); // "카/페"
    for (QPushButton *b : view->findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("결제") && b->isVisible()) {
            b->click();
            break;
        }
}

// The automatic hand-over switched on once its check has answered: the demo queue is
// fetched and its first call is on its way through the programs.
void autoExportRunning(MySceneState *s)
{
    auto *screen = static_cast<AutoExportSceneState *>(s);
    testing::waitFor([screen] { return screen->controller()->isAuthorized(); }, 5000);
    screen->controller()->onIsAutoChanged(true);
}

// States worth a picture of their own, one entry per state.
QList<TourStop> extraStops()
{
    return {
        {QStringLiteral("DrCallList-all-states"), QStringLiteral("/DrCallList"), {},
         [](MySceneState *s) { showAllCalls(s, false); }, 1500},
        {QStringLiteral("DrCallList-selected"), QStringLiteral("/DrCallList"), {},
         [](MySceneState *s) { showAllCalls(s, true); }, 2000},
        {QStringLiteral("DrCallList-driver-assignment"), QStringLiteral("/DrCallList"), {}, openDriverMenu, 600},
        {QStringLiteral("DrCallList-editor-tabs"), QStringLiteral("/DrCallList"), {}, openEditorTabs, 800},
        {QStringLiteral("CallEditor-new-call"), QStringLiteral("/DrCallList"), {}, newCallWithCustomer, 1500},
        {QStringLiteral("CallEditor-saved-call"), QStringLiteral("/DrCallList"), {}, savedCallInEditor, 1500},
        {QStringLiteral("CallEditor-address-search"), QStringLiteral("/DrCallList"), {}, addressSearchWithHitMap, 1500},
        {QStringLiteral("CallEditor-payment"), QStringLiteral("/DrCallList"), {}, paymentOverEditor, 1500},
        {QStringLiteral("AutoExport-running"), QStringLiteral("/AutoExport"), {}, autoExportRunning, 400},
    };
}

} // namespace

QList<TourStop> tourStops()
{
    QList<TourStop> stops;
    for (const ScreenRow &row : screenRegistry()) {
        if (!row.factory)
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
