#include "core/call_editor/call_view_server.h"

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
    if (m_addressAt)
        m_addressAt(type, latitude, longitude, std::move(done));
    else
        done(addressFromCoord2Address(type, latitude, longitude, 0, {}));
}

} // namespace tavlin::call_editor
