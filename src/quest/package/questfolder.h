#pragma once

#include "quest/check/questcheck.h"

#include <QDateTime>
#include <QList>
#include <QString>

// The quest folder as `orvane list` shows it: one entry per package in it.
struct QuestFolderEntry {
    QString folder; // its name in the quest folder
    bool opened = false;
    QString id;        // as the script writes it
    QString name;      // the quest's name
    QString generator; // "Orvane V 0.43 Beta", from the script's first generator line
    int drops = 0, rewards = 0, starters = 0, exchanges = 0;
    QString refusal;    // why it cannot be opened
    QDateTime changed;  // the script's last change; invalid when there is no script
    QStringList others; // the folder's entries besides the four files (packageOtherEntries)
};

// Every folder in the quest folder (links to folders too, hidden ones not), each read as "Open
// quest package…" reads it. Sorted by quest ID, equal IDs by folder; those that cannot be opened
// come last, by folder. Throws EInOutError when the quest folder cannot be read.
// With a cache file, a package whose __init__.py and Start.htm are the very files of the last
// listing (same file, kind, size, and times of change) is not read again, and the file is
// written anew when anything changed; a cache that cannot be read or written, or whose folder
// others could write in, is passed over.
QList<QuestFolderEntry> listQuestFolder(const QString& path, const QString& cacheFile = QString());

// Where `orvane list` keeps what it read of a quest folder:
// $XDG_CACHE_HOME/orvane/list-<SHA-1 of the folder's absolute path>.json.
QString questFolderCacheFile(const QString& path);

// One line, fields separated by tabs: folder, quest ID, quest name, generator, the numbers of
// drop, reward, starter and exchange rows, and the script's last change (ISO 8601, local time
// with its offset). A package that cannot be opened: folder and why. A folder that holds more
// than the four files gets one field more, which names the others.
QString questFolderLine(const QuestFolderEntry& entry);

// The quest ID and name that each package of the quest folder declares, for the check to meet
// the quest's ID (it passes over the quest's own folder): only the script's quest line is read,
// so a folder of thousands of packages costs little. A folder without such a line is passed
// over, unless a compiled __init__$py.class lies in it. Throws EInOutError when the quest folder
// cannot be read.
QList<FolderQuest> questFolderIds(const QString& path);
