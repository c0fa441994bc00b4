#pragma once

#include "app/scene_common.h"
#include "core/dr_call_list_controller.h"
#include "core/dr_call_list_model.h"
#include "map/lat_lng.h"
#include "models/model_branch.h"

#include <QPointer>

#include <map>

class QLabel;
class QPushButton;
class QTableView;
class QDateEdit;
class QLineEdit;
class QCheckBox;
class QFrame;
class QVBoxLayout;

namespace tavlin {

class DrCallDetailView;
class DrCallListHandover;
class DrCallTabs;
class DrCallListActions;
class RowDetailPlacer;

// The route "/DrCallList": the call board.
class DrCallListScene final : public MyScene
{
public:
    using MyScene::MyScene;
    MySceneState *createState() const override;
};

// The inputs the selected row's detail area shares with the hand-over and driver parts:
// one set for the whole board, shown in whichever row is selected.
struct DrCallSelectionInputs final
{
    QString extDriverName;
    QString extDriverTelno;
    QString logiDid;
    QString cmanerDid;
    QString iconDid;
    bool logiUse = true;
    bool cmanerUse = true;
    bool iconUse = true;
    int logiRegType = 2;
    int cmanerRegType = 2;
    int iconRegType = 2;
};

// The call board: a thin view over DrCallListController (state, refresh loop, filters,
// selection) and DrCallListModel (the rows). Widgets are built once; replies patch the
// model, the 1 s tick changes the refresh button's text, and only the selected row gets
// detail widgets.
class DrCallListSceneState final : public MySceneState, private DrCallListServices
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DrCallListSceneState)

public:
    DrCallListSceneState();
    ~DrCallListSceneState() override;

    DrCallListController &controller() { return m_controller; }
    DrCallListModel &model() { return m_model; }
    // The signed-in staff's callable branches, set at start (the call editor reads them).
    const BranchList &callableBranches() const { return m_callableBranches; }
    DrCallSelectionInputs &selectionInputs() { return m_inputs; }
    DrCallListHandover &handover() { return *m_handover; }
    // The call-editor tabs beside the list.
    DrCallTabs &callTabs();
    // Builds the selected row's detail again (its boxes depend on data that can come later).
    void rebuildDetail();
    // The PC's position in degrees, taken once at start; none when the platform offers no
    // location source (the call editor's keyword search then goes without it).
    const std::optional<LatLng> &currentPosition() const { return m_currentPosition; }
    bool forceRegType1Shown = false;
    bool forceRegType1 = false;

protected:
    void onInitState() override;
    void onDispose() override;
    void onResumed() override;
    void onPaused() override;
    QWidget *buildBody() override;
    void showEvent(QShowEvent *event) override;

private:
    // DrCallListServices
    void requestCallList(const CallListQuery &query, Reply reply) override;
    void requestDrCallInfo(int iddrcall, Reply reply) override;
    QDateTime now() const override;
    SceneId recordedScene() const override;
    void startBoardTimer(BoardTimer timer, int ms, bool repeating, std::function<void()> fire) override;
    void stopBoardTimer(BoardTimer timer) override;
    bool isBoardTimerActive(BoardTimer timer) const override;
    void runLater(int ms, std::function<void()> run) override;
    FieldDecoder fieldDecoder() const override;

    QWidget *buildTopArea(QWidget *parent);
    QWidget *buildListColumn(QWidget *parent);
    void onRowsChanged();
    void onCallCustomersChanged();
    void onRefreshStateChanged();
    void onStateButtonsChanged();
    void onDatesChanged();
    void onSelectionChanged();
    void toggleHiddenSwitch();
    void focusNewCall();
    void _getCurrentPosition();

    DrCallListController m_controller;
    DrCallListModel m_model;
    BranchList m_callableBranches;
    DrCallSelectionInputs m_inputs;
    DrCallListHandover *m_handover = nullptr; // child
    // The selected call whose branch settings the hand-over boxes show.
    std::shared_ptr<const DrCall> m_settingsCall;
    quint64 m_laterRuns = 0;
    std::optional<LatLng> m_currentPosition;

    QPointer<QDateEdit> m_dateBegin;
    QPointer<QDateEdit> m_dateEnd;
    QList<QPushButton *> m_stateButtons;
    QPointer<QPushButton> m_autoButton;
    QPointer<QPushButton> m_searchButton;
    QPointer<QPushButton> m_newCallButton;
    std::size_t m_tabCount = 0;
    bool m_shownOnce = false;
    QPointer<QCheckBox> m_hiddenSwitch;
    QPointer<QTableView> m_table;
    RowDetailPlacer *m_rowDetail = nullptr; // child of the table
    QPointer<DrCallDetailView> m_detail;
    DrCallItemPtr m_detailItem; // the row the detail widgets were built for
    QPointer<QWidget> m_callerChips;
    QPointer<QLabel> m_callerEmpty;
    QList<QLabel *> m_countLabels;
    // Per-call actions and driver assignment of the selected row.
    DrCallListActions *m_actions = nullptr;
};

} // namespace tavlin
