#pragma once

#include "core/model_scene_arguments.h"

#include <QList>
#include <QString>

namespace tavlin {

// One named route: the screen it builds and the id that screen gets.
struct RouteSpec
{
    QString name;        // "/DrCallList"
    QString screenClass; // "DrCallListScene"
    SceneId sceneId = SceneId::home;
    bool withArguments = false; // built from a SceneArguments
};

// The fourteen fixed routes, then the four built from SceneArguments, in the order they
// are matched.
const QList<RouteSpec> &routeTable();

// What a pushed name opens: a fixed route (exact, case-sensitive), else an argument route
// whose required fields are all present, else the home screen, so every name leads to a
// screen.
RouteSpec resolveRoute(const QString &name, const SceneArguments &arguments = {});

// The route that opens the screen of id (the first in table order); empty for none.
QString routeNameFor(SceneId id);

// True when arguments hold every field the route requires (always true without arguments).
bool hasRequiredArguments(const RouteSpec &route, const SceneArguments &arguments);

} // namespace tavlin
