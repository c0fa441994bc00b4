#include <gtest/gtest.h>

#include "app/screen_base/alert_dialog.h"
#include "app/screen_base/wait_overlay.h"
#include "app/kit/fields/date_pick_field.h"
#include <QCalendarWidget>
#include <QCheckBox>
#include <QMouseEvent>
#include "common/public.h"
#include "app/app_navigator.h"
#include "app/my_app.h"
#include "core/home/app_config.h"
#include "core/home/data_home.h"
#include "core/board/dr_call_tabs.h"
#include "core/handover/man_call_port_conf_controller.h"
#include "core/screen_base/route_observer.h"
#include "demo/demo_reply.h"
#include "demo/demo_store.h"
#include "records/people/staff.h"
#include "scenes/board/dr_call_list_detail.h"
#include "scenes/handover/dr_call_list_handover.h"
#include "scenes/board/scene_dr_call_list.h"
#include "app/dynamic_tabbar.h"
#include "scenes/editor/widget_address_search.h"
#include "scenes/editor/widget_call_view.h"
#include "scenes/board/widget_driver_assignment.h"
#include "core/editor/call_view_controller.h"
#include "net/standin_fixture.h"
#include "qt_key_helpers.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <map>
#include <optional>
#include <set>

namespace tavlin {
namespace {

using testing::waitFor;

// The board on the real navigator against the demo office over verified HTTPS, signed in
// as the demo staff member.
// The board's look comes from the app style sheet alone, its selected call and driver line too.
void expectNoOwnStyleSheet(QWidget *board)
{
    for (QWidget *w : board->findChildren<QWidget *>())
        EXPECT_TRUE(w->styleSheet().isEmpty()) << w->metaObject()->className() << " " << w->objectName().toStdString();
}

class DrCallListScreen : public StandinFixture
{
protected:
    static constexpr const char *kFieldKey = "0123456789abcdef0123456789abcdef";

    void SetUp() override
    {
        StandinFixture::SetUp();
        m_demo.install(m_server);
        AppConfig config;
        config.serverRoot = QString::fromStdString(m_server.serverRoot());
        config.updateHost = config.serverRoot.section(u'/', 0, 0); // the home screen's version check
        config.addressHost = config.updateHost;                      // the demo address service
        config.mapOffline = true;
        config.caFile = QString::fromStdString(m_server.caFile().string());
        config.fieldKey = QByteArray(kFieldKey);
        DataHome::setConfig(config);
        DataHome::signedInStaff.reset();
        m_window.resize(1400, 860);
        auto *layout = new QVBoxLayout(&m_window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(&m_nav);
        m_nav.pushNamed(QStringLiteral("/"));
        signIn();
    }
    void TearDown() override
    {
        DataHome::signedInStaff.reset();
        DataHome::isSignedIn = false;
    }

    // The stand-in bridge library beside the app, with a registry file in `dir`.
    static FerrolEnvironment standinFerrol(const QTemporaryDir &dir)
    {
        FerrolEnvironment env;
        env.libraryPath = QStringLiteral(STANDIN_FERROL_PATH);
        env.fieldKey = QByteArray(kFieldKey);
        env.registry = UserRegistry::iniFile(dir.filePath(QStringLiteral("hkcu.ini")));
        env.clock = [] { return QTime::currentTime(); };
        return env;
    }

    void signIn()
    {
        std::optional<ReplyBytes> reply;
        m_nav.top()->host().commands().loginStaff("demo", "tavlin-demo", [&](ReplyBytes r) { reply = r; });
        ASSERT_TRUE(waitFor([&] { return reply.has_value(); }));
        ASSERT_TRUE(*reply);
        json::JsonDocument doc;
        ASSERT_TRUE(doc.parse((*reply)->toStdString()));
        auto staff = Staff::fromJson(doc.root()["data"]);
        ASSERT_TRUE(staff.ok()) << staff.error();
        DataHome::signedInStaff = std::make_shared<Staff>(std::move(staff).value());
        DataHome::isSignedIn = true;
    }

    DrCallListSceneState *openBoard()
    {
        auto *board = dynamic_cast<DrCallListSceneState *>(m_nav.pushNamed(QStringLiteral("/DrCallList")));
        EXPECT_TRUE(board);
        m_window.show();
        EXPECT_TRUE(waitFor([&] { return !board->controller().isRequesting(); }));
        return board;
    }

    void searchAllStates(DrCallListSceneState *board)
    {
        board->controller().onStateButtonSelected(0); // "전체"
        board->controller().onPeriodSelected(PeriodItem::last2days);
        board->controller().onSearchSelect();
        ASSERT_TRUE(waitFor([&] { return !board->controller().isRequesting(); }));
    }

    // All states searched, the first row in `state` selected and its detail built.
    DrCallItemPtr selectFirstRowIn(DrCallListSceneState *board, int state)
    {
        searchAllStates(board);
        const auto &rows = board->controller().filteredCallItems();
        const auto it = std::find_if(rows.begin(), rows.end(), [state](const DrCallItemPtr &r) { return r->state == state; });
        if (it == rows.end())
            return nullptr;
        const DrCallItemPtr row = *it;
        board->controller()._onDrCallItemSelected(row->iddrcall);
        EXPECT_TRUE(waitFor([&] { return board->findChild<DrCallDetailView *>() != nullptr; }));
        return row;
    }

    // Saved for a look when TAVLIN_SHOT_DIR names a folder.
    void shoot(const char *name)
    {
        const QString dir = qEnvironmentVariable("TAVLIN_SHOT_DIR");
        if (!dir.isEmpty())
            m_window.grab().save(QDir(dir).filePath(QLatin1String(name)));
    }

    standin::DemoStore m_demo{kFieldKey};
    QWidget m_window;
    AppNavigator m_nav{&makeScene, routeObserver()};
};

TEST_F(DrCallListScreen, ShowsTheDemoCallsInEveryStateThroughTheFilters)
{
    auto *board = openBoard();
    ASSERT_TRUE(board);
    const auto &c = board->controller();
    EXPECT_FALSE(c.callItems().empty()) << "today's open calls";
    for (const auto &row : c.callItems())
        EXPECT_TRUE(row->state == 1 || row->state == 2 || row->state == 3 || (row->state >= 7 && row->state <= 9))
            << row->state;

    searchAllStates(board);
    std::set<int> states;
    for (const auto &row : c.callItems())
        states.insert(row->state);
    EXPECT_EQ(states.size(), 11u) << "every state 0-10 in the demo office";
    EXPECT_EQ(board->model().rowCount(), int(c.filteredCallItems().size()));
    const auto *table = board->findChild<QTableView *>(QStringLiteral("drCallListTable"));
    ASSERT_TRUE(table);
    EXPECT_EQ(table->model()->rowCount(), int(c.callItems().size()));

    // The own-calls and card/pay toggles and the counts line.
    int cards = 0;
    for (const auto &row : c.callItems())
        cards += row->card > 0;
    board->controller().setOnlyCardPay(true);
    EXPECT_EQ(board->model().rowCount(), cards);
    board->controller().setOnlyCardPay(false);
    QStringList counts;
    for (QLabel *l : board->findChildren<QLabel *>())
        if (l->text().startsWith(QStringLiteral("전체: ")))
            counts << l->text();
    EXPECT_EQ(counts, QStringList{QStringLiteral("전체: %1").arg(c.filteredCallItems().size())});
    EXPECT_FALSE(c.callCustomers().empty()) << "the demo office has a recent app caller";
    shoot("board_all_states.png");
}

TEST_F(DrCallListScreen, SelectedRowShowsItsParticulars)
{
    auto *board = openBoard();
    ASSERT_TRUE(board);
    searchAllStates(board);
    const auto &rows = board->controller().filteredCallItems();
    const auto it = std::find_if(rows.begin(), rows.end(), [](const DrCallItemPtr &r) { return r->state == 1; });
    ASSERT_NE(it, rows.end());
    const int id = (*it)->iddrcall;
    board->controller()._onDrCallItemSelected(id);
    // The detail is complete once the driver list is in (it may arrive after the selection).
    ASSERT_TRUE(waitFor([&] { return board->findChild<DriverAssignmentView *>() != nullptr; }));
    auto *detail = board->findChild<DrCallDetailView *>();
    QStringList texts;
    for (QLabel *l : detail->findChildren<QLabel *>())
        texts << l->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("출발: ") + QString::fromUtf8((*it)->start()))) << texts.join('|').toStdString();
    QStringList buttons;
    for (QPushButton *b : detail->findChildren<QPushButton *>())
        buttons << b->text();
    for (const char *shown : {"대기로 변경", "문의로 변경", "수정", "완료", "이관", "취소", "고객관리"})
        EXPECT_TRUE(buttons.contains(QString::fromUtf8(shown))) << shown;
    for (const char *hidden : {"접수로 변경", "재접수", "환불"})
        EXPECT_FALSE(buttons.contains(QString::fromUtf8(hidden))) << hidden;
    shoot("board_selected_row.png");
    expectNoOwnStyleSheet(board);

    // A refresh keeps the detail widgets when the row did not change.
    board->controller().onSearchSelect();
    ASSERT_TRUE(waitFor([&] { return !board->controller().isRequesting(); }));
    EXPECT_EQ(board->findChild<DrCallDetailView *>(), detail);
    // Tapped again: the detail goes.
    board->controller()._onDrCallItemSelected(id);
    EXPECT_TRUE(waitFor([&] { return board->findChild<DrCallDetailView *>() == nullptr; }));
}

// Hand-over and take-in from the board's buttons, with no bridge library beside this test
// program: the worker answers "error", the end log goes to the demo office and the operator
// is told; the buttons are free again afterwards.
TEST_F(DrCallListScreen, HandOverAndTakeInButtonsRunOneWorkerAndReport)
{
    auto *board = openBoard();
    ASSERT_TRUE(board);
    const DrCallItemPtr row = selectFirstRowIn(board, 1);
    ASSERT_TRUE(row);
    const auto exportButtons = [board] {
        return board->findChild<DrCallDetailView *>()->findChildren<QPushButton *>(QStringLiteral("drCallListExportButton"));
    };
    ASSERT_EQ(exportButtons().size(), 3);
    const auto imports = board->findChildren<QPushButton *>(QStringLiteral("drCallListImportButton"));
    ASSERT_EQ(imports.size(), 3);
    for (QPushButton *b : exportButtons() + imports)
        EXPECT_TRUE(b->isEnabled()) << b->text().toStdString();
    testing::settle(100);
    shoot("board_handover.png");

    const auto alertTexts = [this] {
        QStringList texts;
        for (AlertDialog *d : m_window.findChildren<AlertDialog *>())
            for (QLabel *l : d->findChildren<QLabel *>())
                texts << l->text();
        return texts;
    };
    const auto closeAlerts = [this] {
        for (AlertDialog *d : m_window.findChildren<AlertDialog *>())
            d->dismiss();
    };
    const int idbranch = row->idbranch;
    board->handover().controller().inputs().logi.did = QStringLiteral("031-700-1234");
    exportButtons().at(0)->click();
    for (QPushButton *b : exportButtons() + imports)
        EXPECT_FALSE(b->isEnabled()) << "while the hand-over runs";
    ASSERT_TRUE(waitFor([&] { return alertTexts().contains(QStringLiteral("기타 오류가 발생하였습니다.")); }))
        << alertTexts().join('|').toStdString();
    ASSERT_NE(DataHome::exportConf.find(idbranch), nullptr);
    EXPECT_EQ(DataHome::exportConf.find(idbranch)->logi.did, "0317001234");
    EXPECT_EQ(board->handover().controller().exportedCall().did, "0317001234");
    closeAlerts();

    for (QPushButton *b : exportButtons() + imports)
        EXPECT_TRUE(b->isEnabled()) << b->text().toStdString();
    imports.at(2)->click();
    ASSERT_TRUE(waitFor(
        [&] { return alertTexts().contains(QStringLiteral("가져오기 실행 중에 기타 오류가 발생하였습니다.")); }));
    closeAlerts();
}

// A DID edited on the settings screen shows in the selected call's hand-over box at once.
TEST_F(DrCallListScreen, HandOverBoxesFollowTheEditedSettings)
{
    auto *board = openBoard();
    ASSERT_TRUE(board);
    const DrCallItemPtr row = selectFirstRowIn(board, 1);
    ASSERT_TRUE(row);
    ManCallPortConfController settings(DataHome::signedInStaff->branch);
    settings.setExportDid(row->idbranch, CallPortProgram::cmaner, QStringLiteral("0707654321"));
    settings.setExportRegType(row->idbranch, CallPortProgram::cmaner, 4);
    const HandoverInputs &inputs = board->handover().controller().inputs();
    ASSERT_TRUE(waitFor([&] { return inputs.cmaner.did == QStringLiteral("070-765-4321"); }))
        << inputs.cmaner.did.toStdString();
    EXPECT_EQ(inputs.cmaner.regType, 4);
    EXPECT_NE(board->findChild<DrCallDetailView *>(), nullptr);
}

// The whole road from the board: its hand-over part logs the start and the end with the demo
// office, the stand-in bridge library runs the Linux corvoferrolapp, which types the call
// into the simulated Logi D2, and what Logi D2 shows passes the board's four checks.
TEST_F(DrCallListScreen, HandsTheSelectedCallToTheSimulatedLogiD2)
{
    auto *board = openBoard();
    ASSERT_TRUE(board);
    ASSERT_TRUE(selectFirstRowIn(board, 1));
    const DrCallItemPtr row = board->controller().selectedItem(); // with its loaded call
    ASSERT_TRUE(row && row->drCall);
    QTemporaryDir dir;
    DrCallListHandover handover(*board, standinFerrol(dir));
    // The places the simulated Logi D2 knows.
    DrCall call = *row->drCall;
    call.start->keyword = "역삼역";
    call.start->latitude = 37.500627;
    call.start->longitude = 127.036377;
    call.dest->keyword = "판교역";
    call.dest->latitude = 37.394761;
    call.dest->longitude = 127.111217;

    qputenv("TAVLIN_SIM_PROGRAMS", "logi_d2");
    std::vector<bool> busy;
    QObject::connect(&handover.controller(), &CallHandover::busyChanged, board,
                     [&busy](bool b) { busy.push_back(b); });
    handover.controller().inputs().logi.did = QStringLiteral("02-1234-5678");
    ASSERT_TRUE(handover.controller().exportSelected(1, call));
    const bool ended = waitFor([&] { return busy.size() == 2; }, 120000);
    qunsetenv("TAVLIN_SIM_PROGRAMS");
    ASSERT_TRUE(ended);
    QStringList alerts;
    for (AlertDialog *d : m_window.findChildren<AlertDialog *>())
        for (QLabel *l : d->findChildren<QLabel *>())
            alerts << l->text();
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join('|').toStdString();
    // The demo office marks the call handed out once the end log says 0.
    EXPECT_TRUE(waitFor([&] {
        auto &c = board->controller();
        if (!c.isRequesting())
            c.onSearchSelect();
        const auto &rows = c.callItems();
        return std::any_of(rows.begin(), rows.end(), [&](const DrCallItemPtr &r) {
            return r->iddrcall == call.iddrcall && r->programOut == 1;
        });
    }));
}

// Taking in the order open in the simulated Icon 2013, through the stand-in bridge library
// and the Linux corvoferrolapp, opens an "인입" tab beside the list.
TEST_F(DrCallListScreen, TakenInOrderOpensAnImportTab)
{
    auto *board = openBoard();
    ASSERT_TRUE(board);
    QTemporaryDir dir;
    DrCallListHandover handover(*board, standinFerrol(dir));
    std::vector<bool> busy;
    QObject::connect(&handover.controller(), &CallHandover::busyChanged, board,
                     [&busy](bool b) { busy.push_back(b); });
    qputenv("TAVLIN_SIM_PROGRAMS", "icon2013_open_order");
    ASSERT_TRUE(handover.controller().importSelected(4));
    const bool ended = waitFor([&] { return busy.size() == 2; }, 120000);
    qunsetenv("TAVLIN_SIM_PROGRAMS");
    ASSERT_TRUE(ended);
    const auto &tabs = board->callTabs().callTabs();
    ASSERT_EQ(tabs.size(), 1u);
    EXPECT_TRUE(tabs[0].title.startsWith(QStringLiteral("인입"))) << tabs[0].title.toStdString();
    EXPECT_FALSE(tabs[0].call);
    ASSERT_TRUE(tabs[0].importData);
    EXPECT_TRUE(tabs[0].importData->contains("start"));

    // Its places are the addresses at the positions taken in (역삼역 and 서울역 of the demo).
    auto *view = board->findChild<DrCallView *>();
    ASSERT_TRUE(view);
    const struct
    {
        int place;
        const char *addressLine;
    } places[] = {{call_editor::startPlace, "서울 강남구 역삼동 804"},
                  {call_editor::destPlace, "서울 용산구 동자동 43-205"}};
    for (const auto &p : places) {
        SCOPED_TRACE(p.place);
        ASSERT_TRUE(waitFor([&] { return view->controller().place(p.place).address.has_value(); }));
        EXPECT_EQ(view->slot(p.place).addressLine->text().toStdString(), p.addressLine);
    }
}

TEST_F(DrCallListScreen, AppCallerChipOpensAFurtherPhoneTabEachPress)
{
    auto *board = openBoard();
    ASSERT_TRUE(board);
    ASSERT_FALSE(board->controller().callCustomers().empty()) << "the demo office has a recent app caller";
    const CallCustomer caller = board->controller().callCustomers().front();
    QPushButton *chip = board->findChild<QPushButton *>(QStringLiteral("drCallListCallerChip"));
    ASSERT_TRUE(chip);
    chip->click();
    chip->click();
    const auto &tabs = board->callTabs().callTabs();
    ASSERT_EQ(tabs.size(), 2u);
    for (const auto &tab : tabs) {
        EXPECT_EQ(tab.title, QStringLiteral("전화") + formatPhoneNo(QString::fromStdString(caller.telno)));
        ASSERT_TRUE(tab.call);
        EXPECT_EQ(tab.call->iddrcall, 0);
        EXPECT_EQ(tab.call->cid, caller.telno);
        ASSERT_TRUE(tab.call->start);
        EXPECT_EQ(tab.call->start->keyword, caller.keyword);
    }
    EXPECT_NE(tabs[0].id, tabs[1].id);
}

TEST_F(DrCallListScreen, SelectedRowsButtonsActOnItsCallAndItsDriverLineShows)
{
    auto *board = openBoard();
    ASSERT_TRUE(board);
    searchAllStates(board);
    const auto &rows = board->controller().filteredCallItems();
    const auto it = std::find_if(rows.begin(), rows.end(),
                                 [](const DrCallItemPtr &r) { return r->state == 1 && r->iddriver == 0; });
    ASSERT_NE(it, rows.end());
    const int id = (*it)->iddrcall;
    board->controller()._onDrCallItemSelected(id);
    ASSERT_TRUE(waitFor([&] { return board->findChild<DriverAssignmentView *>() != nullptr; }));
    expectNoOwnStyleSheet(board);
    QPushButton *toWait = nullptr;
    for (QPushButton *b : board->findChild<DrCallDetailView *>()->findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("대기로 변경"))
            toWait = b;
    ASSERT_TRUE(toWait && toWait->isEnabled());
    toWait->click();
    // The server changes the call; the board fetches it again and patches its row.
    EXPECT_TRUE(waitFor([&] { return board->controller().selectedItem() && board->controller().selectedItem()->state == 8; }));
}

// Every button a row's detail shows is enabled and asks for a typed action the board
// handles. Walked over a row of each state.
TEST_F(DrCallListScreen, EveryShownDetailButtonHasAHandler)
{
    auto *board = openBoard();
    ASSERT_TRUE(board);
    constexpr int kLastAction = int(DetailAction::handOverIcon);
    for (int a = 0; a <= kLastAction; ++a)
        EXPECT_TRUE(board->handlesDetailAction(DetailAction(a))) << a;

    // A row without a driver first: its detail is complete once the driver list is in.
    ASSERT_TRUE(selectFirstRowIn(board, 1));
    ASSERT_TRUE(waitFor([&] { return board->findChild<DriverAssignmentView *>() != nullptr; }));
    std::set<std::tuple<int, bool, bool>> kinds; // state, with a driver, with a card payment
    std::set<DetailAction> seen;
    const std::vector<DrCallItemPtr> rows = board->controller().filteredCallItems();
    for (const DrCallItemPtr &row : rows) {
        if (!kinds.insert({row->state, row->iddriver > 0, row->idpaymentresult != 0}).second)
            continue;
        if (board->controller().selectedId() != row->iddrcall)
            board->controller()._onDrCallItemSelected(row->iddrcall);
        ASSERT_TRUE(waitFor([&] {
            return board->detailView() && board->detailView()->iddrcall() == row->iddrcall;
        })) << row->iddrcall;
        DrCallDetailView *detail = board->detailView();
        std::map<QPushButton *, DetailAction> typed;
        for (const auto &[action, button] : detail->actionButtons())
            typed[button] = action;
        for (QPushButton *button : detail->findChildren<QPushButton *>()) {
            if (!button->isVisibleTo(detail))
                continue;
            // The driver line wires its own buttons.
            bool driverLine = false;
            for (QObject *up = button->parent(); up && up != detail; up = up->parent())
                driverLine = driverLine || qobject_cast<DriverAssignmentView *>(up);
            if (driverLine)
                continue;
            const std::string what = button->text().toStdString() + " of call " + std::to_string(row->iddrcall);
            ASSERT_TRUE(typed.count(button)) << what << ": a button without an action";
            const DetailAction action = typed[button];
            seen.insert(action);
            EXPECT_TRUE(button->isEnabled()) << what;
            EXPECT_TRUE(board->handlesDetailAction(action)) << what << ": no handler";
        }
    }
    for (DetailAction shown : {DetailAction::copyPhone, DetailAction::manageCustomer, DetailAction::toWait,
                               DetailAction::modify, DetailAction::done, DetailAction::cancel,
                               DetailAction::refund, DetailAction::pay, DetailAction::receipt,
                               DetailAction::saveExternalDriver, DetailAction::handOverLogi})
        EXPECT_TRUE(seen.count(shown)) << int(shown);
}

// Keys typed into a field, as the operator types them.
void typeInto(QWidget *field, const QString &text)
{
    // Focus moves reach the fields only in the active window.
    QApplication::setActiveWindow(field->window());
    field->setFocus(Qt::OtherFocusReason);
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(field, &press);
    }
}

// A place searched in the demo address service and its first hit chosen.
bool pickPlace(DrCallView *view, int place, const QString &keyword)
{
    typeInto(view->slot(place).search, keyword);
    auto *results = view->findChild<AddressSearchWidget *>();
    const AddressSearch &search = view->addressSearch();
    if (!waitFor([&] {
            return search.searchKeyword() == keyword && !search.isSearching() && results->card(0) != nullptr
                   && results->isVisible();
        }))
        return false;
    results->card(0)->selectButton()->click();
    return view->controller().place(place).address.has_value();
}

// The main road against the demo office: a new tab, a regular's phone, start and
// destination from the address service, the fee, 접수 -> one DRCALLREG, the tab closes and
// the board lists the call.
TEST_F(DrCallListScreen, NewCallIsTakenInItsTabAndListed)
{
    auto *board = openBoard();
    ASSERT_TRUE(board);
    std::set<int> before;
    for (const DrCallItemPtr &row : board->controller().callItems())
        before.insert(row->iddrcall);

    board->findChild<QPushButton *>(QStringLiteral("drCallListNewCall"))->click();
    DrCallView *view = nullptr;
    ASSERT_TRUE(waitFor([&] {
        view = board->findChild<DrCallView *>();
        return view && view->isVisible() && !view->controller().policyDesc().isEmpty();
    }));
    call_editor::DrCallViewController &editor = view->controller();

    typeInto(view->phoneField(), QStringLiteral("01055551001"));
    view->phone2Field()->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(waitFor([&] { return editor.customer().has_value(); }));
    EXPECT_EQ(view->phoneField()->text(), QStringLiteral("010-5555-1001"));
    EXPECT_TRUE(view->rows().history);

    ASSERT_TRUE(pickPlace(view, call_editor::startPlace, QStringLiteral("강남역")));
    ASSERT_TRUE(pickPlace(view, call_editor::destPlace, QStringLiteral("서울역")));
    EXPECT_GT(editor.distanceKm(), 5.0);
    const std::int64_t fee = editor.payment().fee;
    EXPECT_GT(fee, 0);
    EXPECT_EQ(editor.feeDifference(), 0);
    shoot("new_call_before_register.png");

    const auto registrations = [this] {
        int n = 0;
        for (const auto &r : m_server.requests())
            n += r.command == "DRCALLREG";
        return n;
    };
    QPushButton *take = nullptr;
    for (QPushButton *b : view->findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("대리운전 접수"))
            take = b;
    ASSERT_TRUE(take && take->isVisible());
    take->click();
    take->click(); // a second press while the first is in flight sends nothing more
    ASSERT_TRUE(waitFor([&] { return board->callTabs().callTabs().empty(); }));
    EXPECT_EQ(registrations(), 1);

    DrCallItemPtr added;
    ASSERT_TRUE(waitFor([&] {
        for (const DrCallItemPtr &row : board->controller().callItems())
            if (!before.count(row->iddrcall))
                added = row;
        return added != nullptr;
    }));
    EXPECT_EQ(added->state, 1);
    EXPECT_EQ(added->fee, fee);
    EXPECT_EQ(registrations(), 1);
}

// 경과 counts from regdate, which the server writes by its own clock: a call it registered a
// moment ago shows "1분 미만" though the server runs five minutes behind this PC.
TEST_F(DrCallListScreen, ElapsedTimeCountsByTheServersClock)
{
    standin::demo::setServerClockOffset(-std::chrono::minutes(5));
    struct Reset
    {
        ~Reset() { standin::demo::setServerClockOffset(std::chrono::seconds(0)); }
    } reset;
    DrCall call;
    call.idbranch = DataHome::signedInStaff->getCallableBranchList().front()->idbranch;
    call.cid = "01055551001";
    call.state = 1;
    call.idstaff = DataHome::signedInStaff->idstaff;
    call.payment = Payment();
    std::optional<ReplyBytes> reply;
    m_nav.top()->host().commands().registerDrCall(call, [&](ReplyBytes r) { reply = r; });
    ASSERT_TRUE(waitFor([&] { return reply.has_value(); }));
    ASSERT_TRUE(*reply);
    const int iddrcall = json::JsonOut::parse((*reply)->toStdString()).value("result", 0);
    ASSERT_GT(iddrcall, 0);

    auto *board = openBoard();
    ASSERT_TRUE(board);
    const int row = board->model().rowOf(iddrcall);
    ASSERT_GE(row, 0);
    EXPECT_EQ(board->model().index(row, DrCallListModel::Elapsed).data().toString(),
              QStringLiteral("1분 미만"));
}

// A tab not on show keeps its editor as it was: typed fields, the open result region.
TEST_F(DrCallListScreen, EditorTabKeepsItsStateWhileAnotherIsShown)
{
    auto *board = openBoard();
    ASSERT_TRUE(board);
    auto *newCall = board->findChild<QPushButton *>(QStringLiteral("drCallListNewCall"));
    newCall->click();
    DrCallView *first = nullptr;
    ASSERT_TRUE(waitFor([&] {
        first = board->findChild<DrCallView *>();
        return first && first->isVisible() && !first->controller().policyDesc().isEmpty();
    }));
    typeInto(first->phoneField(), QStringLiteral("0101234"));
    typeInto(first->slot(call_editor::startPlace).search, QStringLiteral("강남역"));
    ASSERT_TRUE(first->searchPanelVisible());

    newCall->click();
    ASSERT_TRUE(waitFor([&] { return !first->isVisible(); })) << "the second tab comes to the front";
    auto *bar = board->findChild<DynamicTabBarWidget *>();
    ASSERT_TRUE(bar);
    bar->controller()->jumpTo(0);
    ASSERT_TRUE(waitFor([&] { return first->isVisible(); }));
    EXPECT_EQ(board->findChildren<DrCallView *>().size(), 2);
    EXPECT_EQ(first->phoneField()->text(), QStringLiteral("0101234"));
    EXPECT_EQ(first->slot(call_editor::startPlace).search->text(), QStringLiteral("강남역"));
    EXPECT_TRUE(first->searchPanelVisible());
    EXPECT_TRUE(waitFor([&] { return !first->addressSearch().addressItems().empty(); }));
}


// Keyboard first: "접수" has the focus when the board opens and again when an editor tab
// closes, so Enter opens a new call instead of leaving the board through the menu.
// "접수" holds the keyboard on open; the new tab takes it at the caller's number, so the number
// is typed at once; a closed tab gives it back to "접수".
TEST_F(DrCallListScreen, TheNewCallTakesTheKeyboardAtThePhoneAndAClosedTabGivesItBack)
{
    auto *board = openBoard();
    ASSERT_TRUE(board);
    QApplication::setActiveWindow(&m_window);
    auto *newCall = board->findChild<QPushButton *>(QStringLiteral("drCallListNewCall"));
    ASSERT_TRUE(waitFor([&] { return newCall->isEnabled(); }));
    EXPECT_EQ(m_window.focusWidget(), newCall);

    testing::pressKey(newCall, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return board->callTabs().callTabs().size() == 1; }));
    DrCallView *view = nullptr;
    ASSERT_TRUE(waitFor([&] {
        view = board->findChild<DrCallView *>();
        return view && view->isVisible();
    }));
    EXPECT_EQ(m_window.focusWidget(), view->phoneField());
    ASSERT_EQ(board->callTabs().closeRequested(board->callTabs().callTabs().front().id), DrCallTabs::Close::closed);
    EXPECT_EQ(m_window.focusWidget(), newCall);
}

// Every road that opens an editor tab with a phone shows the number the tab is titled with in
// the phone field from the tab's first paint, the field holding the keyboard included. Each
// opens a second tab: once the bar brings it to the front, the keyboard is at its phone,
// wherever it was (in the first tab, on the board). What the operator types there at once
// stays through the call's filling, the customer lookup's reply and leaving the field.
TEST_F(DrCallListScreen, ANewTabShowsItsNumberFromTheFirstPaintAndKeepsWhatIsTypedOverIt)
{
    auto *board = openBoard();
    ASSERT_TRUE(board);
    // The board's driver lists come in (under the wait dialog) before the operator takes calls.
    ASSERT_TRUE(selectFirstRowIn(board, 1));
    ASSERT_TRUE(waitFor([&] { return board->findChild<DriverAssignmentView *>() != nullptr; }));
    // A first tab, holding the keyboard at its phone, stays open beside every road's tab.
    board->findChild<QPushButton *>(QStringLiteral("drCallListNewCall"))->click();
    QPointer<DrCallView> first = board->findChild<DrCallView *>();
    ASSERT_TRUE(first && first->isVisible());
    ASSERT_EQ(m_window.focusWidget(), first->phoneField());
    QTemporaryDir dir;
    DrCallListHandover handover(*board, standinFerrol(dir));
    auto *chip = board->findChild<QPushButton *>(QStringLiteral("drCallListCallerChip"));
    ASSERT_TRUE(chip) << "the demo office has a recent app caller";
    // The operator goes on once the keyboard is back on the window (at `field`): offscreen a
    // closed wait dialog or question may leave no window active, which the app's keyboard
    // habits mend.
    const auto keyboardOn = [&](QWidget *field) {
        return waitFor([&] {
            if (!QApplication::activeModalWidget() && !QApplication::activeWindow())
                QApplication::setActiveWindow(&m_window);
            return m_window.isActiveWindow() && !QApplication::activeModalWidget() &&
                   (!field || QApplication::focusWidget() == field);
        });
    };
    const auto pressDetail = [&](int state, DetailAction action) {
        ASSERT_TRUE(selectFirstRowIn(board, state));
        ASSERT_TRUE(
            waitFor([&] { return board->detailView() && board->detailView()->isVisible(); }));
        ASSERT_TRUE(keyboardOn(nullptr));
        board->detailView()->button(action)->click();
    };
    const struct
    {
        const char *title;
        std::function<void()> open;
        bool phoneEditable;
        const char *typed; // over the number in the field holding the keyboard
        const char *left;  // that field once the operator leaves it
    } roads[] = {
        {"전화", [&] { chip->click(); }, true, "01098765432", "010-9876-5432"},
        {"인입",
         [&] {
             qputenv("TAVLIN_SIM_PROGRAMS", "icon2013_open_order");
             ASSERT_TRUE(handover.controller().importSelected(4));
         },
         true, "01098765432", "010-9876-5432"},
        {"재접수",
         [&] {
             pressDetail(4, DetailAction::reApply);
             QPointer<AlertDialog> question;
             ASSERT_TRUE(waitFor([&] {
                 for (AlertDialog *d : m_window.findChildren<AlertDialog *>())
                     if (d->isVisible() && d->declineButton())
                         question = d;
                 return question != nullptr;
             }));
             question->declineButton()->click(); // "아니오": edit first
             testing::runPosted();               // the question is gone
         },
         true, "01098765432", "010-9876-5432"},
        {"수정", [&] { pressDetail(1, DetailAction::modify); }, false, "0311112222",
         "031-111-2222"},
    };
    for (const auto &road : roads) {
        SCOPED_TRACE(road.title);
        ASSERT_TRUE(keyboardOn(nullptr));
        testing::ConsoleCapture console;
        QPointer<DrCallView> view;
        QString title, phoneAtFirstSight;
        const auto opened =
            QObject::connect(&board->callTabs(), &DrCallTabs::tabsChanged, board, [&] {
                title = board->callTabs().callTabs().back().title;
                for (DrCallView *v : board->findChildren<DrCallView *>())
                    if (v != first)
                        view = v;
                phoneAtFirstSight = view ? view->phoneField()->text() : QString();
            });
        road.open();
        ASSERT_TRUE(waitFor([&] { return !title.isEmpty(); }, 120000));
        QObject::disconnect(opened);
        qunsetenv("TAVLIN_SIM_PROGRAMS");
        ASSERT_TRUE(view);
        const QString prefix = QString::fromUtf8(road.title);
        ASSERT_TRUE(title.startsWith(prefix)) << title.toStdString();
        const QString number = title.mid(prefix.size());
        EXPECT_TRUE(number.contains(u'-'))
            << "titled with the formatted number " << number.toStdString();
        EXPECT_EQ(phoneAtFirstSight.toStdString(), number.toStdString());
        // The bar brings the second tab to the front a moment later.
        ASSERT_TRUE(waitFor([&] { return view->isVisible(); }));
        EXPECT_FALSE(first->isVisible());
        QPointer<QLineEdit> typing = qobject_cast<QLineEdit *>(m_window.focusWidget());
        ASSERT_EQ(typing, road.phoneEditable ? view->phoneField() : view->phone2Field())
            << "the tab takes the keyboard at its phone";
        EXPECT_EQ(typing->text().toStdString(), road.phoneEditable ? number.toStdString() : "");

        ASSERT_TRUE(keyboardOn(typing));
        testing::pressOnFocus(typing, Qt::Key_A, Qt::ControlModifier);
        testing::typeOnFocus(typing, QLatin1String(road.typed));
        // The call is filled and its customer looked up while the operator is at the field.
        ASSERT_TRUE(waitFor([&] {
            return !view->controller().place(call_editor::startPlace).keyword.isEmpty() &&
                   console.all().contains(QStringLiteral("onGetCustomerInfoReceived"));
        }));
        EXPECT_TRUE(typing->hasFocus());
        EXPECT_EQ(typing->text().toStdString(), road.typed);
        EXPECT_EQ(view->phoneField()->text().toStdString(),
                  road.phoneEditable ? road.typed : number.toStdString());
        testing::pressKey(typing, Qt::Key_Tab);
        ASSERT_FALSE(typing->hasFocus());
        EXPECT_EQ(typing->text().toStdString(), road.left);
        if (road.phoneEditable) {
            EXPECT_FALSE(view->controller().customer())
                << "the opening number's customer stays away";
        }

        ASSERT_EQ(board->callTabs().closeRequested(board->callTabs().callTabs().back().id), DrCallTabs::Close::closed);
        testing::runPosted();
        ASSERT_TRUE(view.isNull()) << "the closed tab's editor is gone";
        ASSERT_TRUE(waitFor([&] { return first->isVisible(); }))
            << "the first tab is back in front";
    }
}

// The focus events one widget receives, with their reasons.
class FocusLog final : public QObject
{
public:
    explicit FocusLog(QWidget *watched) : QObject(watched) { watched->installEventFilter(this); }
    std::vector<std::pair<QEvent::Type, Qt::FocusReason>> events;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            events.emplace_back(event->type(), static_cast<QFocusEvent *>(event)->reason());
        return false;
    }
};

// A request under the wait dialog while the operator is typing a number (a 12-digit 0505
// number, 11 digits in): the dialog takes the keyboard from the window, not from the phone.
// The partial number is not looked up nor reformatted, the caret stays, and the operator
// types on where they were once the dialog is gone.
TEST_F(DrCallListScreen, AWaitDialogWhileThePhoneIsTypedLeavesItAsTyped)
{
    auto *board = openBoard();
    ASSERT_TRUE(board);
    board->findChild<QPushButton *>(QStringLiteral("drCallListNewCall"))->click();
    auto *view = board->findChild<DrCallView *>();
    ASSERT_TRUE(view);
    ASSERT_TRUE(waitFor([&] { return !view->controller().policyDesc().isEmpty(); })) << "filled";
    QLineEdit *phone = view->phoneField();
    QApplication::setActiveWindow(&m_window);
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == phone; }));
    testing::typeOnFocus(phone, QStringLiteral("05051234567"));
    ASSERT_EQ(phone->cursorPosition(), 11);

    // The board's wait dialog held around a request until it has surely shown.
    auto *log = new FocusLog(phone);
    board->host().holdProgress();
    std::optional<ReplyBytes> reply;
    board->host().commands().getDrCallInfo(board->controller().callItems().front()->iddrcall,
                                           [&](ReplyBytes r) { reply = r; });
    ASSERT_TRUE(waitFor([&] { return reply.has_value() && !log->events.empty(); }));
    EXPECT_EQ(log->events.front(), std::make_pair(QEvent::FocusOut, Qt::ActiveWindowFocusReason))
        << "the wait dialog took the keyboard";
    WaitOverlay *wait = WaitOverlay::of(&m_window);
    EXPECT_TRUE(wait->isVisible());
    board->host().releaseProgress();
    ASSERT_TRUE(waitFor([&] { return !wait->isVisible(); }));
    // Offscreen nobody hands the keyboard back after a dialog; the app's keyboard habits do.
    QApplication::setActiveWindow(&m_window);
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == phone; }));

    testing::settle();
    const auto &asked = m_server.requests();
    EXPECT_EQ(std::count_if(asked.begin(), asked.end(),
                            [](const auto &r) { return r.command == "CUSTGET"; }),
              0)
        << "the partial number is not looked up";
    EXPECT_EQ(phone->text().toStdString(), "05051234567") << "as typed";
    EXPECT_EQ(phone->cursorPosition(), 11);
    testing::typeOnFocus(phone, QStringLiteral("8"));
    EXPECT_EQ(phone->text().toStdString(), "050512345678");
    EXPECT_EQ(view->controller().cidText().toStdString(), "050512345678");
}

// Opened from the menu the window is already shown: "접수" still holds the keyboard.
TEST_F(DrCallListScreen, OpenedOnAShownWindowTheNewCallButtonHoldsTheFocus)
{
    m_window.show();
    QApplication::setActiveWindow(&m_window);
    auto *board = dynamic_cast<DrCallListSceneState *>(m_nav.pushNamed(QStringLiteral("/DrCallList")));
    ASSERT_TRUE(board);
    auto *newCall = board->findChild<QPushButton *>(QStringLiteral("drCallListNewCall"));
    EXPECT_TRUE(waitFor([&] { return m_window.focusWidget() == newCall; }));
}

// The selected row's detail is drawn under the row. Chosen anywhere in the list, the first
// and the last call too, the row comes into sight with its whole detail (a detail taller
// than the list from the row's line at the top).
TEST_F(DrCallListScreen, TheSelectedRowsDetailLiesUnderItAndStaysInView)
{
    auto *board = openBoard();
    ASSERT_TRUE(board);
    searchAllStates(board);
    const auto &rows = board->controller().filteredCallItems();
    ASSERT_GT(rows.size(), 8u) << "the demo office lists more rows than fit";
    auto *table = board->findChild<QTableView *>(QStringLiteral("drCallListTable"));
    const struct
    {
        QSize window;
        DrCallItemPtr row;
    } cases[] = {
        {{1280, 760}, rows.back()},  {{1280, 760}, rows.front()}, {{1280, 760}, rows[rows.size() - 2]},
        {{1024, 480}, rows.back()},  {{1024, 480}, rows.front()}, {{1024, 480}, rows[rows.size() / 2]},
    };
    for (const auto &[window, row] : cases) {
        SCOPED_TRACE(std::to_string(window.height()) + " row " + std::to_string(board->model().rowOf(row->iddrcall)));
        m_window.resize(window);
        testing::settle(20);
        board->controller()._onDrCallItemSelected(row->iddrcall);
        QPointer<DrCallDetailView> detail;
        ASSERT_TRUE(waitFor([&] {
            detail = board->detailView();
            return detail && detail->iddrcall() == row->iddrcall && detail->isVisible();
        }));
        testing::settle(50);
        ASSERT_TRUE(detail) << "the shown detail was replaced";
        ASSERT_EQ(board->detailView(), detail.data());
        const int r = board->model().rowOf(row->iddrcall);
        const int top = table->rowViewportPosition(r);
        EXPECT_EQ(detail->parentWidget(), table->viewport());
        EXPECT_EQ(detail->geometry().top(), top + 30);
        EXPECT_GE(top, 0) << "the selected row is in view";
        EXPECT_LE(top + 30, table->viewport()->height());
        EXPECT_EQ(table->rowHeight(r), 30 + detail->height());
        EXPECT_EQ(detail->width(), table->viewport()->width());
        const int seen = table->viewport()->height();
        if (table->rowHeight(r) > seen) {
            EXPECT_EQ(top, 0) << "a detail taller than the list shows from its row";
        } else {
            EXPECT_LE(detail->geometry().bottom(), seen) << "the detail is in view to its end";
        }
        // Unselected again for the next case.
        board->controller()._onDrCallItemSelected(row->iddrcall);
        ASSERT_TRUE(waitFor([&] { return board->detailView() == nullptr; }));
    }
    m_window.resize(1024, 480);
    board->controller()._onDrCallItemSelected(rows.back()->iddrcall);
    ASSERT_TRUE(waitFor([&] { return board->detailView() && board->detailView()->isVisible(); }));
    testing::settle(50);
    shoot("board_detail_under_row.png");
    // Unselected, every row is one line again.
    board->controller()._onDrCallItemSelected(rows.back()->iddrcall);
    ASSERT_TRUE(waitFor([&] { return board->detailView() == nullptr; }));
    for (int r = 0; r < board->model().rowCount(); ++r)
        EXPECT_EQ(table->rowHeight(r), 30) << r;
}


// What comes in after a row's detail is shown (its call fetched again, hand-over settings
// stored elsewhere) keeps that detail, the operator's typing and focus in it included.
TEST_F(DrCallListScreen, TheShownDetailStaysWhenItsCallOrTheSettingsComeAgain)
{
    auto *board = openBoard();
    ASSERT_TRUE(board);
    const DrCallItemPtr row = selectFirstRowIn(board, 1);
    ASSERT_TRUE(row);
    ASSERT_TRUE(waitFor([&] {
        auto *line = board->detailView() ? board->detailView()->findChild<DriverAssignmentView *>() : nullptr;
        return line && line->isVisible();
    }));
    const QPointer<DrCallDetailView> detail = board->detailView();
    const QPointer<QLineEdit> search = detail->findChild<QLineEdit *>(QStringLiteral("driverSearch"));
    ASSERT_TRUE(search);
    typeInto(search, QStringLiteral("최"));

    // Another screen stores a DID for the call's branch.
    DataHome::exportConf.entry(row->idbranch).logi.did = "0215881234";
    DataHome::writeExportConf();
    testing::settle(50);
    ASSERT_TRUE(detail) << "the detail was built again for the settings";
    auto *logi = detail->findChild<QFrame *>(QStringLiteral("drCallListLogiBox"));
    ASSERT_TRUE(logi);
    EXPECT_EQ(logi->findChild<QLineEdit *>()->text(), formatPhoneNo(QStringLiteral("0215881234")));
    ASSERT_TRUE(search);
    EXPECT_EQ(search->text(), QStringLiteral("최"));
    EXPECT_TRUE(search->hasFocus());

    // The same call fetched again (a tab saved it, an action ended).
    int fetched = 0;
    QObject::connect(&board->controller(), &DrCallListController::selectCallChanged, detail, [&] { ++fetched; });
    board->controller().fetchCall(row->iddrcall);
    ASSERT_TRUE(waitFor([&] { return fetched > 0; }));
    testing::settle(50);
    ASSERT_TRUE(detail) << "the detail was built again for its own call";
    EXPECT_EQ(board->detailView(), detail.data());
}

// A call open in an editor tab offers nothing on the board: its row's detail stays away and
// the row one line high while the list is scrolled and the window resized, and comes back
// when the tab closes.
TEST_F(DrCallListScreen, ACallOpenInATabKeepsItsRowsDetailAway)
{
    auto *board = openBoard();
    ASSERT_TRUE(board);
    const DrCallItemPtr row = selectFirstRowIn(board, 1);
    ASSERT_TRUE(row);
    const QPointer<DrCallDetailView> detail = board->detailView();
    ASSERT_TRUE(detail && detail->button(DetailAction::modify));
    ASSERT_TRUE(waitFor([&] { return detail->isVisible(); }));
    detail->button(DetailAction::modify)->click();
    ASSERT_TRUE(waitFor([&] { return board->callTabs().isOpen(row->iddrcall); }));

    auto *table = board->findChild<QTableView *>(QStringLiteral("drCallListTable"));
    const auto away = [&] {
        testing::settle(20);
        const QPointer<DrCallDetailView> shown = board->detailView();
        EXPECT_FALSE(shown && shown->isVisible()) << "the detail of a call being edited shows";
        EXPECT_EQ(table->rowHeight(board->model().rowOf(row->iddrcall)), 30);
    };
    away();
    table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
    away();
    table->verticalScrollBar()->setValue(0);
    m_window.resize(1024, 480);
    away();
    m_window.resize(1280, 760);
    away();
    searchAllStates(board);
    away();

    board->callTabs().removeCallView(board->callTabs().callTabs().back().id);
    ASSERT_TRUE(waitFor([&] { return board->detailView() && board->detailView()->isVisible(); }));
    EXPECT_GT(table->rowHeight(board->model().rowOf(row->iddrcall)), 30);
}

// A double press of 접수 on a call whose checks fail shows its alert once.
TEST_F(DrCallListScreen, ADoublePressOfRegisterWithFailingChecksShowsOneAlert)
{
    auto *board = openBoard();
    ASSERT_TRUE(board);
    board->findChild<QPushButton *>(QStringLiteral("drCallListNewCall"))->click();
    DrCallView *view = nullptr;
    ASSERT_TRUE(waitFor([&] {
        view = board->findChild<DrCallView *>();
        return view && view->isVisible() && !view->controller().policyDesc().isEmpty();
    }));
    // A cash share with no total: the fare check fails.
    view->controller().setAmountText(call_editor::cashIndex, QStringLiteral("10000"));
    view->controller().onAmountFocusLost(call_editor::cashIndex);
    ASSERT_NE(view->controller().feeDifference(), 0);
    QPushButton *take = nullptr;
    for (QPushButton *b : view->findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("대리운전 접수"))
            take = b;
    ASSERT_TRUE(take);
    take->click();
    take->click();
    testing::settle(200);
    QStringList shown;
    for (AlertDialog *d : m_window.findChildren<AlertDialog *>())
        if (d->isVisible())
            shown << d->findChild<QLabel *>(QStringLiteral("alertMessage"))->text();
    ASSERT_EQ(shown.size(), 1) << shown.join(u'|').toStdString();
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("요금이 합계에 비해"))) << shown[0].toStdString();
}


// A click in a toggle's box beside its check box flips it; a click in a date field opens
// its picker, and a picked day lands in the field without a search.
TEST_F(DrCallListScreen, ToggleBoxesAndDateFieldsAnswerAClickAnywhere)
{
    auto *board = openBoard();
    ASSERT_TRUE(board);
    const auto click = [](QWidget *w, QPoint at) {
        QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    };
    const auto boxes = board->findChildren<QFrame *>(QStringLiteral("drCallListToggleBox"));
    ASSERT_EQ(boxes.size(), 2);
    QCheckBox *check = boxes[0]->findChild<QCheckBox *>();
    const QPoint beside(boxes[0]->width() - 2, boxes[0]->height() / 2);
    ASSERT_FALSE(check->geometry().contains(beside));
    click(boxes[0], beside);
    EXPECT_TRUE(board->controller().onlyMine());
    click(boxes[0], beside);
    EXPECT_FALSE(board->controller().onlyMine());

    auto *from = board->findChildren<DatePickField *>().value(0);
    ASSERT_TRUE(from);
    const auto searches = [this] {
        int n = 0;
        for (const auto &r : m_server.requests())
            n += r.command == "CALLLISTGET";
        return n;
    };
    const int searched = searches();
    click(from, QPoint(10, from->height() / 2));
    ASSERT_TRUE(from->picker());
    EXPECT_TRUE(from->picker()->isVisible());
    const QDate day = from->date().addDays(-3);
    emit from->picker()->clicked(day);
    EXPECT_EQ(from->text(), day.toString(QStringLiteral("yyyy-MM-dd")));
    EXPECT_EQ(board->controller().dateBeginText(), from->text());
    testing::settle(50);
    EXPECT_FALSE(from->picker());
    EXPECT_EQ(searches(), searched);
}


// The payment opens with the keyboard in its first card box.
TEST_F(DrCallListScreen, ThePaymentOpensWithTheFocusInTheFirstCardBox)
{
    auto *board = openBoard();
    ASSERT_TRUE(board);
    QApplication::setActiveWindow(&m_window);
    board->findChild<QPushButton *>(QStringLiteral("drCallListNewCall"))->click();
    DrCallView *view = nullptr;
    ASSERT_TRUE(waitFor([&] {
        view = board->findChild<DrCallView *>();
        return view && view->isVisible() && !view->controller().policyDesc().isEmpty();
    }));
    typeInto(view->phoneField(), QStringLiteral("01055551001"));
    view->phone2Field()->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(waitFor([&] { return view->controller().customer().has_value(); }));
    view->controller().onPayTypeSelect(2);
    view->amountField(call_editor::cashIndex)->setFocus(Qt::OtherFocusReason);
    QPushButton *pay = nullptr;
    for (QPushButton *b : view->findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("결제") && b->isVisible())
            pay = b;
    ASSERT_TRUE(pay);
    pay->click();
    ASSERT_TRUE(waitFor([&] { return view->paymentOverlayShown(); }));
    ASSERT_TRUE(m_window.focusWidget());
    EXPECT_EQ(m_window.focusWidget()->objectName(), QStringLiteral("cardNo1"));
}

} // namespace
} // namespace tavlin
