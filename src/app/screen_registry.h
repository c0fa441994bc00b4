#pragma once

#include "core/screen_base/menu_rules.h"
#include "core/screen_base/model_scene_arguments.h"

#include <QList>
#include <QString>

#include <QHash>

#include <memory>
#include <optional>

namespace tavlin {

class MyScene;

// Builds a screen for its row; the arguments are those the route was pushed with.
using ScreenFactory = std::unique_ptr<MyScene> (*)(SceneId sceneId, const SceneArguments &arguments);

// The fields of SceneArguments a route needs (or'ed together).
enum ArgumentField : unsigned {
    kNoArguments = 0,
    kIdbranch = 1 << 0,
    kIdcustomer = 1 << 1,
    kTelno = 1 << 2,
    kIdpaymentresult = 1 << 3,
};

// One row per screen: everything the shell knows about a screen outside its own class. The
// route table, the goToXxx methods, hasRequiredArguments and the menu bar all read it.
// Adding a screen is its class, its row here and its line in src/screens.cpp.
struct ScreenRow
{
    SceneId sceneId = SceneId::home;
    QString routeName;   // "/DrCallList"
    QString screenClass; // "DrCallListScene"
    unsigned requiredArguments = kNoArguments; // ArgumentField bits; 0 for a fixed route
    QString menuLabel;   // "" without a menu entry
    int menuPosition = 0; // place in the bar, from 1; 0 without an entry
    MenuRule menuRule;    // right, branch condition and switch the entry needs

    bool withArguments() const { return requiredArguments != kNoArguments; }
};

// The screens of this build by route name. The shell includes no screen: the program
// installs them once, before the first route opens (installScreens in src/screens.h).
void installScreenFactories(QHash<QString, ScreenFactory> factories);
// The factory of a row's screen; nullptr while the screen is not in this build (it opens home).
ScreenFactory screenFactoryFor(const ScreenRow &row);

// Every route: the fourteen fixed ones, then the four built from SceneArguments, in the
// order they are matched.
const QList<ScreenRow> &screenRegistry();

// What a pushed name opens: a fixed route (exact, case-sensitive), else an argument route
// whose required fields are all present, else the home screen, so every name leads to a
// screen.
const ScreenRow &resolveRoute(const QString &name, const SceneArguments &arguments = {});

// The row of the screen of id (the first in table order); nullptr for none.
const ScreenRow *screenRowFor(SceneId id);
// The route that opens the screen of id; empty for none.
QString routeNameFor(SceneId id);

// True when arguments hold every field the route requires (always true without arguments).
bool hasRequiredArguments(const ScreenRow &route, const SceneArguments &arguments);

// The menu bar's entries in bar order, and those the own branch's switches let through
// (all when nobody is signed in or the own branch is unknown).
const QList<MenuItem> &allMenuItems();
QList<MenuItem> menuItemsFor(const std::optional<BranchSwitches> &ownBranch);

// A press on the entry of id, by its row's rule (see decideMenuChoice in menu_rules.h).
MenuChoice decideMenuChoice(SceneId id, bool cardPaymentPending, const StaffRights &rights,
                            bool callableBranchExists, const QStringList &leftUnknown = {});

} // namespace tavlin
