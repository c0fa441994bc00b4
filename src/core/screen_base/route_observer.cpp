/*
 * Passes page pushes and pops on to the listeners subscribed for the routes involved. Listeners
 * are kept in lists keyed by route pointer, and notify walks a copy of one list for each event.
 * The pointers are not owned, so a listener has to unsubscribe before it is destroyed.
 */
#include "core/screen_base/route_observer.h"

namespace tavlin {

RouteObserver &routeObserver()
{
    static RouteObserver observer;
    return observer;
}

void RouteObserver::subscribe(RouteAware *aware, Route route)
{
    if (!aware || !route || isSubscribed(aware, route))
        return;
    m_listeners[route].append(aware);
    // Called after the append, so the listener already counts as subscribed and may unsubscribe
    // from inside didPush.
    aware->didPush();
}

void RouteObserver::unsubscribe(RouteAware *aware)
{
    for (auto it = m_listeners.begin(); it != m_listeners.end();) {
        it->removeAll(aware);
        // Dropping an empty list removes its route from the hash; erase returns the next position,
        // so the loop advances only in the other branch.
        if (it->isEmpty())
            it = m_listeners.erase(it);
        else
            ++it;
    }
}

bool RouteObserver::isSubscribed(RouteAware *aware, Route route) const
{
    const auto it = m_listeners.constFind(route);
    return it != m_listeners.cend() && it->contains(aware);
}

template <class Call> void RouteObserver::notify(Route route, Call call)
{
    // A listener may unsubscribe (or end) while it is told; call only those still there.
    const QList<RouteAware *> listeners = m_listeners.value(route);
    for (RouteAware *aware : listeners)
        if (isSubscribed(aware, route))
            call(aware);
}

void RouteObserver::didPush(Route, Route previousRoute)
{
    if (previousRoute)
        notify(previousRoute, [](RouteAware *a) { a->didPushNext(); });
}

void RouteObserver::didPop(Route route, Route previousRoute)
{
    // The popped page hears first, then the one uncovered: popping B over A gives B didPop, then A
    // didPopNext.
    notify(route, [](RouteAware *a) { a->didPop(); });
    if (previousRoute)
        notify(previousRoute, [](RouteAware *a) { a->didPopNext(); });
}

} // namespace tavlin
