#pragma once

#include "core/app_config.h"
#include "core/board_action_host.h"
#include "core/data_home.h"
#include "core/server_commands.h"
#include "models/model_staff.h"

#include <QByteArray>
#include <QObject>

#include <string>
#include <vector>

namespace tavlin::board_test {

// The board as the actions see it: every command recorded with its exact body, the
// questions answered as told, notices, alerts and re-fetches kept.
class FakeBoardHost final : public BoardActionHost, public ServerCommands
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

    ServerCommands &commands() override { return *this; }
    void askYesNo(const QString &question, std::function<void()> onYes, std::function<void()> onNo) override
    {
        questions.push_back(question);
        if (answerYes && onYes)
            onYes();
        else if (!answerYes && onNo)
            onNo();
    }
    void showNotice(const QString &text) override { notices.push_back(text); }
    void showAlert(const QString &text) override { alerts.push_back(text); }
    void refetchCall(int iddrcall) override { refetched.push_back(iddrcall); }

    // Answers the last request.
    void answer(const std::string &body) { sent.back().reply(QByteArray::fromStdString(body)); }
    void answerNothing() { sent.back().reply(std::nullopt); }

protected:
    void requestToServer(bool, const QString &command, const json::JsonOut &body, ReplyCallback reply) override
    {
        sent.push_back({command, json::dump(body), std::move(reply)});
    }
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
