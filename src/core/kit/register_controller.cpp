/*
 * Runs the shared flow of a register screen: a delayed first load, then a fresh loadList() after a
 * branch change or a reported success. Replaced rows pass through rowsReplaced(), which brings the
 * selection and the edit panel back in line with them. The selection in m_rows and the two panel
 * flags are the shared state, and they are settled before changed() is emitted.
 */
#include "core/kit/register_controller.h"

#include "core/screen_base/signed_in.h"
#include "records/people/staff.h"

namespace tavlin {

namespace {

const QString kFirstLoadTimer = QStringLiteral("firstLoad");

} // namespace

RegisterController::RegisterController(ScreenHost &host, RowSelection &rows, QObject *parent, Scope scope,
                                       Reload reload)
    : QObject(parent), m_host(host), m_rows(rows), m_scope(scope), m_reload(reload)
{
    connect(&m_picker, &BranchPicker::branchChanged, this, &RegisterController::onBranchChanged);
}

void RegisterController::start()
{
    if (m_scope == Scope::branch && m_host.signedInState().staff)
        m_picker.setBranches(m_host.signedInState().branches());
    m_host.timers().start(kFirstLoadTimer, kFirstLoadDelayMs, [this] { loadList(); });
}

void RegisterController::onBranchChanged()
{
    // The old branch's selection goes before the new list is requested, so nothing can act on it
    // while the reply is under way.
    m_rows.select(std::nullopt);
    m_editOpen = false;
    emit changed();
    loadList();
}

bool RegisterController::listable() const
{
    // A list of the member's own rows needs no branch.
    return m_scope == Scope::own || m_picker.selected();
}

void RegisterController::sendList(BranchList list, ReplyCallback reply)
{
    (m_host.commands().*list)(m_picker.selectedId(), std::move(reply));
}

void RegisterController::sendList(OwnList list, ReplyCallback reply)
{
    (m_host.commands().*list)(std::move(reply));
}

void RegisterController::rowsReplaced()
{
    // Only the highlight goes; the id stays selected, so an edit panel on it can remain open.
    if (m_reload == Reload::drawsUnselected)
        m_rows.setSelectionShown(false);
    m_rows.keepSelectionListed();
    const auto id = m_rows.selectedId();
    if (!id || !mayEdit(*id))
        m_editOpen = false;
    emit changed();
}

void RegisterController::selectRow(int id)
{
    // Compared before select() overwrites the old id.
    if (m_rows.selectedId() != id)
        m_editOpen = false;
    m_rows.select(id);
    emit changed();
}

void RegisterController::tapRow(int id)
{
    // Tapping row 7 twice selects it, then hides its highlight while 7 stays selected; a third tap
    // draws it again.
    if (m_rows.selectedId() == id && m_rows.selectionShown()) {
        m_rows.setSelectionShown(false);
        return;
    }
    selectRow(id);
}

void RegisterController::openAddPanel()
{
    m_addOpen = true;
    m_editOpen = false;
    emit changed();
    addPanelOpened();
}

void RegisterController::closeAddPanel()
{
    m_addOpen = false;
    emit changed();
}

void RegisterController::openEditPanel()
{
    m_addOpen = false;
    m_editOpen = true;
    emit changed();
}

void RegisterController::closeEditPanel()
{
    m_editOpen = false;
    emit changed();
}

std::optional<int> RegisterController::editTarget() const
{
    const auto id = m_rows.selectedId();
    // An open panel alone is not enough: the selected id must still be in the list.
    return m_editOpen && id && m_rows.listed(*id) ? id : std::nullopt;
}

void RegisterController::askRemove(int id, std::function<void(int)> remove)
{
    if (!mayWrite())
        return;
    // The id is captured now, so selecting another row before the answer does not change what is
    // removed.
    m_host.askYesNo(QStringLiteral("정말로 삭제하시겠습니까?"),
                    {this, [id, remove = std::move(remove)] { remove(id); }});
}

void RegisterController::sendRemove(void (ServerCommands::*remove)(int, ReplyCallback), int id)
{
    (m_host.commands().*remove)(
        id, replyTo(m_host, kNoReplyText,
                    {this, [this](const CommandReply &) { reportAndReload(QStringLiteral("삭제하였습니다.")); }}));
}

void RegisterController::reportAndReload(const QString &notice)
{
    m_host.notice(notice);
    loadList();
}

} // namespace tavlin
