#include "db/lookups.h"

#include "base/messages.h"
#include "db/mysqlclient.h"

#include <QTimer>

#include <cstring>

namespace {

// Fixed texts: nothing the user types ever becomes part of a statement.
constexpr const char* MonsterStatement = "Select * From npc where type like \"ZorMonster\" order by name";
constexpr const char* QuestItemStatement = "Select * From etcitem where durability>0 order by name";
constexpr const char* ItemStatement = "Select * From etcitem order by name";
constexpr const char* WeaponStatement = "Select * From weapon order by name";
constexpr const char* ArmorStatement = "Select * From armor order by name";
constexpr const char* NpcStatement =
    "Select npc.type, npc.name as name, npc.Id as id, spawnlist.location as location, spawnlist.npc_templateid "
    "From npc inner join spawnlist on npc.id=spawnlist.npc_templateid where npc.type not like \"ZorMonster\" "
    "order by name";
// The same rows of the ids a quest names, for the check: a few rows instead of whole tables.
constexpr const char* MonsterIds = "Select * From npc where type like \"ZorMonster\" and id in (%1) order by name";
constexpr const char* QuestItemIds = "Select * From etcitem where durability>0 and item_id in (%1) order by name";
constexpr const char* ItemIds = "Select * From etcitem where item_id in (%1) order by name";
constexpr const char* WeaponIds = "Select * From weapon where item_id in (%1) order by name";
constexpr const char* ArmorIds = "Select * From armor where item_id in (%1) order by name";
constexpr const char* NpcIds =
    "Select npc.type, npc.name as name, npc.Id as id, spawnlist.location as location, spawnlist.npc_templateid "
    "From npc inner join spawnlist on npc.id=spawnlist.npc_templateid where npc.type not like \"ZorMonster\" "
    "and npc.id in (%1) order by name";
// The item tables' rows of given ids in one statement, so that the check asks once for all of
// them: each part brings the id, the name and its own number (%2), and the parts are joined by
// UnionAll and ordered by PartsOrder, which keeps each part's rows in its statement's order.
constexpr const char* QuestItemPart =
    "Select item_id, name, %2 as orvane_part From etcitem where durability>0 and item_id in (%1)";
constexpr const char* ItemPart = "Select item_id, name, %2 as orvane_part From etcitem where item_id in (%1)";
constexpr const char* WeaponPart = "Select item_id, name, %2 as orvane_part From weapon where item_id in (%1)";
constexpr const char* ArmorPart = "Select item_id, name, %2 as orvane_part From armor where item_id in (%1)";

constexpr int None = -1;

// The one rule of name cleaning, for the characters it touches (all ASCII, so it applies
// alike to UTF-16 text and to the UTF-8 bytes the server sends).
constexpr bool cleanedAway(char16_t c, NameCleaning cleaning)
{
    return c == u' ' || (cleaning == NameCleaning::Full && (c == u'\'' || c == u'`'));
}

} // namespace

using enum Lookup;
using enum NameCleaning;

// clang-format off
const std::array<LookupDefinition, LookupCount> LookupTable = {{
//   lookup        statement           by ids        items' part    completion     error               id field   cleaning    loc.   empty-table text            next link
    {Monster,      MonsterStatement,   MonsterIds,   nullptr,       "Querypc",     "QuerypcError",     "id",      Full,       false, "Table npc is empty in",     None},
    {QuestItem,    QuestItemStatement, QuestItemIds, QuestItemPart, "Queryit",     "QueryitError",     "item_id", Full,       false, "Table etcitem is empty in", None},
    {RewardItem,   ItemStatement,      ItemIds,      ItemPart,      "Queryit2",    "Queryit2Error",    "item_id", Full,       false, "Table etcitem is empty in", int(RewardWeapon)},
    {RewardWeapon, WeaponStatement,    WeaponIds,    WeaponPart,    "Queryit2b",   "Queryit2bError",   "item_id", Full,       false, "Table weapon is empty in",  int(RewardArmor)},
    {RewardArmor,  ArmorStatement,     ArmorIds,     ArmorPart,     "Queryit2c",   "Queryit2cError",   "item_id", Full,       false, "Table Armor is empty in",   None},
    {NpcStarter,   NpcStatement,       NpcIds,       nullptr,       "Querynpc",    "QuerynpcError",    "id",      BlanksOnly, true,  "Table npc is empty in",     None},
    {NpcTalk,      NpcStatement,       NpcIds,       nullptr,       "Querynpc2",   "Querynpc2Error",   "id",      BlanksOnly, true,  "Table npc is empty in",     None},
    {ItemNeeded,   QuestItemStatement, QuestItemIds, QuestItemPart, "Queryitnpc1", "Queryitnpc1Error", "item_id", Full,       false, "Table etcitem is empty in", None},
    {ItemGiven,    QuestItemStatement, QuestItemIds, QuestItemPart, "Queryitnpc2", "Queryitnpc2Error", "item_id", Full,       false, "Table etcitem is empty in", None},
}};
// clang-format on

const char* const UnionAll = " union all ";
const char* const PartsOrder = " order by orvane_part, name";

CaselessText::CaselessText(const QString& text) : m_text(text)
{
    // FNV-1a over the case-folded UTF-16 units; ASCII, the usual case, folds inline.
    const size_t basis = 1469598103934665603ull;
    size_t h = basis;
    auto mix = [&h](char16_t u) {
        h ^= u;
        h *= 1099511628211ull;
    };
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            mix(u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u);
        } else if (c.isSurrogate()) {
            // Folding may join a surrogate pair: take the slow, exact way for such texts.
            h = basis;
            for (const QChar f : text.toCaseFolded())
                mix(f.unicode());
            break;
        } else {
            mix(char16_t(QChar::toCaseFolded(char32_t(u))));
        }
    }
    m_hash = h;
}

QString cleanLookupName(QString name, NameCleaning cleaning)
{
    const QChar underscore(u'_');
    for (QChar& c : name) {
        const char16_t u = c.unicode();
        if (cleanedAway(u, cleaning))
            c = underscore;
    }
    return name;
}

QString lookupEntry(const QString& name, NameCleaning cleaning, const QString& id)
{
    return cleanLookupName(name, cleaning) + QStringLiteral(" ( ") + id + QStringLiteral(" )");
}

bool lookupShowsLocation(const LookupDefinition& def, QByteArrayView location)
{
    return !def.locationFilter || location.indexOf(QByteArrayView("unset")) < 0;
}

Lookups::Lookups(TmySQLClient& connection, std::function<QString()> databaseName, Targets targets)
    : m_connection(connection), m_databaseName(std::move(databaseName)), m_targets(targets)
{
    // A lookup started while the connection was out runs at the next turn of the event loop
    // after it is back, once the handler that waited has finished with the connection.
    m_backFromWait = QObject::connect(&m_connection, &TmySQLClient::busyChanged, &m_connection, [this](bool busy) {
        if (!busy && m_waiting)
            QTimer::singleShot(0, &m_connection, [this] { startWaiting(); });
    });
}

Lookups::~Lookups()
{
    QObject::disconnect(m_backFromWait);
}

void Lookups::startWaiting()
{
    if (!m_waiting || m_connection.Busy() || m_running)
        return;
    start(*std::exchange(m_waiting, std::nullopt));
}

void Lookups::cancel()
{
    m_waiting.reset();
    m_connection.Cancel();
}

void Lookups::setTarget(Lookup lookup, LookupTarget* target)
{
    m_targets[std::size_t(lookup)] = target;
}

LookupTarget* Lookups::target(Lookup lookup) const
{
    return m_targets[std::size_t(lookup)];
}

void Lookups::start(Lookup lookup)
{
    if (m_running == lookup || m_waiting == lookup)
        return;
    if (m_running || m_connection.Busy()) {
        m_waiting = lookup; // the last one asked for: the operator changed their mind
        return;
    }
    m_running = lookup;
    if (!m_connection.Connected())
        m_connection.Connect();
    begin(int(lookup));
    m_running.reset();
    if (m_waiting)
        QTimer::singleShot(0, &m_connection, [this] { startWaiting(); });
}

void Lookups::begin(int index)
{
    // Also guards a handler that closed the connection while a chain was running.
    TmySQLClientQuery* query = m_connection.Query();
    if (!query)
        return;
    const LookupDefinition& def = LookupTable[std::size_t(index)];
    query->Clear();
    query->Add(
        QString::fromLatin1(def.statement), QStringLiteral("Search 1"), [this, index](QObject*) { complete(index); },
        [this](QObject*, const QString& msg) { fail(msg); });
    m_connection.Execute();
}

void Lookups::complete(int index)
{
    const LookupDefinition& def = LookupTable[std::size_t(index)];
    LookupTarget* target = m_targets[std::size_t(index)];
    if (target)
        target->showLookupWindow();

    const TmySQLClientQuery* query = m_connection.Query();
    const int rows = query ? query->RowCount() : 0;
    if (rows == 0) {
        Messages::show(QString::fromLatin1(def.emptyTableText) + (m_databaseName ? m_databaseName() : QString()),
                       QStringLiteral("Query NPC"));
    } else if (target) {
        const QString locationField = QStringLiteral("location");
        const QString nameField = QStringLiteral("name");
        const QString idField = QString::fromLatin1(def.idField);
        QStringList added;
        target->expectEntries(rows);
        // The entry is built on the bytes: the characters cleaning replaces are ASCII and never
        // occur inside a multi-byte UTF-8 sequence, so one decoding per row suffices.
        QByteArray bytes;
        for (int row = 0; row < rows; ++row) {
            if (def.locationFilter && !lookupShowsLocation(def, query->FieldView(row, locationField)))
                continue;
            const QByteArrayView name = query->FieldView(row, nameField);
            const QByteArrayView id = query->FieldView(row, idField);
            // Laid out by hand: the buffer keeps its capacity from row to row.
            bytes.resize(name.size() + 3 + id.size() + 2);
            char* out = bytes.data();
            for (const char c : name)
                *out++ = cleanedAway(char16_t(static_cast<unsigned char>(c)), def.cleaning) ? '_' : c;
            std::memcpy(out, " ( ", 3);
            out += 3;
            if (!id.isEmpty())
                std::memcpy(out, id.data(), std::size_t(id.size()));
            std::memcpy(out + id.size(), " )", 2);
            const QString entry = QString::fromUtf8(bytes);
            // The list keeps the first of equal entries, also of the many spawns of one NPC.
            if (target->claimEntry(CaselessText(entry)))
                added.append(entry);
        }
        if (!added.isEmpty())
            target->addEntries(added);
    }

    if (def.next != None)
        begin(def.next);
}

void Lookups::fail(const QString& msg)
{
    // A failed link starts no further link: the chain ends here.
    Messages::show(QStringLiteral("Query Failure : ") + msg, QStringLiteral("Query"));
}
