#pragma once

#include "core/app_config.h"
#include "core/data_home.h"
#include "core/screen_host.h"
#include "core/server_commands.h"
#include "models/model_staff.h"
#include "virtual_timers.h"

#include <QByteArray>
#include <QObject>

#include <string>
#include <vector>

namespace tavlin::board_test {

// The board as the actions see it: every command recorded with its exact body, the
// questions answered as told, notices, alerts and re-fetches (through refetch()) kept.
class FakeBoardHost final : public ScreenHost, public ServerCommands
{
public:
    struct Sent
    {
        QString command;
        std::string body;
        ReplyCallback reply;
    };
    std::vector<Sent> sent;
    std::vector<QString> questions;
    std::vector<QString> notices;
    std::vector<QString> alerts;
    std::vector<int> refetched;
    bool answerYes = true;
    std::optional<StaffRights> signedIn = StaffRights{true, true, true, true};

    ServerCommands &commands() override { return *this; }
    void askYesNo(const QString &question, Callback<> yes, Callback<> no = {}) override
    {
        questions.push_back(question);
        if (answerYes)
            yes();
        else
            no();
    }
    void notice(const QString &text) override { notices.push_back(text); }
    void alert(const QString &text, Callback<> = {}) override { alerts.push_back(text); }
    void holdProgress() override {}
    void releaseProgress() override {}
    HostTimers &timers() override { return m_timers; }
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    std::optional<StaffRights> rights() const override { return signedIn; }
    QObject *life() override { return &m_life; }
    // The board's re-fetch of a call, as the actions are given it.
    std::function<void(int)> refetch()
    {
        return [this](int iddrcall) { refetched.push_back(iddrcall); };
    }

    // Answers the last request.
    void answer(const std::string &body) { sent.back().reply(QByteArray::fromStdString(body)); }
    void answerNothing() { sent.back().reply(std::nullopt); }

protected:
    void requestToServer(bool, const QString &command, const json::JsonOut &body, ReplyCallback reply) override
    {
        sent.push_back({command, json::dump(body), std::move(reply)});
    }

private:
    QObject m_life;
    tavlin::testing::VirtualHostTimers m_timers;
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
