#pragma once

#include "core/screen_base/model_scene_arguments.h"

#include <QList>
#include <QSize>
#include <QString>

#include <functional>

namespace tavlin {

class MySceneState;

// One picture of the screen tour: a route opened as the only page, then `prepare` (select
// a row, open a panel) before the picture is taken. `prepare` waits for what it shows and
// returns why the state could not be reached (a missing widget, a reply that never came):
// such a stop fails the tour instead of being pictured half-way.
struct TourStop
{
    QString name;  // the picture's file name without ".png", e.g. "DrCallList-selected"
    QString route; // "/DrCallList"
    SceneArguments arguments;
    std::function<QString(MySceneState *screen)> prepare = {};
    int settleMs = 600; // without `prepare`: time for the screen's first replies
    QSize windowSize = {}; // none: the tour's size (--size, else 1280x760)
};

// Every built screen of the registry once, then the extra states in tour_stops.cpp.
QList<TourStop> tourStops();

} // namespace tavlin
