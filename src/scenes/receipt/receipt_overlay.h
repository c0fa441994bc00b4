#pragma once

#include "scenes/receipt/widget_receipt.h"

#include <QObject>
#include <QPointer>

class QVBoxLayout;

namespace tavlin {

// The receipt of one payment over a page: a shade over the whole page with the box "영수증"
// and its X, the picture above a ReceiptView, scrolling when the page is short. The X and
// Escape ask to close (closeRequested); the page decides. Follows the page's size.
class ReceiptOverlay final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReceiptOverlay)

public:
    explicit ReceiptOverlay(QWidget *page);

    // A new view of payment; the keyboard starts in its address field.
    void open(ScreenHost &host, const PaymentResult &payment, int idcustomer);
    void close();
    bool isOpen() const;
    ReceiptView *view() const { return m_view; }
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
    QPointer<ReceiptView> m_view;
    QPointer<QWidget> m_returnTo; // where the keyboard was when the receipt opened
};

} // namespace tavlin
