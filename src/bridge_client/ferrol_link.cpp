/*
 * Hands a call to another program on the same machine, or reads one from it, through a native
 * library loaded at run time. A start picks the target family by program type and runs one job on
 * a detached thread, which opens the library, makes a token, finds the running version and calls
 * its function. The text returns through a shared channel and a queued signal to the Ferrol's own
 * thread, where the caller's callback runs. Only one job runs at a time in the process, and a
 * time-out does not free the library for the next.
 */
#include "bridge_client/ferrol_link.h"

#include "common/field_cipher.h"
#include "common/public.h"
#include "core/home/data_home.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QLibrary>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace tavlin {

namespace {

// The one timer of a Ferrol: its worker's time-out.
const QString kTimeoutTimer = QStringLiteral("timeout");

// The library's C functions; texts are zero-terminated UTF-16.
using FindFn = std::int32_t (*)();
using PutFn = char16_t *(*)(std::int32_t speed, const char16_t *program, const char16_t *token,
                            const char16_t *getScript, const char16_t *setScript,
                            const char16_t *callJson, std::int32_t hasDid, std::int32_t regType);
using GetFn = char16_t *(*)(std::int32_t speed, const char16_t *program, const char16_t *token,
                            const char16_t *getScript);
using FreeFn = void (*)(char16_t *result);

// Position scripts run in the target program's web map; the spacing is part of them.
constexpr char16_t kLogiSetScript[] =
    u"function corvoPoiFunc(){  var pt = new naver.maps.LatLng(%f, %f); var opt = {duration: 0}; "
    u"map.panTo(pt,opt); return true; } corvoPoiFunc();";
constexpr char16_t kIconGetScript[] = u"function corvoPoiFunc(){  return GetCenter(); } corvoPoiFunc();";
// Goes to the library with its places unfilled; besides the two coordinates it has a %s for the
// name of the method called on external.
constexpr char16_t kIconSetScript[] =
    u"function corvoPoiFunc(){ var pt = new Tmapv2.LatLng(%f, %f); external.%s(pt); return true; } "
    u"corvoPoiFunc();";
constexpr char16_t kCmanerGetScript[] =
    u"function corvoPoiFunc(){  return marker.getPosition().toString(); } corvoPoiFunc();";
// Besides moving the map this writes the position into the page's lat and lng fields. The
// function's name differs from that of the other scripts, and the call at the end of the text has
// to match it.
constexpr char16_t kCmanerSetScript[] =
    u"function pelvantoPoiFunc(){  var pt = new naver.maps.LatLng(%f, %f); selmarker.setMap(map); "
    u"selmarker.setPosition(pt); markers.push(selmarker); document.getElementById(\"lat\").value = "
    u"pt.lat(); document.getElementById(\"lng\").value = pt.lng(); var opt = {duration: 0}; "
    u"map.panTo(pt,opt); return true; } pelvantoPoiFunc();";

// One target family: its finds in the order they are asked, and the put and get function
// that go with each find.
struct Target
{
    // The two names only label printed failures and log lines; they are not looked up in the
    // library.
    const char *exportName;
    const char *importName;
    // How many places of the arrays below are filled. The same index picks the find, put and get
    // function of one version, so the three lists must keep the same order.
    int versions;
    const char *find[2];
    const char *put[2];
    const char *get[2];
    const char16_t *getScript;
    const char16_t *setScript;
};

// D2 is asked first, so it is the one used when both versions run.
constexpr Target kLogi{"exportToLogi",
                       "importFromLogi",
                       2,
                       {"FindLogiD2App", "FindLogiD5App"},
                       {"putLogiD2", "putLogiD5"},
                       {"getLogiD2", "getLogiD5"},
                       u"",
                       kLogiSetScript};
constexpr Target kCallmaner{"exportToCallmaner", "importFromCallmaner", 1, {"FindCManerXE4App"},
                            {"putCManerXE4"},    {"getCManerXE4"},      kCmanerGetScript,
                            kCmanerSetScript};
constexpr Target kIcon{"exportToIcon", "importFromIcon", 1, {"FindIcon2013App"}, {"putIcon2013"},
                       {"getIcon2013"}, kIconGetScript, kIconSetScript};

// A normal answer, not a failure: nothing is printed for it.
const QString kNoApp = QStringLiteral("no-app");
// Workers of any Ferrol whose body has not returned yet. The library drives one target
// window at a time, so a call still blocked in it (after its time-out, or after its board
// has closed) keeps every other Ferrol from starting.
std::atomic<int> g_workersInLibrary{0};
const QString kError = QStringLiteral("error");

// The message is kept as UTF-8, and guarded() reads it back as such, so loader messages in other
// scripts come through whole.
class WorkerFailure : public std::runtime_error
{
public:
    explicit WorkerFailure(const QString &what) : std::runtime_error(what.toStdString()) {}
};

// The library as one worker sees it. The handle stays open for the worker's life (and
// beyond: a library is never unloaded while a call into it might still run).
class BridgeLibrary final
{
public:
    explicit BridgeLibrary(const QString &path)
    {
        // A bare file name would make the system loader search its own directories, and the
        // library found might be a different one.
        if (!QFileInfo(path).isAbsolute())
            throw WorkerFailure(QStringLiteral("the bridge library path is not absolute: ") + path);
        if (!QFileInfo::exists(path))
            throw WorkerFailure(QStringLiteral("the bridge library is missing: ") + path);
        m_library.setFileName(path);
        if (!m_library.load())
            throw WorkerFailure(m_library.errorString());
    }

    // A function that is not there ends the job here, so callers never hold a null pointer.
    // Nothing checks the signature: Fn has to match the library's function exactly.
    template <class Fn> Fn resolve(const char *name)
    {
        QFunctionPointer f = m_library.resolve(name);
        if (!f)
            throw WorkerFailure(QStringLiteral("the bridge library has no function ")
                                + QString::fromLatin1(name));
        return reinterpret_cast<Fn>(f);
    }

    // Which version of the target runs (0 or 1), or -1 for none.
    int findRunning(const Target &target)
    {
        // A find function the library lacks fails the job instead of counting as "not running".
        // Later versions are not asked once one is found.
        for (int v = 0; v < target.versions; ++v) {
            if (resolve<FindFn>(target.find[v])() != 0)
                return v;
        }
        return -1;
    }

    // Copies the library's text and hands the pointer back to it.
    static QString takeResult(char16_t *result, FreeFn freeResult)
    {
        // Null counts as a failure, so it ends as "error" and is never passed to freeResult.
        if (!result)
            throw WorkerFailure(QStringLiteral("the bridge library returned no result"));
        // The copy must be made before the pointer is given back.
        QString text = QString::fromUtf16(result);
        freeResult(result);
        return text;
    }

private:
    // QLibrary's destructor does not unload, which is what keeps the library in memory after this
    // object is gone.
    QLibrary m_library;
};

// Runs a worker body: any failure is printed after the entry's text and answered "error".
template <class Body> QString guarded(const char *entryName, Body &&body)
{
    // The body runs on a bare thread, where an escaping exception would end the program, so both
    // handlers are needed.
    try {
        return body();
    } catch (const std::exception &e) {
        printLongtext(QString::fromLatin1(entryName) + QStringLiteral(" error: ")
                      + QString::fromUtf8(e.what()));
    } catch (...) {
        printLongtext(QString::fromLatin1(entryName) + QStringLiteral(" error: unknown failure"));
    }
    return kError;
}

// Both directions: open the library, make the token, find the running version and call
// its function; "no-app" when none runs.
template <class Call> QString callRunning(const Target &target, const FerrolEnvironment &env, Call &&call)
{
    // The library is opened before the token is made, so a missing library leaves the registry
    // untouched.
    BridgeLibrary library(env.libraryPath);
    const std::u16string token = Ferrol::getScriptPos(env).toStdU16String();
    // Looked up before the target is driven: a library without freeResult fails before it has done
    // anything or returned a text nobody could release.
    const auto freeResult = library.resolve<FreeFn>("freeResult");
    const int version = library.findRunning(target);
    if (version < 0)
        return kNoApp;
    const std::u16string program = Ferrol::kBridgeProgramFile.toStdU16String();
    // The program and token pointers belong to the local strings above and are valid only during
    // this call.
    return BridgeLibrary::takeResult(call(library, version, program.c_str(), token.c_str()), freeResult);
}

QString runExport(const Target &target, const ExportWorkerMessage &message, const FerrolEnvironment &env)
{
    return guarded(target.exportName, [&] {
        // The message is const, so the DID is changed in a copy of the call.
        DrCall call = message.call;
        std::erase(call.did, '-'); // the library and the targets take DIDs as digits only
        const Expected<json::JsonOut> callJson = call.toJsonForExport();
        if (!callJson.ok())
            throw WorkerFailure(QString::fromStdString(callJson.error()));
        // A named local, because the library reads its characters through c_str() during the call
        // below.
        const std::u16string callText = QString::fromStdString(json::dump(*callJson)).toStdU16String();
        return callRunning(target, env,
                           [&](BridgeLibrary &library, int version, const char16_t *program, const char16_t *token) {
                               return library.resolve<PutFn>(target.put[version])(
                                   message.speed, program, token, target.getScript, target.setScript,
                                   callText.c_str(), message.hasDid ? 1 : 0, message.regType);
                           });
    });
}

QString runImport(const Target &target, const ImportWorkerMessage &message, const FerrolEnvironment &env)
{
    return guarded(target.importName, [&] {
        return callRunning(target, env,
                           [&](BridgeLibrary &library, int version, const char16_t *program, const char16_t *token) {
                               // An import only reads the position, so the set script is not
                               // passed.
                               return library.resolve<GetFn>(target.get[version])(message.speed, program, token,
                                                                                  target.getScript);
                           });
    });
}

// Any number other than 3 or 4 means Logi, unknown ones included. The result refers to a constant
// that lives as long as the program, so a worker may keep the reference.
const Target &targetOf(int programType)
{
    switch (programType) {
    case 4:
        return kIcon;
    case 3:
        return kCallmaner;
    default:
        return kLogi;
    }
}

} // namespace

// Lets a worker reach its Ferrol for as long as the Ferrol lives; a worker that outlives it
// (a library call that never returned) finds no owner and drops its text.
struct Ferrol::Channel
{
    std::mutex mutex;
    Ferrol *owner = nullptr;

    void deliver(quint64 job, const QString &text)
    {
        // Held while emitting, so the Ferrol cannot finish its destructor in the middle of a
        // delivery. The constructor's connection is queued, so its slot does not run under this
        // lock.
        std::lock_guard lock(mutex);
        if (owner)
            emit owner->workerAnswered(job, text);
    }
};

FerrolEnvironment FerrolEnvironment::fromApp()
{
    FerrolEnvironment env;
    env.libraryPath = QCoreApplication::applicationDirPath() + u'/' + Ferrol::bridgeLibraryFileName();
    env.fieldKey = DataHome::config().fieldKey;
    env.registry = UserRegistry::platform();
    // A function, not a fixed time, so each job's token is made from the time at which that job
    // runs.
    env.clock = [] { return QTime::currentTime(); };
    return env;
}

QString Ferrol::bridgeLibraryFileName()
{
#ifdef _WIN32
    return QStringLiteral("cavroferrol.dll");
#else
    return QStringLiteral("libcavroferrol.so");
#endif
}

QString Ferrol::exportToLogi(const ExportWorkerMessage &message, const FerrolEnvironment &env)
{
    return runExport(kLogi, message, env);
}

QString Ferrol::exportToCallmaner(const ExportWorkerMessage &message, const FerrolEnvironment &env)
{
    return runExport(kCallmaner, message, env);
}

QString Ferrol::exportToIcon(const ExportWorkerMessage &message, const FerrolEnvironment &env)
{
    return runExport(kIcon, message, env);
}

QString Ferrol::importFromLogi(const ImportWorkerMessage &message, const FerrolEnvironment &env)
{
    return runImport(kLogi, message, env);
}

QString Ferrol::importFromCallmaner(const ImportWorkerMessage &message, const FerrolEnvironment &env)
{
    return runImport(kCallmaner, message, env);
}

QString Ferrol::importFromIcon(const ImportWorkerMessage &message, const FerrolEnvironment &env)
{
    return runImport(kIcon, message, env);
}

QString Ferrol::makeBridgeToken(QTime now)
{
    // Milliseconds come first, then seconds, neither padded: 7 s and 45 ms give "457".
    return QString::number(now.msec()) + QString::number(now.second());
}

// Despite its name this makes the token: the plain text goes to the registry, and its encoded form
// is returned. It throws WorkerFailure, so a worker has to call it inside guarded().
QString Ferrol::getScriptPos(const FerrolEnvironment &env)
{
    const QString token = makeBridgeToken(env.clock ? env.clock() : QTime::currentTime());
    // Written before the key is checked, so a job that fails for want of a key has still replaced
    // the stored token.
    if (!env.registry.writeString(UserRegistry::kTokenKey, UserRegistry::kTokenValue, token))
        throw WorkerFailure(QStringLiteral("the registry value could not be written"));
    // The library is never given the token in the clear, so without a key there is no call.
    const Expected<FieldCipher> cipher = FieldCipher::create(env.fieldKey);
    if (!cipher.ok())
        throw WorkerFailure(QStringLiteral("no valid field-encryption key is configured"));
    return cipher->encode(token);
}

Ferrol::Ferrol(QObject *parent)
    : Ferrol(FerrolEnvironment::fromApp(), kWorkerTimeout, parent)
{
}

Ferrol::Ferrol(FerrolEnvironment env, std::chrono::milliseconds timeout, QObject *parent)
    : HandoverWorker(parent)
    , m_env(std::move(env))
    , m_timeout(timeout)
    , m_channel(std::make_shared<Channel>())
{
    m_channel->owner = this;
    // The signal is emitted on the worker's thread. Queued, the slot runs on the Ferrol's thread
    // instead, which is why the job fields need no lock.
    connect(this, &Ferrol::workerAnswered, this, &Ferrol::onWorkerAnswered, Qt::QueuedConnection);
}

Ferrol::~Ferrol()
{
    // Waits for a delivery under way; later ones find no owner. A running worker is not stopped,
    // it goes on with its own copies.
    std::lock_guard lock(m_channel->mutex);
    m_channel->owner = nullptr;
}

bool Ferrol::startExport(int programType, ExportWorkerMessage message, QObject *context, Answer answered,
                         Overdue overdue)
{
    const Target &target = targetOf(programType);
    // The worker gets copies of the message and environment, since it may outlive this Ferrol.
    return start(target.exportName,
                 [&target, message = std::move(message), env = m_env] { return runExport(target, message, env); },
                 context, std::move(answered), std::move(overdue));
}

bool Ferrol::startImport(int programType, ImportWorkerMessage message, QObject *context, Answer answered,
                         Overdue overdue)
{
    const Target &target = targetOf(programType);
    return start(target.importName, [&target, message, env = m_env] { return runImport(target, message, env); },
                 context, std::move(answered), std::move(overdue));
}

bool Ferrol::waitForWorkers(std::chrono::milliseconds bound)
{
    const auto until = std::chrono::steady_clock::now() + bound;
    // Detached threads cannot be joined, so the count is polled every 20 ms. It is read before the
    // clock, so with no worker even a zero bound gives true. True means that no body is running,
    // not that the last answer has been handled.
    while (g_workersInLibrary.load() > 0) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

bool Ferrol::isLibraryInUse() const
{
    // The flag covers this Ferrol until its answer has been handled, the count covers workers of
    // every other Ferrol.
    return m_running || g_workersInLibrary.load() > 0;
}

bool Ferrol::start(const char *entryName, std::function<QString()> body, QObject *context, Answer answered,
                   Overdue overdue)
{
    // The check and the later increment are separate steps, so all starts have to come from one
    // thread.
    if (isLibraryInUse())
        return false;
    m_running = true;
    m_timedOut = false;
    m_entryName = entryName;
    m_context = context;
    m_answered = std::move(answered);
    m_overdue = std::move(overdue);
    // Numbers the job, so that an answer can be matched to the start it belongs to.
    const quint64 job = ++m_job;
    m_timers.start(kTimeoutTimer, int(m_timeout.count()), [this] { onTimeout(); });
    // The job's fields are set before this, so a listener that tries to start another job is
    // already refused.
    emit busyChanged(true);
    // Raised before the thread exists, so nobody can see a zero count while it is starting.
    ++g_workersInLibrary;
    std::thread([channel = m_channel, job, body = std::move(body)] {
        const QString text = body();
        // Lowered before the delivery, so the callback that gets the answer can start the next job
        // at once. It is reached after failures too, because guarded() turns them into a text.
        --g_workersInLibrary;
        channel->deliver(job, text);
    }).detach();
    return true;
}

void Ferrol::onWorkerAnswered(quint64 job, const QString &text)
{
    if (job != m_job || !m_running)
        return;
    const bool late = m_timedOut;
    m_running = false;
    m_timedOut = false;
    m_timers.stop(kTimeoutTimer);
    if (late)
        qInfo().noquote() << m_entryName << "answered after its time-out";
    // Callbacks and context are taken into locals and the state is cleared before anything is
    // called: a busyChanged listener or the callback may start a new job, which overwrites the
    // members.
    const QPointer<QObject> context = m_context;
    const Answer answered = std::exchange(m_answered, {});
    m_overdue = {};
    emit busyChanged(false);
    // Without its context object the text is dropped.
    if (context && answered)
        answered(text);
}

void Ferrol::onTimeout()
{
    if (!m_running || m_timedOut)
        return;
    // Only marks the job as late. m_running stays set, so no new job starts, and the answer
    // callback still runs if the library returns after all; a caller may therefore get overdue
    // first and the answer later.
    m_timedOut = true;
    // The time is printed in seconds: 1500 ms shows as 1.5 s.
    printLongtext(QString::fromLatin1(m_entryName) + QStringLiteral(" error: no answer from the bridge library after ")
                  + QString::number(m_timeout.count() / 1000.0) + QStringLiteral(" s"));
    const QPointer<QObject> context = m_context;
    const Overdue overdue = std::exchange(m_overdue, {});
    if (context && overdue)
        overdue();
}

} // namespace tavlin
