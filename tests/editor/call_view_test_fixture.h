#pragma once

// The call editor's test fixture on a recording server and a virtual clock, with a small
// demo office: two branches that take calls, their fee policy, a customer.

#include <QObject>
#include <QStringList>

#include <cmath>
#include <memory>
#include <numbers>

#include "call_view_test_support.h"
#include "core/editor/call_view_controller.h"
#include "core/home/app_config.h"
#include "core/home/data_home.h"
#include "core/screen_base/signed_in.h"
#include "records/people/staff.h"
#include "test_branch.h"

namespace tavlin::call_editor::test {

constexpr int kMain = 11;
constexpr int kGangnam = 12;

using tavlin::testing::branch;

// Base 15000 up to 5 km, 1000 per further km, premium 3000; mileage 1000 to 20000 in
// steps of 100; card payments up to 500,000.
inline FeeCalcData policy(int idbranch)
{
    FeeConf fee;
    fee.baseFee = 15000;
    fee.baseFeeDistance = 5.0;
    fee.surchargeFee = 1000;
    fee.suchargeDistance = 1.0;
    fee.feePremium = 3000;
    PaymentMethodConf pay;
    pay.state = 1;
    pay.paymLimit1 = 500000;
    FeeCalcData d({fee}, {pay});
    d.idbranch = idbranch;
    d.useMin = 1000;
    d.useMax = 20000;
    d.useUnit = 100;
    return d;
}

// The policy as the server writes it: its switches as 1 or 0.
inline json::JsonOut policyJson(int idbranch)
{
    json::JsonOut data = policy(idbranch).toJson();
    for (const char *list : {"fee_conf", "paym_conf"}) {
        for (auto &rule : data[list]) {
            for (auto &[key, value] : rule.items()) {
                if (value.is_boolean())
                    value = value.get<bool>() ? 1 : 0;
            }
        }
    }
    return data;
}

inline json::JsonOut ok(json::JsonOut data)
{
    return json::JsonOut{{"result", 0}, {"message", ""}, {"data", std::move(data)}};
}

// A reply object as the server's bytes, or no reply.
inline ReplyBytes replyBytes(const std::optional<json::JsonOut> &reply)
{
    return reply ? ReplyBytes(QByteArray::fromStdString(json::dump(*reply))) : ReplyBytes();
}

inline json::JsonOut refused(const char *message)
{
    return json::JsonOut{{"result", -1}, {"message", message}};
}

inline json::JsonOut customerJson(int mileage, int reserved, const char *note = "")
{
    const std::string enc = *note ? std::string("ENC(") + note + ")" : std::string();
    return json::JsonOut{{"idcustomer", 41}, {"telno", "01012345678"}, {"mileage", mileage},
                         {"reserved", reserved}, {"private_note", enc}, {"email", ""}};
}

inline Address place(AddressType type, double lat, double lng, const char *addr1, const char *keyword = "")
{
    Address a;
    a.addressType = type;
    a.latitude = lat;
    a.longitude = lng;
    a.addr1 = addr1;
    a.keyword = keyword;
    return a;
}

// 12.7 km due north of the start.
constexpr double kStartLat = 37.0;
const double kNorth127 = kStartLat + 12.7 / 6378.137 * 180.0 / std::numbers::pi;

inline Payment paid(int fee, int cash, int card, int mileage = 0)
{
    Payment p;
    p.idpayment = 501;
    p.payType = 0;
    p.fee = fee;
    p.cash = cash;
    p.card = card;
    p.mileage = mileage;
    p.updatePaymentType();
    return p;
}

class CallViewControllerTest : public ::testing::Test
{
protected:
    // The field key and a signed-in member, as the commands need them to send.
    void SetUp() override
    {
        resetShared();
        AppConfig config;
        config.fieldKey = QByteArray("0123456789abcdef0123456789abcdef");
        DataHome::setConfig(config);
        auto me = std::make_shared<Staff>();
        me->idstaff = 3;
        DataHome::signedInStaff = me;
    }
    void TearDown() override { resetShared(); }
    static void resetShared() { DataHome::reset(); }

    // A lookup of the address at a point, kept until the test answers it.
    struct Lookup
    {
        AddressType type;
        double latitude;
        double longitude;
        qint64 at; // virtual ms
        std::function<void(Address)> done;
    };

    BranchList branches() const
    {
        return {branch(1, "본사", "0200000000", 0), branch(kMain, "본점", "0211112222"),
                branch(5, "서울그룹", "0255556666", 2), branch(kGangnam, "강남지점", "0233334444")};
    }

    std::unique_ptr<DrCallViewController> make(DrCall call, std::optional<QByteArray> importData = {})
    {
        DrCallViewController::Services services;
        services.host = &m_host;
        services.addressAt = [this](AddressType type, double lat, double lng, std::function<void(Address)> done) {
            m_lookups.push_back({type, lat, lng, m_timers.now(), std::move(done)});
        };
        services.decode = [](std::string_view text) -> Expected<std::string> {
            std::string s(text);
            if (s.rfind("ENC(", 0) == 0 && s.back() == ')')
                return s.substr(4, s.size() - 5);
            return s;
        };
        services.encode = [this](const QString &plain) {
            return m_encodeFails ? QString() : QStringLiteral("ENC(") + plain + u')';
        };
        auto ctl = std::make_unique<DrCallViewController>(std::move(services), branches(), std::move(call),
                                                          std::move(importData), 7);
        m_host.onNotice = [this](const QString &m) { m_notices << m; };
        splitAlerts(m_host, m_alerts, m_awaited);
        m_host.onQuestion = [this](const QString &m, std::function<void(bool)> answer) {
            m_questions.push_back({m, std::move(answer)});
        };
        QObject::connect(ctl.get(), &DrCallViewController::copyRequested,
                         [this](const QString &m) { m_copied << m; });
        QObject::connect(ctl.get(), &DrCallViewController::callRegistered,
                         [this](int tab, const DrCall &sent) { m_registered.push_back({tab, sent}); });
        QObject::connect(ctl.get(), &DrCallViewController::callModified,
                         [this](int tab, const DrCall &sent) { m_modified.push_back({tab, sent}); });
        return ctl;
    }

    // Starts the editor and answers every fee-data request with the branch's policy at once.
    void load(DrCallViewController &ctl)
    {
        ctl.start();
        m_timers.advance(DrCallViewController::kStartDelayMs);
        answerFeeData();
    }
    void answerFeeData()
    {
        for (size_t i = 0; i < m_server.sent.size(); ++i) {
            auto &s = m_server.sent[i];
            if (s.command == QLatin1String("FEECALDAT") && !s.answered) {
                const int idbranch = json::JsonOut::parse(s.body.toStdString())["data"]["idbranch"].get<int>();
                m_server.answer(s, ok(policyJson(idbranch)));
            }
        }
    }
    // The latest customer lookup as "idbranch phone", the phone decrypted.
    QString customerLookup()
    {
        const json::JsonOut data = m_server.data(QStringLiteral("CUSTGET"));
        const auto phone = DataHome::decode(QString::fromStdString(data.value("cid", std::string())));
        return QStringLiteral("%1 %2").arg(data.value("idbranch", 0)).arg(phone ? phone.value() : QStringLiteral("?"));
    }
    void cache(int idbranch) { DataHome::signedIn().putFeeCalcData(idbranch, policy(idbranch)); }

    // A customer lookup sent and answered.
    void findCustomer(int mileage, int reserved, const char *note = "")
    {
        m_timers.advance(DrCallViewController::kLookupDelayMs);
        m_server.answer(QStringLiteral("CUSTGET"), ok(customerJson(mileage, reserved, note)));
    }

    static DrCall appCaller()
    {
        DrCall call;
        call.cid = "01012345678";
        return call;
    }

    // Answers the oldest open question; false when none is open.
    bool answerQuestion(bool yes)
    {
        if (m_questions.empty())
            return false;
        auto q = m_questions.front();
        m_questions.erase(m_questions.begin());
        q.second(yes);
        return true;
    }
    // Closes the oldest open awaited alert and returns its text ("" when none is open).
    QString closeAlert()
    {
        if (m_awaited.empty())
            return {};
        auto a = m_awaited.front();
        m_awaited.erase(m_awaited.begin());
        a.second();
        return a.first;
    }

    RecordingHost m_host;
    VirtualTimers &m_timers = m_host.virtualTimers;
    RecordingServer &m_server = m_host.server;
    std::vector<Lookup> m_lookups;
    std::vector<std::pair<QString, std::function<void(bool)>>> m_questions;
    std::vector<std::pair<QString, std::function<void()>>> m_awaited;
    std::vector<std::pair<int, DrCall>> m_registered;
    std::vector<std::pair<int, DrCall>> m_modified;
    QStringList m_alerts;
    QStringList m_notices;
    QStringList m_copied;
    bool m_encodeFails = false;
};

} // namespace tavlin::call_editor::test
