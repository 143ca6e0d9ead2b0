/*
 * Reads the lookups' entries during construction and answers from memory afterwards. The
 * constructor walks LookupTable in order: a lookup matching an earlier one takes over its map and
 * read flag; otherwise its statement is queued and executed at once, and the completion handler
 * files the rows by id. entries() consults only those maps, never the connection.
 */
#include "gamenames.h"

#include "mysqlclient.h"

#include <cstring>

GameNames::GameNames(TmySQLClient& connection)
{
    // Lookups that run the same statement with the same rules show the same entries.
    for (int i = 0; i < LookupCount; ++i) {
        const LookupDefinition& def = LookupTable[std::size_t(i)];
        for (int j = 0; j < i && !m_byLookup[std::size_t(i)]; ++j) {
            const LookupDefinition& earlier = LookupTable[std::size_t(j)];
            if (std::strcmp(earlier.statement, def.statement) == 0 && earlier.cleaning == def.cleaning &&
                earlier.locationFilter == def.locationFilter && std::strcmp(earlier.idField, def.idField) == 0) {
                m_byLookup[std::size_t(i)] = m_byLookup[std::size_t(j)];
                // A plain copy suffices because the earlier lookup's Execute has already returned:
                // NpcTalk (6) takes the final flag of NpcStarter (5).
                m_read[std::size_t(i)] = m_read[std::size_t(j)];
            }
        }
        if (m_byLookup[std::size_t(i)])
            continue;

        auto byId = std::make_shared<ById>();
        // Stored before the statement runs, so a failure leaves an empty map that later matching
        // lookups share instead of running it again.
        m_byLookup[std::size_t(i)] = byId;
        TmySQLClientQuery* query = connection.Query();
        if (!query) {
            if (m_errors.isEmpty())
                m_errors.append(QStringLiteral("Not connected to the game database"));
            continue;
        }
        query->Clear();
        query->Add(
            QString::fromLatin1(def.statement), QStringLiteral("Names"),
            [&](QObject*) {
                // Set before the rows are counted: a statement that brings none still counts as
                // read.
                m_read[std::size_t(i)] = true;
                const TmySQLClientQuery* result = connection.Query();
                const int rows = result ? result->RowCount() : 0;
                const QString locationField = QStringLiteral("location");
                const QString nameField = QStringLiteral("name");
                const QString idField = QString::fromLatin1(def.idField);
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
            [&](QObject*, const QString& msg) { m_errors.append(QStringLiteral("Query Failure : ") + msg); });
        // Calls the handlers before it returns, so their references to i, def and byId are still
        // valid.
        connection.Execute();
    }
}

QStringList GameNames::entries(Lookup lookup, const QString& id) const
{
    const std::shared_ptr<const ById>& byId = m_byLookup[std::size_t(lookup)];
    // An unknown id yields an empty list and adds no key.
    return byId ? byId->value(id) : QStringList();
}
