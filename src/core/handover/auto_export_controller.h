#pragma once

#include "core/handover/handover_worker.h"
#include "core/handover/call_handover.h"
#include "core/screen_base/command_reply.h"
#include "core/net/server_commands.h"
#include "records/settings/call_port_configure.h"
#include "records/call/dr_call.h"

#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <optional>
#include <set>

namespace tavlin {

class ScreenHost;

// Starts one hand-over worker (HandoverWorker::startExport); false when none may start now.
using StartExport = std::function<bool(int programType, ExportWorkerMessage message, QObject *context,
                                       HandoverWorker::Answer answered, HandoverWorker::Overdue overdue)>;

// The automatic hand-over: while its screen is current and the mode is on, fetch the queue of
// calls due (AUTOCALLLISTGET), fetch each call (AUTOCALLGET) and hand it to Logi, then
// Callmaner XE4, then Icon 2013, each logged with EXPLOGREGBEG (exclusive) and EXPLOGREGEND
// and checked as the board checks a manual hand-over.
//
// Decided: one chain at a time (switching on, or resuming, while a step of the chain is still
// outstanding lets that step carry on instead of starting another); each program gets a fresh
// copy of the call with the DID of its own setting, digits only; no DRCALLEXPORT under RegType
// 1; an answer that cannot be read closes its log with -1 "error" and the raw text (at most
// 1000 characters); switching on with an empty timing field is refused; a missing queue reply
// is searched again 5 s later; leaving stops the chain: a start log still in flight is closed
// unstarted, a running worker is waited for and its log closed, and no further step starts.
// A worker past the time-out frees the window and says the outcome is unknown; the chain
// waits for its late answer, which closes the log and goes on as any answer does.
class AutoExportController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AutoExportController)

public:
    // Where the chain is; idle while none runs.
    enum class Phase { idle, searching, waiting, fetching, logging, handingOver, pausing, alerting };

    static constexpr int kSearchAgainMs = 5000;
    static constexpr int kNextProgramMs = 10;
    static constexpr int kNextCallMs = 300;
    static constexpr int kMaxSeconds = 10000;
    static constexpr int kMaxDebugData = 1000;
    static constexpr int kNotToHandOver = -100;
    static inline const QString kSearchTimer = QStringLiteral("autoExportSearch");
    static inline const QString kStepTimer = QStringLiteral("autoExportStep");
    static inline const QString kTimingRequiredText =
        QStringLiteral("전송할 접수 경과 시간(초)을 두 칸 모두 입력하세요.");

    AutoExportController(ScreenHost &host, StartExport startExport, QObject *parent = nullptr);

    // The screen started: the switches from the stored settings, the timing fields, AUTOCALLCHK.
    void onInitState();
    void onResumed();
    void onPaused();
    // The screen ends: the chain stops; true when nothing is left in flight. Otherwise the
    // start log or worker still under way is closed on the server and `finished` follows.
    bool onDispose();

    // Toolbar.
    bool isAuthorized() const { return m_authorized; }
    bool isOnAuto() const { return m_onAuto; }
    // Switching on reads the two fields; refused (false, mode stays off) when either is empty.
    bool onIsAutoChanged(bool on);
    // 1 Logi, 3 Callmaner, 4 Icon: the stored toolbar switch.
    bool isProgramOn(int programType) const;
    void setProgramOn(int programType, bool on);
    // The program box's "ON": the mode and the program's switch are both on.
    bool programShowsOn(int programType) const { return m_onAuto && isProgramOn(programType); }
    bool afterStateChange() const;
    void setAfterStateChange(bool on);
    const QString &beginText() const { return m_beginText; }
    const QString &endText() const { return m_endText; }
    void setBeginText(const QString &text);
    void setEndText(const QString &text);
    // A timing field left: "" stays "", else the number held to 0..10000 with separators.
    static QString normalizeSeconds(const QString &text);
    // The long press on " 자동전송", and the hidden switch's checkbox.
    void onForceCloseLongPressed();
    void setForceCloseOnly(bool on);
    bool forceCloseOnly() const { return m_forceCloseOnly; }
    bool showForceClose() const { return m_showForceClose; }
    const QString &logMessage() const { return m_logMessage; }

    Phase phase() const { return m_phase; }
    const std::deque<int> &queue() const { return m_queue; }
    int exportCallId() const { return m_exportCallId; }
    int exportProgramType() const { return m_exportProgramType; }

signals:
    void changed();
    // After onDispose returned false: the last worker has answered and its log is closed.
    void finished();

private:
    bool guard(const char *step);
    void setPhase(Phase phase);
    void log(const QString &text);
    void switchOffAfterAlert(const QString &text);

    void onSearchSelect();
    void onGetAutoExportCallReceived(const CommandReply *reply);
    void searchAgainLater();
    void callExport();
    void onDrCallInfoForAutoExportReceived(const CommandReply *reply);
    void exportSelected(int programType);
    void onRegistExportLogBeginReceived(const CommandReply *reply);
    void onExportResult(int idexportlog, int programType, int regType, const DrCall &call,
                        const QString &text);
    void nextExportStep();

    ScreenHost &m_host;
    StartExport m_startExport;

    bool m_authorized = false;
    bool m_onAuto = false;
    bool m_leaving = false;
    bool m_workerOverdue = false;
    Phase m_phase = Phase::idle;
    std::deque<int> m_queue;
    std::set<int> m_doneCallIds;
    int m_exportCallId = 0;
    std::optional<DrCall> m_exportCall;
    int m_exportProgramType = 0;
    ExportConfItem m_exportConfItem;
    int m_afterStateChangeLast = 0;
    bool m_forceCloseOnly = false;
    bool m_showForceClose = false;
    QString m_beginText;
    QString m_endText;
    QString m_logMessage;
};

} // namespace tavlin
