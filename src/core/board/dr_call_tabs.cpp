/*
 * Keeps the open editor tabs and the index of saved calls open in them. Every way of opening a tab
 * ends in addCallView and every way of closing one in removeCallView, so these two alone write
 * m_tabs and m_openCallMap and emit tabsChanged. A save reported by an editor first removes its
 * tab, then emits what the board still has to do.
 */
#include "core/board/dr_call_tabs.h"

#include "common/public.h"
#include "core/desk/unknown_registrations.h"
#include "core/desk/held_payments.h"

#include <algorithm>

namespace tavlin {

namespace {

QString importCid(const json::JsonOut &importData)
{
    const auto it = importData.find("cid");
    if (it == importData.end() || it->is_null())
        return {};
    // A string is taken as its text, because dump() would put quotes around it; a number is
    // written out as its digits.
    return QString::fromStdString(it->is_string() ? it->get<std::string>() : it->dump());
}

} // namespace

QString DrCallTabs::title(int tabId, bool fromCallCustomer, const DrCall *call, const json::JsonOut *importData)
{
    if (!call && !importData)
        return QStringLiteral("신규") + QString::number(tabId);
    if (!call)
        return QStringLiteral("인입") + formatPhoneNo(importCid(*importData));
    const QString phone = formatPhoneNo(QString::fromStdString(call->cid));
    if (fromCallCustomer)
        return QStringLiteral("전화") + phone;
    return (call->iddrcall != 0 ? QStringLiteral("수정") : QStringLiteral("재접수")) + phone;
}

int DrCallTabs::addCallView(bool fromCallCustomer, std::shared_ptr<const DrCall> call,
                            std::optional<json::JsonOut> importData)
{
    const int id = ++m_tabCounter;
    // The title reads importData through a pointer, so it must be built before the move; items in
    // braces are evaluated left to right.
    CallTab tab{id, title(id, fromCallCustomer, call.get(), importData ? &*importData : nullptr), call,
                std::move(importData)};
    if (call && call->iddrcall > 0)
        m_openCallMap[call->iddrcall] = call;
    m_tabs.push_back(std::move(tab));
    emit tabsChanged();
    return id;
}

void DrCallTabs::removeCallView(int tabId, std::shared_ptr<const DrCall> call)
{
    const auto it = std::find_if(m_tabs.begin(), m_tabs.end(), [&](const CallTab &t) { return t.id == tabId; });
    if (it == m_tabs.end())
        return;
    // The tab's own call has to be copied out before erase invalidates `it`. A call passed in
    // wins: a tab for a new call holds none, so only the caller can supply the saved one.
    if (!call)
        call = it->call;
    m_tabs.erase(it);
    if (call && call->iddrcall > 0)
        m_openCallMap.erase(call->iddrcall);
    emit tabsChanged();
}

DrCallTabs::Close DrCallTabs::closeRequested(int tabId, quint64 keeper)
{
    // This check comes first, so refused wins when both hold. On ask the tab stays open, and
    // removeCallView is still to be called once the user agrees.
    if (HeldPayments::heldByEditor())
        return Close::refused;
    if (!UnknownRegistrations::keptBy(keeper).empty())
        return Close::ask;
    removeCallView(tabId);
    return Close::closed;
}

int DrCallTabs::onRegisterSelect()
{
    return addCallView(false, nullptr);
}

int DrCallTabs::onCallCustomerSelected(const CallCustomer &caller)
{
    auto call = std::make_shared<DrCall>();
    call->idbranch = caller.idbranch;
    call->cid = caller.telno;
    call->start = caller.startAddress();
    return addCallView(true, std::move(call));
}

void DrCallTabs::onCallRegister(int tabId, std::shared_ptr<const DrCall> call, bool autoSearch)
{
    removeCallView(tabId, std::move(call));
    if (!autoSearch)
        emit searchDue();
}

void DrCallTabs::onCallModify(int tabId, std::shared_ptr<const DrCall> call, bool autoSearch)
{
    // The id is read before the move below, which leaves call empty.
    const int iddrcall = call ? call->iddrcall : 0;
    removeCallView(tabId, std::move(call));
    emit refetchDue(iddrcall);
    if (!autoSearch)
        emit searchDue();
}

} // namespace tavlin
