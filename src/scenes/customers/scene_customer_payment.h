#pragma once

#include "app/screen_base/scene_common.h"
#include "core/customers/customer_payment_controller.h"
#include "scenes/receipt/receipt_overlay.h"

#include <QPointer>

#include <memory>

class QGridLayout;
class QLabel;
class QPushButton;
class QTableView;
class QToolButton;
class QVBoxLayout;

namespace tavlin {

class CustomerPaymentModel;
class RoundBadge;

// "/CustomerPayment": one customer's card and app payments, titled "고객 카드/페이 결제 관리",
// on a page of its own (no menu bar), left with its back arrow or its X.
class CustomerPaymentScene final : public MyScene
{
public:
    CustomerPaymentScene(SceneId sceneId, const SceneArguments &arguments);
    MySceneState *createState() const override;

    const int idcustomer;
    const int idpaymentresult; // preselected; 0 for none
};

// The list has the focus: Up/Down move, Enter or Space selects or unselects the current
// row. The receipt overlay keeps the keyboard in its address field.
class CustomerPaymentSceneState final : public MySceneState
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomerPaymentSceneState)

public:
    CustomerPaymentSceneState();
    ~CustomerPaymentSceneState() override;

    CustomerPaymentController &controller();
    CustomerPaymentModel &model() { return *m_model; }
    ReceiptView *receiptView() const { return m_receipt ? m_receipt->view() : nullptr; }
    QWidget *detailPanel() const { return m_detail; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QPushButton *receiptButton() const { return m_receiptButton; }
    QWidget *receiptOverlay() const { return m_receipt ? m_receipt->shade() : nullptr; }

protected:
    bool hasMenuBar() const override { return false; }
    void onInitState() override;
    void build() override;
    QWidget *buildBody() override;
    bool focusNextPrevChild(bool next) override;

private:
    QWidget *buildTopBar(QWidget *parent);
    QWidget *buildDetail(QWidget *parent);
    void buildReceiptOverlay(QWidget *parent);
    void redraw();
    void followReceipt();
    void leave();

    std::unique_ptr<CustomerPaymentController> m_controller;
    CustomerPaymentModel *m_model = nullptr;
    QTableView *m_table = nullptr;
    QWidget *m_detail = nullptr;
    RoundBadge *m_badge = nullptr;
    QGridLayout *m_lines = nullptr;
    std::vector<QLabel *> m_values;
    QLabel *m_cancelDateLabel = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_receiptButton = nullptr;
    ReceiptOverlay *m_receipt = nullptr;
};

} // namespace tavlin
