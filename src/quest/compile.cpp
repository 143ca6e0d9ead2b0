#include "compile.h"

#include "errors.h"
#include "messages.h"
#include "numbers.h"
#include "packagereader.h"
#include "questcheck.h"
#include "scriptplan.h"
#include "scriptwriter.h"
#include "textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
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
// name beside its final one and reaches the disk; only when all are there are they renamed
// into place. A file that stood at a final name is first renamed aside, which needs nothing
// but the folder's write permission whoever owns the file, and is put back when anything
// fails. A rename replaces a symbolic link instead of writing where it points. Compiles into
// one folder take turns: the folder itself is locked from the first temporary file to the
// last rename, so two quests that share a folder never mix their files.
class PackageWriter {
public:
    explicit PackageWriter(const QString& folder) : m_folder(folder) {}
    ~PackageWriter()
    {
        // Reached with work left only when something failed: undo all of it, last file first.
        for (qsizetype i = m_files.size() - 1; i >= 0; --i) {
            File& f = m_files[i];
            if (f.fd >= 0)
                ::close(f.fd);
            if (f.placed && f.kept.isEmpty())
                ::unlinkat(m_dir, f.name.constData(), 0);
            if (!f.kept.isEmpty())
                ::renameat(m_dir, f.kept.constData(), m_dir, f.name.constData());
            if (!f.temporary.isEmpty())
                ::unlinkat(m_dir, f.temporary.constData(), 0);
        }
        if (m_createdFolder)
            ::rmdir(QFile::encodeName(m_folder).constData());
        if (m_dir >= 0)
            ::close(m_dir); // and with it the lock
    }
    PackageWriter(const PackageWriter&) = delete;
    PackageWriter& operator=(const PackageWriter&) = delete;

    void write(const QList<PackageFile>& files)
    {
        lockFolder();
        removeLeftovers(files);
        for (const PackageFile& file : files)
            writeTemporary(file);
        for (File& f : m_files)
            putInPlace(f);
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
        int fd = -1;
        bool placed = false; // the new file stands at the final name
    };

    // Makes the folder (one level only) unless it is there, and locks it. A folder that another
    // compile removed while this one waited for it is made and locked anew.
    void lockFolder()
    {
        const QByteArray path = QFile::encodeName(m_folder);
        for (int attempt = 0; attempt < 10; ++attempt) {
            const bool created = ::mkdir(path.constData(), 0777) == 0;
            const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0) {
                const int err = errno;
                if (created)
                    ::rmdir(path.constData());
                throw EInOutError::fromErrno(err, EInOutError::Operation::Create);
            }
            int locked;
            while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
            }
            // A file system without locks is written to as before, unlocked.
            if (locked != 0 && errno != ENOLCK && errno != EOPNOTSUPP) {
                const int err = errno;
                ::close(fd);
                throw EInOutError::fromErrno(err, EInOutError::Operation::Create);
            }
            struct stat held, named;
            if (::fstat(fd, &held) == 0 && ::stat(path.constData(), &named) == 0 && held.st_dev == named.st_dev &&
                held.st_ino == named.st_ino) {
                m_dir = fd;
                m_createdFolder = created;
                return;
            }
            ::close(fd);
        }
        throw EInOutError::fromErrno(ENOENT, EInOutError::Operation::Create);
    }

    // The temporary name of a file: ".NAME." and six letters or digits. Its earlier file is
    // kept aside under the same name plus ".old".
    static QByteArray temporaryName(const QByteArray& name)
    {
        static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        QByteArray temporary = '.' + name + '.';
        for (int i = 0; i < 6; ++i)
            temporary += kLetters[QRandomGenerator::system()->bounded(int(sizeof kLetters - 1))];
        return temporary;
    }

    // A killed compile leaves its temporary files and the earlier files it had set aside; they
    // are removed here, under the lock, so that no compile running now can still need them.
    // Only names of this program's own patterns go (and the ".old" names with an "x" or more
    // appended that an earlier version made); anything else in the folder stays.
    void removeLeftovers(const QList<PackageFile>& files)
    {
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
        QList<QByteArray> found;
        while (const dirent* entry = ::readdir(dir)) {
            if (leftover.match(QFile::decodeName(entry->d_name)).hasMatch())
                found.append(entry->d_name);
        }
        ::closedir(dir);
        for (const QByteArray& name : std::as_const(found))
            ::unlinkat(m_dir, name.constData(), 0);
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
            throw EInOutError::fromErrno(errno, EInOutError::Operation::Create);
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
        // A folder at the final name is not set aside: the rename onto it fails below.
        struct stat info;
        if (::fstatat(m_dir, f.name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(info.st_mode)) {
            const QByteArray kept = f.temporary + ".old";
            if (::renameat(m_dir, f.name.constData(), m_dir, kept.constData()) != 0)
                throw EInOutError::fromErrno(errno, EInOutError::Operation::Create);
            f.kept = kept;
        }
        if (::renameat(m_dir, f.temporary.constData(), m_dir, f.name.constData()) != 0)
            throw EInOutError::fromErrno(errno, EInOutError::Operation::Create);
        f.temporary.clear();
        f.placed = true;
    }

    const QString m_folder;
    int m_dir = -1; // the folder, locked
    bool m_createdFolder = false;
    QList<File> m_files;
};

} // namespace

QByteArray StartPageText(const QString& name, const TQuestTexts& texts)
{
    // The link is Orvane's: the operator's words stand before it and inside it, never in its action.
    return PageOpening + PageTextBytes(texts.StartPage) + StartLinkOpening(name) + PageTextBytes(texts.AgreeLabel) +
           "</a>" + PageClosing;
}

QByteArray StartLinkOpening(const QString& name)
{
    return "<br><a action=\"bypass -h Quest " + name.toUtf8() + " agree\">";
}

QByteArray StartedPageText(const TQuestTexts& texts)
{
    return PageOpening + PageTextBytes(texts.StartedPage) + PageClosing;
}

QByteArray CompletedPageText(const TQuestTexts& texts)
{
    return PageOpening + PageTextBytes(texts.CompletedPage) + PageClosing;
}

QString QuestFolder(const QString& pathWithSeparator, const QString& name)
{
    QString folderName = name;
    folderName.replace(QLatin1Char(' '), QLatin1Char('_'));
    return pathWithSeparator + folderName + QLatin1Char('/');
}

QChar LocaleDecimalSeparator()
{
    const QString point = QLocale::system().decimalPoint();
    return point.isEmpty() ? QLatin1Char('.') : point.front();
}

QString ReplaceOtherQuestQuestion(const QString& folder, const TQuestDefinition& quest)
{
    // The quest line alone says which quest a package is, also one edited by hand or one that
    // lost a page; the check meets the quest folder's IDs by the same reading.
    const std::optional<QuestLine> other = packageQuestLine(folder);
    if (!other)
        return {}; // no quest ID to read: nothing tells it is another quest
    // IDs meet as the server reads them: 0x2BC and 700 are one quest.
    const auto number = [](const QString& id) {
        try {
            return QString::number(StrToInt(id));
        } catch (const EConvertError&) {
            return id;
        }
    };
    if (number(other->id) == number(quest.Id))
        return {};
    return QStringLiteral("The folder %1 holds quest %2 \"%3\". Replace it with quest %4 \"%5\"?")
        .arg(QDir::cleanPath(folder), other->id.trimmed(), other->name, quest.Id.trimmed(), quest.Name);
}

bool CompileQuest(const TQuestDefinition& quest, QString& path, QChar decimalSeparator, bool replaceOtherQuest,
                  std::optional<QuestPlace>* refusedAt)
{
    return CompileQuest(ScriptPlan(quest, decimalSeparator), path, replaceOtherQuest, refusedAt);
}

bool CompileQuest(const ScriptPlan& plan, QString& path, bool replaceOtherQuest, std::optional<QuestPlace>* refusedAt)
{
    const TQuestDefinition& quest = plan.quest();
    // Set before each step that can refuse (or throw), cleared once it passed.
    const auto at = [refusedAt](std::optional<QuestPlace> place) {
        if (refusedAt)
            *refusedAt = place;
    };
    at(QuestPlace{QuestArea::Name, 0, -1});
    if (quest.Name.isEmpty()) {
        Messages::show(QStringLiteral("Quest name not specified"), kCompilationError);
        return false;
    }
    if (IsRefusedQuestName(quest.Name)) {
        Messages::show(QStringLiteral("Quest name incorrect"), kCompilationError);
        return false;
    }
    at(QuestPlace{QuestArea::Id, 0, -1});
    if (quest.Id.isEmpty() || StrToInt(quest.Id) < 1) {
        Messages::show(QStringLiteral("Quest ID incorrect"), kCompilationError);
        return false;
    }
    at(std::nullopt);
    // Code in a count or an id would run on the game server.
    if (const QList<QuestFinding> refusals = QuestRefusals(quest, plan.names()); !refusals.isEmpty()) {
        at(QuestPlace{refusals.front().area, refusals.front().row, refusals.front().column});
        Messages::show(refusals.front().text, kCompilationError);
        return false;
    }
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
        {QStringLiteral("__init__.py"), script.memory()},
        {QStringLiteral("Started.htm"), StartedPageText(quest.Texts)},
        {QStringLiteral("Completed.htm"), CompletedPageText(quest.Texts)},
        {QStringLiteral("Start.htm"), StartPageText(quest.Name, quest.Texts)},
    };
    const QString folder = QuestFolder(path, quest.Name);
    if (!replaceOtherQuest) {
        if (const QString question = ReplaceOtherQuestQuestion(folder, quest);
            !question.isEmpty() && !Messages::ask(question, QStringLiteral("Quest compilation")))
            return false;
    }
    PackageWriter(folder).write(files);

    Messages::show(QStringLiteral("Quest generation complete"), QStringLiteral("Quest compilation"));
    return true;
}
