// The subcommands run in the test's own process on buffers: each byte on the stream it belongs
// to and the exit code, for many command lines without starting the program once each, and what
// only the process itself sees afterwards: the message sink and the settings file it leaves.
#include "cli/command.h"
#include "cli/commandline.h"
#include "recordingsink.h"
#include "settings/settings.h"
#include "testfiles.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Runs the subcommands inside the test process and compares both output streams and the exit code
// with the expected ones. The test data is written with placeholders, place() turns them into
// paths under the row's temporary folder, and runCommand() runs the arguments against two memory
// buffers and returns what they caught. Two further tests look at what a command leaves behind in
// the process: the installed message sink and the chosen settings file path. That path outlives a
// run, so cleanup() resets it after each row.
const QString kDraft = QStringLiteral(ORVANE_FIXTURES "/toadhunt/draft.json");
const QString kPackage = QStringLiteral(ORVANE_FIXTURES "/toadhunt/expected");
// The rate is printed with a decimal comma (35,5), so each row expecting this text also passes a
// comma as --decimal-separator. check puts the text on out, compile on err.
const QByteArray kFindings = "will misbehave: Drop row 2: drop rate 50 never takes effect: Toad_Skin ( 9001 ) keeps "
                             "the rate of Drop row 1 (35,5)\n"
                             "will misbehave: Exchange row 1: Elder_Mira ( 30501 ) asks for nothing, so it gives "
                             "Mira_Token ( 9002 ) on every talk\n";
const QByteArray kSeparatorRefused =
    "--decimal-separator takes one character other than a digit, a sign, e, E or a blank\n";

struct Ran {
    int exitCode;
    QByteArray out;
    QByteArray err;
};

// The first argument picks the subcommand, so the list must not be empty. run() gets the whole
// command line with the program's name in front: "list", "--config" becomes "orvane", "list",
// "--config".
Ran runCommand(const QStringList& arguments)
{
    QBuffer out;
    QBuffer err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    const int exitCode = subcommand(arguments.front(), out, err)->run(QStringList{"orvane"} + arguments);
    return {exitCode, out.data(), err.data()};
}

} // namespace

// QtTest calls a _data function once, before init() has run for its first row, so m_dir is still
// null there or holds a former test's folder. The data functions therefore write placeholders and
// must not call quests(), config() or place().
class TestCommands : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    QString quests() const { return m_dir->filePath(QStringLiteral("quests")); }
    // Only a path: init() does not create the file, and commands() writes it just for rows that
    // carry settings. The rows about a missing settings file rely on this.
    QString config() const { return m_dir->filePath(QStringLiteral("config.ini")); }

    // $QUESTS for the quest folder, $CONFIG for a settings file, $DIR for the test's folder.
    QString place(QString text) const
    {
        // text is the function's own copy, changed in place by each replace(), so the caller's
        // string stays as it was.
        return text.replace(QLatin1String("$QUESTS"), quests())
            .replace(QLatin1String("$CONFIG"), config())
            .replace(QLatin1String("$DIR"), m_dir->path());
    }

private slots:
    void init()
    {
        // Assigning the new folder destroys the former QTemporaryDir, which removes its files, so
        // no settings file or compiled quest carries over into the next row.
        m_dir = std::make_unique<QTemporaryDir>();
        // The quest folder exists but is empty, which the rows that list it or import it as a
        // package depend on.
        QVERIFY(QDir().mkpath(quests()));
    }

    // QtTest calls this after a failed row too, so a path into a folder about to be removed does
    // not reach the next row.
    void cleanup() { setSettingsFilePath(QString()); }

    void commands_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("settings"); // the settings file's content; null for none
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");

        const QStringList check{"check", kDraft, "--config", "$CONFIG", "--path", "$QUESTS"};
        const QStringList compile{"compile", kDraft, "--config", "$CONFIG", "--path", "$QUESTS"};
        // Default-constructed and thus null, not merely empty: commands() tells the two apart with
        // isNull().
        const QByteArray none;
        // Findings alone make check exit with 1, while compile reports the same findings and still
        // exits with 0.
        QTest::newRow("check: findings on out")
            << check + QStringList{"--decimal-separator", ","} << none << 1 << kFindings << QByteArray();
        QTest::newRow("check: the quest folder from the settings")
            << QStringList{"check", kDraft, "--config", "$CONFIG", "--decimal-separator", ","}
            << QByteArray("path=$QUESTS\r\n") << 1 << kFindings << QByteArray();
        QTest::newRow("check: a separator of two characters")
            << check + QStringList{"--decimal-separator", ",,"} << none << 2 << QByteArray() << kSeparatorRefused;
        QTest::newRow("check: a digit for separator")
            << check + QStringList{"--decimal-separator", "5"} << none << 2 << QByteArray() << kSeparatorRefused;
        QTest::newRow("check: a folder for draft") << QStringList{"check", "$QUESTS", "--decimal-separator", ","}
                                                   << none << 2 << QByteArray() << QByteArray("$QUESTS is a folder\n");
        QTest::newRow("check: a settings file that is a folder")
            << QStringList{"check", kDraft, "--config", "$DIR", "--decimal-separator", ","} << none << 2 << QByteArray()
            << QByteArray("Settings file $DIR: File access denied\n");
        QTest::newRow("compile: the box on out, the findings on err")
            << compile + QStringList{"--decimal-separator", ","} << none << 0
            << QByteArray("Quest generation complete\n$QUESTS/ToadHunt\n") << kFindings;
        // The limit is 24 * 60 * 60 = 86400 seconds, so 86401 is the first value refused.
        QTest::newRow("compile: --wait past a day")
            << compile + QStringList{"--wait", "86401"} << none << 2 << QByteArray()
            << QByteArray("--wait takes a number of seconds from 0 to 86400\n");
        QTest::newRow("list: an empty quest folder")
            << QStringList{"list", "$QUESTS"} << none << 0 << QByteArray() << QByteArray();
        // $CONFIG names a file that this row never writes, hence the reason in brackets. The same
        // arguments succeed below once the file sets path.
        QTest::newRow("list: no quest folder, no settings file")
            << QStringList{"list", "--config", "$CONFIG"} << none << 2 << QByteArray()
            << QByteArray("No quest folder: give one, or set path in the settings (no settings file)\n");
        QTest::newRow("list: the quest folder from the settings")
            << QStringList{"list", "--config", "$CONFIG"} << QByteArray("path=$QUESTS\r\n") << 0 << QByteArray()
            << QByteArray();
        // The notes lie beside the package folder, one level up from kPackage. That folder is
        // called "expected" while its quest is ToadHunt, so both import rows also expect the line
        // about the differing folder name.
        const QByteArray notes = readFile(kPackage + QStringLiteral("/../imported-notes.txt"));
        QTest::newRow("import: the draft on out, notes and names on err")
            << QStringList{"import", kPackage, "--config", "$CONFIG", "--decimal-separator", ","} << none << 0
            << readFile(kPackage + QStringLiteral("/../imported.json"))
            << notes + "The package's folder is expected: compiled again, the quest goes to the folder ToadHunt\n"
                       "Names from the game database: none of 16 entries (no settings file); 16 keep their "
                       "variables' names\n";
        // Here the settings file exists but holds only path, so the reason in brackets is the one
        // thing that changes from the row above.
        QTest::newRow("import: no game database in the settings")
            << QStringList{"import", kPackage, "--config", "$CONFIG", "--decimal-separator", ","}
            << QByteArray("path=$QUESTS\r\n") << 0 << readFile(kPackage + QStringLiteral("/../imported.json"))
            << notes + "The package's folder is expected: compiled again, the quest goes to the folder ToadHunt\n"
                       "Names from the game database: none of 16 entries (no game database in the settings); 16 "
                       "keep their variables' names\n";
        QTest::newRow("import: a folder that is no package")
            << QStringList{"import", "$QUESTS", "--config", "$CONFIG"} << none << 2 << QByteArray()
            << QByteArray("Not a quest package Orvane can open: no __init__.py\n");
        QTest::newRow("import: a separator of two characters")
            << QStringList{"import", kPackage, "--decimal-separator", ",,"} << none << 2 << QByteArray()
            << kSeparatorRefused;
    }

    void commands()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, settings);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        // A null value leaves the file absent; an empty but non-null one would create an empty
        // file, which is a different case.
        if (!settings.isNull())
            QVERIFY(writeFile(config(), place(QString::fromUtf8(settings)).toUtf8()));
        for (QString& argument : arguments)
            argument = place(argument);

        const Ran ran = runCommand(arguments);
        // QCOMPARE leaves the test at the first mismatch, so comparing err first makes an
        // unexpected refusal show its message instead of a bare exit code.
        QCOMPARE(ran.err, place(QString::fromUtf8(err)).toUtf8());
        QCOMPARE(ran.out, place(QString::fromUtf8(out)).toUtf8());
        QCOMPARE(ran.exitCode, exitCode);
    }

    // The compile tells its boxes on the streams alone, and puts back the sink it found, also
    // when the compile fails: a later message of the program goes where it went before.
    void compileLeavesTheSink_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("compiled") << QStringLiteral("$QUESTS") << 0;
        // init() creates only the quests folder, so this path does not exist and the compile
        // fails.
        QTest::newRow("no quest folder") << QStringLiteral("$QUESTS/missing") << 1;
    }

    void compileLeavesTheSink()
    {
        QFETCH(QString, path);
        QFETCH(int, exitCode);
        RecordingSink sink;
        const Ran ran = runCommand({"compile", kDraft, "--path", place(path), "--decimal-separator", ","});
        QCOMPARE(ran.exitCode, exitCode);
        // Both rows must have written something to err; otherwise the empty sink checked next
        // would prove nothing about where the messages went.
        QVERIFY(!ran.err.isEmpty());
        QCOMPARE(sink.shown.size(), 0);
        // setSink() returns the sink that was in force until the call. Getting &sink back shows
        // that the compile restored it, and setting the same one again changes nothing.
        QCOMPARE(Messages::setSink(&sink), &sink);
    }

    // --config chooses the settings file for the rest of the run, as the window's does.
    void configStaysChosen_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("check") << QStringList{"check", kDraft, "--config", "$CONFIG", "--decimal-separator", ","};
        QTest::newRow("compile") << QStringList{"compile", kDraft, "--config", "$CONFIG", "--path", "$QUESTS"};
        QTest::newRow("import") << QStringList{"import", kPackage, "--config", "$CONFIG"};
        QTest::newRow("list") << QStringList{"list", "--config", "$CONFIG"};
    }

    void configStaysChosen()
    {
        QFETCH(QStringList, arguments);
        for (QString& argument : arguments)
            argument = place(argument);
        // The result is dropped on purpose, since the choice must hold for failing runs too: the
        // list row has no settings file and no quest folder, which commands() expects to exit with
        // 2.
        runCommand(arguments);
        // This has to be read here, because cleanup() resets the path as soon as the row ends.
        QCOMPARE(settingsFilePath(), config());
    }
};

// The guiless main creates a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestCommands)
#include "tst_commands.moc"
