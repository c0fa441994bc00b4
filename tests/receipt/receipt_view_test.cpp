/*
 * Drives ReceiptView in two settings. The plain tests pair a RecordingHost, whose server replies
 * are handed over by name, with a FakeReceiptDesk, so they decide when the merchant and email data
 * arrive. The fixture tests forward the same requests to a demo office server and really upload
 * the picture, following one email from the command through upload, mail and alert to the stored
 * address. DataHome's sign-in state is static and shared by the tests, so each one sets what it
 * needs before acting.
 */
#include <gtest/gtest.h>

#include "screen_base/demo_office_fixture.h"
#include "qt_test_helpers.h"
#include "receipt_fakes.h"
#include "recording_host.h"
#include "scenes/receipt/widget_receipt.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

namespace tavlin {
namespace {

using testing::FakeReceiptDesk;
using testing::RecordingHost;

// The name here contains the item text "대리운전" of the payment block. The two cells can still be
// told apart because cellShowing compares the whole label text.
const char *kSellerReply = R"({"result":0,"data":{"seller_no":"DEMO0001","name":"타블린 대리운전",
    "bizno":"1208812345","man_name":"김대표","telno":"0215880000","address":"서울 강남구","regdate":""}})";

// The label of the receipt area showing text (a test may look a widget up by its text).
QLabel *cellShowing(ReceiptView &view, const QString &text)
{
    for (QLabel *label : view.receiptArea()->findChildren<QLabel *>())
        if (label->text() == text)
            return label;
    return nullptr;
}

// Whether the image has ink (a pixel far from white) inside the cell's rectangle.
bool inked(const QImage &image, const QRect &cell)
{
    // Widget geometry is in layout units while the image has 1.5 pixels per unit, so a cell at
    // (10, 20) of 100 x 20 becomes (15, 30) of 150 x 30. The cell must be given in receipt area
    // coordinates.
    const QRect r(cell.topLeft() * 1.5, cell.size() * 1.5);
    // Skipping two pixels at each side keeps a line drawn along the cell's edge from counting as
    // text.
    for (int y = r.top() + 2; y < r.bottom() - 2; ++y)
        for (int x = r.left() + 2; x < r.right() - 2; ++x)
            if (qGray(image.pixel(x, y)) < 128)
                return true;
    return false;
}

TEST(ReceiptViewTest, SavesARealPngOfTheReceiptAreaAt1point5PixelsPerUnit)
{
    QTemporaryDir dir;
    // The view's own part acts for the signed-in member.
    auto me = std::make_shared<Staff>();
    me->manCall = true;
    DataHome::signedInStaff = me;
    RecordingHost host;
    auto desk = std::make_shared<FakeReceiptDesk>();
    ReceiptView view(host, testing::cardPayment(), 301, nullptr, desk);
    view.resize(400, 700);
    view.show();

    // This save comes before either server answer, so before.png shows the receipt without
    // merchant data.
    desk->pathToGive = dir.filePath("before.png");
    view.controller().saveToFileSelected();
    host.server.answer("SELLERGET", kSellerReply);
    host.server.answer("EMAILGET", R"({"result":0,"message":"kim@example.com"})");
    EXPECT_EQ(view.emailField()->text(), "kim@example.com");
    desk->pathToGive = dir.filePath("after.png");
    view.controller().saveToFileSelected();
    EXPECT_EQ(host.notices, (QStringList{"완료하였습니다.", "완료하였습니다."}));

    const QImage before(dir.filePath("before.png"));
    const QImage after(dir.filePath("after.png"));
    ASSERT_FALSE(after.isNull()) << "a PNG that reads back";
    // 525 is 350 units times 1.5: the picture takes the width of the receipt area, not the 400
    // units of the view.
    EXPECT_EQ(after.width(), 525);
    EXPECT_EQ(after.height(), qRound(view.receiptArea()->height() * 1.5));
    // Equal sizes also allow one set of cell rectangles, read after the merchant reply, to be used
    // on both images below.
    EXPECT_EQ(before.size(), after.size());

    // The payment block is drawn in both, the merchant block only once the merchant came.
    QLabel *item = cellShowing(view, "대리운전");
    QLabel *merchant = cellShowing(view, "타블린 대리운전");
    // Both pointers are dereferenced below, so a missing label has to end the test here.
    ASSERT_TRUE(item && merchant);
    EXPECT_TRUE(inked(before, item->geometry()));
    EXPECT_TRUE(inked(after, item->geometry()));
    EXPECT_FALSE(inked(before, merchant->geometry()));
    EXPECT_TRUE(inked(after, merchant->geometry()));
    // Below the area (the buttons) is not in the image.
    EXPECT_LT(view.receiptArea()->height() * 1.5, view.height() * 1.5);
}

TEST(ReceiptViewTest, ButtonsWaitForASignedInStaffAndEnterSends)
{
    RecordingHost host;
    auto desk = std::make_shared<FakeReceiptDesk>();
    // Signed out before the view is built, so the buttons have to start disabled.
    DataHome::isSignedIn = false;
    ReceiptView view(host, testing::appPayment(), 0, nullptr, desk);
    QList<QPushButton *> buttons = view.findChildren<QPushButton *>();
    ASSERT_EQ(buttons.size(), 3);
    for (QPushButton *b : buttons)
        EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
    // The assignment alone has to reach the existing view; nothing else is called before the same
    // three buttons are checked again.
    DataHome::isSignedIn = true;
    for (QPushButton *b : buttons)
        EXPECT_TRUE(b->isEnabled()) << b->text().toStdString();
    view.emailField()->setText("lee@example.com");
    // Emitting the signal directly stands for the Enter key without needing focus or a visible
    // window.
    emit view.emailField()->returnPressed();
    ASSERT_EQ(desk->uploads.size(), 1u);
    EXPECT_EQ(desk->uploads[0].name, "receipt_20260102_KKO_30020954.png");
    // The flag outlives this test, so it is put back for whichever runs next.
    DataHome::isSignedIn = false;
}

// Gives each test a signed-in view whose requests reach the demo server through the recording
// host. Alerts stay in the host until a test closes them, which lets a test look at the state in
// between.
class ReceiptStandinTest : public DemoOfficeFixture
{
protected:
    // The real upload, no dialogs.
    struct UploadingDesk final : ReceiptDesk
    {
        QString askSavePath(const QString &, const QString &) override { return {}; }
        void putPngOnClipboard(const QByteArray &) override {}
        void upload(const QString &path, const QString &name, Callback<QString> done) override
        {
            uploadReceiptFile(path, name, [done](QString reply) { done(reply); });
        }
    };

    void SetUp() override
    {
        DemoOfficeFixture::SetUp();
        signIn(); // the view's commands act for the signed-in member
        // Forwarding is set before the view exists because the view starts loading without a
        // further call.
        host.forwardTo = m_screen;
        view = std::make_unique<ReceiptView>(host, testing::cardPayment(), 301, nullptr, std::make_shared<UploadingDesk>());
        // Waiting for the stored address means the load has finished before a test types its own
        // address into the same field.
        ASSERT_TRUE(testing::waitFor([&] { return view->emailField()->text() == "customer1@example.com"; }));
    }
    void TearDown() override
    {
        // The view goes first, while the screen it talks to through the host still exists.
        view.reset();
        DemoOfficeFixture::TearDown();
    }
    QString storedEmail()
    {
        // Asks the server afresh for customer 301, the id the view was built with, so the answer
        // does not depend on what the view remembers. A reply without a message counts as an empty
        // address.
        const auto reply = ask([&](auto cb) { m_screen->getCustomerEmail(301, cb); });
        return QString::fromStdString(reply.value("message", ""));
    }

    RecordingHost host;
    std::unique_ptr<ReceiptView> view;
};

TEST_F(ReceiptStandinTest, EmailUploadsTheReceiptSendsItsLinkAndStoresTheNewAddress)
{
    EXPECT_EQ(cellShowing(*view, "타블린 대리운전") != nullptr, true);
    view->emailField()->setText("new@example.com");
    view->controller().sendEmailSelected();
    ASSERT_TRUE(testing::waitFor([&] { return !host.alerts.isEmpty(); }));
    EXPECT_EQ(host.lastAlert(), "이메일을 발송하였습니다.\n5분 ~ 30분 지연되어 도착할 수 있습니다.");

    const auto uploads = m_demo.uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].name, "receipt_20260102_029_30010951.png");
    // These four bytes open the PNG signature. The hex escape ends before the P, which is not a
    // hex digit.
    EXPECT_EQ(uploads[0].content.substr(0, 4), "\x89PNG");
    const auto mails = m_demo.sentEmails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].email, "new@example.com");
    EXPECT_NE(mails[0].body.find("https://" + m_server.host() + "/tavlin/upload/receipts/receipt_20260102_029_30010951.png"),
              std::string::npos)
        << mails[0].body;

    EXPECT_EQ(storedEmail(), "customer1@example.com") << "stored only once the alert is closed";
    // Closing the alert is what starts the storing. The view's saved address is awaited first,
    // then the server is asked to confirm it.
    host.closeAlert();
    EXPECT_TRUE(testing::waitFor([&] { return view->controller().savedEmail() == "new@example.com"; }));
    EXPECT_EQ(storedEmail(), "new@example.com");
}

TEST_F(ReceiptStandinTest, AFailedUploadSendsNoEmail)
{
    for (const auto fault : {standin::Fault::status502, standin::Fault::refuse}) {
        // Without clearing, the second round's wait would be satisfied at once by the alert of the
        // first.
        host.alerts.clear();
        // Each round plans a single fault for the upload path: first an error status, then a
        // refused request. Both must end in the same alert.
        m_server.planFaults("/tavlin/upload/receipt.php", {fault});
        view->controller().sendEmailSelected();
        ASSERT_TRUE(testing::waitFor([&] { return !host.alerts.isEmpty(); }));
        EXPECT_TRUE(host.lastAlert().startsWith("영수증 파일을 메일 서버에 업로드하지 못하였습니다"))
            << host.lastAlert().toStdString();
    }
    EXPECT_TRUE(m_demo.sentEmails().empty());
    EXPECT_TRUE(m_demo.uploads().empty());
}

} // namespace
} // namespace tavlin
