/*
 * Lists the quest packages in a folder and formats each of them as one tab-separated line.
 * ListQuestFolder first collects the visible subfolders, then tries to read each as a package. One
 * that is refused still gets an entry, with the refusal's text in place of the quest's data.
 * QuestFolderLine then writes nine fields for an opened entry and two for a refused one.
 */
#include "questfolder.h"

#include "errors.h"
#include "numbers.h"
#include "packagereader.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

namespace {

// A folder's name as one field of a line: a name may hold any byte but "/", and a tab or a line
// break in it would break the line.
QString field(const QString& text)
{
    QString shown;
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

QString isoTime(const QDateTime& time)
{
    // A local time in Qt::ISODate carries no offset; fixing the offset first makes the text name
    // it.
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODate);
}

} // namespace

QList<QuestFolderEntry> ListQuestFolder(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    DIR* dir = ::opendir(encoded.constData());
    if (!dir)
        throw EInOutError::fromErrno(errno, EInOutError::Operation::Open);
    QStringList folders;
    while (const dirent* d = ::readdir(dir)) {
        if (d->d_name[0] == '.')
            continue; // ".", "..", and hidden ones
        struct stat info;
        const QByteArray child = encoded + '/' + d->d_name;
        // stat follows links, so a link to a folder is listed too; an entry that cannot be
        // examined is left out.
        if (::stat(child.constData(), &info) == 0 && S_ISDIR(info.st_mode))
            folders.append(QFile::decodeName(d->d_name));
    }
    ::closedir(dir);

    // The quest's own decimal separator does not matter here: its rates are not shown.
    const QChar separator(QLatin1Char('.'));
    QList<QuestFolderEntry> entries;
    entries.reserve(folders.size());
    for (const QString& folder : std::as_const(folders)) {
        QuestFolderEntry e;
        e.folder = folder;
        const QString package = path + QLatin1Char('/') + folder;
        struct stat info;
        // lstat takes the time of the file itself, not of a link's target. Without the file, the
        // time stays unset.
        if (::lstat(QFile::encodeName(package + QStringLiteral("/__init__.py")).constData(), &info) == 0)
            e.changed = QDateTime::fromSecsSinceEpoch(info.st_mtim.tv_sec);
        // One refused package must not end the listing. The read throws before any field is set,
        // so a refused entry stays unopened.
        try {
            const ReadQuest read = readQuestPackage(package, separator);
            e.opened = true;
            e.id = read.quest.Id;
            e.name = read.quest.Name;
            e.generator = QStringLiteral("Orvane V ") + read.generator;
            e.drops = int(read.quest.Drops.size());
            e.rewards = int(read.quest.Rewards.size());
            e.starters = int(read.quest.StarterNpcs.size());
            e.exchanges = int(read.quest.Exchanges.size());
        } catch (const OrvaneError& error) {
            e.refusal = error.text();
        }
        entries.append(e);
    }

    // An opened package's ID is one the compile takes, so it reads as a number.
    const auto questId = [](const QuestFolderEntry& e) { return StrToInt(e.id); };
    // Opened packages come first, by ID as a number: 9 before 10, which text order would reverse.
    // Refused ones follow by folder name, which also settles equal IDs. The IDs are read only
    // after both entries are known to be opened.
    std::sort(entries.begin(), entries.end(), [&](const QuestFolderEntry& a, const QuestFolderEntry& b) {
        if (a.opened != b.opened)
            return a.opened;
        if (a.opened && questId(a) != questId(b))
            return questId(a) < questId(b);
        return a.folder < b.folder;
    });
    return entries;
}

QString QuestFolderLine(const QuestFolderEntry& e)
{
    const QChar tab(QLatin1Char('\t'));
    if (!e.opened)
        return field(e.folder) + tab + e.refusal;
    return field(e.folder) + tab + e.id + tab + e.name + tab + field(e.generator) + tab + QString::number(e.drops) +
           tab + QString::number(e.rewards) + tab + QString::number(e.starters) + tab + QString::number(e.exchanges) +
           tab + isoTime(e.changed);
}
