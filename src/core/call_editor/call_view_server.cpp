/*
 * Passes the call editor's requests on to the screen's ServerCommands, moving the reply callback
 * along with them. Two methods do more: the address lookup and the cancellation link each have a
 * stand-by answer for when no function was given to the constructor. The commands object is held
 * by reference, so it has to outlive this one.
 */
#include "core/call_editor/call_view_server.h"

#include <QDebug>

#include "core/geocoding.h"
#include "core/server_commands.h"

namespace tavlin::call_editor {

void CommandsCallViewServer::getFeeCalcData(bool showProgress, int idbranch, Reply reply)
{
    m_commands.getFeeCalcData(showProgress, idbranch, std::move(reply));
}

void CommandsCallViewServer::getCustomerInfo(int idbranch, const QString &cid, Reply reply)
{
    m_commands.getCustomerInfo(idbranch, cid, std::move(reply));
}

void CommandsCallViewServer::getCallByPhoneCustomerList(int idbranch, Reply reply)
{
    m_commands.getCallByPhoneCustomerList(idbranch, std::move(reply));
}

void CommandsCallViewServer::getCallHistoryList(int idcustomer, Reply reply)
{
    m_commands.getCallHistoryList(idcustomer, std::move(reply));
}

void CommandsCallViewServer::getDrCallInfo(int iddrcall, Reply reply)
{
    m_commands.getDrCallInfo(iddrcall, std::move(reply));
}

void CommandsCallViewServer::updateCustomerPrivateMemo(int idcustomer, const QString &privateNote,
                                                       Reply reply)
{
    m_commands.updateCustomerPrivateMemo(idcustomer, privateNote, std::move(reply));
}

void CommandsCallViewServer::getAddressByPosition(AddressType type, double latitude, double longitude,
                                                  std::function<void(Address)> done)
{
    // Without a lookup function the answer is built here and done runs before this method returns,
    // so a caller must be ready for an immediate answer.
    if (m_addressAt)
        m_addressAt(type, latitude, longitude, std::move(done));
    else
        done(addressFromCoord2Address(type, latitude, longitude, 0, {}));
}

void CommandsCallViewServer::registerDrCall(const DrCall &call, Reply reply)
{
    m_commands.registerDrCall(call, std::move(reply));
}

void CommandsCallViewServer::modifyDrCall(const DrCall &call, Reply reply)
{
    m_commands.modifyDrCall(call, std::move(reply));
}

void CommandsCallViewServer::getPaymentResult(int idpaymentresult, Reply reply)
{
    m_commands.getPaymentResult(idpaymentresult, std::move(reply));
}

void CommandsCallViewServer::getCallList(int idbranch, const QString &day, Reply reply)
{
    // The day is passed twice, as both ends of the range, which narrows the list to that single
    // day.
    m_commands.getCallList(QString::number(idbranch), day, day, QStringLiteral("0,1,2,3,4,5,6,7,8,9,10"),
                           std::move(reply));
}

PaymentCancelLink CommandsCallViewServer::cancelLink()
{
    // Works on a copy, so m_gateway stays filled and a later call can build another link.
    Gateway gateway = m_gateway;
    if (!gateway) {
        // Answers at once with result -1, so whoever waits for done is not left hanging.
        gateway = [](const QString &path, const json::JsonOut &, Callback<QvrResult> done) {
            qWarning().noquote() << "no gateway link for" << path;
            done(QvrResult{-1, QStringLiteral("미정의 오류")});
        };
    }
    // The second function holds this object's pointer: the link must not be used after the object
    // is gone.
    return {std::move(gateway), [this](int idpaymentresult, ReplyCallback done) {
                m_commands.registerQvrCardCancelPayment(idpaymentresult, std::move(done));
            }};
}

} // namespace tavlin::call_editor
