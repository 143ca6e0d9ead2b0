// Real `orvane compile` processes writing into one quest folder: two at once, one under a file
// size limit, and one among earlier files that belong to another user.
#include "plantedfiles.h"
#include "processrunner.h"
#include "quest/draft.h"
#include "quest/package/compile.h"
#include "quest/package/questpackage.h"
#include "recordingsink.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kDraft = QStringLiteral(ORVANE_FIXTURES "/toadhunt/draft.json");
const QStringList kPackage{"Completed.htm", "Start.htm", "Started.htm", "__init__.py"};
constexpr uid_t kOtherUser = 65534;

// How the child runs: under a tracer, with a file size limit, as another user.
struct Child {
    QStringList tracer;
    rlim_t fileSizeLimit = RLIM_INFINITY;
    bool otherUser = false;
    QString program = QStringLiteral(ORVANE_BINARY);
};

void startOrvane(QProcess& process, const QStringList& arguments, const Child& child = {})
{
    QProcessEnvironment env = programEnvironment();
    // LeakSanitizer cannot work under a tracer and would fail the traced program at its end.
    if (!child.tracer.isEmpty()) {
        const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   asan + (asan.isEmpty() ? "" : ":") + QStringLiteral("detect_leaks=0"));
    }
    const auto inChild = [child] {
        if (child.fileSizeLimit != RLIM_INFINITY) {
            const rlimit limit{child.fileSizeLimit, child.fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (child.otherUser && (::setgroups(0, nullptr) != 0 || ::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0))
            ::_exit(120);
    };
    QStringList command = child.tracer;
    command << child.program << QStringLiteral("compile") << arguments;
    const QString program = command.takeFirst();
    startProgram(process, program, command, env, inChild);
}

// Every file of a folder, hidden ones too, by name.
QMap<QString, QByteArray> contents(const QString& folder)
{
    QMap<QString, QByteArray> files;
    for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        files.insert(name,
                     QFileInfo(folder + '/' + name).isDir() ? QByteArray("<folder>") : readFile(folder + '/' + name));
    return files;
}

QString writeDraftNamed(const QTemporaryDir& dir, const QString& name, const QString& id = QStringLiteral("650"))
{
    QJsonObject draft = QJsonDocument::fromJson(readFile(kDraft)).object();
    draft.insert(QStringLiteral("name"), name);
    draft.insert(QStringLiteral("id"), id);
    const QString path = dir.filePath(name + QLatin1Char('-') + id + QStringLiteral(".json"));
    return writeFile(path, QJsonDocument(draft).toJson()) ? path : QString();
}

// The package of a quest as the library writes it alone.
QMap<QString, QByteArray> packageOf(const QString& draft)
{
    QTemporaryDir dir;
    QString path = dir.path();
    RecordingSink sink;
    const TQuestDefinition quest = loadDraftFile(draft, QLatin1Char(','));
    CompileQuest(quest, path, QLatin1Char(','));
    return contents(questFolder(path, quest.Name));
}

// A tracer that holds the child before each rename (half a second unless told), or false when
// there is none. With a trace file, each rename done is a line there.
// With withoutExchange, every exchange of two names fails as on a file system that has none; with
// only, just the rename of that number (from 1) is held.
bool slowRenames(QStringList& command, const QString& trace = QStringLiteral("/dev/null"), int delayUs = 500000,
                 bool withoutExchange = false, int only = 0)
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        return false;
    command =
        QStringList{strace,
                    QStringLiteral("-f"),
                    QStringLiteral("-qq"),
                    QStringLiteral("-o"),
                    trace,
                    QStringLiteral("-e"),
                    QStringLiteral("trace=rename,renameat,renameat2"),
                    QStringLiteral("-e"),
                    (withoutExchange ? QStringLiteral("inject=rename,renameat:delay_enter=%1").arg(delayUs)
                                     : QStringLiteral("inject=rename,renameat,renameat2:delay_enter=%1").arg(delayUs)) +
                        (only > 0 ? QStringLiteral(":when=%1").arg(only) : QString())};
    if (withoutExchange)
        command << QStringLiteral("-e") << QStringLiteral("inject=renameat2:error=EINVAL");
    QProcess probe;
    probe.start(command.first(), command.mid(1) + QStringList{QStringLiteral("true")});
    return probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

// The renames a trace file shows done.
int renamesDone(const QString& trace)
{
    int done = 0;
    for (const QByteArray& line : readFile(trace).split('\n'))
        done += line.contains("rename") && line.contains(") = 0") ? 1 : 0;
    return done;
}

// The traced program: the tracer's child.
pid_t tracedChild(const QProcess& tracer)
{
    const qint64 pid = tracer.processId();
    const QByteArray children = readFile(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    return children.startsWith("<missing") ? 0 : pid_t(children.trimmed().split(' ').value(0).toLong());
}

// Holds a folder's lock, as a compile into it does, while it lives.
class FolderLock {
public:
    explicit FolderLock(const QString& folder)
        : m_fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        m_locked = m_fd >= 0 && ::flock(m_fd, LOCK_EX) == 0;
    }
    ~FolderLock() { release(); }
    bool locked() const { return m_locked; }
    void release()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
    bool m_locked = false;
};

} // namespace

class TestQuestFolder : public QObject {
    Q_OBJECT

private slots:
    // "Toad Hunt" and "Toad_Hunt" share the folder Toad_Hunt. Compiled at once with --replace,
    // again and again, both succeed and the folder always holds one whole package and nothing else: no
    // temporary file and no lock file.
    void twoCompilesAtOnceLeaveOneWholePackage()
    {
        QTemporaryDir dir;
        const QString drafts[] = {writeDraftNamed(dir, QStringLiteral("Toad Hunt")),
                                  writeDraftNamed(dir, QStringLiteral("Toad_Hunt"))};
        const QMap<QString, QByteArray> packages[] = {packageOf(drafts[0]), packageOf(drafts[1])};
        QCOMPARE(packages[0].keys(), kPackage);
        QVERIFY(packages[0] != packages[1]);
        const QString quests = dir.filePath(QStringLiteral("quests"));
        QVERIFY(QDir().mkdir(quests));

        for (int round = 0; round < 40; ++round) {
            QProcess compiles[2];
            for (int i = 0; i < 2; ++i)
                startOrvane(compiles[i], {drafts[i], "--path", quests, "--decimal-separator", ",", "--replace"});
            for (QProcess& compile : compiles) {
                QVERIFY(compile.waitForFinished(60000));
                QVERIFY2(compile.exitCode() == 0, compile.readAllStandardError().constData());
            }
            const QMap<QString, QByteArray> found = contents(quests + QStringLiteral("/Toad_Hunt"));
            QVERIFY2(found == packages[0] || found == packages[1], qPrintable(QStringLiteral("round %1").arg(round)));
            QCOMPARE(QDir(quests).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                     QStringList{"Toad_Hunt"});
        }
    }

    // The same, made certain: one compile is held half a second before each of its renames,
    // and the other starts once the first file is in place. The second waits for the first
    // and its package is the one left, whole.
    void compileWaitsForOneHeldHalfWay()
    {
        Child held;
        if (!slowRenames(held.tracer))
            QSKIP("strace is not installed or may not trace here");
        QTemporaryDir dir;
        const QString drafts[] = {writeDraftNamed(dir, QStringLiteral("Toad Hunt")),
                                  writeDraftNamed(dir, QStringLiteral("Toad_Hunt"))};
        const QMap<QString, QByteArray> packages[] = {packageOf(drafts[0]), packageOf(drafts[1])};
        const QString quests = dir.filePath(QStringLiteral("quests"));
        const QString folder = quests + QStringLiteral("/Toad_Hunt");
        for (int first = 0; first < 2; ++first) {
            QVERIFY(QDir(folder).removeRecursively());
            QVERIFY(QDir().mkpath(quests));
            QProcess slow;
            startOrvane(slow, {drafts[first], "--path", quests, "--decimal-separator", ",", "--replace"}, held);
            QTRY_VERIFY_WITH_TIMEOUT(
                QFile::exists(folder + QStringLiteral("/__init__.py")) || slow.state() == QProcess::NotRunning, 30000);
            QCOMPARE(slow.state(), QProcess::Running);
            QProcess fast;
            startOrvane(fast, {drafts[1 - first], "--path", quests, "--decimal-separator", ",", "--replace"});
            for (QProcess* compile : {&slow, &fast}) {
                QVERIFY(compile->waitForFinished(60000));
                QVERIFY2(compile->exitCode() == 0, compile->readAllStandardError().constData());
            }
            QVERIFY(contents(folder) == packages[1 - first]);
        }
    }

    // "Toad Hunt" 650 and "Toad_Hunt" 651 share a folder. The second starts while the first holds
    // the folder, its new files written and not yet in place: it looks only once the first is
    // done, so it finds quest 650 there, asks, and (the command line answering No) writes nothing.
    void questionWaitsForTheLock()
    {
        QTemporaryDir dir;
        const QString trace = dir.filePath(QStringLiteral("trace"));
        Child held;
        if (!slowRenames(held.tracer, trace))
            QSKIP("strace is not installed or may not trace here");
        const QString first = writeDraftNamed(dir, QStringLiteral("Toad Hunt"), QStringLiteral("650"));
        const QString second = writeDraftNamed(dir, QStringLiteral("Toad_Hunt"), QStringLiteral("651"));
        const QMap<QString, QByteArray> package = packageOf(first);
        const QString quests = dir.filePath(QStringLiteral("quests"));
        const QString folder = quests + QStringLiteral("/Toad_Hunt");
        QVERIFY(QDir().mkpath(quests));
        QProcess slow;
        startOrvane(slow, {first, "--path", quests, "--decimal-separator", ","}, held);
        // Its four new files stand beside their final names: it holds the lock.
        QTRY_VERIFY_WITH_TIMEOUT(QDir(folder).entryList(QDir::Files | QDir::Hidden).size() == 4 ||
                                     slow.state() == QProcess::NotRunning,
                                 30000);
        QCOMPARE(slow.state(), QProcess::Running);
        QProcess fast;
        startOrvane(fast, {second, "--path", quests, "--decimal-separator", ","});
        QVERIFY(slow.waitForFinished(60000));
        QVERIFY2(slow.exitCode() == 0, slow.readAllStandardError().constData());
        QVERIFY(fast.waitForFinished(60000));
        const QByteArray err = fast.readAllStandardError();
        QCOMPARE(fast.exitCode(), 1);
        QVERIFY2(err.contains("holds quest 650 \"Toad Hunt\". Replace it with quest 651 \"Toad_Hunt\"?\n"),
                 err.constData());
        QVERIFY(contents(folder) == package);
    }

    // A signal at any rename of the compile: SIGINT, SIGTERM and SIGHUP wait until the folder holds
    // one whole package, the earlier or the new one; even SIGKILL leaves each of the four names
    // holding a whole file, also where the file system cannot exchange two names and a hard link
    // keeps the earlier file. The next compile then leaves exactly its package.
    void aSignalAtEveryRename_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("withoutExchange");
        for (const bool without : {false, true}) {
            const char* how = without ? ", without exchange" : "";
            QTest::addRow("SIGINT%s", how) << SIGINT << without;
            QTest::addRow("SIGTERM%s", how) << SIGTERM << without;
            QTest::addRow("SIGHUP%s", how) << SIGHUP << without;
            QTest::addRow("SIGKILL%s", how) << SIGKILL << without;
        }
    }
    void aSignalAtEveryRename()
    {
        QFETCH(int, signal);
        QFETCH(bool, withoutExchange);
        QTemporaryDir dir;
        const QString trace = dir.filePath(QStringLiteral("trace"));
        Child traced;
        if (!slowRenames(traced.tracer, trace, 0, withoutExchange))
            QSKIP("strace is not installed or may not trace here");
        // Two quests of one folder: every file but the two pages every quest shares differs.
        const QString drafts[] = {writeDraftNamed(dir, QStringLiteral("Toad Hunt")),
                                  writeDraftNamed(dir, QStringLiteral("Toad_Hunt"))};
        const QMap<QString, QByteArray> earlier = packageOf(drafts[0]), later = packageOf(drafts[1]);
        const QString quests = dir.filePath(QStringLiteral("quests"));
        const QString folder = quests + QStringLiteral("/Toad_Hunt");
        const auto compileEarlier = [&] {
            QVERIFY(QDir(folder).removeRecursively());
            QVERIFY(QDir().mkpath(quests));
            QProcess compile;
            startOrvane(compile, {drafts[0], "--path", quests, "--decimal-separator", ","});
            QVERIFY(compile.waitForFinished(30000));
            QCOMPARE(compile.exitCode(), 0);
            QVERIFY(contents(folder) == earlier);
        };
        const QStringList laterArguments{drafts[1], "--path", quests, "--decimal-separator", ",", "--replace"};

        // How many renames a whole compile makes.
        compileEarlier();
        QFile::remove(trace);
        QProcess whole;
        startOrvane(whole, laterArguments, traced);
        QVERIFY(whole.waitForFinished(60000));
        QCOMPARE(whole.exitCode(), 0);
        const int renames = renamesDone(trace);
        QVERIFY(renames >= 4);

        for (int at = 0; at < renames; ++at) {
            compileEarlier();
            QFile::remove(trace);
            // Held long before the rename after the `at` done, and only there, so that a busy
            // machine still signals it there.
            Child held;
            QVERIFY(slowRenames(held.tracer, trace, 1500000, withoutExchange, at + 1));
            QProcess compile;
            startOrvane(compile, laterArguments, held);
            QTRY_VERIFY_WITH_TIMEOUT(renamesDone(trace) >= at || compile.state() == QProcess::NotRunning, 30000);
            QTRY_VERIFY_WITH_TIMEOUT(tracedChild(compile) != 0, 10000);
            // Its four new files written, it is at its renames: from the last one done into the
            // held one.
            QTRY_VERIFY_WITH_TIMEOUT(QDir(folder).entryList({".*.*"}, QDir::Files | QDir::Hidden).size() >= 4 ||
                                         compile.state() == QProcess::NotRunning,
                                     30000);
            QTest::qWait(200);
            QCOMPARE(renamesDone(trace), at);
            QCOMPARE(::kill(tracedChild(compile), signal), 0);
            QVERIFY(compile.waitForFinished(60000));
            // The signal still ends the program, once the folder is whole.
            QVERIFY2(readFile(trace).contains("+++ killed by SIG"), readFile(trace).right(300).constData());
            const QString where = QStringLiteral("signal %1 before rename %2").arg(signal).arg(at + 1);
            QMap<QString, QByteArray> found;
            for (const QString& name : kPackage)
                found.insert(name, readFile(folder + '/' + name));
            if (signal == SIGKILL) {
                for (const QString& name : kPackage)
                    QVERIFY2(found.value(name) == earlier.value(name) || found.value(name) == later.value(name),
                             qPrintable(where + QStringLiteral(": ") + name));
            } else {
                QVERIFY2(found == earlier || found == later, qPrintable(where));
            }
            QProcess again;
            startOrvane(again, laterArguments);
            QVERIFY(again.waitForFinished(30000));
            QVERIFY2(again.exitCode() == 0, again.readAllStandardError().constData());
            QVERIFY2(contents(folder) == later, qPrintable(where));
        }
    }

    // Another compile holds the folder: the compile says so at once, waits up to --wait seconds
    // and then gives up, writing nothing; once the other is done within the wait, it writes.
    void waitsForTheLockAndGivesUp()
    {
        QTemporaryDir dir;
        const QString quests = dir.filePath(QStringLiteral("quests"));
        const QString folder = quests + QStringLiteral("/ToadHunt");
        QVERIFY(QDir().mkpath(folder));
        FolderLock lock(folder);
        QVERIFY(lock.locked());
        const QByteArray waiting = "Waiting for another compile of " + QFile::encodeName(folder) + "\xe2\x80\xa6\n";

        QProcess given;
        startOrvane(given, {kDraft, "--path", quests, "--decimal-separator", ",", "--wait", "1"});
        QVERIFY(given.waitForFinished(30000));
        QCOMPARE(given.exitCode(), 1);
        const QByteArray gaveUp = given.readAllStandardError();
        QVERIFY2(gaveUp.startsWith(waiting + "Another compile of " + QFile::encodeName(folder) +
                                   " held it for 1 s: nothing was written.\n"),
                 gaveUp.constData());
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());

        QProcess waited;
        startOrvane(waited, {kDraft, "--path", quests, "--decimal-separator", ","});
        QByteArray told;
        QTRY_VERIFY_WITH_TIMEOUT((told += waited.readAllStandardError()) == waiting, 10000);
        QCOMPARE(waited.state(), QProcess::Running);
        lock.release();
        QVERIFY(waited.waitForFinished(30000));
        QCOMPARE(waited.exitCode(), 0);
        QVERIFY(contents(folder) == packageOf(kDraft));
    }

    // A failure of the system's own, an I/O error at the last rename (strace makes it), is told by
    // its number, and every earlier file is back, whichever way the file system keeps it.
    void anIoErrorIsToldAndUndone_data()
    {
        QTest::addColumn<QStringList>("inject");
        QTest::newRow("exchanged") << QStringList{"inject=renameat2:error=EIO:when=4"};
        QTest::newRow("linked") << QStringList{"inject=renameat2:error=EINVAL", "inject=renameat:error=EIO:when=4"};
        QTest::newRow("copied") << QStringList{"inject=renameat2:error=EINVAL", "inject=linkat:error=EPERM",
                                               "inject=renameat:error=EIO:when=4"};
    }
    void anIoErrorIsToldAndUndone()
    {
        QFETCH(QStringList, inject);
        Child traced;
        if (!slowRenames(traced.tracer))
            QSKIP("strace is not installed or may not trace here");
        traced.tracer = traced.tracer.mid(0, 5);
        for (const QString& fault : inject)
            traced.tracer << QStringLiteral("-e") << fault;
        QTemporaryDir dir;
        const QString quests = dir.filePath(QStringLiteral("quests"));
        const QString folder = quests + QStringLiteral("/ToadHunt");
        QVERIFY(QDir().mkpath(folder));
        for (const QString& name : kPackage)
            QVERIFY(writeFile(folder + '/' + name, "earlier " + name.toUtf8()));
        QVERIFY(QFile::setPermissions(folder + QStringLiteral("/Start.htm"), QFile::ReadOwner | QFile::WriteOwner));
        const QMap<QString, QByteArray> before = contents(folder);
        QProcess compile;
        startOrvane(compile, {kDraft, "--path", quests, "--decimal-separator", ",", "--replace"}, traced);
        QVERIFY(compile.waitForFinished(30000));
        const QByteArray err = compile.readAllStandardError();
        QVERIFY2(err.startsWith("I/O error 5.\n"), err.constData());
        QCOMPARE(compile.exitCode(), 1);
        QCOMPARE(contents(folder), before);
        QCOMPARE(QFile::permissions(folder + QStringLiteral("/Start.htm")),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    }

    // A package folder that is a link points elsewhere than the quest's own folder: refused,
    // and what it points at is left alone.
    void aPackageFolderThatIsALinkIsRefused()
    {
        QTemporaryDir dir;
        const QString quests = dir.filePath(QStringLiteral("quests"));
        const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(quests));
        QVERIFY(QDir().mkpath(elsewhere));
        QVERIFY(writeFile(elsewhere + QStringLiteral("/__init__.py"), "# another's\r\n"));
        QVERIFY(plantLink(elsewhere, quests + QStringLiteral("/ToadHunt")));
        QProcess compile;
        startOrvane(compile, {kDraft, "--path", quests, "--decimal-separator", ",", "--replace"});
        QVERIFY(compile.waitForFinished(30000));
        QCOMPARE(compile.exitCode(), 1);
        const QByteArray err = compile.readAllStandardError();
        QVERIFY2(err.startsWith("The quest's folder " + QFile::encodeName(quests) + "/ToadHunt is a symbolic link to " +
                                QFile::encodeName(elsewhere) + ": nothing was written.\n"),
                 err.constData());
        QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"__init__.py"});
    }

    // A quest folder the user may not write in says so, not "Invalid filename", which stays for
    // a quest folder that is missing.
    void aQuestFolderThatCannotBeWrittenInSaysSo()
    {
        if (::geteuid() != 0)
            QSKIP("needs root, to compile as another user");
        QTemporaryDir dir;
        QVERIFY(plantMode(dir.path(), 0755));
        const QString quests = dir.filePath(QStringLiteral("quests"));
        QVERIFY(QDir().mkpath(quests));
        QVERIFY(plantMode(quests, 0755));
        Child child;
        child.otherUser = true;
        child.program = dir.filePath(QStringLiteral("orvane"));
        const QString draft = dir.filePath(QStringLiteral("draft.json"));
        QVERIFY(QFile::copy(QStringLiteral(ORVANE_BINARY), child.program));
        QVERIFY(QFile::copy(kDraft, draft));
        QVERIFY(QFile::setPermissions(draft, QFile::permissions(draft) | QFile::ReadOther));
        QProcess compile;
        startOrvane(compile, {draft, "--path", quests, "--decimal-separator", ","}, child);
        QVERIFY(compile.waitForFinished(30000));
        QCOMPARE(compile.exitCode(), 1);
        const QByteArray err = compile.readAllStandardError();
        QVERIFY2(err.startsWith("File access denied.\n"), err.constData());
    }

    // Past the file size limit a write fails with "File too large" instead of the signal ending
    // the program half way, and the compile is undone: the folder it made is gone.
    void fileSizeLimitIsToldAndUndone()
    {
        QTemporaryDir dir;
        const QString quests = dir.filePath(QStringLiteral("quests"));
        QVERIFY(QDir().mkpath(quests));
        QProcess compile;
        Child child;
        child.fileSizeLimit = 1024; // the script is three times as large
        startOrvane(compile, {kDraft, "--path", quests, "--decimal-separator", ","}, child);
        QVERIFY(compile.waitForFinished(30000));
        QCOMPARE(compile.exitStatus(), QProcess::NormalExit);
        const QByteArray err = compile.readAllStandardError();
        QVERIFY2(err.startsWith("File too large.\n"), err.constData());
        QCOMPARE(compile.exitCode(), 1);
        QCOMPARE(compile.readAllStandardOutput(), QByteArray());
        QCOMPARE(QDir(quests).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

    // Earlier files may belong to another user, in a folder the compiling user may write in.
    // A compile that fails half way through its renames puts every one of them back, byte for
    // byte and with its owner; no link to them is needed, which the system would refuse.
    void anotherUsersEarlierFilesComeBack_data()
    {
        QTest::addColumn<bool>("sticky");
        // The compiling user's folder holds root's files; a folder at Start.htm fails the last
        // rename.
        QTest::newRow("root's files, a folder at Start.htm") << false;
        // A folder all may write in, with the sticky bit: Start.htm, root's, cannot be renamed
        // aside by the compiling user, whose own files were renamed already.
        QTest::newRow("sticky folder, Start.htm root's") << true;
    }
    void anotherUsersEarlierFilesComeBack()
    {
        QFETCH(bool, sticky);
        if (::geteuid() != 0)
            QSKIP("needs root, to compile as another user");
        QTemporaryDir dir;
        QVERIFY(plantMode(dir.path(), 0755));
        const QString quests = dir.filePath(QStringLiteral("quests"));
        const QString folder = quests + QStringLiteral("/ToadHunt");
        QVERIFY(QDir().mkpath(folder));
        for (const QString& name : kPackage) {
            const QString path = folder + '/' + name;
            if (name == QLatin1String("Start.htm") && !sticky) {
                QVERIFY(plantFolder(path));
                continue;
            }
            QVERIFY(writeFile(path, "earlier " + name.toUtf8()));
            if (sticky && name != QLatin1String("Start.htm"))
                QVERIFY(plantOwner(path, kOtherUser));
        }
        if (sticky)
            QVERIFY(plantMode(folder, 01777));
        else
            QVERIFY(plantOwner(folder, kOtherUser));
        const QMap<QString, QByteArray> before = contents(folder);
        QMap<QString, uid_t> owners;
        for (const QString& name : kPackage)
            owners.insert(name, QFileInfo(folder + '/' + name).ownerId());

        // The other user may not reach the build folder (a checkout in a private folder): the
        // program and the draft are copied where it can.
        Child child;
        child.otherUser = true;
        child.program = dir.filePath(QStringLiteral("orvane"));
        const QString draft = dir.filePath(QStringLiteral("draft.json"));
        QVERIFY(QFile::copy(QStringLiteral(ORVANE_BINARY), child.program));
        QVERIFY(QFile::copy(kDraft, draft));
        QVERIFY(QFile::setPermissions(draft, QFile::permissions(draft) | QFile::ReadOther));
        QProcess compile;
        startOrvane(compile, {draft, "--path", quests, "--decimal-separator", ",", "--replace"}, child);
        QVERIFY(compile.waitForFinished(30000));
        const QByteArray err = compile.readAllStandardError();
        QVERIFY2(err.startsWith("File access denied.\n"), err.constData());
        QCOMPARE(compile.exitCode(), 1);
        QCOMPARE(contents(folder), before);
        for (const QString& name : kPackage)
            QCOMPARE(QFileInfo(folder + '/' + name).ownerId(), owners.value(name));
    }
};

QTEST_GUILESS_MAIN(TestQuestFolder)
#include "tst_questfolder.moc"
