#pragma once

#include <QString>

#include <functional>

#include "core/server_commands.h"
#include "models/model_address.h"

namespace tavlin::call_editor {

// What the call editor sends through its host screen: the server commands it uses and the
// address at a point. Each reply callback is called at most once, and not once its
// receiver is gone.
class CallViewServer
{
public:
    using Reply = ReplyCallback;

    virtual ~CallViewServer() = default;

    virtual void getFeeCalcData(bool showProgress, int idbranch, Reply reply) = 0;
    // `cid` in plain text; it travels encrypted.
    virtual void getCustomerInfo(int idbranch, const QString &cid, Reply reply) = 0;
    virtual void getCallByPhoneCustomerList(int idbranch, Reply reply) = 0;
    virtual void getCallHistoryList(int idcustomer, Reply reply) = 0;
    virtual void getDrCallInfo(int iddrcall, Reply reply) = 0;
    // `privateNote` already encrypted.
    virtual void updateCustomerPrivateMemo(int idcustomer, const QString &privateNote, Reply reply) = 0;
    // Without the wait dialog; never absent (the "위도/경도" fallback).
    virtual void getAddressByPosition(AddressType type, double latitude, double longitude,
                                      std::function<void(Address)> done) = 0;
};

// The editor's requests through a screen's command methods.
class CommandsCallViewServer final : public CallViewServer
{
public:
    using AddressAt = std::function<void(AddressType, double, double, std::function<void(Address)>)>;

    CommandsCallViewServer(ServerCommands &commands, AddressAt addressAt)
        : m_commands(commands), m_addressAt(std::move(addressAt))
    {
    }

    void getFeeCalcData(bool showProgress, int idbranch, Reply reply) override;
    void getCustomerInfo(int idbranch, const QString &cid, Reply reply) override;
    void getCallByPhoneCustomerList(int idbranch, Reply reply) override;
    void getCallHistoryList(int idcustomer, Reply reply) override;
    void getDrCallInfo(int iddrcall, Reply reply) override;
    void updateCustomerPrivateMemo(int idcustomer, const QString &privateNote, Reply reply) override;
    void getAddressByPosition(AddressType type, double latitude, double longitude,
                              std::function<void(Address)> done) override;

private:
    ServerCommands &m_commands;
    AddressAt m_addressAt;
};

} // namespace tavlin::call_editor
