#pragma once

#include "core/app_service/chip_order.h"
#include "core/kit/input_checks.h"
#include "records/settings/app_service_conf.h"

#include <QList>
#include <QString>

#include <array>

namespace tavlin {

// The five service phones of the customer app, in the record's key order, which is also
// the order the save checks them in.
enum class AppPhone { telno, taksong, flower, quick, carcare };
inline constexpr std::array<AppPhone, 5> kAppPhonesByKey = {
    AppPhone::telno, AppPhone::taksong, AppPhone::flower, AppPhone::quick, AppPhone::carcare};
// The screen lays them out differently: 퀵서비스 before 꽃배달.
inline constexpr std::array<AppPhone, 5> kAppPhonesOnScreen = {
    AppPhone::telno, AppPhone::taksong, AppPhone::quick, AppPhone::flower, AppPhone::carcare};

QString appPhoneLabel(AppPhone phone);
// The alert of a phone the save refuses.
QString appPhoneAlert(AppPhone phone);
// 대리운전 needs 3 or more characters; the others are empty or have 3 or more.
bool appPhoneAccepted(AppPhone phone, const QString &digits);

// What the customer-app settings screen shows and edits: one branch's AppServiceConf as
// field texts, two chip rows and three choices. A fresh form holds the screen's defaults.
struct AppServiceForm final
{
    std::array<QString, 5> phones; // field texts, by AppPhone
    ChipOrder callTypes = ChipOrder::of({0, 1, 2, 3});
    ChipOrder payTypes = ChipOrder::of({2, 1, 3});
    bool showEmptyTelItem = false;
    int appSkinType = 0; // a number outside 0..2 selects no choice and is kept
    int appIconType = 0;

    QString &phone(AppPhone p) { return phones[static_cast<std::size_t>(p)]; }
    const QString &phone(AppPhone p) const { return phones[static_cast<std::size_t>(p)]; }
    // A field's text as it is sent: its digits.
    QString phoneDigits(AppPhone p) const { return tavlin::phoneDigits(phone(p)); }

    // A loaded record as shown: dashed phones, the two orders read as chips, the switch on
    // exactly for 1.
    static AppServiceForm fromConf(const AppServiceConf &conf);
    // The save's phone checks, in key order; the field is the AppPhone.
    QList<InputCheck> phoneChecks() const;
    // The record a save sends.
    AppServiceConf toConf() const;
};

// The console line for a load reply of a branch no longer selected.
QString staleAppServiceReplyLine(int replyBranch, int selectedBranch);

} // namespace tavlin
