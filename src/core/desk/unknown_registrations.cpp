/*
 * Keeps, for one signed-in member, the calls whose registration outcome is not yet known, in one
 * store shared by the whole process. keep adds an entry and hands out its key, landed marks its
 * reply as in, and end moves it to the record of ended ones. Adding or ending an entry rewrites
 * the journal from the entries in memory, then tells listeners. open picks the journal and
 * restores an earlier run's entries from it; close empties the memory and leaves the journal's
 * content alone. Matching a call about to be sent against the entries goes through sameAs.
 */
#include "core/desk/unknown_registrations.h"

#include "common/public.h"
#include "core/home/data_home.h"
#include "core/desk/registration_journal.h"
#include "core/desk/short_places.h"
#include "core/screen_base/wall_clock.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <utility>

namespace tavlin {

namespace {

// The state behind all the static methods. Entries and their ends live in separate maps under the
// same key, so a key is in one or the other, or in neither once clear has run.
struct Store
{
    // Ordered by key, and keys only grow, so each walk over it gives the entries in the order they
    // were kept or restored.
    std::map<quint64, UnknownRegistration> entries;
    // Each entry ended in this run: its call, the screen that kept it then, what ended it.
    struct Ended
    {
        // Copied out of the entry, since foundOnceEnded still needs the call after the entry
        // itself is erased.
        DrCall sent;
        quint64 keptBy = 0;
        RegistrationTold told;
    };
    // Never written to the journal: toldOf and keptByWhenEnded answer from it until clear.
    std::map<quint64, Ended> ended;
    // Each order a look found, with the call sent.
    std::vector<std::pair<DrCall, RegistrationTold>> found;
    // Raised before use, so the first key is 1 and 0 is never one. clear leaves it as it is: a key
    // still held from before can then not name a later entry.
    quint64 lastKey = 0;
    bool lastWriteOk = true;
    std::optional<RegistrationJournal> journal; // the signed-in member's
    // Signed in without the member's lock, or its file neither reads nor moves aside: never
    // written.
    bool unwritable = false;
};

// Built on first use, so nothing depends on the order in which other statics are initialised.
Store &store()
{
    static Store s;
    return s;
}

// Before a sign-in no file is open, and nothing failed to be written.
bool writeJournal()
{
    // Being unwritable counts as a failed write, while having no journal open counts as a good
    // one. The order matters: unwritable is tested first, since open sets it without a journal
    // too.
    Store &s = store();
    return !s.unwritable && (!s.journal || s.journal->write(UnknownRegistrations::toJournal()));
}

// Writes before it emits, so a listener that asks lastWriteOk hears about this very change.
// Changes to fields the journal does not hold emit the signal directly instead.
void changed()
{
    store().lastWriteOk = writeJournal();
    emit UnknownRegistrations::events().changed();
}

// A missing place and one with an empty description both give an empty text, so sameAs treats them
// as equal.
std::string placeText(const std::optional<Address> &place)
{
    return place ? place->getDesc() : std::string();
}

// Only hyphens and outer blanks go: "010-5555-1001" and "01055551001" compare equal, other signs
// still make a difference.
QString digitsOf(const std::string &phone)
{
    return QString::fromStdString(phone).remove(u'-').trimmed();
}

// How the call `kept` went as may be `toSend`: see UnknownRegistrations::mayBe.
std::optional<UnknownRegistrations::SameAs> sameAs(const DrCall &kept, const DrCall &toSend)
{
    using SameAs = UnknownRegistrations::SameAs;
    // A call not registered yet has no number above 0 and must not match another one through that.
    // With a number, this comes before the places, so a resend whose places were edited is still
    // the same sending.
    if (toSend.iddrcall > 0 && kept.iddrcall == toSend.iddrcall)
        return SameAs::sending;
    const std::string start = placeText(toSend.start);
    const std::string dest = placeText(toSend.dest);
    // Places must agree as exact text. One empty place is fine if it is empty on both sides; with
    // both empty there is nothing to tell calls apart by, so nothing matches.
    if ((start.empty() && dest.empty()) || placeText(kept.start) != start || placeText(kept.dest) != dest)
        return std::nullopt;
    // A phone withheld, or one the journal no longer reads, on one side only: the places
    // alone may be the call, yet the other side's phone never looks this one up.
    const QString phone = digitsOf(toSend.cid);
    // Two empty phones are equal as well: with the same places, two calls without a phone count as
    // the same trip, not merely the same places.
    const QString keptPhone = digitsOf(kept.cid);
    if (keptPhone == phone)
        return SameAs::trip;
    if (keptPhone.isEmpty() || phone.isEmpty())
        return SameAs::places;
    // Two known phones that differ make it another call, even between the same places.
    return std::nullopt;
}

// ---- the journal's form ----

const QString kDay = QStringLiteral("yyyy-MM-dd");

// An absent or invalid day becomes JSON null, which dayFrom reads back as no day, since null gives
// an empty text that parses to no date.
QJsonValue dayJson(const std::optional<QDate> &day)
{
    return day && day->isValid() ? QJsonValue(day->toString(kDay)) : QJsonValue();
}

std::optional<QDate> dayFrom(const QJsonValue &v)
{
    const QDate day = QDate::fromString(v.toString(), kDay);
    return day.isValid() ? std::optional(day) : std::nullopt;
}

// What is left out here is lost over a restart: of each place only its description is written. A
// field added here has to be read in callFrom too.
QJsonObject callJson(const DrCall &c)
{
    // A call without a payment is written with the values of a default one, and callFrom sets a
    // payment on each call it reads. After a restart, having a payment therefore does not show
    // that the call was sent with one.
    const Payment p = c.payment.value_or(Payment());
    // The phone as the office's fields travel: never in the clear on disk.
    return {{QStringLiteral("iddrcall"), c.iddrcall},
            {QStringLiteral("idbranch"), c.idbranch},
            {QStringLiteral("idstaff"), c.idstaff},
            {QStringLiteral("callType"), c.callType},
            {QStringLiteral("cid"), DataHome::encode(QString::fromStdString(c.cid))},
            {QStringLiteral("start"), QString::fromStdString(placeText(c.start))},
            {QStringLiteral("dest"), QString::fromStdString(placeText(c.dest))},
            {QStringLiteral("payType"), p.payType},
            {QStringLiteral("fee"), double(p.fee)},
            {QStringLiteral("idpayment"), p.idpayment},
            {QStringLiteral("idpaymentresult"), p.idpaymentresult}};
}

// The counterpart of placeText: empty text gives no place, and any other text becomes the
// description of an otherwise empty address, enough for naming and comparing.
std::optional<Address> placeFrom(const QJsonValue &v, AddressType type)
{
    const QString text = v.toString();
    if (text.isEmpty())
        return std::nullopt;
    Address a = Address::empty(type);
    a.desc = text.toStdString();
    return a;
}

// Only the branch and the phone field are required, by type. Any other number missing reads as 0
// and any missing place as none, so an entry with gaps is still restored.
std::optional<DrCall> callFrom(const QJsonObject &o)
{
    if (!o.value(QStringLiteral("idbranch")).isDouble() || !o.value(QStringLiteral("cid")).isString())
        return std::nullopt;
    DrCall c;
    c.iddrcall = o.value(QStringLiteral("iddrcall")).toInt();
    c.idbranch = o.value(QStringLiteral("idbranch")).toInt();
    c.idstaff = o.value(QStringLiteral("idstaff")).toInt();
    c.callType = o.value(QStringLiteral("callType")).toInt();
    // A key changed since leaves the phone unread: the entry is still named and looked up by
    // its places, and a 재접수 by its call.
    if (const Expected<QString> cid = DataHome::decode(o.value(QStringLiteral("cid")).toString()))
        c.cid = cid->toStdString();
    c.start = placeFrom(o.value(QStringLiteral("start")), AddressType::start);
    c.dest = placeFrom(o.value(QStringLiteral("dest")), AddressType::destination);
    Payment p;
    p.payType = o.value(QStringLiteral("payType")).toInt();
    // JSON numbers read as doubles, which hold whole numbers exactly up to 2^53.
    p.fee = std::int64_t(o.value(QStringLiteral("fee")).toDouble());
    p.idpayment = o.value(QStringLiteral("idpayment")).toInt();
    p.idpaymentresult = o.value(QStringLiteral("idpaymentresult")).toInt();
    c.payment = p;
    return c;
}

// Holds a part of the row's fields; ownRowFrom leaves the others at their defaults, so code that
// compares a restored own row can rely only on these.
QJsonObject ownRowJson(const DrCallItem &row)
{
    return {{QStringLiteral("iddrcall"), row.iddrcall},
            {QStringLiteral("idbranch"), row.idbranch},
            {QStringLiteral("state"), row.state},
            {QStringLiteral("programIn"), row.programIn},
            {QStringLiteral("receptType"), row.receptType},
            {QStringLiteral("idstaff"), row.idstaff},
            {QStringLiteral("regdate"), QString::fromUtf8(row.regdate())},
            {QStringLiteral("idpayment"), row.idpayment},
            {QStringLiteral("idpaymentresult"), row.idpaymentresult},
            {QStringLiteral("payType"), row.payType},
            {QStringLiteral("card"), row.card},
            {QStringLiteral("fee"), row.fee}};
}

DrCallItem ownRowFrom(const QJsonObject &o)
{
    DrCallItem row;
    row.iddrcall = o.value(QStringLiteral("iddrcall")).toInt();
    row.idbranch = o.value(QStringLiteral("idbranch")).toInt();
    row.state = o.value(QStringLiteral("state")).toInt();
    row.programIn = o.value(QStringLiteral("programIn")).toInt();
    row.receptType = o.value(QStringLiteral("receptType")).toInt();
    row.idstaff = o.value(QStringLiteral("idstaff")).toInt();
    row.setText(DrCallItem::Text::regdate, o.value(QStringLiteral("regdate")).toString().toStdString());
    row.idpayment = o.value(QStringLiteral("idpayment")).toInt();
    row.idpaymentresult = o.value(QStringLiteral("idpaymentresult")).toInt();
    row.payType = o.value(QStringLiteral("payType")).toInt();
    row.card = o.value(QStringLiteral("card")).toInt();
    row.fee = o.value(QStringLiteral("fee")).toInt();
    return row;
}

QJsonObject beforeJson(const call_editor::ListedBefore &before)
{
    QJsonArray days;
    // Each range is a pair of first and last day, read back by position in beforeFrom.
    for (const call_editor::CallDays &d : before.days)
        days.append(QJsonArray{d.first.toString(kDay), d.last.toString(kDay)});
    QJsonArray ids;
    for (const int id : before.ids)
        ids.append(id);
    QJsonObject o{{QStringLiteral("read"), before.read}, {QStringLiteral("days"), days}, {QStringLiteral("ids"), ids}};
    if (before.own)
        o.insert(QStringLiteral("own"), ownRowJson(*before.own));
    // The flag says how serverAt was obtained, so it is written only along with it.
    if (before.serverAt) {
        o.insert(QStringLiteral("serverAt"), before.serverAt->toString(Qt::ISODateWithMs));
        o.insert(QStringLiteral("serverAtByDateAlone"), before.serverAtByDateAlone);
    }
    return o;
}

call_editor::ListedBefore beforeFrom(const QJsonObject &o)
{
    call_editor::ListedBefore before;
    before.read = o.value(QStringLiteral("read")).toBool();
    for (const QJsonValue &d : o.value(QStringLiteral("days")).toArray()) {
        const std::optional<QDate> first = dayFrom(d.toArray().at(0));
        const std::optional<QDate> last = dayFrom(d.toArray().at(1));
        // A range with either end unreadable is dropped whole rather than guessed at; the other
        // ranges stay.
        if (first && last)
            before.days.push_back({*first, *last});
    }
    for (const QJsonValue &id : o.value(QStringLiteral("ids")).toArray())
        before.ids.insert(id.toInt());
    // Absent and null both mean there was no own row; only an object is read as one.
    if (const QJsonValue own = o.value(QStringLiteral("own")); own.isObject())
        before.own = ownRowFrom(own.toObject());
    if (const QDateTime at = QDateTime::fromString(o.value(QStringLiteral("serverAt")).toString(), Qt::ISODateWithMs);
        at.isValid())
        before.serverAt = at.toUTC();
    // Missing, it counts as a Date alone: an entry that cannot say never rules a row out for sure.
    before.serverAtByDateAlone = o.value(QStringLiteral("serverAtByDateAlone")).toBool(true);
    return before;
}

QJsonObject clocksJson(const call_editor::DeskClocks &c)
{
    return {{QStringLiteral("pc"), dayJson(c.pc)},
            {QStringLiteral("date"), dayJson(c.date)},
            {QStringLiteral("written"), c.written ? QJsonValue(c.written->toString(Qt::ISODateWithMs)) : QJsonValue()}};
}

call_editor::DeskClocks clocksFrom(const QJsonObject &o)
{
    call_editor::DeskClocks c;
    // An unread PC day becomes an invalid QDate, which dayJson would write as null again.
    c.pc = dayFrom(o.value(QStringLiteral("pc"))).value_or(QDate());
    c.date = dayFrom(o.value(QStringLiteral("date")));
    if (const QDateTime written = QDateTime::fromString(o.value(QStringLiteral("written")).toString(), Qt::ISODateWithMs);
        written.isValid())
        c.written = written.toUTC();
    return c;
}

} // namespace

// One object for the whole process: listeners connect to it once and stay connected through
// sign-outs.
UnknownRegistrationEvents &UnknownRegistrations::events()
{
    static UnknownRegistrationEvents e;
    return e;
}

// Takes the entry over and returns its key, the only handle to it. The journal has been written,
// or the write has failed, by the time this returns: lastWriteOk tells which. Listeners hear of
// the change before the caller has the key.
quint64 UnknownRegistrations::keep(UnknownRegistration entry)
{
    Store &s = store();
    if (!entry.since.isValid())
        entry.since = wallNow();
    // Set here whatever the caller passed, since daysMayTell measures the entry's age from this
    // moment.
    entry.kept = uptimeNow();
    const quint64 key = ++s.lastKey;
    s.entries[key] = std::move(entry);
    changed();
    return key;
}

// Restored entries fail on the first test: their `kept` is not in the journal, so their age in
// this run means nothing. The others fail once kCertainWithin has passed since keep.
bool UnknownRegistrations::daysMayTell(const UnknownRegistration &entry)
{
    return !entry.earlierRun && uptimeNow() - entry.kept < kCertainWithin;
}

bool UnknownRegistrations::lastWriteOk()
{
    return store().lastWriteOk;
}

// Writes the entries again without any change to them, for instance after a failed write;
// listeners are not told.
bool UnknownRegistrations::writeAll()
{
    store().lastWriteOk = writeJournal();
    return store().lastWriteOk;
}

// Emits only when the flag really goes from set to clear, so a repeated call or a key already
// ended does nothing. Whether a reply is out is not journaled, so nothing is written.
void UnknownRegistrations::landed(quint64 key)
{
    auto &entries = store().entries;
    if (const auto it = entries.find(key); it != entries.end() && std::exchange(it->second.inFlight, false))
        emit events().changed();
}

// The first end wins: a later one for the same key finds no entry and neither changes the outcome
// nor emits. A caller with a later finding uses foundOnceEnded.
void UnknownRegistrations::end(quint64 key, const RegistrationTold &told)
{
    Store &s = store();
    const auto it = s.entries.find(key);
    if (it == s.entries.end())
        return;
    // Only orders found by a look are remembered for ordersFoundFor; one stored by its own reply
    // is not. Both this and the next step copy from the entry, so they come before the erase.
    if (told.kind == RegistrationTold::Kind::stored && told.byLook)
        s.found.emplace_back(it->second.sent, told);
    s.ended[key] = {it->second.sent, it->second.keptBy, told};
    s.entries.erase(it);
    changed();
    // Told last, when the entry is gone, its end is recorded and the write has been tried: a
    // listener can already ask toldOf and lastWriteOk.
    emit events().told(key, told);
}

// Ends the entry whose payment result an order turned out to carry, as though a look had found
// that order. Entries with their reply still out are passed over, and the first match in key order
// is the only one ended.
void UnknownRegistrations::endCarrying(int idpaymentresult, int iddrcall, std::optional<DrCallItem> row)
{
    // 0 stands for no payment result; without this test it would match any entry whose payment has
    // none.
    if (idpaymentresult == 0)
        return;
    for (const quint64 key : lookable())
        if (const UnknownRegistration &e = store().entries.at(key);
            e.sent.payment && e.sent.payment->idpaymentresult == idpaymentresult) {
            // Erases the entry that `e` refers to and moves `row` away, so the loop must not go on
            // after it.
            end(key, {.kind = RegistrationTold::Kind::stored, .iddrcall = iddrcall, .row = std::move(row), .byLook = true});
            return;
        }
}

// Empty both for an entry still unknown and for a key never seen or cleared; find tells these
// apart.
std::optional<RegistrationTold> UnknownRegistrations::toldOf(quint64 key)
{
    const auto &ended = store().ended;
    const auto it = ended.find(key);
    return it == ended.end() ? std::nullopt : std::optional(it->second.told);
}

// 0 means that no screen kept it at its end, or that the key has not ended.
quint64 UnknownRegistrations::keptByWhenEnded(quint64 key)
{
    const auto &ended = store().ended;
    const auto it = ended.find(key);
    return it == ended.end() ? 0 : it->second.keptBy;
}

// For a look that finds the order after its entry was ended some other way. The finding replaces
// the recorded outcome and joins the found orders, but no signal goes out and nothing is written,
// as neither is journaled.
void UnknownRegistrations::foundOnceEnded(quint64 key, const RegistrationTold &told)
{
    Store &s = store();
    const auto it = s.ended.find(key);
    if (told.kind != RegistrationTold::Kind::stored || !told.byLook || it == s.ended.end())
        return;
    s.found.emplace_back(it->second.sent, told);
    it->second.told = told;
}

std::vector<RegistrationTold> UnknownRegistrations::ordersFoundFor(const DrCall &toSend)
{
    std::vector<RegistrationTold> orders;
    const auto &found = store().found;
    // Newest first, so for an order found more than once the latest telling is kept. If order 40
    // was found by two looks, the second look's row is taken and the older one is skipped by the
    // number test below.
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        const std::optional<SameAs> as = sameAs(it->first, toSend);
        const int id = it->second.iddrcall;
        if (as && *as != SameAs::places
            && std::none_of(orders.begin(), orders.end(), [id](const RegistrationTold &o) { return o.iddrcall == id; }))
            orders.push_back(it->second);
    }
    return orders;
}

// The pointer holds while the entry is in the map: adding others does not move it, but end or
// clear leaves it dangling. Look the key up again after anything that may run either.
const UnknownRegistration *UnknownRegistrations::find(quint64 key)
{
    const auto &entries = store().entries;
    const auto it = entries.find(key);
    return it == entries.end() ? nullptr : &it->second;
}

bool UnknownRegistrations::any()
{
    return !store().entries.empty();
}

// Includes entries whose reply is still out; the caller has to check inFlight before looking one
// up.
std::vector<UnknownRegistrations::MayBe> UnknownRegistrations::mayBe(const DrCall &toSend)
{
    std::vector<MayBe> found;
    for (const auto &[key, e] : store().entries)
        if (const std::optional<SameAs> as = sameAs(e.sent, toSend))
            found.push_back({key, *as});
    return found;
}

// Keeper 0 means no screen, so asking for it gives nothing; leftOver lists those entries.
std::vector<quint64> UnknownRegistrations::keptBy(quint64 keeper)
{
    std::vector<quint64> keys;
    for (const auto &[key, e] : store().entries)
        if (keeper != 0 && e.keptBy == keeper)
            keys.push_back(key);
    return keys;
}

std::vector<quint64> UnknownRegistrations::leftOver()
{
    std::vector<quint64> keys;
    for (const auto &[key, e] : store().entries)
        if (e.keptBy == 0)
            keys.push_back(key);
    return keys;
}

std::vector<quint64> UnknownRegistrations::lookable()
{
    std::vector<quint64> keys;
    for (const auto &[key, e] : store().entries)
        if (!e.inFlight)
            keys.push_back(key);
    return keys;
}

std::vector<quint64> UnknownRegistrations::keptByLiveScreens()
{
    std::vector<quint64> keys;
    for (const auto &[key, e] : store().entries)
        if (e.keptBy != 0)
            keys.push_back(key);
    return keys;
}

void UnknownRegistrations::leftByEveryScreen()
{
    // Walks a copy of the keys. With entries 1 and 2 both kept by screen 7, the first step frees
    // both, and the second passes keeper 0, which leftBy ignores.
    for (const quint64 key : keptByLiveScreens())
        leftBy(store().entries[key].keptBy);
}

void UnknownRegistrations::leftBy(quint64 keeper)
{
    bool any = false;
    for (auto &[key, e] : store().entries)
        if (keeper != 0 && e.keptBy == keeper) {
            e.keptBy = 0;
            // lookable passes over entries in flight, so one left with this set would not be
            // looked up until landed came for it.
            e.inFlight = false;
            any = true;
        }
    // Emitted once, after the loop: a listener may end entries, which must not happen while the
    // map is being walked. Neither changed field is journaled, so nothing is written.
    if (any)
        emit events().changed();
}

// Takes the first that applies: the number of a call already registered ("호출 17"), then phone and
// places as far as known, then a fixed text. A key that is not kept gives an empty name.
QString UnknownRegistrations::nameOf(quint64 key)
{
    const UnknownRegistration *e = find(key);
    if (!e)
        return {};
    if (e->sent.iddrcall > 0)
        return QStringLiteral("호출 %1").arg(e->sent.iddrcall);
    QStringList name;
    if (!e->sent.cid.empty())
        name << formatPhoneNo(QString::fromStdString(e->sent.cid));
    QStringList places;
    for (const std::optional<Address> &at : {e->sent.start, e->sent.dest})
        if (const std::string text = placeText(at); !text.empty())
            places << QString::fromStdString(text);
    if (!places.isEmpty())
        name << places.join(QStringLiteral(" → "));
    if (name.isEmpty())
        name << QStringLiteral("전화번호를 읽을 수 없는 호출");
    return name.join(u' ');
}

// `width` bears on the places alone: a call number or a phone is returned whole, even if wider.
QString UnknownRegistrations::shortNameOf(quint64 key, int width, const std::function<int(const QString &)> &advance)
{
    const UnknownRegistration *e = find(key);
    if (!e || e->sent.iddrcall > 0)
        return nameOf(key);
    if (!e->sent.cid.empty())
        return formatPhoneNo(QString::fromStdString(e->sent.cid));
    // The whole of both places would leave the start alone in sight.
    const QString start = QString::fromStdString(placeText(e->sent.start));
    const QString dest = QString::fromStdString(placeText(e->sent.dest));
    return start.isEmpty() && dest.isEmpty() ? nameOf(key) : shortPlaces(start, dest, width, advance);
}

// One name for each key, in the same order; a key that has ended meanwhile gives an empty one.
QStringList UnknownRegistrations::names(const std::vector<quint64> &keys)
{
    QStringList all;
    for (const quint64 key : keys)
        all << nameOf(key);
    return all;
}

QStringList UnknownRegistrations::allNames()
{
    QStringList all;
    for (const auto &[key, e] : store().entries)
        all << nameOf(key);
    return all;
}

// Key, keeper, `kept` and the in-flight flag are left out, as they mean something in this run
// only.
QJsonArray UnknownRegistrations::toJournal()
{
    QJsonArray all;
    for (const auto &[key, e] : store().entries) {
        QJsonObject o{{QStringLiteral("since"), e.since.toString(Qt::ISODate)},
                      {QStringLiteral("call"), callJson(e.sent)},
                      {QStringLiteral("clocks"), clocksJson(e.clocks)},
                      {QStringLiteral("before"), beforeJson(e.before)}};
        // Without a customer the whole object is left out, and restore then reads the number back
        // as 0.
        if (e.idcustomer != 0) {
            QJsonArray history;
            for (const int id : e.historyBefore)
                history.append(id);
            o.insert(QStringLiteral("customer"),
                     QJsonObject{{QStringLiteral("idcustomer"), e.idcustomer}, {QStringLiteral("before"), history}});
        }
        all.append(o);
    }
    return all;
}

// Adds to the entries already in memory and does not write. Returns the raw JSON of those it could
// not read, each cut to 200 characters, so that open can show them to the operator.
QStringList UnknownRegistrations::restore(const QJsonArray &journaled)
{
    Store &s = store();
    QStringList unread;
    for (const QJsonValue &v : journaled) {
        const std::optional<DrCall> call = callFrom(v[QLatin1String("call")].toObject());
        if (!call) {
            unread << QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact)).left(200);
            continue;
        }
        UnknownRegistration e;
        e.sent = *call;
        e.clocks = clocksFrom(v[QLatin1String("clocks")].toObject());
        e.before = beforeFrom(v[QLatin1String("before")].toObject());
        e.since = QDateTime::fromString(v[QLatin1String("since")].toString(), Qt::ISODate);
        const QJsonObject customer = v[QLatin1String("customer")].toObject();
        e.idcustomer = customer.value(QStringLiteral("idcustomer")).toInt();
        for (const QJsonValue &id : customer.value(QStringLiteral("before")).toArray())
            e.historyBefore.insert(id.toInt());
        // Keeps daysMayTell false for it, however soon after the start it is looked up.
        e.earlierRun = true;
        // The journal holds no keys, so each restored entry gets a new one from the same counter
        // as keep.
        s.entries[++s.lastKey] = std::move(e);
    }
    emit events().changed();
    return unread;
}

// Empties memory only. It emits directly rather than through changed(), which would write the now
// empty list over the journal while that is still open.
void UnknownRegistrations::clear()
{
    store().entries.clear();
    store().ended.clear();
    store().found.clear();
    store().lastWriteOk = true;
    emit events().changed();
}

// Switches to the member's journal and restores what it holds, together with `carried`. Entries
// already in memory are not removed, so close has to run between two members. The texts in `alert`
// are for the operator.
UnknownRegistrations::Opened UnknownRegistrations::open(const QString &file, const QJsonArray &carried)
{
    Store &s = store();
    s.journal.reset();
    // An empty name means the member's files are not ours: entries can still be kept in memory,
    // but each write then reports failure.
    s.unwritable = file.isEmpty();
    Opened opened;
    if (s.unwritable) // another process keeps the member's files
        return opened;
    RegistrationJournal &journal = s.journal.emplace(file);
    const RegistrationJournal::Loaded loaded = journal.load();
    if (!loaded.ok) {
        // Set before anything can write, so the file that could not be read is not overwritten by
        // a list lacking its entries.
        s.unwritable = true;
        opened.alert << QStringLiteral("접수 확인 기록 파일을 읽을 수 없습니다.\n%1\n"
                                       "파일을 확인하기 전에는 접수 여부를 모르는 호출을 다음 로그인까지 "
                                       "남길 수 없습니다.")
                            .arg(QDir::toNativeSeparators(file));
    } else if (!loaded.movedTo.isEmpty()) {
        opened.alert << QStringLiteral("접수 확인 기록 파일을 읽을 수 없어 다른 이름으로 보관하였습니다.\n%1\n"
                                       "호출 목록에서 지난 실행의 호출이 접수되었는지 확인하세요.")
                            .arg(QDir::toNativeSeparators(loaded.movedTo));
    }
    // Those an earlier build left in the payment journal join them once.
    QJsonArray all = loaded.entries;
    // takeOut goes through the journal to pick which carried entries still join; with a journal
    // that may not be written, all of them are taken into memory as they are.
    for (const QJsonValue &v : s.unwritable ? carried : journal.takeOut(carried))
        all.append(v);
    if (const QStringList unread = restore(all); !unread.isEmpty())
        opened.alert << QStringLiteral("접수 확인 기록 중 읽을 수 없는 것이 있습니다.\n%1\n"
                                       "호출 목록에서 이 호출이 접수되었는지 확인하세요.")
                            .arg(unread.join(u'\n'));
    // restore does not write, so carried entries reach the journal here. carriedTaken is set from
    // that write's result, so the caller hears they are taken only once they are stored.
    if (!carried.isEmpty() && !s.unwritable) {
        s.lastWriteOk = writeJournal();
        opened.carriedTaken = s.lastWriteOk;
    }
    return opened;
}

// Nothing is written on the way out: the journal keeps the entries as last written, and the next
// open restores them.
void UnknownRegistrations::close()
{
    clear();
    store().journal.reset();
    store().unwritable = false;
}

} // namespace tavlin
