/*
 * Runs the board's host without real waiting or a real server: a test moves a virtual clock,
 * answers recorded requests one by one and asks which of the board's timers run. Construction
 * fills static state in DataHome and destruction clears it, so two boards alive at once would
 * disturb each other. The request and timer views keep no copies; they read the host anew on each
 * call and so show its present state.
 */
#pragma once

#include "core/home/data_home.h"
#include "core/board/dr_call_list_controller.h"
#include "records/people/staff.h"
#include "recording_host.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace tavlin::board_test {

// What a "CALLLISTGET" asked for.
struct CallListQuery final
{
    QString branch;
    QString dateBegin;
    QString dateEnd;
    QString state;
    // Compares field by field, so a test can check a whole query at once; a field the request
    // lacked reads as an empty string.
    bool operator==(const CallListQuery &) const = default;
};

// The board's host on a virtual clock (09:30 on 2026-12-14), the board recorded as the
// current screen and a staff member signed in; requests are answered oldest first.
class VirtualBoard final
{
public:
    struct Request
    {
        QString command; // "CALLLISTGET" or "DRCALLGET"
        CallListQuery query;
        // Stays 0 when the request's data holds no such number, since toInt() falls back to 0.
        int iddrcall = 0;
    };

    VirtualBoard()
    {
        host.clock = QDateTime(QDate(2026, 12, 14), QTime(9, 30));
        DataHome::selectSceneId = SceneId::callList;
        auto staff = std::make_shared<Staff>();
        staff->idstaff = 9;
        staff->idbranch = 11;
        DataHome::signedInStaff = staff;
    }
    ~VirtualBoard()
    {
        DataHome::signedInStaff.reset();
        DataHome::selectSceneId = SceneId::home;
    }

    static FieldDecoder decoder()
    {
        return [](std::string_view text) { return Expected<std::string>(std::string(text)); };
    }
    void advance(qint64 ms) { host.virtualTimers.advance(ms); }
    bool isBoardTimerActive(BoardTimer t) const
    {
        return host.virtualTimers.isActive(DrCallListController::timerName(t));
    }
    // Answers the oldest open request.
    void answer(std::optional<QByteArray> bytes)
    {
        // The list keeps answered requests too, so the first one without the flag is the oldest
        // open one: with three sent and the first answered, the second is next. Returning at once
        // matters, as an answer may set off new requests that grow the list.
        for (tavlin::testing::RecordingServer::Sent &s : host.server.sent)
            if (!s.answered)
                return host.server.answer(s, std::move(bytes));
        ADD_FAILURE() << "no request is open";
    }
    std::size_t open() const
    {
        return std::size_t(std::count_if(host.server.sent.begin(), host.server.sent.end(),
                                         [](const auto &s) { return !s.answered; }));
    }
    std::size_t countOf(const char *command) const { return std::size_t(host.server.count(QLatin1String(command))); }

    tavlin::testing::RecordingHost host;

    // The requests as sent.
    struct Requests
    {
        const tavlin::testing::RecordingServer &server;
        std::size_t size() const { return server.sent.size(); }
        bool empty() const { return server.sent.empty(); }
        Request operator[](std::size_t i) const
        {
            // at() checks the index, so a wrong one throws instead of reading past the end.
            const auto &sent = server.sent.at(i);
            const QJsonObject data = QJsonDocument::fromJson(sent.body.toUtf8()).object()[u"data"].toObject();
            return {sent.command,
                    {data[u"branch"].toString(), data[u"dateBegin"].toString(), data[u"dateEnd"].toString(),
                     data[u"state"].toString()},
                    data[u"iddrcall"].toInt()};
        }
        // With nothing sent, size() - 1 wraps round to the largest size_t and at() throws.
        Request back() const { return (*this)[size() - 1]; }
    } requests{host.server};

    // The board's three timers that run.
    struct BoardTimers
    {
        const VirtualBoard &board;
        std::size_t size() const
        {
            std::size_t n = 0;
            // Counts from 0 to 3: with the countdown and minute timers running and reserve
            // stopped, the size is 2.
            for (BoardTimer t : {BoardTimer::reserve, BoardTimer::countdown, BoardTimer::minute})
                n += board.isBoardTimerActive(t) ? 1 : 0;
            return n;
        }
        bool empty() const { return size() == 0; }
    } timers{*this};
};

} // namespace tavlin::board_test
