#include "tour_stops.h"

#include "app/scene_common.h"
#include "app/screen_registry.h"
#include "core/data_home.h"
#include "models/model_staff.h"
#include "qt_test_helpers.h"
#include "scenes/scene_dr_call_list.h"

#include <QPushButton>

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

// Waits for the board's first list, then selects its first row that passes.
DrCallListSceneState *selectFirstRow(MySceneState *s, bool (DrCallItem::*passes)() const)
{
    auto *board = static_cast<DrCallListSceneState *>(s);
    testing::settle(800);
    for (const DrCallItemPtr &row : board->controller().filteredCallItems())
        if (((*row).*passes)()) {
            board->controller()._onDrCallItemSelected(row->iddrcall);
            break;
        }
    return board;
}

// States worth a picture of their own. A screen issue adds one entry per state:
//     {"DrCallList-selected", "/DrCallList", {}, [](MySceneState *s) {
//          static_cast<DrCallListSceneState *>(s)->selectRow(0); }},
QList<TourStop> extraStops()
{
    QList<TourStop> stops;
    // The first row that still needs a driver, selected: its driver line and external line.
    stops << TourStop{QStringLiteral("DrCallList-driver-assignment"), QStringLiteral("/DrCallList"), {},
                      [](MySceneState *s) { selectFirstRow(s, &DrCallItem::isBaechaButtonVisible); },
                      1200};
    // A 수정 tab of the first row that offers it, then two new calls.
    stops << TourStop{QStringLiteral("DrCallList-editor-tabs"), QStringLiteral("/DrCallList"), {},
                      [](MySceneState *s) {
                          auto *board = selectFirstRow(s, &DrCallItem::isDoneButtonVisible);
                          testing::settle(600);
                          for (QPushButton *b : board->findChildren<QPushButton *>())
                              if (b->text() == QStringLiteral("수정") && b->isVisible()) {
                                  b->click();
                                  break;
                              }
                          for (int i = 0; i < 2; ++i)
                              board->findChild<QPushButton *>(QStringLiteral("newCallButton"))->click();
                      },
                      1000};
    return stops;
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
