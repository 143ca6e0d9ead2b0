#pragma once

#include "quest/package/packagenaming.h"
#include "quest/package/packagereader.h"

#include <QString>
#include <QStringList>

class GameNames;
class TmySQLClient;

// Opening a quest package, as the window and the command line both do it: the package read,
// then its entries named as the game database names them, where that compiles to the same script.

// The names the lookups of each role (roleLookups) would offer for an id.
EntryNames gameEntryNames(const GameNames& names);

// How the names of an opened package were found, and why the game database did not give some.
struct PackageNaming {
    NamingReport report;
    QString why;          // why no name was looked up; empty when the game database was read
    QStringList failures; // the statements that failed while it was read
};

// Names the entries over an open connection, or says why not when it is closed.
PackageNaming nameFromGameDatabase(ReadQuest& read, TmySQLClient& connection);
// Leaves the variables' names, saying why.
PackageNaming withoutGameDatabase(ReadQuest& read, const QString& why);

// One sentence on the names: how many could not be looked up and why.
QString namingText(const PackageNaming& naming);
