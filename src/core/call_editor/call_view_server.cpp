#include "core/call_editor/call_view_server.h"

#include "core/geocoding.h"
#include "core/server_commands.h"

namespace tavlin::call_editor {

namespace {

// Replies travel on as UTF-8 bytes.
ReplyCallback asBytes(CallViewServer::Reply reply)
{
    return [reply = std::move(reply)](std::optional<QString> text) {
        if (text)
            reply(text->toUtf8());
        else
            reply(std::nullopt);
    };
}

} // namespace

void CommandsCallViewServer::getFeeCalcData(bool showProgress, int idbranch, Reply reply)
{
    m_commands.getFeeCalcData(showProgress, idbranch, asBytes(std::move(reply)));
}

void CommandsCallViewServer::getCustomerInfo(int idbranch, const QString &cid, Reply reply)
{
    m_commands.getCustomerInfo(idbranch, cid, asBytes(std::move(reply)));
}

void CommandsCallViewServer::getCallByPhoneCustomerList(int idbranch, Reply reply)
{
    m_commands.getCallByPhoneCustomerList(idbranch, asBytes(std::move(reply)));
}

void CommandsCallViewServer::getCallHistoryList(int idcustomer, Reply reply)
{
    m_commands.getCallHistoryList(idcustomer, asBytes(std::move(reply)));
}

void CommandsCallViewServer::getDrCallInfo(int iddrcall, Reply reply)
{
    m_commands.getDrCallInfo(iddrcall, asBytes(std::move(reply)));
}

void CommandsCallViewServer::updateCustomerPrivateMemo(int idcustomer, const QString &privateNote,
                                                       Reply reply)
{
    m_commands.updateCustomerPrivateMemo(idcustomer, privateNote, asBytes(std::move(reply)));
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
