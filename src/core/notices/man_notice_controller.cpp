#include "core/notices/man_notice_controller.h"

#include "core/screen_base/signed_in.h"
#include "core/screen_base/lost_write.h"
#include "core/screen_base/reply_road.h"
#include "core/screen_base/screen_host.h"
#include "records/people/staff.h"

namespace tavlin {

namespace {

const QString kFirstLoadTimer = QStringLiteral("firstLoad");

InputCheck check(bool passed, const QString &message, NoticeField field)
{
    return {passed, message, int(field)};
}

// A notice as sent: the form's texts trimmed, written by the signed-in member.
Notice noticeOf(const NoticeForm &form, const Staff *writer)
{
    Notice n;
    n.showPopup = form.showPopup ? 1 : 0;
    n.title = form.title.trimmed().toStdString();
    n.content = form.content.trimmed().toStdString();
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

ManNoticeController::ManNoticeController(ScreenHost &host, QObject *parent)
    : QObject(parent), m_host(host)
{
    connect(&m_picker, &BranchPicker::branchChanged, this, &ManNoticeController::onBranchChanged);
}

void ManNoticeController::start()
{
    if (m_host.signedInState().staff)
        m_picker.setBranches(m_host.signedInState().branches());
    m_host.timers().start(kFirstLoadTimer, kFirstLoadDelayMs, [this] { onLoadNoticeListSelected(); });
}

void ManNoticeController::onLoadNoticeListSelected()
{
    if (!m_picker.selected())
        return;
    m_host.commands().getNoticeList(
        m_picker.selectedId(),
        replyTo(m_host, kNoReplyText, &ManNoticeModel::readRows,
                {this, [this](std::vector<Notice> rows) { onGetNoticeListReceived(std::move(rows)); }}));
}

void ManNoticeController::onGetNoticeListReceived(std::vector<Notice> rows)
{
    m_model.setRows(std::move(rows));
    // New rows are drawn unselected; the panel keeps working on the notice while it is listed.
    m_model.setSelectionShown(false);
    if (!m_model.keepSelectionListed())
        m_editOpen = false;
    emit changed();
}

void ManNoticeController::onBranchChanged()
{
    onLoadNoticeListSelected();
}

void ManNoticeController::onNoticeTapped(int idnotice)
{
    if (m_model.selectionShown() && m_model.selectedId() == idnotice)
        m_model.setSelectionShown(false);
    else
        onNoticeSelected(idnotice);
}

void ManNoticeController::onNoticeSelected(int idnotice)
{
    if (m_model.selectedId() != idnotice && m_editOpen) {
        m_editOpen = false;
        emit changed();
    }
    m_model.select(idnotice);
}

void ManNoticeController::onNoticeUpdateSelected(int idnotice)
{
    onNoticeSelected(idnotice);
    const Notice *row = m_model.find(idnotice);
    if (!row)
        return;
    m_addOpen = false;
    m_editOpen = true;
    emit editFilled(formOf(*row));
    emit changed();
    emit focusRequested(NoticeField::title, false);
}

void ManNoticeController::openAddPanel()
{
    m_addOpen = true;
    m_editOpen = false;
    emit changed();
    emit focusRequested(NoticeField::title, true);
}

void ManNoticeController::closeAddPanel()
{
    m_addOpen = false;
    emit changed();
}

void ManNoticeController::closeEditPanel()
{
    m_editOpen = false;
    emit changed();
}

Callback<int> ManNoticeController::focusOn(bool onAddPanel)
{
    return {this, [this, onAddPanel](int field) { emit focusRequested(NoticeField(field), onAddPanel); }};
}

void ManNoticeController::onAddNoticeSelect(const NoticeForm &form)
{
    if (!m_addOpen || !m_picker.selected() || !m_host.requireRight(StaffRight::manConf)
        || !passInputChecks(m_host, noticeChecks(form), focusOn(true)))
        return;
    Notice pending = noticeOf(form, m_host.signedInState().staff.get());
    pending.regdate = noticeRegdate(m_host.now()).toStdString();
    const QString question = QString::fromStdString(m_picker.selected()->name)
                             + QStringLiteral("에 공지 등록하시겠습니까?");
    m_host.askYesNo(question, {this, [this, pending] {
        std::set<int> before;
        for (const Notice &row : m_model.rows())
            before.insert(row.idnotice);
        // The branch selected when the question is answered.
        m_host.commands().registerNotice(
            m_picker.selectedId(), pending,
            replyTo(m_host, ReplyRoad{.noReplyText = {},
                                      .onData = {this, [this, pending](const CommandReply &reply) {
                                                     onRegisterNoticeReceived(pending, reply);
                                                 }},
                                      .onNoReply = {this, [this, pending, before] { onRegisterNoticeLost(pending, before); }}}));
    }});
}

void ManNoticeController::onRegisterNoticeLost(const Notice &sent, const std::set<int> &before)
{
    if (!m_picker.selected())
        return;
    m_host.commands().getNoticeList(
        m_picker.selectedId(),
        lookUpLostWrite(m_host, this, QStringLiteral("공지 등록"), &ManNoticeModel::readRows,
                        [this, sent, before](std::vector<Notice> rows) {
                            const LostWrite found = findWritten(
                                rows, [&](const Notice &n) { return before.contains(n.idnotice); },
                                [&](const Notice &n) { return n.title == sent.title && n.content == sent.content; });
                            onGetNoticeListReceived(std::move(rows));
                            if (found == LostWrite::applied) {
                                m_addOpen = false;
                                emit changed();
                            }
                            return found;
                        }));
}

void ManNoticeController::onRegisterNoticeReceived(Notice notice, const CommandReply &reply)
{
    m_host.notice(QStringLiteral("공지를 등록하였습니다."));
    notice.idnotice = int(reply.result());
    m_addOpen = false;
    // An id the table already holds cannot be a second row: the server's list tells.
    if (m_model.find(notice.idnotice))
        onLoadNoticeListSelected();
    else
        m_model.insertOnTop(std::move(notice));
    emit changed();
}

void ManNoticeController::onUpdateNoticeSelect(const NoticeForm &form)
{
    const Notice *row = m_model.selectedRow();
    if (!m_editOpen || !row || !m_host.requireRight(StaffRight::manConf)
        || !passInputChecks(m_host, noticeChecks(form, formOf(*row)), focusOn(false)))
        return;
    Notice pending = noticeOf(form, m_host.signedInState().staff.get());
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
    if (const Notice *row = m_model.find(sent.idnotice)) {
        // The registrar and the time stay those of the row.
        Notice changed = *row;
        changed.showPopup = sent.showPopup;
        changed.title = sent.title;
        changed.content = sent.content;
        m_model.patchRow(std::move(changed));
    }
    m_editOpen = false;
    emit changed();
    m_host.notice(QStringLiteral("변경하였습니다."));
}

void ManNoticeController::onNoticeRemoveSelect(int idnotice)
{
    if (!m_host.requireRight(StaffRight::manConf))
        return;
    m_host.askYesNo(QStringLiteral("정말로 삭제하시겠습니까?"), {this, [this, idnotice] {
        m_host.commands().removeNotice(
            idnotice, replyTo(m_host, kNoReplyText, {this, [this](const CommandReply &) { onRemoveNoticeReceived(); }}));
    }});
}

void ManNoticeController::onRemoveNoticeReceived()
{
    m_host.notice(QStringLiteral("삭제하였습니다."));
    onLoadNoticeListSelected();
}

} // namespace tavlin
