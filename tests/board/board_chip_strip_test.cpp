// The board's strip of what the desk left for the operator, through the app's own window
// beside an open editor, where the list is at its narrowest: every call whose registration
// is unknown (six of them) shows its "접수 확인" chip in the strip's visible part, naming its
// caller (both places, short, for a call without a phone), and so does every card payment not
// yet applied, without a scroll.

#include "common/public.h"
#include "core/desk/held_payments.h"
#include "core/desk/unknown_registrations.h"
#include "core/home/data_home.h"
#include "home/desk_fixture.h"
#include "left_registration.h"
#include "scenes/editor/widget_call_view.h"

#include <QHeaderView>
#include <QScrollArea>
#include <QTableView>

#include <gtest/gtest.h>

namespace tavlin {
namespace {

using testing::waitFor;

class BoardChipStripTest : public DeskFixture, public ::testing::WithParamInterface<QSize>
{
protected:
    QList<QPushButton *> unknownChips() const
    {
        return board()->findChildren<QPushButton *>(QStringLiteral("drCallListUnknownChip"));
    }
    // A new call's editor beside the list.
    void openNewCall()
    {
        auto *newCall = board()->findChild<QPushButton *>(QStringLiteral("drCallListNewCall"));
        ASSERT_NE(newCall, nullptr);
        ASSERT_TRUE(waitFor([&] { return newCall->isEnabled(); }));
        newCall->click();
        ASSERT_TRUE(waitFor([&] {
            const auto views = board()->findChildren<DrCallView *>();
            return std::any_of(views.begin(), views.end(), [](const DrCallView *v) { return v->isVisible(); });
        })) << "the editor is open";
    }
    // Whole inside the strip's viewport, and that viewport inside the window.
    bool inSight(const QPushButton *chip) const
    {
        const auto *scroll = qobject_cast<const QScrollArea *>(chip->parentWidget()->parentWidget()->parentWidget());
        if (!scroll || !chip->isVisible())
            return false;
        const QWidget *viewport = scroll->viewport();
        const QRect inViewport(chip->mapTo(viewport, QPoint(0, 0)), chip->size());
        const QRect viewportInWindow(viewport->mapTo(m_app.get(), QPoint(0, 0)), viewport->size());
        return viewport->rect().contains(inViewport) && m_app->rect().contains(viewportInWindow);
    }
};

TEST_P(BoardChipStripTest, EveryUnknownRegistrationsChipIsInSight)
{
    startAndSignIn();
    m_app->resize(GetParam());
    chooseFromMenu(QStringLiteral("접수"));
    ASSERT_TRUE(waitFor([&] { return board() != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(openNewCall());
    ASSERT_TRUE(waitFor([&] { return !board()->payments().money().unusedCardPayments().empty(); }))
        << "the unapplied payments' chips are there too";

    // A card-paid one's approval held for the operator, and six callers' calls left unknown:
    // each chip names its caller whole, and none of them, nor any payment's chip, is pushed out
    // of sight.
    const quint64 holder = DataHome::newPaymentHolder();
    HeldPayments::describe(holder, HeldDetail::of(0, 0, held_step::payCard));
    DataHome::holdCardPayment(holder, {1002, QStringLiteral("30001001"), {}, 16500});
    HeldPayments::orphan(holder);
    const char *const phones[] = {"01055551001", "01077772002", "01012345678",
                                  "01098765432", "01033334444", "01066667777"};
    for (const char *cid : phones) {
        UnknownRegistration left = testing::leftRegistration(11, 101);
        left.sent.cid = cid;
        UnknownRegistrations::keep(left);
    }
    ASSERT_TRUE(waitFor([&] {
        return unknownChips().size() == 6
               && board()->findChildren<QPushButton *>(QStringLiteral("drCallListHeldChip")).size() == 1;
    }));
    const auto allChips = [&] {
        return unknownChips() + board()->findChildren<QPushButton *>(QStringLiteral("drCallListHeldChip"))
               + board()->findChildren<QPushButton *>(QStringLiteral("drCallListPaymentChip"));
    };
    EXPECT_TRUE(waitFor([&] {
        const auto chips = allChips();
        return std::all_of(chips.begin(), chips.end(), [&](const QPushButton *c) { return inSight(c); });
    }));
    for (const QPushButton *chip : allChips())
        EXPECT_TRUE(inSight(chip)) << chip->text().toStdString();
    QStringList named;
    for (const QPushButton *chip : unknownChips())
        named << chip->text();
    for (const char *cid : phones)
        EXPECT_TRUE(named.contains(QStringLiteral("접수 확인 ") + formatPhoneNo(QString::fromLatin1(cid))))
            << cid << " in " << named.join(u',').toStdString();
}

// Two calls of one caller left unknown, to two places: their chips read apart, each whole in
// sight, though a phone alone would name both alike.
TEST_P(BoardChipStripTest, TheChipsOfOneCallersCallsReadApart)
{
    startAndSignIn();
    m_app->resize(GetParam());
    chooseFromMenu(QStringLiteral("접수"));
    ASSERT_TRUE(waitFor([&] { return board() != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(openNewCall());
    for (const char *dest : {"서울역", "부산역"}) {
        UnknownRegistration left = testing::leftRegistration(11, 101);
        left.sent.dest->desc = dest;
        UnknownRegistrations::keep(left);
    }
    ASSERT_TRUE(waitFor([&] { return unknownChips().size() == 2; }));
    const auto chips = unknownChips();
    EXPECT_NE(chips[0]->text().toStdString(), chips[1]->text().toStdString());
    EXPECT_TRUE(waitFor([&] { return inSight(chips[0]) && inSight(chips[1]); }));
}

// A call without a phone, its places long addresses, left unknown: its chip names both places,
// each cut short, in sight; the whole name stays on the tooltip.
TEST_P(BoardChipStripTest, ANoPhoneChipNamesBothPlaces)
{
    startAndSignIn();
    m_app->resize(GetParam());
    chooseFromMenu(QStringLiteral("접수"));
    ASSERT_TRUE(waitFor([&] { return board() != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(openNewCall());
    UnknownRegistration left = testing::leftRegistration(11, 101);
    left.sent.cid.clear();
    left.sent.start->desc = "서울 강남구 역삼동 823";
    left.sent.dest->desc = "서울 중구 봉래동2가 122";
    UnknownRegistrations::keep(left);
    ASSERT_TRUE(waitFor([&] { return unknownChips().size() == 1; }));
    QPushButton *chip = unknownChips().front();
    EXPECT_EQ(chip->toolTip().toStdString(), "접수 확인 서울 강남구 역삼동 823 → 서울 중구 봉래동2가 122");
    const QStringList places = chip->text().mid(QStringLiteral("접수 확인 ").size()).split(QStringLiteral(" → "));
    ASSERT_EQ(places.size(), 2) << chip->text().toStdString();
    // Each place shows at least its first letters.
    const QString start = QString(places[0]).remove(u'…');
    const QString dest = QString(places[1]).remove(u'…');
    EXPECT_TRUE(!start.isEmpty() && QStringLiteral("역삼동").startsWith(start)) << chip->text().toStdString();
    EXPECT_TRUE(!dest.isEmpty() && QStringLiteral("봉래동2가").startsWith(dest)) << chip->text().toStdString();
    EXPECT_TRUE(waitFor([&] { return inSight(chip); }));
}

// The chips were drawn while the list had the window's width; the editor opening narrows it:
// the strip grows with the rows they wrap onto, none left on a row out of sight.
TEST_P(BoardChipStripTest, TheChipsStayInSightWhenTheEditorNarrowsTheList)
{
    startAndSignIn();
    m_app->resize(GetParam());
    chooseFromMenu(QStringLiteral("접수"));
    ASSERT_TRUE(waitFor([&] { return board() != nullptr; }));
    ASSERT_TRUE(waitFor([&] { return board()->payments().money().unusedCardPayments().size() >= 4; }))
        << "the unapplied payments' chips, more than one row of them beside an editor";
    const auto chips = [&] { return board()->findChildren<QPushButton *>(QStringLiteral("drCallListPaymentChip")); };
    ASSERT_TRUE(waitFor([&] { return chips().size() >= 4; }));
    ASSERT_NO_FATAL_FAILURE(openNewCall());
    EXPECT_TRUE(waitFor([&] {
        const auto all = chips();
        return std::all_of(all.begin(), all.end(), [&](const QPushButton *c) { return inSight(c); });
    }));
    for (const QPushButton *chip : chips())
        EXPECT_TRUE(inSight(chip)) << chip->text().toStdString();
}

// More chips than the list's room holds: the strip takes that room down to the list's header
// and two rows, no further, and rests there (no height set back and forth); as the chips go it
// gives the room back. A late redraw of the board may move it once; a strip and list that
// trade heights move it without end.
TEST_P(BoardChipStripTest, TheStripTakesTheListsRoomOnlyDownToItsHeaderAndTwoRowsAndRests)
{
    startAndSignIn();
    m_app->resize(GetParam());
    chooseFromMenu(QStringLiteral("접수"));
    ASSERT_TRUE(waitFor([&] { return board() != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(openNewCall());
    auto *table = board()->findChild<QTableView *>(QStringLiteral("drCallListTable"));
    ASSERT_NE(table, nullptr);
    const int keeps = table->horizontalHeader()->height() + 2 * 30 + 2 * table->frameWidth();
    std::vector<quint64> keys;
    for (int i = 0; i < 60; ++i) {
        UnknownRegistration left = testing::leftRegistration(11, 101);
        left.sent.cid = QStringLiteral("010%1").arg(55550000 + i).toStdString();
        keys.push_back(UnknownRegistrations::keep(left));
    }
    ASSERT_TRUE(waitFor([&] { return unknownChips().size() == 60; }));
    QWidget *strip = unknownChips().front();
    while (strip && strip->objectName() != QStringLiteral("drCallListCallerStrip"))
        strip = strip->parentWidget();
    ASSERT_NE(strip, nullptr);

    struct Resizes final : QObject
    {
        int count = 0;
        bool eventFilter(QObject *, QEvent *e) override
        {
            count += e->type() == QEvent::Resize;
            return false;
        }
    } resizes;
    const auto rests = [&] {
        testing::settle(500);
        resizes.count = 0;
        strip->installEventFilter(&resizes);
        testing::settle(1000);
        strip->removeEventFilter(&resizes);
        return resizes.count;
    };
    EXPECT_LE(rests(), 2) << "the strip's height flips";
    EXPECT_GE(table->height(), keeps) << "strip " << strip->height();
    const int grown = strip->height();
    // The window made smaller and back: the strip gives the room back and takes it again.
    m_app->resize(1024, 480);
    EXPECT_LE(rests(), 2) << "the strip's height flips";
    EXPECT_GE(table->height(), keeps) << "strip " << strip->height();
    m_app->resize(GetParam());
    EXPECT_LE(rests(), 2) << "the strip's height flips";
    EXPECT_GE(table->height(), keeps) << "strip " << strip->height();

    for (const quint64 key : keys)
        UnknownRegistrations::end(key);
    EXPECT_LE(rests(), 2) << "the strip's height flips";
    EXPECT_LT(strip->height(), grown);
    EXPECT_GE(table->height(), keeps);
}

INSTANTIATE_TEST_SUITE_P(Sizes, BoardChipStripTest, ::testing::Values(QSize(1024, 480), QSize(1024, 768), QSize(1280, 760)),
                         [](const ::testing::TestParamInfo<QSize> &info) {
                             return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });

// An unused payment the desk comes to hold leaves the payments' chips for its 미처리 결제 chip,
// and stays out once let go until a read sent after that lists it again.
class BoardPaymentChipsTest : public DeskFixture
{
protected:
    QStringList chipTexts(const char *name) const
    {
        QStringList texts;
        for (const QPushButton *chip : board()->findChildren<QPushButton *>(QString::fromLatin1(name)))
            texts << chip->text();
        return texts;
    }
    bool offeredAsUnused(int idpaymentresult) const
    {
        return chipTexts("drCallListPaymentChip").join(u'|').contains(QStringLiteral("미사용결제 %1 /").arg(idpaymentresult));
    }
};

TEST_F(BoardPaymentChipsTest, AnApprovalTheDeskHoldsIsShownOnlyAsHeld)
{
    startAndSignIn();
    chooseFromMenu(QStringLiteral("접수"));
    ASSERT_TRUE(waitFor([&] { return board() != nullptr && offeredAsUnused(951); }));

    const quint64 holder = DataHome::newPaymentHolder();
    HeldPayments::describe(holder, HeldDetail::of(0, 0, held_step::payCard));
    DataHome::holdCardPayment(holder, {951, QStringLiteral("30009510"), {}, 22000});
    HeldPayments::orphan(holder);
    ASSERT_TRUE(waitFor([&] { return chipTexts("drCallListHeldChip").join(u'|').contains(QStringLiteral("결제번호 951")); }));
    EXPECT_FALSE(offeredAsUnused(951));
    EXPECT_FALSE(chipTexts("drCallListPaymentChip").isEmpty()) << "the others stay";

    DataHome::releaseCardPayment(holder);
    ASSERT_TRUE(waitFor([&] { return chipTexts("drCallListHeldChip").isEmpty(); }));
    EXPECT_FALSE(offeredAsUnused(951)) << "the last read was sent while it was held";
    board()->payments().money().loadUnusedCardPaymentList();
    EXPECT_TRUE(waitFor([&] { return offeredAsUnused(951); })) << "a read sent since lists it";
}

} // namespace
} // namespace tavlin
