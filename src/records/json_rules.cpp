/*
 * Sets the rules by which loosely typed JSON becomes C++ values: which kinds a field may arrive
 * as, what counts as absent and how a failure is worded. JsonDocument owns the parser and its
 * tree; ObjectReader reads one object of such a tree by key. The reader keeps its first failure,
 * after which the value getters return zero, empty or the fallback, so a caller can read many
 * fields and check once. Elements handed out point into the parser's memory and are valid only
 * until the next parse or release.
 */
#include "records/json_rules.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace tavlin::json {

namespace {

// Narrows the view without copying; only these four ASCII blanks are removed.
std::string_view trimBlanks(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The article is part of each phrase, so it fits directly after "got" in a message.
const char *typeName(simdjson::dom::element_type type)
{
    using T = simdjson::dom::element_type;
    switch (type) {
    case T::ARRAY: return "an array";
    case T::OBJECT: return "an object";
    case T::INT64:
    case T::UINT64: return "an integer";
    case T::DOUBLE: return "a real number";
    case T::STRING: return "a text";
    case T::BOOL: return "a boolean";
    case T::NULL_VALUE: return "null";
    }
    return "an unknown value";
}

} // namespace

std::string dump(const JsonOut &value)
{
    // Indent -1 keeps the output on one line, and false leaves non-ASCII text as UTF-8. With
    // replace, invalid UTF-8 becomes the replacement character; the library's default would throw.
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::int64_t toWireCoordinate(double degrees)
{
    // Rounds to the nearest unit, since a product may land just below the whole number and
    // truncation would then lose one unit. ObjectReader::coordinate is the reverse.
    return std::llround(degrees * kCoordinateUnit);
}

bool JsonDocument::parse(std::string_view text)
{
    return parse(text, true);
}

// Skips the copy into a padded buffer. simdjson may read past the end of the text, so the caller's
// buffer must have SIMDJSON_PADDING readable bytes after it.
bool JsonDocument::parseInPlace(std::string_view text)
{
    return parse(text, false);
}

bool JsonDocument::parse(std::string_view text, bool copy)
{
    m_error.clear();
    // The parser reuses its buffers, so this ends the life of elements from the previous parse,
    // even when the new text is invalid.
    auto result = m_parser.parse(text.data(), text.size(), copy);
    if (result.error()) {
        m_error = std::string("invalid JSON: ") + simdjson::error_message(result.error());
        // Without this the root would still refer to the overwritten tree.
        m_root = Element();
        return false;
    }
    m_root = result.value_unsafe();
    return true;
}

void JsonDocument::release()
{
    // Replacing the parser frees its buffers. The root is reset with it, as it would otherwise
    // point into freed memory.
    m_parser = simdjson::dom::parser();
    m_root = Element();
}

// Accepts blanks around the number and a leading plus: " +42 " gives 42, while "4.0", "12a" and
// blank text give none.
std::optional<std::int64_t> parseDecimalInteger(std::string_view text)
{
    text = trimBlanks(text);
    // from_chars does not accept a plus sign itself.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up; a number beyond 64 bits is reported through ec.
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Takes a JSON integer or its decimal text. A real number is refused even when whole, such as 3.0.
// On failure the reason is written to why, which must not be null.
std::optional<std::int64_t> integerValue(Element e, std::string *why)
{
    using T = simdjson::dom::element_type;
    switch (e.type()) {
    case T::INT64:
        return e.get_int64().value_unsafe();
    case T::STRING:
        if (auto v = parseDecimalInteger(e.get_string().value_unsafe()))
            return v;
        *why = "text is not a decimal integer";
        return std::nullopt;
    // Includes UINT64, the type simdjson gives to integers above the int64 maximum; they have no
    // int64 value to return.
    default:
        *why = std::string("expected an integer, got ") + typeName(e.type());
        return std::nullopt;
    }
}

std::optional<double> parseReal(std::string_view text)
{
    text = trimBlanks(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars also reads "inf" and "nan", so the finite test is needed to refuse them.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// A value that is not an object becomes the first failure, and m_isObject stays false so that find
// never touches the unset object.
ObjectReader::ObjectReader(Element element, std::string context) : m_context(std::move(context))
{
    auto object = element.get_object();
    if (object.error()) {
        m_error = (m_context.empty() ? std::string() : m_context + ": ") + "expected an object, got "
                  + typeName(element.type());
        return;
    }
    m_object = object.value_unsafe();
    m_isObject = true;
}

void ObjectReader::fail(std::string_view key, std::string_view why)
{
    // The first failure wins, since later ones may only follow from it. A missing "use_max" read
    // under the context FeeCalcData gives: FeeCalcData: key "use_max": missing.
    if (!m_error.empty())
        return;
    if (!m_context.empty())
        m_error = m_context + ": ";
    m_error += "key \"";
    m_error += key;
    m_error += "\": ";
    m_error += why;
}

// Gives nothing only for an absent key or a reader without an object. A null value is found, and
// callers have to test for it.
std::optional<Element> ObjectReader::find(std::string_view key) const
{
    if (!m_isObject)
        return std::nullopt;
    auto field = m_object.at_key(key);
    if (field.error())
        return std::nullopt;
    return field.value_unsafe();
}

bool ObjectReader::has(std::string_view key) const
{
    return find(key).has_value();
}

bool ObjectReader::isNull(std::string_view key) const
{
    const auto e = find(key);
    return e && e->is_null();
}

// A null passes here; the getters built on this refuse it in their own type check.
std::optional<Element> ObjectReader::require(std::string_view key)
{
    if (!ok())
        return std::nullopt;
    auto e = find(key);
    if (!e) {
        fail(key, "missing");
        return std::nullopt;
    }
    return e;
}

std::int64_t ObjectReader::integer64(std::string_view key)
{
    const auto e = require(key);
    if (!e)
        return 0;
    std::string why;
    if (auto v = integerValue(*e, &why))
        return *v;
    fail(key, why);
    // Zero is also a valid value, so only the reader's state tells a failure apart.
    return 0;
}

int ObjectReader::integer(std::string_view key)
{
    const std::int64_t v = integer64(key);
    // After a failed read v is 0 and passes this test, so the original failure stands.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
        fail(key, "integer out of range");
        return 0;
    }
    return static_cast<int>(v);
}

// Stricter than integer: the text "12" is refused here.
int ObjectReader::jsonInteger(std::string_view key)
{
    const auto e = require(key);
    if (!e)
        return 0;
    if (e->type() != simdjson::dom::element_type::INT64) {
        fail(key, std::string("expected a JSON integer, got ") + typeName(e->type()));
        return 0;
    }
    const std::int64_t v = e->get_int64().value_unsafe();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
        fail(key, "integer out of range");
        return 0;
    }
    return static_cast<int>(v);
}

// Takes any finite number, also as text, so "1.5" reads as 1.5.
double ObjectReader::real(std::string_view key)
{
    const auto e = require(key);
    if (!e)
        return 0;
    using T = simdjson::dom::element_type;
    switch (e->type()) {
    case T::DOUBLE:
        return e->get_double().value_unsafe();
    case T::INT64:
        return static_cast<double>(e->get_int64().value_unsafe());
    case T::STRING:
        if (auto v = parseReal(e->get_string().value_unsafe()))
            return *v;
        fail(key, "text is not a number");
        return 0;
    default:
        fail(key, std::string("expected a number, got ") + typeName(e->type()));
        return 0;
    }
}

// Unlike real, it takes integers above the int64 maximum but only whole numbers as text, so "1.5"
// in quotes fails. Integers beyond 2^53 may lose their last digits in the double.
double ObjectReader::number(std::string_view key)
{
    const auto e = require(key);
    if (!e)
        return 0;
    using T = simdjson::dom::element_type;
    switch (e->type()) {
    case T::INT64:
        return double(e->get_int64().value_unsafe());
    case T::UINT64:
        return double(e->get_uint64().value_unsafe());
    case T::DOUBLE:
        return e->get_double().value_unsafe();
    case T::STRING:
        if (auto v = parseDecimalInteger(e->get_string().value_unsafe()))
            return double(*v);
        fail(key, "text is not a decimal integer");
        return 0;
    default:
        fail(key, std::string("expected a number, got ") + typeName(e->type()));
        return 0;
    }
}

// On for anything above zero, such as 1, "1" or 0.5; zero and negative numbers are off. The key
// must be present.
bool ObjectReader::switchOn(std::string_view key)
{
    return number(key) > 0;
}

bool ObjectReader::flag(std::string_view key)
{
    const auto e = require(key);
    if (!e)
        return false;
    using T = simdjson::dom::element_type;
    switch (e->type()) {
    case T::BOOL:
        return e->get_bool().value_unsafe();
    case T::STRING:
        // Only the exact text "true" counts; any other text reads as false without a failure.
        return e->get_string().value_unsafe() == "true";
    default:
        fail(key, std::string("expected a boolean, got ") + typeName(e->type()));
        return false;
    }
}

std::string ObjectReader::text(std::string_view key)
{
    const auto e = require(key);
    if (!e)
        return {};
    if (!e->is_string()) {
        fail(key, std::string("expected a text, got ") + typeName(e->type()));
        return {};
    }
    return std::string(e->get_string().value_unsafe());
}

// Missing and null both give none without a failure; a value of another type fails the reader.
std::optional<std::string> ObjectReader::textOrNull(std::string_view key)
{
    if (!ok())
        return std::nullopt;
    const auto e = find(key);
    if (!e || e->is_null())
        return std::nullopt;
    if (!e->is_string()) {
        fail(key, std::string("expected a text or null, got ") + typeName(e->type()));
        return std::nullopt;
    }
    return std::string(e->get_string().value_unsafe());
}

// Missing, null, empty and failed all look the same to the caller; use textOrNull where absence
// matters.
std::string ObjectReader::textOrEmpty(std::string_view key)
{
    return textOrNull(key).value_or(std::string());
}

double ObjectReader::coordinate(std::string_view key)
{
    const auto e = require(key);
    if (!e)
        return 0;
    using T = simdjson::dom::element_type;
    switch (e->type()) {
    case T::INT64:
        return static_cast<double>(e->get_int64().value_unsafe()) / kCoordinateUnit;
    case T::DOUBLE:
        // A real number is in wire units too, not in degrees, so it is divided like the others.
        return e->get_double().value_unsafe() / kCoordinateUnit;
    case T::STRING:
        if (auto v = parseDecimalInteger(e->get_string().value_unsafe()))
            return static_cast<double>(*v) / kCoordinateUnit;
        fail(key, "text is not a decimal integer");
        return 0;
    default:
        fail(key, std::string("expected a position number, got ") + typeName(e->type()));
        return 0;
    }
}

// The fallback stands for a missing or null key only. With a count of 4, the values 0 to 3 are
// accepted and 4 fails the reader.
int ObjectReader::enumIndex(std::string_view key, int count, int fallback)
{
    if (!ok())
        return fallback;
    const auto e = find(key);
    if (!e || e->is_null())
        return fallback;
    if (e->type() != simdjson::dom::element_type::INT64) {
        fail(key, std::string("expected an index, got ") + typeName(e->type()));
        return fallback;
    }
    const std::int64_t v = e->get_int64().value_unsafe();
    if (v < 0 || v >= count) {
        fail(key, "index out of range");
        return fallback;
    }
    return static_cast<int>(v);
}

// Only a missing key gives the fallback; a null goes on to integer and fails.
int ObjectReader::integerOr(std::string_view key, int fallback)
{
    if (!ok() || !find(key))
        return fallback;
    return integer(key);
}

// Missing or null means no right, without a failure. Any number other than zero grants it, so -1
// counts here but not in switchOn.
bool ObjectReader::right(std::string_view key)
{
    if (!ok() || !find(key) || isNull(key))
        return false;
    return number(key) != 0;
}

// Turns whatever value stands under the key into text, so its type never fails the reader: 7 gives
// "7", true gives "true", and missing or null the empty text.
std::string ObjectReader::textForm(std::string_view key)
{
    if (!ok())
        return {};
    const auto e = find(key);
    if (!e)
        return {};
    using T = simdjson::dom::element_type;
    switch (e->type()) {
    case T::NULL_VALUE:
        return {};
    case T::STRING:
        return std::string(e->get_string().value_unsafe());
    case T::INT64:
        return std::to_string(e->get_int64().value_unsafe());
    case T::UINT64:
        return std::to_string(e->get_uint64().value_unsafe());
    case T::DOUBLE: {
        // Enough for the shortest form of any double, which takes at most 24 characters.
        char buffer[32];
        const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer,
                                             e->get_double().value_unsafe());
        return ec == std::errc() ? std::string(buffer, end) : std::string();
    }
    case T::BOOL:
        return e->get_bool().value_unsafe() ? "true" : "false";
    default: // an object or a list: its JSON text
        return simdjson::minify(*e);
    }
}

std::optional<Element> ObjectReader::object(std::string_view key)
{
    const auto e = require(key);
    if (!e)
        return std::nullopt;
    if (!e->is_object()) {
        fail(key, std::string("expected an object, got ") + typeName(e->type()));
        return std::nullopt;
    }
    return e;
}

// Missing and null both give none; a value of any other kind fails the reader.
std::optional<Element> ObjectReader::optionalObject(std::string_view key)
{
    if (!ok())
        return std::nullopt;
    const auto e = find(key);
    if (!e || e->is_null())
        return std::nullopt;
    if (!e->is_object()) {
        fail(key, std::string("expected an object or null, got ") + typeName(e->type()));
        return std::nullopt;
    }
    return e;
}

std::optional<Array> ObjectReader::array(std::string_view key)
{
    const auto e = require(key);
    if (!e)
        return std::nullopt;
    auto a = e->get_array();
    if (a.error()) {
        fail(key, std::string("expected an array, got ") + typeName(e->type()));
        return std::nullopt;
    }
    return a.value_unsafe();
}

// Only a missing key is optional here. A null reaches array and fails, unlike in optionalObject.
std::optional<Array> ObjectReader::optionalArray(std::string_view key)
{
    if (!ok() || !find(key))
        return std::nullopt;
    return array(key);
}

} // namespace tavlin::json
