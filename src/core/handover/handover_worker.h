#pragma once

#include "records/call/dr_call.h"

#include <QObject>

#include <functional>

namespace tavlin {

// Starts a hand-over worker. The reply port of the message is the worker's one answer.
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

// What the hand-over screens ask of the bridge: one worker at a time typing a call into
// another program, or taking its open order in. The bridge client implements it (Ferrol).
class HandoverWorker : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HandoverWorker)

public:
    using Answer = std::function<void(const QString &text)>;
    using Overdue = std::function<void()>;

    using QObject::QObject;
    ~HandoverWorker() override = default;

    // Starts one worker with the entry of a ProgramType: 4 Icon, 3 Callmaner, anything else
    // Logi (D2 and D5 alike). `answered` gets the worker's one text ("no-app", "error" or
    // the library's BridgeResultJson) once, on this thread, unless `context` has ended by
    // then; `overdue` is told once when the time-out passes first. Returns false, starting
    // nothing, while a worker still runs.
    virtual bool startExport(int programType, ExportWorkerMessage message, QObject *context, Answer answered,
                             Overdue overdue = {}) = 0;
    virtual bool startImport(int programType, ImportWorkerMessage message, QObject *context, Answer answered,
                             Overdue overdue = {}) = 0;
    // A worker of this runs, or its timed-out one is still inside the library.
    virtual bool isBusy() const = 0;
    // A start would be refused now (this or another worker of the process still runs).
    virtual bool isLibraryInUse() const = 0;

signals:
    // Follows isBusy().
    void busyChanged(bool busy);
};

} // namespace tavlin
