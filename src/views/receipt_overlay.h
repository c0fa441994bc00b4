#pragma once

#include "models/model_payment_result.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QVBoxLayout;
class QWidget;

namespace tavlin {

class ReceiptView;
class ScreenHost;

// The receipt laid over a screen: a shade over `over`, a box titled "영수증" with its X, and
// in a scrolling column the receipt picture above a ReceiptView made fresh for each showing.
// The X and Esc call closeRequested; the screen decides and calls hide().
class ReceiptOverlay final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReceiptOverlay)

public:
    static constexpr int kBoxWidth = 400;
    static constexpr int kBoxHeight = 665;

    ReceiptOverlay(QWidget *over, std::function<void()> closeRequested);

    void show(ScreenHost &host, const PaymentResult &payment, int idcustomer);
    void hide();
    bool isShown() const;
    QWidget *shade() const { return m_shade; }
    ReceiptView *view() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    QWidget *m_over;
    std::function<void()> m_closeRequested;
    QWidget *m_shade = nullptr;
    QWidget *m_box = nullptr;
    QVBoxLayout *m_column = nullptr;
    QPointer<ReceiptView> m_view;
};

} // namespace tavlin
