#pragma once

#include "core/customers/customer_mileage_model.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <set>
#include <variant>

namespace tavlin {

class ScreenHost;

// The three amount fields of the ledger screen.
enum class MileageField { grant, deduct, balance };

// An amount field's text: "," and blanks dropped; an empty field is 0; anything but a whole
// number up to the int the server takes gives the alert to show.
std::variant<std::int64_t, QString> readMileageAmount(const QString &text, MileageField field);
// The field's hint, which its alerts name.
QString mileageFieldHint(MileageField field);

// One customer's mileage ledger: the load, the grant, the deduction and the set balance,
// each followed by a new load. The balance is what the screen closes with: -1 until a reply
// has told it. After a successful change its field is emptied, so a second press never
// repeats it; setting a balance needs a typed amount and a "네". A change whose reply is lost
// is looked up in the ledger read again, and the operator told whether it was applied.
class CustomerMileageController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomerMileageController)

public:
    static constexpr int kFirstLoadDelayMs = 100;

    CustomerMileageController(ScreenHost &host, int idcustomer, QObject *parent = nullptr);

    CustomerMileageModel &model() { return m_model; }
    int idcustomer() const { return m_idcustomer; }
    std::int64_t balance() const { return m_balance; }

    // Loads the ledger 100 ms later.
    void start();
    void onLoadMileageListSelected();
    // "지급", "차감" and "잔액 변경" with their fields' texts.
    void add(const QString &text);
    void subtract(const QString &text);
    void updateBalance(const QString &text);
    void onRowClicked(int idmileage) { m_model.toggleHighlight(idmileage); }

signals:
    void changed();
    void fieldCleared(tavlin::MileageField field);
    void focusRequested(tavlin::MileageField field);

private:
    // The amount of field, or nothing after its alert.
    std::optional<std::int64_t> amountOf(const QString &text, MileageField field, bool zeroAllowed);
    void sendChange(MileageField field, std::int64_t amount);
    void onMileageModifyReceived(MileageField field, std::int64_t balance);
    // No reply (or none readable): the ledger again, and whether the change's line is in it.
    void onMileageModifyLost(MileageField field, std::int64_t amount, const std::optional<std::set<int>> &before);
    void show(MileageLedger ledger);

    ScreenHost &m_host;
    const int m_idcustomer;
    CustomerMileageModel m_model;
    std::int64_t m_balance = -1;
    bool m_loaded = false;
};

} // namespace tavlin
