/*
 * Loads one branch's settings into an editable form and sends the edited form back as a record. A
 * branch change or the first timer starts a load, and its reply replaces the form, the loaded
 * record and the loaded branch id together. A save compares that id with the selected branch
 * before it checks the phones, freezes the form as the pending record and asks the question. The
 * update reply then compares pending with loaded to see whether the main number changed.
 */
#include "core/app_service/man_app_service_controller.h"

#include "core/home/data_home.h"
#include "core/screen_base/signed_in.h"
#include "core/screen_base/reply_road.h"
#include "core/screen_base/screen_host.h"
#include "records/people/staff.h"

#include <QDebug>

namespace tavlin {

namespace {

const QString kLoadTimer = QStringLiteral("loadConfData");

} // namespace

QString notLoadedForSaveText()
{
    return QStringLiteral("선택한 지사의 설정을 불러오지 못해 저장할 수 없습니다. 다시 불러옵니다.");
}

ManAppServiceController::ManAppServiceController(ScreenHost &host, QObject *parent)
    : QObject(parent), m_host(host)
{
    connect(&m_picker, &BranchPicker::branchChanged, this, &ManAppServiceController::loadConfData);
}

void ManAppServiceController::start(const BranchList &branches)
{
    m_picker.setBranches(branches);
    m_host.timers().start(kLoadTimer, kFirstLoadDelayMs, [this] { loadConfData(); });
}

void ManAppServiceController::loadConfData()
{
    const int idbranch = m_picker.selectedId();
    if (idbranch == 0)
        return;
    m_host.commands().getAppServiceConf(
        idbranch, replyTo(m_host, kNoReplyText, {this, [this](const CommandReply &reply) {
                              onGetAppServiceConfReceived(reply);
                          }}));
}

void ManAppServiceController::onGetAppServiceConfReceived(const CommandReply &reply)
{
    const int selected = m_picker.selectedId();
    // The reply carries the branch it answers for. If 12 is picked and then 15, a late reply for
    // 12 is dropped here, and the form and m_loadedBranch stay as they were.
    if (reply.result() != selected) {
        qDebug().noquote() << staleAppServiceReplyLine(int(reply.result()), selected);
        return;
    }
    // An unreadable record also leaves m_loadedBranch alone, so after a switch to another branch
    // the save stays blocked until a load succeeds.
    const auto conf = AppServiceConf::fromJson(reply.data());
    if (!conf) {
        logUnreadableReply(conf.error());
        m_host.notice(kNoReplyText);
        return;
    }
    // All three members are set before the signals go out, so a slot that reads them sees one and
    // the same load.
    m_form = AppServiceForm::fromConf(*conf);
    m_loadedConf = *conf;
    m_loadedBranch = selected;
    emit loaded();
    emit changed();
}

void ManAppServiceController::setShowEmptyTelItem(bool on)
{
    m_form.showEmptyTelItem = on;
    emit changed();
}

void ManAppServiceController::setAppSkinType(int value)
{
    m_form.appSkinType = value;
    emit changed();
}

void ManAppServiceController::setAppIconType(int value)
{
    m_form.appIconType = value;
    emit changed();
}

void ManAppServiceController::_updateCallType(int oldIndex, int dropPosition)
{
    if (m_form.callTypes.move(oldIndex, dropPosition))
        emit changed();
}

void ManAppServiceController::_updatePayType(int oldIndex, int dropPosition)
{
    if (m_form.payTypes.move(oldIndex, dropPosition))
        emit changed();
}

void ManAppServiceController::onSaveSelected()
{
    if (!m_host.requireRight(StaffRight::manConf))
        return;
    const BranchInfoPtr branch = m_picker.selected();
    if (!branch)
        return;
    // m_loadedBranch starts at 0, the id loadConfData takes as no branch, so a save pressed before
    // the first reply ends here too and starts a new load.
    if (m_loadedBranch != branch->idbranch) {
        m_host.alert(notLoadedForSaveText(), {this, [this] { loadConfData(); }});
        return;
    }
    if (!passInputChecks(m_host, m_form.phoneChecks(),
                         {this, [this](int field) { emit focusRequested(AppPhone(field)); }}))
        return;
    // The record is fixed before the question is asked: what is sent on yes is the form as it
    // passed the checks, for the branch id captured here, even if the selection moves on
    // meanwhile.
    m_pendingConf = m_form.toConf();
    const int idbranch = branch->idbranch;
    m_host.askYesNo(QString::fromStdString(branch->name) + QStringLiteral("의 앱서비스 설정을 변경하시겠습니까?"),
                    {this, [this, idbranch] {
                         m_host.commands().updateAppServiceConf(
                             idbranch, *m_pendingConf,
                             replyTo(m_host, kNoReplyText, {this, [this, idbranch](const CommandReply &) {
                                         onUpdateAppServiceConfReceived(idbranch);
                                     }}));
                     }});
}

// A changed telno goes into the signed-in staff's own branch data before branchTreeChanged is
// emitted, so listeners that read it there find the new number.
void ManAppServiceController::onUpdateAppServiceConfReceived(int idbranch)
{
    // The loaded number is kept, so every later save compares with it again.
    if (m_loadedConf && m_pendingConf && m_loadedConf->telno != m_pendingConf->telno) {
        if (const auto &staff = m_host.signedInState().staff.value()) {
            staff->updateBranchTelno(idbranch, m_pendingConf->telno);
            emit DataHome::events().branchTreeChanged();
        }
        m_picker.filter(QString());
    }
    m_host.notice(QStringLiteral("저장하였습니다."));
}

} // namespace tavlin
