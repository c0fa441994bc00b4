/*
 * Lets the signed-in member change their own name and phone, or their password. Both paths run
 * alike: require a sign-in, run the checks, send the trimmed values, and finish in the matching
 * Received method once the reply arrives. The values sent are captured with the reply handler, so
 * what is stored locally is what the server was given, not what the fields hold by then.
 */
#include "core/my_info/my_info_controller.h"

#include "common/public.h"
#include "core/home/data_home.h"
#include "core/screen_base/signed_in.h"
#include "core/kit/input_checks.h"
#include "core/screen_base/reply_road.h"
#include "core/screen_base/screen_host.h"
#include "records/people/staff.h"

namespace tavlin {

MyInfoController::MyInfoController(ScreenHost &host, QObject *parent) : QObject(parent), m_host(host) {}

MyInfoShown MyInfoController::shown() const
{
    const auto &me = m_host.signedInState().staff.value();
    // With nobody signed in the screen gets empty texts.
    if (!me)
        return {};
    return {QString::fromStdString(me->loginId), QString::fromStdString(me->name),
            formatPhoneNo(QString::fromStdString(me->telno))};
}

bool MyInfoController::passChecks(const QList<InputCheck> &checks)
{
    // The checks carry their field as an int; it is cast back here, so callers must build them
    // from MyInfoField values.
    return passInputChecks(m_host, checks,
                           {this, [this](int field) { emit focusRequested(MyInfoField(field)); }});
}

void MyInfoController::onMyInfoChangeSelect(const QString &name, const QString &telno)
{
    if (!m_host.requireSignedIn()
        || !passChecks(nameAndPhoneChecks(name, telno, int(MyInfoField::name), int(MyInfoField::telno))))
        return;
    // Taken at sending time. If another member has signed in when the reply comes, the ids differ
    // and that member's record is left alone.
    const int idstaff = m_host.signedInState().staffId();
    const QString trimmed = name.trimmed();
    const QString digits = phoneDigits(telno);
    m_host.commands().updateMyInfo(
        trimmed, digits, replyTo(m_host, kNoReplyText, {this, [this, idstaff, trimmed, digits](const CommandReply &) {
                                     onUpdateMyInfoReceived(idstaff, trimmed, digits);
                                 }}));
}

void MyInfoController::onUpdateMyInfoReceived(int idstaff, const QString &name, const QString &digits)
{
    // A copy that shares the branch records, so the tree stays as it is; the assignment
    // tells every screen that shows the member.
    const auto &me = m_host.signedInState().staff.value();
    if (me && me->idstaff == idstaff) {
        // The copy is changed and not the shared record, because other holders of the pointer may
        // be reading it.
        auto changed = std::make_shared<Staff>(*me);
        changed->name = name.toStdString();
        changed->telno = digits.toStdString();
        m_host.signedInState().staff = std::move(changed);
    }
    // Shown even when the record was not touched, since the server has made the change either way.
    m_host.notice(QStringLiteral("내정보를 변경하였습니다."));
}

void MyInfoController::onPasswordChangeSelect(const QString &pwd, const QString &pwdConfirm)
{
    if (!m_host.requireSignedIn()
        || !passChecks(newPasswordChecks(pwd, pwdConfirm, int(MyInfoField::pwd), int(MyInfoField::pwdConfirm))))
        return;
    const QString trimmed = pwd.trimmed();
    m_host.commands().updateMyPassword(
        trimmed, replyTo(m_host, kNoReplyText,
                         {this, [this, trimmed](const CommandReply &) { onUpdateMyPasswordReceived(trimmed); }}));
}

void MyInfoController::onUpdateMyPasswordReceived(const QString &pwd)
{
    // A remembered password would fail the next sign-in: it becomes the new one. When it
    // cannot be rewritten it is forgotten; when none is remembered nothing is stored.
    DataHome::readLoginPassword([pwd](const QString &remembered) {
        if (remembered.isEmpty())
            return;
        DataHome::writeLoginPassword(pwd, [](bool stored) {
            if (!stored)
                DataHome::removeLoginPassword();
        });
    });
    // Does not wait for the stored password: the fields are emptied and the notice appears
    // whatever becomes of the rewrite.
    emit passwordsCleared();
    emit focusRequested(MyInfoField::pwd);
    m_host.notice(QStringLiteral("비밀번호를 변경하였습니다."));
}

} // namespace tavlin
