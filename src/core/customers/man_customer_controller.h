#pragma once

#include "core/kit/branch_picker.h"
#include "core/screen_base/callback.h"
#include "core/customers/man_customer_model.h"

#include <QObject>
#include <QString>

#include <optional>

namespace tavlin {

class ScreenHost;

// What the edit panel holds when "정보 변경" is pressed.
inline constexpr int kCustomerMemoLimit = 500;

struct CustomerEditForm
{
    QString name;
    QString email;
    QString memo;
};

// How the edit panel shows the private memo: readable, kept from a member without the call
// right, or not decryptable (then it cannot be saved over).
enum class MemoFace { shown, withheld, unreadable };

// The fields a failed check puts the focus on.
enum class CustomerField { name, memo, email, title, content };

// The customers of one branch: the picker, the search, the highlighted row and the selected
// customer the two panels act on, the row buttons with their rights, the change and the push
// message. The widget draws it and forwards presses; the panels' texts stay in the widget.
//
// The selected customer is kept as a copy: a new search refreshes it by id and keeps it when
// it is no longer listed; a change of branch clears it. The private memo is shown only to
// members with the call right, who alone may save it.
class ManCustomerController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ManCustomerController)

public:
    enum class RowAction { mileage, callHistory, payments, push, edit };

    // Opened from the board the search runs as soon as the screen is up.
    static constexpr int kFirstSearchDelayMs = 0;

    explicit ManCustomerController(ScreenHost &host, QObject *parent = nullptr);

    BranchPicker &picker() { return m_picker; }
    ManCustomerModel &model() { return m_model; }
    const ManCustomerModel &model() const { return m_model; }
    const std::optional<CustomerRow> &selected() const { return m_selected; }
    // The keyword the search field starts with.
    const QString &startKeyword() const { return m_startKeyword; }
    bool editPanelOpen() const { return m_editOpen; }
    // The push panel shows while it is open and a customer is selected.
    bool pushPanelShown() const { return m_pushOpen && m_selected.has_value(); }

    // Offers every branch of the signed-in member and selects idbranch when it is one of
    // them; the keyword becomes telno. With idbranch above 0 the search runs at once.
    void start(int idbranch, const QString &telno);
    void onLoadCustomerListSelected(const QString &keyword);

    // A click on a row: highlights it and selects it, or takes the highlight off the
    // highlighted row (the selected customer stays).
    void onRowClicked(int idcustomer);
    void onCustomerSelected(int idcustomer);
    // A row button: selects the row first, then acts.
    void onRowAction(RowAction action, int idcustomer);
    // The mileage ledger closed with balance (-1 for none).
    void onMileageReturned(int idcustomer, int balance);
    void closeEditPanel();
    void closePushPanel();

    void onUpdateCustomerSelect(const CustomerEditForm &form);
    void onSendMessageSelect(const QString &title, const QString &content);

signals:
    void changed();
    void editFilled(const tavlin::CustomerEditForm &form, tavlin::MemoFace face);
    void focusRequested(tavlin::CustomerField field);
    void mileageRequested(int idcustomer);
    void callHistoryRequested(int idbranch, int idcustomer, const QString &telno);
    void paymentsRequested(int idcustomer, int idbranch, const QString &telno);

private:
    void onBranchChanged();
    void onSearchCustomerReceived(std::vector<CustomerRow> rows);
    void fillEditPanel();
    void openEditPanel();
    void sendUpdate(int idcustomer, const CustomerEditForm &form);
    void onUpdateCustomerReceived(int idcustomer, const CustomerEditForm &form);
    // Writes row into the table and into the selected copy.
    void keep(const CustomerRow &row);
    Callback<int> focusOn();

    ScreenHost &m_host;
    BranchPicker m_picker;
    ManCustomerModel m_model;
    std::optional<CustomerRow> m_selected;
    QString m_startKeyword;
    bool m_editOpen = false;
    bool m_pushOpen = false;
};

// The alerts this screen adds to the pattern's.
QString memoUnreadableText();
QString noCustomerSelectedText();

} // namespace tavlin
