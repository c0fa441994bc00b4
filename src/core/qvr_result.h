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

    QString toString() const
    {
        return QStringLiteral("QvrResult, statusCode: %1, content: %2")
            .arg(statusCode)
            .arg(content);
    }
};

} // namespace tavlin
