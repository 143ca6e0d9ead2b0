#pragma once

#include "base/errors.h"
#include "quest/definition.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

// A quest package as it lies in the quest folder: a folder named after the quest holding the
// script and its three pages. What the compile writes and what the reader, the listing and the
// check read of it is said here once.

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

// The four files of a package, in the order the compile writes them.
inline constexpr char ScriptFile[] = "__init__.py";
inline constexpr char StartedPageFile[] = "Started.htm";
inline constexpr char CompletedPageFile[] = "Completed.htm";
inline constexpr char StartPageFile[] = "Start.htm";

// ---- The pages

// The pages the compile writes beside the script: each the quest's text between PageOpening and
// PageClosing, one CR LF at the end. The start page's text is followed by the agree link, whose
// action names the quest, with the link's own label.
inline constexpr char PageOpening[] = "<HTML><BODY>";
inline constexpr char PageClosing[] = "</BODY></HTML>\r\n";
QByteArray startPageText(const QString& name, const TQuestTexts& texts = {});
// What stands between the start page's text and the link's label.
QByteArray startLinkOpening(const QString& name);
QByteArray startedPageText(const TQuestTexts& texts = {});
QByteArray completedPageText(const TQuestTexts& texts = {});

// The words of a page between PageOpening and PageClosing (and `closing` before that), when it
// is such a page. Its final line end may be any, or none: the words are what counts.
std::optional<QByteArrayView> pageBody(QByteArrayView page, QByteArrayView closing = {});

// ---- The folder

// The name of the folder the compile puts a quest into: its name with blanks as "_". The game
// server imports it as a Python package by that name.
QString questFolderName(const QString& name);

// Where CompileQuest puts the quest: path + questFolderName + "/".
QString questFolder(const QString& pathWithSeparator, const QString& name);

// ---- The quest line

// How the line that makes the quest object begins, "QUEST     = Quest(" (then ID,"NAME", "NAME").
inline constexpr char QuestObjectLine[] = "QUEST     = Quest(";
// The quest line as the compile writes it: its texts around the ID, the name and the name again.
inline constexpr const char* QuestLineForm[] = {QuestObjectLine, ",\"", "\", \"", "\")"};

// ID and name of a quest line as the compile writes it, without its line end:
// QUEST     = Quest(ID,"NAME", "NAME"), the name twice alike; none for any other line.
struct QuestLineParts {
    QByteArrayView id, name;
};
std::optional<QuestLineParts> questLineParts(QByteArrayView line);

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

// A quest ID, as a script writes it, as the game server's Python reads it: 650, 0x28A and 650L
// are 650, 0650 is 424; none for one it cannot read (x28A, $28A).
std::optional<qint64> serverQuestId(QStringView id);

// Whether two quest IDs, as their scripts write them, are one quest as the script's Python reads
// them (650, 0x28A and 650L are one; 0650 is 424; x28A, which Python cannot read, is none).
bool sameQuestId(QStringView a, QStringView b);

// ---- Reading a package's files

// A file of the package, read only when it is a regular file of at most MaxPackageFileBytes and
// not a symbolic link: a link planted there is not followed, a FIFO does not stall the reading.
// Throws PackageError.
QByteArray readPackageFile(const QString& folder, const QString& name);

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
QStringList packageOtherEntries(const QString& folder);

// "sys.py, org/ and notes.txt".
QString namedList(const QStringList& names);
