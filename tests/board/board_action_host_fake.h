#pragma once

#include "core/home/app_config.h"
#include "core/home/data_home.h"
#include "records/people/staff.h"
#include "recording_host.h"

#include <QByteArray>
#include <QObject>

#include <string>
#include <vector>

namespace tavlin::board_test {

// The board as the actions see it: the one recording host, its questions answered at once
// as told, its notices, alerts and questions kept as the board's tests compare them, and the
// re-fetches (through refetch()) kept. It passes as the actions' host.
class FakeBoardHost final
{
public:
    FakeBoardHost()
    {
        host.onQuestion = [this](const QString &question, std::function<void(bool)> answer) {
            questions.push_back(question);
            answer(answerYes);
        };
        host.onNotice = [this](const QString &text) { notices.push_back(text); };
        host.onAlert = [this](const QString &text, std::function<void()>) { alerts.push_back(text); };
    }
    Q_DISABLE_COPY_MOVE(FakeBoardHost)

    operator ScreenHost &() { return host; }

    tavlin::testing::RecordingHost host;
    std::vector<tavlin::testing::RecordingServer::Sent> &sent = host.server.sent;
    std::vector<QString> questions;
    std::vector<QString> notices;
    std::vector<QString> alerts;
    std::vector<int> refetched;
    bool answerYes = true;
    std::optional<StaffRights> &signedIn = host.signedIn;

    // The board's re-fetch of a call, as the actions are given it.
    std::function<void(int)> refetch()
    {
        return [this](int iddrcall) { refetched.push_back(iddrcall); };
    }

    // Answers the last request.
    void answer(const std::string &body)
    {
        host.server.answer(sent.back(), ReplyBytes(QByteArray::fromStdString(body)));
    }
    void answerNothing() { host.server.answer(sent.back(), std::nullopt); }
};

// Signs in staff 3 of branch 11 with the given branch list and a field key.
inline void signIn(BranchList branches = {})
{
    AppConfig config;
    config.fieldKey = QByteArray("0123456789abcdef0123456789abcdef");
    DataHome::setConfig(config);
    auto staff = std::make_shared<Staff>();
    staff->idstaff = 3;
    staff->idbranch = 11;
    staff->name = "이상담";
    staff->branch = std::move(branches);
    DataHome::signedInStaff = staff;
}

inline BranchInfoPtr branch(int id, int g2 = 0, int g3 = 0, int g4 = 0, int g5 = 0)
{
    auto b = std::make_shared<BranchInfo>();
    b->idbranch = id;
    b->g2 = g2;
    b->g3 = g3;
    b->g4 = g4;
    b->g5 = g5;
    b->grade = 1;
    return b;
}

} // namespace tavlin::board_test
