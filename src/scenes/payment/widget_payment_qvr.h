#pragma once

#include "core/payment/qvr_payment_args.h"
#include "core/payment/qvr_payment_state.h"

#include <QFrame>
#include <QPointer>

#include <array>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace tavlin {

class ChildHost;
class ScreenHost;

// The card payment panel of one call, laid by whoever opens it (the editor tab, a dialog,
// another screen) over itself: the amount with VAT, the installments, the six card boxes,
// "결제하기", "카드번호 복사" and the customer's private memo. The panel works through a child
// host of the opener's host; its state lives with the opener's screen, so a payment
// approved at the gateway is still registered or cancelled when the panel goes. The panel
// never closes itself: the opener's close control asks it through requestClose(), and a
// registered payment reaches the opener through onResult.
class QvrPaymentView final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QvrPaymentView)

public:
    QvrPaymentView(ScreenHost &host, QvrPaymentArgs args, QvrPaymentResultFn onResult,
                   QWidget *parent = nullptr);
    ~QvrPaymentView() override;

    // The memo as last saved here; none while untouched.
    std::optional<QString> memo() const;
    // The host's close control: closeRequested() unless a payment is still in progress or
    // unresolved, which an alert explains instead.
    void requestClose();
    QvrPaymentViewState *state() const { return m_state; }
    // Where the keyboard starts when the panel opens.
    void focusFirstCardBox();

signals:
    void closeRequested();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildInstallments();
    QWidget *buildCard();
    QWidget *buildMemo();
    // The customer-direct payment (widget_payment_qvr_web.cpp).
    QWidget *buildDirectPay();
    QWidget *buildWaitingOverlay();
    void redrawWaiting();
    void redraw();
    void showCardEntry();
    // Where the keyboard goes for a box: past the last one (none), the pay button, whose
    // Enter pays; never nowhere.
    QWidget *boxOrPay(CardBox box) const;

    ChildHost *m_host;
    QPointer<QvrPaymentViewState> m_state;
    QLabel *m_amount = nullptr;
    QWidget *m_installmentBox = nullptr;
    std::vector<QPushButton *> m_installmentButtons;
    std::array<QLineEdit *, 6> m_cardBoxes{};
    QPushButton *m_pay = nullptr;
    QPushButton *m_resolve = nullptr;
    QPlainTextEdit *m_memo = nullptr;
    QWidget *m_scroll = nullptr;
    QPushButton *m_directPay = nullptr;
    QWidget *m_waitingOverlay = nullptr;
    QLabel *m_waitLine = nullptr;
    QPushButton *m_checkState = nullptr;
    QPushButton *m_leave = nullptr;
};

} // namespace tavlin
