/*
 * Turns the ids of a quest that was just read into entry names taken from the game database, and
 * sums up the result in one sentence. With an open connection, the names are loaded and handed to
 * nameEntries as a callback; with a closed one, nameEntries still runs, but with no name source.
 * Both paths fill a PackageNaming, which namingText then words.
 */
#include "gamedata/packageimport.h"

#include "db/gamenames.h"
#include "db/lookups.h"
#include "db/mysqlclient.h"
#include "gamedata/gameids.h"

// The returned function holds a reference to names, so names must outlive it.
EntryNames gameEntryNames(const GameNames& names)
{
    return [&names](QuestNames::Role role, const QString& id) {
        // The reward item chain fills one window, keeping the first of equal entries.
        QStringList all;
        for (const Lookup lookup : roleLookups(role)) {
            for (const QString& entry : names.entries(lookup, id)) {
                // Case is ignored and the first spelling stays, so the order of roleLookups
                // decides which one is offered.
                if (!all.contains(entry, Qt::CaseInsensitive))
                    all.append(entry);
            }
        }
        return all;
    };
}

PackageNaming nameFromGameDatabase(ReadQuest& read, TmySQLClient& connection)
{
    if (!connection.Connected())
        return withoutGameDatabase(read, QStringLiteral("not connected to the game database"));
    const GameNames names(connection);
    PackageNaming naming;
    naming.failures = names.errors();
    naming.report = nameEntries(read, gameEntryNames(names));
    return naming;
}

PackageNaming withoutGameDatabase(ReadQuest& read, const QString& why)
{
    PackageNaming naming;
    naming.why = why;
    // The empty name source still yields a report, whose entry count namingText needs.
    naming.report = nameEntries(read, {});
    return naming;
}

// With 10 entries, 7 named, 2 not held and 1 otherVariable, this gives "7 of 10 entries; 3 keep
// their variables' names (2 ids it does not hold, 1 whose name there would compile to another
// variable)".
QString namingText(const PackageNaming& naming)
{
    const NamingReport& r = naming.report;
    const int missing = r.entries - r.named;
    const auto keep = [](int n) {
        return n == 1 ? QStringLiteral("1 keeps its variable's name")
                      : QStringLiteral("%1 keep their variables' names").arg(n);
    };
    QString text;
    if (!naming.why.isEmpty()) {
        // The reason is filled in last, so a "%1" inside it is not taken for a placeholder.
        text = QStringLiteral("Names from the game database: none of %1 entries (%2)").arg(r.entries).arg(naming.why);
        if (r.entries > 0)
            text += QStringLiteral("; ") + keep(r.entries);
    } else {
        text = QStringLiteral("Names from the game database: %1 of %2 entries").arg(r.named).arg(r.entries);
        if (missing > 0) {
            QStringList why;
            if (r.notHeld > 0)
                why.append(QStringLiteral("%1 %2 it does not hold").arg(r.notHeld).arg(r.notHeld == 1 ? "id" : "ids"));
            if (r.otherVariable > 0)
                why.append(QStringLiteral("%1 whose %2 would compile to another variable")
                               .arg(r.otherVariable)
                               .arg(r.otherVariable == 1 ? "name there" : "names there"));
            text += QStringLiteral("; ") + keep(missing) + QStringLiteral(" (") + why.join(QStringLiteral(", ")) +
                    QLatin1Char(')');
        }
    }
    if (!naming.failures.isEmpty())
        text += QStringLiteral("; ") + naming.failures.join(QStringLiteral("; "));
    return text;
}
