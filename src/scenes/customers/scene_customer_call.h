#pragma once

#include "app/kit/page_title_bar.h"
#include "app/screen_base/scene_common.h"
#include "core/customers/customer_call_controller.h"

#include <QPointer>

#include <memory>
#include <vector>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QVBoxLayout;

namespace tavlin {

class DriverAssignmentView;
class PhoneField;
class PaymentOverlay;
class QvrPaymentView;
class ReceiptOverlay;
class ReceiptView;
class RoundBadge;

// "/CustomerCall": one customer's calls, opened over the customer screen with its branch,
// id and phone; a page of its own (no menu bar), left with its back arrow or its X.
class CustomerCallScene final : public MyScene
{
public:
    CustomerCallScene(SceneId sceneId, const SceneArguments &arguments);
    MySceneState *createState() const override;

    const int idbranch;
    const int idcustomer;
    const QString telno;
};

// The title bar, the particulars of the selected call on a grey ground with its actions,
// and the call table; the payment view and the receipt open over the whole page. The table
// has the focus: Up/Down move, Enter or Space selects or unselects the current row; Tab from
// it walks the chosen call's particulars as they read, then the rest of the page. Enter in
// the driver search picks the first match; Enter in the outside driver's name goes to the
// phone, Enter there saves. An open payment starts in its first card box, a receipt in its
// address field; Tab stays inside the open box.
class CustomerCallSceneState final : public MySceneState
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomerCallSceneState)

public:
    CustomerCallSceneState();
    ~CustomerCallSceneState() override;

    CustomerCallController &controller();
    QTableView *table() const { return m_table; }
    QWidget *detailPanel() const { return m_detail; }
    PageTitleBar *titleBar() const { return m_titleBar; }
    RoundBadge *badge() const { return m_badge; }
    // The particulars' lines as shown.
    QStringList detailTexts() const;
    enum class Action { reApply, refund, pay, receipt };
    // The particulars' button of action; null when the selected call has none.
    QPushButton *actionButton(Action action) const;
    QLineEdit *externalName() const { return m_extName; }
    PhoneField *externalPhone() const { return m_extPhone; }
    QWidget *driverRow() const { return m_driverRow; }
    QWidget *externalRow() const { return m_externalRow; }
    QWidget *paymentOverlay() const;
    QvrPaymentView *paymentView() const;
    ReceiptView *receiptView() const;
    QWidget *receiptOverlay() const;
    // The payments a money chain holds for the operator, with the button that asks again.
    QPushButton *heldButton() const { return m_held; }

protected:
    bool hasMenuBar() const override { return false; }
    void onInitState() override;
    void build() override;
    QWidget *buildBody() override;
    bool focusNextPrevChild(bool next) override;

private:
    QWidget *buildDetail(QWidget *parent);
    QWidget *buildActions(QWidget *parent);
    void redraw();
    void followPayment();
    void followReceipt();
    void followHeld();
    void leave();
    void openBoard();

    std::unique_ptr<CustomerCallController> m_controller;
    QPointer<PageTitleBar> m_titleBar;
    QTableView *m_table = nullptr;
    QWidget *m_detail = nullptr;
    RoundBadge *m_badge = nullptr;
    QGridLayout *m_lines = nullptr;
    // The particulars' lines: each row with its text, and the button beside a paid or an
    // unpaid line.
    struct DetailLine
    {
        QWidget *row;
        QLabel *text;
    };
    std::vector<DetailLine> m_lineRows;
    QPushButton *m_pay = nullptr;
    QPushButton *m_receiptButton = nullptr;
    QPushButton *m_reApply = nullptr;
    QPushButton *m_refund = nullptr;
    QWidget *m_driverRow = nullptr;
    // The driver choice of the selected call (m_driverCall) in m_driverRow.
    QPointer<DriverAssignmentView> m_driverView;
    int m_driverCall = 0;
    QWidget *m_externalRow = nullptr;
    QLineEdit *m_extName = nullptr;
    PhoneField *m_extPhone = nullptr;
    QPushButton *m_held = nullptr;
    PaymentOverlay *m_payment = nullptr;
    ReceiptOverlay *m_receipt = nullptr;
};

} // namespace tavlin
