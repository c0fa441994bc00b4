/*
 * Drives the staff management screen: it loads the selected branch's staff, tracks the selected
 * row and the add and edit panels, and sends registrations, changes and removals. Each write goes
 * through a rights check and a yes/no question before its command is sent. After a registration or
 * removal the list is loaded again, while a change is patched into the model from the submitted
 * form. Views follow through changed(), editFilled and focusRequested.
 */
#include "core/man_staff_controller.h"

#include "common/public.h"
#include "core/data_home.h"
#include "core/reply_road.h"
#include "core/screen_host.h"
#include "models/model_staff.h"

namespace tavlin {

namespace {

const QString kFirstLoadTimer = QStringLiteral("firstLoad");

// 0 stands for nobody signed in; the result is compared with row ids to recognise the member's own
// row.
int signedInIdstaff()
{
    return DataHome::signedInStaff ? DataHome::signedInStaff->idstaff : 0;
}

} // namespace

ManStaffController::ManStaffController(ScreenHost &host, QObject *parent)
    : QObject(parent), m_host(host)
{
    connect(&m_picker, &BranchPicker::branchChanged, this, &ManStaffController::onBranchChanged);
}

void ManStaffController::start()
{
    // The branches go in before the timer starts, because the delayed load sends nothing while the
    // picker has no selection.
    if (DataHome::signedInStaff)
        m_picker.setBranches(DataHome::signedInStaff->branch);
    m_host.timers().start(kFirstLoadTimer, kFirstLoadDelayMs, [this] { onLoadStaffListSelected(); });
}

void ManStaffController::onLoadStaffListSelected()
{
    if (!m_picker.selected())
        return;
    // The rows belong to the branch selected when the reply arrives.
    const auto read = [this](json::Element data) {
        return ManStaffModel::readRows(m_picker.selectedId(), data);
    };
    m_host.commands().getStaffList(
        m_picker.selectedId(),
        replyTo(m_host, kNoReplyText, read,
                {this, [this](std::vector<Staff2> rows) { onGetStaffListReceived(std::move(rows)); }}));
}

void ManStaffController::onGetStaffListReceived(std::vector<Staff2> rows)
{
    // The rows must be replaced first: keepSelectionListed() checks the selected id against the
    // new list, and the edit panel closes only if that id is gone.
    m_model.setRows(std::move(rows));
    if (!m_model.keepSelectionListed())
        m_editOpen = false;
    emit changed();
}

void ManStaffController::onBranchChanged()
{
    // Clearing the selection before the load keeps an id of the old branch from being carried into
    // the new list.
    m_model.select(std::nullopt);
    m_editOpen = false;
    emit changed();
    onLoadStaffListSelected();
}

void ManStaffController::onStaffSelected(int idstaff)
{
    // Pressing the row already selected leaves an open edit panel alone; another row closes it, so
    // values filled in for one member are not sent for another. The test has to come before
    // select().
    if (m_model.selectedId() != idstaff)
        m_editOpen = false;
    m_model.select(idstaff);
    emit changed();
}

void ManStaffController::onStaffUpdateSelected(int idstaff)
{
    // Selecting first makes this row the one onUpdateStaffSelect later reads back from the model.
    // An id that is not listed ends at the null check below without opening the panel.
    onStaffSelected(idstaff);
    const Staff2 *member = m_model.member(idstaff);
    if (!member)
        return;
    StaffForm form;
    form.loginId = QString::fromStdString(member->loginId);
    form.name = QString::fromStdString(member->name);
    form.telno = formatPhoneNo(QString::fromStdString(member->telno));
    form.rights = rightsOf(*member);
    // Both flags change before any signal, so a listener never sees the two panels open together.
    // The focus request comes last, after the form values and the panel state have been announced.
    m_addOpen = false;
    m_editOpen = true;
    emit editFilled(form);
    emit changed();
    emit focusRequested(StaffField::name, false);
}

void ManStaffController::openAddPanel()
{
    m_addOpen = true;
    m_editOpen = false;
    emit changed();
    emit focusRequested(StaffField::loginId, true);
}

void ManStaffController::closeAddPanel()
{
    m_addOpen = false;
    emit changed();
}

void ManStaffController::closeEditPanel()
{
    m_editOpen = false;
    emit changed();
}

Callback<int> ManStaffController::focusOn(bool onAddPanel)
{
    // The input checks report a field as an int; it is turned back into a StaffField and paired
    // with the panel it belongs to, true meaning the add panel.
    return {this, [this, onAddPanel](int field) { emit focusRequested(StaffField(field), onAddPanel); }};
}

void ManStaffController::onAddStaffSelect(const StaffForm &form)
{
    // The order matters: a closed panel stops silently, the right is checked next, and the input
    // checks, which may move the focus, run only after both pass.
    if (!m_addOpen || !m_host.requireRight(StaffRight::manStaff)
        || !passInputChecks(m_host, staffAddChecks(form), focusOn(true)))
        return;
    const QString question = QString::fromStdString(m_picker.selected()->name)
                             + QStringLiteral("에 직원 등록하시겠습니까?");
    m_host.askYesNo(question, {this, [this, form] {
        const StaffRights &r = form.rights;
        // The branch selected when the question is answered.
        m_host.commands().registerStaff(
            m_picker.selectedId(), form.loginId.trimmed(), form.name.trimmed(),
            phoneDigits(form.telno), form.pwd.trimmed(), r.manStaff, r.manStat, r.manCall, r.manConf,
            replyTo(m_host, kNoReplyText, {this, [this](const CommandReply &) { onRegisterStaffReceived(); }}));
    }});
}

void ManStaffController::onRegisterStaffReceived()
{
    m_host.notice(QStringLiteral("직원을 등록하였습니다."));
    // The panel stays for the next member, whose road starts at the login id.
    emit addPasswordsCleared();
    emit focusRequested(StaffField::loginId, true);
    onLoadStaffListSelected();
}

void ManStaffController::onUpdateStaffSelect(const StaffForm &form)
{
    // The target is the model's selected row, not an id from the form, so without a selection
    // nothing is sent.
    const Staff2 *member = m_model.selectedId() ? m_model.member(*m_model.selectedId()) : nullptr;
    if (!m_editOpen || !member || !m_host.requireRight(StaffRight::manStaff)
        || !passInputChecks(m_host, staffChangeChecks(form), focusOn(false)))
        return;
    // The id is copied out because member points into the model's rows, which a reload may replace
    // before the question is answered.
    const int idstaff = member->idstaff;
    // True only when members edit their own row and untick a staff right they hold. Own row with
    // manStaff true and the form's false asks a second question; if the row already lacks the
    // right, one question is enough.
    const bool dropsOwnRight = idstaff == signedInIdstaff() && member->manStaff && !form.rights.manStaff;
    m_host.askYesNo(QString::fromStdString(member->name) + QStringLiteral("의 정보를 변경하시겠습니까?"),
                    {this, [this, idstaff, form, dropsOwnRight] {
                         if (!dropsOwnRight)
                             return sendUpdate(idstaff, form);
                         m_host.askYesNo(dropOwnStaffRightQuestion(),
                                         {this, [this, idstaff, form] { sendUpdate(idstaff, form); }});
                     }});
}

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
    // The row is looked up again because the list may have been reloaded since the command was
    // sent. If it is gone, the patch is skipped, but the panel still closes and the notice still
    // appears.
    if (const Staff2 *member = m_model.member(idstaff)) {
        // Starting from a copy keeps the fields an update does not send, such as the login id, and
        // leaves the key unchanged so patchRow finds the same row.
        Staff2 changed = *member;
        changed.name = form.name.trimmed().toStdString();
        changed.telno = phoneDigits(form.telno).toStdString();
        changed.manStaff = form.rights.manStaff;
        changed.manStat = form.rights.manStat;
        changed.manCall = form.rights.manCall;
        changed.manConf = form.rights.manConf;
        m_model.patchRow(std::move(changed));
    }
    m_editOpen = false;
    emit changed();
    m_host.notice(QStringLiteral("변경하였습니다."));
}

void ManStaffController::onStaffRemoveSelect(int idstaff)
{
    if (!m_host.requireRight(StaffRight::manStaff))
        return;
    m_host.askYesNo(QStringLiteral("정말로 삭제하시겠습니까?"),
                    {this, [this, idstaff] { onStaffRemoveSelected(idstaff); }});
}

void ManStaffController::onStaffRemoveSelected(int idstaff)
{
    // The member's own row is refused here, after the question was answered with yes, and no
    // command is sent.
    if (idstaff == signedInIdstaff()) {
        m_host.notice(QStringLiteral("자신을 삭제할 수는 없습니다"));
        return;
    }
    m_host.commands().removeStaff(
        idstaff, replyTo(m_host, kNoReplyText, {this, [this](const CommandReply &) { onRemoveStaffReceived(); }}));
}

void ManStaffController::onRemoveStaffReceived()
{
    m_host.notice(QStringLiteral("삭제하였습니다."));
    // The removed row is not taken out locally; it leaves with the new list, whose handler also
    // drops the selection and edit panel if they were on it.
    onLoadStaffListSelected();
}

} // namespace tavlin
