/*
 * Runs the staff register: it loads the list into the model, fills the edit panel from a row, and
 * takes each write through checks, a question, the command and its reply. A registration reloads
 * the list, while a change patches the row in place. A registration whose reply is lost is looked
 * up in a fresh list. When members change their own record, the signed-in state is updated too,
 * and losing the staff right makes the screen ask to be left.
 */
#include "core/staff/man_staff_controller.h"

#include "common/public.h"
#include "core/screen_base/signed_in.h"
#include "core/screen_base/reply_road.h"
#include "core/screen_base/screen_host.h"
#include "records/people/staff.h"

namespace tavlin {

// The base constructor runs before m_model is built, so it may keep this reference but must not
// use the model yet.
ManStaffController::ManStaffController(ScreenHost &host, QObject *parent)
    : RegisterController(host, m_model, parent)
{
}

void ManStaffController::onLoadStaffListSelected()
{
    loadRows(&ServerCommands::getStaffList, m_model, "staff list", &Staff2::fromJson);
}

void ManStaffController::onStaffSelected(int idstaff)
{
    selectRow(idstaff);
}

// Selects first, so the edit panel and the selected card concern the same member. An id that is no
// longer listed opens nothing. The phone is formatted for reading here; phoneDigits takes the
// formatting off again before a write.
void ManStaffController::onStaffUpdateSelected(int idstaff)
{
    onStaffSelected(idstaff);
    const Staff2 *member = m_model.find(idstaff);
    if (!member)
        return;
    StaffForm form;
    form.loginId = QString::fromStdString(member->loginId);
    form.name = QString::fromStdString(member->name);
    form.telno = formatPhoneNo(QString::fromStdString(member->telno));
    form.rights = rightsOf(*member);
    openEditPanel();
    emit editFilled(form);
    emit focusRequested(StaffField::name, false);
}

void ManStaffController::addPanelOpened()
{
    emit focusRequested(StaffField::loginId, true);
}

bool ManStaffController::mayWrite()
{
    return m_host.requireRight(StaffRight::manStaff);
}

// Turns the int of a failed InputCheck back into the StaffField it was made from, and adds which
// panel is meant.
Callback<int> ManStaffController::focusOn(bool onAddPanel)
{
    return {this, [this, onAddPanel](int field) { emit focusRequested(StaffField(field), onAddPanel); }};
}

void ManStaffController::onAddStaffSelect(const StaffForm &form)
{
    // The order matters: the right is asked for before the input is checked, so a member without
    // it gets no complaints about the fields.
    if (!addPanelOpen() || !m_picker.selected() || !mayWrite()
        || !passInputChecks(m_host, staffAddChecks(form), focusOn(true)))
        return;
    const QString question = QString::fromStdString(m_picker.selected()->name)
                             + QStringLiteral("에 직원 등록하시겠습니까?");
    m_host.askYesNo(question, {this, [this, form] {
        const StaffRights &r = form.rights;
        // The ids known just before sending. If the reply is lost, they separate a member created
        // by this command from one who was already there.
        std::set<int> before;
        for (const Staff2 &row : m_model.rows())
            before.insert(row.idstaff);
        // The branch selected when the question is answered.
        m_host.commands().registerStaff(
            m_picker.selectedId(), form.loginId.trimmed(), form.name.trimmed(),
            phoneDigits(form.telno), form.pwd.trimmed(), r.manStaff, r.manStat, r.manCall,
            r.manConf,
            replyTo(ReplyRoad{
                .host = &m_host,
                .onData = {this, [this](const CommandReply &) { onRegisterStaffReceived(); }},
                .onNoReply = {this, [this, loginId = form.loginId.trimmed(), before] {
                                  onRegisterStaffLost(loginId, before);
                              }}}));
    }});
}

// Reloads the list and hands findWritten two tests: whether a row was known before the write, and
// whether it carries the login id that was sent. With before {3, 7}, a row 9 with that login id is
// new, while a row 7 with it is not evidence of this write. Only an applied result clears the
// passwords and moves the focus; the result also goes back to the caller.
void ManStaffController::onRegisterStaffLost(const QString &loginId, const std::set<int> &before)
{
    loadRowsAfterLostWrite(&ServerCommands::getStaffList, m_model, "staff list", &Staff2::fromJson,
                           QStringLiteral("직원 등록"),
                           [this, id = loginId.toStdString(), before](const std::vector<Staff2> &rows) {
                               const LostWrite found = findWritten(
                                   rows, [&](const Staff2 &m) { return before.contains(m.idstaff); },
                                   [&](const Staff2 &m) { return m.loginId == id; });
                               if (found == LostWrite::applied) {
                                   emit addPasswordsCleared();
                                   emit focusRequested(StaffField::loginId, true);
                               }
                               return found;
                           });
}

void ManStaffController::onRegisterStaffReceived()
{
    // The panel stays for the next member, whose road starts at the login id.
    emit addPasswordsCleared();
    emit focusRequested(StaffField::loginId, true);
    reportAndReload(QStringLiteral("직원을 등록하였습니다."));
}

void ManStaffController::onUpdateStaffSelect(const StaffForm &form)
{
    // The row is looked up again at the press, because the list may have changed since the panel
    // was opened.
    const auto target = editTarget();
    const Staff2 *member = target ? m_model.find(*target) : nullptr;
    if (!member || !mayWrite()
        || !passInputChecks(m_host, staffChangeChecks(form), focusOn(false)))
        return;
    // Copied out because member points into the model, whose rows may be replaced before the
    // question is answered.
    const int idstaff = member->idstaff;
    // True only when the row is one's own, holds the staff right now and the form takes it away.
    // Such a change needs a second question, and sendUpdate then runs only from that second
    // answer.
    const bool dropsOwnRight = idstaff == m_host.signedInState().staffId() && member->manStaff && !form.rights.manStaff;
    m_host.askYesNo(QString::fromStdString(member->name) + QStringLiteral("의 정보를 변경하시겠습니까?"),
                    {this, [this, idstaff, form, dropsOwnRight] {
                         if (!dropsOwnRight)
                             return sendUpdate(idstaff, form);
                         m_host.askYesNo(dropOwnStaffRightQuestion(),
                                         {this, [this, idstaff, form] { sendUpdate(idstaff, form); }});
                     }});
}

// The form travels along to the reply handler, which patches the row from it instead of loading
// the list again.
void ManStaffController::sendUpdate(int idstaff, const StaffForm &form)
{
    const StaffRights &r = form.rights;
    m_host.commands().updateStaff(
        idstaff, form.name.trimmed(), phoneDigits(form.telno), r.manStaff, r.manStat, r.manCall, r.manConf,
        replyTo(m_host, kNoReplyText,
                {this, [this, idstaff, form](const CommandReply &) { onUpdateStaffReceived(idstaff, form); }}));
}

void ManStaffController::onUpdateStaffReceived(int idstaff, const StaffForm &form)
{
    // The row gets the same trimmed name and bare digits that were sent, so it matches the stored
    // record. If a reload has dropped the row meanwhile, only the patch is skipped; the panel
    // still closes and the notice still appears.
    if (const Staff2 *member = m_model.find(idstaff)) {
        Staff2 changed = *member;
        changed.name = form.name.trimmed().toStdString();
        changed.telno = phoneDigits(form.telno).toStdString();
        changed.manStaff = form.rights.manStaff;
        changed.manStat = form.rights.manStat;
        changed.manCall = form.rights.manCall;
        changed.manConf = form.rights.manConf;
        m_model.patchRow(std::move(changed));
    }
    closeEditPanel();
    m_host.notice(QStringLiteral("변경하였습니다."));
    // followOwnChange has a side effect, so the id test must stay in front of it: another member's
    // change must not reach the signed-in record.
    if (idstaff == m_host.signedInState().staffId() && followOwnChange(form))
        emit leaveRequested();
}

bool ManStaffController::followOwnChange(const StaffForm &form)
{
    // A copy that shares the branch records; assigning it tells every screen and the menu,
    // which read the rights from it.
    const auto &me = m_host.signedInState().staff.value();
    // The change is made on a new object, so holders of the old record do not see it half changed.
    auto changed = std::make_shared<Staff>(*me);
    changed->name = form.name.trimmed().toStdString();
    changed->telno = phoneDigits(form.telno).toStdString();
    changed->manStaff = form.rights.manStaff;
    changed->manStat = form.rights.manStat;
    changed->manCall = form.rights.manCall;
    changed->manConf = form.rights.manConf;
    // Worked out before the assignment below, because me refers to the record being replaced.
    // Going from held to not held gives true; a right that was not held before gives false.
    const bool droppedStaffRight = me->manStaff && !changed->manStaff;
    m_host.signedInState().staff = std::move(changed);
    return droppedStaffRight;
}

void ManStaffController::onStaffRemoveSelect(int idstaff)
{
    askRemove(idstaff, [this](int id) { onStaffRemoveSelected(id); });
}

// Runs after the question, so a member who tries to remove themselves is asked first and then told
// it is not possible.
void ManStaffController::onStaffRemoveSelected(int idstaff)
{
    if (idstaff == m_host.signedInState().staffId()) {
        m_host.notice(QStringLiteral("자신을 삭제할 수는 없습니다"));
        return;
    }
    sendRemove(&ServerCommands::removeStaff, idstaff);
}

} // namespace tavlin
