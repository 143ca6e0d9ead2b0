#include "gamenames.h"

#include "mysqlclient.h"

#include <cstring>

GameNames::GameNames(TmySQLClient& connection)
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
            QString::fromLatin1(def.statement), QStringLiteral("Names"),
            [&](QObject*) {
                const TmySQLClientQuery* result = connection.Query();
                const int rows = result ? result->RowCount() : 0;
                const QString locationField = QStringLiteral("location");
                const QString nameField = QStringLiteral("name");
                const QString idField = QString::fromLatin1(def.idField);
                // Without its id every row would read as id "", and every id as missing.
                if (!result || !result->HasField(idField)) {
                    m_why[std::size_t(i)] = QStringLiteral("the statement \"%1\" brings no %2 field")
                                                .arg(QLatin1String(def.statement), idField);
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
