#pragma once

#include <QObject>
#include <QPointer>

#include "core/board/dr_call_actions.h"
#include "core/board/dr_call_tabs.h"
#include "core/board/driver_assignment.h"
#include "records/call/dr_call_item.h"

class QPushButton;

namespace tavlin {

class DrCallDetailView;
class DrCallListSceneState;

// The board's per-call actions and driver assignment, wired to the selected row's detail
// area: the board is the host of both cores.
class DrCallListActions final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DrCallListActions)

public:
    explicit DrCallListActions(DrCallListSceneState &board);

    DriverAssignment &driverAssignment() { return m_drivers; }
    DrCallActions &actions() { return m_actions; }
    DrCallTabs &callTabs() { return m_tabs; }
    bool driversLoaded() { return m_drivers.drivers().rowCount() > 0; }
    // Follows the detail area built for row, and puts the driver line in.
    void attach(DrCallDetailView *detail, const DrCallItemPtr &row);
    // The editor tab area; wires the board's "접수" button.
    QWidget *buildTabArea(QWidget *body, QPushButton *newCall);

    // "DRCALLGET"; its reply patches the board's row.
    void refetchCall(int iddrcall);

private:
    void bindDetailActions();
    void onExternalDriverSaved(int iddrcall, const QString &name, const QString &telno);

    DrCallListSceneState &m_board;
    DriverAssignment m_drivers;
    DrCallActions m_actions;
    DrCallTabs m_tabs;
    QPointer<DrCallDetailView> m_detail;
    bool m_driversShown = false;
};

} // namespace tavlin
