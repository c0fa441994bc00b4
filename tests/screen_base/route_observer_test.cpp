/*
 * Checks which listeners a route observer tells when routes are pushed and popped, through
 * listeners that share one log. A push tells the route below it, a pop tells the popped route and
 * then the uncovered one, and subscribing itself reports a push to the new listener. The log is
 * cleared between steps, so each comparison covers one step alone.
 */
#include "core/screen_base/route_observer.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

struct Listener final : tavlin::RouteAware
{
    Listener(const char *n, QStringList *l) : name(QString::fromLatin1(n)), log(l) {}
    QString name;
    QStringList *log = nullptr;
    std::function<void()> onPopNext;
    void didPush() override { *log << name + ":push"; }
    void didPushNext() override { *log << name + ":pushNext"; }
    void didPop() override { *log << name + ":pop"; }
    void didPopNext() override
    {
        *log << name + ":popNext";
        // Runs after the log entry, so a listener can change the subscriptions while the observer
        // is still telling others.
        if (onPopNext)
            onPopNext();
    }
};

} // namespace

TEST(RouteObserver, TellsOnlyTheRoutesThatMove)
{
    QStringList log;
    tavlin::RouteObserver observer;
    int routeA = 0, routeB = 0, routeC = 0;
    Listener a("a", &log), b("b", &log), c("c", &log);

    observer.subscribe(&a, &routeA);
    observer.subscribe(&a, &routeA); // repeated: ignored
    observer.didPush(&routeB, &routeA);
    observer.subscribe(&b, &routeB);
    observer.didPush(&routeC, &routeB); // only the route directly below hears it
    observer.subscribe(&c, &routeC);
    EXPECT_EQ(log, (QStringList{"a:push", "a:pushNext", "b:push", "b:pushNext", "c:push"}));

    log.clear();
    observer.didPop(&routeC, &routeB);
    EXPECT_EQ(log, (QStringList{"c:pop", "b:popNext"}));

    // A listener that unsubscribes another while being told: the other hears nothing.
    log.clear();
    Listener b2("b2", &log);
    // The subscription logs "b2:push" at once, hence the second clear before the pop.
    observer.subscribe(&b2, &routeB);
    b.onPopNext = [&] { observer.unsubscribe(&b2); };
    log.clear();
    observer.didPop(&routeC, &routeB);
    EXPECT_EQ(log, (QStringList{"c:pop", "b:popNext"}));

    observer.unsubscribe(&a);
    log.clear();
    observer.didPop(&routeB, &routeA);
    EXPECT_EQ(log, QStringList{"b:pop"});
}
