// Files that fail under the settings and the compile command, as the user meets them:
// through the general error box, with its full stop. Root ignores permission bits, so
// every failure here comes from the kind of file that is in the way (a folder, a file
// where a folder should be, a full device). Each test also proves what is left alone.

#include "compile.h"
#include "draft.h"
#include "errors.h"
#include "messages.h"
#include "recordingsink.h"
#include "scriptwriter.h"
#include "settings.h"
#include "testfiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

Q_DECLARE_METATYPE(TSettings)

namespace {

// Every entry below a folder with its content ("/" for a folder, "-> target" for a link),
// so a test can show that nothing else changed.
QMap<QString, QByteArray> snapshot(const QString& root)
{
    QMap<QString, QByteArray> all;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString name = QDir(root).relativeFilePath(info.filePath());
        if (info.isSymLink())
            all.insert(name, "-> " + QFile::encodeName(info.symLinkTarget()));
        else
            all.insert(name, info.isDir() ? QByteArray("/") : readFile(info.filePath()));
    }
    return all;
}

TSettings filled()
{
    return {QStringLiteral("h0"), QStringLiteral("d0"), QStringLiteral("a0"), QStringLiteral("p0"),
            QStringLiteral("q0")};
}

TQuestDefinition toadHunt()
{
    return parseDraft(readFile(QStringLiteral(ORVANE_FIXTURES "/toadhunt/draft.json")), QLatin1Char(','));
}

QByteArray QuestScriptFor(const TQuestDefinition& quest)
{
    return questScriptText(quest, QLatin1Char(','));
}

const QString kExpected = QStringLiteral(ORVANE_FIXTURES "/toadhunt/expected/");
// The order in which the command writes the package.
const QStringList kWriteOrder{"__init__.py", "Started.htm", "Completed.htm", "Start.htm"};

} // namespace

class TestRobust : public QObject {
    Q_OBJECT

private slots:
    void cleanupTestCase() { SetSettingsFilePath(QString()); }

    void settingsFileFails_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<bool>("saving");
        QTest::addColumn<QString>("box");
        QTest::newRow("load: the file is a folder") << "folder" << false << "File access denied.";
        QTest::newRow("save: the file is a folder") << "folder" << true << "File access denied.";
        QTest::newRow("load: its folder cannot be made") << "file above" << false << "Invalid filename.";
        QTest::newRow("save: its folder cannot be made") << "file above" << true << "Invalid filename.";
        QTest::newRow("save: out of space") << "full device" << true << "Disk full.";
    }
    void settingsFileFails()
    {
        QFETCH(QString, obstacle);
        QFETCH(bool, saving);
        QFETCH(QString, box);
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("config.ini"));
        if (obstacle == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
            QVERIFY(writeFile(path + QStringLiteral("/inside.txt"), "kept"));
        } else if (obstacle == QLatin1String("file above")) {
            QVERIFY(writeFile(dir.filePath(QStringLiteral("orvane")), "a file, not a folder"));
            path = dir.filePath(QStringLiteral("orvane/config.ini"));
        } else {
            path = QStringLiteral("/dev/full");
        }
        const QMap<QString, QByteArray> before = snapshot(dir.path());
        SetSettingsFilePath(path);

        RecordingSink sink;
        TSettings settings = filled();
        const bool finished = Messages::guarded([&] {
            if (saving)
                SaveSettings(settings);
            else
                LoadSettings(settings);
        });
        QVERIFY(!finished);
        QCOMPARE(sink.shown.size(), 1);
        QCOMPARE(sink.shown[0].kind, Messages::Kind::Error);
        QCOMPARE(sink.shown[0].text, box);
        QCOMPARE(sink.shown[0].caption, Messages::programTitle());
        QCOMPARE(settings, filled());
        QCOMPARE(snapshot(dir.path()), before);
    }

    void questPathIsAFile()
    {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath(QStringLiteral("quests")), "not a folder"));
        const QMap<QString, QByteArray> before = snapshot(dir.path());
        QString path = dir.filePath(QStringLiteral("quests"));
        RecordingSink sink;
        QVERIFY(!Messages::guarded([&] { CompileQuest(toadHunt(), path, QLatin1Char(',')); }));
        QCOMPARE(sink.texts(), QStringList{"Invalid filename."});
        QCOMPARE(snapshot(dir.path()), before);
    }

    // A second compile into a package folder where one of the four files cannot be written or
    // renamed into place: the earlier package and everything else in the folder stay exactly as
    // they were, and no temporary file is left behind. A folder in the place of a later file
    // fails its rename after the earlier files have been renamed: those are put back.
    void secondCompileMeetsAnObstacle_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<QString>("box");
        for (const QString& file : kWriteOrder)
            QTest::addRow("%s is a folder", qPrintable(file)) << file << "folder"
                                                              << "File access denied.";
        // The largest file the process may write is smaller than the script: its write fails
        // half way, as on a full disk.
        QTest::newRow("__init__.py cannot be written whole") << "__init__.py"
                                                             << "file size limit"
                                                             << "File too large.";
        QTest::newRow("a drop rate does not convert") << ""
                                                      << "bad rate"
                                                      << "'35.5' is not a valid floating point value.";
    }
    void secondCompileMeetsAnObstacle()
    {
        QFETCH(QString, file);
        QFETCH(QString, obstacle);
        QFETCH(QString, box);
        QTemporaryDir dir;
        QString path = dir.path() + QLatin1Char('/');
        const QString folder = dir.filePath(QStringLiteral("ToadHunt/"));
        {
            RecordingSink first;
            QVERIFY(Messages::guarded([&] { CompileQuest(toadHunt(), path, QLatin1Char(',')); }));
        }
        // Marks every file of the package, so a rewrite shows; the script keeps its quest line, so
        // that it is still this quest's and nothing is asked.
        for (const QString& name : kWriteOrder)
            QVERIFY(writeFile(folder + name,
                              (name == QLatin1String("__init__.py") ? readFile(kExpected + name) : QByteArray()) +
                                  "# before the second compile\r\n"));
        QVERIFY(writeFile(folder + QStringLiteral("notes.txt"), "the user's own file"));
        TQuestDefinition quest = toadHunt();
        if (obstacle == QLatin1String("folder")) {
            QVERIFY(QFile::remove(folder + file));
            QVERIFY(QDir().mkpath(folder + file));
            QVERIFY(writeFile(folder + file + QStringLiteral("/inside.txt"), "kept"));
        } else if (obstacle == QLatin1String("bad rate")) {
            quest.Drops[0].DropRate = QStringLiteral("35.5");
        }
        const QMap<QString, QByteArray> expected = snapshot(dir.path());

        RecordingSink sink;
        bool finished = false;
        if (obstacle == QLatin1String("file size limit")) {
            struct rlimit old;
            QCOMPARE(::getrlimit(RLIMIT_FSIZE, &old), 0);
            const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
            struct rlimit small = old;
            small.rlim_cur = 1000;
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
            finished = Messages::guarded([&] { CompileQuest(quest, path, QLatin1Char(',')); });
            ::setrlimit(RLIMIT_FSIZE, &old);
            std::signal(SIGXFSZ, oldSignal);
        } else {
            finished = Messages::guarded([&] { CompileQuest(quest, path, QLatin1Char(',')); });
        }
        QVERIFY(!finished);
        QCOMPARE(sink.shown.size(), 1);
        QCOMPARE(sink.shown[0].kind, Messages::Kind::Error);
        QCOMPARE(sink.shown[0].text, box);
        QCOMPARE(sink.shown[0].caption, Messages::programTitle());
        QCOMPARE(snapshot(dir.path()), expected);
    }

    // A first compile that fails leaves no quest folder behind.
    void failedFirstCompileLeavesNoFolder()
    {
        QTemporaryDir dir;
        QString path = dir.path() + QLatin1Char('/');
        TQuestDefinition quest = toadHunt();
        quest.Drops[2].DropRate = QStringLiteral("35.5");
        RecordingSink sink;
        QVERIFY(!Messages::guarded([&] { CompileQuest(quest, path, QLatin1Char(',')); }));
        QVERIFY(snapshot(dir.path()).isEmpty());
    }

    // A link in the package folder is replaced by the new file; the file it points to, outside
    // the folder, keeps its bytes and its mode.
    void linksAreReplacedNotFollowed_data()
    {
        QTest::addColumn<QString>("file");
        for (const QString& file : kWriteOrder)
            QTest::newRow(qPrintable(file)) << file;
    }
    void linksAreReplacedNotFollowed()
    {
        QFETCH(QString, file);
        QTemporaryDir dir;
        const QString quests = dir.filePath(QStringLiteral("quests/"));
        const QString folder = quests + QStringLiteral("ToadHunt/");
        QVERIFY(QDir().mkpath(folder));
        const QString secret = dir.filePath(QStringLiteral("private.txt"));
        QVERIFY(writeFile(secret, "private"));
        QVERIFY(QFile::setPermissions(secret, QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(QFile::link(secret, folder + file));

        QString path = quests;
        RecordingSink sink;
        // A script that is a link is not this quest's: asked, and answered No, nothing changes.
        const bool script = file == QLatin1String("__init__.py");
        QCOMPARE(Messages::guarded([&] { QCOMPARE(CompileQuest(toadHunt(), path, QLatin1Char(',')), !script); }), true);
        QCOMPARE(sink.shown.size(), 1);
        QCOMPARE(sink.shown[0].kind, script ? Messages::Kind::Question : Messages::Kind::Info);
        if (script) {
            QVERIFY(QFileInfo(folder + file).isSymLink());
            QVERIFY2(sink.shown[0].text.contains(QStringLiteral("holds an __init__.py that is a link to ") + secret),
                     qPrintable(sink.shown[0].text));
            QVERIFY(Messages::guarded([&] { CompileQuest(toadHunt(), path, QLatin1Char(','), true); }));
        }
        QCOMPARE(readFile(secret), QByteArray("private"));
        QCOMPARE(QFile::permissions(secret), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        QVERIFY(!QFileInfo(folder + file).isSymLink());
        for (const QString& name : kWriteOrder)
            QCOMPARE(readFile(folder + name), readFile(kExpected + name));
    }

    // Compiles of one quest running at the same moment each leave a whole package: every file
    // is one compile's, never a mix, and no temporary file is left.
    void concurrentCompilesLeaveWholePackages()
    {
        QTemporaryDir dir;
        const QString quests = dir.path() + QLatin1Char('/');
        TQuestDefinition other = toadHunt();
        other.MinLevel = QStringLiteral("42");
        const QByteArray first = QuestScriptFor(toadHunt()), second = QuestScriptFor(other);
        constexpr int kChildren = 4, kRounds = 25;
        QList<pid_t> children;
        for (int c = 0; c < kChildren; ++c) {
            const pid_t pid = ::fork();
            QVERIFY(pid >= 0);
            if (pid == 0) {
                RecordingSink quiet;
                QString path = quests;
                bool ok = true;
                for (int r = 0; r < kRounds; ++r)
                    ok = Messages::guarded([&] { CompileQuest(c % 2 ? other : toadHunt(), path, QLatin1Char(',')); }) &&
                         ok;
                ::_exit(ok ? 0 : 1);
            }
            children.append(pid);
        }
        for (pid_t pid : children) {
            int status = 0;
            QCOMPARE(::waitpid(pid, &status, 0), pid);
            QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        const QMap<QString, QByteArray> left = snapshot(dir.path());
        QCOMPARE(left.keys(), (QStringList{"ToadHunt", "ToadHunt/Completed.htm", "ToadHunt/Start.htm",
                                           "ToadHunt/Started.htm", "ToadHunt/__init__.py"}));
        const QByteArray script = left.value(QStringLiteral("ToadHunt/__init__.py"));
        QVERIFY(script == first || script == second);
    }
};

QTEST_GUILESS_MAIN(TestRobust)
#include "tst_robust.moc"
