#pragma once

#include "records/call/bridge_result_json.h"
#include "core/handover/handover_worker.h"
#include "core/screen_base/command_reply.h"
#include "core/screen_base/screen_host.h"
#include "core/net/server_commands.h"
#include "records/settings/call_port_configure.h"
#include "records/call/dr_call.h"

#include <QObject>
#include <QString>

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tavlin {

struct RoadTexts;

// What the board's selected row shows of one program's hand-over box.
struct HandoverProgramInputs final
{
    bool use = true;
    QString did; // as typed or shown (may carry dashes)
    int regType = 2;
};

// The hand-over boxes: one set for the board, shown in the selected row.
struct HandoverInputs final
{
    HandoverProgramInputs logi;
    HandoverProgramInputs cmaner;
    HandoverProgramInputs icon;
    bool forceRegType1 = false;

    // 4 Icon, 3 Callmaner, anything else Logi.
    HandoverProgramInputs &of(int programType);
};

// The order taken in from another program, kept until the call editor takes it over.
struct TakenInCall final
{
    int programType = 0;
    QString title;    // "인입" + the formatted phone
    std::string data; // BridgeCallJson as compact JSON text
};

// What the hand-over needs from its board besides the host: the three log commands, the
// stored settings and the editor tab of an order taken in. Replies of the end logs are
// ignored.
class CallHandoverServices
{
public:
    virtual ~CallHandoverServices() = default;

    virtual void registExportLogBegin(int iddrcall, int programType, ReplyCallback reply) = 0;
    virtual void registExportLogEnd(int idexportlog, int result, const QString &errMsg,
                                    const QString &debugData, const QString &data) = 0;
    virtual void registerImportLog(int programType, int result, const QString &errMsg,
                                   const QString &debugData, const QString &data) = 0;
    virtual ExportConf &exportConf() = 0;
    virtual void writeExportConf() = 0;
    virtual void openTakenInCall(const TakenInCall &call) = 0;
};

// Manual hand-over and take-in from the call board: the log at the start, one bridge
// worker at a time, the four checks of what the other program reports, the log at the end.
//
// Decided: every worker answer that reaches the board ends in "EXPLOGREGEND" (or
// "IMPLOGREG"), logged before its alert is shown; an answer that is not JSON, lacks
// "result", or (on success) lacks "data", a position or a fee sum is logged with
// kBadAnswer and the raw text. A call without a start or destination fails that check.
// A library call past the time-out leaves its outcome unknown (the operator is told, the
// buttons stay blocked); its late answer runs the normal road, and only one that never
// comes before the screen ends is logged as the worker's "error".
class CallHandover final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CallHandover)

public:
    static constexpr int kWorkerError = -1;
    static constexpr int kNoApp = -2;
    static constexpr int kBadAnswer = -3;
    static constexpr int kMaxDistanceMeters = 20;
    // A hand-over worker past the time-out: the call may still be typed into the program.
    static inline const QString kExportOverdueText = QStringLiteral(
        "내보내기 응답이 없어 결과를 알 수 없습니다. 상대 프로그램에서 확인해 주세요.");

    // The wait overlay and the messages go through host.
    CallHandover(ScreenHost &host, CallHandoverServices &services, HandoverWorker &ferrol, QObject *parent = nullptr);

    HandoverInputs &inputs() { return m_inputs; }
    const HandoverInputs &inputs() const { return m_inputs; }

    // Shows the settings of the call's branch (else of branch 0) in the inputs.
    void applyExportConf(const DrCall &call);
    // The hand-over buttons (1 Logi, 3 Callmaner, 4 Icon). Returns false, sending
    // nothing, while a hand-over or take-in runs.
    bool exportSelected(int programType, const DrCall &call);
    // The take-in buttons.
    bool importSelected(int programType);

    // The screen ends: a hand-over or take-in whose answer is overdue will never get it,
    // and is logged as the worker's "error".
    void endOverdue();

    // A hand-over or take-in runs (from its first log to its answer), or a timed-out
    // library call has not returned yet. The buttons follow busyChanged.
    bool isBusy() const;
    // The call the last hand-over sent (with the DID of its program's box).
    const DrCall &exportedCall() const { return m_exportedCall; }
    int exportProgramType() const { return m_exportProgramType; }
    const std::vector<TakenInCall> &takenInCalls() const { return m_takenIn; }

    // The program's name in messages: 1 "로지", 3 "콜마너", anything else "아이콘".
    static QString programLabel(int programType);
    // The message lines of the failed checks, in their fixed order; empty when all pass.
    static QStringList checkExport(const DrCall &call, const BridgeExportData &data);
    // One log row and the message that goes with it (none when every check passed).
    struct Outcome
    {
        int result = 0;
        QString errMsg;
        QString debugData;
        QString data;
        QString alert;
        // The answer could not be read (kBadAnswer).
        bool malformed = false;
    };
    // A hand-over worker's text read and checked against the call it handed over.
    static Outcome readExportAnswer(const QString &text, int programType, const DrCall &call);

signals:
    void inputsChanged();
    void busyChanged(bool busy);

private:
    // What a hand-over was started with, carried through its log and worker.
    struct ExportJob
    {
        int programType = 0;
        bool hasDid = false;
        int regType = 2;
        DrCall call;
    };
    void onRegistExportLogBeginReceived(const ExportJob &job, const CommandReply &reply);
    void exportNotStarted(const QString &why);
    // A worker's text: the log row and message of an answer that ends the road here, or
    // the library's successful answer.
    static std::variant<Outcome, BridgeResultJson>
    readAnswer(const QString &answer, int programType, const RoadTexts &texts);
    static Outcome badAnswer(const QString &answer, const std::string &why, const RoadTexts &texts);
    void onExportResult(int idexportlog, int programType, const DrCall &call, const QString &text);
    void onImportResult(int programType, const QString &text);
    void storeSettings(int programType, const DrCall &call);
    void setRunning(bool running);
    void followBusy();
    void refused();

    ScreenHost &m_host;
    CallHandoverServices &m_services;
    HandoverWorker &m_ferrol;
    HandoverInputs m_inputs;
    DrCall m_exportedCall;
    int m_exportProgramType = 0;
    std::vector<TakenInCall> m_takenIn;
    bool m_running = false;
    bool m_busyShown = false;
    // The log of a hand-over, or the program of a take-in, whose library call passed the
    // time-out and has not returned: its answer still runs the normal road.
    std::optional<int> m_overdueExportLog;
    std::optional<int> m_overdueImport;
};

} // namespace tavlin
