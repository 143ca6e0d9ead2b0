#include "quest/package/compile.h"

#include "base/errors.h"
#include "base/heldsignals.h"
#include "base/messages.h"
#include "base/textfile.h"
#include "quest/check/refusals.h"
#include "quest/numbers.h"
#include "quest/package/questpackage.h"
#include "quest/script/scriptplan.h"
#include "quest/script/scriptwriter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kCompilationError = QStringLiteral("Quest compilation error");

struct PackageFile {
    QString name;
    QByteArray bytes;
};

// Puts the package into its folder all at once or not at all. Each file goes to a temporary
// name beside its final one and reaches the disk; only when all are there are they put into
// place, each by one rename, so that each of the four names holds a whole file at every instant,
// the earlier one or the new one. An earlier file is exchanged with its new one (the earlier
// file then stands at the temporary name, whoever owns it) and is put back by one rename when
// anything fails; on a file system that cannot exchange two names, a hard link keeps it, or a
// copy where a link is refused, and where even that cannot be made it is renamed aside for the
// moment of the rename. A rename replaces
// a symbolic link instead of writing where it points. Compiles into one folder take turns: the
// folder itself is locked before anything in it is looked at, until the last rename, so two
// quests that share a folder never mix their files and each sees what the other wrote.
class PackageWriter {
public:
    explicit PackageWriter(const QString& folder) : m_folder(folder) {}
    ~PackageWriter()
    {
        undo();
        if (m_dir >= 0)
            ::close(m_dir); // and with it the lock
    }
    PackageWriter(const PackageWriter&) = delete;
    PackageWriter& operator=(const PackageWriter&) = delete;

    // Makes the folder (one level only) unless it is there, and locks it. A folder that another
    // compile removed while this one waited for it is made and locked anew. A package folder that
    // is a symbolic link is refused: what it points at is not this quest's folder.
    void lock(const FolderLockWait& wait)
    {
        const QString shown = QDir::cleanPath(m_folder);
        const QByteArray path = QFile::encodeName(shown);
        for (int attempt = 0; attempt < 10; ++attempt) {
            struct stat named;
            if (::lstat(path.constData(), &named) == 0 && S_ISLNK(named.st_mode))
                throw EInOutError(ELOOP, QStringLiteral("The quest's folder %1 is a symbolic link to %2: nothing was "
                                                        "written")
                                             .arg(shown, QFile::symLinkTarget(shown)));
            const bool created = ::mkdir(path.constData(), 0777) == 0;
            if (!created && errno != EEXIST)
                throw EInOutError::fromErrno(errno, EInOutError::Operation::Create);
            const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0) {
                const int err = errno;
                if (created)
                    ::rmdir(path.constData());
                if (err == ENOENT)
                    continue; // removed by another program since: made anew
                throw EInOutError::fromErrno(err == ELOOP ? ENOTDIR : err, EInOutError::Operation::Create);
            }
            if (const LockWaited waited = lockOrWait(fd, shown, wait); waited != LockWaited::Locked) {
                ::close(fd);
                if (created)
                    ::rmdir(path.constData());
                throw EInOutError(EWOULDBLOCK,
                                  waited == LockWaited::Cancelled
                                      ? QStringLiteral("Waiting for another compile of %1 was cancelled: nothing was "
                                                       "written")
                                            .arg(shown)
                                      : QStringLiteral("Another compile of %1 held it for %2 s: nothing was written")
                                            .arg(shown)
                                            .arg(wait.seconds));
            }
            struct stat held;
            if (::fstat(fd, &held) == 0 && ::stat(path.constData(), &named) == 0 && held.st_dev == named.st_dev &&
                held.st_ino == named.st_ino) {
                m_dir = fd;
                m_createdFolder = created;
                return;
            }
            ::close(fd);
        }
        throw EInOutError(ENOENT, QStringLiteral("The quest's folder %1 was removed again and again by another "
                                                 "program while this compile made it: nothing was written")
                                      .arg(shown));
    }

    // A killed compile leaves its temporary files, and an earlier version of it (or a compile on a
    // file system without exchanges) earlier files set aside under a ".old" name. Under the lock,
    // where no compile running now can still need them, a file set aside whose final name is
    // missing is put back, and the rest removed. Only names of this program's own patterns are
    // touched (and the ".old" names with an "x" or more appended that an earlier version made);
    // anything else in the folder stays.
    void recoverLeftovers(const QList<PackageFile>& files)
    {
        const HeldSignals held;
        QStringList names;
        for (const PackageFile& file : files)
            names << QRegularExpression::escape(file.name);
        const QRegularExpression leftover(
            QStringLiteral("^\\.(%1)\\.[A-Za-z0-9]{6}(\\.oldx*)?$").arg(names.join(QLatin1Char('|'))));
        const int fd = ::dup(m_dir);
        DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
        if (!dir) {
            if (fd >= 0)
                ::close(fd);
            return; // nothing removed is no reason to stop the compile
        }
        QList<std::pair<QByteArray, QByteArray>> found; // leftover, its final name
        while (const dirent* entry = ::readdir(dir)) {
            const QRegularExpressionMatch m = leftover.match(QFile::decodeName(entry->d_name));
            if (m.hasMatch())
                found.append({entry->d_name, QFile::encodeName(m.captured(1))});
        }
        ::closedir(dir);
        // Set-aside files first, so that one whose final name is missing is put back.
        std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
            return a.first.contains(".old") > b.first.contains(".old");
        });
        for (const auto& [name, final] : std::as_const(found)) {
            struct stat info;
            const bool missing =
                ::fstatat(m_dir, final.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
            if (name.contains(".old") && missing && ::renameat(m_dir, name.constData(), m_dir, final.constData()) == 0)
                continue;
            ::unlinkat(m_dir, name.constData(), 0);
        }
    }

    void write(const QList<PackageFile>& files)
    {
        const HeldSignals held;
        try {
            for (const PackageFile& file : files)
                writeTemporary(file);
            for (File& f : m_files)
                putInPlace(f);
        } catch (...) {
            undo();
            throw;
        }
        for (File& f : m_files) {
            if (!f.kept.isEmpty())
                ::unlinkat(m_dir, f.kept.constData(), 0);
        }
        // The renames last only once the folder reaches the disk.
        ::fsync(m_dir);
        m_files.clear();
        m_createdFolder = false;
    }

private:
    struct File {
        QByteArray name;      // the final name
        QByteArray temporary; // while the new file stands there
        QByteArray kept;      // while the earlier file stands there
        QByteArray aside;     // while the earlier file stands there and the final name is empty
        int fd = -1;
        bool placed = false; // the new file stands at the final name
    };

    // Takes back whatever was done, last file first: each earlier file goes back to its name by
    // one rename over the new one, which never leaves the name empty.
    void undo()
    {
        const HeldSignals held;
        for (qsizetype i = m_files.size() - 1; i >= 0; --i) {
            File& f = m_files[i];
            if (f.fd >= 0)
                ::close(f.fd);
            if (!f.aside.isEmpty())
                ::renameat(m_dir, f.aside.constData(), m_dir, f.name.constData());
            if (f.placed && f.kept.isEmpty())
                ::unlinkat(m_dir, f.name.constData(), 0);
            // A link or a copy made for a file that was never replaced is only removed.
            if (!f.kept.isEmpty() && f.placed)
                ::renameat(m_dir, f.kept.constData(), m_dir, f.name.constData());
            else if (!f.kept.isEmpty())
                ::unlinkat(m_dir, f.kept.constData(), 0);
            if (!f.temporary.isEmpty())
                ::unlinkat(m_dir, f.temporary.constData(), 0);
        }
        m_files.clear();
        if (m_createdFolder)
            ::rmdir(QFile::encodeName(m_folder).constData());
        m_createdFolder = false;
    }

    enum class LockWaited { Locked, TimedOut, Cancelled };
    // Takes the folder's lock, waiting up to the limit while another compile holds it and saying
    // so once.
    static LockWaited lockOrWait(int fd, const QString& folder, const FolderLockWait& wait)
    {
        QElapsedTimer waited;
        bool told = false;
        for (;;) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
                return LockWaited::Locked;
            const int err = errno;
            if (err == EINTR)
                continue;
            // A file system without locks is written to as before, unlocked.
            if (err == ENOLCK || err == EOPNOTSUPP)
                return LockWaited::Locked;
            if (err != EWOULDBLOCK)
                throw EInOutError::fromErrno(err, EInOutError::Operation::Create);
            if (!told) {
                waited.start();
                told = true;
                if (wait.waiting)
                    wait.waiting(folder);
            }
            if (wait.cancelled && wait.cancelled())
                return LockWaited::Cancelled;
            if (waited.elapsed() >= qint64(wait.seconds) * 1000)
                return LockWaited::TimedOut;
            ::usleep(50 * 1000);
        }
    }

    // The temporary name of a file: ".NAME." and six letters or digits. Its earlier file is
    // kept under the same name, or that name plus ".old" where a link keeps it.
    static QByteArray temporaryName(const QByteArray& name)
    {
        static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        QByteArray temporary = '.' + name + '.';
        for (int i = 0; i < 6; ++i)
            temporary += kLetters[QRandomGenerator::system()->bounded(int(sizeof kLetters - 1))];
        return temporary;
    }

    void writeTemporary(const PackageFile& file)
    {
        File f;
        f.name = QFile::encodeName(file.name);
        do {
            f.temporary = temporaryName(f.name);
            f.fd = ::openat(m_dir, f.temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        } while (f.fd < 0 && errno == EEXIST);
        if (f.fd < 0)
            throw removedOr(errno, EInOutError::Operation::Create);
        m_files.append(f);
        File& added = m_files.back();
        // The mode a file created anew gets, whatever the mask of the running process.
        if (::fchmod(added.fd, 0644) != 0)
            throw EInOutError::fromErrno(errno, EInOutError::Operation::Create);
        writeAllBytes(added.fd, file.bytes);
        if (::fsync(added.fd) != 0)
            throw EInOutError::fromErrno(errno, EInOutError::Operation::Write);
        const int fd = added.fd;
        added.fd = -1;
        if (::close(fd) != 0)
            throw EInOutError::fromErrno(errno, EInOutError::Operation::Close);
    }

    void putInPlace(File& f)
    {
        // A folder at the final name is not exchanged: the rename onto it fails below.
        struct stat info;
        if (::fstatat(m_dir, f.name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(info.st_mode)) {
            if (::renameat2(m_dir, f.temporary.constData(), m_dir, f.name.constData(), RENAME_EXCHANGE) == 0) {
                f.kept = f.temporary;
                f.temporary.clear();
                f.placed = true;
                return;
            }
            if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
                throw EInOutError::fromErrno(errno, EInOutError::Operation::Create);
            const QByteArray kept = f.temporary + ".old";
            if (::linkat(m_dir, f.name.constData(), m_dir, kept.constData(), 0) == 0 || copyFile(f.name, kept, info)) {
                f.kept = kept;
            } else {
                // Neither exchanged nor linked: set aside for the moment of the rename.
                if (::renameat(m_dir, f.name.constData(), m_dir, kept.constData()) != 0)
                    throw EInOutError::fromErrno(errno, EInOutError::Operation::Create);
                f.aside = kept;
            }
        }
        if (::renameat(m_dir, f.temporary.constData(), m_dir, f.name.constData()) != 0)
            throw removedOr(errno, EInOutError::Operation::Create);
        f.temporary.clear();
        f.placed = true;
        if (!f.aside.isEmpty()) {
            f.kept = f.aside;
            f.aside.clear();
        }
    }

    // A copy of an earlier file to put back, for a file system that neither exchanges nor links
    // (a link to another user's file may be refused too): its bytes and its mode, not its owner.
    bool copyFile(const QByteArray& from, const QByteArray& to, const struct stat& info) const
    {
        if (!S_ISREG(info.st_mode))
            return false;
        const int in = ::openat(m_dir, from.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (in < 0)
            return false;
        const int out = ::openat(m_dir, to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        bool copied = out >= 0;
        char buffer[64 * 1024];
        for (ssize_t n; copied && (n = ::read(in, buffer, sizeof buffer)) != 0;) {
            try {
                copied = n > 0 && (writeAllBytes(out, QByteArrayView(buffer, n)), true);
            } catch (const EInOutError&) {
                copied = false;
            }
        }
        copied = copied && ::fchmod(out, info.st_mode & 07777) == 0 && ::fsync(out) == 0;
        ::close(in);
        if (out >= 0 && ::close(out) != 0)
            copied = false;
        if (!copied && out >= 0)
            ::unlinkat(m_dir, to.constData(), 0);
        return copied;
    }

    // A file that vanished from a folder this compile holds: another program removed the folder
    // (on a file system without locks), which no error number says.
    EInOutError removedOr(int err, EInOutError::Operation op) const
    {
        if (err == ENOENT)
            return EInOutError(ENOENT, QStringLiteral("The quest's folder %1 was removed by another program while "
                                                      "this compile wrote it")
                                           .arg(QDir::cleanPath(m_folder)));
        return EInOutError::fromErrno(err, op);
    }

    const QString m_folder;
    int m_dir = -1; // the folder, locked
    bool m_createdFolder = false;
    QList<File> m_files;
};

} // namespace

QString replaceOtherQuestQuestion(const QString& folder, const TQuestDefinition& quest)
{
    // The quest line alone says which quest a package is, also one edited by hand or one that
    // lost a page; the check meets the quest folder's IDs by the same reading. A script that
    // does not say it is this quest (its ID as the server reads it, and its name) is another's.
    const PackageScript script = readPackageScript(folder);
    QString held;
    switch (script.kind) {
    case PackageScript::Kind::None:
    case PackageScript::Kind::Special: // nothing there to replace: the rename onto it fails
        return {};
    case PackageScript::Kind::Quest:
        if (sameQuestId(script.quest.id, quest.Id) && script.quest.name == quest.Name && script.moreQuests == 0)
            return {};
        held = QStringLiteral("quest %1 \"%2\"").arg(script.quest.id.trimmed(), script.quest.name);
        if (script.moreQuests > 0)
            held += script.moreQuests == 1
                        ? QStringLiteral(", whose script makes 1 more quest")
                        : QStringLiteral(", whose script makes %1 more quests").arg(script.moreQuests);
        break;
    case PackageScript::Kind::NoQuest:
        held = QStringLiteral("an __init__.py with no quest line Orvane can read");
        break;
    case PackageScript::Kind::Link:
        held = QStringLiteral("an __init__.py that is a link to %1").arg(script.target);
        break;
    case PackageScript::Kind::Unreadable:
        held = QStringLiteral("an __init__.py that cannot be read (%1)").arg(script.why);
        break;
    }
    // Whatever else lies there stays, and the server may run it with the new script.
    const QStringList others = packageOtherEntries(folder);
    if (!others.isEmpty())
        held += QStringLiteral(", and beside it %1, which stay").arg(namedList(others));
    return QStringLiteral("The folder %1 holds %2. Replace it with quest %3 \"%4\"?")
        .arg(QDir::cleanPath(folder), held, quest.Id.trimmed(), quest.Name);
}

bool CompileQuest(const TQuestDefinition& quest, QString& path, QChar decimalSeparator, bool replaceOtherQuest,
                  std::optional<QuestPlace>* refusedAt, const FolderLockWait& wait)
{
    return CompileQuest(ScriptPlan(quest, decimalSeparator), path, replaceOtherQuest, refusedAt, wait);
}

bool CompileQuest(const ScriptPlan& plan, QString& path, bool replaceOtherQuest, std::optional<QuestPlace>* refusedAt,
                  const FolderLockWait& wait)
{
    const TQuestDefinition& quest = plan.quest();
    // Set before each step that can refuse (or throw), cleared once it passed.
    const auto at = [refusedAt](std::optional<QuestPlace> place) {
        if (refusedAt)
            *refusedAt = place;
    };
    // Code in a count or an id would run on the game server.
    if (const QList<QuestFinding> refusals = compileRefusals(quest, plan.names()); !refusals.isEmpty()) {
        const QuestFinding& first = refusals.front();
        at(QuestPlace{first.area, first.row, first.column});
        QString message = first.text;
        if (first.area == QuestArea::Name) {
            message = quest.Name.isEmpty() ? QStringLiteral("Quest name not specified")
                                           : QStringLiteral("Quest name incorrect");
        } else if (first.area == QuestArea::Id) {
            // An ID that is no number at all stops the compile with its conversion error.
            takesQuestId(quest.Id);
            message = QStringLiteral("Quest ID incorrect");
        }
        Messages::show(message, kCompilationError);
        return false;
    }
    at(std::nullopt);
    if (path.isEmpty()) {
        Messages::show(QStringLiteral("Quest path not specified"), kCompilationError);
        return false;
    }
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');

    // Everything that can fail to convert is done before the disk is touched.
    if (plan.stoppingRateRow() >= 0)
        at(QuestPlace{QuestArea::Drops, plan.stoppingRateRow() + 1, 2});
    TextFile script;
    WriteQuestScript(plan, QString::fromLatin1(GeneratorVersion), QuestPackageRoot(), script);
    at(std::nullopt);
    const QList<PackageFile> files{
        {QLatin1String(ScriptFile), script.memory()},
        {QLatin1String(StartedPageFile), startedPageText(quest.Texts)},
        {QLatin1String(CompletedPageFile), completedPageText(quest.Texts)},
        {QLatin1String(StartPageFile), startPageText(quest.Name, quest.Texts)},
    };
    const QString folder = questFolder(path, quest.Name);
    // Looked at only under the lock: another compile into the folder has finished by then, and
    // what a killed one set aside is back in place.
    PackageWriter writer(folder);
    writer.lock(wait);
    writer.recoverLeftovers(files);
    if (!replaceOtherQuest) {
        if (const QString question = replaceOtherQuestQuestion(folder, quest);
            !question.isEmpty() && !Messages::ask(question, QStringLiteral("Quest compilation")))
            return false;
    }
    writer.write(files);

    Messages::show(QStringLiteral("Quest generation complete"), QStringLiteral("Quest compilation"));
    return true;
}
