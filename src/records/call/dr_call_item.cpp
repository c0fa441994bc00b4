/*
 * Reads one row of a call list into a compact record and answers what the board shows for it. A
 * key table drives a single pass over the JSON object: numbers go straight into the item, while
 * texts stay views into the parsed reply until the row is accepted, so the parsed document must
 * outlive the read. A row read again is compared with its earlier self before any text is copied,
 * and an unchanged row is handed back as the same object. Buttons, labels, times and colours are
 * then derived on demand from the stored codes and texts.
 */
#include "records/call/dr_call_item.h"

#include "records/payment/payment.h"

#include <array>
#include <limits>

namespace tavlin {

namespace {

// A requiredNumber must be present and not null. The other two may be absent, which leaves 0 or
// the empty text.
enum class Rule : std::uint8_t { requiredNumber, number, text };

// The row's keys in the order the server sends them, so the lookup of each key is
// usually one comparison.
struct Field
{
    std::string_view key;
    Rule rule;
    // Null for a text field, so the rule has to be checked before this is dereferenced.
    int DrCallItem::*number = nullptr;
    DrCallItem::Text text{};
};

constexpr Field num(std::string_view key, int DrCallItem::*member, bool required)
{
    return {key, required ? Rule::requiredNumber : Rule::number, member};
}
constexpr Field txt(std::string_view key, DrCallItem::Text text)
{
    return {key, Rule::text, nullptr, text};
}

// An entry's index is also its bit in the masks below. The order affects speed and which missing
// key is reported first, not the values read.
constexpr std::array kFields = {
    num("idbranch", &DrCallItem::idbranch, true),
    txt("name", DrCallItem::Text::name),
    num("iddrcall", &DrCallItem::iddrcall, true),
    num("state", &DrCallItem::state, true),
    txt("regdate", DrCallItem::Text::regdate),
    txt("updatedate", DrCallItem::Text::updatedate),
    num("program_in", &DrCallItem::programIn, true),
    num("program_out", &DrCallItem::programOut, true),
    num("recept_type", &DrCallItem::receptType, true),
    num("call_type", &DrCallItem::callType, true),
    txt("start", DrCallItem::Text::start),
    txt("dest", DrCallItem::Text::dest),
    num("idpayment", &DrCallItem::idpayment, false),
    num("idpaymentresult", &DrCallItem::idpaymentresult, false),
    num("pay_type", &DrCallItem::payType, false),
    num("card", &DrCallItem::card, false),
    num("unpaid_card", &DrCallItem::unpaidCard, false),
    num("idpaymweb", &DrCallItem::idpaymweb, false),
    num("fee", &DrCallItem::fee, false),
    num("idstaff", &DrCallItem::idstaff, true),
    txt("staffname", DrCallItem::Text::staffname),
    num("idcustomer", &DrCallItem::idcustomer, false),
    txt("telno", DrCallItem::Text::telno),
    num("iddriver", &DrCallItem::iddriver, true),
};
static_assert(kFields.size() < 32, "seen keys are kept in one 32-bit mask");

// Sets bit i for each required entry i. The first four entries are required, text, required,
// required, so the low four bits are 1101.
constexpr std::uint32_t requiredMask()
{
    std::uint32_t mask = 0;
    for (std::size_t i = 0; i < kFields.size(); ++i)
        if (kFields[i].rule == Rule::requiredNumber)
            mask |= 1u << i;
    return mask;
}

// Tries the guessed place first, then scans the whole table; -1 means an unknown key. If a row
// leaves out "name", the guess is 1 when "iddrcall" arrives: the scan finds 2, and the next guess,
// 3, is in step again.
int fieldIndex(std::string_view key, std::size_t expected)
{
    if (expected < kFields.size() && kFields[expected].key == key)
        return int(expected);
    for (std::size_t i = 0; i < kFields.size(); ++i)
        if (kFields[i].key == key)
            return int(i);
    return -1;
}

std::string rowFailure(std::string_view key, std::string_view why)
{
    return "DrCallItem: key \"" + std::string(key) + "\": " + std::string(why);
}

bool stateIn(int state, std::initializer_list<int> states)
{
    for (int s : states)
        if (s == state)
            return true;
    return false;
}

QString label(std::string_view text)
{
    return QString::fromUtf8(text);
}

// Byte position of the first space, or -1 when there is none.
qsizetype firstBlank(std::string_view text)
{
    const auto at = text.find(' ');
    return at == std::string_view::npos ? -1 : qsizetype(at);
}

} // namespace

namespace {

// A row as read, before its texts are copied: the numbers in `item`, the texts as views
// into the parsed reply, in the order of DrCallItem::Text.
struct RowRead
{
    DrCallItem item;
    std::array<std::string_view, DrCallItem::kTextCount> texts{};
};

// One pass over the row's keys; the failure's text, or none.
std::optional<std::string> readRow(json::Element element, RowRead &row)
{
    json::Object object;
    if (element.get(object) != simdjson::SUCCESS)
        return std::string("DrCallItem: not an object");
    std::uint32_t seen = 0;
    std::size_t expected = 0;
    for (const auto field : object) {
        const int index = fieldIndex(field.key, expected);
        // An unknown key leaves the guess alone, so the next known key can still match at once.
        if (index < 0)
            continue;
        expected = std::size_t(index) + 1;
        // The first of repeated keys counts.
        if (seen & (1u << index))
            continue;
        const Field &f = kFields[std::size_t(index)];
        const json::Element value = field.value;
        if (value.is_null())
            continue; // as missing
        // Marked only after the null test: a null neither satisfies a required key nor blocks a
        // later repeat that has a value.
        seen |= 1u << index;
        if (f.rule == Rule::text) {
            if (value.get(row.texts[std::size_t(f.text)]) != simdjson::SUCCESS)
                return rowFailure(f.key, "expected a text");
            continue;
        }
        std::int64_t number = 0;
        // A JSON integer straight away; the rule's other forms (a decimal text) the long way.
        if (value.get(number) != simdjson::SUCCESS) {
            std::string why;
            const auto other = json::integerValue(value, &why);
            if (!other)
                return rowFailure(f.key, why);
            number = *other;
        }
        // Checked before narrowing, so 2147483648 fails the row instead of turning into another
        // number.
        if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
            return rowFailure(f.key, "integer out of range");
        row.item.*f.number = int(number);
    }
    // Required bits that were never set. Only the first such key in table order is named.
    if (const std::uint32_t missing = requiredMask() & ~seen) {
        for (std::size_t i = 0; i < kFields.size(); ++i)
            if (missing & (1u << i))
                return rowFailure(kFields[i].key, "missing");
    }
    return std::nullopt;
}

// Compares the table's fields only. The attached drCall takes no part, so a row whose call was
// loaded still counts as unchanged.
bool sameValues(const RowRead &row, const DrCallItem &earlier)
{
    for (const Field &f : kFields) {
        if (f.rule == Rule::text ? row.texts[std::size_t(f.text)] != earlier.text(f.text)
                                 : row.item.*f.number != earlier.*f.number)
            return false;
    }
    return true;
}

// The one place where a row read from JSON pays for copying its texts; callers reach it after the
// row has passed all checks.
DrCallItem withTexts(RowRead &&row)
{
    row.item.setTexts(row.texts);
    return std::move(row.item);
}

} // namespace

Expected<DrCallItem> DrCallItem::fromJson(json::Element element)
{
    RowRead row;
    if (auto failure = readRow(element, row))
        return Expected<DrCallItem>::failure(std::move(*failure));
    return withTexts(std::move(row));
}

Expected<DrCallItemPtr> DrCallItem::reread(json::Element element,
                                           const std::function<DrCallItemPtr(int iddrcall)> &earlierRow)
{
    RowRead row;
    if (auto failure = readRow(element, row))
        return Expected<DrCallItemPtr>::failure(std::move(*failure));
    // The lookup needs iddrcall, so the row must have been read successfully first.
    DrCallItemPtr earlier = earlierRow(row.item.iddrcall);
    // Returning the same pointer shares the earlier row together with its loaded call.
    if (earlier && sameValues(row, *earlier))
        return earlier;
    DrCallItem item = withTexts(std::move(row));
    // The row's values changed, but the call already loaded stays attached; nothing is loaded
    // again here.
    if (earlier)
        item.drCall = earlier->drCall;
    // Rows are shared as const, so a change makes a new object and holders of the earlier row keep
    // seeing its old values.
    return DrCallItemPtr(std::make_shared<const DrCallItem>(std::move(item)));
}

// A text starts where the one before it ends. With a name of 3 bytes and a regdate of 19, the ends
// are 3 and 22, so regdate is 19 bytes from offset 3. The view is valid until the texts are set
// again or the item goes away.
std::string_view DrCallItem::text(Text which) const
{
    const auto i = std::size_t(which);
    const std::uint32_t begin = i == 0 ? 0 : m_textEnds[i - 1];
    return std::string_view(m_texts).substr(begin, m_textEnds[i] - begin);
}

// Rebuilds the whole block, because a new length shifts every text behind it. The value may itself
// be a view of this row's text.
void DrCallItem::setText(Text which, std::string_view value)
{
    std::array<std::string_view, kTextCount> texts;
    for (std::size_t i = 0; i < kTextCount; ++i)
        texts[i] = i == std::size_t(which) ? value : text(Text(i));
    setTexts(texts);
}

void DrCallItem::setTexts(const std::array<std::string_view, kTextCount> &texts)
{
    std::size_t length = 0;
    for (const std::string_view t : texts)
        length += t.size();
    // Built aside: the views may point into the block it replaces.
    std::string block;
    block.reserve(length);
    std::array<std::uint32_t, kTextCount> ends{};
    for (std::size_t i = 0; i < kTextCount; ++i) {
        block += texts[i];
        // The end is exclusive; an empty text simply repeats the end before it.
        ends[i] = std::uint32_t(block.size());
    }
    m_texts = std::move(block);
    m_textEnds = ends;
}

// The visibility tests below list the state codes in which a button shows. State 7, for example,
// gives the normal, wait and done buttons but not the inquiry one.
bool DrCallItem::isToNormalStateButtonVisible() const
{
    return stateIn(state, {7, 8, 9});
}
bool DrCallItem::isToWaitStateButtonVisible() const
{
    return stateIn(state, {1, 7, 9});
}
bool DrCallItem::isToInquiryStateButtonVisible() const
{
    return stateIn(state, {1, 8, 9});
}
bool DrCallItem::isDoneButtonVisible() const
{
    return stateIn(state, {1, 2, 3, 7, 8, 9});
}
bool DrCallItem::isReApplyButtonVisible() const
{
    return stateIn(state, {0, 4, 5, 6, 10});
}
bool DrCallItem::isRefundButtonVisible() const
{
    return state == 4;
}
// The state alone is not enough: a row with a positive iddriver hides this button in every state.
bool DrCallItem::isBaechaButtonVisible() const
{
    return iddriver <= 0 && stateIn(state, {1, 3, 4, 7, 8, 9});
}
// The rule is kept in DrCall, so a board row and a full call give the same answer for the same
// state.
bool DrCallItem::isPayableCall() const
{
    return DrCall::isPayableState(state);
}

QString DrCallItem::getStateString() const
{
    return label(DrCall::stateToString(state));
}

QString DrCallItem::getPaymentTypeString() const
{
    return label(Payment::paymentTypeToString(payType));
}

QString DrCallItem::getRelatedProgram() const
{
    // A positive programIn wins. In 2 with out 3 gives the label of 2, and in 0 with out 3 that of
    // 3. An unknown positive programIn gives the empty text even if programOut has a label.
    switch (programIn > 0 ? programIn : programOut) {
    case 1: return QStringLiteral("로지D2");
    case 2: return QStringLiteral("로지D5");
    case 3: return QStringLiteral("콜마너");
    case 4: return QStringLiteral("아이콘");
    case 5: return QStringLiteral("펠반토");
    default: return {};
    }
}

QString DrCallItem::getCallTypeString() const
{
    switch (callType) {
    case 1: return QStringLiteral("탁송");
    case 2: return QStringLiteral("퀵");
    case 3: return QStringLiteral("꽃배달");
    default: return {};
    }
}

QString DrCallItem::getReceptTypeString() const
{
    switch (receptType) {
    case 1: return QStringLiteral("접수앱");
    case 2: return QStringLiteral("콜인입");
    default: return {};
    }
}

// The part before the first space. A text with no space, or starting with one, is shown whole, and
// getTimeString then shows the same whole text.
QString DrCallItem::getDateString() const
{
    const std::string_view date = regdate();
    const qsizetype at = firstBlank(date);
    return at >= 1 ? label(date.substr(0, std::size_t(at))) : label(date);
}

QString DrCallItem::getTimeString() const
{
    const std::string_view date = regdate();
    const qsizetype at = firstBlank(date);
    return at >= 1 ? label(date.substr(std::size_t(at) + 1)) : label(date);
}

// Qt's ISO format expects a T between date and time, so the first space is replaced before
// parsing. A text without an offset is taken as local time.
QDateTime DrCallItem::serverTime(std::string_view written)
{
    QString text = label(written);
    const qsizetype at = text.indexOf(QLatin1Char(' '));
    if (at >= 0)
        text[at] = QLatin1Char('T');
    return QDateTime::fromString(text, Qt::ISODate);
}

QDateTime DrCallItem::registeredAt() const
{
    return serverTime(regdate());
}

QDateTime DrCallItem::updatedAt() const
{
    return serverTime(updatedate());
}

QString DrCallItem::getElepsedTime(const QDateTime &now) const
{
    const QDateTime registered = registeredAt();
    if (!registered.isValid())
        return {};
    // Division drops the remainder: 119 seconds count as 1 minute and 59 as 0. A regdate ahead of
    // now gives zero or less and so shares the text for under a minute.
    const qint64 minutes = registered.secsTo(now) / 60;
    if (minutes <= 0)
        return QStringLiteral("1분 미만");
    // Years apart, one of the two clocks is wrong: no figure rather than a false one.
    if (minutes > kMaxElapsedMinutes)
        return {};
    return QString::number(minutes) + QStringLiteral("분");
}

std::optional<std::uint32_t> DrCallItem::getColor() const
{
    return stateColor(state);
}

// The top byte is the opacity. States 2 and 3 share one colour and differ only there, 0x40 against
// 0x80; so do 1 and 8, with 0x50 and 0x40. States 0, 6 and 10 have no entry and give none, like
// unknown codes.
std::optional<std::uint32_t> DrCallItem::stateColor(int state)
{
    switch (state) {
    case 1: return 0x5069F0AE;
    case 2: return 0x4003A9F4;
    case 3: return 0x8003A9F4;
    case 4: return 0x30607D8B;
    case 5: return 0x30F44336;
    case 7: return 0x40795548;
    case 8: return 0x4069F0AE;
    case 9: return 0x80FFEB3B;
    default: return std::nullopt;
    }
}

} // namespace tavlin
