#pragma once

#include "quest/package/readquest.h"
#include "quest/script/scriptnames.h"

#include <QString>
#include <QStringList>

#include <functional>

// The entries a selection window would offer for an entry's role and id, in its order (for the
// main window's lookups: "Toad_Skin ( 9001 )"); empty when the game database does not hold it.
using EntryNames = std::function<QStringList(QuestNames::Role role, const QString& id)>;

// How the names of a read quest's entries were found.
struct NamingReport {
    int entries = 0;       // entries whose id the script holds
    int named = 0;         // of them, named as the game database names them
    int notHeld = 0;       // ids the game database does not hold
    int otherVariable = 0; // held, but every name it has would compile to another variable
    int unread = 0;        // entries whose id the script does not keep, never looked up
};

// Gives each entry whose id the script holds the first name the game database has for it that
// compiles to the same script; the others keep their variable's name.
NamingReport nameEntries(ReadQuest& read, const EntryNames& names);
