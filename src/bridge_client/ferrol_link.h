#pragma once

#include "bridge_client/user_registry.h"
#include "core/handover/handover_worker.h"
#include "core/screen_base/named_timers.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTime>

#include <chrono>
#include <functional>
#include <memory>

namespace tavlin {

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
class Ferrol final : public HandoverWorker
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

    // As HandoverWorker's; an answer also comes after the time-out. A start is refused
    // too while any worker of the process (an overdue one, or one of a screen that has
    // closed) is still inside the library.
    bool startExport(int programType, ExportWorkerMessage message, QObject *context, Answer answered,
                     Overdue overdue = {}) override;
    bool startImport(int programType, ImportWorkerMessage message, QObject *context, Answer answered,
                     Overdue overdue = {}) override;
    bool isBusy() const override { return m_running; }
    bool isLibraryInUse() const override;

signals:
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
