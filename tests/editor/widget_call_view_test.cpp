#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QAbstractButton>
#include <QGuiApplication>
#include <QClipboard>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

#include "app/app_style.h"
#include "board/board_test_rows.h"
#include "app/screen_base/wait_overlay.h"
#include "core/home/app_config.h"
#include "core/home/data_home.h"
#include "core/screen_base/signed_in.h"
#include "editor/call_view_test_fixture.h"
#include "map/google_map_windows.h"
#include "qt_test_helpers.h"
#include "scenes/editor/widget_call_view.h"
#include "widget_clipping.h"

namespace tavlin {
namespace {

using namespace call_editor;
using namespace call_editor::test;

void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

void focus(QWidget *w)
{
    w->setFocus(Qt::OtherFocusReason);
    settle();
}

void key(QWidget *w, Qt::Key k, const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &release);
    settle();
}

void type(QWidget *w, const QString &text)
{
    for (const QChar c : text)
        key(w, c.isDigit() ? Qt::Key(Qt::Key_0 + c.digitValue()) : Qt::Key_unknown, QString(c));
}

// One keyword hit from the address service for every search.
const QByteArray kHit = R"({"documents":[{"address_name":"서울 강남구 역삼동 858","road_address_name":"서울 강남구 강남대로 396",)"
                        R"("place_name":"강남역 2호선","x":"127.027610","y":"37.497942"}],"meta":{"is_end":true}})";

// The panel over an editor on a recording server, shown in an active window so focus
// moves as the operator's do.
class CallViewPanelTest : public CallViewControllerTest
{
protected:
    void SetUp() override
    {
        CallViewControllerTest::SetUp();
        // The panel in the app's own look.
        qApp->setStyleSheet(appStyleSheet());
    }
    void TearDown() override
    {
        qApp->setStyleSheet(QString());
        delete m_window;
        m_ctl.reset();
        CallViewControllerTest::TearDown();
    }

    DrCallView *open(DrCall call = {})
    {
        DataHome::signedIn().putFeeCalcData(kMain, m_policy);
        m_ctl = make(std::move(call));
        AddressSearchServices services;
        services.host = QStringLiteral("addr.test");
        services.timers = &m_timers; // the typing pause on virtual time
        services.get = [this](const QString &url, const QByteArray &, AddressSearchServices::Reply reply) {
            m_searches << url;
            reply(200, kHit);
        };
        m_window = new QWidget;
        auto *layout = new QVBoxLayout(m_window);
        m_view = new DrCallView(*m_ctl, std::move(services), nullptr, m_window);
        layout->addWidget(m_view);
        QObject::connect(m_view, &DrCallView::alertRequested, [this](const QString &m) { m_alerts << m; });
        m_window->resize(560, 1400);
        m_window->show();
        QApplication::setActiveWindow(m_window);
        load(*m_ctl);
        settle();
        return m_view;
    }

    // Saved for a look when TAVLIN_SHOT_DIR names a folder.
    void shoot(const char *name)
    {
        const QString dir = qEnvironmentVariable("TAVLIN_SHOT_DIR");
        if (!dir.isEmpty())
            m_window->grab().save(QDir(dir).filePath(QLatin1String(name)));
    }

    FeeCalcData m_policy = policy(kMain);
    std::unique_ptr<DrCallViewController> m_ctl;
    QWidget *m_window = nullptr;
    DrCallView *m_view = nullptr;
    QStringList m_searches;
};

TEST_F(CallViewPanelTest, AmountFieldsExtendTypedThousandsAndFollowTheEnterRules)
{
    open();
    QLineEdit *cash = m_view->amountField(cashIndex);
    focus(cash);
    cash->selectAll();
    type(cash, QStringLiteral("25"));
    EXPECT_EQ(cash->text(), QStringLiteral("25000"));
    cash->selectAll();
    type(cash, QStringLiteral("10"));
    EXPECT_EQ(cash->text(), QStringLiteral("1000"));

    // Brought down to two characters by Backspace: not extended.
    cash->setText(QStringLiteral("250"));
    cash->end(false);
    key(cash, Qt::Key_Backspace);
    EXPECT_EQ(cash->text(), QStringLiteral("25"));

    // Enter moves on, and leaving writes the amount back formatted.
    cash->setText(QStringLiteral("12000"));
    key(cash, Qt::Key_Return);
    EXPECT_TRUE(m_view->amountField(cardIndex)->hasFocus());
    EXPECT_EQ(cash->text(), QStringLiteral("12,000"));
    EXPECT_EQ(m_ctl->payment().cash, 12000);

    // Enter in the total ends editing: the focus leaves it for no other field.
    QLineEdit *total = m_view->amountField(feeIndex);
    focus(total);
    total->setText(QStringLiteral("30000"));
    key(total, Qt::Key_Return);
    EXPECT_FALSE(total->hasFocus());
    for (int i = 0; i < kAmountCount; ++i)
        EXPECT_FALSE(m_view->amountField(i)->hasFocus()) << i;
    EXPECT_EQ(total->text(), QStringLiteral("30,000"));
    EXPECT_EQ(m_ctl->payment().fee, 30000);

    // Digits and the separator the field shows; nothing else gets in.
    type(cash, QStringLiteral("a-"));
    EXPECT_EQ(cash->text(), QStringLiteral("12,000"));
}

TEST_F(CallViewPanelTest, PhoneEnterAndLeavingLookTheCustomerUpByTheirRules)
{
    open();
    QLineEdit *phone = m_view->phoneField();
    EXPECT_EQ(m_server.count(QStringLiteral("CUSTGET")), 0);

    // Five digits: Enter looks them up; Tab does not.
    focus(phone);
    type(phone, QStringLiteral("12345"));
    key(phone, Qt::Key_Return);
    ASSERT_EQ(m_server.count(QStringLiteral("CUSTGET")), 1);
    EXPECT_EQ(customerLookup(), QStringLiteral("11 12345"));
    EXPECT_FALSE(phone->hasFocus());
    focus(phone);
    type(phone, QStringLiteral("6"));
    key(phone, Qt::Key_Tab);
    EXPECT_FALSE(phone->hasFocus());
    EXPECT_EQ(m_server.count(QStringLiteral("CUSTGET")), 1);

    // Eleven digits are looked up when the focus leaves, and shown with dashes.
    focus(phone);
    phone->selectAll();
    type(phone, QStringLiteral("01012345678"));
    key(phone, Qt::Key_Return); // the Enter rule leaves eleven digits to the focus rule
    EXPECT_EQ(phone->text(), QStringLiteral("010-1234-5678"));
    ASSERT_EQ(m_server.count(QStringLiteral("CUSTGET")), 2);
    EXPECT_EQ(customerLookup(), QStringLiteral("11 01012345678"));
    m_server.answer(QStringLiteral("CUSTGET"), ok(customerJson(5000, 0, "조용한 운행")));
    settle();
    EXPECT_TRUE(m_view->rows().history);
    EXPECT_TRUE(m_view->rows().memoToggle);
    EXPECT_TRUE(m_view->rows().privateNote);
    EXPECT_FALSE(m_view->rows().recentCallers);
    shoot("call_view_customer.png");

    // Leaving again unchanged: that customer is known, nothing is sent. Enter with the
    // shown dashes neither.
    focus(phone);
    key(phone, Qt::Key_Return);
    focus(phone);
    key(phone, Qt::Key_Tab);
    EXPECT_EQ(m_server.count(QStringLiteral("CUSTGET")), 2);

    // One digit typed drops the customer at once.
    focus(phone);
    phone->end(false);
    type(phone, QStringLiteral("9"));
    EXPECT_FALSE(m_ctl->customer());
    EXPECT_FALSE(m_view->rows().history);
    EXPECT_FALSE(m_view->rows().memoToggle);
    EXPECT_TRUE(m_view->rows().recentCallers);
}

TEST_F(CallViewPanelTest, AddressLineWithoutAPlaceAsksForASearchFirst)
{
    open();
    const DrCallView::Slot &dest = m_view->slot(destPlace);
    focus(dest.addressLine);
    type(dest.addressLine, QStringLiteral("1"));
    EXPECT_EQ(m_alerts, QStringList{QStringLiteral("먼저 검색하세요.")});
    EXPECT_TRUE(dest.addressLine->text().isEmpty());
    EXPECT_TRUE(dest.search->hasFocus());
    // The search field's focus opened the result region under the destination.
    EXPECT_TRUE(m_view->searchPanelVisible());
    EXPECT_EQ(m_view->addressSearch().searchTarget(), destPlace);
}

TEST_F(CallViewPanelTest, SearchOpensUnderItsSlotAndAChosenHitFillsThePlace)
{
    DrCall call;
    call.start = place(AddressType::start, kStartLat, 127.0, "출발 주소", "출발지");
    call.via = {place(AddressType::via, 37.001, 127.0, "경유1 주소"), place(AddressType::via, 37.002, 127.0, "경유2 주소")};
    open(call);
    EXPECT_EQ(m_ctl->viaCount(), 2);
    EXPECT_TRUE(m_view->rows().viaBlock && m_view->rows().via[1]);

    const DrCallView::Slot &via1 = m_view->slot(via1Place);
    focus(via1.search);
    EXPECT_TRUE(m_view->searchPanelVisible());
    EXPECT_FALSE(m_view->rows().via[1]) << "rows after the searched slot hide";
    EXPECT_FALSE(m_view->rows().dest);
    EXPECT_FALSE(m_view->rows().viaPlus);
    EXPECT_FALSE(m_view->rows().viaDelete);

    // One character starts no search; two do, once typing pauses.
    type(via1.search, QStringLiteral("강"));
    m_timers.advance(AddressSearch::kDebounceMs + 200);
    EXPECT_TRUE(m_searches.isEmpty());
    type(via1.search, QStringLiteral("남"));
    m_timers.advance(AddressSearch::kDebounceMs - 1);
    EXPECT_TRUE(m_searches.isEmpty()) << "typing has not paused long enough";
    m_timers.advance(1);
    settle();
    ASSERT_EQ(m_view->addressSearch().addressItems().size(), 1u);
    EXPECT_EQ(m_searches.size(), 1);

    m_view->addressSearch().onSelectPressed(0);
    settle();
    EXPECT_FALSE(m_view->searchPanelVisible());
    ASSERT_TRUE(m_ctl->place(via1Place).address);
    EXPECT_EQ(m_ctl->place(via1Place).address->addressType, AddressType::via);
    EXPECT_EQ(via1.keyword->text(), QStringLiteral("강남역 2호선"));
    EXPECT_EQ(via1.addressLine->text(), QStringLiteral("서울 강남구 역삼동 858"));
    EXPECT_TRUE(m_view->rows().via[1] && m_view->rows().dest);
    EXPECT_GT(m_ctl->distanceKm(), 10.0) << "the route runs through the chosen place";

    // "삭제" takes the second via point out of the route; "경유+" brings it back with its place.
    const double withBoth = m_ctl->distanceKm();
    for (QPushButton *b : m_view->findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("삭제"))
            b->click();
    settle();
    EXPECT_EQ(m_ctl->viaCount(), 1);
    EXPECT_FALSE(m_view->rows().via[1]);
    EXPECT_LT(m_ctl->distanceKm(), withBoth);
    for (QPushButton *b : m_view->findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("경유+"))
            b->click();
    settle();
    EXPECT_EQ(m_ctl->viaCount(), 2);
    EXPECT_EQ(m_view->slot(via2Place).addressLine->text(), QStringLiteral("경유2 주소"));
    EXPECT_DOUBLE_EQ(m_ctl->distanceKm(), withBoth);

    // Emptying a place's address line removes the place.
    focus(via1.addressLine);
    via1.addressLine->selectAll();
    key(via1.addressLine, Qt::Key_Backspace);
    EXPECT_FALSE(m_ctl->place(via1Place).address);
    EXPECT_TRUE(m_alerts.isEmpty());
}

TEST_F(CallViewPanelTest, SavedCallShowsModifyAndKeepsItsPhone)
{
    DrCall call;
    call.iddrcall = 9001;
    call.idbranch = kMain;
    call.cid = "01012345678";
    Payment p = paid(30000, 0, 30000);
    p.paidCard = 30000;
    p.idpaymentresult = 77;
    call.payment = p;
    open(call);
    ASSERT_TRUE(m_ctl->isExistingCall());
    const CallViewRows rows = m_view->rows();
    EXPECT_TRUE(rows.modify);
    EXPECT_FALSE(rows.registerButtons);
    EXPECT_FALSE(rows.callType);
    EXPECT_TRUE(rows.earlierPayment);
    EXPECT_FALSE(rows.pay) << "the card amount is the one paid";
    EXPECT_TRUE(m_view->phoneField()->isReadOnly());
    EXPECT_FALSE(m_view->phone2Field()->isReadOnly());

    // Typing into the read-only phone field changes nothing, the second phone takes it.
    focus(m_view->phoneField());
    type(m_view->phoneField(), QStringLiteral("9"));
    EXPECT_EQ(m_view->phoneField()->text(), QStringLiteral("010-1234-5678"));
    focus(m_view->phone2Field());
    type(m_view->phone2Field(), QStringLiteral("01099998888"));
    key(m_view->phone2Field(), Qt::Key_Tab);
    EXPECT_EQ(m_view->phone2Field()->text(), QStringLiteral("010-9999-8888"));
    EXPECT_EQ(m_ctl->cid2Text(), QStringLiteral("010-9999-8888"));
    shoot("call_view_saved.png");
}

// A registration whose reply was lost and which the operator leaves for later ("나중에
// 확인" or Escape in the chooser) may be on the board already: the tab says so above its
// register buttons until the look-up tells, and 접수 looks again before anything is sent.
TEST_F(CallViewPanelTest, ARegistrationLeftUnknownSaysSoInTheTabAndIsLookedUpAgain)
{
    open(appCaller());
    // The window at its lowest: the form scrolls, its top in view.
    m_window->resize(560, 480);
    settle();
    const auto *note = m_view->findChild<QLabel *>(QStringLiteral("registrationNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(note->isVisible());
    // The branch's list as the look-up reads it: a row of this desk and phone taken since,
    // going to `dest`.
    const auto listed = [this](const char *dest) {
        const DrCall &sent = *m_ctl->sentCall();
        json::JsonOut row = board_test::row(905, sent.state, sent.idstaff);
        row["regdate"] = row["updatedate"] = "2026-01-02 09:00:02";
        row["idbranch"] = sent.idbranch;
        row["telno"] = sent.cid;
        row["call_type"] = sent.callType;
        row["start"] = "";
        row["dest"] = dest;
        row["fee"] = sent.payment ? sent.payment->fee : 0;
        return ok(json::JsonOut{{"list", json::JsonOut::array({row})}});
    };
    m_ctl->onRegisterSelect(1);
    m_server.answer(QStringLiteral("CALLLISTGET"), ok(json::JsonOut{{"list", json::JsonOut::array()}}));
    m_server.answer(QStringLiteral("DRCALLREG"), std::nullopt);
    closeAlert();
    settle();
    EXPECT_TRUE(note->isVisible()) << "from the lost reply on";
    // One new row, to another place: not told apart, the operator leaves it for later.
    m_server.answer(QStringLiteral("CALLLISTGET"), listed("인천공항"));
    ASSERT_EQ(m_host.choices.size(), 1u);
    m_host.choices[0].later();
    settle();
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), registrationUnknownText());
    const QWidget *noteAndButtons = note->parentWidget();
    EXPECT_EQ(noteAndButtons->visibleRegion().boundingRect(), noteAndButtons->rect())
        << "scrolled into view with the buttons below it";
    shoot("call_view_registration_unknown.png");

    // 접수 again reads the list first; this time it tells: registered, nothing sent again.
    m_server.sent.clear();
    m_ctl->onRegisterSelect(1);
    ASSERT_EQ(m_server.count(QStringLiteral("CALLLISTGET")), 1);
    m_server.answer(QStringLiteral("CALLLISTGET"), listed(""));
    EXPECT_EQ(m_server.count(QStringLiteral("DRCALLREG")), 0);
    ASSERT_EQ(m_registered.size(), 1u);
    EXPECT_EQ(m_registered[0].second.iddrcall, 905) << "the board closes the tab";
}

TEST_F(CallViewPanelTest, PaidPanelLocksItsRowsButKeepsMemoRemarksAndSave)
{
    DrCall call = appCaller();
    open(call);
    findCustomer(5000, 0, "메모");
    settle();
    ASSERT_TRUE(m_ctl->customer());
    PaymentResult result;
    result.idpaymentresult = 9;
    result.amount = 30000;
    result.vat = 3000;
    m_ctl->onPaymentResult(result, std::nullopt, 0);
    settle();
    ASSERT_TRUE(m_ctl->isPaid());
    EXPECT_TRUE(m_view->rows().locked);
    EXPECT_FALSE(m_view->rows().pay);

    // Locked: typing reaches neither the phone nor an amount.
    const QString fee = m_view->amountField(feeIndex)->text();
    type(m_view->amountField(feeIndex), QStringLiteral("5"));
    EXPECT_EQ(m_view->amountField(feeIndex)->text(), fee);
    EXPECT_FALSE(m_view->phoneField()->isEnabledTo(m_window));
    EXPECT_FALSE(m_view->slot(startPlace).search->isEnabledTo(m_window));

    // Open: the private memo, the remarks, the notes with 결제취소 and the save buttons.
    QPlainTextEdit *memo = m_view->findChild<QPlainTextEdit *>(QStringLiteral("privateNote"));
    ASSERT_TRUE(memo);
    EXPECT_TRUE(memo->isEnabledTo(m_window));
    for (QPushButton *b : m_view->findChildren<QPushButton *>()) {
        if (b->text() == QStringLiteral("결제취소") || b->text() == QStringLiteral("대리운전 접수")) {
            EXPECT_TRUE(b->isEnabledTo(m_window) && b->isVisibleTo(m_window)) << b->text().toStdString();
        }
    }
    shoot("call_view_paid.png");
}

TEST_F(CallViewPanelTest, PaymentOverlayHeightFollowsTheInstallmentMinimumAndItsXClosesIt)
{
    m_policy.paymConf[0].idpaymcomp = 1; // payments through the card gateway
    open(appCaller());
    findCustomer(5000, 0);
    m_ctl->onPayTypeSelect(cardIndex);
    ASSERT_EQ(m_ctl->payment().card, 15000);
    DataHome::installmentMinimum = 15001;
    m_ctl->cardPaymentClicked();
    settle();
    ASSERT_TRUE(m_ctl->paymentOverlayVisible()) << m_alerts.join(u'\n').toStdString();
    EXPECT_TRUE(m_view->paymentOverlayShown());
    EXPECT_EQ(m_view->paymentBoxHeight(), 620);

    for (QWidget *shade : m_view->findChildren<QWidget *>(QStringLiteral("overlayShade")))
        if (shade->isVisible())
            shade->findChild<QToolButton *>(QStringLiteral("overlayClose"))->click();
    settle();
    EXPECT_FALSE(m_ctl->paymentOverlayVisible());
    EXPECT_FALSE(m_view->paymentOverlayShown());

    DataHome::installmentMinimum = 15000;
    m_ctl->cardPaymentClicked();
    settle();
    EXPECT_EQ(m_view->paymentBoxHeight(), 740);
}

// The history lies over the form until its X or a re-used call closes it.
TEST_F(CallViewPanelTest, HistoryOverlayListsPastCallsAndReusesOne)
{
    open(appCaller());
    findCustomer(5000, 0);
    settle();
    Call2 past;
    past.iddrcall = 2;
    past.regdate = "2026-12-01 10:00:00";
    past.fee = 20000;
    past.start = "역삼역";
    past.via1 = "강남역";
    past.dest = "시청";
    for (QPushButton *b : m_view->findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("과거이력"))
            b->click();
    m_server.answer(QStringLiteral("CALLHIST"), ok(json::JsonOut::array({past.toJson()})));
    settle();
    QWidget *overlay = nullptr;
    for (QWidget *shade : m_view->findChildren<QWidget *>(QStringLiteral("overlayShade")))
        if (shade->findChild<QLabel *>(QStringLiteral("overlayTitle"))->text() == QStringLiteral("과거 이력보기"))
            overlay = shade;
    ASSERT_TRUE(overlay && overlay->isVisible());
    EXPECT_EQ(overlay->geometry(), m_view->rect());
    QLabel *row = nullptr;
    for (QLabel *l : overlay->findChildren<QLabel *>())
        if (l->text().contains(QStringLiteral("출발: 역삼역")))
            row = l;
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->text().contains(QStringLiteral("20,000원")));
    EXPECT_TRUE(row->text().contains(QStringLiteral("경유1: 강남역")));
    EXPECT_FALSE(row->text().contains(QStringLiteral("경유2")));
    EXPECT_TRUE(row->text().contains(QStringLiteral("도착: 시청")));
    shoot("call_view_history.png");

    overlay->findChild<QToolButton *>(QStringLiteral("overlayClose"))->click();
    settle();
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_FALSE(m_ctl->callHistoryVisible());

    for (QPushButton *b : m_view->findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("과거이력"))
            b->click();
    EXPECT_EQ(m_server.count(QStringLiteral("CALLHIST")), 1) << "loaded once";
    ASSERT_TRUE(overlay->isVisible());
    for (QPushButton *b : overlay->findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("사용"))
            b->click();
    EXPECT_EQ(m_server.data(QStringLiteral("DRCALLGET"))["iddrcall"], 2);
}

TEST_F(CallViewPanelTest, PremiumSwitchIsOneForEveryPanel)
{
    open();
    QCheckBox *premium = m_view->findChild<QCheckBox *>();
    ASSERT_TRUE(premium);
    const QString before = m_view->amountField(feeIndex)->text();
    premium->click();
    EXPECT_TRUE(DataHome::premiumFeeUsing);
    EXPECT_EQ(m_view->amountField(feeIndex)->text(), QStringLiteral("18,000")) << before.toStdString();

    // Another panel shows the switch as it is when drawn.
    auto other = make(DrCall());
    DrCallView second(*other, AddressSearchServices{}, nullptr);
    EXPECT_TRUE(second.findChild<QCheckBox *>()->isChecked());
}


// Enter walks the fields of the form and never stops on a button; a saved call's read-only
// phone moves on too.
TEST_F(CallViewPanelTest, EnterMovesFieldToFieldNeverToAButton)
{
    open();
    focus(m_view->phoneField());
    key(m_view->phoneField(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), m_view->phone2Field());
    int steps = 0;
    for (; steps < 20; ++steps) {
        QWidget *now = QApplication::focusWidget();
        if (now == m_view->amountField(feeIndex))
            break;
        key(now, Qt::Key_Return);
        QWidget *next = QApplication::focusWidget();
        ASSERT_TRUE(next && m_view->isAncestorOf(next)) << "the focus stays in the editor, step " << steps;
        ASSERT_NE(next, now) << "Enter moved on, step " << steps;
        EXPECT_FALSE(qobject_cast<QAbstractButton *>(next)) << next->objectName().toStdString();
    }
    EXPECT_LT(steps, 20) << "the road reaches the fee";
}

TEST_F(CallViewPanelTest, EnterInASavedCallsReadOnlyPhoneMovesOn)
{
    DrCall call;
    call.iddrcall = 9001;
    call.idbranch = kMain;
    call.cid = "01012345678";
    open(call);
    ASSERT_TRUE(m_view->phoneField()->isReadOnly());
    focus(m_view->phoneField());
    key(m_view->phoneField(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), m_view->phone2Field());
}

// A chosen hit sends the focus on to the next slot's search (or the fee after the
// destination); closing the results sends it back to the searching slot.
TEST_F(CallViewPanelTest, ChoosingOrClosingTheResultsKeepsTheFocusOnTheRoad)
{
    open();
    const auto searchIn = [&](int place, const QString &text) {
        QLineEdit *search = m_view->slot(place).search;
        focus(search);
        search->setText(text);
        emit search->textEdited(search->text());
        m_timers.advance(AddressSearch::kDebounceMs);
        settle();
        ASSERT_FALSE(m_view->addressSearch().addressItems().empty());
    };
    searchIn(startPlace, QStringLiteral("강남"));
    m_view->addressSearch().onSelectPressed(0);
    settle();
    EXPECT_EQ(QApplication::focusWidget(), m_view->slot(destPlace).search);
    EXPECT_FALSE(m_view->searchPanelVisible()) << "the focus given does not reopen the results";

    searchIn(destPlace, QStringLiteral("서울역"));
    for (QPushButton *b : m_view->findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("검색 결과 닫기") && b->isVisible())
            b->click();
    settle();
    EXPECT_FALSE(m_view->searchPanelVisible());
    EXPECT_EQ(QApplication::focusWidget(), m_view->slot(destPlace).search);

    searchIn(destPlace, QStringLiteral("서울"));
    m_view->addressSearch().onSelectPressed(0);
    settle();
    EXPECT_EQ(QApplication::focusWidget(), m_view->amountField(feeIndex));
}

// A dialog that comes and goes (the wait of any request) takes the keyboard from the window,
// not from the field the operator is typing in: none of the fields that act on leaving (or
// on coming to them) acts, the text and caret stay, and typing goes on there.
TEST_F(CallViewPanelTest, ADialogComingAndGoingIsNoLeavingAnyField)
{
    open();
    const auto searchIn = [&](int place, const QString &text) {
        QLineEdit *search = m_view->slot(place).search;
        focus(search);
        type(search, text);
        m_timers.advance(AddressSearch::kDebounceMs);
        settle();
    };
    const struct
    {
        const char *name;
        QLineEdit *field;
        std::function<void()> before; // brings the operator to the field
        const char *typed;
        std::function<std::string()> acted; // what leaving (or coming to) the field changes
        const char *typedOn;
        const char *then;
    } fields[] = {
        {"phone", m_view->phoneField(), [] {}, "05051234567",
         [&] { return "lookups " + std::to_string(m_server.count(QStringLiteral("CUSTGET"))); },
         "8", "050512345678"},
        {"second phone", m_view->phone2Field(), [] {}, "0101234567", [] { return std::string(); },
         "8", "01012345678"},
        {"cash", m_view->amountField(cashIndex), [] {}, "1",
         [&] {
             return "cash " + std::to_string(m_ctl->payment().cash) + ", selected " +
                    m_view->amountField(cashIndex)->selectedText().toStdString();
         },
         "2", "12000"},
        // The start chosen, the keyboard goes on to the destination's search, results closed.
        {"destination search", m_view->slot(destPlace).search,
         [&] {
             searchIn(startPlace, QStringLiteral("강남"));
             m_view->addressSearch().onSelectPressed(0);
             settle();
         },
         "",
         [&] { return m_view->searchPanelVisible() ? std::string("results open") : std::string(); },
         "서울", "서울"},
    };
    for (const auto &f : fields) {
        SCOPED_TRACE(f.name);
        f.before();
        if (QApplication::focusWidget() != f.field)
            focus(f.field);
        f.field->selectAll();
        type(f.field, QString::fromUtf8(f.typed));
        const int caret = f.field->cursorPosition();
        const std::string before = f.acted();

        WaitOverlay *wait = WaitOverlay::of(m_window);
        wait->acquire();
        ASSERT_TRUE(testing::waitFor([&] { return wait->isActiveWindow(); }));
        wait->release();
        QApplication::setActiveWindow(m_window); // as the keyboard habits do
        settle();
        ASSERT_EQ(QApplication::focusWidget(), f.field);
        EXPECT_EQ(f.field->text().toStdString(), f.typed) << "as typed";
        EXPECT_EQ(f.field->cursorPosition(), caret);
        EXPECT_EQ(f.acted(), before);
        type(f.field, QString::fromUtf8(f.typedOn));
        EXPECT_EQ(f.field->text().toStdString(), f.then);
    }
}

// A phone or amount written with blanks, brackets or dots keeps its digits when pasted.
TEST_F(CallViewPanelTest, PastedFormattedNumbersKeepTheirDigits)
{
    open();
    const struct
    {
        QLineEdit *field;
        const char *pasted;
        const char *shown;
    } cases[] = {
        {m_view->phone2Field(), "010 1234 5678", "01012345678"},
        {m_view->phone2Field(), "(02)123-4567", "02123-4567"},
        {m_view->phone2Field(), "010.1234.5678", "01012345678"},
        {m_view->amountField(cashIndex), "25 000", "25000"},
    };
    for (const auto &c : cases) {
        focus(c.field);
        c.field->selectAll();
        QGuiApplication::clipboard()->setText(QString::fromUtf8(c.pasted));
        c.field->paste();
        // The field shows the kept digits its own way (a phone with dashes).
        EXPECT_EQ(QString(c.field->text()).remove(u'-'), QString(QString::fromUtf8(c.shown)).remove(u'-'))
            << c.pasted;
    }
    QGuiApplication::clipboard()->setText(QStringLiteral("전화 010"));
    m_view->phone2Field()->selectAll();
    m_view->phone2Field()->paste();
    EXPECT_EQ(QString(m_view->phone2Field()->text()).remove(u'-'), QStringLiteral("01012345678"))
        << "a text with letters is refused";
}

// The payment opens with the keyboard inside it (here, without a host screen, on its X;
// the board's test sees the first card box), and Tab stays inside it.
TEST_F(CallViewPanelTest, PaymentOverlayTakesTheKeyboardAndKeepsTab)
{
    m_policy.paymConf[0].idpaymcomp = 1;
    open(appCaller());
    findCustomer(5000, 0);
    m_ctl->onPayTypeSelect(cardIndex);
    focus(m_view->amountField(cashIndex));
    m_ctl->cardPaymentClicked();
    settle();
    ASSERT_TRUE(m_view->paymentOverlayShown());
    QWidget *first = QApplication::focusWidget();
    ASSERT_TRUE(first);
    EXPECT_NE(first, m_view->amountField(cashIndex)) << "no digits typed behind the shade";
    QWidget *shade = nullptr;
    for (QWidget *w : m_view->findChildren<QWidget *>(QStringLiteral("overlayShade")))
        if (w->isVisible() && w->isAncestorOf(first))
            shade = w;
    ASSERT_TRUE(shade);
    for (int i = 0; i < 30; ++i) {
        key(QApplication::focusWidget(), i % 3 == 2 ? Qt::Key_Backtab : Qt::Key_Tab);
        ASSERT_TRUE(shade->isAncestorOf(QApplication::focusWidget())) << "Tab " << i << " left the payment";
    }
}

// The payment box fits a narrow pane with its X in view.
TEST_F(CallViewPanelTest, PaymentBoxFitsANarrowPaneWithItsX)
{
    m_policy.paymConf[0].idpaymcomp = 1;
    open(appCaller());
    m_window->resize(380, 460);
    findCustomer(5000, 0);
    m_ctl->onPayTypeSelect(cardIndex);
    m_ctl->cardPaymentClicked();
    settle();
    ASSERT_TRUE(m_view->paymentOverlayShown());
    for (QWidget *shade : m_view->findChildren<QWidget *>(QStringLiteral("overlayShade"))) {
        if (!shade->isVisible())
            continue;
        auto *close = shade->findChild<QToolButton *>(QStringLiteral("overlayClose"));
        const QRect x(close->mapTo(m_view, QPoint(0, 0)), close->size());
        EXPECT_TRUE(m_view->rect().contains(x));
        EXPECT_TRUE(close->isVisible());
    }
    shoot("call_view_payment_narrow.png");
}

// The editor given no more than the width it asks for shows every control whole: the
// customer's row with both phones and its buttons, the fare rows with 결제 and the mileage
// note, and the payment box over them.
TEST_F(CallViewPanelTest, AtItsMinimumWidthNoControlIsCutOff)
{
    m_policy.paymConf[0].idpaymcomp = 1;
    open(appCaller());
    findCustomer(5000, 0);
    m_ctl->onPayTypeSelect(cardIndex);
    settle();
    m_window->resize(m_window->minimumSizeHint().width(), 480);
    settle();
    EXPECT_LE(m_view->width(), m_view->minimumSizeHint().width() + 1);
    const QStringList clipped = testing::clippedControls(m_view);
    EXPECT_TRUE(clipped.isEmpty()) << clipped.join(QLatin1Char('\n')).toStdString();
    shoot("call_view_minimum_width.png");
    m_ctl->cardPaymentClicked();
    settle();
    ASSERT_TRUE(m_view->paymentOverlayShown());
    const QStringList underBox = testing::clippedControls(m_view);
    EXPECT_TRUE(underBox.isEmpty()) << "with the payment box: " << underBox.join(QLatin1Char('\n')).toStdString();
}


// A slot's map fits the slot: the editor keeps its width in a narrow pane.
TEST_F(CallViewPanelTest, ASlotMapNeverWidensTheEditor)
{
    // The map draws offline, in a web engine that runs here as it does in the map tests.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    AppConfig config = DataHome::config();
    config.mapOffline = true;
    DataHome::setConfig(config);
    DrCall call;
    call.start = place(AddressType::start, kStartLat, 127.0, "출발 주소", "출발지");
    open(call);
    m_window->resize(480, 1400);
    settle();
    const int before = m_view->width();
    const DrCallView::Slot &start = m_view->slot(startPlace);
    start.mapButton->click();
    settle();
    ASSERT_TRUE(start.map);
    EXPECT_EQ(m_view->width(), before);
    EXPECT_LE(m_view->minimumSizeHint().width(), m_window->width());
    const QRect inView(start.map->mapTo(m_view, QPoint(0, 0)), start.map->size());
    EXPECT_GE(inView.left(), 0);
    EXPECT_LE(inView.right(), m_view->rect().right()) << "the map lies inside the editor's width";
    shoot("call_view_slot_map_narrow.png");
}

} // namespace
} // namespace tavlin
