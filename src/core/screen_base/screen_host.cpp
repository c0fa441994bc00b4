/*
 * Implements the sign-in and rights checks shared by hosts, and ChildHost, which forwards a part's
 * requests, dialogs, timers and progress holds to its parent. Forwarding depends on two lives: the
 * part's own m_life and the parent's, watched through m_parentLife. Callbacks are bound to m_life
 * on the way through, so ending the part silences them. Timer names and progress holds are
 * recorded here, so that end() can give back just what this part took.
 */
#include "core/screen_base/screen_host.h"

namespace tavlin {

QString notSignedInText()
{
    return QStringLiteral("로그인 정보가 없습니다. 다시 로그인해 주세요");
}

bool ScreenHost::requireSignedIn()
{
    if (rights())
        return true;
    alert(notSignedInText());
    return false;
}

bool ScreenHost::requireRight(StaffRight right)
{
    // The server takes the staff id in the body on trust, so the client checks every write.
    if (!requireSignedIn())
        return false;
    // rights() can be dereferenced because requireSignedIn has just found it set; with nobody
    // signed in, the operator sees that alert and not the one about a missing right.
    if (holds(*rights(), right))
        return true;
    alert(missingRightText(right));
    return false;
}

// ---- child host ----

ChildHost::ChildHost(ScreenHost &parent, QObject *owner)
    : QObject(owner), m_parent(parent), m_parentLife(parent.life())
{
}

ChildHost::~ChildHost()
{
    // Runs while m_timers and the hold count still exist, since members are destroyed after this
    // body.
    end();
}

void ChildHost::end()
{
    if (!m_life)
        return;
    // The life goes first: from here isAlive() is false, so nothing new can be started through
    // this part during the cleanup, and a second end() returns at once.
    m_life.reset();
    // The parent may be ending first (its page closes with this part on it).
    if (m_parentLife.isNull()) {
        m_progressHeld = 0;
        return;
    }
    m_timers.stopAll();
    // Gives back each outstanding hold separately, as the parent counts them: three holds left
    // mean three releases.
    for (; m_progressHeld > 0; --m_progressHeld)
        m_parent.releaseProgress();
}

void ChildHost::notice(const QString &text)
{
    if (isAlive() && m_parentLife)
        m_parent.notice(text);
}

void ChildHost::alert(const QString &text, Callback<> then)
{
    if (isAlive() && m_parentLife)
        m_parent.alert(text, bound(std::move(then)));
}

void ChildHost::askYesNo(const QString &text, Callback<> yes, Callback<> no)
{
    if (isAlive() && m_parentLife)
        m_parent.askYesNo(text, bound(std::move(yes)), bound(std::move(no)));
}

void ChildHost::askChoice(const RowChoice &choice, Callback<int> picked, Callback<> none,
                          Callback<> later)
{
    if (isAlive() && m_parentLife)
        m_parent.askChoice(choice, bound(std::move(picked)), bound(std::move(none)),
                           bound(std::move(later)));
}

void ChildHost::holdProgress()
{
    if (!isAlive() || !m_parentLife)
        return;
    ++m_progressHeld;
    m_parent.holdProgress();
}

void ChildHost::releaseProgress()
{
    // A release without a matching hold is dropped, so this part cannot use up a hold taken by
    // another one.
    if (m_progressHeld == 0 || !m_parentLife)
        return;
    --m_progressHeld;
    m_parent.releaseProgress();
}

void ChildHost::Commands::requestToServer(bool showProgress, const QString &command,
                                          const json::JsonOut &body, ReplyCallback callback)
{
    if (!m_child.isAlive() || !m_child.m_parentLife)
        return;
    // The parent holds and releases the overlay; the answer ends with this part.
    forwardRequest(m_child.m_parent.commands(), showProgress, command, body,
                   m_child.bound(std::move(callback)));
}

void ChildHost::Commands::requestToQvrServer(const QString &path, const json::JsonOut &body,
                                             Callback<QvrResult> callback)
{
    if (!m_child.isAlive() || !m_child.m_parentLife)
        return;
    m_child.m_parent.commands().requestToQvrServer(path, body, m_child.bound(std::move(callback)));
}

ChildHost::Timers::Timers(ChildHost &child)
    : m_child(child),
      m_prefix(QStringLiteral("child@%1/").arg(quintptr(&child), 0, 16))
{
}

void ChildHost::Timers::start(const QString &name, int ms, std::function<void()> fire)
{
    if (!m_child.isAlive() || !m_child.m_parentLife)
        return;
    m_names.insert(name);
    m_child.m_parent.timers().start(scoped(name), ms, [this, name, fire = std::move(fire)] {
        // The name is forgotten before the action runs, so fire may start it again without the new
        // entry being erased. The closure points back at this object, which is why end() must stop
        // the parent's timer.
        m_names.erase(name);
        fire();
    });
}

void ChildHost::Timers::startRepeating(const QString &name, int ms, std::function<void()> fire)
{
    if (!m_child.isAlive() || !m_child.m_parentLife)
        return;
    m_names.insert(name);
    m_child.m_parent.timers().startRepeating(scoped(name), ms, std::move(fire));
}

void ChildHost::Timers::stop(const QString &name)
{
    // Only names recorded here are passed on; stopping one that already fired does nothing.
    if (m_names.erase(name) && m_child.m_parentLife)
        m_child.m_parent.timers().stop(scoped(name));
}

void ChildHost::Timers::stopAll()
{
    // The set is emptied before the parent is called, so the loop walks a private copy.
    const std::set<QString> names = std::exchange(m_names, {});
    if (!m_child.m_parentLife)
        return;
    for (const QString &name : names)
        m_child.m_parent.timers().stop(scoped(name));
}

bool ChildHost::Timers::isActive(const QString &name) const
{
    return m_names.count(name) > 0 && m_child.m_parentLife
           && m_child.m_parent.timers().isActive(scoped(name));
}

} // namespace tavlin
