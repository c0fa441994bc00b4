#pragma once

#include "core/board/dr_call_list_money.h"
#include "scenes/payment/payment_overlay.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QLabel;
class QPushButton;
class QWidget;

namespace tavlin {

class DrCallListSceneState;
class ReceiptOverlay;

// A strip of the list column: as high as its chips' rows, one to three; given `yields` (the
// list), up to four, or more while the list stays `keeps` high; its chips wrapping and, past
// that, scrolling inside; `empty` shows while there are none.
QWidget *makeChipStrip(QWidget *parent, const QString &emptyText, QWidget **chipBox, QLabel **empty,
                       QWidget *yields = nullptr, int keeps = 0);

// The board's money on screen: the strip of card payments not yet applied to a call (and of
// payments a chain left for the operator), the row buttons 취소, 환불, 결제 and 영수증, and
// the payment and receipt overlays over the whole board.
class DrCallListPayments final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DrCallListPayments)

public:
    explicit DrCallListPayments(DrCallListSceneState &board);

    DrCallListMoney &money() { return m_money; }
    // The strip under the app-caller strip, growing past four rows into `list` while that keeps
    // `listKeeps` of its height.
    QWidget *buildStrip(QWidget *parent, QWidget *list, int listKeeps);
    // The overlays over `body` (the board's whole page).
    void buildOverlays(QWidget *body);

    QWidget *paymentOverlay() const { return m_payment ? m_payment->shade() : nullptr; }
    QvrPaymentView *paymentView() const { return m_payment ? m_payment->view() : nullptr; }
    ReceiptOverlay *receiptOverlay() const { return m_receipt; }
    const QList<QPointer<QPushButton>> &chips() const { return m_chips; }

private:
    void bindDetailActions();
    void redrawStrip();
    void followOverlays();

    DrCallListSceneState &m_board;
    DrCallListMoney m_money;
    QPointer<QWidget> m_chipBox;
    QPointer<QLabel> m_empty;
    QList<QPointer<QPushButton>> m_chips;
    PaymentOverlay *m_payment = nullptr;
    ReceiptOverlay *m_receipt = nullptr;
};

} // namespace tavlin
