/*
 * Converts the app service settings between their stored form and the one being edited, and checks
 * the phone numbers entered. Loading hyphenates the stored numbers for display; saving and
 * checking both take them through phoneDigits, so they work on the same text. Labels and alert
 * texts are derived from the phone kind.
 */
#include "core/app_service/app_service_form.h"

#include "common/public.h"

namespace tavlin {

QString appPhoneLabel(AppPhone phone)
{
    switch (phone) {
    case AppPhone::telno:
        return QStringLiteral("대리운전");
    case AppPhone::taksong:
        return QStringLiteral("탁송");
    case AppPhone::flower:
        return QStringLiteral("꽃배달");
    case AppPhone::quick:
        return QStringLiteral("퀵서비스");
    case AppPhone::carcare:
        return QStringLiteral("카케어");
    }
    // Reached only when the value is none of the kinds above; the label is then a null text.
    return {};
}

QString appPhoneAlert(AppPhone phone)
{
    return appPhoneLabel(phone) + QStringLiteral(" 전화번호를 다시 확인하세요.");
}

bool appPhoneAccepted(AppPhone phone, const QString &digits)
{
    // Every number but telno may be left empty.
    if (digits.isEmpty())
        return phone != AppPhone::telno;
    // This is a length test alone: "114" passes and "12" does not.
    return digits.size() >= 3;
}

AppServiceForm AppServiceForm::fromConf(const AppServiceConf &conf)
{
    AppServiceForm form;
    const auto shown = [](const std::string &stored) {
        return formatPhoneNo(QString::fromStdString(stored));
    };
    form.phone(AppPhone::telno) = shown(conf.telno);
    form.phone(AppPhone::taksong) = shown(conf.telnoTaksong);
    form.phone(AppPhone::flower) = shown(conf.telnoFlower);
    form.phone(AppPhone::quick) = shown(conf.telnoQuick);
    form.phone(AppPhone::carcare) = shown(conf.telnoCarcare);
    form.callTypes = ChipOrder::fromText(conf.callTypeSeq);
    form.payTypes = ChipOrder::fromText(conf.payTypeSeq);
    // Any stored value other than 1 reads as false, and toConf writes the flag back as 1 or 0.
    form.showEmptyTelItem = conf.showEmptyTelItem == 1;
    form.appSkinType = conf.appSkinType;
    form.appIconType = conf.appIconType;
    return form;
}

QList<InputCheck> AppServiceForm::phoneChecks() const
{
    QList<InputCheck> checks;
    // Accepted phones get an entry too, so the list follows kAppPhonesByKey in length and order.
    // The phone's enum value goes along as a number to tell the entries apart.
    for (const AppPhone p : kAppPhonesByKey)
        checks.append({appPhoneAccepted(p, phoneDigits(p)), appPhoneAlert(p), int(p)});
    return checks;
}

AppServiceConf AppServiceForm::toConf() const
{
    // Starts from a default conf, not the loaded one. A field added to the settings must be copied
    // both here and in fromConf, or saving resets it to its default.
    AppServiceConf conf;
    conf.telno = phoneDigits(AppPhone::telno).toStdString();
    conf.telnoTaksong = phoneDigits(AppPhone::taksong).toStdString();
    conf.telnoFlower = phoneDigits(AppPhone::flower).toStdString();
    conf.telnoQuick = phoneDigits(AppPhone::quick).toStdString();
    conf.telnoCarcare = phoneDigits(AppPhone::carcare).toStdString();
    conf.callTypeSeq = callTypes.toText();
    conf.payTypeSeq = payTypes.toText();
    conf.showEmptyTelItem = showEmptyTelItem ? 1 : 0;
    conf.appSkinType = appSkinType;
    conf.appIconType = appIconType;
    return conf;
}

QString staleAppServiceReplyLine(int replyBranch, int selectedBranch)
{
    return QStringLiteral("수신한 지사는 %1이나, 선택한 지사는 %2임.").arg(replyBranch).arg(selectedBranch);
}

} // namespace tavlin
