#pragma once

#include "bridge_client/ferrol_link.h"
#include "core/handover/call_handover.h"
#include "records/call/dr_call_item.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QPushButton;
class QWidget;

namespace tavlin {

class DrCallDetailView;
class DrCallListSceneState;

// The board's manual hand-over and take-in: CallHandover over the board's Ferrol, log
// commands, with the board as its host. The selected row's hand-over boxes edit the controller's inputs.
// Every hand-over and take-in button is disabled while one runs.
class DrCallListHandover final : public QObject, private CallHandoverServices
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DrCallListHandover)

public:
    explicit DrCallListHandover(DrCallListSceneState &board);
    // With another bridge library or registry (the end-to-end test).
    DrCallListHandover(DrCallListSceneState &board, FerrolEnvironment env);

    CallHandover &controller() { return m_handover; }

    // Shows the settings of the selected call's branch in the hand-over boxes.
    void applyExportConf(const DrCall &call);
    // "로지 가져오기", "콜마너 가져오기", "아이콘 가져오기", each when its take-in is on.
    QWidget *buildImportButtons(QWidget *parent);
    // The board's hand-over buttons hand over their row's call.
    void bindDetailActions();
    // The hand-over buttons of a detail view follow the running hand-over.
    void attach(DrCallDetailView *detail);

private:
    // CallHandoverServices
    void registExportLogBegin(int iddrcall, int programType, ReplyCallback reply) override;
    void registExportLogEnd(int idexportlog, int result, const QString &errMsg,
                            const QString &debugData, const QString &data) override;
    void registerImportLog(int programType, int result, const QString &errMsg,
                           const QString &debugData, const QString &data) override;
    ExportConf &exportConf() override;
    void writeExportConf() override;
    void openTakenInCall(const TakenInCall &call) override;

    void track(QPushButton *button);
    void onBusyChanged(bool busy);

    DrCallListSceneState &m_board;
    Ferrol m_ferrol;
    CallHandover m_handover;
    QList<QPointer<QPushButton>> m_buttons;
};

} // namespace tavlin
