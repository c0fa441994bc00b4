/*
 * Sends one push message to the customers of a chosen branch. start() fills the picker with
 * branches, and onSendMessageSelect() then runs the staff right, the selection, the text checks
 * and a yes/no question in that order before the send command goes out. Each failed step ends the
 * attempt with nothing sent.
 */
#include "core/push/man_fcm_controller.h"

#include "core/kit/input_checks.h"
#include "core/screen_base/reply_road.h"
#include "core/screen_base/screen_host.h"

namespace tavlin {

QString noCallBranchText()
{
    return QStringLiteral("푸시메시지를 보낼 수 있는 지사가 없습니다.");
}

ManFcmController::ManFcmController(ScreenHost &host, QObject *parent) : QObject(parent), m_host(host)
{
}

void ManFcmController::start(const BranchList &branches)
{
    m_picker.setBranches(branches, {.gradeOneOnly = true});
}

void ManFcmController::onSendMessageSelect(const QString &titleText, const QString &contentText)
{
    if (!m_host.requireRight(StaffRight::manCall))
        return;
    const BranchInfoPtr branch = m_picker.selected();
    if (!branch) {
        m_host.alert(noCallBranchText());
        return;
    }
    const QString title = titleText.trimmed();
    const QString content = contentText.trimmed();
    // The field travels through the checks as an int and is cast back to Field for the focus
    // signal. Both texts are judged after trimming, so spaces do not count towards the two
    // characters.
    if (!passInputChecks(m_host,
                         {{atLeastTwo(title), kTitleTooShortText, int(Field::title)},
                          {atLeastTwo(content), kContentTooShortText, int(Field::content)}},
                         {this, [this](int field) { emit focusRequested(Field(field)); }}))
        return;
    // Id and texts are copied into the question's callback, so a yes goes to the branch the
    // question named even if the picker has moved on since.
    const int idbranch = branch->idbranch;
    m_host.askYesNo(QString::fromStdString(branch->name)
                        + QStringLiteral("에 등록된 모든 고객에게 푸시메시지를 발송하시겠습니까?"),
                    {this, [this, idbranch, title, content] {
                         m_host.commands().sendBrodcastMessageByFcm(
                             idbranch, title, content,
                             replyTo(m_host, kNoReplyText, {this, [this](const CommandReply &) {
                                         m_host.notice(QStringLiteral("발송하였습니다."));
                                     }}));
                     }});
}

} // namespace tavlin
