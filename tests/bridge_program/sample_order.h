#pragma once
// One order that every port test hands over, and the position scripts the app gives each
// target program.

#include "startup/call_port_request.h"

#include <cstring>
#include <memory>
#include <string_view>

namespace tavlin::bridge::test {

inline constexpr std::u16string_view kIconGetScript = u"function corvoPoiFunc(){  return GetCenter(); } corvoPoiFunc();";
inline constexpr std::u16string_view kIconSetScript =
    u"function corvoPoiFunc(){ var pt = new Tmapv2.LatLng(%f, %f); external.%s(pt); return true; } corvoPoiFunc();";
inline constexpr std::u16string_view kCmanerGetScript =
    u"function corvoPoiFunc(){  return marker.getPosition().toString(); } corvoPoiFunc();";
inline constexpr std::u16string_view kLogiSetScript =
    u"function corvoPoiFunc(){  var pt = new naver.maps.LatLng(%f, %f); var opt = {duration: 0}; "
    u"map.panTo(pt,opt); return true; } corvoPoiFunc();";

// A cash order from 역삼역 to 서울역 with both memos, the library's reserved bytes filled.
inline std::unique_ptr<CallPortOrder> sampleOrder(ProgramType program)
{
    auto o = std::make_unique<CallPortOrder>();
    std::memset(o.get(), 0, sizeof *o);
    o->programType = static_cast<std::int32_t>(program);
    o->payKind = 1;
    setFieldText(o->didLabel, u"본점");
    setFieldText(o->did, u"0212345678");
    setFieldText(o->customerPhone, u"01012345678");
    setFieldText(o->fee, u"25000");
    setFieldText(o->start.name, u"역삼역");
    setFieldText(o->start.address, u"서울 강남구 역삼동");
    o->start.coord1 = 37.501100;
    o->start.coord2 = 127.037000;
    setFieldText(o->destination.name, u"서울역");
    setFieldText(o->destination.address, u"서울 중구 봉래동2가");
    o->destination.coord1 = 37.555000;
    o->destination.coord2 = 126.970900;
    setFieldText(o->memo1, u"조용히 와주세요");
    setFieldText(o->memo2, u"법인 결제");
    std::memset(o->reserved, 0xA5, sizeof o->reserved);
    return o;
}

// The order of the golden write logs: the sample order with a second phone and one via.
inline std::unique_ptr<CallPortOrder> goldenOrder(ProgramType program)
{
    auto o = sampleOrder(program);
    setFieldText(o->secondPhone, u"01055556666");
    setFieldText(o->via1.name, u"잠실역");
    setFieldText(o->via1.address, u"서울 송파구 잠실동");
    o->via1.coord1 = 37.513300;
    o->via1.coord2 = 127.100100;
    return o;
}

} // namespace tavlin::bridge::test
