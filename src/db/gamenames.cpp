#include "gamenames.h"

#include "mysqlclient.h"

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

void GameNames::read(TmySQLClient& connection, const IdsByLookup* ids)
{
    QString lost; // the text of the statement that lost the connection
    // Lookups that run the same statement with the same rules show the same entries.
    for (int i = 0; i < LookupCount; ++i) {
        const LookupDefinition& def = LookupTable[std::size_t(i)];
        for (int j = 0; j < i && !m_byLookup[std::size_t(i)]; ++j) {
            const LookupDefinition& earlier = LookupTable[std::size_t(j)];
            if (std::strcmp(earlier.statement, def.statement) == 0 && earlier.cleaning == def.cleaning &&
                earlier.locationFilter == def.locationFilter && std::strcmp(earlier.idField, def.idField) == 0) {
                m_byLookup[std::size_t(i)] = m_byLookup[std::size_t(j)];
                m_read[std::size_t(i)] = m_read[std::size_t(j)];
                m_why[std::size_t(i)] = m_why[std::size_t(j)];
            }
        }
        if (m_byLookup[std::size_t(i)])
            continue;

        auto byId = std::make_shared<ById>();
        m_byLookup[std::size_t(i)] = byId;
        // The ids of every lookup that shares this statement, in a fixed order.
        QString statement = QString::fromLatin1(def.statement);
        QList<std::size_t> sharing{std::size_t(i)};
        if (ids) {
            for (int j = i + 1; j < LookupCount; ++j) {
                const LookupDefinition& later = LookupTable[std::size_t(j)];
                if (std::strcmp(later.statement, def.statement) == 0 && later.cleaning == def.cleaning &&
                    later.locationFilter == def.locationFilter && std::strcmp(later.idField, def.idField) == 0)
                    sharing.append(std::size_t(j));
            }
            QSet<qint64> wanted;
            for (const std::size_t s : sharing)
                wanted.unite((*ids)[s]);
            if (wanted.isEmpty())
                continue; // no id asks for it: not read, and asked for nothing
            QList<qint64> sorted(wanted.cbegin(), wanted.cend());
            std::sort(sorted.begin(), sorted.end());
            QStringList numbers;
            for (const qint64 id : std::as_const(sorted))
                numbers.append(QString::number(id));
            statement = QString::fromLatin1(def.idStatement).arg(numbers.join(QLatin1Char(',')));
            for (const std::size_t s : sharing)
                m_asked[s] = (*ids)[s];
        }
        TmySQLClientQuery* query = connection.Query();
        if (!query) {
            // A statement before lost the connection: what it was told holds for the rest too.
            m_why[std::size_t(i)] = lost.isEmpty() ? QStringLiteral("Not connected to the game database") : lost;
            if (m_errors.isEmpty())
                m_errors.append(m_why[std::size_t(i)]);
            continue;
        }
        query->Clear();
        query->Add(
            statement, QStringLiteral("Names"),
            [&](QObject*) {
                const TmySQLClientQuery* result = connection.Query();
                const int rows = result ? result->RowCount() : 0;
                const QString locationField = QStringLiteral("location");
                const QString nameField = QStringLiteral("name");
                const QString idField = QString::fromLatin1(def.idField);
                // Without its id every row would read as id "", and every id as missing.
                if (!result || !result->HasField(idField)) {
                    const QString table = QString::fromLatin1(def.statement).section(u' ', 3, 3);
                    m_why[std::size_t(i)] = QStringLiteral("the rows of table %1 have no %2 field").arg(table, idField);
                    m_errors.append(m_why[std::size_t(i)]);
                    return;
                }
                m_read[std::size_t(i)] = true;
                // The window keeps the first of entries equal but for letter case; so does this.
                QSet<CaselessText> seen;
                for (int row = 0; row < rows; ++row) {
                    if (def.locationFilter && !lookupShowsLocation(def, result->FieldView(row, locationField)))
                        continue;
                    const QString id = QString::fromUtf8(result->FieldView(row, idField));
                    const QString entry =
                        lookupEntry(QString::fromUtf8(result->FieldView(row, nameField)), def.cleaning, id);
                    CaselessText key(entry);
                    if (seen.contains(key))
                        continue;
                    seen.insert(key);
                    (*byId)[id].append(entry);
                }
            },
            [&](QObject*, const QString& msg) {
                m_why[std::size_t(i)] = msg;
                if (!connection.Query())
                    lost = msg;
                m_errors.append(QStringLiteral("Query Failure : ") + msg);
            });
        connection.Execute();
    }
}

QStringList GameNames::entries(Lookup lookup, const QString& id) const
{
    const std::shared_ptr<const ById>& byId = m_byLookup[std::size_t(lookup)];
    return byId ? byId->value(id) : QStringList();
}
