#pragma once

#include "db/lookups.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>

class TmySQLClient;
class TmySQLClientQuery;

// The entries the selection windows would show, read once over a connection and kept by id, so
// that an id can be named, or found missing, without opening a window. Each distinct statement
// of the lookup table runs once; lookups that share a statement share what it read. What it holds
// is the game database as that connection saw it: drop it with the connection.
class GameNames {
public:
    // Runs the statements over an open connection. A statement that fails, one whose rows have no
    // id field, or a closed connection, leaves its lookups empty and unread and says why.
    explicit GameNames(TmySQLClient& connection);
    // The same, of the given ids only: each distinct statement runs once, for the ids of all the
    // lookups that share it, and not at all when none asks it for one. The ids go into the
    // statement as the numbers themselves, never as typed text.
    using IdsByLookup = std::array<QSet<qint64>, LookupCount>;
    GameNames(TmySQLClient& connection, const IdsByLookup& ids);

    // The entries a lookup's window shows for an id, in the window's order (lookupEntry's text:
    // "Toad_Skin ( 9001 )"); empty when the lookup brings no row of that id. The id is compared
    // as the text the database sends.
    QStringList entries(Lookup lookup, const QString& id) const;
    bool holds(Lookup lookup, const QString& id) const { return !entries(lookup, id).isEmpty(); }
    // Whether the lookup's statement ran: one that failed holds nothing, which says nothing of
    // the game database.
    bool isRead(Lookup lookup) const { return m_read[std::size_t(lookup)]; }
    // Why a lookup was not read: the connection's or the server's text, or what its rows lack;
    // empty when it was read.
    QString whyNotRead(Lookup lookup) const { return m_why[std::size_t(lookup)]; }
    // Whether the lookup was read for this id (always, when read whole): one not asked for says
    // nothing of the game database. An id that is not a whole number is never asked for.
    bool asked(Lookup lookup, const QString& id) const;
    // The ids each lookup was asked for; empty where it was read whole or not at all.
    const IdsByLookup& askedIds() const { return m_asked; }

    // The failures' texts ("Query Failure : …", or what a statement's rows lack), one per
    // statement that failed; empty when every statement ran.
    const QStringList& errors() const { return m_errors; }

private:
    void read(TmySQLClient& connection, const IdsByLookup* ids);
    void readOne(TmySQLClient& connection, int lookup, const QString& statement, QString& lost);
    // Reads the given ids of every item table in one statement; false when that did not answer,
    // so that each table is then read on its own. A lost connection is told for firstItem.
    bool readItemsTogether(TmySQLClient& connection, const std::array<int, LookupCount>& first,
                           const std::array<QSet<qint64>, LookupCount>& wanted, int firstItem, QString& lost);
    void takeRows(const TmySQLClientQuery& result, int lookup, int part);

    using ById = QHash<QString, QStringList>;
    std::array<std::shared_ptr<ById>, LookupCount> m_byLookup;
    std::array<bool, LookupCount> m_read{};
    std::array<QString, LookupCount> m_why;
    bool m_whole = true;
    IdsByLookup m_asked;
    QStringList m_errors;
};
