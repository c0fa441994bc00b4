#pragma once

#include <QString>

#include <functional>

#include "core/payment_cancel.h"
#include "core/server_commands.h"
#include "models/model_address.h"

namespace tavlin::call_editor {

// What the call editor sends through its host screen: the server commands it uses, the
// address at a point and the gateway cancellation. Each reply callback is called at most
// once, and not once its receiver is gone.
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
    // DRCALLREG and DRCALLMOD with the call as `drcall`, QVRPAYMGET; all with the wait dialog.
    virtual void registerDrCall(const DrCall &call, Reply reply) = 0;
    virtual void modifyDrCall(const DrCall &call, Reply reply) = 0;
    virtual void getPaymentResult(int idpaymentresult, Reply reply) = 0;
    // CALLLISTGET of one branch for one day ("yyyy-MM-dd"), every state.
    virtual void getCallList(int idbranch, const QString &day, Reply reply) = 0;
    // The gateway cancellation and QVRPAYMCNCL through the host screen.
    virtual PaymentCancelLink cancelLink() = 0;
};

// The editor's requests through a screen's command methods.
class CommandsCallViewServer final : public CallViewServer
{
public:
    using AddressAt = std::function<void(AddressType, double, double, std::function<void(Address)>)>;
    // The screen's requestToQvrServer.
    using Gateway = decltype(PaymentCancelLink::gateway);

    CommandsCallViewServer(ServerCommands &commands, AddressAt addressAt, Gateway gateway)
        : m_commands(commands), m_addressAt(std::move(addressAt)), m_gateway(std::move(gateway))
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
    void registerDrCall(const DrCall &call, Reply reply) override;
    void modifyDrCall(const DrCall &call, Reply reply) override;
    void getPaymentResult(int idpaymentresult, Reply reply) override;
    void getCallList(int idbranch, const QString &day, Reply reply) override;
    PaymentCancelLink cancelLink() override;

private:
    ServerCommands &m_commands;
    AddressAt m_addressAt;
    Gateway m_gateway;
};

} // namespace tavlin::call_editor
