#include "compile.h"

#include "errors.h"
#include "messages.h"
#include "numbers.h"
#include "questcheck.h"
#include "scriptplan.h"
#include "scriptwriter.h"
#include "textfile.h"

#include <QFile>
#include <QLocale>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kCompilationError = QStringLiteral("Quest compilation error");

struct PackageFile {
    QString name;
    QByteArray bytes;
};

QByteArray pageText(const QString& line)
{
    TextFile page;
    page.writeLine(line);
    return page.memory();
}

// Puts the package into the folder all at once or not at all: each file goes to a temporary
// name beside its final one and is flushed to the disk, and only when all are there are they
// renamed into place. A rename replaces a symbolic link instead of writing where it points.
// What stood at a final name is kept under another name until every rename has succeeded, so
// a rename that fails half way through puts the earlier package back.
class PackageWriter {
public:
    explicit PackageWriter(const QString& folder) : m_folder(folder) {}
    ~PackageWriter()
    {
        // Reached with work left only when something failed: undo all of it.
        for (const int fd : std::as_const(m_open))
            ::close(fd);
        for (qsizetype i = 0; i < m_renamed; ++i) {
            const Target& t = m_targets[i];
            if (t.earlier == Earlier::Kept) {
                if (::rename(t.kept.constData(), t.path.constData()) == 0)
                    continue;
            } else if (t.earlier == Earlier::None) {
                ::unlink(t.path.constData());
            }
        }
        for (const Target& t : std::as_const(m_targets)) {
            if (t.earlier == Earlier::Kept)
                ::unlink(t.kept.constData()); // fails for one put back
        }
        for (const QByteArray& temporary : std::as_const(m_temporaries))
            ::unlink(temporary.constData());
        if (m_createdFolder)
            ::rmdir(QFile::encodeName(m_folder).constData());
    }
    PackageWriter(const PackageWriter&) = delete;
    PackageWriter& operator=(const PackageWriter&) = delete;

    void write(const QList<PackageFile>& files)
    {
        // One level only; a folder that is there already, or cannot be made, shows up when
        // the first file is created in it.
        m_createdFolder = ::mkdir(QFile::encodeName(m_folder).constData(), 0777) == 0;
        for (const PackageFile& file : files) {
            writeTemporary(file);
            m_targets.append(keep(QFile::encodeName(m_folder + file.name), m_temporaries.back()));
        }
        flushTemporaries();
        for (const Target& t : std::as_const(m_targets)) {
            if (::rename(m_temporaries[m_renamed].constData(), t.path.constData()) != 0)
                throw EInOutError::fromErrno(errno, EInOutError::Operation::Create);
            m_temporaries[m_renamed++].clear();
        }
        for (const Target& t : std::as_const(m_targets)) {
            if (t.earlier == Earlier::Kept)
                ::unlink(t.kept.constData());
        }
        m_targets.clear();
        m_temporaries.clear();
        m_renamed = 0;
        m_createdFolder = false;
    }

private:
    enum class Earlier {
        None,   // nothing stood at the name
        Kept,   // it stands at kept too, a hard link (never to what a link points at)
        Unkept, // a file system without hard links: it cannot be put back
    };
    struct Target {
        QByteArray path;
        Earlier earlier = Earlier::None;
        QByteArray kept;
    };

    static Target keep(const QByteArray& path, const QByteArray& temporary)
    {
        Target t{path, Earlier::None, {}};
        struct stat info;
        if (::lstat(path.constData(), &info) != 0)
            return t;
        t.kept = temporary + ".old";
        while (::linkat(AT_FDCWD, path.constData(), AT_FDCWD, t.kept.constData(), 0) != 0) {
            if (errno != EEXIST) {
                t.earlier = Earlier::Unkept; // a folder, or no hard links here
                return t;
            }
            t.kept += 'x';
        }
        t.earlier = Earlier::Kept;
        return t;
    }

    void writeTemporary(const PackageFile& file)
    {
        QByteArray name = QFile::encodeName(m_folder + QLatin1Char('.') + file.name) + ".XXXXXX";
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0)
            throw EInOutError::fromErrno(errno, EInOutError::Operation::Create);
        m_temporaries.append(name);
        try {
            // The mode a file created anew gets, whatever the mask of the running process.
            if (::fchmod(fd, 0644) != 0)
                throw EInOutError::fromErrno(errno, EInOutError::Operation::Create);
            writeAllBytes(fd, file.bytes);
        } catch (...) {
            ::close(fd);
            throw;
        }
        m_open.append(fd);
        // The disk starts on it now, while the next files are written: flushing them one by
        // one would wait for each in turn.
        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    }

    void flushTemporaries()
    {
        while (!m_open.isEmpty()) {
            const int fd = m_open.front();
            if (::fsync(fd) != 0)
                throw EInOutError::fromErrno(errno, EInOutError::Operation::Write);
            m_open.removeFirst();
            if (::close(fd) != 0)
                throw EInOutError::fromErrno(errno, EInOutError::Operation::Close);
        }
    }

    const QString m_folder;
    QList<QByteArray> m_temporaries; // emptied entries are renamed already
    QList<int> m_open;               // temporaries written but not yet flushed
    QList<Target> m_targets;
    qsizetype m_renamed = 0;
    bool m_createdFolder = false;
};

} // namespace

QByteArray StartPageText(const QString& name)
{
    return pageText(QStringLiteral("<HTML><BODY>Do you agree to start this Quest<br><a action=\"bypass -h Quest ") +
                    name + QStringLiteral(" agree\">Yes!</a></BODY></HTML>"));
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

bool CompileQuest(const TQuestDefinition& quest, QString& path, QChar decimalSeparator)
{
    if (quest.Name.isEmpty()) {
        Messages::show(QStringLiteral("Quest name not specified"), kCompilationError);
        return false;
    }
    if (IsRefusedQuestName(quest.Name)) {
        Messages::show(QStringLiteral("Quest name incorrect"), kCompilationError);
        return false;
    }
    if (quest.Id.isEmpty() || StrToInt(quest.Id) < 1) {
        Messages::show(QStringLiteral("Quest ID incorrect"), kCompilationError);
        return false;
    }
    const ScriptPlan plan(quest, decimalSeparator);
    // Code in a count or an id would run on the game server.
    if (const QList<QuestFinding> refusals = QuestRefusals(quest, plan.names()); !refusals.isEmpty()) {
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
    TextFile script;
    WriteQuestScript(plan, QString::fromLatin1(GeneratorVersion), QuestPackageRoot(), script);
    const QList<PackageFile> files{
        {QStringLiteral("__init__.py"), script.memory()},
        {QStringLiteral("Started.htm"), pageText(QStringLiteral("<HTML><BODY>Quest has been started</BODY></HTML>"))},
        {QStringLiteral("Completed.htm"),
         pageText(QStringLiteral("<HTML><BODY>You have completed the quest</BODY></HTML>"))},
        {QStringLiteral("Start.htm"), StartPageText(quest.Name)},
    };
    PackageWriter(QuestFolder(path, quest.Name)).write(files);

    Messages::show(QStringLiteral("Quest generation complete"), QStringLiteral("Quest compilation"));
    return true;
}
