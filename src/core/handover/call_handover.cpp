/*
 * Carries an order out to another dispatch program, or takes one in, through a single
 * HandoverWorker, and logs how it went. An export first stores the box's settings, then asks the
 * server for a log id, starts the worker with it, and finally reads, checks and logs the answer.
 * An import has no start log: the worker runs first and a single log row follows its answer. Both
 * roads share m_running, the progress overlay and readAnswer, and differ in their RoadTexts. A
 * timed-out worker leaves its log id or program type in an overdue field, which tells the late
 * answer that the overlay is already released.
 */
#include "core/handover/call_handover.h"

#include "common/public.h"
#include "core/screen_base/command_reply.h"
#include "core/screen_base/reply_road.h"
#include "core/net/geocoding.h"
#include "core/net/log_mask.h"

#include <QDebug>

#include <cmath>
#include <limits>
#include <utility>
#include <variant>

namespace tavlin {

namespace {

const QString kBusyText = QStringLiteral(
    "앞의 내보내기나 가져오기가 아직 끝나지 않았습니다. 잠시 후 다시 시도해 주세요.");
const QString kBadFormatText = QStringLiteral("올바른 결과 형식이 아닙니다");
const QString kImportOverdueText = QStringLiteral(
    "가져오기 응답이 없어 결과를 알 수 없습니다. 상대 프로그램에서 확인해 주세요.");
const QString kNeverAnsweredText = QStringLiteral("error");
const QString kBadAnswerText = QStringLiteral("bad-answer");

QString qs(const std::string &text)
{
    return QString::fromStdString(text);
}

// The DID field as the board sends and stores it: trimmed, digits and no dashes.
QString didDigits(const QString &field)
{
    // Only outer spaces and dashes go, so " 02-123-4567 " becomes "021234567"; other characters
    // inside the field stay.
    QString did = field.trimmed();
    did.remove(QLatin1Char('-'));
    return did;
}

// A missing place or a distance beyond the limit gives the check's line.
std::optional<QString> placeCheck(const std::optional<Address> &place, double latitude,
                                  double longitude, const QString &name)
{
    if (!place)
        return QStringLiteral("내보낸 %1를 원래 위치와 비교할 수 없습니다.").arg(name);
    // Truncation drops the fraction before the limit is applied: 20.9 m becomes 20 and passes,
    // 21.0 m fails and is reported as 21.
    const int meters = static_cast<int>(
        std::trunc(getDistance(place->latitude, place->longitude, latitude, longitude)));
    if (meters <= CallHandover::kMaxDistanceMeters)
        return std::nullopt;
    return QStringLiteral("내보낸 %1가 원래 위치와 %2 미터를 벗어났습니다.").arg(name).arg(meters);
}

} // namespace

// The texts of one road (hand-over or take-in) for the answers that end it early.
struct RoadTexts
{
    const char *name; // in the console
    QString error;
    QString noAppSuffix;
    // Left open on purpose: readAnswer appends the library's message and the closing bracket.
    QString refusedPrefix;
};

namespace {

const RoadTexts kExportTexts{"export", QStringLiteral("기타 오류가 발생하였습니다."),
                             QStringLiteral(" 주문접수프로그램을 찾을 수 없습니다."),
                             QStringLiteral("콜을 내보낼 수 없습니다. (")};
const RoadTexts kImportTexts{"import",
                             QStringLiteral("가져오기 실행 중에 기타 오류가 발생하였습니다."),
                             QStringLiteral(" 접수프로그램을 찾을 수 없습니다."),
                             QStringLiteral("콜을 가져올 수 없습니다. (")};

} // namespace

std::variant<CallHandover::Outcome, BridgeResultJson>
CallHandover::readAnswer(const QString &answer, int programType, const RoadTexts &texts)
{
    // The worker's two plain words are matched exactly and before any JSON parsing, so callers
    // must pass trimmed text.
    if (answer == QLatin1String("error"))
        return Outcome{kWorkerError, answer, {}, {}, texts.error};
    if (answer == QLatin1String("no-app"))
        return Outcome{kNoApp, answer, {}, {}, programLabel(programType) + texts.noAppSuffix};
    qInfo().noquote() << texts.name << "answer:" << maskForLog(answer);
    auto result = BridgeResultJson::fromText(answer.toStdString());
    if (!result.ok())
        return badAnswer(answer, result.error(), texts);
    // A non-zero result is a readable refusal, not a malformed answer: the library's own code and
    // texts go to the log unchanged. With errMsg "X" the export alert reads "콜을 내보낼 수 없습니다. (X)".
    if (result->result != 0)
        return Outcome{result->result,
                       qs(result->errMsg),
                       qs(result->debugData),
                       {},
                       texts.refusedPrefix + qs(result->errMsg) + QStringLiteral(")")};
    return std::move(result).value();
}

CallHandover::Outcome CallHandover::badAnswer(const QString &answer, const std::string &why,
                                              const RoadTexts &texts)
{
    // The parse reason goes only to the console; the log row gets the fixed "bad-answer" with the
    // raw answer as its debug data, and the operator sees the general format message.
    qWarning().noquote() << texts.name << "answer refused:" << qs(why);
    return Outcome{kBadAnswer, kBadAnswerText, answer, {}, kBadFormatText, true};
}

HandoverProgramInputs &HandoverInputs::of(int programType)
{
    switch (programType) {
    case 4:
        return icon;
    case 3:
        return cmaner;
    default:
        return logi;
    }
}

CallHandover::CallHandover(ScreenHost &host, CallHandoverServices &services, HandoverWorker &ferrol, QObject *parent)
    : QObject(parent), m_host(host), m_services(services), m_ferrol(ferrol)
{
    // The worker or its library can stay in use after m_running has dropped, so the buttons must
    // also be refreshed from the worker's own signal.
    connect(&m_ferrol, &HandoverWorker::busyChanged, this, &CallHandover::followBusy);
}

QString CallHandover::programLabel(int programType)
{
    switch (programType) {
    case 1:
        return QStringLiteral("로지");
    case 3:
        return QStringLiteral("콜마너");
    default:
        return QStringLiteral("아이콘");
    }
}

void CallHandover::endOverdue()
{
    // Taking the value out empties the field, so a second call logs nothing. Since m_running stays
    // true while an answer is overdue, no other run can start and at most one of the two fields is
    // set.
    if (const auto id = std::exchange(m_overdueExportLog, std::nullopt))
        m_services.registExportLogEnd(*id, kWorkerError, kNeverAnsweredText, QString(), QString());
    if (const auto programType = std::exchange(m_overdueImport, std::nullopt))
        m_services.registerImportLog(*programType, kWorkerError, kNeverAnsweredText, QString(), QString());
}

bool CallHandover::isBusy() const
{
    // m_running covers the wait for the start log, when no worker exists yet; the other two cover
    // a worker or library call that outlasts it.
    return m_running || m_ferrol.isBusy() || m_ferrol.isLibraryInUse();
}

void CallHandover::setRunning(bool running)
{
    m_running = running;
    followBusy();
}

void CallHandover::followBusy()
{
    const bool busy = isBusy();
    // Several sources lead here, so the last value sent is compared first. If m_running drops
    // while the worker is still busy, nothing is emitted until the worker is free too.
    if (busy == m_busyShown)
        return;
    m_busyShown = busy;
    emit busyChanged(busy);
}

void CallHandover::refused()
{
    m_host.alert(kBusyText);
}

void CallHandover::applyExportConf(const DrCall &call)
{
    const ExportConfBranchItem *entry = m_services.exportConf().findOrDefault(call.idbranch);
    // With no entry found, the inputs keep what they showed before and inputsChanged is not
    // emitted.
    if (!entry)
        return;
    const auto show = [](HandoverProgramInputs &in, const ExportConfItem &item) {
        in.use = item.use;
        // The DID is stored as digits and formatted only for display; storeSettings strips the
        // dashes again.
        in.did = item.did.empty() ? QString() : formatPhoneNo(qs(item.did));
        in.regType = item.regType;
    };
    show(m_inputs.logi, entry->logi);
    show(m_inputs.cmaner, entry->cmaner);
    show(m_inputs.icon, entry->icon);
    emit inputsChanged();
}

void CallHandover::storeSettings(int programType, const DrCall &call)
{
    const HandoverProgramInputs &in = m_inputs.of(programType);
    ExportConf &conf = m_services.exportConf();
    const auto chosen = [programType](ExportConfBranchItem &entry) -> ExportConfItem & {
        return programType == 4 ? entry.icon : programType == 3 ? entry.cmaner : entry.logi;
    };
    // A branch without its own entry gets one with new items (use on, no DID, RegType 2).
    ExportConfBranchItem &entry = conf.entry(call.idbranch);
    // Only the DID and RegType are written back; the item's "use" is left as it is. An emptied DID
    // field clears the stored one.
    ExportConfItem &item = chosen(entry);
    item.did = didDigits(in.did).toStdString();
    item.regType = in.regType;
    m_services.writeExportConf();
}

bool CallHandover::exportSelected(int programType, const DrCall &call)
{
    if (isBusy()) {
        refused();
        return false;
    }
    const HandoverProgramInputs &in = m_inputs.of(programType);
    // forceRegType1 affects this job only. With the box at 2 and the switch on, the worker gets 1
    // while storeSettings still saves 2.
    ExportJob job{programType, !in.did.trimmed().isEmpty(), m_inputs.forceRegType1 ? 1 : in.regType,
                  call};
    // The DID goes into the job's own copy, leaving the caller's call untouched. An empty box
    // keeps whatever DID the call already carries.
    if (const QString did = didDigits(in.did); !did.isEmpty())
        job.call.did = did.toStdString();
    // The settings are saved before the server is asked, so they persist even if the hand-over
    // then fails to start.
    storeSettings(programType, call);

    m_exportProgramType = programType;
    m_exportedCall = job.call;
    // Set before the request goes out, so a second press during the wait for the log id is
    // refused.
    setRunning(true);
    // The log's id is the result: a refusal is a bad id like 0.
    const Callback<const CommandReply &> begun{
        this, [this, job](const CommandReply &reply) { onRegistExportLogBeginReceived(job, reply); }};
    const Callback<> noReply{
        this, [this] { exportNotStarted(QStringLiteral("서버연결 문제로 내보내기를 시작할 수 없습니다.")); }};
    m_services.registExportLogBegin(call.iddrcall, programType,
                                    replyTo(m_host, ReplyRoad{QString(), begun, begun, noReply}));
    return true;
}

void CallHandover::exportNotStarted(const QString &why)
{
    setRunning(false);
    m_host.alert(why);
}

void CallHandover::onRegistExportLogBeginReceived(const ExportJob &job, const CommandReply &reply)
{
    const std::int64_t idexportlog = reply.result();
    qInfo().noquote() << "onRegistExportLogBeginReceived, idexportlog:" << idexportlog;
    // The id is narrowed to int below, so anything above the int range is turned away together
    // with zero and negative ids. No log is open at this point, hence none is closed.
    if (idexportlog <= 0 || idexportlog > std::numeric_limits<int>::max())
        return exportNotStarted(QStringLiteral("서버기록 문제로 내보내기를 시작할 수 없습니다."));

    // This hold is paired with one release: in the answer, in the overdue callback or in the
    // failed start below.
    m_host.holdProgress();
    const int id = static_cast<int>(idexportlog);
    const ExportWorkerMessage message{m_services.exportConf().speed, job.hasDid, job.regType,
                                      job.call};
    // The callbacks run after this method has returned, so they capture copies of the id and the
    // job, not references.
    const bool started = m_ferrol.startExport(
        job.programType, message, this,
        [this, id, job](const QString &text) {
            // A set field means the overdue callback has already released the overlay; releasing
            // again would break the pairing. Clearing it here also keeps endOverdue from closing
            // this log a second time.
            if (!std::exchange(m_overdueExportLog, std::nullopt))
                m_host.releaseProgress();
            setRunning(false);
            onExportResult(id, job.programType, job.call, text);
        },
        [this, id] {
            // m_running stays true and the log stays open, because the late answer still has to
            // report the real outcome. Only the overlay is freed.
            m_overdueExportLog = id;
            m_host.releaseProgress();
            m_host.alert(kExportOverdueText);
        });
    if (!started) {
        // The log is open: close it as the worker's "error" would.
        m_host.releaseProgress();
        setRunning(false);
        m_services.registExportLogEnd(id, kWorkerError, QStringLiteral("error"),
                                      QStringLiteral("busy"), QString());
        refused();
    }
}

QStringList CallHandover::checkExport(const DrCall &call, const BridgeExportData &data)
{
    QStringList lines;
    // The phone is compared as exact text, so a difference in formatting alone fails the check.
    if (data.cid != call.cid)
        lines << QStringLiteral("내보낸 고객 전화번호에 문제가 있습니다.");
    // A call without payment data fails here too, as there is no fee to compare with.
    if (!call.payment || data.feeSum != call.payment->fee)
        lines << QStringLiteral("내보낸 요금합계에 문제가 있습니다.");
    if (auto line = placeCheck(call.start, data.startLatitude, data.startLongitude,
                               QStringLiteral("출발지")))
        lines << *line;
    if (auto line =
            placeCheck(call.dest, data.destLatitude, data.destLongitude, QStringLiteral("도착지")))
        lines << *line;
    return lines;
}

CallHandover::Outcome CallHandover::readExportAnswer(const QString &text, int programType,
                                                    const DrCall &call)
{
    // Trimmed first because readAnswer compares whole words: "no-app" followed by a line break
    // would otherwise be parsed as JSON and end as a bad answer.
    const QString answer = text.trimmed();
    Outcome outcome;
    auto read = readAnswer(answer, programType, kExportTexts);
    if (auto *ended = std::get_if<Outcome>(&read)) {
        outcome = std::move(*ended);
    } else if (const auto data = BridgeExportData::fromText(std::get<BridgeResultJson>(read).data);
               !data.ok()) {
        outcome = badAnswer(answer, data.error(), kExportTexts);
    } else {
        const QStringList failed = checkExport(call, *data);
        outcome.data = qs(std::get<BridgeResultJson>(read).data);
        // Failed checks do not change the result, which stays 0 because the order did reach the
        // other program. With only the fee differing, the row has result 0 and the fee line as
        // debug data, and the same line is the alert.
        outcome.debugData = failed.join(QLatin1Char('\n'));
        outcome.alert = outcome.debugData;
    }
    return outcome;
}

void CallHandover::onExportResult(int idexportlog, int programType, const DrCall &call,
                                  const QString &text)
{
    const Outcome outcome = readExportAnswer(text, programType, call);
    m_services.registExportLogEnd(idexportlog, outcome.result, outcome.errMsg, outcome.debugData,
                                  outcome.data);
    // An empty alert means that the answer was read and every check passed, so this test alone
    // decides between alert and completion notice.
    if (!outcome.alert.isEmpty())
        m_host.alert(outcome.alert);
    else
        m_host.notice(QStringLiteral("내보내기를 완료하였습니다"));
}

bool CallHandover::importSelected(int programType)
{
    if (isBusy()) {
        refused();
        return false;
    }
    // Marked as running before the worker starts, so the buttons are already blocked when its
    // callbacks come.
    setRunning(true);
    m_host.holdProgress();
    const bool started =
        m_ferrol.startImport(
            programType, ImportWorkerMessage{m_services.exportConf().speed}, this,
            [this, programType](const QString &text) {
                // Same pairing as for an export: the overlay is released here unless the overdue
                // callback did so.
                if (!std::exchange(m_overdueImport, std::nullopt))
                    m_host.releaseProgress();
                setRunning(false);
                onImportResult(programType, text);
            },
            [this, programType] {
                m_overdueImport = programType;
                m_host.releaseProgress();
                m_host.alert(kImportOverdueText);
            });
    if (!started) {
        // Unlike an export, no log was opened, so a failed start has nothing to close on the
        // server.
        m_host.releaseProgress();
        setRunning(false);
        refused();
    }
    return started;
}

void CallHandover::onImportResult(int programType, const QString &text)
{
    const QString answer = text.trimmed();
    Outcome outcome;
    // Filled only when the answer holds a usable order; afterwards it decides between the editor
    // and the alert.
    std::optional<TakenInCall> taken;
    auto read = readAnswer(answer, programType, kImportTexts);
    // Declared outside the chain because the condition parses into it and the last branch reads
    // from it.
    json::JsonDocument doc;
    if (auto *ended = std::get_if<Outcome>(&read)) {
        // The next condition runs left to right: empty data is never parsed, and the root is
        // looked at only after a successful parse. Valid JSON that is not an object, such as "[]",
        // is refused as well.
        outcome = std::move(*ended);
    } else if (const std::string &data = std::get<BridgeResultJson>(read).data;
               data.empty() || !doc.parse(data) || !doc.root().is_object()) {
        outcome = badAnswer(answer, "no order in \"data\"", kImportTexts);
    } else {
        json::ObjectReader order(doc.root());
        // A missing "cid" does not refuse the order; the title is then built from an empty phone.
        const std::string cid = order.has("cid") ? order.textForm("cid") : std::string();
        outcome.data = qs(data);
        taken = TakenInCall{programType, QStringLiteral("인입") + formatPhoneNo(qs(cid)), data};
    }
    // One row is written for success and failure alike, before the editor opens or the alert
    // shows.
    m_services.registerImportLog(programType, outcome.result, outcome.errMsg, outcome.debugData,
                                 outcome.data);
    if (!taken) {
        m_host.alert(outcome.alert);
        return;
    }
    m_takenIn.push_back(*taken);
    // The argument refers to the element inside m_takenIn; a later push_back may move the
    // elements, so the reference must not be kept beyond that.
    m_services.openTakenInCall(m_takenIn.back());
}

} // namespace tavlin
