#pragma once

#include <QHash>
#include <QList>

namespace tavlin {

// A listener for the page moves around one route (dialogs are not routes).
class RouteAware
{
public:
    virtual void didPush() {}     // its own route was pushed (reported on subscription)
    virtual void didPushNext() {} // another route was pushed over its route
    virtual void didPop() {}      // its own route was popped
    virtual void didPopNext() {}  // the route above its route was popped

protected:
    ~RouteAware() = default;
};

// Tells subscribed listeners about pushes and pops of their routes. The navigator reports
// every page move here; screens subscribe for their own page.
class RouteObserver final
{
public:
    using Route = const void *;

    // A repeated subscription of the same listener for the same route is ignored; the
    // first one reports didPush at once.
    void subscribe(RouteAware *aware, Route route);
    void unsubscribe(RouteAware *aware);

    void didPush(Route route, Route previousRoute);
    void didPop(Route route, Route previousRoute);

private:
    bool isSubscribed(RouteAware *aware, Route route) const;
    template <class Call> void notify(Route route, Call call);

    QHash<Route, QList<RouteAware *>> m_listeners;
};

// The app's one route observer: created on first use, before the first screen, and kept
// for the whole run.
RouteObserver &routeObserver();

} // namespace tavlin
