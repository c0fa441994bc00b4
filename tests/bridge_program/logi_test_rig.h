#pragma once
// A simulated Logi (D2 or D5) on a simulated desktop with the matching port, and an order to
// hand over.

#include "sample_order.h"
#include "startup/call_port_request.h"
#include "ports/call_port_text.h"
#include "ports/port_logi_d2.h"
#include "ports/port_logi_d5.h"
#include "sim_programs/sim_logi.h"

#include <cstring>
#include <memory>
#include <string>

namespace tavlin::bridge::test {

inline const char *logiName(SimLogiKind kind)
{
    return kind == SimLogiKind::D2 ? "D2" : "D5";
}

inline std::unique_ptr<CallPortOrder> logiOrder()
{
    auto o = std::make_unique<CallPortOrder>();
    std::memset(o.get(), 0, sizeof *o);
    o->payKind = 1;
    setFieldText(o->fee, u"25000");
    setFieldText(o->did, u"0212345678");
    setFieldText(o->customerPhone, u"01098765432");
    setFieldText(o->memo1, u"조수석 탑승");
    setFieldText(o->memo2, u"영수증 요청");
    setFieldText(o->start.name, u"역삼역");
    setFieldText(o->start.address, u"서울 강남구 역삼동");
    o->start.coord1 = 37.500627;
    o->start.coord2 = 127.036377;
    setFieldText(o->destination.name, u"판교역");
    setFieldText(o->destination.address, u"경기 성남시 분당구 삼평동");
    o->destination.coord1 = 37.394761;
    o->destination.coord2 = 127.111217;
    std::memset(o->reserved, 0xA5, sizeof o->reserved);
    return o;
}

// An order as Logi shows it, complete enough to be read.
inline SimLogiOrder shownOrder()
{
    SimLogiOrder o;
    o.phoneDisplay = u"010-9876-5432";
    o.didDisplay = u"본점 (02-1234-5678)";
    o.start = u"역삼역";
    o.destination = u"판교역";
    o.payment = u"현금";
    o.fee = u"30,000";
    return o;
}

class LogiRig {
public:
    static constexpr int kLogiGoesOnMs = 1000;

    explicit LogiRig(SimLogiKind kind, SimLogiConfig config = {}, std::int32_t speed = 3)
        : m_timings(speedTimings(speed))
        , logi(desk, kind, std::move(config))
    {
        if (kind == SimLogiKind::D2)
            port = std::make_unique<CCallPortLogiD2>(desk, &m_timings);
        else
            port = std::make_unique<CCallPortLogiD5>(desk, &m_timings);
    }

    int write(CallPortOrder &order, std::int32_t regType = 2, std::int32_t hasDid = 1)
    {
        message.clear();
        const int code = port->WriteOrder(ole(), u"", kLogiSetScript, order, hasDid, message, regType);
        desk.sleep(kLogiGoesOnMs); // Logi handles what was posted to it after the bridge has ended
        return code;
    }
    int read(CallPortOrder &order)
    {
        message.clear();
        return port->ReadOrder(ole(), u"", order, message);
    }
    std::int32_t t(std::size_t entry) const { return m_timings[entry]; }
    // The accessibility library as the program holds it: loaded, or not (the accessible road).
    OleModule ole() const { return oleLoaded ? desk.loadOleAccess() : OleModule{}; }
    // Top-level windows of a class and title still on the desktop.
    int dialogs(std::u16string_view title)
    {
        int n = 0;
        for (Hwnd w : desk.topLevelWindows())
            n += desk.className(w) == u"#32770" && desk.caption(w) == title;
        return n;
    }

private:
    SpeedTimings m_timings;

public:
    SimDesktop desk;
    SimLogi logi;
    std::unique_ptr<CCallPortLogi> port;
    std::u16string message;
    bool oleLoaded = true;
};

} // namespace tavlin::bridge::test
