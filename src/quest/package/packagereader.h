#pragma once

#include "quest/package/questpackage.h"
#include "quest/package/readquest.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Quest packages read back into the quest that compiles into them, so a package compiled long
// ago, without its draft, opens again. A script is read as the inverse of the script writer,
// and what is read is compiled again in memory and compared with the script line by line: only
// a quest that writes the same script comes back (the generator lines at top and bottom, which
// name the version that wrote them, and the doubled apostrophes of earlier versions aside).
//
// Each entry comes back as "VARIABLE ( id )": a name that is its variable as it stands, so it
// compiles to that variable whatever else the quest holds. Names from the game database can
// take their place afterwards (nameEntries).

// Reads the bytes of a quest script. Drop rates are written with the decimal separator given.
// Throws PackageError naming the first line that does not fit.
ReadQuest readQuestScript(const QByteArray& script, QChar decimalSeparator);

// Reads a package folder: its __init__.py, and its Start.htm, whose agree link must name the
// quest and whose words and link label come back as the quest's texts. Neither may be a symbolic
// link, and each must be a regular file of at most MaxPackageFileBytes. Throws PackageError.
ReadQuest readQuestPackage(const QString& folder, QChar decimalSeparator);

// A package as "Open quest package…" and `orvane import` open it: readQuestPackage, and the words
// of Started.htm and Completed.htm, each the text between Orvane's HTML around it. A page that is
// missing, cannot be read as text (a link, not a regular file, too large) or lacks that HTML is
// not kept: a note says so, and compiled again it gets Orvane's text. A page whose words come back
// but that the compile writes otherwise (other line ends, characters outside ASCII) gets a note
// too. Throws PackageError.
ReadQuest openQuestPackage(const QString& folder, QChar decimalSeparator);

// What the import and the listing say of them.
QString otherEntriesNote(const QStringList& others);
