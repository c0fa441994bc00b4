#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "records/json_rules.h"
#include "records/call/dr_call.h"
#include "recording_host.h"

// Readable QString values in failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace tavlin::call_editor::test {

using VirtualTimers = tavlin::testing::VirtualHostTimers;
using tavlin::testing::RecordingHost;
using tavlin::testing::RecordingServer;

// An alert with its close action, as the editor's tests close them.
using AwaitedAlert = std::pair<QString, std::function<void()>>;

// Sends the host's alerts that await nothing to `alerts`, those that wait to be closed to
// `awaited`.
inline void splitAlerts(RecordingHost &host, QStringList &alerts, std::vector<AwaitedAlert> &awaited)
{
    host.onAlert = [&alerts, &awaited](const QString &text, std::function<void()> closed) {
        if (closed)
            awaited.emplace_back(text, std::move(closed));
        else
            alerts << text;
    };
}

} // namespace tavlin::call_editor::test
