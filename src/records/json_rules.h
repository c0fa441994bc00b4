#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>
#include <simdjson.h>

#include "common/expected.h"

// The reading rules every record uses, over simdjson's DOM, and the ordered writer.
//
// Reading is sticky: the first rule that fails records an error naming the key, every
// later read returns a neutral value, and the record reader then returns that error
// instead of a partial record.
namespace tavlin::json {

using Element = simdjson::dom::element;
using Array = simdjson::dom::array;
using Object = simdjson::dom::object;

// Writes keep insertion order, integers as integers, reals as reals.
using JsonOut = nlohmann::ordered_json;

// Compact UTF-8 text of a written value.
std::string dump(const JsonOut &value);

// Positions cross the wire as whole numbers of 1/360000 degree. Rounded to nearest so
// that reading and writing an unchanged position gives back the same number.
constexpr double kCoordinateUnit = 360000.0;
std::int64_t toWireCoordinate(double degrees);

// Bytes a text needs readable after its end to be parsed where it lies.
inline constexpr std::size_t kParsePadding = simdjson::SIMDJSON_PADDING;

// Owns the parsed DOM; elements taken from it live as long as the document.
class JsonDocument final
{
public:
    JsonDocument() = default;
    JsonDocument(const JsonDocument &) = delete;
    JsonDocument &operator=(const JsonDocument &) = delete;

    // Parses a copy of `text`, which the parser keeps (as large as the largest text parsed).
    bool parse(std::string_view text);
    // Parses `text` where it lies, without that copy: the kParsePadding bytes after its end
    // must be readable. The elements do not point into the text.
    bool parseInPlace(std::string_view text);
    Element root() const { return m_root; }
    // Gives the parser's buffers back (they stay as large as the largest text parsed);
    // the root is gone with them.
    void release();
    const std::string &error() const { return m_error; }

private:
    bool parse(std::string_view text, bool copy);

    simdjson::dom::parser m_parser;
    Element m_root;
    std::string m_error;
};

// Decimal integer text (optional sign, surrounding blanks allowed); nothing else.
std::optional<std::int64_t> parseDecimalInteger(std::string_view text);
// A number written as text; finite values only.
std::optional<double> parseReal(std::string_view text);

// The integer rule on one value: a JSON integer or a text holding a decimal integer;
// otherwise nothing, with the reason in `why`.
std::optional<std::int64_t> integerValue(Element e, std::string *why);

class ObjectReader final
{
public:
    // `context` prefixes error texts (the record's name).
    explicit ObjectReader(Element element, std::string context = {});

    bool ok() const { return m_error.empty(); }
    const std::string &error() const { return m_error; }
    // Records the first failure; later ones are ignored.
    void fail(std::string_view key, std::string_view why);

    bool has(std::string_view key) const;
    bool isNull(std::string_view key) const;

    // integer: a JSON integer or a text holding a decimal integer (32-bit range).
    int integer(std::string_view key);
    std::int64_t integer64(std::string_view key);
    // JSON integer only.
    int jsonInteger(std::string_view key);
    // real: a JSON number or a text holding a number.
    double real(std::string_view key);
    // number: a JSON number, or a text holding a decimal integer.
    double number(std::string_view key);
    // switch: a number (or its integer text), on when greater than 0.
    bool switchOn(std::string_view key);
    // flag: a JSON boolean, or a text that is true exactly when it is "true".
    bool flag(std::string_view key);
    // text: a JSON string.
    std::string text(std::string_view key);
    // text or null: a JSON string or null; a missing key gives null.
    std::optional<std::string> textOrNull(std::string_view key);
    // text or empty: a missing key or null gives the empty text.
    std::string textOrEmpty(std::string_view key);
    // coordinate: a JSON number or a text holding a decimal integer, in 1/360000
    // degree; returned in degrees.
    double coordinate(std::string_view key);
    // enumeration index: a missing key or null gives `fallback`; otherwise a JSON
    // integer in 0..count-1.
    int enumIndex(std::string_view key, int count, int fallback);
    // object: a JSON object (missing, null or another type fails).
    std::optional<Element> object(std::string_view key);
    // A missing key or null gives nothing without failing; another type fails.
    std::optional<Element> optionalObject(std::string_view key);
    // array: a JSON array (missing, null or another type fails).
    std::optional<Array> array(std::string_view key);
    // A missing key gives nothing without failing; anything but an array fails.
    std::optional<Array> optionalArray(std::string_view key);

    // integer with a default: a missing key gives `fallback`; a present one is an integer.
    int integerOr(std::string_view key, int fallback);
    // right: a missing key or null holds no right; otherwise a number (or its integer
    // text), held when not 0.
    bool right(std::string_view key);
    // text form: whatever the key holds, as text: a JSON string as it stands, a number as
    // its decimal text, a boolean as true or false, an object or list as its JSON text; a
    // missing key or null gives the empty text. Never fails.
    std::string textForm(std::string_view key);
    // list of records: a missing key gives an empty list; a present key must hold an
    // array of objects, each read by `readItem` (Expected<T> fn(Element)) in order.
    template <class Fn>
    auto optionalList(std::string_view key, Fn &&readItem)
        -> std::vector<typename decltype(readItem(std::declval<Element>()))::value_type>;

    // Reads a nested record with its own reader (Expected<T> fn(Element)); its failure
    // fails this record with the nested error.
    template <class Fn>
    auto record(std::string_view key, Fn &&readNested)
        -> std::optional<typename decltype(readNested(std::declval<Element>()))::value_type>;

    // Adopts the failure of a nested reader result without a key lookup.
    template <class T>
    std::optional<T> adopt(std::string_view key, Expected<T> &&nested);

    // The final step of every record reader.
    template <class T>
    Expected<T> finish(T &&value)
    {
        if (!ok())
            return Expected<T>::failure(m_error);
        return Expected<T>(std::forward<T>(value));
    }

private:
    std::optional<Element> find(std::string_view key) const;
    std::optional<Element> require(std::string_view key);

    Object m_object;
    bool m_isObject = false;
    std::string m_context;
    std::string m_error;
};

template <class T>
std::optional<T> ObjectReader::adopt(std::string_view key, Expected<T> &&nested)
{
    if (!nested.ok()) {
        fail(key, nested.error());
        return std::nullopt;
    }
    return std::move(nested).toOptional();
}

// Reads every element of `list` with `readItem` (Expected<T> fn(Element)), in order; the
// first failure names the element's index.
template <class Fn>
auto readList(Array list, Fn &&readItem)
    -> Expected<std::vector<typename decltype(readItem(std::declval<Element>()))::value_type>>
{
    using Item = typename decltype(readItem(std::declval<Element>()))::value_type;
    std::vector<Item> items;
    std::size_t index = 0;
    for (Element element : list) {
        auto item = readItem(element);
        if (!item.ok())
            return Expected<std::vector<Item>>::failure("item " + std::to_string(index) + ": "
                                                        + item.error());
        items.push_back(std::move(item).value());
        ++index;
    }
    return items;
}

// A JSON array of the records' toJson(), in order; takes records or pointers to them.
template <class Range>
JsonOut writeList(const Range &items)
{
    JsonOut list = JsonOut::array();
    for (const auto &item : items) {
        if constexpr (requires { item->toJson(); })
            list.push_back(item->toJson());
        else
            list.push_back(item.toJson());
    }
    return list;
}

// Parses `text` and reads its root with `readRoot` (Expected<T> fn(Element)).
template <class Fn>
auto readText(std::string_view text, Fn &&readRoot) -> decltype(readRoot(std::declval<Element>()))
{
    using Result = decltype(readRoot(std::declval<Element>()));
    JsonDocument doc;
    if (!doc.parse(text))
        return Result::failure(doc.error());
    return readRoot(doc.root());
}

template <class Fn>
auto ObjectReader::optionalList(std::string_view key, Fn &&readItem)
    -> std::vector<typename decltype(readItem(std::declval<Element>()))::value_type>
{
    auto list = optionalArray(key);
    if (!list)
        return {};
    return adopt(key, readList(*list, readItem)).value_or(
        std::vector<typename decltype(readItem(std::declval<Element>()))::value_type>());
}

template <class Fn>
auto ObjectReader::record(std::string_view key, Fn &&readNested)
    -> std::optional<typename decltype(readNested(std::declval<Element>()))::value_type>
{
    auto element = object(key);
    if (!element)
        return std::nullopt;
    return adopt(key, readNested(*element));
}

} // namespace tavlin::json
