#pragma once
// A call to hand over and a worker environment over a temporary registry file.

#include "bridge_client/ferrol_link.h"

#include <QTemporaryDir>

namespace tavlin::test {

inline const QByteArray kFieldKey("0123456789abcdef0123456789ABCDEF");

inline Address place(AddressType type, const char *keyword, const char *desc, double lat, double lng)
{
    Address a;
    a.addressType = type;
    a.keyword = keyword;
    a.desc = desc;
    a.latitude = lat;
    a.longitude = lng;
    return a;
}

// A cash call from 역삼역 to 판교역, the places the simulated Logi knows.
inline DrCall handoverCall()
{
    DrCall call;
    call.iddrcall = 501;
    call.branchName = "본점";
    call.did = "02-1234-5678";
    call.cid = "01098765432";
    call.memo1 = "조수석 탑승";
    call.memo2 = "영수증 요청";
    Payment payment;
    payment.payType = 1;
    payment.fee = 25000;
    payment.cash = 25000;
    call.payment = payment;
    call.start = place(AddressType::start, "역삼역", "서울 강남구 역삼동", 37.500627, 127.036377);
    call.dest = place(AddressType::destination, "판교역", "경기 성남시 분당구 삼평동", 37.394761, 127.111217);
    return call;
}

class FerrolEnvironmentFixture
{
protected:
    FerrolEnvironment environment(const QString &libraryPath, QTime now = QTime(12, 34, 5, 7)) const
    {
        FerrolEnvironment env;
        env.libraryPath = libraryPath;
        env.fieldKey = kFieldKey;
        env.registry = registry();
        env.clock = [now] { return now; };
        return env;
    }
    UserRegistry registry() const { return UserRegistry::iniFile(m_dir.filePath(QStringLiteral("hkcu.ini"))); }
    QString registryToken() const
    {
        return registry().readString(UserRegistry::kTokenKey, UserRegistry::kTokenValue);
    }

    QTemporaryDir m_dir;
};

} // namespace tavlin::test
