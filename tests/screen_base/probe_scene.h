#pragma once

#include "app/app_navigator.h"
#include "common/public.h"
#include "core/screen_base/route_observer.h"
#include "app/screen_base/scene_common.h"

#include <QLabel>
#include <QStringList>

#include <memory>

// A screen that writes "<tag>:<hook>" for every hook it gets into one shared log.
class ProbeSceneState final : public tavlin::MySceneState
{
    Q_OBJECT

public:
    static inline QStringList log;

    explicit ProbeSceneState(QString tag) : m_tag(std::move(tag)) {}
    const QString &tag() const { return m_tag; }

protected:
    void onInitState() override { MySceneState::onInitState(); note("onInitState"); }
    void onDispose() override { MySceneState::onDispose(); note("onDispose"); }
    void onResumed() override { MySceneState::onResumed(); note("onResumed"); }
    void onPaused() override { MySceneState::onPaused(); note("onPaused"); }
    void onHidden() override { MySceneState::onHidden(); note("onHidden"); }
    QWidget *buildBody() override
    {
        note("buildBody");
        return new QLabel(m_tag, this);
    }
    void didPush() override { MySceneState::didPush(); note("didPush"); }

private:
    void note(const char *what) { log << m_tag + u':' + QLatin1String(what); }
    QString m_tag;
};

class ProbeScene final : public tavlin::MyScene
{
public:
    ProbeScene(tavlin::SceneId id, QString tag) : MyScene(id), m_tag(std::move(tag)) {}
    tavlin::MySceneState *createState() const override { return new ProbeSceneState(m_tag); }

private:
    QString m_tag;
};

// Routes "/x" to a probe tagged "x"; the SceneId comes from the real route table when the
// name is one of its routes, else callList for a recognisable id.
inline std::unique_ptr<tavlin::MyScene> makeProbeScene(const QString &name,
                                                       const tavlin::SceneArguments &)
{
    tavlin::SceneId id = tavlin::SceneId::callList;
    if (name == QLatin1String("/"))
        id = tavlin::SceneId::home;
    else if (name == QLatin1String("/CustomerMileage") || name == QLatin1String("/CustomerPayment"))
        id = tavlin::SceneId::none;
    return std::make_unique<ProbeScene>(id, name.mid(1).isEmpty() ? QStringLiteral("home") : name.mid(1));
}

// A navigator over probe screens with its own route observer.
struct ProbeNavigator
{
    tavlin::RouteObserver observer;
    tavlin::AppNavigator navigator{&makeProbeScene, observer};

    ProbeNavigator()
    {
        ProbeSceneState::log.clear();
        navigator.resize(1024, 600);
        navigator.show();
    }
    ProbeSceneState *push(const QString &name)
    {
        return static_cast<ProbeSceneState *>(navigator.pushNamed(name));
    }
};
