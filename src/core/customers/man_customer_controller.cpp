/*
 * Drives a customer search: a branch is picked, a keyword searched in it, and a row clicked or
 * acted on. The model's highlight and m_selected are separate states; m_selected is a copy of the
 * row that the edit and push panels work on, and it stays when the highlight is taken off. New
 * balances and saved edits pass through keep(), which updates the list and that copy alike.
 * Questions and requests carry the customer's id as it was when they began, so a later change of
 * selection does not redirect them.
 */
#include "core/customers/man_customer_controller.h"

#include "common/public.h"
#include "core/home/data_home.h"
#include "core/screen_base/signed_in.h"
#include "core/kit/input_checks.h"
#include "core/screen_base/reply_road.h"
#include "core/screen_base/screen_host.h"
#include "records/people/staff.h"

namespace tavlin {

namespace {

const QString kFirstSearchTimer = QStringLiteral("firstSearch");

QString text(const std::string &s)
{
    return QString::fromStdString(s);
}

} // namespace

QString memoUnreadableText()
{
    return QStringLiteral("내부메모를 읽을 수 없어 변경할 수 없습니다.");
}

QString noCustomerSelectedText()
{
    return QStringLiteral("고객을 선택하세요.");
}

ManCustomerController::ManCustomerController(ScreenHost &host, QObject *parent)
    : QObject(parent), m_host(host)
{
    connect(&m_picker, &BranchPicker::branchChanged, this, &ManCustomerController::onBranchChanged);
}

void ManCustomerController::start(int idbranch, const QString &telno)
{
    if (m_host.signedInState().staff)
        m_picker.setBranches(m_host.signedInState().branches());
    for (const BranchInfoPtr &b : m_picker.items()) {
        if (b->idbranch == idbranch) {
            m_picker.select(b);
            break;
        }
    }
    // Kept in a member because the timer reads it later, when the caller's telno may no longer
    // exist.
    m_startKeyword = telno.trimmed();
    // From the board: the call's phone in the call's branch (or the first one offered).
    if (idbranch > 0)
        m_host.timers().start(kFirstSearchTimer, kFirstSearchDelayMs,
                              [this] { onLoadCustomerListSelected(m_startKeyword); });
}

void ManCustomerController::onLoadCustomerListSelected(const QString &keyword)
{
    // Without a branch there is nothing to search in, so the request is dropped silently.
    if (!m_picker.selected())
        return;
    // The rows belong to the branch selected when the reply arrives.
    const auto read = [this](json::Element data) {
        return ManCustomerModel::readRows(m_picker.selectedId(), data, DataHome::fieldDecoder());
    };
    m_host.commands().searchCustomer(
        m_picker.selectedId(), keyword.trimmed(),
        replyTo(m_host, kNoReplyText, read,
                {this, [this](std::vector<CustomerRow> rows) { onSearchCustomerReceived(std::move(rows)); }}));
}

void ManCustomerController::onSearchCustomerReceived(std::vector<CustomerRow> rows)
{
    m_model.setRows(std::move(rows));
    // A highlight whose row is gone goes with it.
    m_model.selectKey(m_model.selectedKey());
    if (m_selected) {
        // A selected customer missing from the new rows keeps the old copy, so a search for
        // someone else does not take the customer away from an open panel.
        if (const CustomerRow *fresh = m_model.customer(m_selected->customer.idcustomer))
            m_selected = *fresh;
    }
    emit changed();
}

// Unlike a new search, a change of branch drops m_selected too. m_editOpen is left alone, which is
// why onUpdateCustomerSelect() tests for a customer itself.
void ManCustomerController::onBranchChanged()
{
    m_model.setRows({});
    m_model.selectKey(std::nullopt);
    m_selected.reset();
    emit changed();
}

// A second click takes off the highlight alone; m_selected and an open panel keep their customer.
void ManCustomerController::onRowClicked(int idcustomer)
{
    if (m_model.selectedKey() == idcustomer) {
        m_model.selectKey(std::nullopt);
        emit changed();
        return;
    }
    onCustomerSelected(idcustomer);
}

// An id that is not listed changes nothing, and onRowAction() has to allow for that. m_selected is
// set before fillEditPanel(), which reads it; an open edit panel is thus refilled for the new
// customer.
void ManCustomerController::onCustomerSelected(int idcustomer)
{
    const CustomerRow *row = m_model.customer(idcustomer);
    if (!row)
        return;
    m_model.selectKey(idcustomer);
    m_selected = *row;
    if (m_editOpen)
        fillEditPanel();
    emit changed();
}

void ManCustomerController::onRowAction(RowAction action, int idcustomer)
{
    onCustomerSelected(idcustomer);
    // Stops the action from falling on the customer selected before: with 5 selected and an action
    // on an unlisted 9, m_selected is still 5 and the action ends here.
    if (!m_selected || m_selected->customer.idcustomer != idcustomer)
        return;
    const Customer &c = m_selected->customer;
    // Opening the panel asks for no right. The memo is withheld in fillEditPanel() from staff
    // without manCall, and saving asks for the right again.
    if (action == RowAction::edit)
        return openEditPanel();
    if (!m_host.requireRight(StaffRight::manCall))
        return;
    switch (action) {
    case RowAction::mileage: return emit mileageRequested(c.idcustomer);
    case RowAction::callHistory: return emit callHistoryRequested(c.idbranch, c.idcustomer, text(c.telno));
    case RowAction::payments: return emit paymentsRequested(c.idcustomer, c.idbranch, text(c.telno));
    case RowAction::push:
        m_pushOpen = true;
        // changed() goes first, so the panel can appear before the focus is asked for one of its
        // fields.
        emit changed();
        return emit focusRequested(CustomerField::title);
    case RowAction::edit: break;
    }
}

void ManCustomerController::openEditPanel()
{
    fillEditPanel();
    m_editOpen = true;
    emit changed();
    emit focusRequested(CustomerField::name);
}

// Needs a selected customer, as m_selected is read without a test.
void ManCustomerController::fillEditPanel()
{
    const CustomerRow &row = *m_selected;
    const std::optional<StaffRights> rights = m_host.rights();
    // The missing right is looked at first, so an unreadable memo shows as withheld to staff
    // without manCall; unknown rights count as missing. In both cases the form's memo stays empty
    // and `face` tells the view why.
    const MemoFace face = !rights || !rights->manCall ? MemoFace::withheld
                          : row.memoUnreadable      ? MemoFace::unreadable
                                                    : MemoFace::shown;
    CustomerEditForm form;
    form.name = text(row.customer.name);
    form.email = text(row.customer.email);
    if (face == MemoFace::shown)
        form.memo = text(row.customer.privateNote);
    emit editFilled(form, face);
}

// Ignores a negative balance, and a customer who is neither listed nor selected. The listed row is
// preferred as the base, with the selected copy standing in when a newer search has dropped the
// row.
void ManCustomerController::onMileageReturned(int idcustomer, int balance)
{
    if (balance < 0)
        return;
    const CustomerRow *listed = m_model.customer(idcustomer);
    const bool selected = m_selected && m_selected->customer.idcustomer == idcustomer;
    if (!listed && !selected)
        return;
    CustomerRow row = listed ? *listed : *m_selected;
    row.customer.mileage = balance;
    keep(row);
}

// The row may come from m_selected and no longer be listed, so patchRow() can be given an id the
// model does not have.
void ManCustomerController::keep(const CustomerRow &row)
{
    m_model.patchRow(row);
    if (m_selected && m_selected->customer.idcustomer == row.customer.idcustomer)
        m_selected = row;
    emit changed();
}

void ManCustomerController::closeEditPanel()
{
    m_editOpen = false;
    emit changed();
}

void ManCustomerController::closePushPanel()
{
    m_pushOpen = false;
    emit changed();
}

// The input checks know a field only as an int, so each check casts its CustomerField and this
// callback casts it back.
Callback<int> ManCustomerController::focusOn()
{
    return {this, [this](int field) { emit focusRequested(CustomerField(field)); }};
}

void ManCustomerController::onUpdateCustomerSelect(const CustomerEditForm &form)
{
    if (!m_editOpen || !m_host.requireRight(StaffRight::manCall))
        return;
    if (!m_selected)
        return m_host.alert(noCustomerSelectedText());
    const QString memo = form.memo.trimmed();
    if (!passInputChecks(m_host,
                         {{atLeastTwo(form.name.trimmed()), kNameTooShortText, int(CustomerField::name)},
                          {withinLimit(memo, kCustomerMemoLimit, text(m_selected->customer.privateNote).trimmed()),
                           tooLongText(QStringLiteral("내부메모는"), kCustomerMemoLimit, int(memo.size())),
                           int(CustomerField::memo)}},
                         focusOn()))
        return;
    // The memo is sent along with every update, so even a change of name would overwrite the
    // stored note with the form's text. That is why an unreadable memo blocks the whole update.
    if (m_selected->memoUnreadable)
        return m_host.alert(memoUnreadableText());
    // The id and the form are captured by value, since another row may be selected while the
    // question is open.
    const int idcustomer = m_selected->customer.idcustomer;
    m_host.askYesNo(text(m_selected->customer.name) + QStringLiteral("의 정보를 변경하시겠습니까?"),
                    {this, [this, idcustomer, form] { sendUpdate(idcustomer, form); }});
}

void ManCustomerController::sendUpdate(int idcustomer, const CustomerEditForm &form)
{
    m_host.commands().updateCustomer(
        idcustomer, form.name.trimmed(), form.memo.trimmed(), form.email.trimmed(),
        replyTo(m_host, kNoReplyText, {this, [this, idcustomer, form](const CommandReply &) {
                    onUpdateCustomerReceived(idcustomer, form);
                }}));
}

// The new values are taken from the form, trimmed just as sendUpdate() sent them, and not from the
// reply. A customer no longer listed or selected needs no patch, but the panel closes and the
// notice appears all the same.
void ManCustomerController::onUpdateCustomerReceived(int idcustomer, const CustomerEditForm &form)
{
    const CustomerRow *listed = m_model.customer(idcustomer);
    const bool selected = m_selected && m_selected->customer.idcustomer == idcustomer;
    if (listed || selected) {
        CustomerRow row = listed ? *listed : *m_selected;
        row.customer.name = form.name.trimmed().toStdString();
        row.customer.privateNote = form.memo.trimmed().toStdString();
        row.customer.email = form.email.trimmed().toStdString();
        // The stored note is now the text just sent, which is known, so the memo can be edited
        // again.
        row.memoUnreadable = false;
        keep(row);
    }
    m_editOpen = false;
    emit changed();
    m_host.notice(QStringLiteral("변경하였습니다."));
}

void ManCustomerController::onSendMessageSelect(const QString &title, const QString &content)
{
    // m_selected is read further down without a test of its own, so pushPanelShown() must be true
    // only with a customer selected.
    if (!pushPanelShown() || !m_host.requireRight(StaffRight::manCall))
        return;
    const QString t = title.trimmed();
    const QString c = content.trimmed();
    if (!passInputChecks(m_host,
                         {{atLeastTwo(t), kTitleTooShortText, int(CustomerField::title)},
                          {atLeastTwo(c), kContentTooShortText, int(CustomerField::content)}},
                         focusOn()))
        return;
    // Copied before the question, like the trimmed texts, so the message goes to the customer
    // named in it even if the selection moves meanwhile.
    const int idcustomer = m_selected->customer.idcustomer;
    m_host.askYesNo(formatPhoneNo(text(m_selected->customer.telno))
                        + QStringLiteral("에게 푸시메시지를 발송하시겠습니까?"),
                    {this, [this, idcustomer, t, c] {
                         m_host.commands().sendMessageByFcm(
                             idcustomer, t, c, replyTo(m_host, kNoReplyText, {this, [this](const CommandReply &) {
                                                           m_host.notice(QStringLiteral("발송하였습니다."));
                                                       }}));
                     }});
}

} // namespace tavlin
