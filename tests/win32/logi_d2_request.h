#pragma once
// The Logi D2 write that the Wine run and the simulated desktop both perform, so that their
// logs of it can be compared.

#include "call_port_request.h"

#include <cstring>
#include <memory>
#include <string_view>

namespace tavlin::wintest {

// The app's set-position script for Logi.
inline constexpr std::u16string_view kLogiSetScript =
    u"function corvoPoiFunc(){  var pt = new naver.maps.LatLng(%f, %f); var opt = {duration: 0}; "
    u"map.panTo(pt,opt); return true; } corvoPoiFunc();";

inline std::unique_ptr<bridge::CallPortRequest> logiD2Write()
{
    using namespace bridge;
    auto r = std::make_unique<CallPortRequest>();
    std::memset(r.get(), 0, sizeof *r);
    r->mode = 0;
    r->hasDid = 1;
    r->regType = 2;
    r->speed = 3;
    setFieldText(r->setScript, kLogiSetScript);
    CallPortOrder &o = r->order;
    o.programType = static_cast<std::int32_t>(ProgramType::LogiD2);
    o.payKind = 1;
    setFieldText(o.fee, u"25000");
    setFieldText(o.did, u"0212345678");
    setFieldText(o.customerPhone, u"01098765432");
    setFieldText(o.memo1, u"조수석 탑승");
    setFieldText(o.start.name, u"역삼역");
    setFieldText(o.start.address, u"서울 강남구 역삼동");
    o.start.coord1 = 37.500627;
    o.start.coord2 = 127.036377;
    setFieldText(o.destination.name, u"판교역");
    setFieldText(o.destination.address, u"경기 성남시 분당구 삼평동");
    o.destination.coord1 = 37.394761;
    o.destination.coord2 = 127.111217;
    std::memset(o.reserved, 0xA5, sizeof o.reserved);
    return r;
}

} // namespace tavlin::wintest
