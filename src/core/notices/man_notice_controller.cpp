/*
 * Runs the listing, adding, changing and removing of a branch's notices. A confirm handler first
 * checks the panel, the right to write and the texts, then asks a yes/no question, and sends the
 * command from the answer. When the reply comes, the table is patched in place where possible
 * instead of being loaded again. The lambdas hold the pending notice by value, because the panel
 * and the table may change while a question or a command is open.
 */
#include "core/notices/man_notice_controller.h"

#include "core/screen_base/signed_in.h"
#include "records/people/staff.h"

namespace tavlin {

namespace {

InputCheck check(bool passed, const QString &message, NoticeField field)
{
    // The field travels as a plain int; focusOn casts it back to NoticeField.
    return {passed, message, int(field)};
}

// A notice as sent: the form's texts trimmed, written by the signed-in member.
Notice noticeOf(const NoticeForm &form, const Staff *writer)
{
    Notice n;
    n.showPopup = form.showPopup ? 1 : 0;
    n.title = form.title.trimmed().toStdString();
    n.content = form.content.trimmed().toStdString();
    // Without a signed-in member the writer's id and name keep the defaults of Notice. The notice
    // id and the time are left to the callers as well.
    if (writer) {
        n.idstaff = writer->idstaff;
        n.name = writer->name;
    }
    return n;
}

NoticeForm formOf(const Notice &row)
{
    return {row.showPopup == 1, QString::fromStdString(row.title), QString::fromStdString(row.content)};
}

} // namespace

QList<InputCheck> noticeChecks(const NoticeForm &form, const NoticeForm &stored)
{
    // Trimmed in the same way as in noticeOf, so the length checked is the length sent. QString
    // counts UTF-16 units: an emoji outside the basic plane takes two of the 500.
    const QString title = form.title.trimmed();
    const QString content = form.content.trimmed();
    return {
        check(atLeastTwo(title), kTitleTooShortText, NoticeField::title),
        check(withinLimit(title, kNoticeTitleLimit, stored.title.trimmed()),
              tooLongText(QStringLiteral("제목은"), kNoticeTitleLimit, int(title.size())), NoticeField::title),
        check(atLeastTwo(content), kContentTooShortText, NoticeField::content),
        check(withinLimit(content, kNoticeContentLimit, stored.content.trimmed()),
              tooLongText(QStringLiteral("내용은"), kNoticeContentLimit, int(content.size())), NoticeField::content),
    };
}

// The base is built before m_model, so its constructor may keep the reference but must not use the
// model yet.
ManNoticeController::ManNoticeController(ScreenHost &host, QObject *parent)
    : RegisterController(host, m_model, parent, Scope::branch, Reload::drawsUnselected)
{
}

void ManNoticeController::onLoadNoticeListSelected()
{
    loadRows(&ServerCommands::getNoticeList, m_model, &ManNoticeModel::readRows);
}

void ManNoticeController::onNoticeTapped(int idnotice)
{
    tapRow(idnotice);
}

void ManNoticeController::onNoticeSelected(int idnotice)
{
    selectRow(idnotice);
}

void ManNoticeController::onNoticeUpdateSelected(int idnotice)
{
    // Selection comes first because selecting another row closes an open edit panel; done later,
    // it would close the one opened below.
    onNoticeSelected(idnotice);
    const Notice *row = m_model.find(idnotice);
    if (!row)
        return;
    // The texts are copied out before the panel opens and signals go out, so nothing after this
    // depends on the row pointer.
    const NoticeForm form = formOf(*row);
    openEditPanel();
    emit editFilled(form);
    emit focusRequested(NoticeField::title, false);
}

void ManNoticeController::addPanelOpened()
{
    emit focusRequested(NoticeField::title, true);
}

Callback<int> ManNoticeController::focusOn(bool onAddPanel)
{
    return {this, [this, onAddPanel](int field) { emit focusRequested(NoticeField(field), onAddPanel); }};
}

void ManNoticeController::onAddNoticeSelect(const NoticeForm &form)
{
    // The tests run from left to right, with the input checks last, so the texts are not examined
    // when there is no open panel, branch or right to write. The question below relies on a branch
    // being selected.
    if (!addPanelOpen() || !m_picker.selected() || !mayWrite()
        || !passInputChecks(m_host, noticeChecks(form), focusOn(true)))
        return;
    Notice pending = noticeOf(form, m_host.signedInState().staff.get());
    // The time is that of the button press, not of the answer to the question.
    pending.regdate = noticeRegdate(m_host.now()).toStdString();
    const QString question = QString::fromStdString(m_picker.selected()->name)
                             + QStringLiteral("에 공지 등록하시겠습니까?");
    m_host.askYesNo(question, {this, [this, pending] {
        // The ids are collected just before sending, so that a lost reply can be resolved. If the
        // table held 4 and 7 and the new list holds 4, 7 and 9, just 9 can be the notice sent.
        std::set<int> before;
        for (const Notice &row : m_model.rows())
            before.insert(row.idnotice);
        // The branch selected when the question is answered.
        m_host.commands().registerNotice(
            m_picker.selectedId(), pending,
            replyTo(ReplyRoad{.host = &m_host,
                              .onData = {this,
                                         [this, pending](const CommandReply &reply) {
                                             onRegisterNoticeReceived(pending, reply);
                                         }},
                              .onNoReply = {this, [this, pending, before] {
                                                onRegisterNoticeLost(pending, before);
                                            }}}));
    }});
}

void ManNoticeController::onRegisterNoticeLost(const Notice &sent, const std::set<int> &before)
{
    loadRowsAfterLostWrite(&ServerCommands::getNoticeList, m_model, &ManNoticeModel::readRows,
                           QStringLiteral("공지 등록"), [this, sent, before](const std::vector<Notice> &rows) {
                               // Equal texts alone prove nothing, as an older notice may have the
                               // same ones; its id is in before and rules it out. The add panel
                               // closes only when the notice is found, so otherwise the typed
                               // texts stay.
                               const LostWrite found = findWritten(
                                   rows, [&](const Notice &n) { return before.contains(n.idnotice); },
                                   [&](const Notice &n) { return n.title == sent.title && n.content == sent.content; });
                               if (found == LostWrite::applied)
                                   closeAddPanel();
                               return found;
                           });
}

void ManNoticeController::onRegisterNoticeReceived(Notice notice, const CommandReply &reply)
{
    m_host.notice(QStringLiteral("공지를 등록하였습니다."));
    // The notice was sent without an id of its own; the reply's result supplies it.
    notice.idnotice = int(reply.result());
    // An id the table already holds cannot be a second row: the server's list tells.
    if (m_model.find(notice.idnotice))
        onLoadNoticeListSelected();
    else
        m_model.insertOnTop(std::move(notice));
    closeAddPanel();
}

void ManNoticeController::onUpdateNoticeSelect(const NoticeForm &form)
{
    const auto target = editTarget();
    const Notice *row = target ? m_model.find(*target) : nullptr;
    // The stored texts are passed along so that an old 600-character title, left as it was, does
    // not block a change to the content.
    if (!row || !mayWrite() || !passInputChecks(m_host, noticeChecks(form, formOf(*row)), focusOn(false)))
        return;
    Notice pending = noticeOf(form, m_host.signedInState().staff.get());
    // noticeOf knows neither the id nor the time, so both come from the row. They are copied now
    // because the row pointer may no longer be valid when the question is answered.
    pending.idnotice = row->idnotice;
    pending.regdate = row->regdate;
    m_host.askYesNo(QString::fromStdString(row->name) + QStringLiteral("의 정보를 변경하시겠습니까?"),
                    {this, [this, pending] {
                         m_host.commands().updateNotice(
                             pending, replyTo(m_host, kNoReplyText, {this, [this, pending](const CommandReply &) {
                                                  onUpdateNoticeReceived(pending);
                                              }}));
                     }});
}

void ManNoticeController::onUpdateNoticeReceived(const Notice &sent)
{
    // The row is looked up again because the list may have been reloaded since sending. If it is
    // gone there is nothing to patch, but the panel still closes and the success is still
    // announced.
    if (const Notice *row = m_model.find(sent.idnotice)) {
        // The registrar and the time stay those of the row.
        Notice changed = *row;
        changed.showPopup = sent.showPopup;
        changed.title = sent.title;
        changed.content = sent.content;
        m_model.patchRow(std::move(changed));
    }
    closeEditPanel();
    m_host.notice(QStringLiteral("변경하였습니다."));
}

void ManNoticeController::onNoticeRemoveSelect(int idnotice)
{
    // The id comes from the row whose button was pressed, not from the selection, and is handed on
    // to the command by the lambda.
    askRemove(idnotice, [this](int id) { sendRemove(&ServerCommands::removeNotice, id); });
}

} // namespace tavlin
