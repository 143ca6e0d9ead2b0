#include "db/gamenames.h"

#include "db/mysqlclient.h"

#include <algorithm>
#include <cstring>

GameNames::GameNames(TmySQLClient& connection)
{
    read(connection, nullptr);
}

GameNames::GameNames(TmySQLClient& connection, const IdsByLookup& ids) : m_whole(false)
{
    read(connection, &ids);
}

bool GameNames::asked(Lookup lookup, const QString& id) const
{
    if (m_whole)
        return true;
    bool ok = false;
    const qint64 value = id.toLongLong(&ok);
    return ok && m_asked[std::size_t(lookup)].contains(value);
}

namespace {

bool sameRows(const LookupDefinition& a, const LookupDefinition& b)
{
    return std::strcmp(a.statement, b.statement) == 0 && a.cleaning == b.cleaning &&
           a.locationFilter == b.locationFilter && std::strcmp(a.idField, b.idField) == 0;
}

QString numberList(const QSet<qint64>& ids)
{
    QList<qint64> sorted(ids.cbegin(), ids.cend());
    std::sort(sorted.begin(), sorted.end());
    QStringList numbers;
    for (const qint64 id : std::as_const(sorted))
        numbers.append(QString::number(id));
    return numbers.join(QLatin1Char(','));
}

} // namespace

void GameNames::read(TmySQLClient& connection, const IdsByLookup* ids)
{
    // Lookups that run the same statement with the same rules show the same entries: each group
    // is read once, by its first lookup, for the ids of all of them.
    std::array<int, LookupCount> first{};
    std::array<QSet<qint64>, LookupCount> wanted;
    for (int i = 0; i < LookupCount; ++i) {
        first[std::size_t(i)] = i;
        for (int j = 0; j < i; ++j) {
            if (first[std::size_t(j)] == j && sameRows(LookupTable[std::size_t(j)], LookupTable[std::size_t(i)])) {
                first[std::size_t(i)] = j;
                break;
            }
        }
        if (ids)
            wanted[std::size_t(first[std::size_t(i)])].unite((*ids)[std::size_t(i)]);
    }
    for (int i = 0; ids && i < LookupCount; ++i) {
        if (!wanted[std::size_t(first[std::size_t(i)])].isEmpty())
            m_asked[std::size_t(i)] = (*ids)[std::size_t(i)];
    }

    for (int i = 0; i < LookupCount; ++i) {
        if (first[std::size_t(i)] == i)
            m_byLookup[std::size_t(i)] = std::make_shared<ById>();
    }

    QString lost; // the text of the statement that lost the connection
    bool itemsTried = false;
    for (int i = 0; i < LookupCount; ++i) {
        if (first[std::size_t(i)] != i)
            continue;
        if (!ids) {
            readOne(connection, i, QString::fromLatin1(LookupTable[std::size_t(i)].statement), lost);
            continue;
        }
        if (wanted[std::size_t(i)].isEmpty())
            continue; // no id asks for it: not read, and asked for nothing
        if (LookupTable[std::size_t(i)].idPart && !itemsTried) {
            itemsTried = true;
            if (readItemsTogether(connection, first, wanted, i, lost))
                continue;
        } else if (LookupTable[std::size_t(i)].idPart && m_read[std::size_t(i)]) {
            continue; // read together with the first item lookup
        }
        const QString statement =
            QString::fromLatin1(LookupTable[std::size_t(i)].idStatement).arg(numberList(wanted[std::size_t(i)]));
        readOne(connection, i, statement, lost);
    }
    for (int i = 0; i < LookupCount; ++i) {
        const std::size_t from = std::size_t(first[std::size_t(i)]);
        m_byLookup[std::size_t(i)] = m_byLookup[from];
        m_read[std::size_t(i)] = m_read[from];
        m_why[std::size_t(i)] = m_why[from];
    }
}

void GameNames::takeRows(const TmySQLClientQuery& result, int lookup, int part)
{
    const LookupDefinition& def = LookupTable[std::size_t(lookup)];
    const QString locationField = QStringLiteral("location");
    const QString nameField = QStringLiteral("name");
    const QString partField = QStringLiteral("orvane_part");
    const QString idField = QString::fromLatin1(def.idField);
    const QByteArray partText = QByteArray::number(part);
    ById& byId = *m_byLookup[std::size_t(lookup)];
    // The window keeps the first of entries equal but for letter case; so does this.
    QSet<CaselessText> seen;
    const int rows = result.RowCount();
    for (int row = 0; row < rows; ++row) {
        if (part >= 0 && result.FieldView(row, partField) != partText)
            continue;
        if (def.locationFilter && !lookupShowsLocation(def, result.FieldView(row, locationField)))
            continue;
        const QString id = QString::fromUtf8(result.FieldView(row, idField));
        const QString entry = lookupEntry(QString::fromUtf8(result.FieldView(row, nameField)), def.cleaning, id);
        CaselessText key(entry);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        byId[id].append(entry);
    }
    m_read[std::size_t(lookup)] = true;
}

void GameNames::readOne(TmySQLClient& connection, int i, const QString& statement, QString& lost)
{
    const LookupDefinition& def = LookupTable[std::size_t(i)];
    TmySQLClientQuery* query = connection.Query();
    if (!query) {
        // A statement before lost the connection: what it was told holds for the rest too.
        m_why[std::size_t(i)] = lost.isEmpty() ? QStringLiteral("Not connected to the game database") : lost;
        if (m_errors.isEmpty())
            m_errors.append(m_why[std::size_t(i)]);
        return;
    }
    query->Clear();
    query->Add(
        statement, QStringLiteral("Names"),
        [&](QObject*) {
            const TmySQLClientQuery* result = connection.Query();
            const QString idField = QString::fromLatin1(def.idField);
            // Without its id every row would read as id "", and every id as missing.
            if (!result || !result->HasField(idField)) {
                const QString table = QString::fromLatin1(def.statement).section(u' ', 3, 3);
                m_why[std::size_t(i)] = QStringLiteral("the rows of table %1 have no %2 field").arg(table, idField);
                m_errors.append(m_why[std::size_t(i)]);
                return;
            }
            takeRows(*result, i, -1);
        },
        [&](QObject*, const QString& msg) {
            m_why[std::size_t(i)] = msg;
            if (!connection.Query())
                lost = msg;
            m_errors.append(QStringLiteral("Query Failure : ") + msg);
        });
    connection.Execute();
}

bool GameNames::readItemsTogether(TmySQLClient& connection, const std::array<int, LookupCount>& first,
                                  const std::array<QSet<qint64>, LookupCount>& wanted, int firstItem, QString& lost)
{
    QStringList parts;
    QList<int> partLookups;
    for (int i = 0; i < LookupCount; ++i) {
        const LookupDefinition& def = LookupTable[std::size_t(i)];
        if (first[std::size_t(i)] != i || !def.idPart || wanted[std::size_t(i)].isEmpty())
            continue;
        parts.append(QString::fromLatin1(def.idPart).arg(numberList(wanted[std::size_t(i)])).arg(partLookups.size()));
        partLookups.append(i);
    }
    if (partLookups.size() < 2)
        return false; // one table: its own statement is as short
    TmySQLClientQuery* query = connection.Query();
    if (!query)
        return false; // each lookup then tells why, as on its own
    // Whatever keeps the one statement from answering (a table or a column missing, names of
    // mixed collations) is left to the statements of each table, which tell it as they always do.
    bool done = false;
    query->Clear();
    query->Add(
        parts.join(QLatin1String(UnionAll)) + QLatin1String(PartsOrder), QStringLiteral("Names"),
        [&](QObject*) {
            const TmySQLClientQuery* result = connection.Query();
            if (!result || !result->HasField(QStringLiteral("item_id")) ||
                !result->HasField(QStringLiteral("orvane_part")))
                return;
            for (int p = 0; p < partLookups.size(); ++p)
                takeRows(*result, partLookups[p], p);
            done = true;
        },
        [&](QObject*, const QString& msg) {
            if (connection.Query())
                return;
            // The connection is gone: told as the statement of the first item table would have.
            m_why[std::size_t(firstItem)] = msg;
            lost = msg;
            m_errors.append(QStringLiteral("Query Failure : ") + msg);
            done = true;
        });
    connection.Execute();
    return done;
}

QStringList GameNames::entries(Lookup lookup, const QString& id) const
{
    const std::shared_ptr<ById>& byId = m_byLookup[std::size_t(lookup)];
    return byId ? byId->value(id) : QStringList();
}
