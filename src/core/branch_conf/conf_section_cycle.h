#pragma once

#include "core/screen_base/command_reply.h"
#include "core/screen_base/reply_road.h"
#include "core/screen_base/screen_host.h"
#include "core/net/server_commands.h"

#include <QDebug>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <type_traits>

namespace tavlin {

inline const QString kConfImportWithoutSourceText = QStringLiteral("가져올 본사/지사를 선택하세요.");
inline const QString kConfSavedText = QStringLiteral("저장하였습니다.");
inline const QString kConfNotLoadedText =
    QStringLiteral("이 본사/지사의 설정을 아직 불러오지 못해 저장할 수 없습니다. 잠시 후 다시 하거나 [취소]를 눌러 다시 불러오세요.");
inline const QString kConfSaveDefaultsQuestion =
    QStringLiteral("설정을 불러오지 못해 기본값을 보여 주고 있습니다. 이 값으로 저장하시겠습니까?");

inline QString confOtherBranchText(int asked, int answered)
{
    return QStringLiteral("%1번 본사/지사의 설정을 요청했는데 %2번의 설정이 왔습니다. 기본값을 보여 줍니다.")
        .arg(asked)
        .arg(answered);
}
inline QString confUnreadableText(int asked)
{
    return QStringLiteral("%1번 본사/지사의 설정 자료를 읽을 수 없습니다. 기본값을 보여 줍니다.").arg(asked);
}

// What a section shows, which decides whether and how it may be saved.
enum class ConfShown {
    notLoaded,       // nothing loaded for the current target yet (or its reply went missing)
    record,          // the target's stored record (or the defaults of a branch without one)
    refusedDefaults, // the defaults after a refused load: saving asks first
    imported,        // a source's record (or the defaults of a source without one)
};

// Where a fill comes from; the message section replaces the source's name on imports.
struct ConfFill
{
    bool import = false;
    int idbranch = 0; // the branch the record belongs to (the target's id for defaults)
};

// The settings cycle every section of the branch settings screen shares: load the target's
// record (from the cache or the server), take over a source's ("가져오기"), go back to the
// target's last loaded or saved record ("취소"), and save. Record is what a load answers
// (fee and payment: the list of the four call types), Saved what one save sends.
//
// Replies are matched to the request that asked: a reply for an earlier target, or one
// overtaken by a later load, import or cancel of the same section, changes nothing shown, so
// branch A's record is never shown or saved as branch B's. The cache is keyed by the "result"
// a reply names, as the server fixes it.
template <class Record, class Saved = Record>
class ConfSectionCycle final
{
public:
    struct Kind
    {
        const char *name; // for the log
        // Sends the load command; import tells the road (imports always wait).
        std::function<void(int idbranch, bool import, ReplyCallback)> sendLoad;
        std::function<void(int idbranch, const Saved &, ReplyCallback)> sendSave;
        std::function<Expected<Record>(json::Element)> read;
        // The branch's record after `saved` was stored (cached is null when none is cached).
        std::function<Record(const Record *cached, const Saved &saved)> merge;
        std::function<Record()> defaults;
        std::function<void(const Record &, ConfFill)> fill;
        // After a successful save (the fee kinds empty the shared fee bundle).
        std::function<void()> afterSave;
    };

    // Replies and answers end with `receiver` (the controller).
    ConfSectionCycle(ScreenHost &host, QObject *receiver, Kind kind)
        : m_host(host), m_receiver(receiver), m_kind(std::move(kind))
    {
    }

    int target() const { return m_target; }
    ConfShown shown() const { return m_shown; }
    const Record *cached(int idbranch) const
    {
        auto it = m_cache.find(idbranch);
        return it == m_cache.end() ? nullptr : &it->second.record;
    }
    // A new target (or the first): fills from the cache, else asks the server.
    void load(int idbranch)
    {
        m_target = idbranch;
        ++m_generation;
        const std::uint64_t seq = ++m_seq;
        m_showSeq = seq;
        if (const Record *r = cached(idbranch)) {
            m_base = m_shown = ConfShown::record;
            m_kind.fill(*r, {false, idbranch});
            return;
        }
        m_base = m_shown = ConfShown::notLoaded;
        send(idbranch, false, seq);
    }

    // "가져오기" from `source` (0 when none is chosen).
    void importFrom(int source)
    {
        if (source <= 0) {
            m_host.alert(kConfImportWithoutSourceText);
            return;
        }
        const std::uint64_t seq = ++m_seq;
        m_showSeq = seq;
        if (const Record *r = cached(source)) {
            m_shown = ConfShown::imported;
            m_kind.fill(*r, {true, source});
            return;
        }
        send(source, true, seq);
    }

    // "취소": the target's cached record, or the defaults. A target whose load went missing
    // is asked for again, since nothing else would bring its record.
    void cancel()
    {
        m_showSeq = ++m_seq;
        if (const Record *r = cached(m_target)) {
            m_shown = ConfShown::record;
            m_kind.fill(*r, {false, m_target});
            return;
        }
        m_kind.fill(m_kind.defaults(), {false, m_target});
        m_shown = m_base;
        if (m_base == ConfShown::notLoaded)
            send(m_target, false, m_showSeq);
    }

    // The section's save, with a record that passed the section's checks. Refused while the
    // section shows nothing loaded for the target; asks first over the defaults of a refused load.
    void save(Saved record)
    {
        if (m_shown == ConfShown::notLoaded) {
            m_host.alert(kConfNotLoadedText);
            return;
        }
        if (m_shown == ConfShown::refusedDefaults) {
            const int generation = m_generation;
            m_host.askYesNo(kConfSaveDefaultsQuestion,
                            {m_receiver, [this, generation, record = std::move(record)] {
                                 if (generation == m_generation)
                                     sendSave(record);
                             }});
            return;
        }
        sendSave(std::move(record));
    }

private:
    struct Request
    {
        std::uint64_t seq = 0;
        int generation = 0;
        int asked = 0;
        bool import = false;
    };
    struct Entry
    {
        Record record;
        std::uint64_t seq = 0;
    };

    void send(int idbranch, bool import, std::uint64_t seq)
    {
        const Request request{seq, m_generation, idbranch, import};
        // A refused load shows the defaults instead of an alert.
        ReplyCallback road = replyTo(
            m_host, kNoReplyText, {m_receiver, [this, request](const CommandReply &reply) { onLoaded(request, reply); }},
            {m_receiver, [this, request](const CommandReply &reply) { onLoaded(request, reply); }});
        m_kind.sendLoad(idbranch, import, {m_receiver, [this, request, road](const ReplyBytes &bytes) {
                            if (!current(request)) {
                                qInfo().noquote() << m_kind.name << "- a reply for an earlier branch is dropped:"
                                                  << request.asked;
                                return;
                            }
                            road(bytes);
                        }});
    }

    bool current(const Request &r) const { return r.generation == m_generation; }

    void cache(int key, Record record, std::uint64_t seq)
    {
        auto it = m_cache.find(key);
        if (it != m_cache.end() && it->second.seq > seq)
            return; // a later reply or save for this branch is already there
        m_cache.insert_or_assign(key, Entry{std::move(record), seq});
    }

    void onLoaded(const Request &r, const CommandReply &reply)
    {
        // An earlier request of this section still fills a section that shows nothing loaded.
        const bool latest = r.seq == m_showSeq || m_shown == ConfShown::notLoaded;
        if (reply.isRefused() || reply.data().is_null()) {
            qInfo().noquote() << m_kind.name << "-" << reply.message();
            if (reply.isRefused())
                return showDefaultsRefused(r, latest);
            // A branch without a record answers without data: its defaults may be saved.
            const ConfShown state = r.import ? ConfShown::imported : ConfShown::record;
            if (!r.import)
                m_base = state;
            if (latest) {
                m_shown = state;
                m_kind.fill(m_kind.defaults(), {r.import, r.import ? r.asked : m_target});
            }
            return;
        }
        // A record that cannot be read, or that names another branch, is never shown as the one
        // asked for. Waiting would not help (asking again gets the same answer), so it counts as
        // a refusal and the operator is told why.
        auto record = m_kind.read(reply.data());
        if (!record) {
            logUnreadableReply(record.error());
            if (latest)
                m_host.alert(confUnreadableText(r.asked));
            return showDefaultsRefused(r, latest);
        }
        const int key = int(reply.result());
        cache(key, *record, r.seq);
        if (key != r.asked) {
            qWarning().noquote() << m_kind.name << "- asked for branch" << r.asked << "and got" << key;
            if (latest)
                m_host.alert(confOtherBranchText(r.asked, key));
            return showDefaultsRefused(r, latest);
        }
        if (!r.import)
            m_base = ConfShown::record;
        if (latest) {
            m_shown = r.import ? ConfShown::imported : ConfShown::record;
            m_kind.fill(*record, {r.import, key});
        }
    }

    void showDefaultsRefused(const Request &r, bool latest)
    {
        if (!r.import)
            m_base = ConfShown::refusedDefaults;
        if (latest) {
            m_shown = ConfShown::refusedDefaults;
            m_kind.fill(m_kind.defaults(), {r.import, r.import ? r.asked : m_target});
        }
    }

    void sendSave(Saved record)
    {
        const Request request{++m_seq, m_generation, m_target, false};
        m_kind.sendSave(request.asked, record,
                        replyTo(m_host, kNoReplyText, {m_receiver, [this, request, record](const CommandReply &reply) {
                                    onSaved(request, record, reply);
                                }}));
    }

    // A save that went through is cached and announced even when the target changed meanwhile.
    void onSaved(const Request &r, const Saved &saved, const CommandReply &reply)
    {
        const int key = int(reply.result());
        if (key != r.asked)
            qWarning().noquote() << m_kind.name << "- saved for branch" << r.asked << "and the server names" << key;
        cache(key, m_kind.merge(cached(key), saved), r.seq);
        if (current(r) && key == m_target) {
            m_base = ConfShown::record;
            // A whole record saved is what the section shows now.
            if constexpr (std::is_same_v<Record, Saved>)
                m_shown = ConfShown::record;
        }
        if (m_kind.afterSave)
            m_kind.afterSave();
        m_host.notice(kConfSavedText);
    }

    ScreenHost &m_host;
    QPointer<QObject> m_receiver;
    Kind m_kind;
    std::map<int, Entry> m_cache;
    int m_target = 0;
    int m_generation = 0;
    std::uint64_t m_seq = 0;
    std::uint64_t m_showSeq = 0;
    ConfShown m_base = ConfShown::notLoaded;
    ConfShown m_shown = ConfShown::notLoaded;
};

} // namespace tavlin
