// Another desk on this PC, for the tests that need a second process: it signs a member in
// as the app does (the payment journal claimed, its holds loaded back), may then start a
// card authorisation as the payment view does (held and journaled first, then sent), and
// lives until its standard input closes or it is killed.
//
//   tavlin_desk_child <journal folder> <server root> <idstaff>
//   tavlin_desk_child <journal folder> <server root> <idstaff> <ca file> <gateway host>
//                     <card number> <order number> <amount> <iddrcall> <idpayment>
//
// It says each step on its own line: "claim taken" (or "claim elsewhere", "claim ask", "claim
// failed", and then it ends), "signed in <holds brought back>", "sent <order number>".

#include "core/home/app_config.h"
#include "core/home/data_home.h"
#include "core/net/server_transport.h"
#include "core/payment/card_payment_rules.h"
#include "core/desk/held_payments.h"
#include "records/payment/payment_method_conf.h"
#include "records/people/staff.h"

#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>
#include <QUrl>

#include <cstdio>
#include <unistd.h>

namespace {

using namespace tavlin;

void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

const char *claimText(HeldPayments::Claim claim)
{
    switch (claim) {
    case HeldPayments::Claim::taken:
        return "taken";
    case HeldPayments::Claim::openElsewhere:
        return "elsewhere";
    case HeldPayments::Claim::askTakeOver:
        return "ask";
    case HeldPayments::Claim::failed:
        break;
    }
    return "failed";
}

// As the payment view does before the card leaves: the payment held under its call, in the
// journal, then the authorisation posted.
bool authorise(const QStringList &a)
{
    const QString card = a[6];
    const QString orderNo = a[7];
    const int amount = a[8].toInt();
    HeldDetail detail;
    detail.iddrcall = a[9].toInt();
    detail.idpayment = a[10].toInt();
    const quint64 holder = DataHome::newPaymentHolder();
    HeldPayments::describe(holder, detail);
    DataHome::holdCardPayment(holder, {0, QString(), orderNo, amount});
    if (!HeldPayments::lastWriteOk())
        return false;
    PaymentMethodConf conf;
    conf.idpaymcomp = 1;
    conf.sellerNo = "demo-seller";
    CardEntry entry;
    for (int box = 0; box < 4; ++box)
        entry[CardBox(box)] = card.mid(box * 4, 4);
    entry[CardBox::expiryMonth] = QStringLiteral("12");
    entry[CardBox::expiryYear] = QStringLiteral("30");
    const auto request = CardAuthRequest::make(QStringLiteral("01012345678"), conf, entry, amount, amount / 11,
                                               QStringLiteral("00"), orderNo);
    DataHome::transport().postGateway(QUrl(DataHome::gatewayUrl(QStringLiteral("/card_auth.php"))),
                                      QByteArray::fromStdString(json::dump(request.body())),
                                      DataHome::config().gatewayAuthTimeoutMs, [](QvrResult) {});
    say(QStringLiteral("sent ") + orderNo);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 4 && a.size() != 11) {
        std::fprintf(stderr, "usage: %s <journal folder> <server root> <idstaff> [<ca file> <gateway host> "
                             "<card number> <order number> <amount> <iddrcall> <idpayment>]\n",
                     argv[0]);
        return 2;
    }
    HeldPayments::folder = a[1];
    DataHome::setPreferenceFile(QDir(a[1]).filePath(QStringLiteral("child-prefs.ini")));
    AppConfig config;
    config.serverRoot = a[2];
    if (a.size() == 11) {
        config.caFile = a[4];
        config.gatewayHost = a[5];
    }
    DataHome::setConfig(config);
    const int idstaff = a[3].toInt();

    const HeldPayments::Claim claim = HeldPayments::claim(config.serverRoot, idstaff);
    say(QStringLiteral("claim ") + QLatin1String(claimText(claim)));
    if (claim != HeldPayments::Claim::taken)
        return 3;
    Staff staff;
    staff.idstaff = idstaff;
    DataHome::setSignedInStaff(staff);
    DataHome::finishSignIn();
    say(QStringLiteral("signed in %1").arg(DataHome::pendingCardPayments.value().size()));
    if (a.size() == 11 && !authorise(a)) {
        say(QStringLiteral("journal not written"));
        return 4;
    }

    // Until the parent closes our input (or kills us).
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    return app.exec();
}
