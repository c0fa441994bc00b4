#include "tour_stops.h"

#include "app/scene_common.h"
#include "app/screen_registry.h"
#include "core/data_home.h"
#include "models/model_staff.h"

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

// States worth a picture of their own. A screen issue adds one entry per state:
//     {"DrCallList-selected", "/DrCallList", {}, [](MySceneState *s) {
//          static_cast<DrCallListSceneState *>(s)->selectRow(0); }},
QList<TourStop> extraStops()
{
    return {};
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
