#pragma once

#include "scenes/payment/widget_payment_qvr.h"

#include <QObject>
#include <QPointer>

class QVBoxLayout;

namespace tavlin {

// The payment view laid over a page: a shade over the whole page with the box "결제 진행"
// and its X, as tall as the amount's view needs and never larger than the page (the view
// scrolls then). The X asks the view, which refuses while a payment is under way;
// closeRequested says the view may go, and the page decides.
class PaymentOverlay final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PaymentOverlay)

public:
    explicit PaymentOverlay(QWidget *page);

    // A view already open stays as it is; otherwise a fresh one, the keyboard in its first
    // card box.
    void open(ScreenHost &host, const QvrPaymentArgs &args, QvrPaymentResultFn onResult);
    void close();
    bool isOpen() const { return m_view != nullptr; }
    QvrPaymentView *view() const { return m_view; }
    QWidget *shade() const { return m_shade; }

signals:
    void closeRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    QWidget *m_page;
    QWidget *m_shade = nullptr;
    QWidget *m_box = nullptr;
    QVBoxLayout *m_column = nullptr;
    QPointer<QvrPaymentView> m_view;
    QPointer<QWidget> m_returnTo; // where the keyboard was when the payment opened
    std::int64_t m_amount = 0;
};

} // namespace tavlin
