/*
 * Takes the receipt controller through its lookups, saving, copying and mailing, with a recording
 * host for the server and alerts and a fake desk for the save dialog, clipboard and uploads. Each
 * request stays open until the test answers it, so the tests fix the order of the steps: merchant
 * before stored address, upload before mail, closed alert before address update. Mailing captures
 * the receipt, uploads it from a temporary file and sends a link to it. The failure tests check
 * that a broken step stops the ones after it.
 */
#include <gtest/gtest.h>

#include "core/home/app_config.h"
#include "core/home/data_home.h"
#include "core/receipt/receipt_controller.h"
#include "receipt_fakes.h"
#include "recording_host.h"

#include <QFile>
#include <QTemporaryDir>

namespace tavlin {
namespace {

using testing::FakeReceiptDesk;
using testing::RecordingHost;

// The line break inside the raw string falls between two JSON members, where whitespace is
// allowed, so the reply still parses.
const char *kSellerReply = R"({"result":0,"data":{"seller_no":"DEMO0001","name":"타블린 대리운전",
    "bizno":"1208812345","man_name":"김대표","telno":"0215880000","address":"서울 강남구","regdate":""}})";

class ReceiptControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The root carries a path, "/tavlin", so that the mail test can show the download link
        // keeping only the host.
        AppConfig config;
        config.serverRoot = QStringLiteral("api.example.com/tavlin");
        DataHome::setConfig(config);
        // The lambda reads captureFails at every call, so a test can make the capture fail halfway
        // through by setting the flag.
        controller.setCapture([this]() -> Expected<QByteArray> {
            if (captureFails)
                return Expected<QByteArray>::failure("no area");
            return QByteArray("\x89PNG-bytes");
        });
        controller.setIdcustomer(301);
    }

    // The merchant and the stored address have come.
    void started(const char *emailReply = R"({"result":0,"message":"  kim@example.com "})")
    {
        // The order is fixed: EMAILGET is sent only once SELLERGET has been answered, so answering
        // it first would find no request.
        controller.start();
        host.server.answer("SELLERGET", kSellerReply);
        host.server.answer("EMAILGET", emailReply);
    }

    // Sends to address and lets the upload answer.
    void sendTo(const QString &address, const QString &uploadReply)
    {
        controller.setEmailText(address);
        controller.sendEmailSelected();
        // A failed ASSERT leaves only this helper, not the calling test, but it does keep back()
        // from being used on an empty list.
        ASSERT_FALSE(desk.uploads.empty());
        // The upload's answer is what triggers the mail, so EMAILSEND can be answered once this
        // returns with a successful reply.
        desk.uploads.back().done(uploadReply);
    }

    // The controller comes last because it holds on to the host and the desk and its capture
    // lambda reads captureFails; members are destroyed in reverse order, so it goes first.
    RecordingHost host;
    FakeReceiptDesk desk;
    bool captureFails = false;
    ReceiptController controller{host, desk, testing::cardPayment()};
};

TEST_F(ReceiptControllerTest, StartReadsTheMerchantThenTheCustomersAddress)
{
    QStringList loaded;
    QObject::connect(&controller, &ReceiptController::emailLoaded, [&](const QString &e) { loaded << e; });
    controller.start();
    const auto &seller = host.server.last("SELLERGET");
    EXPECT_EQ(seller.body, R"({"data":{"seller_no":"DEMO0001"}})");
    // The merchant is read quietly; the address lookup that follows does show progress.
    EXPECT_FALSE(seller.showProgress);
    EXPECT_EQ(host.server.count("EMAILGET"), 0) << "the address waits for the merchant";
    host.server.answer("SELLERGET", kSellerReply);
    EXPECT_EQ(controller.seller().name, "타블린 대리운전");
    EXPECT_EQ(host.server.last("EMAILGET").body, R"({"data":{"idcustomer":301}})");
    EXPECT_TRUE(host.server.last("EMAILGET").showProgress);
    host.server.answer("EMAILGET", R"({"result":0,"message":"  kim@example.com "})");
    // The reply pads the address with spaces; both the stored value and the signal carry it
    // trimmed.
    EXPECT_EQ(controller.savedEmail(), "kim@example.com");
    EXPECT_EQ(loaded, QStringList{"kim@example.com"});
    EXPECT_TRUE(host.alerts.isEmpty());
}

TEST_F(ReceiptControllerTest, FailedLookupsAlertAndAMerchantFailureSendsNoAddressLookup)
{
    struct Case
    {
        const char *command;
        ReplyBytes reply;
        QString alert;
    };
    // Each lookup fails in two ways: std::nullopt is a missing reply and gives a fixed text, while
    // a negative result adds the server's message in brackets.
    const Case cases[] = {
        {"SELLERGET", std::nullopt, "통신문제로 가맹점 정보를 조회할 수 없습니다."},
        {"SELLERGET", QByteArray(R"({"result":-1,"message":"없음"})"), "가맹점 정보를 조회할 수 없습니다.(없음)"},
        {"EMAILGET", std::nullopt, "통신문제로 이메일 정보를 조회할 수 없습니다."},
        {"EMAILGET", QByteArray(R"({"result":-3,"message":"고객 없음"})"), "이메일 정보를 조회할 수 없습니다.(고객 없음)"},
    };
    for (const Case &c : cases) {
        RecordingHost h;
        FakeReceiptDesk d;
        ReceiptController r(h, d, testing::cardPayment());
        r.setIdcustomer(301);
        r.start();
        // The address lookup exists only after a good merchant reply, so the EMAILGET cases must
        // pass that step first.
        if (QString(c.command) == "EMAILGET")
            h.server.answer("SELLERGET", kSellerReply);
        h.server.answer(c.command, c.reply);
        EXPECT_EQ(h.alerts, QStringList{c.alert});
        if (QString(c.command) == "SELLERGET") {
            EXPECT_EQ(h.server.count("EMAILGET"), 0);
            EXPECT_EQ(r.seller().name, "") << "the placeholder stays";
        }
        EXPECT_EQ(r.savedEmail(), "");
    }
}

TEST_F(ReceiptControllerTest, NoCustomerMeansNoAddressLookupAndNoAddressUpdate)
{
    // Id 0 means no customer. The mail itself still goes out; only the two requests that need a
    // customer id are left out.
    controller.setIdcustomer(0);
    controller.start();
    host.server.answer("SELLERGET", kSellerReply);
    EXPECT_EQ(host.server.count("EMAILGET"), 0);
    sendTo("new@example.com", R"({"result":0,"message":"/upload/receipts/r.png"})");
    host.server.answer("EMAILSEND", R"({"result":0})");
    host.closeAlert();
    EXPECT_EQ(host.server.count("EMAILSET"), 0);
}

TEST_F(ReceiptControllerTest, SavingAsksForAPathAndWritesTheCapture)
{
    QTemporaryDir dir;
    // Cancelled: nothing written, nothing said.
    controller.saveToFileSelected();
    // The proposed name is built from the approval number, here 30010951. The desk's empty
    // pathToGive makes this first call a cancelled dialog.
    EXPECT_EQ(desk.dialogs, QStringList{"저장할 위치와 이름을 선택하세요:|receipt_30010951.png"});
    EXPECT_TRUE(host.notices.isEmpty());

    desk.pathToGive = dir.filePath("mine.png");
    controller.saveToFileSelected();
    QFile written(desk.pathToGive);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("\x89PNG-bytes"));
    EXPECT_EQ(host.notices, QStringList{"완료하였습니다."});

    // A folder that does not exist, then a capture that fails.
    desk.pathToGive = dir.filePath("no/such/dir/r.png");
    controller.saveToFileSelected();
    captureFails = true;
    desk.pathToGive = dir.filePath("again.png");
    controller.saveToFileSelected();
    // Both failures add the same notice, but only the failed capture also raises an alert with its
    // reason; the unwritable path gives the notice alone.
    EXPECT_EQ(host.notices, (QStringList{"완료하였습니다.", "실패하였습니다.", "실패하였습니다."}));
    EXPECT_EQ(host.alerts, QStringList{"이미지 캡처 실패: no area"});
    EXPECT_FALSE(QFile::exists(desk.pathToGive));
    EXPECT_EQ(host.progressHeld, 0);
}

TEST_F(ReceiptControllerTest, CopyPutsThePngOnTheClipboard)
{
    controller.copyToClipboardSelected();
    EXPECT_EQ(desk.clipboard, QList<QByteArray>{QByteArray("\x89PNG-bytes")});
    EXPECT_EQ(host.notices, QStringList{"복사하였습니다. 원하는 곳에 붙여넣기하세요."});
    // A failed capture must leave the clipboard as it was and must not announce a copy, so both
    // counts stay at 1.
    captureFails = true;
    controller.copyToClipboardSelected();
    EXPECT_EQ(desk.clipboard.size(), 1);
    EXPECT_EQ(host.notices.size(), 1);
}

TEST_F(ReceiptControllerTest, EmailUploadsThenSendsTheHttpsLinkAndStoresAChangedAddress)
{
    started();
    controller.setEmailText(" lee@example.com ");
    controller.sendEmailSelected();
    ASSERT_EQ(desk.uploads.size(), 1u);
    const auto &up = desk.uploads[0];
    // The date is not the payment's own, which is 20261215. After it come the issuer code 029 and
    // the approval number.
    EXPECT_EQ(up.name, "receipt_20260102_029_30010951.png");
    EXPECT_EQ(up.bytes, QByteArray("\x89PNG-bytes"));
    EXPECT_EQ(host.progressHeld, 1) << "the wait overlay stays up during the upload";
    // The path is copied so it can still be checked after the upload has been answered.
    const QString tempPath = up.path;
    EXPECT_TRUE(QFile::exists(tempPath));
    // The result arrives as the string "0" here and as a number in the other tests; both count as
    // success.
    desk.uploads[0].done(R"({"result":"0","message":"/upload/receipts/receipt_20260102_029_30010951.png"})");
    EXPECT_FALSE(QFile::exists(tempPath)) << "the temporary file goes after the upload";

    const auto &mail = host.server.last("EMAILSEND");
    // The link joins https, the host of the server root without "/tavlin", and the path from the
    // upload reply. In this raw string \r\n are JSON escapes, not real line breaks.
    EXPECT_EQ(mail.body.toStdString(),
              R"({"data":{"email":"lee@example.com","subject":"대리운전 결제 영수증 첨부","body":"안녕하세요. 타블린 대리운전 입니다.\r\n\r\n아래의 링크에서 영수증을 다운로드 하시기 바랍니다.\r\n\r\nhttps://api.example.com/upload/receipts/receipt_20260102_029_30010951.png\r\n\r\n이용에 감사드립니다."}})");
    host.server.answer("EMAILSEND", R"({"result":0})");
    EXPECT_EQ(host.lastAlert(), "이메일을 발송하였습니다.\n5분 ~ 30분 지연되어 도착할 수 있습니다.");
    EXPECT_EQ(host.server.count("EMAILSET"), 0) << "only once the alert is closed";
    host.closeAlert();
    const auto &set = host.server.last("EMAILSET");
    EXPECT_EQ(set.body, R"({"data":{"idcustomer":301,"email":"lee@example.com"}})");
    EXPECT_FALSE(set.showProgress);
    // A failed update keeps the old address, so the next sending tries again.
    host.server.answer("EMAILSET", R"({"result":-1,"message":"x"})");
    EXPECT_EQ(controller.savedEmail(), "kim@example.com");
    EXPECT_EQ(host.alerts.size(), 1) << "an update failure is only logged";

    // The stored address is still the old one, so the same new address counts as changed again and
    // a second EMAILSET follows. Only its successful answer replaces savedEmail.
    sendTo("lee@example.com", R"({"result":0,"message":"/upload/receipts/x.png"})");
    host.server.answer("EMAILSEND", R"({"result":0})");
    host.closeAlert();
    EXPECT_EQ(host.server.count("EMAILSET"), 2);
    host.server.answer("EMAILSET", R"({"result":0})");
    EXPECT_EQ(controller.savedEmail(), "lee@example.com");
    EXPECT_EQ(host.progressHeld, 0);
}

TEST_F(ReceiptControllerTest, SendingToTheStoredAddressStoresNothing)
{
    started();
    // The leading space must be trimmed before the comparison, or the stored address would look
    // changed and be written again.
    sendTo(" kim@example.com", R"({"result":0,"message":"/upload/receipts/r.png"})");
    host.server.answer("EMAILSEND", R"({"result":0})");
    host.closeAlert();
    EXPECT_EQ(host.server.count("EMAILSET"), 0);
}

TEST_F(ReceiptControllerTest, EmailFailuresStopTheRoad)
{
    struct Case
    {
        QString address;
        QString uploadReply; // "-" = no upload expected
        ReplyBytes sendReply;
        QString alert;
    };
    // An empty reply and one that is not JSON give the same plain text, while a parsed refusal
    // adds its code, as in "(-2)". The first two rows fail the address check, so nothing is
    // uploaded.
    const Case cases[] = {
        {"not-an-address", "-", {}, "이메일 주소를 확인해 주세요."},
        {"", "-", {}, "이메일 주소를 확인해 주세요."},
        {"a@example.com", "", {}, "영수증 파일을 메일 서버에 업로드하지 못하였습니다."},
        {"a@example.com", R"({"result":-2,"message":"파일 없음"})", {}, "영수증 파일을 메일 서버에 업로드하지 못하였습니다(-2)."},
        {"a@example.com", "<html>oops</html>", {}, "영수증 파일을 메일 서버에 업로드하지 못하였습니다."},
        {"a@example.com", R"({"result":0,"message":"/r.png"})", std::nullopt, "통신문제로 이메일을 발송할 수 없습니다."},
        {"a@example.com", R"({"result":0,"message":"/r.png"})", QByteArray(R"({"result":-1,"message":"주소 오류"})"),
         "통신문제로 이메일을 발송할 수 없습니다.(주소 오류)"},
    };
    for (const Case &c : cases) {
        RecordingHost h;
        // Fresh objects for every case keep alerts and counts from adding up. The controller is
        // never started, so sending does not depend on the lookups.
        FakeReceiptDesk d;
        ReceiptController r(h, d, testing::cardPayment());
        r.setIdcustomer(301);
        r.setCapture([]() -> Expected<QByteArray> { return QByteArray("png"); });
        r.setEmailText(c.address);
        r.sendEmailSelected();
        SCOPED_TRACE(c.alert.toStdString() + " " + c.uploadReply.toStdString());
        if (c.uploadReply == "-") {
            EXPECT_TRUE(d.uploads.empty());
        } else {
            ASSERT_EQ(d.uploads.size(), 1u);
            d.uploads[0].done(c.uploadReply);
        }
        const bool mailSent = h.server.count("EMAILSEND") == 1;
        // The mail goes out exactly when the upload reply reports result 0; each other reply ends
        // the sending there.
        EXPECT_EQ(mailSent, c.uploadReply.startsWith(R"({"result":0)"));
        if (mailSent)
            h.server.answer("EMAILSEND", c.sendReply);
        EXPECT_EQ(h.alerts, QStringList{c.alert});
        EXPECT_EQ(h.server.count("EMAILSET"), 0);
        // Whichever step failed, the wait overlay must have been released as often as it was
        // taken.
        EXPECT_EQ(h.progressHeld, 0);
    }
}

} // namespace
} // namespace tavlin
