/*
 * Supplies fixed inputs for the Ferrol tests, with expected values that can be worked out by hand.
 * Reported repeats the cid, fee and positions of handoverCall() as an answer, so a change to one
 * needs the same change in the other. FerrolEnvironmentFixture joins a chosen library, a field key
 * and a stopped clock with an ini file in place of the registry, which lets a test predict the
 * token and read it back.
 */
#pragma once
// A call to hand over and a worker environment over a temporary registry file.

#include "bridge_client/ferrol_link.h"
#include "core/net/geocoding.h"
#include "records/json_rules.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <string>

namespace tavlin::test {

// 32 bytes; the tests encode with the same key to get the token they expect.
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
    // The dashes are there on purpose: the call text sent to the library must have them removed.
    call.did = "02-1234-5678";
    call.cid = "01098765432";
    call.memo1 = "조수석 탑승";
    call.memo2 = "영수증 요청";
    Payment payment;
    payment.payType = 1;
    payment.fee = 25000;
    // The whole fee is cash, so the card, mileage and postpaid parts come out as "0".
    payment.cash = 25000;
    call.payment = payment;
    call.start = place(AddressType::start, "역삼역", "서울 강남구 역삼동", 37.500627, 127.036377);
    call.dest = place(AddressType::destination, "판교역", "경기 성남시 분당구 삼평동", 37.394761, 127.111217);
    return call;
}

// A hand-over answer as the bridge program reports it, positions in 1/360000 degree.
struct Reported
{
    std::string cid = "01098765432";
    std::string feeSum = "25000";
    // Degrees times 360000, rounded: 37.500627 gives 13500225.72 and so 13500226.
    std::int64_t startLat = json::toWireCoordinate(37.500627);
    std::int64_t startLng = json::toWireCoordinate(127.036377);
    std::int64_t destLat = json::toWireCoordinate(37.394761);
    std::int64_t destLng = json::toWireCoordinate(127.111217);

    // cid and feeSum go in as they are, so they must not contain characters that JSON would need
    // escaped.
    std::string data() const
    {
        return "{\"cid\":\"" + cid + "\",\"feeSum\":\"" + feeSum +
               "\",\"start\":{\"latitude\":" + std::to_string(startLat) +
               ",\"longitude\":" + std::to_string(startLng) +
               "},\"dest\":{\"latitude\":" + std::to_string(destLat) +
               ",\"longitude\":" + std::to_string(destLng) + "}}";
    }
    // Wraps data() as an object, not as quoted text, in a record with result 0.
    std::u16string answer() const
    {
        return QString::fromStdString(R"({"result":0,"errMsg":"","debugData":"","data":)" + data() +
                                      "}")
            .toStdU16String();
    }
};

// The northward shift (in wire units) from a place at which the whole metres reach `meters`.
inline std::int64_t shiftFor(const Address &place, int meters)
{
    const std::int64_t lat = json::toWireCoordinate(place.latitude);
    const std::int64_t lng = json::toWireCoordinate(place.longitude);
    // One unit is about 0.3 m northward, so 20 m is reached near k = 65 and the search ends at
    // roughly 300 m. The result is the shifted latitude itself, ready to be put in startLat or
    // destLat.
    for (std::int64_t k = 0; k < 1000; ++k) {
        const double d =
            getDistance(place.latitude, place.longitude, (lat + k) / 360000.0, lng / 360000.0);
        if (static_cast<int>(std::trunc(d)) == meters)
            return lat + k;
    }
    // Marks the test as failed but still returns a usable latitude, so the caller runs on.
    ADD_FAILURE() << "no shift for " << meters << " m";
    return lat;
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
        // Captures the time by value, so the clock stays valid after this function returns and
        // gives the same time on each call.
        env.clock = [now] { return now; };
        return env;
    }
    // Each call opens the same file, which is how registryToken() sees what a worker wrote.
    UserRegistry registry() const { return UserRegistry::iniFile(m_dir.filePath(QStringLiteral("hkcu.ini"))); }
    QString registryToken() const
    {
        return registry().readString(UserRegistry::kTokenKey, UserRegistry::kTokenValue);
    }

    // Deleted together with the fixture, so no token carries over to another test.
    QTemporaryDir m_dir;
};

} // namespace tavlin::test
