/*
 * Keeps a stack of pages, each a scene state shown as a widget, with the last one on top and
 * current. Pages enter through pushNamed and leave through endPage, which takes the widget out and
 * hides it before ending the state. The observer hears of pushes and pops.
 */
#include "app/app_navigator.h"

#include "app/screen_base/scene_common.h"
#include "core/screen_base/route_observer.h"
#include "core/screen_base/slot_guard.h"

namespace tavlin {

AppNavigator::AppNavigator(SceneFactory factory, RouteObserver &observer, QWidget *parent)
    : QStackedWidget(parent), m_factory(std::move(factory)), m_observer(observer)
{
}

AppNavigator::~AppNavigator()
{
    while (!m_pages.isEmpty()) {
        const Page page = m_pages.takeLast();
        endPage(page);
        delete page.state;
    }
}

MySceneState *AppNavigator::top() const
{
    return m_pages.isEmpty() ? nullptr : m_pages.last().state;
}

MySceneState *AppNavigator::pushNamed(const QString &name, const SceneArguments &arguments,
                                      PopCallback onPopped)
{
    std::unique_ptr<MyScene> scene = m_factory(name, arguments);
    // An unknown scene leaves the stack unchanged.
    if (!scene)
        return nullptr;
    MySceneState *state = scene->createState();
    MySceneState *previous = top();
    m_pages.append({name, state, std::move(onPopped)});
    addWidget(state);
    setCurrentWidget(state);
    m_observer.didPush(state, previous);
    state->start(std::move(scene), this);
    return state;
}

void AppNavigator::pop(const QVariant &result)
{
    // The bottom page cannot be popped.
    if (m_pages.size() < 2)
        return;
    const Page page = m_pages.takeLast();
    MySceneState *below = top();
    setCurrentWidget(below);
    m_observer.didPop(page.state, below);
    endPage(page);
    // Deletion is deferred because pop may be called from the page's own code. The callback runs
    // last, from a local copy, so it may itself push or pop.
    page.state->deleteLater();
    if (page.onPopped)
        runGuarded("pop result", [&] { page.onPopped(result); });
}

MySceneState *AppNavigator::replaceAllNamed(const QString &name, const SceneArguments &arguments)
{
    // Pages dropped here get neither didPop nor their onPopped callback.
    while (!m_pages.isEmpty()) {
        const Page page = m_pages.takeLast();
        endPage(page);
        page.state->deleteLater();
    }
    return pushNamed(name, arguments);
}

void AppNavigator::endPage(const Page &page)
{
    removeWidget(page.state);
    page.state->hide();
    page.state->end();
}

bool AppNavigator::mayCloseWindow()
{
    MySceneState *guard = m_closeGuard && m_closeGuard->isAlive() ? m_closeGuard.data() : top();
    return guard ? guard->windowCloseGuard(m_left) : true;
}

void AppNavigator::closeWindowLeaving(CloseLeaving left)
{
    // The value holds only during close(), so a mayCloseWindow call made within it passes it to
    // the guard and later ones see the default.
    m_left = left;
    window()->close();
    m_left = {};
}

} // namespace tavlin
