#pragma once

#include "definition.h"
#include "errors.h"
#include "scriptnames.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

// Quest packages read back into the quest that compiles into them, so a package compiled long
// ago, without its draft, opens again. A script is read as the inverse of the script writer,
// and what is read is compiled again in memory and compared with the script line by line: only
// a quest that writes the same script comes back (the generator lines at top and bottom, which
// name the version that wrote them, and the doubled apostrophes of earlier versions aside).
//
// Each entry comes back as "VARIABLE ( id )": a name that is its variable as it stands, so it
// compiles to that variable whatever else the quest holds. Names from the game database can
// take their place afterwards (NameEntries).

// A package that cannot be read back; the text says where and why.
class PackageError : public OrvaneError {
public:
    using OrvaneError::OrvaneError;
};

// What every refusal begins with.
inline constexpr char NotAPackage[] = "Not a quest package Orvane can open: ";

// __init__.py and Start.htm larger than this are refused unread: a quest of a few hundred rows
// writes well under a megabyte, and the largest draft the benchmarks compile some 3 MB.
inline constexpr qint64 MaxPackageFileBytes = 16 * 1024 * 1024;

// A quest read from its script.
struct ReadQuest {
    // One entry of the quest, where it stands, and whether the script holds its id.
    struct Entry {
        QuestNames::Role role;
        int row;
        bool idRead; // false: the script does not keep it, and another stands in for it
    };

    TQuestDefinition quest;
    QString generator; // the version text of the script's first generator line, "0.43 Beta"
    // What the script does not keep, each with the value taken in its place, and where the
    // package compiled again would differ from what it is (another version's lines, a folder of
    // another name). One sentence each.
    QStringList notes;
    QList<Entry> entries;   // in the order of the script's names (QuestNames)
    QByteArray script;      // the script this quest compiles to, as this version writes it
    QChar decimalSeparator; // of the drop rates' texts
};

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

// The quest a script declares in its quest line, the line the game server makes the quest of:
// QUEST     = Quest(ID,"NAME", "NAME") as the compile writes it, or any line Python reads as the
// same call (other blanks or tabs, single quotes, a description of its own, a comment after it).
// Read from that line alone, wherever it stands and whatever the rest of the script holds, so
// that a package edited by hand still tells which quest it is.
struct QuestLine {
    QString id; // as the script writes it
    QString name;
};

// The first quest line of a script, its lines ended as Python ends them (CR LF, LF or CR); none
// when there is no such line.
std::optional<QuestLine> findQuestLine(QByteArrayView script);

// What a package folder's __init__.py tells of the quest it is.
struct PackageScript {
    enum class Kind {
        None,       // no __init__.py there
        Quest,      // a script with a quest line (quest)
        NoQuest,    // a script without one
        Link,       // a symbolic link (target), not followed
        Special,    // a folder, a FIFO, a device: no script to read
        Unreadable, // why
    };
    Kind kind = Kind::None;
    QuestLine quest;
    int moreQuests = 0; // calls of Quest( on other lines: each makes one more quest
    QString target;     // of a link
    QString why;        // of an unreadable one
};
PackageScript readPackageScript(const QString& folder);

// The quest line of a package folder's __init__.py; none when there is no such file, when it is a
// symbolic link, not a regular file, larger than MaxPackageFileBytes or unreadable, or when it has
// no quest line.
std::optional<QuestLine> packageQuestLine(const QString& folder);

// The entries of a package folder besides its four files, by name, a folder's with "/" after it
// and control characters as \xNN: the game server may run them with the script (a sys.py is
// imported in place of sys, a compiled __init__$py.class in place of the script).
QStringList PackageOtherEntries(const QString& folder);

// What the import and the listing say of them.
QString OtherEntriesNote(const QStringList& others);

// "sys.py, org/ and notes.txt".
QString NamedList(const QStringList& names);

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
NamingReport NameEntries(ReadQuest& read, const EntryNames& names);

// A drop chance in millionths as the drop rate text DropNumber reads back to it: percent with up
// to four decimals, trailing zeros left out ("35,5" for 355000 with ",", "0,0001" for 1).
QString DropRateText(int64_t chance, QChar decimalSeparator);
