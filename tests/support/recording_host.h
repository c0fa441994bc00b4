#pragma once

#include "core/home/data_home.h"
#include "core/net/server_transport.h"
#include "core/screen_base/screen_host.h"
#include "core/screen_base/wall_clock.h"
#include "core/screen_base/signed_in.h"
#include "recording_server.h"
#include "virtual_timers.h"

#include <QDateTime>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace tavlin::testing {

// The host of a controller under test: it records what the controller shows and lets the
// test answer. Commands go to `server`, timers run on `virtualTimers` (advance them),
// `clock` is now(), `signedIn` the rights (nothing = nobody signed in); the signed-in
// member, branch tree and fee cache are the process's unless useSignedInState() hands
// another.
// A stand-in test gives it real timers instead (the clock then stays at `clock`) and
// forwards its commands to a real screen; a test that plays the operator itself takes the
// dialogs as they come through onNotice / onAlert / onQuestion.
//
//     RecordingHost host;
//     ManStaffController controller(host);
//     controller.removeSelected();
//     EXPECT_EQ(host.lastQuestion(), "정말로 삭제하시겠습니까?");
//     host.answerYes();
//     host.server.answer("STAFFDEL", R"({"result":0})");
//     EXPECT_EQ(host.notices, QStringList{"삭제하였습니다."});
class RecordingHost final : public ScreenHost
{
public:
    struct Question
    {
        QString text;
        Callback<> yes;
        Callback<> no;
        bool answered = false;
    };

    struct Choice
    {
        RowChoice choice;
        Callback<int> picked;
        Callback<> none;
        Callback<> later;
    };

    RecordingHost() = default;
    // Timers of the test's own (real ones, or virtual ones it shares with other hosts).
    explicit RecordingHost(HostTimers &timers) : m_timers(&timers) {}

    QStringList notices;
    QStringList alerts;
    std::vector<Callback<>> alertThens; // one per alert, run by closeAlert()
    std::vector<Question> questions;
    std::vector<Choice> choices;
    int progressHeld = 0;
    bool progressUnderflow = false; // a release without a hold
    std::optional<StaffRights> signedIn = StaffRights{true, true, true, true};
    QDateTime clock = QDateTime(QDate(2026, 1, 2), QTime(9, 0));
    // now() is the app's wall clock instead, as a screen's is (a stand-in test that moves it).
    bool wallClock = false;
    // The server's clock this far ahead of `clock` (behind when negative); nothing: no reply
    // has told it yet, or ownClock's Dates tell it. A stand-in test (forwardTo set) reads the Date of the process's server
    // link instead, as a screen does.
    std::optional<qint64> serverAheadMs = 0;
    // The readings of the server's clock: every reply answered notes the Date of serverNow();
    // a test may note its own (Dates, times the server wrote), which stand for the server's
    // clock while serverAheadMs is nothing.
    ServerClock ownClock;
    VirtualHostTimers virtualTimers;
    RecordingServer server{this};

    // Commands go to a real screen instead (a stand-in test) when set.
    ServerCommands *forwardTo = nullptr;

    // The test's operator, when set, gets each notice, alert and question once it is
    // recorded, to answer when he likes; the answers end with the host. An alert that
    // awaits nothing comes with an empty `closed`.
    std::function<void(const QString &text)> onNotice;
    std::function<void(const QString &text, std::function<void()> closed)> onAlert;
    std::function<void(const QString &text, std::function<void(bool yes)> answer)> onQuestion;
    // The choice's answer: a row's index, or none for "해당 없음"; `later` leaves it.
    struct ChoiceAnswer
    {
        std::function<void(int row)> pick;
        std::function<void()> none;
        std::function<void()> later;
    };
    std::function<void(const RowChoice &choice, ChoiceAnswer answer)> onChoice;

    ServerCommands &commands() override { return forwardTo ? *forwardTo : server; }
    void notice(const QString &text) override
    {
        notices << text;
        if (onNotice)
            onNotice(text);
    }
    void alert(const QString &text, Callback<> then = {}) override
    {
        alerts << text;
        alertThens.push_back(std::move(then).boundTo(m_life.get()));
        if (onAlert) {
            const Callback<> &closed = alertThens.back();
            onAlert(text, closed ? std::function<void()>(closed) : nullptr);
        }
    }
    void askYesNo(const QString &text, Callback<> yes, Callback<> no = {}) override
    {
        questions.push_back({text, std::move(yes).boundTo(m_life.get()),
                             std::move(no).boundTo(m_life.get())});
        if (onQuestion)
            onQuestion(text, [yes = questions.back().yes, no = questions.back().no](bool y) { y ? yes() : no(); });
    }
    void askChoice(const RowChoice &choice, Callback<int> picked, Callback<> none,
                   Callback<> later = {}) override
    {
        choices.push_back({choice, std::move(picked).boundTo(m_life.get()),
                           std::move(none).boundTo(m_life.get()),
                           std::move(later).boundTo(m_life.get())});
        if (onChoice) {
            const Choice &c = choices.back();
            onChoice(choice, {[picked = c.picked](int row) { picked(row); },
                              [none = c.none] { none(); }, [later = c.later] { later(); }});
        }
    }
    void holdProgress() override { ++progressHeld; }
    void releaseProgress() override
    {
        if (progressHeld == 0)
            progressUnderflow = true;
        else
            --progressHeld;
    }
    HostTimers &timers() override { return m_timers ? *m_timers : virtualTimers; }
    QDateTime now() const override { return wallClock ? wallNow() : clock.addMSecs(virtualTimers.now()); }
    std::optional<QDateTime> serverNow() const override
    {
        if (forwardTo)
            return DataHome::transport().serverClock().at(now());
        if (serverAheadMs)
            return now().addMSecs(*serverAheadMs);
        return ownClock.at(now());
    }
    ServerClock &serverClock() override
    {
        return forwardTo ? DataHome::transport().serverClock() : ownClock;
    }
    std::optional<StaffRights> rights() const override { return signedIn; }
    SignedIn &signedInState() const override { return *m_signedInState; }
    // Controllers read state instead of the process's signed-in state.
    void useSignedInState(SignedIn &state) { m_signedInState = &state; }
    QObject *life() override { return m_life.get(); }

    QString lastQuestion() const { return questions.empty() ? QString() : questions.back().text; }
    QString lastAlert() const { return alerts.isEmpty() ? QString() : alerts.last(); }
    // Answers the latest question.
    void answerYes() { answer(true); }
    void answerNo() { answer(false); }
    // Closes the latest alert: its `then` runs.
    void closeAlert()
    {
        if (alertThens.empty()) {
            ADD_FAILURE() << "no alert to close";
            return;
        }
        const Callback<> then = alertThens.back();
        then();
    }
    // The screen ends: its timers stop and its callbacks do nothing.
    void end()
    {
        timers().stopAll();
        m_life.reset();
    }

private:
    void answer(bool yes)
    {
        if (questions.empty() || questions.back().answered) {
            ADD_FAILURE() << "no open question";
            return;
        }
        questions.back().answered = true;
        const Callback<> run = yes ? questions.back().yes : questions.back().no;
        run();
    }

    HostTimers *m_timers = nullptr;
    SignedIn *m_signedInState = &DataHome::signedIn();
    std::unique_ptr<QObject> m_life = std::make_unique<QObject>();
};

} // namespace tavlin::testing
