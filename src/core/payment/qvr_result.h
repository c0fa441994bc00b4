#pragma once

#include <QString>

namespace tavlin {

// Outcome of one card-payment gateway call. statusCode 0 is HTTP 200 with the gateway's
// body in `content`; a negative code carries a Korean error text instead.
struct QvrResult final
{
    static constexpr int kNoAnswer = -4;

    int statusCode = kNoAnswer;
    QString content;
    // No answer although the request may have reached the gateway (time-out, connection cut
    // after sending): a card may have been charged, so callers must not treat it as a refusal.
    bool outcomeUnknown = false;

    // Said instead of "미정의 오류" when a card may have been charged: a retry could charge twice.
    static QString outcomeUnknownText()
    {
        return QStringLiteral(
            "결제 결과를 확인할 수 없습니다. 결제 내역을 확인하기 전에는 다시 결제하지 마세요.");
    }

    // A cancellation whose answer was not read: it may have gone through, so the operator
    // checks at the gateway or tries it again (the gateway refuses a second cancellation).
    static QString cancelUnknownText()
    {
        return QStringLiteral("결제 취소 결과를 확인할 수 없습니다. 결제사에서 취소 여부를 확인하세요.");
    }

    QString toString() const
    {
        return QStringLiteral("QvrResult, statusCode: %1, content: %2")
            .arg(statusCode)
            .arg(content);
    }
};

} // namespace tavlin
