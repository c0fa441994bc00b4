#pragma once

#include "core/customer_call_model.h"
#include "core/driver_assignment.h"
#include "models/model_fee_calc_data.h"

#include <QObject>
#include <QString>

namespace tavlin {

class ScreenHost;

// One customer's calls and what the operator does to one of them: assign a registered or an
// outside driver, register it again as a waiting call. The selected call is the model's
// selection: after every reload it is the new row of the same call, or none once the call
// is gone, so a stale record never offers a second assignment.
class CustomerCallController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomerCallController)

public:
    static constexpr int kCallListDelayMs = 100;
    static constexpr int kDriverListDelayMs = 300;
    static constexpr int kToBoardDelayMs = 500;

    // Which controls of the selected call are shown.
    struct Actions
    {
        bool reApply = false;
        bool refund = false;
        bool driverRow = false;
        bool externalRow = false;
        bool pay = false;
        bool receipt = false;

        bool operator==(const Actions &) const = default;
    };

    CustomerCallController(ScreenHost &host, int idbranch, int idcustomer, QString telno,
                           QObject *parent = nullptr);

    CustomerCallModel &model() { return m_model; }
    DriverAssignment &drivers() { return m_drivers; }
    const CallItem *selectedCall() const;
    const FeeCalcData &feeCalcData() const { return m_feeCalcData; }
    int idbranch() const { return m_idbranch; }
    int idcustomer() const { return m_idcustomer; }
    const QString &telno() const { return m_telno; }
    Actions actions() const;

    // The fee data from the cache or the server; the calls 100 ms and the drivers 300 ms later.
    void start();
    void onLoadCallListSelected();
    // A row's selected state set to value.
    void onCallSelected(int iddrcall, bool value);
    // A tap flips the row's selected state.
    void onRowTapped(int iddrcall);

    void onCallBechaSelected();
    // The outside driver's name and phone as typed.
    void onCallExternalBechaSelected(const QString &name, const QString &telno);
    void onReApplyCallSelected();

signals:
    // The selection, the selected call or the drivers changed: the particulars redraw.
    void changed();
    // The operator agreed to go to the call board.
    void boardRequested();

private:
    void onGetFeeCalcDataReceived(const CommandReply &reply);
    void onGetCallHistoryListReceived(std::vector<CallItem> rows);

    ScreenHost &m_host;
    const int m_idbranch;
    const int m_idcustomer;
    const QString m_telno;
    CustomerCallModel m_model;
    DriverAssignment m_drivers;
    FeeCalcData m_feeCalcData = FeeCalcData::placeholder();
};

} // namespace tavlin
