/*
 * Carries a branch's two customer message texts between JSON and the record under the same two
 * keys in both directions, and puts both texts into the diagnostic line.
 */
#include "records/settings/message_conf.h"

#include "records/diagnostic_text.h"

namespace tavlin {

Expected<MessageConf> MessageConf::fromJson(json::Element element)
{
    json::ObjectReader r(element, "MessageConf");
    MessageConf conf;
    conf.custRegPushMsg = r.text("cust_reg_push_msg");
    conf.custInviteMsg = r.text("cust_invite_msg");
    return r.finish(std::move(conf));
}

json::JsonOut MessageConf::toJson() const
{
    json::JsonOut o;
    o["cust_reg_push_msg"] = custRegPushMsg;
    o["cust_invite_msg"] = custInviteMsg;
    return o;
}

std::string MessageConf::toString() const
{
    return diag::line("MessageConf, cust_reg_push_msg: ", custRegPushMsg,
                      ", cust_invite_msg: ", custInviteMsg);
}

} // namespace tavlin
