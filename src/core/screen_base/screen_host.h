#pragma once

#include "core/screen_base/callback.h"
#include "core/screen_base/menu_rules.h"
#include "core/screen_base/named_timers.h"
#include "core/net/server_clock.h"
#include "core/net/server_commands.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <optional>
#include <set>

namespace tavlin {

class SignedIn;

// A question the operator answers by pointing at one of a few rows (each a line of texts
// under `columns`), by saying none of them is meant, or by leaving it for later.
struct RowChoice final
{
    QString title;
    QString text;
    QStringList columns;
    QList<QStringList> rows;
};

// Everything a screen's controller gets from its screen: the server commands, the notice,
// the alert, the yes/no question, the wait overlay, named timers, the clock, the signed-in
// state and the staff member's rights. Each screen owns one (MySceneState::host()); ChildHost
// is the host of a part of one (an editor tab, a payment view, a dialog). Tests use
// RecordingHost.
//
// Every callback handed to a host names its receiver (see Callback) or is bound to the
// host's life(): it does nothing once that is gone, and the wait overlay a request took is
// released in every case.
//
// A new screen, e.g. the staff register:
//
//   1. src/app/screen_registry.cpp: its row, and src/screens.cpp: its factory
//        row(manStaff, "/ManStaff", "ManStaffScene", kNoArguments, "직원", 11,
//            {StaffRight::manStaff}),
//        {QStringLiteral("/ManStaff"), &makeScreen<ManStaffScene>},
//   2. src/core/staff/man_staff_controller.{h,cpp}: the logic, on a ScreenHost only
//        class ManStaffController : public QObject {
//        public:
//            explicit ManStaffController(ScreenHost &host) : m_host(host) {}
//            void load() {
//                m_host.commands().getStaffList(m_picker.selected().idbranch,
//                    replyTo(m_host, kNoReplyText, readStaffList,
//                            [this](QList<Staff2> rows) { m_model.setRows(rows); }));
//            }
//            void removeSelected() {
//                if (!m_host.requireRight(StaffRight::manStaff)) return;
//                m_host.askYesNo(QStringLiteral("정말로 삭제하시겠습니까?"), [this] { ... });
//            }
//        };
//      its rows in a KeyedTableModel, its branch choice in a BranchPicker (src/core/kit); a
//      management list derives the kit's RegisterController instead of writing its own.
//   3. src/scenes/staff/scene_man_staff.{h,cpp}: ManStaffScene + ManStaffSceneState (derives
//      MySceneState): buildBody() makes the widget and the controller with host();
//      onInitState starts the first load through host().timers(); goTo(SceneId, arguments)
//      opens another screen. The base prints the hook lines; override only hooks that do work.
//   4. Its style fragment in src/app/styles/ (object names "manStaff...").
// Its tests drive the controller with RecordingHost and RecordingServer (tests/support).
class ScreenHost
{
public:
    virtual ~ScreenHost() = default;

    virtual ServerCommands &commands() = 0;
    // The one-line notice at the bottom of the window for 1 s.
    virtual void notice(const QString &text) = 0;
    // An alert with "확인"; `then` runs when it is closed.
    virtual void alert(const QString &text, Callback<> then = {}) = 0;
    // A yes/no question: "네" runs yes, "아니오" or closing runs no.
    virtual void askYesNo(const QString &text, Callback<> yes, Callback<> no = {}) = 0;
    // One of choice's rows: "선택" (or Enter on a row) runs picked with the row's index,
    // "해당 없음" runs none, "나중에 확인" (or Escape, or closing) runs later.
    virtual void askChoice(const RowChoice &choice, Callback<int> picked, Callback<> none,
                           Callback<> later = {}) = 0;
    // The wait overlay is counted: each hold needs one release; the host's end releases the
    // holds it still has.
    virtual void holdProgress() = 0;
    virtual void releaseProgress() = 0;
    // Named timers that end with the host.
    virtual HostTimers &timers() = 0;
    // This PC's clock.
    virtual QDateTime now() const = 0;
    // The app server's clock as of now, by the Date of its last reply; nothing while no reply
    // told it. A time the server wrote (a call's regdate) is measured against this one.
    virtual std::optional<QDateTime> serverNow() const = 0;
    // Every reading of the server's clock this run: its Dates and the times it wrote.
    virtual ServerClock &serverClock() = 0;
    // The signed-in staff member's rights; nothing when nobody is signed in.
    virtual std::optional<StaffRights> rights() const = 0;
    // Who is signed in: the member, the branch tree and the fee cache.
    virtual SignedIn &signedInState() const = 0;
    // The object whose end ends the callbacks that name no receiver; null once ended.
    virtual QObject *life() = 0;
    // The host of the whole screen this host is part of (itself for a screen): what must
    // outlive a part (the payment state, which finishes a payment after its panel and tab
    // are gone) works through it.
    virtual ScreenHost &screen() { return *this; }

    // True when the signed-in staff member holds right; otherwise alerts why and is false.
    bool requireRight(StaffRight right);
    // True when somebody is signed in; otherwise alerts it and is false (writes open to
    // every member).
    bool requireSignedIn();
};

// The alert when a write is tried with nobody signed in.
QString notSignedInText();

// A part of a screen with a shorter life: its requests go through the parent's commands,
// its dialogs and notices through the parent, its timers are the parent's (under its own
// names). When it ends (end(), its owner is destroyed, or it is destroyed) its timers stop,
// its progress holds are released and every callback bound to it does nothing, while the
// requests it sent still release the overlay when they are answered.
//
// What must outlive the part gets a child host of its own over screen(): the payment state
// lives as long as the screen and makes its requests (the gateway, QVRPAYMREG, the
// cancellations) through its own child host, so their answers reach it whether or not the
// payment view still exists.
class ChildHost final : public QObject, public ScreenHost
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChildHost)

public:
    // Ends with owner (the tab, the view, the dialog) unless ended before.
    ChildHost(ScreenHost &parent, QObject *owner);
    ~ChildHost() override;

    void end();
    bool isAlive() const { return m_life != nullptr; }

    ServerCommands &commands() override { return m_commands; }
    void notice(const QString &text) override;
    void alert(const QString &text, Callback<> then = {}) override;
    void askYesNo(const QString &text, Callback<> yes, Callback<> no = {}) override;
    void askChoice(const RowChoice &choice, Callback<int> picked, Callback<> none,
                   Callback<> later = {}) override;
    void holdProgress() override;
    void releaseProgress() override;
    HostTimers &timers() override { return m_timers; }
    QDateTime now() const override { return m_parent.now(); }
    std::optional<QDateTime> serverNow() const override { return m_parent.serverNow(); }
    ServerClock &serverClock() override { return m_parent.serverClock(); }
    std::optional<StaffRights> rights() const override { return m_parent.rights(); }
    SignedIn &signedInState() const override { return m_parent.signedInState(); }
    QObject *life() override { return m_life.get(); }
    ScreenHost &screen() override { return m_parent.screen(); }

private:
    template <class... Args> Callback<Args...> bound(Callback<Args...> callback)
    {
        return std::move(callback).boundTo(m_life.get());
    }

    class Commands final : public ServerCommands
    {
    public:
        explicit Commands(ChildHost &child) : m_child(child) {}

        void requestToQvrServer(const QString &path, const json::JsonOut &body,
                                Callback<QvrResult> callback) override;

    protected:
        void requestToServer(bool showProgress, const QString &command, const json::JsonOut &body,
                             ReplyCallback callback) override;
        // The part acts for its parent's member.
        const SignedIn &sender() const override { return m_child.signedInState(); }
        std::optional<StaffRights> senderRights() const override { return m_child.rights(); }

    private:
        ChildHost &m_child;
    };

    // The parent's timers under this part's names.
    class Timers final : public HostTimers
    {
    public:
        explicit Timers(ChildHost &child);
        void start(const QString &name, int ms, std::function<void()> fire) override;
        void startRepeating(const QString &name, int ms, std::function<void()> fire) override;
        void stop(const QString &name) override;
        void stopAll() override;
        bool isActive(const QString &name) const override;

    private:
        QString scoped(const QString &name) const { return m_prefix + name; }
        ChildHost &m_child;
        QString m_prefix;
        std::set<QString> m_names;
    };

    ScreenHost &m_parent;
    QPointer<QObject> m_parentLife;
    std::unique_ptr<QObject> m_life = std::make_unique<QObject>();
    Commands m_commands{*this};
    Timers m_timers{*this};
    int m_progressHeld = 0;
};

} // namespace tavlin
