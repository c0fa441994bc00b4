// The driver screen's requests, exactly as its controller builds them, against the demo office.
#include "screen_base/demo_office_fixture.h"
#include "core/drivers/man_driver_controller.h"
#include "recording_host.h"

#include <gtest/gtest.h>

#include <set>

namespace tavlin {
namespace {

// Takes the requests recorded from the real controller, replays them on the demo office and reads
// the office's own list to see their effect.
class ManDriverStandinTest : public DemoOfficeFixture
{
protected:
    // Parses with the model's own readRows, so the rows are read just as the screen reads them.
    std::vector<Driver2> listOf(int idbranch)
    {
        const auto reply = ask([&](auto cb) { m_screen->getDriverList(idbranch, cb); });
        return readData(reply, [&](json::Element data) { return ManDriverModel::readRows(idbranch, data); });
    }
    // The pointer leads into the given vector and lasts only as long as that vector is unchanged;
    // an absent id gives null.
    static const Driver2 *byId(const std::vector<Driver2> &rows, int iddriver)
    {
        for (const Driver2 &d : rows)
            if (d.iddriver == iddriver)
                return &d;
        return nullptr;
    }
};

TEST_F(ManDriverStandinTest, TheDemoOfficeHasInsuredDriversInSeveralBranches)
{
    signIn();
    int branchesWithDrivers = 0;
    std::set<std::string> insurers;
    for (const BranchInfoPtr &b : DataHome::signedInStaff->branch) {
        const auto rows = listOf(b->idbranch);
        branchesWithDrivers += rows.empty() ? 0 : 1;
        for (const Driver2 &d : rows)
            insurers.insert(d.insurName);
    }
    EXPECT_GE(branchesWithDrivers, 4);
    EXPECT_GE(insurers.size(), 6u);
}

// The recording host and the office are not connected: replay carries a request over, and the test
// hands back the replies the controller needs to go on.
TEST_F(ManDriverStandinTest, RegisterChangeAndRemoveBodiesAreTakenByTheOffice)
{
    signIn();
    testing::RecordingHost host;
    ManDriverController controller(host);
    controller.start();
    host.virtualTimers.advance(ManDriverController::kFirstLoadDelayMs);
    host.server.answer("DRVLIST", R"({"result":0,"data":[]})");
    // Selecting branch 12 sends a second DRVLIST, which is answered after the loop.
    for (const auto &b : controller.picker().items())
        if (b->idbranch == 12)
            controller.picker().select(b);
    host.server.answer("DRVLIST", R"({"result":0,"data":[]})");

    controller.openAddPanel();
    DriverForm form{QStringLiteral(" 신기사 "), QStringLiteral("010-4444-5555"), QStringLiteral("D9001"),
                    QStringLiteral("삼성화재"), QStringLiteral("INS-77")};
    controller.onAddDriverSelect(form);
    host.answerYes();
    const auto registered = replay(host.server.last("DRVREG"));
    ASSERT_GT(registered.value("result", -1), 0) << registered.dump();
    // A successful registration returns the new driver's id as its result, and the later steps use
    // it.
    const int iddriver = registered["result"].get<int>();
    auto listed = listOf(12);
    const Driver2 *added = byId(listed, iddriver);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->name, "신기사");
    EXPECT_EQ(added->telno, "01044445555");
    EXPECT_EQ(added->insurNo, "INS-77");

    // The controller reloads after this reply, and the list given next holds the new driver;
    // without that row there would be nothing to select for the change.
    host.server.answer("DRVREG", ReplyBytes(QByteArray::fromStdString(registered.dump())));
    host.server.answer("DRVLIST", ReplyBytes(QByteArray::fromStdString(
        json::dump(json::JsonOut{{"result", 0}, {"data", json::JsonOut::array({added->toJson()})}}))));
    controller.onDriverUpdateSelected(iddriver);
    form.insurName = QStringLiteral("현대해상");
    controller.onUpdateDriverSelect(form);
    host.answerYes();
    ASSERT_GE(replay(host.server.last("DRVCHG")).value("result", -1), 0);
    // Refilling the vector ends the use of the pointer taken from it earlier, so the driver is
    // looked up anew.
    listed = listOf(12);
    ASSERT_NE(byId(listed, iddriver), nullptr);
    EXPECT_EQ(byId(listed, iddriver)->insurName, "현대해상");

    controller.onDriverRemoveSelect(iddriver);
    host.answerYes();
    ASSERT_GE(replay(host.server.last("DRVREM")).value("result", -1), 0);
    EXPECT_EQ(byId(listOf(12), iddriver), nullptr);
}

} // namespace
} // namespace tavlin
