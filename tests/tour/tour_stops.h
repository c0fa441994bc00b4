#pragma once

#include "core/model_scene_arguments.h"

#include <QList>
#include <QSize>
#include <QString>

#include <functional>

namespace tavlin {

class MySceneState;

// One picture of the screen tour: a route opened as the only page, then `prepare` (select
// a row, open a panel) before the picture is taken.
struct TourStop
{
    QString name;  // the picture's file name without ".png", e.g. "DrCallList-selected"
    QString route; // "/DrCallList"
    SceneArguments arguments;
    std::function<void(MySceneState *screen)> prepare = {};
    int settleMs = 600; // time for the screen's first replies
    QSize windowSize = {}; // the tour's 1280x760 unless set (1024x480: the smallest window)
};

// Every built screen of the registry once, then the extra states in tour_stops.cpp.
QList<TourStop> tourStops();

} // namespace tavlin
