/*
 * Checks how a single call's reply is merged into the list already on the board, without reading
 * the whole list again. Each test loads two rows in state 1, then feeds a call reply in directly
 * or answers the one a selection asked for. After that it looks at the row's fields, the loaded
 * call attached to it, the counts per state and the selection signal. A reply that cannot be read,
 * or that belongs to no row, has to leave the board as it was.
 */
#include <gtest/gtest.h>

#include "board_test_rows.h"
#include "core/board/dr_call_list_controller.h"
#include "virtual_board.h"

namespace tavlin {
namespace {

using board_test::reply;
using board_test::row;

// Gives a call in state 3 with a card share of 25,000, of which 5,000 is paid, so a patched row
// has to show 25,000 - 5,000 = 20,000 unpaid.
QByteArray callReply(int iddrcall, bool withPayment, bool withDriver)
{
    DrCall call;
    call.idbranch = 11;
    call.iddrcall = iddrcall;
    call.state = 3;
    call.cid = "01012341502";
    call.updateDate = "2026-12-14 09:31:00";
    if (withDriver)
        call.driver = Driver{4, "R4", "박기사", "01099998888", "", "", ""};
    call.payment = Payment{};
    call.payment->payType = 2;
    call.payment->fee = 25000;
    call.payment->card = 25000;
    call.payment->paidCard = 5000;
    call.start = Address::empty(AddressType::start);
    call.dest = Address::empty(AddressType::destination);
    json::JsonOut body = {{"result", iddrcall}, {"message", ""}};
    body["data"] = call.toJson().value();
    // Set to null after the call is turned into JSON, so the key is still there and just its value
    // is missing.
    if (!withPayment)
        body["data"]["payment"] = nullptr;
    return QByteArray::fromStdString(json::dump(body));
}

class DrCallRowPatch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        board.onInitState(QStringLiteral("11"), 9);
        json::JsonOut r1 = row(501, 1);
        // Row 501 starts with a driver, so the tests can tell a driver cleared by the reply from
        // one that was never set.
        r1["iddriver"] = 7;
        services.answer(reply(json::JsonOut::array({r1, row(502, 1)})));
    }
    // Gives null when the id has no row.
    DrCallItemPtr rowOf(int id) const
    {
        for (const DrCallItemPtr &r : board.callItems())
            if (r->iddrcall == id)
                return r;
        return nullptr;
    }

    board_test::VirtualBoard services;
    DrCallListController board{services.host, board_test::VirtualBoard::decoder()};
};

TEST_F(DrCallRowPatch, PatchTable)
{
    struct Case
    {
        bool payment;
        bool driver;
        // In the second case the reply has no driver, so iddriver drops from 7 to 0 instead of
        // keeping the old one. The third case lists the values the row was loaded with.
        int fee, payType, card, unpaidCard, iddriver;
    } cases[] = {
        {true, true, 25000, 2, 25000, 20000, 4},
        {true, false, 25000, 2, 25000, 20000, 0},
        // A call reply without a payment does not read: the row keeps everything.
        {false, true, 20000, 1, 0, 0, 7},
    };
    for (const Case &c : cases) {
        // Loads the list again for each case, since the patch of the case before would otherwise
        // still be on row 501.
        SetUp();
        board.onDrCallInfoReceived(callReply(501, c.payment, c.driver));
        const DrCallItemPtr r = rowOf(501);
        ASSERT_TRUE(r);
        // A loaded call hangs on the row just when the reply could be read, so this also tells a
        // refused reply from one that happened to bring the same values.
        EXPECT_EQ(bool(r->drCall), c.payment);
        EXPECT_EQ(r->state, c.payment ? 3 : 1);
        EXPECT_EQ(std::tie(r->fee, r->payType, r->card, r->unpaidCard, r->iddriver),
                  std::tie(c.fee, c.payType, c.card, c.unpaidCard, c.iddriver))
            << c.payment << c.driver;
        EXPECT_EQ(r->telno(), rowOf(501)->telno());
        EXPECT_FALSE(rowOf(502)->drCall);
    }
}

TEST_F(DrCallRowPatch, MissingRowChangesNothingSelectedRowFollows)
{
    std::vector<int> changed;
    QObject::connect(&board, &DrCallListController::selectCallChanged,
                     [&](std::shared_ptr<const DrCall> c) { changed.push_back(c->iddrcall); });
    const auto before = board.callItems();
    // No row has id 999, so the reply is dropped: no row is added and no selection signal goes
    // out.
    board.onDrCallInfoReceived(callReply(999, true, true));
    EXPECT_EQ(board.callItems(), before);
    EXPECT_TRUE(changed.empty());

    // Selecting a row asks for its call; the signal comes once that reply is in, not at the click.
    board._onDrCallItemSelected(502);
    services.answer(callReply(502, true, false));
    EXPECT_EQ(changed, std::vector<int>{502});
    board.onDrCallInfoReceived(callReply(501, true, false));
    EXPECT_EQ(changed, std::vector<int>{502}) << "only the selected row's call moves the selection inputs";
}

// A patched row's new state is counted at once, as the next list would count it (the row
// stays shown meanwhile); a row the filters hide stays uncounted.
TEST_F(DrCallRowPatch, EveryPatchCountsTheRowsNewState)
{
    const auto count = [&](int state) { return board.stateCounts()[std::size_t(state)]; };
    // Both rows begin in state 1. Each patch below moves one of them, so the counts must always
    // add up to the rows shown.
    ASSERT_EQ(count(1), 2);
    board.onDrCallInfoReceived(callReply(501, true, true)); // fetched again: running
    EXPECT_EQ(std::pair(count(1), count(3)), std::pair(1, 1));
    board.patchRow(502, [](DrCallItem &r) { r.state = 4; }); // done
    EXPECT_EQ(std::tuple(count(1), count(3), count(4)), std::tuple(0, 1, 1));
    EXPECT_EQ(board.filteredCallItems().size(), 2u);

    // The filter leaves just 501 visible. Row 502 then goes from state 4 to 5, and neither state
    // counts it, while 501 still makes up the 1 in state 3.
    board.setOrderNoFilter(QStringLiteral("501"));
    board.patchRow(502, [](DrCallItem &r) { r.state = 5; });
    EXPECT_EQ(std::tuple(count(3), count(4), count(5)), std::tuple(1, 0, 0));
}

TEST_F(DrCallRowPatch, AnOpenCallsRowStaysSelectedAndAnExternalDriverPatchesTheLoadedCall)
{
    QStringList &notices = services.host.notices;
    notices.clear();
    board.setOpenCallCheck([](int id) { return id == 502; });
    board._onDrCallItemSelected(502);
    services.answer(callReply(502, true, false));
    // Selecting the row again while its call is open for editing gives a notice and keeps the
    // selection on 502.
    board._onDrCallItemSelected(502);
    EXPECT_EQ(board.selectedId(), 502);
    EXPECT_EQ(notices, QStringList{QStringLiteral("수정중인 호출입니다")});

    // Works on a copy, so the row's own call cannot change before patchLoadedCall hands the new
    // one over.
    auto call = std::make_shared<DrCall>(*rowOf(502)->drCall);
    call->drvextName = "홍길동";
    board.patchLoadedCall(call);
    EXPECT_EQ(rowOf(502)->drCall->drvextName, "홍길동");
    // A row whose call is not loaded takes nothing.
    auto other = std::make_shared<DrCall>(*call);
    other->iddrcall = 501;
    board.patchLoadedCall(other);
    EXPECT_FALSE(rowOf(501)->drCall);
}

} // namespace
} // namespace tavlin
