// The notice and suggestion screens' requests, exactly as their controllers build them,
// against the demo office.
#include "screen_base/demo_office_fixture.h"
#include "core/notices/man_notice_controller.h"
#include "core/suggestions/suggestion_controller.h"
#include "recording_host.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tavlin {
namespace {

// The controllers talk only to the recording host, so nothing reaches the demo office until
// relay() carries a request over. The tests therefore decide when each reply arrives, and both
// screens run without drawn widgets.
class NoticeBoardStandinTest : public DemoOfficeFixture
{
protected:
    // Posts a recorded request to the demo office and hands its reply to the controller.
    json::JsonOut relay(testing::RecordingHost &host, const QString &command)
    {
        // Held by reference, because the entry that supplies the body here is also the one
        // answered below.
        testing::RecordingServer::Sent &sent = host.server.last(command);
        const auto body = json::JsonOut::parse(sent.body.toStdString());
        const auto reply = ask([&](auto cb) { m_screen->requestToServer(false, sent.command, body, cb); });
        host.server.answer(sent, ReplyBytes(QByteArray::fromStdString(reply.dump())));
        return reply;
    }
};

TEST_F(NoticeBoardStandinTest, ANoticeRegisteredAndChangedOnTheScreenIsWhatTheOfficeLists)
{
    signIn();
    testing::RecordingHost host;
    ManNoticeController controller(host);
    controller.start();
    // The first list request waits on a timer, so virtual time has to pass before relay() can find
    // it.
    host.virtualTimers.advance(ManNoticeController::kFirstLoadDelayMs);
    relay(host, QStringLiteral("NOTILISTGET"));
    const int before = controller.model().rowCount();
    ASSERT_GT(before, 2);

    controller.openAddPanel();
    controller.onAddNoticeSelect({true, QStringLiteral(" 설 연휴 운행 "), QStringLiteral("연휴에는 24시간 접수합니다.")});
    host.answerYes();
    const auto added = relay(host, QStringLiteral("NOTIADD"));
    ASSERT_GT(added.value("result", -1), 0) << added.dump();
    // No list has been fetched since the add, so this row comes from the controller's handling of
    // the reply, and its id must be the returned result.
    const int idnotice = controller.model().rowAt(0).idnotice;
    EXPECT_EQ(idnotice, added["result"].get<int>());

    controller.onNoticeUpdateSelected(idnotice);
    // Both the title and the popup flag change, so the reloaded row can't pass by still holding
    // the registered values.
    controller.onUpdateNoticeSelect({false, QStringLiteral("설 연휴 운행 안내"), QStringLiteral("연휴에는 24시간 접수합니다.")});
    host.answerYes();
    ASSERT_GE(relay(host, QStringLiteral("NOTICHG")).value("result", -1), 0);

    controller.onLoadNoticeListSelected();
    relay(host, QStringLiteral("NOTILISTGET"));
    ASSERT_EQ(controller.model().rowCount(), before + 1);
    const Notice &listed = controller.model().rowAt(0); // the office lists the newest first too
    EXPECT_EQ(listed.idnotice, idnotice);
    EXPECT_EQ(listed.title, "설 연휴 운행 안내");
    EXPECT_EQ(listed.showPopup, 0);
}

TEST_F(NoticeBoardStandinTest, TheOfficeHoldsAnsweredAndOpenReportsAndRefusesToChangeAnAnsweredOne)
{
    signIn();
    testing::RecordingHost host;
    SuggestionController controller(host);
    controller.start();
    host.virtualTimers.advance(SuggestionController::kFirstLoadDelayMs);
    relay(host, QStringLiteral("SUGGLISTGET"));
    // A reference into the model, so the checks after the later list reply read the new rows.
    const auto &rows = controller.model().rows();
    const auto answered = std::count_if(rows.begin(), rows.end(), [](const Suggestion &s) { return isAnswered(s); });
    EXPECT_GE(answered, 2);
    EXPECT_GE(std::ssize(rows) - answered, 2);

    controller.openAddPanel();
    // The spaces around the text must be gone when the office lists it again.
    controller.onAddSuggestionSelect(QStringLiteral(" 콜 목록을 엑셀로 받고 싶습니다. "));
    host.answerYes();
    ASSERT_GT(relay(host, QStringLiteral("SUGGADD")).value("result", -1), 0);
    relay(host, QStringLiteral("SUGGLISTGET"));
    EXPECT_EQ(rows.front().content, "콜 목록을 엑셀로 받고 싶습니다.");

    // This goes straight to the office, past the controller, to show that the office itself
    // refuses. A reply without a result reads as 0 and fails the check below.
    const auto refused = ask([&](auto cb) {
        const auto it = std::find_if(rows.begin(), rows.end(), [](const Suggestion &s) { return isAnswered(s); });
        m_screen->updateSuggestion(it->idsuggestion, QStringLiteral("바꿔 봅니다"), cb);
    });
    EXPECT_LT(refused.value("result", 0), 0);
}

} // namespace
} // namespace tavlin
