#include "tour_stops.h"

#include "app/scene_common.h"
#include "app/screen_registry.h"
#include "core/data_home.h"
#include "models/model_staff.h"
#include "qt_test_helpers.h"
#include "scenes/scene_dr_call_list.h"

#include <QMouseEvent>
#include <QPushButton>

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

// The same row open in a 수정 tab, then two new calls.
void openEditorTabs(MySceneState *s)
{
    showAllCalls(s, true);
    testing::settle(1500);
    for (QPushButton *b : s->findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("수정") && b->isVisible()) {
            b->click();
            break;
        }
    for (int i = 0; i < 2; ++i)
        s->findChild<QPushButton *>(QStringLiteral("newCallButton"))->click();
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
