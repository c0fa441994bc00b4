#pragma once
// The request record shared with the bridge library through one named shared-memory block.
// Its layout is a contract with a program we do not build: every offset and the size are
// pinned below, and texts are fixed UTF-16 arrays ended by a 0 character.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavlin::bridge {

struct CallPortPlace {
    double coord1;
    double coord2;
    char16_t name[512];
    char16_t address[512];
};

struct CallPortOrder {
    std::int32_t programType;
    std::int32_t oleAccess;
    std::int32_t consignment;
    std::int32_t payKind;
    char16_t fee[12];
    char16_t feeCash[12];
    char16_t feeDeferred[12];
    char16_t feeCard[12];
    char16_t feeMileage[12];
    std::uint8_t reserved[32]; // the library's; carried through every job unchanged
    char16_t didLabel[24];
    char16_t did[24];
    char16_t customerPhone[24];
    char16_t secondPhone[24];
    char16_t memo1[1024];
    char16_t memo2[1024];
    CallPortPlace start;
    CallPortPlace destination;
    CallPortPlace via1;
    CallPortPlace via2;
    CallPortPlace via3;
};

struct CallPortRequest {
    std::int32_t mode;
    std::int32_t hasDid;
    std::int32_t regType;
    std::int32_t speed;
    char16_t getScript[300];
    char16_t setScript[1200];
    std::int32_t jobState;
    std::int32_t resultCode;
    CallPortOrder order;
    char16_t resultMessage[1000];
};

static_assert(sizeof(char16_t) == 2);
static_assert(offsetof(CallPortPlace, coord1) == 0x000);
static_assert(offsetof(CallPortPlace, coord2) == 0x008);
static_assert(offsetof(CallPortPlace, name) == 0x010);
static_assert(offsetof(CallPortPlace, address) == 0x410);
static_assert(sizeof(CallPortPlace) == 2064);

static_assert(offsetof(CallPortOrder, programType) == 0x0000);
static_assert(offsetof(CallPortOrder, oleAccess) == 0x0004);
static_assert(offsetof(CallPortOrder, consignment) == 0x0008);
static_assert(offsetof(CallPortOrder, payKind) == 0x000C);
static_assert(offsetof(CallPortOrder, fee) == 0x0010);
static_assert(offsetof(CallPortOrder, feeCash) == 0x0028);
static_assert(offsetof(CallPortOrder, feeDeferred) == 0x0040);
static_assert(offsetof(CallPortOrder, feeCard) == 0x0058);
static_assert(offsetof(CallPortOrder, feeMileage) == 0x0070);
static_assert(offsetof(CallPortOrder, reserved) == 0x0088);
static_assert(offsetof(CallPortOrder, didLabel) == 0x00A8);
static_assert(offsetof(CallPortOrder, did) == 0x00D8);
static_assert(offsetof(CallPortOrder, customerPhone) == 0x0108);
static_assert(offsetof(CallPortOrder, secondPhone) == 0x0138);
static_assert(offsetof(CallPortOrder, memo1) == 0x0168);
static_assert(offsetof(CallPortOrder, memo2) == 0x0968);
static_assert(offsetof(CallPortOrder, start) == 0x1168);
static_assert(offsetof(CallPortOrder, destination) == 0x1978);
static_assert(offsetof(CallPortOrder, via1) == 0x2188);
static_assert(offsetof(CallPortOrder, via2) == 0x2998);
static_assert(offsetof(CallPortOrder, via3) == 0x31A8);
static_assert(sizeof(CallPortOrder) == 14776);

static_assert(offsetof(CallPortRequest, mode) == 0x0000);
static_assert(offsetof(CallPortRequest, hasDid) == 0x0004);
static_assert(offsetof(CallPortRequest, regType) == 0x0008);
static_assert(offsetof(CallPortRequest, speed) == 0x000C);
static_assert(offsetof(CallPortRequest, getScript) == 0x0010);
static_assert(offsetof(CallPortRequest, setScript) == 0x0268);
static_assert(offsetof(CallPortRequest, jobState) == 0x0BC8);
static_assert(offsetof(CallPortRequest, resultCode) == 0x0BCC);
static_assert(offsetof(CallPortRequest, order) == 0x0BD0);
static_assert(offsetof(CallPortRequest, resultMessage) == 0x4588);
static_assert(sizeof(CallPortRequest) == 19800);

inline constexpr std::size_t kCallPortRequestSize = sizeof(CallPortRequest);

enum class ProgramType : std::int32_t {
    LogiD2 = 1,
    LogiD5 = 2,
    CManerXE4 = 3,
    Icon2013 = 4,
};

enum class RegType : std::int32_t {
    Close = 1,    // close the order window without registering
    Register = 2, // 접수
    Hold = 3,     // 대기
    Inquiry = 4,  // 문의
};

// Result codes shared by every port; each port adds its own.
namespace result {
inline constexpr int kSuccess = 0;
inline constexpr int kNoPort = 2;
inline constexpr int kException = 3;
inline constexpr int kNoMainWindow = 4;
inline constexpr int kNoOpenOrderWindow = 11;
inline constexpr int kNoNewOrderWindow = 95;
} // namespace result

// The roles of the 13 entries t0..t12 of the speed timings.
enum class Timing : std::size_t {
    OrderWindowWait,  // t0: longest wait for an order window (open or new)
    MapWindowWait,    // t1: longest wait for the map window and its browser
    AfterSetPosition, // t2: pause after a set-position script
    BeforeMemoRead,   // t3: pause before memo 1 is read back (Logi)
    FinalActionWait,  // t4: pause after the final click; wait for its choice or notice (Logi)
    AddressBoxWait,   // t5: longest wait for the address-search box (Logi)
    CloseConfirmWait, // t6: longest wait for the confirmation when closing (Logi)
    DidShownWait,     // t7: longest wait for the typed DID to show (Logi)
    PhoneShownWait,   // t8: longest wait for the typed phone to show (Logi)
    AccessibleWait,   // t9: longest wait for the browser's accessible object
    AfterAddress,     // t10: pause after an address was entered
    PerCharacter,     // t11: pause after each typed character
    BetweenSteps,     // t12: pause between steps
};

// The 13 pauses and wait limits (ms) of one job, chosen by the request's speed.
struct SpeedTimings {
    std::array<std::int32_t, 13> t{};
    std::int32_t operator[](std::size_t entry) const { return t.at(entry); }
    std::int32_t operator[](Timing entry) const { return t.at(static_cast<std::size_t>(entry)); }
};

// 1 slow, 3 fast, anything else normal.
SpeedTimings speedTimings(std::int32_t speed);

// Reads a fixed text array up to its first 0, never past its bound (a missing terminator
// is treated as one at the end of the array).
template <std::size_t N>
std::u16string fieldText(const char16_t (&field)[N])
{
    std::size_t len = 0;
    while (len < N && field[len] != u'\0')
        ++len;
    return std::u16string(field, len);
}

// Writes a text into a fixed array, cut to N-1 characters, always 0-terminated, rest zeroed.
void writeFieldText(char16_t *field, std::size_t capacity, std::u16string_view text);
template <std::size_t N>
void setFieldText(char16_t (&field)[N], std::u16string_view text)
{
    writeFieldText(field, N, text);
}

// True when the text is one or more decimal digits (how amount fields must look).
bool isDigits(std::u16string_view text);

// The value of an amount text: empty when the text is not 1 to 18 decimal digits.
std::optional<std::int64_t> amountValue(std::u16string_view text);

// Refuses (std::invalid_argument, which the job turns into code 3) an order to write whose
// amount texts are neither empty nor decimal digits.
void checkAmounts(const CallPortOrder &order);

// Forces a terminator into every text array of a record copied from outside, so that
// nothing later can read past a field.
void terminateTexts(CallPortRequest &request);

} // namespace tavlin::bridge
