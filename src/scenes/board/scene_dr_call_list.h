#pragma once

#include "app/screen_base/scene_common.h"
#include "core/board/dr_call_list_controller.h"
#include "core/board/dr_call_list_model.h"
#include "map/lat_lng.h"
#include "records/people/branch.h"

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
class DrCallListPayments;
class RowDetailPlacer;

// The route "/DrCallList": the call board.
class DrCallListScene final : public MyScene
{
public:
    using MyScene::MyScene;
    MySceneState *createState() const override;
};

// The external driver's fields of the selected row's detail area: one set for the whole
// board, shown in whichever row is selected.
struct DrCallSelectionInputs final
{
    QString extDriverName;
    QString extDriverTelno;
};

// The call board: a thin view over DrCallListController (state, refresh loop, filters,
// selection) and DrCallListModel (the rows). Widgets are built once; replies patch the
// model, the 1 s tick changes the refresh button's text, and only the selected row gets
// detail widgets.
class DrCallListSceneState final : public MySceneState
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
    // The unapplied card payments' strip, the money buttons and their overlays.
    DrCallListPayments &payments() { return *m_payments; }
    // The selected row's detail follows data that came later (the driver list, the hand-over
    // settings); it is built again only when these ask for other boxes.
    void refreshDetail();
    // The PC's position in degrees, taken once at start; none when the platform offers no
    // location source (the call editor's keyword search then goes without it).
    const std::optional<LatLng> &currentPosition() const { return m_currentPosition; }
    // The hidden switch that hands every call over as close-only: shown or not.
    bool forceRegType1Shown = false;

    // What a button of the selected row's detail does with the row it was built for.
    using DetailHandler = std::function<void(const DrCallItemPtr &row)>;
    void bindDetailAction(DetailAction action, DetailHandler handler);
    bool handlesDetailAction(DetailAction action) const { return m_detailHandlers.count(action) > 0; }
    // The selected row's detail area, while one is shown.
    DrCallDetailView *detailView() const;

protected:
    void onInitState() override;
    void onDispose() override;
    void onResumed() override;
    void onPaused() override;
    QWidget *buildBody() override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildTopArea(QWidget *parent);
    QWidget *buildListColumn(QWidget *parent);
    void onRowsChanged();
    void onCallCustomersChanged();
    void onRefreshStateChanged();
    // The inputs as the controller holds them: state buttons, period, toggles.
    void followInputs();
    void onSelectionChanged();
    // A call open in an editor tab offers nothing on the board: its row's detail is held away.
    void followOpenCalls();
    void toggleHiddenSwitch();
    void runDetailAction(DetailAction action, int iddrcall);
    // The keyboard leaves the selected row's detail for the list, on the same row.
    void keyboardToList();
    void copyCustomerPhone(const DrCallItem &row);
    void manageCustomer(const DrCallItem &row);
    void focusNewCall();
    void _getCurrentPosition();

    DrCallListController m_controller;
    DrCallListModel m_model;
    BranchList m_callableBranches;
    DrCallSelectionInputs m_inputs;
    DrCallListHandover *m_handover = nullptr; // child
    // The selected call whose branch settings the hand-over boxes show.
    std::shared_ptr<const DrCall> m_settingsCall;
    std::optional<LatLng> m_currentPosition;

    QPointer<QDateEdit> m_dateBegin;
    QPointer<QDateEdit> m_dateEnd;
    QList<QPushButton *> m_stateButtons;
    // A toggle's box, its check box and the controller's value it shows.
    struct Toggle
    {
        QFrame *box;
        QCheckBox *check;
        bool (DrCallListController::*get)() const;
    };
    QList<Toggle> m_toggles;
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
    std::map<DetailAction, DetailHandler> m_detailHandlers;
    QPointer<QWidget> m_callerChips;
    QPointer<QLabel> m_callerEmpty;
    QList<QPointer<QPushButton>> m_callerChipButtons; // in m_callerChips
    QList<QLabel *> m_countLabels;
    // Per-call actions and driver assignment of the selected row.
    DrCallListActions *m_actions = nullptr;
    DrCallListPayments *m_payments = nullptr; // child
};

} // namespace tavlin
