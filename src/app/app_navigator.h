#pragma once

#include "core/screen_base/menu_rules.h"
#include "core/screen_base/model_scene_arguments.h"

#include <QPointer>
#include <QStackedWidget>
#include <QVariant>

#include <functional>
#include <memory>

namespace tavlin {

class MyScene;
class MySceneState;
class RouteObserver;

// The app's page stack over a QStackedWidget: named routes, push, pop (with a result) and
// replace-all. Every page move is reported to the route observer; dialogs are not pages.
class AppNavigator final : public QStackedWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppNavigator)

public:
    // Builds the screen of a route name (unknown names included: every name opens a screen).
    using SceneFactory = std::function<std::unique_ptr<MyScene>(const QString &name,
                                                                const SceneArguments &arguments)>;
    // Told the popped result; an invalid QVariant means the page was popped with nothing.
    using PopCallback = std::function<void(const QVariant &result)>;

    AppNavigator(SceneFactory factory, RouteObserver &observer, QWidget *parent = nullptr);
    ~AppNavigator() override;

    RouteObserver &routeObserver() const { return m_observer; }

    MySceneState *pushNamed(const QString &name, const SceneArguments &arguments = {},
                            PopCallback onPopped = {});
    // Pops the top page (never the last one standing).
    void pop(const QVariant &result = {});
    // Ends every page, then pushes name as the only one.
    MySceneState *replaceAllNamed(const QString &name, const SceneArguments &arguments = {});

    MySceneState *top() const;
    int depth() const { return int(m_pages.size()); }
    MySceneState *pageAt(int index) const { return m_pages.at(index).state; }
    QString routeNameAt(int index) const { return m_pages.at(index).name; }

    // The screen whose guard answers the window's close request (the last one started).
    void setCloseGuard(MySceneState *owner) { m_closeGuard = owner; }
    bool mayCloseWindow();
    // The operator said the window may close leaving these: it closes, once, if the guard's
    // other checks still let it.
    void closeWindowLeaving(CloseLeaving left);

private:
    struct Page
    {
        QString name;
        MySceneState *state = nullptr;
        PopCallback onPopped;
    };
    void endPage(const Page &page);

    SceneFactory m_factory;
    RouteObserver &m_observer;
    QList<Page> m_pages;
    QPointer<MySceneState> m_closeGuard;
    CloseLeaving m_left;
};

} // namespace tavlin
