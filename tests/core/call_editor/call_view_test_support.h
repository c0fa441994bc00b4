#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "core/named_timers.h"
#include "core/screen_host.h"
#include "models/json_rules.h"
#include "models/model_dr_call.h"
#include "recording_server.h"
#include "virtual_timers.h"

// Readable QString values in failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace tavlin::call_editor::test {

using VirtualTimers = tavlin::testing::VirtualHostTimers;
using tavlin::testing::RecordingServer;

// The editor's host in its tests: what it puts before the operator goes to the sinks the
// test sets (an alert with a follow-up to onAwaitedAlert), its timers are the test's
// virtual ones, and the signed-in member holds every right unless `signedIn` says otherwise.
// Its commands are kept by `server`, or go to a real screen when `forwardTo` is set.
class EditorHost final : public ScreenHost
{
public:
    explicit EditorHost(HostTimers &timers) : m_timers(timers) {}

    std::function<void(const QString &)> onAlert = [](const QString &) {};
    std::function<void(const QString &, std::function<void()>)> onAwaitedAlert =
        [](const QString &, std::function<void()>) {};
    std::function<void(const QString &, std::function<void(bool)>)> onQuestion =
        [](const QString &, std::function<void(bool)>) {};
    std::function<void(const QString &)> onNotice = [](const QString &) {};
    std::optional<StaffRights> signedIn = StaffRights{true, true, true, true};

    RecordingServer server{this};
    ServerCommands *forwardTo = nullptr;

    ServerCommands &commands() override { return forwardTo ? *forwardTo : server; }
    void notice(const QString &text) override { onNotice(text); }
    void alert(const QString &text, Callback<> then = {}) override
    {
        if (!then) {
            onAlert(text);
            return;
        }
        onAwaitedAlert(text, [then = std::move(then).boundTo(&m_life)] { then(); });
    }
    void askYesNo(const QString &text, Callback<> yes, Callback<> no = {}) override
    {
        onQuestion(text, [yes = std::move(yes).boundTo(&m_life), no = std::move(no).boundTo(&m_life)](bool y) {
            y ? yes() : no();
        });
    }
    void holdProgress() override {}
    void releaseProgress() override {}
    HostTimers &timers() override { return m_timers; }
    QDateTime now() const override { return QDateTime(QDate(2026, 1, 2), QTime(9, 0)); }
    std::optional<StaffRights> rights() const override { return signedIn; }
    QObject *life() override { return &m_life; }

private:
    HostTimers &m_timers;
    QObject m_life;
};

} // namespace tavlin::call_editor::test
