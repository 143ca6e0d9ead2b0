#include "quest/package/questfolder.h"

#include "base/atomicfile.h"
#include "base/errors.h"
#include "base/filestatus.h"
#include "base/privatefiles.h"
#include "base/privatefolder.h"
#include "base/textfile.h"
#include "quest/numbers.h"
#include "quest/package/packagereader.h"
#include "quest/script/scriptwriter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>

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
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODate);
}

// What a listing kept of each package, valid as long as both files it reads keep their
// signatures, and only for the version of Orvane that read them: another writes other scripts.
class ListCache {
public:
    explicit ListCache(const QString& file) : m_file(file)
    {
        // Whoever can write in the cache's folder could make the listing say anything: such a
        // cache is neither read nor written, which costs the listing only its speed.
        if (!m_file.isEmpty() && !whyFolderNotPrivate(QFileInfo(m_file).absolutePath()).isEmpty())
            m_file.clear();
        if (m_file.isEmpty())
            return;
        QJsonObject cache;
        try {
            cache = QJsonDocument::fromJson(readWholeFile(m_file, 64 * 1024 * 1024)).object();
        } catch (const OrvaneError&) {
            return; // none yet, or unreadable: every package is read
        }
        if (cache.value(QLatin1String("orvane")).toString() != stamp())
            return;
        m_kept = cache.value(QLatin1String("packages")).toObject();
    }

    // The entry kept for a package whose files have this signature, if any.
    std::optional<QuestFolderEntry> find(const QString& folder, const QString& signature) const
    {
        const QJsonObject kept = m_kept.value(folder).toObject();
        if (kept.isEmpty() || kept.value(QLatin1String("signature")).toString() != signature)
            return std::nullopt;
        QuestFolderEntry e;
        e.folder = folder;
        e.opened = kept.value(QLatin1String("opened")).toBool();
        e.id = kept.value(QLatin1String("id")).toString();
        e.name = kept.value(QLatin1String("name")).toString();
        e.generator = kept.value(QLatin1String("generator")).toString();
        const QJsonArray rows = kept.value(QLatin1String("rows")).toArray();
        e.drops = rows.at(0).toInt();
        e.rewards = rows.at(1).toInt();
        e.starters = rows.at(2).toInt();
        e.exchanges = rows.at(3).toInt();
        e.refusal = kept.value(QLatin1String("refusal")).toString();
        if (kept.contains(QLatin1String("changed")))
            e.changed = QDateTime::fromSecsSinceEpoch(kept.value(QLatin1String("changed")).toInteger());
        // An ID the compile would not take (one past 32 bits, one that is no number) cannot be
        // this version's reading of the package: read it again.
        if (e.opened) {
            try {
                if (StrToInt(e.id) < 1)
                    return std::nullopt;
            } catch (const EConvertError&) {
                return std::nullopt;
            }
        }
        return e;
    }

    void keep(const QuestFolderEntry& e, const QString& signature)
    {
        QJsonObject kept{{QLatin1String("signature"), signature}, {QLatin1String("opened"), e.opened}};
        if (e.opened) {
            kept.insert(QLatin1String("id"), e.id);
            kept.insert(QLatin1String("name"), e.name);
            kept.insert(QLatin1String("generator"), e.generator);
            kept.insert(QLatin1String("rows"), QJsonArray{e.drops, e.rewards, e.starters, e.exchanges});
        } else {
            kept.insert(QLatin1String("refusal"), e.refusal);
        }
        if (e.changed.isValid())
            kept.insert(QLatin1String("changed"), e.changed.toSecsSinceEpoch());
        m_now.insert(e.folder, kept);
        m_changed = m_changed || m_kept.value(e.folder) != kept;
    }

    // Writes what this listing found, when it differs from what was kept; a cache that cannot
    // be written only costs the next listing its speed.
    void save() const
    {
        if (m_file.isEmpty() || (!m_changed && m_now.size() == m_kept.size()))
            return;
        const QJsonObject cache{{QLatin1String("orvane"), stamp()}, {QLatin1String("packages"), m_now}};
        try {
            const QString folder = QFileInfo(m_file).absolutePath();
            if (!QFileInfo(folder).isDir() && QDir().mkpath(folder))
                restrictFolderToOwner(folder);
            writeFileAtomically(m_file, QJsonDocument(cache).toJson(QJsonDocument::Compact), 0600);
        } catch (const OrvaneError&) {
        }
    }

private:
    static QString stamp() { return QString::fromLatin1(GeneratorVersion) + QLatin1Char(' ') + QuestPackageRoot(); }

    QString m_file;
    QJsonObject m_kept;
    QJsonObject m_now;
    bool m_changed = false;
};

QuestFolderEntry readEntry(const QString& path, const QString& folder, const std::optional<qint64>& scriptChanged)
{
    QuestFolderEntry e;
    e.folder = folder;
    if (scriptChanged)
        e.changed = QDateTime::fromSecsSinceEpoch(*scriptChanged);
    try {
        // The quest's own decimal separator does not matter here: its rates are not shown.
        const ReadQuest read = readQuestPackage(path + QLatin1Char('/') + folder, QLatin1Char('.'));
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
    return e;
}

// Marks a folder name that is not UTF-8, shown with its bytes as \xNN.
const QChar kNotUtf8(0xFFFF);

// The folders in the quest folder (links to folders too; hidden ones not). Throws EInOutError
// when it cannot be read.
QStringList packageFolders(const QString& path)
{
    return subfolderNames(path, kNotUtf8);
}

} // namespace

QList<FolderQuest> questFolderIds(const QString& path)
{
    QList<FolderQuest> quests;
    for (const QString& folder : packageFolders(path)) {
        if (folder.startsWith(kNotUtf8))
            continue; // no quest's folder, and not to be opened by its text
        // The compile asks before it replaces a package by the same reading of it.
        const QString package = path + QLatin1Char('/') + folder;
        const bool compiled = entryExists(package + QStringLiteral("/__init__$py.class"));
        if (const std::optional<QuestLine> quest = packageQuestLine(package))
            quests.append({folder, quest->id, quest->name, compiled});
        else if (compiled)
            quests.append({folder, QString(), QString(), true});
    }
    return quests;
}

QList<QuestFolderEntry> listQuestFolder(const QString& path, const QString& cacheFile)
{
    const QStringList folders = packageFolders(path);

    ListCache cache(cacheFile);
    QList<QuestFolderEntry> entries;
    entries.reserve(folders.size());
    for (const QString& folder : std::as_const(folders)) {
        if (folder.startsWith(kNotUtf8)) {
            QuestFolderEntry e;
            e.folder = folder.sliced(1);
            e.refusal = QLatin1String(NotAPackage) + QStringLiteral("its folder's name is not UTF-8, which no quest's "
                                                                    "folder has");
            entries.append(e);
            continue;
        }
        const QString package = path + QLatin1Char('/') + folder + QLatin1Char('/');
        std::optional<qint64> script;
        const QString signature = fileSignature(package + QStringLiteral("__init__.py"), &script) + QLatin1Char('|') +
                                  fileSignature(package + QStringLiteral("Start.htm"));
        std::optional<QuestFolderEntry> e = cache.find(folder, signature);
        if (!e)
            e = readEntry(path, folder, script);
        cache.keep(*e, signature);
        // Not kept: an entry can come or go while both files stay as they were.
        e->others = packageOtherEntries(path + QLatin1Char('/') + folder);
        entries.append(*e);
    }
    cache.save();

    // By the ID as the server reads it; IDs it cannot read ($1F) after those, by folder.
    const auto questId = [](const QuestFolderEntry& e) {
        const std::optional<qint64> id = serverQuestId(e.id);
        return std::pair(!id.has_value(), id.value_or(0));
    };
    std::sort(entries.begin(), entries.end(), [&](const QuestFolderEntry& a, const QuestFolderEntry& b) {
        if (a.opened != b.opened)
            return a.opened;
        if (a.opened && questId(a) != questId(b))
            return questId(a) < questId(b);
        return a.folder < b.folder;
    });
    return entries;
}

QString questFolderCacheFile(const QString& path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/orvane/list-") +
           QString::fromLatin1(QCryptographicHash::hash(folder, QCryptographicHash::Sha1).toHex()) +
           QStringLiteral(".json");
}

QString questFolderLine(const QuestFolderEntry& e)
{
    const QChar tab(QLatin1Char('\t'));
    const QString others = e.others.isEmpty() ? QString() : tab + otherEntriesNote(e.others);
    if (!e.opened)
        return field(e.folder) + tab + e.refusal + others;
    return field(e.folder) + tab + e.id + tab + e.name + tab + field(e.generator) + tab + QString::number(e.drops) +
           tab + QString::number(e.rewards) + tab + QString::number(e.starters) + tab + QString::number(e.exchanges) +
           tab + isoTime(e.changed) + others;
}
