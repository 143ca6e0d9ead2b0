// Real `orvane compile` processes writing into one quest folder: two at once, one under a file
// size limit, and one among earlier files that belong to another user.
#include "compile.h"
#include "draft.h"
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

#include <grp.h>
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
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    env.remove(QStringLiteral("ORVANE_CONFIG"));
    // LeakSanitizer cannot work under a tracer and would fail the traced program at its end.
    if (!child.tracer.isEmpty()) {
        const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   asan + (asan.isEmpty() ? "" : ":") + QStringLiteral("detect_leaks=0"));
    }
    process.setProcessEnvironment(env);
    process.setChildProcessModifier([child] {
        if (child.fileSizeLimit != RLIM_INFINITY) {
            const rlimit limit{child.fileSizeLimit, child.fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (child.otherUser && (::setgroups(0, nullptr) != 0 || ::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0))
            ::_exit(120);
    });
    QStringList command = child.tracer;
    command << child.program << QStringLiteral("compile") << arguments;
    process.start(command.takeFirst(), command);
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

QString writeDraftNamed(const QTemporaryDir& dir, const QString& name)
{
    QJsonObject draft = QJsonDocument::fromJson(readFile(kDraft)).object();
    draft.insert(QStringLiteral("name"), name);
    const QString path = dir.filePath(name + QStringLiteral(".json"));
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
    return contents(QuestFolder(path, quest.Name));
}

// A tracer that holds the child half a second before each rename, or false when there is none.
bool slowRenames(QStringList& command)
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        return false;
    command = QStringList{strace,
                          QStringLiteral("-f"),
                          QStringLiteral("-qq"),
                          QStringLiteral("-o"),
                          QStringLiteral("/dev/null"),
                          QStringLiteral("-e"),
                          QStringLiteral("trace=rename,renameat,renameat2"),
                          QStringLiteral("-e"),
                          QStringLiteral("inject=rename,renameat,renameat2:delay_enter=500000")};
    QProcess probe;
    probe.start(command.first(), command.mid(1) + QStringList{QStringLiteral("true")});
    return probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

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
        QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        const QString quests = dir.filePath(QStringLiteral("quests"));
        const QString folder = quests + QStringLiteral("/ToadHunt");
        QVERIFY(QDir().mkpath(folder));
        const QByteArray folderName = QFile::encodeName(folder);
        for (const QString& name : kPackage) {
            const QString path = folder + '/' + name;
            if (name == QLatin1String("Start.htm") && !sticky) {
                QVERIFY(QDir().mkdir(path));
                continue;
            }
            QVERIFY(writeFile(path, "earlier " + name.toUtf8()));
            if (sticky && name != QLatin1String("Start.htm"))
                QCOMPARE(::chown(QFile::encodeName(path).constData(), kOtherUser, kOtherUser), 0);
        }
        if (sticky)
            QCOMPARE(::chmod(folderName.constData(), 01777), 0);
        else
            QCOMPARE(::chown(folderName.constData(), kOtherUser, kOtherUser), 0);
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
