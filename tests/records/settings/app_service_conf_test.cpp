/*
 * Checks the app service settings and the message settings, from JSON text to record and back.
 * AppServiceConf is lenient with its text keys, taking numbers and booleans as their text and
 * reading null or absence as empty, but it insists on its integer keys. MessageConf is strict:
 * both of its texts must be present and not null.
 */
#include <gtest/gtest.h>

#include "records/settings/app_service_conf.h"
#include "records/settings/message_conf.h"

using namespace tavlin;

TEST(AppServiceConf, TextFormsAndWriting)
{
    // Covers the forms a text key can take: a number, a text, an empty text, null and, for
    // telno_carcare, absence. Two of the integers come as texts.
    const auto conf = json::readText(
        R"({"telno":114,"telno_taksong":"0212345678","telno_flower":"","telno_quick":null,)"
        R"("call_type_seq":"1,2,3","pay_type_seq":"2,1","show_empty_tel_item":"1",)"
        R"("app_skin_type":"2","app_icon_type":0})",
        &AppServiceConf::fromJson);
    ASSERT_TRUE(conf.ok()) << conf.error();
    EXPECT_EQ(conf->telno, "114");
    EXPECT_EQ(conf->appSkinType, 2);
    // Missing and null texts never come back as the word null.
    EXPECT_EQ(conf->telnoQuick, "");
    EXPECT_EQ(conf->telnoCarcare, "");
    // Absent and null texts are written as empty texts, so the output has more keys than the
    // input, and the integers lose their quotes.
    EXPECT_EQ(json::dump(conf->toJson()),
              R"({"telno":"114","telno_taksong":"0212345678","telno_flower":"","telno_quick":"",)"
              R"("telno_carcare":"","call_type_seq":"1,2,3","pay_type_seq":"2,1",)"
              R"("show_empty_tel_item":1,"app_skin_type":2,"app_icon_type":0})");
    // Compared exactly, including the two places where no space follows the comma. The number 114
    // has three characters and is masked whole.
    EXPECT_EQ(conf->toString(),
              "AppServiceConf, telno: ***, telno_taksong: ******5678, telno_flower: ,telno_quick: , "
              "telno_carcare: , call_type_seq: 1,2,3,pay_type_seq: 2,1, show_empty_tel_item: 1, "
              "app_skin_type: 2, app_icon_type: 0");

    // Most text keys are absent here as well, but the error names the missing integer key, since
    // those texts are optional.
    EXPECT_EQ(json::readText(R"({"telno":"1","show_empty_tel_item":1,"app_skin_type":0})",
                             &AppServiceConf::fromJson)
                  .error(),
              "AppServiceConf: key \"app_icon_type\": missing");
    // Whatever a text-form key holds is taken as its text, a boolean too.
    const auto boolean = json::readText(
        R"({"telno":true,"show_empty_tel_item":1,"app_skin_type":0,"app_icon_type":0})",
        &AppServiceConf::fromJson);
    ASSERT_TRUE(boolean.ok()) << boolean.error();
    // The boolean becomes the word true, not 1 and not an error.
    EXPECT_EQ(boolean->telno, "true");
}

TEST(MessageConf, BothTextsRequired)
{
    const auto conf = json::readText(R"({"cust_reg_push_msg":"환영합니다","cust_invite_msg":"초대"})",
                                     &MessageConf::fromJson);
    ASSERT_TRUE(conf.ok()) << conf.error();
    // The row already has the writer's key order, so it comes back unchanged.
    EXPECT_EQ(json::dump(conf->toJson()), R"({"cust_reg_push_msg":"환영합니다","cust_invite_msg":"초대"})");
    EXPECT_EQ(conf->toString(), "MessageConf, cust_reg_push_msg: 환영합니다, cust_invite_msg: 초대");
    // Null is an error here, whereas AppServiceConf would read it as an empty text.
    EXPECT_EQ(json::readText(R"({"cust_reg_push_msg":"a","cust_invite_msg":null})", &MessageConf::fromJson)
                  .error(),
              "MessageConf: key \"cust_invite_msg\": expected a text, got null");
    // A default record still writes both keys, so its output meets the reader's own requirement.
    EXPECT_EQ(json::dump(MessageConf().toJson()), R"({"cust_reg_push_msg":"","cust_invite_msg":""})");
}
