// Ferrol's worker bodies and runner against the scripted bridge library.
#include "ferrol_test_support.h"
#include "scripted_ferrol.h"

#include "bridge_client/ferrol_link.h"
#include "common/field_cipher.h"
#include "qt_test_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavlin::test {
namespace {

using scripted_ferrol::Script;
using tavlin::testing::ConsoleCapture;
using tavlin::testing::settle;
using tavlin::testing::waitFor;

const QString kScripted = QStringLiteral(SCRIPTED_FERROL_PATH);
const std::u16string kAnswer = u"{\"result\":0,\"errMsg\":\"\",\"debugData\":\"\",\"data\":{\"cid\":\"01098765432\"}}";

// The scripts are compared as whole strings, so the double spaces count and the %f and %s marks
// must reach the library unfilled.
const std::u16string kLogiSet =
    u"function corvoPoiFunc(){  var pt = new naver.maps.LatLng(%f, %f); var opt = {duration: 0}; map.panTo(pt,opt); "
    u"return true; } corvoPoiFunc();";
const std::u16string kIconGet = u"function corvoPoiFunc(){  return GetCenter(); } corvoPoiFunc();";
const std::u16string kIconSet = u"function corvoPoiFunc(){ var pt = new Tmapv2.LatLng(%f, %f); external.%s(pt); "
                                u"return true; } corvoPoiFunc();";
const std::u16string kCmanerGet = u"function corvoPoiFunc(){  return marker.getPosition().toString(); } corvoPoiFunc();";
// This script names its function pelvantoPoiFunc where the others use corvoPoiFunc. The comparison
// is exact, so the name has to stay as it is in both the definition and the call.
const std::u16string kCmanerSet =
    u"function pelvantoPoiFunc(){  var pt = new naver.maps.LatLng(%f, %f); selmarker.setMap(map); "
    u"selmarker.setPosition(pt); markers.push(selmarker); document.getElementById(\"lat\").value = pt.lat(); "
    u"document.getElementById(\"lng\").value = pt.lng(); var opt = {duration: 0}; map.panTo(pt,opt); return true; } "
    u"pelvantoPoiFunc();";

// The call's BridgeCallJson text, DID without dashes.
const std::u16string kCallJson =
    u"{\"branchName\":\"본점\",\"did\":\"0212345678\",\"cid\":\"01098765432\",\"cid2\":\"\",\"feeCard\":\"0\","
    u"\"feeCash\":\"25000\",\"feeMileage\":\"0\",\"feePostpaid\":\"0\",\"feeSum\":\"25000\",\"payType\":1,"
    u"\"programType\":0,\"remark\":\"조수석 탑승\",\"remark2\":\"영수증 요청\",\"taksong\":\"N\","
    u"\"start\":{\"search\":\"역삼역\",\"desc\":\"서울 강남구 역삼동\",\"latitude\":13500226,\"longitude\":45733096},"
    u"\"dest\":{\"search\":\"판교역\",\"desc\":\"경기 성남시 분당구 삼평동\",\"latitude\":13462114,"
    u"\"longitude\":45760038},\"via1\":null,\"via2\":null,\"via3\":null}";

// Lets the case tables below hold a worker body as a plain value, which run() turns into the call.
enum class Entry { exportToLogi, exportToCallmaner, exportToIcon, importFromLogi, importFromCallmaner, importFromIcon };

// The names double as the prefix expected in printed errors, so they must match what each worker
// body prints.
const char *entryName(Entry e)
{
    switch (e) {
    case Entry::exportToLogi: return "exportToLogi";
    case Entry::exportToCallmaner: return "exportToCallmaner";
    case Entry::exportToIcon: return "exportToIcon";
    case Entry::importFromLogi: return "importFromLogi";
    case Entry::importFromCallmaner: return "importFromCallmaner";
    case Entry::importFromIcon: return "importFromIcon";
    }
    // Reached only for a value outside the enum. With no default label in the switch, a compiler
    // can still warn when a new entry is not handled.
    return "";
}

// Calls the static worker bodies directly on the test thread. No Ferrol object or worker thread
// takes part, so the record is complete as soon as run() returns.
class FerrolLink : public ::testing::Test, protected FerrolEnvironmentFixture
{
protected:
    // Maps an Entry to its worker body, with the fixture's environment for the given library.
    QString run(Entry entry, const QString &library = kScripted, ExportWorkerMessage message = {})
    {
        // A message without a start counts as "not given" and is replaced whole, its speed and
        // flags included. A test of an incomplete call therefore has to call the worker body
        // itself.
        if (!message.call.start)
            message = exportMessage();
        const FerrolEnvironment env = environment(library);
        // Imports take nothing but the speed from the message.
        const ImportWorkerMessage import{message.speed};
        switch (entry) {
        case Entry::exportToLogi: return Ferrol::exportToLogi(message, env);
        case Entry::exportToCallmaner: return Ferrol::exportToCallmaner(message, env);
        case Entry::exportToIcon: return Ferrol::exportToIcon(message, env);
        case Entry::importFromLogi: return Ferrol::importFromLogi(import, env);
        case Entry::importFromCallmaner: return Ferrol::importFromCallmaner(import, env);
        case Entry::importFromIcon: return Ferrol::importFromIcon(import, env);
        }
        return {};
    }
    static ExportWorkerMessage exportMessage(bool hasDid = true, int regType = 3, int speed = 1)
    {
        return {speed, hasDid, regType, handoverCall()};
    }
    // Comparing with this text works only while encoding the same plain text under the same key
    // gives the same result.
    static QString encodedToken(const QString &plain)
    {
        return FieldCipher::create(kFieldKey)->encode(plain);
    }
};

// Checks both the choice of function and the questions that led to it, since asking for a version
// too many or in another order would also change the record.
TEST_F(FerrolLink, EachEntryAsksItsFindsInOrderAndCallsTheFunctionOfTheRunningVersion)
{
    struct Case
    {
        Entry entry;
        // Names of the Find functions that answer 1; the rest answer 0.
        std::set<std::string> running;
        std::vector<std::string> finds;
        std::string called; // empty: "no-app"
    };
    // With D2 and D5 both running, the first row stops after FindLogiD2App and calls putLogiD2.
    // With D5 alone, both finds are asked before putLogiD5 is called. Where only another maker's
    // program runs, the entry asks its own finds and ends in "no-app".
    const Case cases[] = {
        {Entry::exportToLogi, {"FindLogiD2App", "FindLogiD5App"}, {"FindLogiD2App"}, "putLogiD2"},
        {Entry::exportToLogi, {"FindLogiD5App"}, {"FindLogiD2App", "FindLogiD5App"}, "putLogiD5"},
        {Entry::exportToLogi, {"FindIcon2013App"}, {"FindLogiD2App", "FindLogiD5App"}, ""},
        {Entry::exportToIcon, {"FindIcon2013App"}, {"FindIcon2013App"}, "putIcon2013"},
        {Entry::exportToIcon, {"FindLogiD2App"}, {"FindIcon2013App"}, ""},
        {Entry::exportToCallmaner, {"FindCManerXE4App"}, {"FindCManerXE4App"}, "putCManerXE4"},
        {Entry::exportToCallmaner, {}, {"FindCManerXE4App"}, ""},
        {Entry::importFromLogi, {"FindLogiD2App", "FindLogiD5App"}, {"FindLogiD2App"}, "getLogiD2"},
        {Entry::importFromLogi, {"FindLogiD5App"}, {"FindLogiD2App", "FindLogiD5App"}, "getLogiD5"},
        {Entry::importFromLogi, {}, {"FindLogiD2App", "FindLogiD5App"}, ""},
        {Entry::importFromIcon, {"FindIcon2013App"}, {"FindIcon2013App"}, "getIcon2013"},
        {Entry::importFromCallmaner, {"FindCManerXE4App"}, {"FindCManerXE4App"}, "getCManerXE4"},
        {Entry::importFromCallmaner, {"FindLogiD2App"}, {"FindCManerXE4App"}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(entryName(c.entry)) + " -> " + (c.called.empty() ? "no-app" : c.called));
        // A fresh script also empties the record, so the counts below belong to this row alone.
        scripted_ferrol::reset({c.running, kAnswer});
        const QString text = run(c.entry);
        const auto record = scripted_ferrol::record();
        EXPECT_EQ(record.finds, c.finds);
        if (c.called.empty()) {
            EXPECT_EQ(text, QStringLiteral("no-app"));
            EXPECT_TRUE(record.calls.empty());
            // Nothing was returned by the library, so nothing may be handed to freeResult either.
            EXPECT_TRUE(record.freed.empty());
        } else {
            EXPECT_EQ(text, QString::fromStdU16String(kAnswer)); // passed on unchanged
            ASSERT_EQ(record.calls.size(), 1u);
            EXPECT_EQ(record.calls[0].function, c.called);
            // The returned pointer goes back to freeResult once, after the text was copied.
            ASSERT_EQ(record.returned.size(), 1u);
            EXPECT_EQ(record.freed, record.returned);
        }
    }
}

// An empty script in a row means that the library must receive no text there: Logi gets no
// getScript, and imports have no setScript to pass.
TEST_F(FerrolLink, ArgumentsAreTheLibrarysByteForByte)
{
    struct Case
    {
        Entry entry;
        std::string running;
        std::u16string getScript;
        std::u16string setScript;
    };
    const Case cases[] = {
        {Entry::exportToLogi, "FindLogiD2App", u"", kLogiSet},
        {Entry::exportToLogi, "FindLogiD5App", u"", kLogiSet},
        {Entry::exportToIcon, "FindIcon2013App", kIconGet, kIconSet},
        {Entry::exportToCallmaner, "FindCManerXE4App", kCmanerGet, kCmanerSet},
        {Entry::importFromLogi, "FindLogiD5App", u"", u""},
        {Entry::importFromIcon, "FindIcon2013App", kIconGet, u""},
        {Entry::importFromCallmaner, "FindCManerXE4App", kCmanerGet, u""},
    };
    // Built from the fixture's clock, 12:34:05.007, whose plain token is "75".
    const std::u16string token = encodedToken(QStringLiteral("75")).toStdU16String();
    for (const Case &c : cases) {
        SCOPED_TRACE(entryName(c.entry));
        scripted_ferrol::reset({{c.running}, kAnswer});
        run(c.entry, kScripted, exportMessage(true, 3, 1));
        const auto record = scripted_ferrol::record();
        ASSERT_EQ(record.calls.size(), 1u);
        const scripted_ferrol::Call &call = record.calls[0];
        EXPECT_EQ(call.speed, 1);
        EXPECT_EQ(call.program, u"corvoferrolapp.exe");
        EXPECT_EQ(call.token, token);
        EXPECT_EQ(call.getScript, c.getScript);
        // The get functions have no setScript, callJson, hasDid or regType, and the scripted
        // library records fillers for them, so only put calls are checked here.
        if (call.function.starts_with("put")) {
            EXPECT_EQ(call.setScript, c.setScript);
            EXPECT_EQ(call.callJson, kCallJson);
            EXPECT_EQ(call.hasDid, 1);
            EXPECT_EQ(call.regType, 3);
        }
    }
}

// The three rows use different values for speed and regType, so two swapped arguments would show.
TEST_F(FerrolLink, HasDidAndRegTypeAndSpeedPassThrough)
{
    // The script is set once, so calls pile up over the loop and back() is the newest one.
    scripted_ferrol::reset({{"FindIcon2013App"}, kAnswer});
    for (const auto &[hasDid, regType, speed] :
         {std::tuple{false, 1, 3}, std::tuple{true, 4, 2}, std::tuple{false, 2, 1}}) {
        run(Entry::exportToIcon, kScripted, exportMessage(hasDid, regType, speed));
        // record() returns a temporary, so the call is copied out of it; a reference would dangle
        // after this statement.
        const scripted_ferrol::Call call = scripted_ferrol::record().calls.back();
        EXPECT_EQ(call.hasDid, hasDid ? 1 : 0);
        EXPECT_EQ(call.regType, regType);
        EXPECT_EQ(call.speed, speed);
    }
}

// Neither part is padded with zeros: 12:34:05.007 gives "7" and "5", 08:01:30.000 gives "0" and
// "30", and 08:01:00.010 gives "10" and "0".
TEST_F(FerrolLink, TokenIsMillisecondThenSecond)
{
    const struct
    {
        QTime time;
        const char *token;
    } cases[] = {
        {QTime(0, 0, 0, 0), "00"},         {QTime(12, 34, 5, 7), "75"},   {QTime(8, 1, 30, 0), "030"},
        {QTime(8, 1, 0, 10), "100"},       {QTime(23, 59, 59, 999), "99959"}, {QTime(9, 0, 9, 120), "1209"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Ferrol::makeBridgeToken(c.time), QString::fromLatin1(c.token)) << c.time.toString("hh:mm:ss.zzz").toStdString();
}

// The registry holds the token even after "no-app", so it is written whether or not a program is
// found.
TEST_F(FerrolLink, TokenGoesPlainToTheRegistryAndEncryptedToTheLibraryEvenWhenNoProgramRuns)
{
    scripted_ferrol::reset({{}, kAnswer});
    EXPECT_EQ(run(Entry::exportToLogi), QStringLiteral("no-app"));
    EXPECT_EQ(registryToken(), QStringLiteral("75"));

    scripted_ferrol::reset({{"FindCManerXE4App"}, kAnswer});
    // Another time than the default shows that the token is made anew: 10:00:42.305 gives "305"
    // and "42". The worker body is called directly because run() has no way to set the clock.
    const FerrolEnvironment env = environment(kScripted, QTime(10, 0, 42, 305));
    Ferrol::importFromCallmaner({2}, env);
    EXPECT_EQ(registryToken(), QStringLiteral("30542"));
    const auto record = scripted_ferrol::record();
    ASSERT_EQ(record.calls.size(), 1u);
    EXPECT_EQ(QString::fromStdU16String(record.calls[0].token), encodedToken(QStringLiteral("30542")));
    // Guards against the plain token being passed on, which the registry alone should hold.
    EXPECT_NE(record.calls[0].token, u"30542");
}

// Each row breaks one step on the way to an answer. The caller sees the same "error" for all of
// them, so the printed text is what tells the causes apart.
TEST_F(FerrolLink, FailuresAnswerErrorAndPrintTheEntrysText)
{
    ConsoleCapture console;
    struct Case
    {
        const char *what;
        Entry entry;
        QString library;
        Script script;
        const char *printed; // after the entry's prefix
    };
    // The library without putLogiD2 starts with FindLogiD2App running, so its row needs no script
    // to get as far as the lookup. In the last two rows a program is found, but the answer is
    // nullopt, which makes the library return a null pointer.
    const Case cases[] = {
        {"missing library", Entry::exportToLogi, m_dir.filePath("libnone.so"), {}, "the bridge library is missing"},
        {"relative path", Entry::importFromIcon, QStringLiteral("libcavroferrol.so"), {}, "not absolute"},
        {"missing function", Entry::exportToLogi, QStringLiteral(SCRIPTED_FERROL_NO_PUT_PATH), {}, "putLogiD2"},
        {"null result", Entry::importFromIcon, kScripted, {{"FindIcon2013App"}, std::nullopt}, "no result"},
        {"null result", Entry::exportToCallmaner, kScripted, {{"FindCManerXE4App"}, std::nullopt}, "no result"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        scripted_ferrol::reset(c.script);
        // Drops what earlier rows printed; otherwise startsWith would look at the first row's
        // text.
        console.clear();
        EXPECT_EQ(run(c.entry, c.library), QStringLiteral("error"));
        const QString printed = console.all();
        EXPECT_TRUE(printed.startsWith(QString::fromLatin1(entryName(c.entry)) + QStringLiteral(" error: ")))
            << printed.toStdString();
        EXPECT_TRUE(printed.contains(QString::fromLatin1(c.printed))) << printed.toStdString();
    }
}

// Logi D2 is running in the script, so an empty record at the end means that the worker stopped
// before the call and not that it found no program.
TEST_F(FerrolLink, NoCallWithoutAFieldKeyOrAnExportableCall)
{
    ConsoleCapture console;
    scripted_ferrol::reset({{"FindLogiD2App"}, kAnswer});
    FerrolEnvironment env = environment(kScripted);
    // Five bytes, against the 32 of kFieldKey.
    env.fieldKey = "short";
    EXPECT_EQ(Ferrol::exportToLogi(exportMessage(), env), QStringLiteral("error"));
    EXPECT_TRUE(console.all().contains(QStringLiteral("field-encryption key")));

    ExportWorkerMessage noDest = exportMessage();
    // Only the destination is taken away; the start stays, and the worker body is called directly
    // so that the message arrives as built.
    noDest.call.dest.reset();
    EXPECT_EQ(Ferrol::exportToLogi(noDest, environment(kScripted)), QStringLiteral("error"));
    // Covers both attempts, since the record was not reset between them.
    EXPECT_TRUE(scripted_ferrol::record().calls.empty());
}

// Tests the Ferrol object itself: start, busy state, timeout and delivery of answers to a
// receiver.
class FerrolRunner : public FerrolLink
{
protected:
    // Held by pointer so that a test can end the Ferrol while its worker still runs.
    std::unique_ptr<Ferrol> ferrol(std::chrono::milliseconds timeout = Ferrol::kWorkerTimeout)
    {
        return std::make_unique<Ferrol>(environment(kScripted), timeout);
    }
    // The receiver of most answers. As a fixture member it outlives the Ferrol objects made in a
    // test body.
    QObject m_context;
};

// The script's third value makes the library hold the call until release(), so the two later
// starts are sure to come while the first worker is busy.
TEST_F(FerrolRunner, OneWorkerAtATimeAndOneAnswerPerWorker)
{
    scripted_ferrol::reset({{"FindLogiD2App"}, kAnswer, true});
    auto f = ferrol();
    std::vector<bool> busy;
    QObject::connect(f.get(), &Ferrol::busyChanged, &m_context, [&busy](bool b) { busy.push_back(b); });
    QStringList answers;
    auto collect = [&answers](const QString &text) { answers << text; };

    EXPECT_TRUE(f->startExport(1, exportMessage(), &m_context, collect));
    // A double click, and a take-in, while the first one runs.
    EXPECT_FALSE(f->startExport(1, exportMessage(), &m_context, collect));
    EXPECT_FALSE(f->startImport(4, {2}, &m_context, collect));
    // Makes sure that the worker is inside the library before the busy state is checked.
    ASSERT_TRUE(scripted_ferrol::waitForCall(std::chrono::seconds(10)));
    EXPECT_TRUE(f->isBusy());
    scripted_ferrol::release();

    ASSERT_TRUE(waitFor([&] { return !answers.isEmpty(); }));
    // Gives a wrongly delivered second answer time to arrive before the list is compared.
    settle();
    EXPECT_EQ(answers, QStringList{QString::fromStdU16String(kAnswer)});
    EXPECT_EQ(scripted_ferrol::record().calls.size(), 1u);
    EXPECT_FALSE(f->isBusy());
    // One change to busy and one back; the refused starts must not signal anything.
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));

    // The next hand-over goes to the entry of its own program.
    scripted_ferrol::reset({{"FindCManerXE4App"}, kAnswer});
    EXPECT_TRUE(f->startExport(3, exportMessage(), &m_context, collect));
    ASSERT_TRUE(waitFor([&] { return answers.size() == 2; }));
    EXPECT_EQ(scripted_ferrol::record().calls.at(0).function, "putCManerXE4");
}

// Being overdue is only a notice. It does not end the worker or free the Ferrol, because a library
// call in progress cannot be taken back.
TEST_F(FerrolRunner, AHangIsOverdueBlocksTheNextStartAndItsLateAnswerStillComes)
{
    ConsoleCapture console;
    scripted_ferrol::reset({{"FindIcon2013App"}, kAnswer, true});
    // Short enough to pass while the scripted library holds the call.
    auto f = ferrol(std::chrono::milliseconds(300));
    QStringList answers;
    int overdue = 0;
    auto collect = [&answers](const QString &text) { answers << text; };

    ASSERT_TRUE(f->startImport(4, {2}, &m_context, collect, [&overdue] { ++overdue; }));
    ASSERT_TRUE(waitFor([&] { return overdue == 1; }));
    EXPECT_TRUE(answers.isEmpty());
    EXPECT_TRUE(console.all().contains(QStringLiteral("importFromIcon error: ")));

    // The library still drives the target: nothing new starts.
    EXPECT_TRUE(f->isBusy());
    EXPECT_FALSE(f->startExport(4, exportMessage(), &m_context, collect));
    // Longer than the 300 ms timeout, so a notice that repeated would raise the count to 2 below.
    settle(400);
    EXPECT_EQ(scripted_ferrol::record().calls.size(), 1u);
    EXPECT_EQ(overdue, 1);

    scripted_ferrol::release();
    // Waits for the idle state and then settles, so that the late answer and any duplicate are in
    // before the comparison.
    ASSERT_TRUE(waitFor([&] { return !f->isBusy(); }));
    settle();
    EXPECT_EQ(answers, QStringList{QString::fromStdU16String(kAnswer)});

    // Reset only once the earlier worker is done: it also takes back the release, and a call still
    // waiting could then miss it and hang.
    scripted_ferrol::reset({{"FindIcon2013App"}, kAnswer});
    EXPECT_TRUE(f->startExport(4, exportMessage(), &m_context, collect));
    ASSERT_TRUE(waitFor([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers.last(), QString::fromStdU16String(kAnswer));
}

// First the receiver ends and the Ferrol stays, then the Ferrol ends and the receiver stays.
TEST_F(FerrolRunner, AnEndedReceiverGetsNothingAndAnEndedFerrolIsNotReached)
{
    scripted_ferrol::reset({{"FindLogiD2App"}, kAnswer, true});
    auto f = ferrol();
    int calls = 0;
    {
        // Ends at the closing brace while the worker is still held in the library, so the answer
        // finds no receiver.
        QObject receiver;
        ASSERT_TRUE(f->startExport(1, exportMessage(), &receiver, [&calls](const QString &) { ++calls; }));
        ASSERT_TRUE(scripted_ferrol::waitForCall(std::chrono::seconds(10)));
    }
    scripted_ferrol::release();
    // The Ferrol has to become free again even though nobody took the answer.
    ASSERT_TRUE(waitFor([&] { return !f->isBusy(); }));
    EXPECT_EQ(calls, 0);

    // A Ferrol that ends while its worker is inside the library: the answer goes nowhere,
    // and the next screen's Ferrol starts nothing until the library call has returned.
    scripted_ferrol::reset({{"FindLogiD2App"}, kAnswer, true});
    ASSERT_TRUE(f->startExport(1, exportMessage(), &m_context, [&calls](const QString &) { ++calls; }));
    ASSERT_TRUE(scripted_ferrol::waitForCall(std::chrono::seconds(10)));
    // This must return without waiting for the worker, since the library is released only further
    // down.
    f.reset();
    auto next = ferrol();
    // Use of the library is tracked across Ferrol objects, while isBusy() speaks of this object's
    // own worker. That is why the new one is idle and still refuses to start.
    EXPECT_TRUE(next->isLibraryInUse());
    EXPECT_FALSE(next->isBusy());
    EXPECT_FALSE(next->startImport(1, {2}, &m_context, [&calls](const QString &) { ++calls; }));
    scripted_ferrol::release();
    ASSERT_TRUE(waitFor([&] { return !next->isLibraryInUse(); }));
    settle();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(scripted_ferrol::record().calls.size(), 1u);
    // The worker gives the library's text back even with its Ferrol gone.
    EXPECT_EQ(scripted_ferrol::record().freed.size(), 1u);
}

} // namespace
} // namespace tavlin::test
