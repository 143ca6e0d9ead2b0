#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>

#include <functional>
#include <optional>

class TmySQLClient;

// An entry as a set key compared without regard to letter case. Its hash, over the case-folded
// characters, is worked out once when the key is made; no folded copy of the text is built.
class CaselessText {
public:
    explicit CaselessText(const QString& text);
    const QString& text() const { return m_text; }
    size_t hash() const { return m_hash; }
    friend bool operator==(const CaselessText& a, const CaselessText& b)
    {
        // Equal texts, the usual hit when a lookup runs again, are told apart by one memcmp.
        return a.m_hash == b.m_hash && (a.m_text == b.m_text || a.m_text.compare(b.m_text, Qt::CaseInsensitive) == 0);
    }

private:
    QString m_text;
    size_t m_hash;
};
inline size_t qHash(const CaselessText& key, size_t seed = 0) noexcept
{
    return key.hash() ^ seed;
}

// What a lookup needs of a selection window. Lists may hold many thousand entries, so
// contains() must be a hashed look-up (LookupEntrySet below does it), never a scan.
class LookupTarget {
public:
    virtual ~LookupTarget() = default;
    // Shows the window modeless and brings it to the front, keeping its list.
    virtual void showLookupWindow() = 0;
    // Whether the list holds an entry equal to this one without regard to letter case.
    virtual bool containsEntry(const QString& entry) const = 0;
    // Claims a place for an entry: true when the list holds no entry equal to it without regard
    // to letter case, and from then on it counts as held; false otherwise. One hashed look-up
    // per row, which also keeps the first of equal entries within one lookup.
    virtual bool claimEntry(const CaselessText& key) = 0;
    // Told before the claims how many rows a lookup brings, so the list's set grows once.
    virtual void expectEntries(qsizetype rows) { Q_UNUSED(rows); }
    // Adds the entries claimed during one lookup, in the order claimed; called once per lookup.
    virtual void addEntries(const QStringList& entries) = 0;
};

// Membership of entries compared without regard to letter case, hashed, never scanned.
class LookupEntrySet {
public:
    bool contains(const QString& entry) const { return m_keys.contains(CaselessText(entry)); }
    bool contains(const CaselessText& key) const { return m_keys.contains(key); }
    // Returns false when an equal entry was already there.
    bool insert(const QString& entry) { return insert(CaselessText(entry)); }
    bool insert(const CaselessText& key)
    {
        const qsizetype before = m_keys.size();
        m_keys.insert(key);
        return m_keys.size() != before;
    }
    void reserve(qsizetype size) { m_keys.reserve(size); }
    qsizetype size() const { return m_keys.size(); }

private:
    QSet<CaselessText> m_keys;
};

// The nine lookups: seven started by the main window's buttons, two more by the reward item chain.
enum class Lookup {
    Monster,      // Button1
    QuestItem,    // Button2
    RewardItem,   // Button13, link 1 of the reward item chain
    RewardWeapon, // link 2
    RewardArmor,  // link 3
    NpcStarter,   // Button14
    NpcTalk,      // Button21
    ItemNeeded,   // Button22
    ItemGiven,    // Button23
};
constexpr int LookupCount = 9;

enum class NameCleaning {
    Full,       // blanks, apostrophes and backquotes become underscores
    BlanksOnly, // only blanks become underscores
};

struct LookupDefinition {
    Lookup lookup;
    const char* statement;
    // The same rows, of given ids only: "%1" stands for a list of whole numbers the program formats.
    const char* idStatement;
    // The same rows as one part of a statement that reads the given ids of all the item tables
    // at once ("%1" the ids, "%2" the part's number, the rows' own column "orvane_part"); null
    // for the lookups read on their own.
    const char* idPart;
    const char* completion; // the routine's name, for reading and for tests
    const char* error;
    const char* idField;
    NameCleaning cleaning;
    bool locationFilter;
    const char* emptyTableText;
    int next; // index of the next link of a chain, or -1
};

extern const std::array<LookupDefinition, LookupCount> LookupTable;
// How the parts of that statement are joined, and what orders its rows.
extern const char* const UnionAll;
extern const char* const PartsOrder;

// The lookup entry of one row: the cleaned name, " ( ", the id, " )".
QString cleanLookupName(QString name, NameCleaning cleaning);
QString lookupEntry(const QString& name, NameCleaning cleaning, const QString& id);
// Whether a lookup shows a row spawned at this location: one with a location filter leaves out
// the rows whose location holds "unset".
bool lookupShowsLocation(const LookupDefinition& def, QByteArrayView location);

// Runs the lookups over the main window's connection and hands each lookup's entries to its
// target. The links of a chain are given one target when their entries belong in one list.
class Lookups {
public:
    using Targets = std::array<LookupTarget*, LookupCount>;

    // databaseName gives the database name of the settings held when a message is built.
    Lookups(TmySQLClient& connection, std::function<QString()> databaseName, Targets targets = {});

    void setTarget(Lookup lookup, LookupTarget* target);
    LookupTarget* target(Lookup lookup) const;

    Lookups(const Lookups&) = delete;
    Lookups& operator=(const Lookups&) = delete;
    ~Lookups();

    // A closed connection is connected first; when it stays closed (its OnConnectError has
    // told the user why) the lookup does nothing more. Started while another lookup (or anything
    // else) waits on the connection, it runs once that is back, after it; started again while it
    // runs or waits so, it does nothing.
    void start(Lookup lookup);
    // The lookup running now (its first link), if any.
    std::optional<Lookup> running() const { return m_running; }
    // Abandons the lookup in flight and the one waiting to run: no window, no box, no entry.
    void cancel();

private:
    void begin(int index);
    void complete(int index);
    void fail(const QString& msg);

    void startWaiting();

    TmySQLClient& m_connection;
    std::function<QString()> m_databaseName;
    Targets m_targets;
    std::optional<Lookup> m_running;
    std::optional<Lookup> m_waiting;
    QMetaObject::Connection m_backFromWait;
};
