/*
 * Feeds literal reply bodies to readCommandReply and checks the CommandReply that comes back: its
 * kind, result and message, the data element, and the error text of a reply that could not be
 * used. The first test is a table of bodies. The others look at the data element, at the memory
 * the bytes lie in, and at whether parsed data survives moving the reply. The tests need no server
 * and share no state, so their order does not matter.
 */
#include "core/screen_base/command_reply.h"

#include <gtest/gtest.h>

#include <functional>

namespace tavlin {
namespace {

using Kind = CommandReply::Kind;

TEST(CommandReply, EveryReplyTakesOneOfThreeRoads)
{
    // The sign of a readable result picks the kind: -1 and -7 are refused, 0 and 42 are data, and
    // a whole number may come as text ("42" reads as 42). Bodies whose result cannot be read, such
    // as "abc" or 1.5, give noReply with result 0 and an empty message, even where the body
    // carries a message "x".
    const struct
    {
        const char *name;
        ReplyBytes bytes;
        Kind kind;
        std::int64_t result;
        const char *message;
    } cases[] = {
        {"absent", std::nullopt, Kind::noReply, 0, ""},
        {"empty", QByteArray(""), Kind::noReply, 0, ""},
        {"not JSON", QByteArray("<html>502</html>"), Kind::noReply, 0, ""},
        {"cut off", QByteArray(R"({"result":0,"data":{)"), Kind::noReply, 0, ""},
        {"not an object", QByteArray(R"([{"result":0}])"), Kind::noReply, 0, ""},
        {"no result", QByteArray(R"({"message":"x","data":{}})"), Kind::noReply, 0, ""},
        {"result not a number", QByteArray(R"({"result":"abc","message":"x"})"), Kind::noReply, 0, ""},
        {"result a real", QByteArray(R"({"result":1.5})"), Kind::noReply, 0, ""},
        {"refused as text", QByteArray(R"({"result":"-1","message":"권한이 없습니다"})"), Kind::refused,
         -1, "권한이 없습니다"},
        {"refused as number", QByteArray(R"({"result":-1,"message":"중복된 아이디입니다"})"),
         Kind::refused, -1, "중복된 아이디입니다"},
        {"refused without message", QByteArray(R"({"result":-7})"), Kind::refused, -7, ""},
        {"zero", QByteArray(R"({"result":0,"message":"","data":{"a":1}})"), Kind::data, 0, ""},
        {"a number as answer", QByteArray(R"({"result":"42","message":"ok"})"), Kind::data, 42, "ok"},
        {"data null", QByteArray(R"({"result":0,"data":null})"), Kind::data, 0, ""},
    };
    for (const auto &c : cases) {
        const CommandReply reply = readCommandReply(c.bytes);
        EXPECT_EQ(reply.kind(), c.kind) << c.name;
        EXPECT_EQ(reply.result(), c.result) << c.name;
        EXPECT_EQ(reply.message(), QString::fromUtf8(c.message)) << c.name;
        if (c.kind == Kind::noReply) {
            EXPECT_FALSE(reply.error().empty()) << c.name;
        }
    }
}

TEST(CommandReply, DataIsTheDataElementAndNullWhenAbsent)
{
    const CommandReply object = readCommandReply(QByteArray(R"({"result":0,"data":{"name":"홍길동","n":[1,2]}})"));
    ASSERT_TRUE(object.hasData());
    ASSERT_TRUE(object.data().is_object());
    EXPECT_EQ(std::string_view(object.data()["name"].get_string().value()), "홍길동");

    const CommandReply list = readCommandReply(QByteArray(R"({"result":0,"data":[{"a":1},{"a":2}]})"));
    ASSERT_TRUE(list.data().is_array());
    EXPECT_EQ(list.data().get_array().value().size(), 2u);

    // A missing data key, an explicit null and no bytes at all end in the same null element, so
    // data() may be called on each of them without asking hasData() first.
    for (const char *body : {R"({"result":0})", R"({"result":0,"data":null})"})
        EXPECT_TRUE(readCommandReply(QByteArray(body)).data().is_null()) << body;
    EXPECT_TRUE(readCommandReply(std::nullopt).data().is_null());
}

// The parser reads a reply where it lies, past its end too: bytes without room there get
// it first, and the data outlives the bytes.
TEST(CommandReply, ReadsBytesWhateverRoomFollowsThem)
{
    static const char body[] = R"({"result":0,"data":{"name":"홍길동"}})";
    // sizeof counts the closing zero byte, which is not part of the reply.
    const qsizetype size = qsizetype(sizeof body) - 1;
    const QByteArray shared(body, size);
    // The four differ in who owns the bytes and what follows them: fromRawData points straight at
    // the static array, the second is a fresh copy, the third shares its block with a QByteArray
    // still in use, and the last has 4096 bytes reserved.
    const std::function<QByteArray()> kinds[] = {
        [&] { return QByteArray::fromRawData(body, size); },
        [&] { return QByteArray(body, size); },
        [&] { return shared; },
        [&] {
            QByteArray roomy(body, size);
            roomy.reserve(4096);
            return roomy;
        },
    };
    // Declared outside the loops so that one document takes four parses in turn and outlives each
    // reply read through it.
    json::JsonDocument reused;
    for (const auto &bytes : kinds) {
        for (const bool reuse : {false, true}) {
            // The array from bytes() is a temporary that ends with this statement, so the reads
            // below work on what the reply or the document kept.
            const CommandReply reply = reuse ? readCommandReply(bytes(), reused) : readCommandReply(bytes());
            ASSERT_TRUE(reply.hasData()) << reply.error();
            EXPECT_EQ(std::string_view(reply.data()["name"].get_string().value()), "홍길동");
        }
    }
    // Reading the shared copy must not have written into the block this array still uses.
    EXPECT_EQ(shared, QByteArray(body));
}

TEST(CommandReply, TheReplyOwnsItsDocumentWhenMoved)
{
    // No reserve here on purpose of the check: growing to 20 elements relocates replies already
    // stored, and each must still find its own i afterwards.
    std::vector<CommandReply> replies;
    for (int i = 0; i < 20; ++i)
        replies.push_back(readCommandReply(QByteArray(R"({"result":0,"data":{"i":)") +
                                           QByteArray::number(i) + "}}"));
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(replies[i].data()["i"].get_int64().value(), i);
}

} // namespace
} // namespace tavlin
