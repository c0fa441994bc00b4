/*
 * Hands calls over to outside programs in an endless chain while automatic mode is on. A search
 * fills a queue of call ids; the front call is fetched and offered to programs 1, 3 and 4 in turn,
 * each hand-over running between the opening and the closing of an export log; an emptied queue
 * leads to a delayed new search. Replies, timers and the worker's answer carry the chain from step
 * to step, m_phase telling which of them is awaited. Steps check guard() first, so switching off
 * or leaving stops the chain at the next step rather than in the middle of one.
 */
#include "core/handover/auto_export_controller.h"

#include "common/public.h"
#include "core/home/data_home.h"
#include "core/screen_base/signed_in.h"
#include "core/handover/man_call_port_conf_controller.h"
#include "core/screen_base/named_timers.h"
#include "core/screen_base/reply_road.h"
#include "core/screen_base/screen_host.h"
#include "records/people/staff.h"

#include <QDebug>

#include <algorithm>
#include <limits>
#include <utility>

namespace tavlin {

namespace {

const QString kBusyText = QStringLiteral(
    "앞의 내보내기나 가져오기가 아직 끝나지 않았습니다. 잠시 후 다시 시도해 주세요.");

// A timing field's number: trimmed, without separators; none for an empty or other text.
std::optional<int> secondsOf(const QString &text)
{
    // "1,200" gives 1200 and "-5" is clamped to 0, while "abc", or a number too long for 64 bits,
    // gives none rather than a clamped value.
    QString digits = text.trimmed();
    digits.remove(QLatin1Char(','));
    bool ok = false;
    const qlonglong value = digits.toLongLong(&ok);
    if (!ok || digits.isEmpty())
        return std::nullopt;
    return int(std::clamp<qlonglong>(value, 0, AutoExportController::kMaxSeconds));
}

// The reply road where every outcome goes on in one handler of the job: the reply read, or
// none when none came. The job logs what it was told rather than showing it.
ReplyCallback toJob(ScreenHost &host, QObject *receiver, std::function<void(const CommandReply *)> handle)
{
    // A refused reply reaches the handler just as a read one does, so the handler has to test
    // isRefused() itself; nullptr means no reply. The pointer is to the callback's argument and
    // must not be kept after the handler returns.
    const Callback<const CommandReply &> read{receiver, [handle](const CommandReply &reply) { handle(&reply); }};
    return replyTo(ReplyRoad{.host = &host,
                             .onData = read,
                             .onRefused = read,
                             .onNoReply = {receiver, [handle] { handle(nullptr); }}});
}

// Returns a reference so that reading and setting a switch share one mapping; a type other than 3
// or 4 falls to isOnLogi.
bool &programSwitch(AutoExportConf &conf, int programType)
{
    return programType == 4 ? conf.isOnIcon : programType == 3 ? conf.isOnCmaner : conf.isOnLogi;
}

} // namespace

AutoExportController::AutoExportController(ScreenHost &host, StartExport startExport,
                                           QObject *parent)
    : QObject(parent), m_host(host), m_startExport(std::move(startExport))
{
}

// ---- lifecycle ----

void AutoExportController::onInitState()
{
    // guard() and onSearchSelect() compare against this scene, so it has to be set before a search
    // can start.
    DataHome::selectSceneId = SceneId::autoExport;
    m_beginText = QString::number(DataHome::autoExportConf.beginSec);
    m_endText = QString::number(DataHome::autoExportConf.endSec);
    m_host.commands().checkAutoExportAuth(
        replyTo(m_host, kNoReplyShortText, {this, [this](const CommandReply &) {
                    m_authorized = true;
                    emit changed();
                }}));
    emit changed();
}

void AutoExportController::onResumed()
{
    // Only an idle chain is started again: in another phase a reply, timer or answer is still due
    // and will carry it on, and a second search would run beside it.
    if (m_onAuto && m_phase == Phase::idle)
        onSearchSelect();
}

void AutoExportController::onPaused()
{
    // Only the wait between searches is cut short; going back to idle is what lets onResumed()
    // search at once. A step already under way goes on.
    m_host.timers().stop(kSearchTimer);
    if (m_phase == Phase::waiting)
        setPhase(Phase::idle);
}

bool AutoExportController::onDispose()
{
    // Set before the phase changes below, because setPhase() emits finished() only while leaving.
    m_leaving = true;
    m_onAuto = false;
    m_host.timers().stop(kSearchTimer);
    m_host.timers().stop(kStepTimer);
    // A log is being opened or a worker is running, and its reply is still needed to close the
    // log. False therefore means not yet: finished() follows when that step brings the phase to
    // idle.
    if (m_phase == Phase::logging || m_phase == Phase::handingOver)
        return false;
    setPhase(Phase::idle);
    return true;
}

// ---- toolbar ----

bool AutoExportController::onIsAutoChanged(bool on)
{
    // Outside the waiting phase the outstanding step is left to end by itself; the chain then
    // stops at the next guard().
    if (!on) {
        m_onAuto = false;
        m_host.timers().stop(kSearchTimer);
        if (m_phase == Phase::waiting)
            setPhase(Phase::idle);
        emit changed();
        return true;
    }
    // Both timings must be readable before either is stored, so a refused switch-on changes
    // nothing. A typed 0 passes, since presence is tested and not the value.
    const std::optional<int> begin = secondsOf(m_beginText);
    const std::optional<int> end = secondsOf(m_endText);
    if (!begin || !end) {
        m_host.alert(kTimingRequiredText);
        return false;
    }
    DataHome::autoExportConf.beginSec = *begin;
    DataHome::autoExportConf.endSec = *end;
    DataHome::writeAutoExportConf();
    m_onAuto = true;
    emit changed();
    // A step of the chain still outstanding carries the chain on by itself.
    if (m_phase == Phase::idle) {
        // Ids left over from a run that was stopped midway are dropped; the new search decides
        // afresh what is to be handed over.
        m_queue.clear();
        onSearchSelect();
    }
    return true;
}

bool AutoExportController::isProgramOn(int programType) const
{
    return programSwitch(DataHome::autoExportConf, programType);
}

void AutoExportController::setProgramOn(int programType, bool on)
{
    // exportSelected() reads the switch for each program, so a change made during a run applies
    // from the next program on.
    programSwitch(DataHome::autoExportConf, programType) = on;
    DataHome::writeAutoExportConf();
    emit changed();
}

bool AutoExportController::afterStateChange() const
{
    return DataHome::autoExportConf.afterStateChange;
}

void AutoExportController::setAfterStateChange(bool on)
{
    DataHome::autoExportConf.afterStateChange = on;
    DataHome::writeAutoExportConf();
    emit changed();
}

void AutoExportController::setBeginText(const QString &text)
{
    // Kept as text only; searches go on using the stored seconds until automatic mode is switched
    // on again.
    m_beginText = text;
}

void AutoExportController::setEndText(const QString &text)
{
    m_endText = text;
}

QString AutoExportController::normalizeSeconds(const QString &text)
{
    const std::optional<int> seconds = secondsOf(text);
    return seconds ? formatNumber(0, *seconds) : QString();
}

void AutoExportController::onForceCloseLongPressed()
{
    m_showForceClose = !m_showForceClose;
    m_forceCloseOnly = true;
    emit changed();
}

void AutoExportController::setForceCloseOnly(bool on)
{
    // While on, hand-overs use regType 1 in place of the branch's own setting; see
    // onRegistExportLogBeginReceived().
    m_forceCloseOnly = on;
    if (!on)
        m_showForceClose = false;
    emit changed();
}

// ---- the chain ----

bool AutoExportController::guard(const char *step)
{
    // When this returns false the phase is idle already and the caller must return at once without
    // scheduling anything. The queue stays as it is.
    if (m_onAuto && !m_leaving && DataHome::selectSceneId == SceneId::autoExport)
        return true;
    qInfo().noquote() << "AutoExport" << step << ": stopped (automatic mode off or screen left)";
    setPhase(Phase::idle);
    return false;
}

void AutoExportController::setPhase(Phase phase)
{
    // The old phase is noted first so that finished() marks a real change from running to idle,
    // not a repeated idle. m_phase is set before the signals, so their receivers see the new
    // phase.
    const bool wasRunning = m_phase != Phase::idle;
    m_phase = phase;
    emit changed();
    if (wasRunning && phase == Phase::idle && m_leaving)
        emit finished();
}

void AutoExportController::log(const QString &text)
{
    m_logMessage = text;
    qInfo().noquote() << "AutoExport:" << text;
    emit changed();
}

void AutoExportController::switchOffAfterAlert(const QString &text)
{
    // The alerting phase is not idle, so neither onResumed() nor a switch-on starts a search while
    // the alert is up. Automatic mode goes off only in the alert's callback.
    setPhase(Phase::alerting);
    m_host.alert(text, {this, [this] {
                     m_onAuto = false;
                     setPhase(Phase::idle);
                 }});
}

void AutoExportController::onSearchSelect()
{
    if (m_phase == Phase::searching || m_leaving || DataHome::selectSceneId != SceneId::autoExport)
        return;
    m_host.timers().stop(kSearchTimer);
    QStringList ids;
    // Only branches of grade 1 are searched; null entries are passed over.
    for (const BranchInfoPtr &branch : m_host.signedInState().branches()) {
        if (branch && branch->grade == 1)
            ids << QString::number(branch->idbranch);
    }
    // No timer is started here, so the search is not repeated by itself: it takes a resume or a
    // new switch-on.
    if (ids.isEmpty()) {
        setPhase(Phase::idle);
        m_host.notice(QStringLiteral("해당 지사가 없어서 조회를 취소합니다"));
        return;
    }
    setPhase(Phase::searching);
    log(QStringLiteral("자료 조회중..."));
    m_host.commands().getAutoExportCall(
        ids.join(QLatin1Char(',')), DataHome::autoExportConf.beginSec,
        DataHome::autoExportConf.endSec,
        toJob(m_host, this, [this](const CommandReply *reply) { onGetAutoExportCallReceived(reply); }));
}

void AutoExportController::onGetAutoExportCallReceived(const CommandReply *reply)
{
    setPhase(Phase::idle);
    // A lost search is only put off, unlike a lost call in onDrCallInfoForAutoExportReceived(),
    // which ends automatic mode.
    if (!reply) {
        log(kNoReplyText);
        searchAgainLater();
        return;
    }
    // Built aside and put in place whole, so a refused reply leaves an empty queue and
    // callExport() then schedules the next search.
    std::deque<int> queue;
    if (reply->isRefused()) {
        log(reply->message());
    } else if (reply->data().is_array()) {
        for (json::Element row : reply->data().get_array()) {
            json::ObjectReader r(row, "AUTOCALLLISTGET");
            // A row whose id does not read is skipped without failing the others. With rows 12 and
            // 15, and 15 in m_doneCallIds, the queue becomes just 12.
            const int id = r.integer("iddrcall");
            if (r.ok() && !m_doneCallIds.contains(id))
                queue.push_back(id);
        }
    }
    m_queue = std::move(queue);
    log(QString::number(m_queue.size()) + QStringLiteral("개가 조회됨"));
    if (m_onAuto)
        callExport();
}

void AutoExportController::searchAgainLater()
{
    if (!m_onAuto || m_leaving)
        return;
    setPhase(Phase::waiting);
    m_host.timers().start(kSearchTimer, kSearchAgainMs, [this] {
        // Idle first: should onSearchSelect() decline because another scene is selected, the phase
        // would otherwise stay at waiting with no timer behind it, and onResumed() would not
        // search.
        setPhase(Phase::idle);
        onSearchSelect();
    });
}

void AutoExportController::callExport()
{
    if (!guard("callExport"))
        return;
    if (m_queue.empty()) {
        // A search already scheduled keeps its time instead of being pushed back.
        if (!m_host.timers().isActive(kSearchTimer))
            searchAgainLater();
        return;
    }
    // The id is only read here. It leaves the queue when the server refuses the call or after
    // program 4 is done.
    m_exportCallId = m_queue.front();
    setPhase(Phase::fetching);
    m_host.commands().getDrCallInfoForAutoExport(
        m_exportCallId,
        toJob(m_host, this, [this](const CommandReply *reply) { onDrCallInfoForAutoExportReceived(reply); }));
}

void AutoExportController::onDrCallInfoForAutoExportReceived(const CommandReply *reply)
{
    if (!guard("onDrCallInfoForAutoExportReceived"))
        return;
    std::optional<DrCall> call;
    if (reply && reply->hasData()) {
        auto read = DrCall::fromJson(reply->data(), DataHome::fieldDecoder());
        if (read.ok())
            call = std::move(read).value();
        else
            qWarning().noquote() << "AUTOCALLGET: the call could not be read:"
                                 << QString::fromStdString(read.error());
    }
    if (reply && reply->isRefused()) {
        log(reply->message());
        // Only this refusal is remembered, keeping the call out of later searches; after another
        // one the call may be listed and tried again.
        if (reply->result() == kNotToHandOver)
            m_doneCallIds.insert(m_exportCallId);
        m_queue.pop_front();
        callExport();
        return;
    }
    // Reached with no reply as well as with a call that could not be read; both end automatic
    // mode, so the chain does not go on to the next call.
    if (!call) {
        log(kNoReplyText);
        m_onAuto = false;
        setPhase(Phase::idle);
        return;
    }
    m_exportCall = std::move(call);
    exportSelected(1);
}

void AutoExportController::exportSelected(int programType)
{
    if (!guard("exportSelected"))
        return;
    // Set before the checks below, because nextExportStep() works out the next program from it. If
    // a switched-off 3 were skipped with 1 still noted here, 3 would be chosen again and again.
    m_exportProgramType = programType;
    const CallPortProgram program = callPortProgramOf(programType);
    if (!isProgramOn(programType)) {
        log(QStringLiteral("도구바에서 ") + callPortProgramLabel(program)
            + QStringLiteral(" 사용이 OFF됨"));
        nextExportStep();
        return;
    }
    // A branch without any entry stops the whole automatic mode, whereas an entry with this
    // program off merely skips the program.
    const ExportConfBranchItem *entry = DataHome::exportConf.findOrDefault(m_exportCall->idbranch);
    if (!entry) {
        switchOffAfterAlert(QStringLiteral("내보내기 설정이 없습니다"));
        return;
    }
    m_exportConfItem = exportItemOf(*entry, program);
    if (!m_exportConfItem.use) {
        log(QStringLiteral("지사 설정에서 사용이 OFF(") + QString::number(programType)
            + QStringLiteral(")됨"));
        nextExportStep();
        return;
    }
    // The log is opened before the worker starts, since the reply's result is the id under which
    // the outcome is filed.
    setPhase(Phase::logging);
    m_host.commands().registExportLogBegin(
        m_exportCall->iddrcall, programType, true,
        toJob(m_host, this, [this](const CommandReply *reply) { onRegistExportLogBeginReceived(reply); }));
}

void AutoExportController::onRegistExportLogBeginReceived(const CommandReply *reply)
{
    // Only leaving is checked here, not automatic mode: a hand-over whose log was being opened
    // when the mode went off is still carried out, and the chain stops at nextExportStep().
    if (m_leaving) {
        // The screen was left meanwhile: no worker starts, and an opened log is closed.
        if (reply && reply->hasData() && reply->result() > 0 && reply->result() <= std::numeric_limits<int>::max())
            m_host.commands().registExportLogEnd(int(reply->result()), CallHandover::kWorkerError,
                                                 QStringLiteral("error"), QStringLiteral("left"),
                                                 QString(), {});
        // Brings about the finished() that onDispose() announced by returning false.
        setPhase(Phase::idle);
        return;
    }
    if (!reply) {
        switchOffAfterAlert(QStringLiteral("서버연결 문제로 내보내기를 시작할 수 없습니다."));
        return;
    }
    // The result is the log's id. Zero, a negative number or one too large for an int counts as no
    // log, and this program is skipped for the call.
    const std::int64_t idexportlog = reply->result();
    if (idexportlog <= 0 || idexportlog > std::numeric_limits<int>::max()) {
        log(QStringLiteral("이미 내보내기 이력이 있습니다."));
        nextExportStep();
        return;
    }
    const int id = int(idexportlog);
    const int programType = m_exportProgramType;
    // Each program gets its own copy, with its own DID or the call's.
    DrCall call = *m_exportCall;
    const std::string did = didDigits(QString::fromStdString(m_exportConfItem.did));
    if (!did.empty())
        call.did = did;
    // Force-close overrides the branch's setting for this hand-over. The value is captured with
    // the answer's callback, so a later toggle does not change how the outcome is treated.
    const int regType = m_forceCloseOnly ? 1 : m_exportConfItem.regType;
    // Each hold is released once: by the overdue callback, by the answer when it was not overdue,
    // or below when the worker did not start.
    m_host.holdProgress();
    setPhase(Phase::handingOver);
    const ExportWorkerMessage message{DataHome::exportConf.speed, !did.empty(), regType, call};
    m_workerOverdue = false;
    const bool started = m_startExport(
        programType, message, this,
        [this, id, programType, regType, call](const QString &text) {
            // Reads and clears the flag in one step; true means the overdue callback has released
            // the progress already.
            if (!std::exchange(m_workerOverdue, false))
                m_host.releaseProgress();
            onExportResult(id, programType, regType, call, text);
        },
        [this] {
            // Being overdue frees the screen but does not advance the chain: the phase stays
            // handingOver until the answer comes, which is still logged as usual.
            m_workerOverdue = true;
            m_host.releaseProgress();
            log(CallHandover::kExportOverdueText);
        });
    if (!started) {
        m_host.releaseProgress();
        // The log was opened before the start was tried, so it is closed here as an error; no
        // answer will do it.
        m_host.commands().registExportLogEnd(id, CallHandover::kWorkerError, QStringLiteral("error"),
                                             QStringLiteral("busy"), QString(), {});
        log(kBusyText);
        nextExportStep();
    }
}

void AutoExportController::onExportResult(int idexportlog, int programType, int regType,
                                          const DrCall &call, const QString &text)
{
    CallHandover::Outcome outcome = CallHandover::readExportAnswer(text, programType, call);
    if (outcome.malformed) {
        // An unreadable answer is filed as a worker error with the start of its raw text, at most
        // kMaxDebugData characters, and without data.
        outcome.result = CallHandover::kWorkerError;
        outcome.errMsg = QStringLiteral("error");
        outcome.debugData = text.trimmed().left(kMaxDebugData);
        outcome.data.clear();
    }
    // Sent before nextExportStep(), whose guard() may end the chain, so the log is closed even
    // when the screen was left during the hand-over.
    m_host.commands().registExportLogEnd(idexportlog, outcome.result, outcome.errMsg,
                                         outcome.debugData, outcome.data, {});
    if (!outcome.alert.isEmpty())
        log(outcome.alert);
    else
        m_host.notice(QStringLiteral("내보내기를 완료하였습니다"));
    const bool handedOver = outcome.result == 0 && !outcome.malformed;
    // Under RegType 1 the order was closed unregistered: the call is not handed over.
    if (handedOver && regType != 1 && afterStateChange()
        && m_exportCallId != m_afterStateChangeLast) {
        // One call may go to several programs but its state is changed once: after call 12
        // succeeds with program 1, a success with 3 finds 12 here and sends nothing. The last id
        // is enough, as a call's programs run one after another.
        m_afterStateChangeLast = m_exportCallId;
        m_host.commands().exportDrCall(false, m_exportCallId, {});
    }
    nextExportStep();
}

void AutoExportController::nextExportStep()
{
    if (!guard("nextExportStep"))
        return;
    setPhase(Phase::pausing);
    const int done = m_exportProgramType;
    // Program 4 is the last for a call, so only now does the call leave the queue, and the next
    // one follows after kNextCallMs.
    if (done == 4) {
        if (!m_queue.empty())
            m_queue.pop_front();
        m_exportCall.reset();
        m_host.timers().start(kStepTimer, kNextCallMs, [this] { callExport(); });
        return;
    }
    // 1 leads to 3 and 3 to 4. The timer puts a pause between programs even when the one before
    // was skipped.
    const int next = done == 3 ? 4 : 3;
    m_host.timers().start(kStepTimer, kNextProgramMs, [this, next] { exportSelected(next); });
}

} // namespace tavlin
