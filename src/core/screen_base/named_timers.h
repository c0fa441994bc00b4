#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <map>

class QTimer;

namespace tavlin {

// One-shot timers known by name, so a restart replaces the running one and an owner can
// stop all of its timers when it ends. Controllers take this interface so tests can run
// them on virtual time.
class NamedTimers
{
public:
    virtual ~NamedTimers() = default;
    // Runs `fire` once after `ms`; a timer of that name that still runs is replaced.
    virtual void start(const QString &name, int ms, std::function<void()> fire) = 0;
    virtual void stop(const QString &name) = 0;
    virtual void stopAll() = 0;
    virtual bool isActive(const QString &name) const = 0;
};

// NamedTimers that also repeat: what a screen host hands its controllers.
class HostTimers : public NamedTimers
{
public:
    // Runs `fire` every `ms` until stopped; replaces a timer of that name as start() does.
    virtual void startRepeating(const QString &name, int ms, std::function<void()> fire) = 0;
};

// Widget glue without a host (a tab bar's move, an answer that must not come from inside
// its caller): runs `run` once after `ms` (0: the next event-loop turn), not at all once
// receiver is gone.
void runAfter(QObject *receiver, int ms, std::function<void()> run);

// HostTimers on the event loop.
class QtNamedTimers final : public QObject, public HostTimers
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QtNamedTimers)

public:
    explicit QtNamedTimers(QObject *parent = nullptr) : QObject(parent) {}
    ~QtNamedTimers() override;

    void start(const QString &name, int ms, std::function<void()> fire) override;
    void stop(const QString &name) override;
    void stopAll() override;
    bool isActive(const QString &name) const override;
    void startRepeating(const QString &name, int ms, std::function<void()> fire) override;
    int count() const { return int(m_timers.size()); }

private:
    void startTimer(const QString &name, int ms, bool repeating, std::function<void()> fire);

    std::map<QString, QTimer *> m_timers;
};

} // namespace tavlin
