// The whole road on Linux: Ferrol's worker -> stand-in cavroferrol -> real shared memory ->
// corvoferrolapp on its simulated desktop -> BridgeResultJson back on the UI thread.
#include "ferrol_test_support.h"

#include "records/call/bridge_result_json.h"
#include "bridge_client/ferrol_link.h"
#include "core/net/geocoding.h"
#include "qt_test_helpers.h"

#include <gtest/gtest.h>

#include <QLibrary>
#include <QObject>

namespace tavlin::test {
namespace {

using tavlin::testing::waitFor;

// Drives one Ferrol worker per test and blocks the test thread until its answer comes back, so
// each test reads as a plain call and result.
class FerrolEndToEnd : public ::testing::Test, protected FerrolEnvironmentFixture
{
protected:
    // The variable belongs to the whole process, so a list left set here would still name running
    // programs for the next test.
    void TearDown() override { qunsetenv("TAVLIN_SIM_PROGRAMS"); }

    QString answerOf(const std::function<bool(Ferrol &, QObject *, Ferrol::Answer)> &start)
    {
        // The callback writes to locals of this function by reference, so the function has to stay
        // in waitFor until the answer is in.
        Ferrol ferrol(environment(QStringLiteral(STANDIN_FERROL_PATH)), Ferrol::kWorkerTimeout);
        QObject context;
        QString answer;
        bool answered = false;
        EXPECT_TRUE(start(ferrol, &context, [&](const QString &text) {
            answer = text;
            answered = true;
        }));
        // A separate flag marks arrival because an answer could be an empty text. If start()
        // refuses, the EXPECT above does not return and this wait runs to its limit.
        EXPECT_TRUE(waitFor([&] { return answered; }, 120000));
        return answer.trimmed();
    }
};

// The message fields are speed 3, hasDid true, regType 2 and the call; the leading 1 picks the
// Logi entry.
TEST_F(FerrolEndToEnd, HandsACallToTheSimulatedLogiD2AndTheAnswerPassesTheBoardsChecks)
{
    qputenv("TAVLIN_SIM_PROGRAMS", "logi_d2");
    const DrCall call = handoverCall();
    const QString text = answerOf([&](Ferrol &f, QObject *context, Ferrol::Answer done) {
        return f.startExport(1, {3, true, 2, call}, context, std::move(done));
    });

    // The answer is parsed in two layers: the outer record carries the result code and errMsg, and
    // its data is then parsed as the exported call.
    const auto answer = BridgeResultJson::fromText(text.toStdString());
    ASSERT_TRUE(answer.ok()) << answer.error() << " in " << text.toStdString();
    EXPECT_EQ(answer->result, 0) << answer->errMsg;
    const auto data = BridgeExportData::fromText(answer->data);
    ASSERT_TRUE(data.ok()) << data.error();
    // What the board compares: the phone, the fee sum, both places within 20 m.
    EXPECT_EQ(data->cid, call.cid);
    EXPECT_EQ(data->feeSum, call.payment->fee);
    // The cast drops the fraction, so 20.9 m counts as 20 and passes while 21.0 m fails.
    EXPECT_LE(static_cast<int>(getDistance(call.start->latitude, call.start->longitude, data->startLatitude,
                                           data->startLongitude)),
              20);
    EXPECT_LE(static_cast<int>(getDistance(call.dest->latitude, call.dest->longitude, data->destLatitude,
                                           data->destLongitude)),
              20);
    // The fixture's clock stands at 12:34:05.007, so the token is millisecond 7 followed by second
    // 5.
    EXPECT_EQ(registryToken(), QStringLiteral("75"));
}

// An import sends only a speed, so the values checked below come from the simulated order and not
// from handoverCall().
TEST_F(FerrolEndToEnd, TakesTheOrderOpenInTheSimulatedIconIn)
{
    qputenv("TAVLIN_SIM_PROGRAMS", "icon2013_open_order");
    const QString text = answerOf([](Ferrol &f, QObject *context, Ferrol::Answer done) {
        return f.startImport(4, {3}, context, std::move(done));
    });
    const auto answer = BridgeResultJson::fromText(text.toStdString());
    ASSERT_TRUE(answer.ok()) << answer.error() << " in " << text.toStdString();
    EXPECT_EQ(answer->result, 0) << answer->errMsg;
    json::JsonDocument doc;
    ASSERT_TRUE(doc.parse(answer->data));
    json::ObjectReader data(doc.root());
    EXPECT_EQ(data.textForm("cid"), "01012345678");
    EXPECT_EQ(data.integer("programType"), 4);
    EXPECT_EQ(data.textForm("feeSum"), "25000");
    ASSERT_TRUE(data.object("start"));
    EXPECT_TRUE(data.ok()) << data.error();
}

// The call itself is complete, which leaves the absent program as the reason for the answer.
TEST_F(FerrolEndToEnd, NoSimulatedProgramMeansNoApp)
{
    qunsetenv("TAVLIN_SIM_PROGRAMS");
    const QString text = answerOf([](Ferrol &f, QObject *context, Ferrol::Answer done) {
        return f.startExport(3, {2, false, 2, handoverCall()}, context, std::move(done));
    });
    EXPECT_EQ(text, QStringLiteral("no-app"));
}

// Calls the library without Ferrol in between, to pass arguments a worker would not build.
TEST_F(FerrolEndToEnd, TheStandInAnswersBadArgumentsWithAFailureCode)
{
    qputenv("TAVLIN_SIM_PROGRAMS", "logi_d2");
    QLibrary library(QStringLiteral(STANDIN_FERROL_PATH));
    ASSERT_TRUE(library.load()) << library.errorString().toStdString();
    using Put = char16_t *(*)(std::int32_t, const char16_t *, const char16_t *, const char16_t *, const char16_t *,
                              const char16_t *, std::int32_t, std::int32_t);
    // resolve() yields an untyped pointer, so the compiler cannot check Put against the library.
    // Its parameter order has to stay speed, program, token, getScript, setScript, callJson,
    // hasDid, regType.
    const auto put = reinterpret_cast<Put>(library.resolve("putLogiD2"));
    const auto freeResult = reinterpret_cast<void (*)(char16_t *)>(library.resolve("freeResult"));
    ASSERT_TRUE(put && freeResult);
    // Each row spoils one argument: the first two have bad call text, the third a program name
    // with a path. The last is well formed but names a program that does not exist, hence 903
    // instead of 901.
    const struct
    {
        const char16_t *program;
        const char16_t *callJson;
        int code;
    } cases[] = {
        {u"corvoferrolapp.exe", u"not json", 901},
        {u"corvoferrolapp.exe", u"{\"cid\":{}}", 901},
        {u"../corvoferrolapp", u"{}", 901},
        {u"nosuchprogram.exe", u"{}", 903},
    };
    for (const auto &c : cases) {
        char16_t *result = put(3, c.program, u"t", u"", u"", c.callJson, 0, 2);
        ASSERT_NE(result, nullptr);
        // fromUtf16 makes its own copy, which has to happen before freeResult gives the buffer
        // back.
        const QString text = QString::fromUtf16(result);
        freeResult(result);
        const auto answer = BridgeResultJson::fromText(text.toStdString());
        ASSERT_TRUE(answer.ok()) << text.toStdString();
        EXPECT_EQ(answer->result, c.code) << text.toStdString();
    }
}

} // namespace
} // namespace tavlin::test
