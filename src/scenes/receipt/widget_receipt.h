#pragma once

#include "core/receipt/receipt_controller.h"
#include "core/screen_base/screen_host.h"

#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tavlin {

// The desktop behind the receipt: the save-file dialog, the system clipboard and the
// upload to the app server.
class QtReceiptDesk final : public ReceiptDesk
{
public:
    explicit QtReceiptDesk(QWidget *dialogParent) : m_dialogParent(dialogParent) {}
    QString askSavePath(const QString &title, const QString &proposedName) override;
    void putPngOnClipboard(const QByteArray &png) override;
    void upload(const QString &path, const QString &uploadName, Callback<QString> done) override;

private:
    QWidget *m_dialogParent;
};

// The receipt of one card or app payment: the payment and merchant blocks (the captured
// area, 350 units wide), then "파일로 저장", "클립보드에 복사" and the e-mail address with
// "이메일 발송". The host frames it; requests and dialogs go through the host given.
// The focus starts in the address field, where Enter sends.
class ReceiptView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReceiptView)

public:
    static constexpr int kAreaWidth = 350;
    static constexpr double kCaptureScale = 1.5;

    // desk: the desktop services; the real ones when none is given.
    ReceiptView(ScreenHost &host, PaymentResult payment, int idcustomer, QWidget *parent = nullptr,
                std::shared_ptr<ReceiptDesk> desk = {});
    ~ReceiptView() override;

    ReceiptController &controller() { return *m_controller; }
    QWidget *receiptArea() const { return m_area; }
    QLineEdit *emailField() const { return m_email; }

private:
    void buildArea();
    void redraw();
    Expected<QByteArray> capture();

    std::unique_ptr<ChildHost> m_host;
    std::shared_ptr<ReceiptDesk> m_desk;
    ReceiptController *m_controller = nullptr;
    QWidget *m_area = nullptr;
    std::vector<QLabel *> m_values;
    QLineEdit *m_email = nullptr;
    std::vector<QPushButton *> m_buttons;
};

} // namespace tavlin
