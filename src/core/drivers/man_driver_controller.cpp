/*
 * Lets the operator list, add, edit and remove drivers. Each add or update passes the same gate: a
 * target, the right to write, the input checks, then a yes/no question, and only a yes sends the
 * command. Replies differ by kind: an add reloads the list, an update patches the row in place,
 * and an add whose reply is lost rereads the list to look for the driver.
 */
#include "core/drivers/man_driver_controller.h"

#include "common/public.h"
#include "core/screen_base/reply_road.h"
#include "core/screen_base/screen_host.h"

namespace tavlin {

ManDriverController::ManDriverController(ScreenHost &host, QObject *parent)
    : RegisterController(host, m_model, parent)
{
}

void ManDriverController::onLoadDriverListSelected()
{
    loadRows(&ServerCommands::getDriverList, m_model, "driver list", &Driver2::fromJson);
}

void ManDriverController::onDriverTapped(int iddriver)
{
    // A tap on the row already shown as selected only hides the selection; the next tap no longer
    // meets this test and selects it again.
    if (m_model.selectedId() == iddriver && m_model.selectionShown()) {
        m_model.setSelectionShown(false);
        return;
    }
    onDriverSelected(iddriver);
}

void ManDriverController::onDriverSelected(int iddriver)
{
    selectRow(iddriver);
}

void ManDriverController::onDriverUpdateSelected(int iddriver)
{
    onDriverSelected(iddriver);
    const Driver2 *driver = m_model.find(iddriver);
    if (!driver)
        return;
    // Everything the panel needs is copied here, so the row pointer is not used once the panel
    // opens. The phone is formatted for reading and goes back through phoneDigits when saved.
    const DriverForm form{QString::fromStdString(driver->name),
                          formatPhoneNo(QString::fromStdString(driver->telno)),
                          QString::fromStdString(driver->regcode), QString::fromStdString(driver->insurName),
                          QString::fromStdString(driver->insurNo)};
    openEditPanel();
    emit editFilled(form);
    emit focusRequested(DriverField::name, false);
}

void ManDriverController::addPanelOpened()
{
    emit focusRequested(DriverField::name, true);
}

bool ManDriverController::passChecks(const DriverForm &form, bool onAddPanel)
{
    // The checks know fields only as ints; the callback turns the failing one back into a
    // DriverField and asks for focus on the panel the form came from.
    return passInputChecks(
        m_host, nameAndPhoneChecks(form.name, form.telno, int(DriverField::name), int(DriverField::telno)),
        {this, [this, onAddPanel](int field) { emit focusRequested(DriverField(field), onAddPanel); }});
}

void ManDriverController::onAddDriverSelect(const DriverForm &form)
{
    // passChecks stands last because it can move the focus: it runs only when the add could
    // otherwise go ahead.
    if (!addPanelOpen() || !m_picker.selected() || !mayWrite() || !passChecks(form, true))
        return;
    const QString question = QString::fromStdString(m_picker.selected()->name)
                             + QStringLiteral("에 기사 등록하시겠습니까?");
    m_host.askYesNo(question, {this, [this, form] {
        // Collected after the yes, right before sending, so that rows loaded while the question
        // was open count as already there. The form is captured by value, so what is sent is what
        // was checked.
        std::set<int> before;
        for (const Driver2 &row : m_model.rows())
            before.insert(row.iddriver);
        m_host.commands().registerDriver(
            m_picker.selectedId(), form.regcode.trimmed(), form.name.trimmed(), phoneDigits(form.telno),
            form.insurName.trimmed(), form.insurNo.trimmed(),
            replyTo(m_host, ReplyRoad{.noReplyText = {},
                                      .onData = {this, [this](const CommandReply &) { onRegisterDriverReceived(); }},
                                      .onNoReply = {this, [this, form, before] { onRegisterDriverLost(form, before); }}}));
    }});
}

void ManDriverController::onRegisterDriverLost(const DriverForm &form, const std::set<int> &before)
{
    // The name and phone are normalised just as they were for sending, or the stored row would not
    // match. With ids 4 and 7 listed before and 4, 7, 9 now, only 9 can be the lost one, and only
    // if both values agree. The lambda owns its copies because it runs once the list has arrived.
    loadRowsAfterLostWrite(&ServerCommands::getDriverList, m_model, "driver list", &Driver2::fromJson,
                           QStringLiteral("기사 등록"),
                           [name = form.name.trimmed().toStdString(), telno = phoneDigits(form.telno).toStdString(),
                            before](const std::vector<Driver2> &rows) {
                               return findWritten(
                                   rows, [&](const Driver2 &d) { return before.contains(d.iddriver); },
                                   [&](const Driver2 &d) { return d.name == name && d.telno == telno; });
                           });
}

void ManDriverController::onRegisterDriverReceived()
{
    // The panel keeps what was sent; the next driver's road starts at the name.
    emit focusRequested(DriverField::name, true);
    reportAndReload(QStringLiteral("기사를 등록하였습니다."));
}

void ManDriverController::onUpdateDriverSelect(const DriverForm &form)
{
    const auto target = editTarget();
    const Driver2 *driver = target ? m_model.find(*target) : nullptr;
    if (!driver || !mayWrite() || !passChecks(form, false))
        return;
    // Only the id is carried through the question and the reply; the row is looked up again
    // afterwards, as the list may have changed by then.
    const int iddriver = driver->iddriver;
    m_host.askYesNo(QString::fromStdString(driver->name) + QStringLiteral("의 정보를 변경하시겠습니까?"),
                    {this, [this, iddriver, form] {
                         m_host.commands().updateDriver(
                             iddriver, form.regcode.trimmed(), form.name.trimmed(), phoneDigits(form.telno),
                             form.insurName.trimmed(), form.insurNo.trimmed(),
                             replyTo(m_host, kNoReplyText, {this, [this, iddriver, form](const CommandReply &) {
                                         onUpdateDriverReceived(iddriver, form);
                                     }}));
                     }});
}

void ManDriverController::onUpdateDriverReceived(int iddriver, const DriverForm &form)
{
    // Starts from a copy of the row so that fields not on the form keep their values, and stores
    // the five edited ones as they were sent. If the row has left the list, the patch is skipped,
    // but the panel still closes and the notice is shown.
    if (const Driver2 *driver = m_model.find(iddriver)) {
        Driver2 changed = *driver;
        changed.name = form.name.trimmed().toStdString();
        changed.telno = phoneDigits(form.telno).toStdString();
        changed.regcode = form.regcode.trimmed().toStdString();
        changed.insurName = form.insurName.trimmed().toStdString();
        changed.insurNo = form.insurNo.trimmed().toStdString();
        m_model.patchRow(std::move(changed));
    }
    closeEditPanel();
    m_host.notice(QStringLiteral("변경하였습니다."));
}

void ManDriverController::onDriverRemoveSelect(int iddriver)
{
    // The sending is passed as a callback taking the id, so this method itself sends nothing.
    askRemove(iddriver, [this](int id) { sendRemove(&ServerCommands::removeDriver, id); });
}

} // namespace tavlin
