/*
 * Drives the address search and its list widget with no network: each request's URL and reply
 * callback are stored, and a test plays the server by calling the stored callback with a status
 * and JSON body. Hits then appear as cards, which the tests click, open and select while checking
 * the search object, the item model and the cards against each other. Map behaviour is exercised
 * by posting JSON events to the map controller's bridge, as if they came from the map page. The
 * last test needs no search and checks a stand-alone place map.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>

#include "app/colors.h"
#include "core/home/data_home.h"
#include "lat_lng_steps.h"
#include "qt_test_helpers.h"
#include "scenes/editor/widget_address_search.h"

namespace tavlin {
namespace {

using tavlin::testing::kMetresPerDegreeLat;

// Holds one search and the view that shows it. Both are raw pointers with `widget` passed as
// parent, so they go away with it and must not be deleted by a test.
class AddressSearchWidgetTest : public ::testing::Test
{
protected:
    AddressSearchWidgetTest()
    {
        AppConfig config;
        config.mapOffline = true; // no internet here
        DataHome::setConfig(config);
        AddressSearchServices s;
        s.host = QStringLiteral("address.test");
        // Nothing is answered here, so a test can look at the state between sending a search and
        // its reply.
        s.get = [this](const QString &url, const QByteArray &, AddressSearchServices::Reply reply) {
            urls << url;
            replies.push_back(std::move(reply));
        };
        search = new AddressSearch(s, &widget);
        view = new AddressSearchWidget(search, QString(), &widget);
    }

    // Sends a search and answers it at once with two hits. `more` is the opposite of the reply's
    // `is_end`. Only the first hit has a `place_name`, so both card texts are covered; x is the
    // longitude and y the latitude.
    void listTwoHits(bool more)
    {
        search->searchByKeyword(QStringLiteral("역삼"), 1);
        // The search must already have called `get` by now, since `back()` on an empty vector is
        // undefined.
        replies.back()(200, QStringLiteral(R"({"documents":[)"
                                           R"({"address_name":"서울 강남구 역삼동 1","road_address_name":"","place_name":"가게","x":"127.0","y":"37.5"},)"
                                           R"({"address_name":"서울 강남구 역삼동 2","road_address_name":"","x":"127.1","y":"37.4"}],)"
                                           R"("meta":{"is_end":%1}})")
                                .arg(more ? "false" : "true")
                                .toUtf8());
    }

    QWidget widget;
    AddressSearch *search;
    AddressSearchWidget *view;
    QStringList urls;
    // Grows in step with `urls`: the reply at index i answers the URL at index i.
    std::vector<AddressSearchServices::Reply> replies;
};

TEST_F(AddressSearchWidgetTest, HitsAreListedWithMoreWhileThereIsMore)
{
    EXPECT_TRUE(view->moreButton()->isHidden());
    listTwoHits(true);
    // Asserted rather than expected, because the lines below dereference the cards.
    ASSERT_TRUE(view->card(1));
    EXPECT_FALSE(view->card(2));
    EXPECT_EQ(view->card(0)->text()->text(), QStringLiteral("서울 강남구 역삼동 1 가게"));
    EXPECT_EQ(view->card(1)->text()->text(), QStringLiteral("서울 강남구 역삼동 2"));
    EXPECT_TRUE(view->card(0)->hereButton()->isHidden());
    EXPECT_FALSE(view->card(0)->selectButton()->isHidden());
    EXPECT_FALSE(view->moreButton()->isHidden());

    // A tap on a hit's row opens its map and marks it.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // `sendEvent` delivers before it returns, so the effects can be checked straight away. The
    // press alone is enough; no release follows.
    QApplication::sendEvent(view->card(1), &press);
    EXPECT_TRUE(search->addressItems()[1].mapOpen);
    EXPECT_TRUE(view->card(1)->map());
    EXPECT_EQ(view->card(1)->text()->palette().color(QPalette::WindowText), accentButtonTextColor);
    EXPECT_EQ(view->card(0)->text()->palette().color(QPalette::WindowText), primaryTextColor);

    view->moreButton()->click();
    EXPECT_TRUE(urls.last().contains("page=2"));

    // A new search empties the list.
    search->searchByKeyword(QStringLiteral("강남"), 1);
    // The new search has not been answered, so the old hits are dropped on sending, not when the
    // reply comes.
    EXPECT_FALSE(view->card(0));
    EXPECT_TRUE(view->moreButton()->isHidden());
}

// Hits come after the form is built; Tab still reaches them in the order they are drawn.
TEST_F(AddressSearchWidgetTest, TabGoesThroughTheHitsBetweenCloseAndMore)
{
    auto *before = new QPushButton(QStringLiteral("앞"), &widget);
    auto *after = new QPushButton(QStringLiteral("뒤"), &widget);
    // The order around the view is set before any card exists; the cards must later slot in
    // between these neighbours.
    QWidget::setTabOrder(before, view);
    QWidget::setTabOrder(view, after);
    listTwoHits(true);
    widget.show();
    const QList<QWidget *> expected{view->closeButton(), view->card(0)->selectButton(),
                                    view->card(1)->selectButton(), view->moreButton()};
    QList<QWidget *> reached;
    // The focus chain is a ring, so the size limit is what ends the walk if no null turns up.
    // Hidden buttons and widgets that Tab skips are passed over; a card placed after `after` would
    // bring that button into the result and fail the comparison.
    for (QWidget *w = view->closeButton(); w && reached.size() < expected.size(); w = w->nextInFocusChain())
        if (w->isVisibleTo(&widget) && w->focusPolicy() & Qt::TabFocus)
            reached << w;
    EXPECT_EQ(reached, expected);
}

TEST_F(AddressSearchWidgetTest, TheHitListIsAModelPatchedRowByRow)
{
    listTwoHits(true);
    QPointer<AddressHitCard> untouched = view->card(0);
    QList<int> changedRows;
    QObject::connect(&view->model(), &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex &from, const QModelIndex &to) {
                         // One signal may cover a range of rows, so it is spread out to single row
                         // numbers.
                         for (int r = from.row(); r <= to.row(); ++r)
                             changedRows << r;
                     });
    search->toggleAddressItem(1);
    EXPECT_EQ(changedRows, QList<int>{1}) << "only the opened hit is redrawn";
    EXPECT_EQ(view->model().index(1, 0).data(Qt::ForegroundRole).value<QColor>(), accentButtonTextColor);
    EXPECT_EQ(view->model().rowCount(), 2);
    // No event loop runs here, so deletions queued with `deleteLater` have to be flushed by hand.
    // Had card 0 been rebuilt, the guarded pointer would now be null and the comparison would
    // fail.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(view->card(0), untouched.data()) << "the other card stays as it was";
}

TEST_F(AddressSearchWidgetTest, HitMapIsMadeWhenOpenedAndDroppedWhenClosed)
{
    listTwoHits(false);
    EXPECT_FALSE(view->card(0)->map());
    search->toggleAddressItem(0);
    QPointer<WindowsMap> first = view->card(0)->map();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->height(), 300);

    // Opening the second hit also closes the first, so one map at a time is open.
    search->toggleAddressItem(1);
    ASSERT_TRUE(view->card(1)->map());
    EXPECT_FALSE(view->card(0)->map());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());

    // The map's centre moving 10 m shows "여기" and puts its marker on the map.
    WindowsMapController *controller = view->card(1)->map()->controller();
    // 10 m north is about 0.00009 degrees of latitude. The 17 digits keep that shift exact: with
    // six, 37.40009 would be written as 37.4001, roughly 11 m away.
    controller->bridge()->post(QStringLiteral(R"({"eventType":"centerChanged","data":{"latLng":{"lat":%1,"lng":127.1}}})")
                                   .arg(37.4 + 10 / kMetresPerDegreeLat, 0, 'g', 17));
    EXPECT_FALSE(view->card(1)->hereButton()->isHidden());
    ASSERT_EQ(controller->markers().size(), 1u);
    EXPECT_EQ(controller->markers().begin()->second->title(), QStringLiteral("여기"));
    // The centre is back on the hit's own point, so there is no other place to offer and the
    // button hides again.
    controller->bridge()->post(QStringLiteral(R"({"eventType":"centerChanged","data":{"latLng":{"lat":37.4,"lng":127.1}}})"));
    EXPECT_TRUE(view->card(1)->hereButton()->isHidden());
    EXPECT_EQ(controller->markers().size(), 1u); // the old point's marker was replaced

    // Dragging the map holds the form still.
    std::vector<bool> locks;
    QObject::connect(view, &AddressSearchWidget::formScrollLocked, [&](bool locked) { locks.push_back(locked); });
    controller->bridge()->post(QStringLiteral(R"({"eventType":"mouseDown","data":{"lat":37.4,"lng":127.1}})"));
    controller->bridge()->post(QStringLiteral(R"({"eventType":"mouseUp","data":{"lat":37.4,"lng":127.1}})"));
    EXPECT_EQ(locks, std::vector<bool>({true, false}));
}

TEST_F(AddressSearchWidgetTest, SelectTakesTheHitAndClosesItsMap)
{
    std::vector<AddressChoice> chosen;
    QObject::connect(search, &AddressSearch::addressSelected, [&](const AddressChoice &c) { chosen.push_back(c); });
    // Set before the hit is chosen; the address handed out below is expected to carry the
    // destination type for this target.
    search->setSearchTarget(4);
    listTwoHits(true);
    search->toggleAddressItem(0);
    view->card(0)->selectButton()->click();
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].name, QStringLiteral("가게"));
    EXPECT_EQ(chosen[0].address.addressType, AddressType::destination);
    EXPECT_FALSE(view->card(0)->map());
    // The list was filled with more pages pending, so the button was showing until the selection
    // hid it.
    EXPECT_TRUE(view->moreButton()->isHidden());
}

TEST(AddressSearchPlaceMapTest, PlaceMapIsSizedAndMarksThePlace)
{
    Address place = Address::empty(AddressType::start);
    place.latitude = 37.5;
    place.longitude = 127.0;
    place.keyword = "집";
    // The map comes back without a parent, so the test takes ownership.
    std::unique_ptr<WindowsMap> map(AddressSearchWidget::showStartMap(place, QString()));
    EXPECT_EQ(map->size(), QSize(512, 300));
    WindowsMapController *controller = map->controller();
    // The test plays the page's part: first the bridge reports ready, then the map reports it is
    // set up. The marker is checked only after both.
    controller->bridge()->ready();
    controller->bridge()->post(QStringLiteral(R"({"eventType":"mapInitialed","data":{}})"));
    ASSERT_EQ(controller->markers().size(), 1u);
    EXPECT_EQ(controller->markers().begin()->second->title(), QStringLiteral("집"));
    // The extra parentheses keep the preprocessor from splitting the macro argument at the comma
    // inside the braces.
    EXPECT_EQ(controller->markers().begin()->second->position(), (LatLng{37.5, 127.0}));
}

} // namespace
} // namespace tavlin
