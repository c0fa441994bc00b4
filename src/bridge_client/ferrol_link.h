#pragma once

#include "bridge_client/user_registry.h"
#include "core/named_timers.h"
#include "models/model_dr_call.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTime>

#include <chrono>
#include <functional>
#include <memory>

namespace tavlin {

// Starts a hand-over worker. The reply port of the message is the worker's one answer,
// which Ferrol hands to the starter.
struct ExportWorkerMessage final
{
    int speed = 2;     // 1 slow, 2 recommended, 3 fast
    bool hasDid = false; // the branch's DID for the program is set (and already in call.did)
    int regType = 2;   // RegType of the final action: 1 close, 2 register, 3 hold, 4 inquiry
    DrCall call;
};

// Starts a take-in worker.
struct ImportWorkerMessage final
{
    int speed = 2;
};

// What a worker needs besides its message. Each worker gets its own copy.
struct FerrolEnvironment final
{
    // Absolute path of the bridge library; it is never looked up through the search order.
    QString libraryPath;
    // The field-encryption key the token is encrypted with.
    QByteArray fieldKey;
    UserRegistry registry = UserRegistry::platform();
    // Local time now; called on the worker's thread.
    std::function<QTime()> clock;

    // The library beside the program, the configured key, the user's registry, the clock.
    static FerrolEnvironment fromApp();
};

// The hand-over entry points into the bridge library `cavroferrol`, and the one-at-a-time
// runner of their background workers. Each worker runs on its own thread with a copy of
// its message and sends one text back: "no-app", "error" or the library's BridgeResultJson.
class Ferrol final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Ferrol)

public:
    // A library call that has not returned by then is overdue: its outcome is unknown until
    // it returns. The library drives one target window at a time, so nothing new starts
    // until it does.
    static constexpr std::chrono::milliseconds kWorkerTimeout{std::chrono::seconds(180)};
    // The name the library is given for the bridge program, on every platform.
    static inline const QString kBridgeProgramFile = QStringLiteral("corvoferrolapp.exe");
    // cavroferrol.dll on Windows, libcavroferrol.so elsewhere.
    static QString bridgeLibraryFileName();
    // The process is ending: waits, at most `bound`, until no worker is inside the library,
    // so no worker thread outlives what it uses. True when none is left.
    static bool waitForWorkers(std::chrono::milliseconds bound);

    using Answer = std::function<void(const QString &text)>;
    using Overdue = std::function<void()>;

    // Worker bodies: run on the worker's thread and return the one answer text.
    static QString exportToLogi(const ExportWorkerMessage &message, const FerrolEnvironment &env);
    static QString exportToCallmaner(const ExportWorkerMessage &message, const FerrolEnvironment &env);
    static QString exportToIcon(const ExportWorkerMessage &message, const FerrolEnvironment &env);
    static QString importFromLogi(const ImportWorkerMessage &message, const FerrolEnvironment &env);
    static QString importFromCallmaner(const ImportWorkerMessage &message, const FerrolEnvironment &env);
    static QString importFromIcon(const ImportWorkerMessage &message, const FerrolEnvironment &env);

    // Makes the bridge token from env.clock, writes it in plain form to the registry value
    // and returns it encrypted (Base64). Throws std::runtime_error when either fails.
    static QString getScriptPos(const FerrolEnvironment &env);
    // The millisecond within the second, then the second within the minute, in decimal.
    static QString makeBridgeToken(QTime now);

    // The app's environment and the 180 s time-out.
    explicit Ferrol(QObject *parent = nullptr);
    Ferrol(FerrolEnvironment env, std::chrono::milliseconds timeout, QObject *parent = nullptr);
    ~Ferrol() override;

    // Starts one worker with the entry of a ProgramType as the board and the automatic
    // hand-over log it: 4 Icon, 3 Callmaner, anything else Logi (D2 and D5 alike).
    // `answered` gets the text once, on this thread, unless `context` has ended by then,
    // also when it comes after the time-out; `overdue` is told once when the time-out
    // passes first. Returns false, starting nothing, while this Ferrol's worker runs or any
    // worker of the process (an overdue one, or one of a screen that has closed) is still
    // inside the library.
    bool startExport(int programType, ExportWorkerMessage message, QObject *context, Answer answered,
                     Overdue overdue = {});
    bool startImport(int programType, ImportWorkerMessage message, QObject *context, Answer answered,
                     Overdue overdue = {});

    // This Ferrol's worker runs, or its timed-out one is still inside the library.
    // busyChanged follows this.
    bool isBusy() const { return m_running; }
    // A start would be refused now.
    bool isLibraryInUse() const;

signals:
    void busyChanged(bool busy);
    // The reply port: a worker's text, emitted on the worker's thread and queued here.
    void workerAnswered(quint64 job, const QString &text);

private:
    struct Channel;

    bool start(const char *entryName, std::function<QString()> body, QObject *context, Answer answered,
               Overdue overdue);
    void onWorkerAnswered(quint64 job, const QString &text);
    void onTimeout();

    FerrolEnvironment m_env;
    std::chrono::milliseconds m_timeout;
    std::shared_ptr<Channel> m_channel;
    QtNamedTimers m_timers;
    bool m_running = false;
    bool m_timedOut = false;
    quint64 m_job = 0;
    const char *m_entryName = "";
    QPointer<QObject> m_context;
    Answer m_answered;
    Overdue m_overdue;
};

} // namespace tavlin
