/*
 * Keeps the program's small state and the quest being edited on disk between runs. StateFolder
 * stores its values as keys of one JSON file, reading the file anew for each access. RecoveryDraft
 * writes the quest beside it, through a timer that schedule starts or at once through writeNow.
 * keepPreviousRun has to come before the first write of a run, which would otherwise replace the
 * draft the last run left. With an empty folder path, reads give nothing and writes are skipped.
 */
#include "quest/recovery.h"

#include "base/atomicfile.h"
#include "base/errors.h"
#include "base/messages.h"
#include "base/privatefiles.h"
#include "base/privatefolder.h"
#include "base/textfile.h"
#include "quest/draft.h"
#include "quest/numbers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>

namespace {

const QString RecoveryName = QStringLiteral("recovery.json");
const QString PreviousName = QStringLiteral("previous-quest.json");
const QString StateName = QStringLiteral("state.json");
const QString RecoveryCaption = QStringLiteral("Recovery");
// state.json holds a folder name, a few recent paths and a window geometry.
constexpr qint64 MaxStateBytes = 64 * 1024;

// A missing file and one that is no valid draft give the same answer, none, so a damaged draft
// does not stop the start.
std::optional<TQuestDefinition> readDraft(const QString& path, QChar decimalSeparator)
{
    if (!QFileInfo::exists(path))
        return std::nullopt;
    try {
        return loadDraftFile(path, decimalSeparator);
    } catch (const DraftError&) {
        return std::nullopt;
    }
}

} // namespace

// ---- The state folder

QString StateFolder::defaultPath()
{
    // A relative XDG_STATE_HOME is to be ignored.
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    // An unset or empty variable is not an absolute path either, so it leads to the default too.
    if (!QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return QDir::cleanPath(base + QStringLiteral("/orvane"));
}

StateFolder StateFolder::usable(const QString& path)
{
    // The answer is empty for a private folder; otherwise it is the reason, worded to follow the
    // folder's name in the message.
    const QString why = whyFolderNotPrivate(path);
    if (why.isEmpty())
        return StateFolder(path);
    Messages::show(QStringLiteral("The folder %1 %2, so the quest in the window is not kept there for recovery and "
                                  "nothing is reopened from it. Make it yours and private (chmod 700 %1) and start "
                                  "Orvane again.")
                       .arg(path, why),
                   RecoveryCaption);
    return StateFolder();
}

QString StateFolder::filePath(const QString& name) const
{
    return m_path + QLatin1Char('/') + name;
}

void StateFolder::create() const
{
    // Level by level, so the levels made here are owner-only too (not 0777 less the umask).
    const QStringList parts = QDir::cleanPath(QDir(m_path).absolutePath()).split(QLatin1Char('/'));
    QString level;
    for (const QString& part : parts) {
        // The leading slash gives an empty first part: "/home/u" splits into "", "home" and "u",
        // and the levels made are /home and /home/u.
        if (part.isEmpty())
            continue;
        level += QLatin1Char('/') + part;
        makeOwnerOnlyFolder(level);
    }
}

QJsonObject StateFolder::readState() const
{
    if (!isEnabled())
        return {};
    try {
        // JSON that does not parse gives an empty object, so a damaged file reads as no state at
        // all.
        return QJsonDocument::fromJson(readWholeFile(filePath(StateName), MaxStateBytes)).object();
    } catch (const OrvaneError&) {
        return {};
    }
}

void StateFolder::writeState(const QString& key, const QJsonValue& value) const
{
    if (!isEnabled())
        return;
    QJsonObject state = readState();
    // A value that is already stored costs no write.
    if (state.value(key) == value)
        return;
    state.insert(key, value);
    try {
        create();
        writeFileAtomically(filePath(StateName), QJsonDocument(state).toJson(), 0600);
    } catch (const OrvaneError&) {
    }
}

QString StateFolder::draftFolder() const
{
    return readState().value(QLatin1String("draftFolder")).toString();
}

void StateFolder::setDraftFolder(const QString& folder) const
{
    writeState(QStringLiteral("draftFolder"), folder);
}

QStringList StateFolder::recentFiles() const
{
    QStringList files;
    // The file may hold anything, so entries that are not text or are empty are dropped, and a
    // value that is no array gives an empty list.
    for (const QJsonValue& v : readState().value(QLatin1String("recentFiles")).toArray()) {
        if (v.isString() && !v.toString().isEmpty() && files.size() < MaxRecentFiles)
            files.append(v.toString());
    }
    return files;
}

void StateFolder::addRecentFile(const QString& path) const
{
    QStringList files = recentFiles();
    // Removing the path first moves a file opened again to the front instead of listing it twice.
    // With eight others remembered, a new path pushes out the oldest.
    files.removeAll(path);
    files.prepend(path);
    while (files.size() > MaxRecentFiles)
        files.removeLast();
    writeState(QStringLiteral("recentFiles"), QJsonArray::fromStringList(files));
}

QByteArray StateFolder::windowGeometry() const
{
    // JSON holds text, so the bytes are kept as Base64; a missing key gives an empty array.
    return QByteArray::fromBase64(readState().value(QLatin1String("windowGeometry")).toString().toLatin1());
}

void StateFolder::setWindowGeometry(const QByteArray& geometry) const
{
    writeState(QStringLiteral("windowGeometry"), QString::fromLatin1(geometry.toBase64()));
}

// ---- The recovery draft

RecoveryDraft::RecoveryDraft(StateFolder folder, TQuestDefinition empty, std::function<TQuestDefinition()> read,
                             QObject* parent)
    : QObject(parent), m_folder(std::move(folder)), m_empty(std::move(empty)), m_read(std::move(read)),
      m_separator(localeDecimalSeparator())
{
    // One start gives one write. The timer then rests until schedule is called again.
    m_timer.setSingleShot(true);
    m_timer.setInterval(DelayMs);
    connect(&m_timer, &QTimer::timeout, this, &RecoveryDraft::writeNow);
}

QString RecoveryDraft::path() const
{
    return m_folder.filePath(RecoveryName);
}

QString RecoveryDraft::previousPath() const
{
    return m_folder.filePath(PreviousName);
}

void RecoveryDraft::keepPreviousRun()
{
    if (!m_folder.isEnabled())
        return;
    QDir folder(m_folder.path());
    for (const QString& name : {RecoveryName, StateName, PreviousName}) {
        // QDir::Hidden lets the pattern match names that begin with a dot as well.
        for (const QString& leftover : folder.entryList({atomicTemporaryPattern(name)}, QDir::Files | QDir::Hidden))
            folder.remove(leftover);
    }
    const std::optional<TQuestDefinition> last = readDraft(path(), m_separator);
    // The rename replaces an older previous quest in one step. When the last run left an empty or
    // unreadable draft, this is not reached, so the older one stays on offer: opening and closing
    // the program without working does not lose it.
    if (last && *last != m_empty)
        ::rename(QFile::encodeName(path()).constData(), QFile::encodeName(previousPath()).constData());
}

std::optional<TQuestDefinition> RecoveryDraft::previousQuest() const
{
    if (!m_folder.isEnabled())
        return std::nullopt;
    std::optional<TQuestDefinition> previous = readDraft(previousPath(), m_separator);
    if (previous && *previous == m_empty)
        return std::nullopt;
    return previous;
}

void RecoveryDraft::schedule()
{
    // Not restarted by further changes: steady typing is still written every DelayMs.
    if (m_folder.isEnabled() && !m_timer.isActive())
        m_timer.start();
}

void RecoveryDraft::writeNow()
{
    // A direct call also does the work of a write still waiting, so that one is dropped.
    m_timer.stop();
    if (!m_folder.isEnabled())
        return;
    const QByteArray json = serializeDraft(m_read(), m_separator);
    // The comparison is of the serialized bytes, so a quest changed and then changed back within
    // the delay is not written again.
    if (json == m_written)
        return;
    // A failed write is tried again at the next change. It is told once: a message every half
    // second would only stand in the user's way.
    try {
        m_folder.create();
        writeFileAtomically(path(), json, 0600);
        // Set only after the write has succeeded; set earlier, a failed write would pass for a
        // finished one and not be tried again.
        m_written = json;
        m_failureTold = false;
    } catch (const OrvaneError& e) {
        if (m_failureTold)
            return;
        m_failureTold = true; // before the box, whose event loop may bring the next try
        Messages::show(QStringLiteral("The quest in the window is not being kept for recovery: %1 cannot be written "
                                      "(%2). Orvane tries again at each change.")
                           .arg(path(), e.text()),
                       RecoveryCaption);
    }
}
