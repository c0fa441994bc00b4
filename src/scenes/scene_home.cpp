/*
 * Builds the first screen from a title, a sign-in frame and a lower panel, and calls printHook at
 * each lifecycle step. The order around the base class matters: hooks that bring the scene up run
 * the base first, while those that take it down run it last, so printHook runs while the base part
 * is still set up.
 */
#include "scenes/scene_home.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace tavlin {

MySceneState *HomeScene::createState() const
{
    return new HomeSceneState;
}

void HomeSceneState::onInitState()
{
    MySceneState::onInitState();
    printHook("onInitState");
}

void HomeSceneState::onDispose()
{
    printHook("onDispose");
    MySceneState::onDispose();
}

void HomeSceneState::onResumed()
{
    MySceneState::onResumed();
    printHook("onResumed");
}

void HomeSceneState::onPaused()
{
    printHook("onPaused");
    MySceneState::onPaused();
}

void HomeSceneState::onHidden()
{
    printHook("onHidden");
    MySceneState::onHidden();
}

QWidget *HomeSceneState::buildBody()
{
    auto *body = new QFrame(this);
    body->setObjectName(QStringLiteral("homeBody"));

    auto *title = new QLabel(QStringLiteral("타블린"), body);
    title->setObjectName(QStringLiteral("homeTitle"));
    title->setAlignment(Qt::AlignCenter);

    // The sign-in box goes here.
    auto *signIn = new QFrame(body);
    signIn->setObjectName(QStringLiteral("signInArea"));
    signIn->setMinimumHeight(160);

    auto *lower = new QFrame(body);
    lower->setObjectName(QStringLiteral("lowerPanel"));

    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(20, 24, 20, 20);
    column->setSpacing(12);
    column->addWidget(title);
    column->addWidget(signIn);
    // The only stretch factor in the column, so spare height goes to the lower panel.
    column->addWidget(lower, 1);
    return body;
}

} // namespace tavlin
