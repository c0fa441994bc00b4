#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QDateTime>
#include <QString>

#include "common/expected.h"
#include "records/json_rules.h"
#include "records/call/dr_call.h"

namespace tavlin {

// One row of the call board, read from a "CALLLISTGET" reply row. Texts stay UTF-8 until a
// cell shows them; the full call is attached once "DRCALLGET" loaded it.
struct DrCallItem final
{
    // The row's texts, by place in its text block.
    enum class Text : std::uint8_t { name, regdate, updatedate, start, dest, staffname, telno };
    static constexpr std::size_t kTextCount = 7;

    int idbranch = 0;
    int iddrcall = 0;
    int state = 0;
    int programIn = 0;
    int programOut = 0;
    int receptType = 0;
    int callType = 0;
    int idpayment = 0;
    int idpaymentresult = 0;
    int payType = 0;
    int card = 0;
    int unpaidCard = 0;
    int idpaymweb = 0;
    int fee = 0;
    int idstaff = 0;
    int idcustomer = 0;
    int iddriver = 0;
    std::shared_ptr<const DrCall> drCall;

    std::string_view text(Text which) const;
    std::string_view name() const { return text(Text::name); }
    std::string_view regdate() const { return text(Text::regdate); }
    std::string_view updatedate() const { return text(Text::updatedate); }
    std::string_view start() const { return text(Text::start); }
    std::string_view dest() const { return text(Text::dest); }
    std::string_view staffname() const { return text(Text::staffname); }
    std::string_view telno() const { return text(Text::telno); }
    void setText(Text which, std::string_view value);
    // All texts at once, in the order of Text.
    void setTexts(const std::array<std::string_view, kTextCount> &texts);

    // One pass over the row's keys; a required key missing or null, a number that is not
    // a whole number (or its text), or a text that is not a string fails the row.
    static Expected<DrCallItem> fromJson(json::Element element);
    // Reads a row as fromJson does, for a list read again: when earlierRow(iddrcall) gives a
    // row holding the same values, that row itself is the result (a refresh mostly repeats
    // its rows, and a repeated row then costs no copy); otherwise a new row that keeps the
    // earlier row's loaded call. earlierRow gives none for a row to read afresh.
    static Expected<std::shared_ptr<const DrCallItem>>
    reread(json::Element element, const std::function<std::shared_ptr<const DrCallItem>(int iddrcall)> &earlierRow);

    bool isToNormalStateButtonVisible() const;
    bool isToWaitStateButtonVisible() const;
    bool isToInquiryStateButtonVisible() const;
    bool isDoneButtonVisible() const;
    bool isReApplyButtonVisible() const;
    bool isRefundButtonVisible() const;
    bool isBaechaButtonVisible() const;
    bool isPayableCall() const;

    // Labels; the empty text for a code outside the tables.
    QString getStateString() const;
    QString getPaymentTypeString() const;
    QString getRelatedProgram() const;
    QString getCallTypeString() const;
    QString getReceptTypeString() const;
    QString getDateString() const;
    QString getTimeString() const;
    // regdate as a local time; invalid when it does not read.
    QDateTime registeredAt() const;
    // updatedate likewise.
    QDateTime updatedAt() const;
    // A time the server wrote ("yyyy-MM-dd HH:mm:ss"); invalid when it does not read.
    static QDateTime serverTime(std::string_view written);
    // A call on the board is at most this old; beyond it a clock is wrong.
    static constexpr qint64 kMaxElapsedMinutes = 366LL * 24 * 60;
    // Whole minutes since regdate as of now; the empty text when regdate does not read or
    // lies further back than kMaxElapsedMinutes.
    QString getElepsedTime(const QDateTime &now = QDateTime::currentDateTime()) const;
    // ARGB of the row by state; none for the states drawn in the theme's darkCircleColor.
    std::optional<std::uint32_t> getColor() const;
    static std::optional<std::uint32_t> stateColor(int state);

    // Same values and the same loaded call object.
    bool operator==(const DrCallItem &) const = default;

private:
    // The texts back to back, text i ending at m_textEnds[i]: one block instead of a
    // string each, for a board holds thousands of rows.
    std::string m_texts;
    std::array<std::uint32_t, kTextCount> m_textEnds{};
};

using DrCallItemPtr = std::shared_ptr<const DrCallItem>;

} // namespace tavlin
