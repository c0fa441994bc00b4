#pragma once

#include <QDate>

#include "screen_base/demo_office_fixture.h"
#include "core/payment/qvr_payment_state.h"
#include "core/screen_base/screen_host.h"
#include "recording_host.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace tavlin {

// The payment view's own day: far from the wall clock, so nothing may lean on it.
inline const QDate kToday{2001, 2, 3};

class FakeClipboard final : public QvrClipboard
{
public:
    explicit FakeClipboard(QString *text) : m_text(text) {}
    QString text() const override { return *m_text; }
    void setText(const QString &text) override { *m_text = text; }

private:
    QString *m_text;
};

// A signed-in demo office and a payment state for one call of branch 11, customer 301.
class QvrPaymentFixture : public DemoOfficeFixture
{
protected:
    void SetUp() override
    {
        DemoOfficeFixture::SetUp();
        AppConfig config = DataHome::config();
        config.gatewayHost = QString::fromStdString(m_server.host());
        config.gatewayAuthTimeoutMs = 1500;
        DataHome::setConfig(config);
        signIn();
    }

    static PaymentMethodConf demoConf()
    {
        PaymentMethodConf conf;
        conf.callType = 0;
        conf.state = 1;
        conf.installmentEn = true;
        conf.idpaymcomp = 1;
        conf.sellerNo = "DEMO0001";
        conf.priceRate = 100;
        conf.paymLimit1 = 500000;
        return conf;
    }

    static QvrPaymentArgs demoArgs(int amount = 60000)
    {
        QvrPaymentArgs args;
        args.amount = amount;
        args.idbranch = 11;
        args.idcustomer = 301;
        args.conf = demoConf();
        args.phone = QStringLiteral("01055551234");
        args.memo = QString();
        return args;
    }

    // A payment host over the screen: its commands, its rights, its timers unless the test
    // gives virtual ones; the dialogs are recorded, an alert closes at once, a question
    // waits for the test's answer.
    std::unique_ptr<testing::RecordingHost> paymentHost(HostTimers *timers = nullptr)
    {
        auto host = std::make_unique<testing::RecordingHost>(timers ? *timers : m_screen->timers());
        host->forwardTo = m_screen;
        host->signedIn = m_screen->rights();
        host->clock = m_screen->now();
        host->onAlert = [](const QString &, std::function<void()> closed) {
            if (closed)
                closed();
        };
        return host;
    }

    // A state on the screen, started; the company state has arrived.
    QvrPaymentViewState *open(QvrPaymentArgs args = demoArgs(), HostTimers *timers = nullptr)
    {
        m_hosts.push_back(paymentHost(timers));
        m_host = m_hosts.back().get();
        QvrPaymentViewState::Services services;
        services.clipboard = std::make_unique<FakeClipboard>(&m_clipboard);
        services.payGuardMs = 300;
        services.orderNumber = [this] { return QStringLiteral("ORDER-%1").arg(++m_orders); };
        services.today = [] { return kToday; };
        auto *state = new QvrPaymentViewState(
            *m_host, std::move(services), std::move(args),
            [this](std::optional<PaymentResult> result, std::optional<QString> memo, int idpaymweb) {
                m_results.push_back({std::move(result), std::move(memo), idpaymweb});
            },
            m_host->life());
        state->start();
        EXPECT_TRUE(testing::waitFor([&] { return state->companyState() == 1; }));
        return state;
    }

    void enterCard(QvrPaymentViewState &state, const QString &pasted)
    {
        state.editCardBox(CardBox::cardNo1, pasted);
    }

    std::vector<standin::Request> sentTo(const std::string &target) const
    {
        std::vector<standin::Request> found;
        for (const auto &r : m_server.requests())
            if (r.target == target || r.command == target)
                found.push_back(r);
        return found;
    }

    struct Result
    {
        std::optional<PaymentResult> payment;
        std::optional<QString> memo;
        int idpaymweb = 0;
    };

    // Before the screen ends, each host ends its states.
    std::vector<std::unique_ptr<testing::RecordingHost>> m_hosts;
    testing::RecordingHost *m_host = nullptr;
    QString m_clipboard;
    int m_orders = 0;
    std::vector<Result> m_results;
};

} // namespace tavlin
