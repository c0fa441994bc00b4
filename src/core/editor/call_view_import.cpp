/*
 * Turns the JSON of a call taken over from another program into an ImportCall, one key at a time.
 * The values pass through textOf, which reduces them to text, and the helpers above it then check
 * that text as a phone number, coordinate or amount. A value that fails is logged through skip and
 * leaves its field at the default, so one bad key does not stop the rest from being read. Only a
 * document that cannot be parsed, or is not an object, ends the reading early.
 */
#include "core/editor/call_view_import.h"

#include <QDebug>

#include <algorithm>
#include <limits>

#include "core/editor/call_view_fare.h"
#include "records/json_rules.h"
#include "records/settings/call_port_configure.h"

namespace tavlin::call_editor {

namespace {

// A phone or DID of the other program: digits with optional dashes.
constexpr int kPhoneMaxLength = 20;

void skip(std::string_view key, std::string_view why)
{
    qWarning().noquote() << "take-in data:" << QString::fromUtf8(key.data(), qsizetype(key.size()))
                         << "skipped," << QString::fromUtf8(why.data(), qsizetype(why.size()));
}

// The value's text form; nothing (with a console line) for an object or list, which no
// field of a taken-in order holds.
std::optional<std::string> textOf(json::Element object, std::string_view key)
{
    simdjson::dom::element value;
    // get returns an error code that is zero on success, so "!" means the key was found; a missing
    // key falls through to the reader below. The is_object test has to come first, since value()
    // needs a real object.
    if (object.is_object() && !object.get_object().value()[key].get(value)
        && (value.is_object() || value.is_array())) {
        skip(key, "not a text");
        return std::nullopt;
    }
    json::ObjectReader in(object, std::string(key));
    std::string text = in.textForm(key);
    if (!in.ok()) {
        skip(key, in.error());
        return std::nullopt;
    }
    return text;
}

QString plainText(json::Element object, std::string_view key)
{
    return QString::fromStdString(textOf(object, key).value_or(std::string()));
}

QString phoneText(json::Element object, std::string_view key)
{
    const QString text = plainText(object, key).trimmed();
    const bool digits = std::all_of(text.cbegin(), text.cend(),
                                    [](QChar c) { return (c >= u'0' && c <= u'9') || c == u'-'; });
    // An empty text passes both tests and comes back empty without a console line. The length
    // counts the dashes too.
    if (!digits || text.size() > kPhoneMaxLength) {
        skip(key, "not a phone number");
        return {};
    }
    return text;
}

std::optional<double> coordinateOf(json::Element place, std::string_view key, double limit)
{
    const auto text = textOf(place, key);
    if (!text || text->empty())
        return std::nullopt;
    const auto wire = json::parseReal(*text);
    const double degrees = wire ? *wire / json::kCoordinateUnit : 0.0;
    // The limit is in degrees, so the wire number is divided by its unit first. The 0.0 for an
    // unreadable number is never returned, because !wire refuses it here.
    if (!wire || degrees < -limit || degrees > limit) {
        skip(key, "not a position on the globe");
        return std::nullopt;
    }
    return degrees;
}

std::optional<ImportPlace> placeOf(json::Element data, std::string_view key)
{
    json::ObjectReader in(data, std::string(key));
    const auto element = in.optionalObject(key);
    if (!in.ok()) {
        skip(key, in.error());
        return std::nullopt;
    }
    if (!element)
        return std::nullopt;
    ImportPlace place;
    place.search = plainText(*element, "search");
    const auto latitude = coordinateOf(*element, "latitude", 90.0);
    const auto longitude = coordinateOf(*element, "longitude", 180.0);
    // One coordinate alone is dropped, but the place itself stays with its search word.
    if (latitude && longitude)
        place.position = ImportPlace::Position{*latitude, *longitude};
    return place;
}

} // namespace

ImportCall ImportCall::read(std::string_view json)
{
    ImportCall call;
    json::JsonDocument doc;
    if (!doc.parse(json) || !doc.root().is_object()) {
        qWarning().noquote() << "take-in data unreadable:"
                             << QString::fromStdString(doc.error().empty() ? "not an object" : doc.error());
        return call;
    }
    const json::Element data = doc.root();

    if (const auto text = textOf(data, "programType"); text && !text->empty()) {
        const auto value = json::parseDecimalInteger(*text);
        // The range is checked before narrowing to int: 4294967297 would otherwise typically wrap
        // to 1, which importConfItemFor accepts as a real program type.
        if (value && *value >= 0 && *value <= std::numeric_limits<int>::max())
            call.programType = int(*value);
        else
            skip("programType", "not a program number");
    }
    call.did = phoneText(data, "did");
    call.cid = phoneText(data, "cid");
    call.cid2 = phoneText(data, "cid2");
    call.taksong = plainText(data, "taksong") == QStringLiteral("Y");

    // Must keep the order of ImportCall::Fee, because the position in this list is also the index
    // into fees.
    static constexpr const char *feeKeys[] = {"feeSum", "feeCash", "feeCard", "feePostpaid", "feeMileage"};
    for (size_t i = 0; i < call.fees.size(); ++i) {
        const QString text = plainText(data, feeKeys[i]);
        // Skipped before readAmount, which reads an empty text as 0: an amount left out has to
        // stay absent and not become a fee of zero.
        if (text.isEmpty())
            continue;
        if (const auto amount = readAmount(text))
            call.fees[i] = *amount;
        else
            skip(feeKeys[i], "not an amount");
    }
    call.remark = plainText(data, "remark");
    call.remark2 = plainText(data, "remark2");

    // Same order as ImportCall::Place, with the destination ahead of the via points.
    static constexpr const char *placeKeys[] = {"start", "dest", "via1", "via2", "via3"};
    for (size_t i = 0; i < call.places.size(); ++i)
        call.places[i] = placeOf(data, placeKeys[i]);
    return call;
}

// The pointer leads into `conf` and lives only as long as it does. Type 0, which an ImportCall
// holds when none was read, gives null, so callers must test the result.
ImportConfItem *importConfItemFor(ImportConf &conf, int programType)
{
    switch (programType) {
    case 1:
    case 2: return &conf.logi;
    case 3: return &conf.cmaner;
    case 4: return &conf.icon;
    default: return nullptr;
    }
}

} // namespace tavlin::call_editor
