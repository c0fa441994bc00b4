/*
 * Carries a branch's customer app settings between the JSON object and the record, and prints them
 * for diagnostics. Reading and writing use the same ten keys, so a key renamed in one direction
 * has to be renamed in the other, or that setting is lost on the way back.
 */
#include "records/settings/app_service_conf.h"

#include "records/diagnostic_text.h"

namespace tavlin {

Expected<AppServiceConf> AppServiceConf::fromJson(json::Element element)
{
    json::ObjectReader r(element, "AppServiceConf");
    AppServiceConf conf;
    conf.telno = r.textForm("telno");
    conf.telnoTaksong = r.textForm("telno_taksong");
    conf.telnoFlower = r.textForm("telno_flower");
    conf.telnoQuick = r.textForm("telno_quick");
    conf.telnoCarcare = r.textForm("telno_carcare");
    // Both sequences stay joined text here and are not split or checked, so their order passes
    // through as it came. A lone JSON number 3 becomes the text "3".
    conf.callTypeSeq = r.textForm("call_type_seq");
    conf.payTypeSeq = r.textForm("pay_type_seq");
    conf.showEmptyTelItem = r.integer("show_empty_tel_item");
    conf.appSkinType = r.integer("app_skin_type");
    conf.appIconType = r.integer("app_icon_type");
    return r.finish(std::move(conf));
}

json::JsonOut AppServiceConf::toJson() const
{
    json::JsonOut o;
    o["telno"] = telno;
    o["telno_taksong"] = telnoTaksong;
    o["telno_flower"] = telnoFlower;
    o["telno_quick"] = telnoQuick;
    o["telno_carcare"] = telnoCarcare;
    o["call_type_seq"] = callTypeSeq;
    o["pay_type_seq"] = payTypeSeq;
    o["show_empty_tel_item"] = showEmptyTelItem;
    o["app_skin_type"] = appSkinType;
    o["app_icon_type"] = appIconType;
    return o;
}

std::string AppServiceConf::toString() const
{
    // The five phone numbers go through diag::phone instead of being printed directly; a phone
    // field added later belongs there too.
    return diag::line("AppServiceConf, telno: ", diag::phone(telno),
                      ", telno_taksong: ", diag::phone(telnoTaksong),
                      ", telno_flower: ", diag::phone(telnoFlower),
                      ",telno_quick: ", diag::phone(telnoQuick),
                      ", telno_carcare: ", diag::phone(telnoCarcare), ", call_type_seq: ", callTypeSeq,
                      ",pay_type_seq: ", payTypeSeq, ", show_empty_tel_item: ", showEmptyTelItem,
                      ", app_skin_type: ", appSkinType, ", app_icon_type: ", appIconType);
}

} // namespace tavlin
