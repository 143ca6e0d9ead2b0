// The command line end to end: the real program in a temporary quest folder.
#include "orvaneinfo.h"
#include "plantedfiles.h"
#include "processrunner.h"
#include "quest/check/questcheck.h"
#include "quest/draft.h"
#include "quest/script/scriptwriter.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <locale.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using Run = ProcessRun;

// environment changes the tests' own (a null value takes the variable away); inChild runs in the
// child before the program starts (a resource limit, for instance).
Run orvane(const QStringList& arguments, const QMap<QString, QString>& environment = {},
           const std::function<void()>& inChild = {})
{
    return runProgram(QStringLiteral(ORVANE_BINARY), arguments, programEnvironment(QString(), environment), 30000,
                      inChild);
}

const QString kDraft = QStringLiteral(ORVANE_FIXTURES "/toadhunt/draft.json");
// Holds no decimal number, so tests compare it unchanged under each separator. It is the last of
// the example's findings, which refusalToldOnce relies on when it looks at the end of stderr.
const QByteArray kExampleFinding = "will misbehave: Exchange row 1: Elder_Mira ( 30501 ) asks for nothing, so it gives "
                                   "Mira_Token ( 9002 ) on every talk\n";
// The rate is shown in the separator in use. Tests that run with a point replace "35,5" by "35.5"
// in a copy of this line; the 50 has no decimals and stays.
const QByteArray kExampleSecondRate = "will misbehave: Drop row 2: drop rate 50 never takes effect: Toad_Skin ( 9001 ) "
                                      "keeps the rate of Drop row 1 (35,5)\n";

// The example as drafts were before they named their decimal separator.
QByteArray exampleWithoutSeparator()
{
    QJsonObject draft = QJsonDocument::fromJson(readFile(kDraft)).object();
    draft.remove(QStringLiteral("decimalSeparator"));
    return QJsonDocument(draft).toJson();
}

// A draft of one quest item; the monster's name decides whether the script loads.
QByteArray smallDraft(const QByteArray& monster)
{
    // The monster is pasted into the JSON unescaped, so it must hold no quote or backslash. "Bat (
    // 20001 )" gives a draft without findings; "Quest ( 20001 )" becomes the variable QUEST and
    // gives kBadName. The rate 50 has no decimals, so runs on this draft need no
    // --decimal-separator.
    return "{\"name\": \"OrbHunt\", \"id\": \"700\", \"drops\": [{\"monster\": \"" + monster +
           "\", \"questItem\": \"Orb ( 8001 )\", \"dropRate\": \"50\"}], \"rewards\": [{\"questItem\": "
           "\"Orb ( 8001 )\", \"questItemCount\": \"5\", \"rewardItem\": \"Ring ( 8100 )\", "
           "\"rewardItemCount\": \"1\"}]}";
}

QString writeDraft(const QTemporaryDir& dir, const QByteArray& json)
{
    // The name is fixed, so a second draft written to the same folder replaces the first. The
    // QFile closes when the function returns, which puts the content on disk before the program is
    // started on it.
    const QString path = dir.filePath(QStringLiteral("draft.json"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(json);
    return path;
}

// The whole line smallDraft("Quest ( 20001 )") leads to, newline included. It is compared with
// check's stdout and with compile's stderr.
const QByteArray kBadName = "will not load: Drop row 1: variable name QUEST collides with the script's own QUEST\n";

// An empty quest folder inside a test's folder.
QString questFolder(const QTemporaryDir& dir)
{
    // A subfolder and not the test's folder itself, since drafts and settings files lie in the
    // latter. Tests can then show that nothing was written by asking whether this folder is still
    // empty.
    const QString quests = dir.filePath(QStringLiteral("quests"));
    QDir().mkpath(quests);
    return quests;
}

// The example draft (or another) with one value replaced; a path is "drops/0/monster" or "xp".
QByteArray exampleWith(const QString& path, const QString& value, const QByteArray& base = readFile(kDraft))
{
    QJsonObject draft = QJsonDocument::fromJson(base).object();
    const QStringList parts = path.split(QLatin1Char('/'));
    if (parts.size() == 1) {
        draft.insert(parts[0], value);
    } else {
        QJsonArray rows = draft.value(parts[0]).toArray();
        const int row = parts[1].toInt();
        if (parts.size() == 2) {
            rows[row] = value;
        } else {
            QJsonObject fields = rows[row].toObject();
            fields.insert(parts[2], value);
            rows[row] = fields;
        }
        draft.insert(parts[0], rows);
    }
    return QJsonDocument(draft).toJson();
}

} // namespace

class TestCli : public QObject {
    Q_OBJECT

private slots:
    // stderr is compared first because QCOMPARE leaves the test at the first mismatch: when the
    // compile fails, the report then shows the program's message and not just a wrong exit code.
    // The loop goes over the fixture's files only; that no further file was written is compared in
    // exampleCompilesUnderEveryLocale.
    void compilesTheExample()
    {
        QTemporaryDir dir;
        const Run run = orvane({"compile", kDraft, "--path", dir.path(), "--decimal-separator", ","});
        // The example's second rate for Toad_Skin never takes effect and its first exchange asks
        // for nothing: told, but the compile goes on.
        QCOMPARE(run.err, kExampleSecondRate + kExampleFinding);
        // The box's text, then the package's folder, which the box does not name.
        QCOMPARE(run.out, "Quest generation complete\n" + QFile::encodeName(dir.filePath("ToadHunt")) + '\n');
        QCOMPARE(run.exitCode, 0);
        const QString expected = QStringLiteral(ORVANE_FIXTURES "/toadhunt/expected/");
        for (const QString& file : QDir(expected).entryList(QDir::Files))
            QVERIFY2(readFile(dir.filePath("ToadHunt/" + file)) == readFile(expected + file), qPrintable(file));
    }

    void exampleCompilesUnderEveryLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QByteArray>("separator"); // the one in use
        QTest::newRow("C.UTF-8") << "C.UTF-8" << QStringList{} << QByteArray(".");
        QTest::newRow("de_DE.UTF-8") << "de_DE.UTF-8" << QStringList{} << QByteArray(",");
        QTest::newRow("fr_FR.UTF-8") << "fr_FR.UTF-8" << QStringList{} << QByteArray(",");
        // The option wins over the locale: the locale's separator is a comma, yet the finding must
        // show 35.5. The package still has to match, because the draft names the separator its
        // rates were typed with.
        QTest::newRow("de_DE.UTF-8, point asked for")
            << "de_DE.UTF-8" << QStringList{"--decimal-separator", "."} << QByteArray(".");
    }

    // The bundled example (the fixture's draft links to it) names the comma it was typed with,
    // so it compiles untold to the same package under any locale; the findings show its rates
    // in the separator in use, which shows the locale took effect.
    void exampleCompilesUnderEveryLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QStringList, extra);
        QFETCH(QByteArray, separator);
        // A locale that is not there would leave the program in "C" and prove nothing.
        const locale_t installed = ::newlocale(LC_ALL_MASK, qPrintable(locale), locale_t(nullptr));
        // newlocale returns null for a locale the system lacks. That fails the test instead of
        // skipping it, so a machine without the locale cannot pass unnoticed. QFAIL also returns
        // from the function, so freelocale is not reached with a null handle.
        if (!installed)
            QFAIL(qPrintable(locale + QStringLiteral(" is not installed: tools/setup generates it")));
        ::freelocale(installed);

        QTemporaryDir dir;
        const Run run = orvane(QStringList{"compile", kDraft, "--path", dir.path()} + extra, {{"LC_ALL", locale}});
        // replace() changes the array it is called on, hence the copy of the constant. With "."
        // the expected line ends in (35.5); with "," the replacement changes nothing.
        QCOMPARE(run.err, QByteArray(kExampleSecondRate).replace("35,5", "35" + separator + "5") + kExampleFinding);
        QCOMPARE(run.out, "Quest generation complete\n" + QFile::encodeName(dir.filePath("ToadHunt")) + '\n');
        QCOMPARE(run.exitCode, 0);
        const QDir expected(QStringLiteral(ORVANE_FIXTURES "/toadhunt/expected/"));
        const QDir written(dir.filePath(QStringLiteral("ToadHunt")));
        // entryList sorts by name by default, so the two lists line up, and a missing file shows
        // here as well as a surplus one. The loop below then compares the contents.
        QCOMPARE(written.entryList(QDir::Files), expected.entryList(QDir::Files));
        for (const QString& file : expected.entryList(QDir::Files))
            QVERIFY2(readFile(written.filePath(file)) == readFile(expected.filePath(file)), qPrintable(file));
    }

    void pathFromTheSettingsFile()
    {
        QTemporaryDir dir;
        const QString config = dir.filePath(QStringLiteral("config.ini"));
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The only key in the file is the path, written as the raw bytes of the file name and
        // ended with CRLF. The run below gives no --path, so the folder can only come from here.
        // The file is closed first, which flushes it for the program to read.
        file.write("path=" + QFile::encodeName(dir.path()) + "\r\n");
        file.close();
        const Run run = orvane({"compile", kDraft, "--config", config, "--decimal-separator", ","});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("ToadHunt/Start.htm"))));
    }

    // Placeholders: "example" is the fixture's draft, and a draft with "@" is a file of that name
    // in the test's folder. In the options and the expected text "@" becomes that folder's path
    // and a slash, so "@nowhere/ToadHunt" turns into <folder>/nowhere/ToadHunt.
    void failures_data()
    {
        QTest::addColumn<QString>("draft");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("stderrText");
        QTest::newRow("draft without a separator, the locale's is the point")
            << "@oldexample" << QStringList{} << 1 << "'35,5' is not a valid floating point value.\n";
        QTest::newRow("separator of two characters")
            << "example" << QStringList{"--decimal-separator", ",,"} << 2 << "--decimal-separator takes one character";
        QTest::newRow("separator a number is written with")
            << "example" << QStringList{"--decimal-separator", "e"} << 2 << "--decimal-separator takes one character";
        // "@none" names a settings file that is not created, and the test adds no --path when
        // --config is given, so no quest folder is known from either side.
        QTest::newRow("no settings file, no path")
            << "example" << QStringList{"--config", "@none"} << 1 << "Quest path not specified\n";
        QTest::newRow("draft missing") << "@missing" << QStringList{} << 2 << "File not found\n";
        QTest::newRow("draft not JSON") << "@notjson" << QStringList{} << 2 << "not valid JSON";
        QTest::newRow("wrong field type") << "@wrongtype" << QStringList{} << 2 << "field \"repeatable\"";
        QTest::newRow("refused name") << "@badname" << QStringList{} << 1 << "Quest name incorrect\n";
        // The box's text, then the folder it could not make there.
        QTest::newRow("quest folder missing")
            << "example" << QStringList{"--path", "@nowhere", "--decimal-separator", ","} << 1
            << "Invalid filename.\nQuest package folder tried: @nowhere/ToadHunt\n";
    }
    void failures()
    {
        QFETCH(QString, draft);
        QFETCH(QStringList, extra);
        QFETCH(int, exitCode);
        QFETCH(QString, stderrText);
        QTemporaryDir dir;
        const QString quests = questFolder(dir);
        const auto write = [&](const char* name, const QByteArray& content) {
            QFile file(dir.filePath(QLatin1String(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        };
        // These files are planted for each row, and the row picks its own by name. Nothing is
        // written for "@missing", so that path leads to no file. "badname" is valid JSON with
        // valid types: it passes the reading and is refused as a quest, hence exit 1 where the two
        // before it give 2.
        write("notjson", "{ name: ");
        write("wrongtype", "{\"name\": \"Q\", \"id\": \"1\", \"repeatable\": 1}");
        write("badname", "{\"name\": \"../Q\", \"id\": \"1\"}");
        write("oldexample", exampleWithoutSeparator());
        QString draftPath = draft == QLatin1String("example") ? kDraft : dir.filePath(draft.mid(1));
        QStringList arguments{"compile", draftPath};
        // Taken by value because replace() edits in place, while the list fetched from the row is
        // to stay as it is.
        for (QString argument : extra)
            arguments << argument.replace('@', dir.path() + '/');
        // The quest folder is only the default. Adding it to a row with its own --path or --config
        // would hide the very failure that row is about, such as "Quest path not specified".
        if (!extra.contains(QStringLiteral("--config")) && !extra.contains(QStringLiteral("--path")))
            arguments << "--path" << quests;
        stderrText.replace('@', dir.path() + '/');
        const Run run = orvane(arguments);
        QCOMPARE(run.exitCode, exitCode);
        // Looks for a part of stderr, since some rows give only a fragment of the message, such as
        // "not valid JSON". stdout, in contrast, must be wholly empty on a failure.
        QVERIFY2(run.err.contains(stderrText.toUtf8()), run.err.constData());
        QCOMPARE(run.out, QByteArray());
        // Covers the rows with exit 2 and, among those with exit 1, the two whose message starts
        // with "Quest": the path not specified and the name refused.
        if (exitCode == 2 || stderrText.startsWith(QLatin1String("Quest"))) {
            QVERIFY(QDir(quests).isEmpty());
        }
        // A draft that could not be read (exit 2) must be named by its path in the message. A row
        // with exit 1, such as "@badname", meets the condition through its second half.
        if (draft.startsWith('@'))
            QVERIFY2(run.err.contains(draftPath.toUtf8()) || exitCode != 2, run.err.constData());
        // Looking for the settings file that --config names must not bring it into being.
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("none"))));
    }

    // A draft or a settings file that is no regular file, or too large, is refused at once by
    // both commands, exit 2, and nothing is written: a FIFO would stall the read, /dev/zero fill
    // the memory.
    void draftsThatAreNoFile_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("settings"); // the settings file is the odd one, not the draft
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("error"); // after the file's path
        for (const char* command : {"compile", "check"}) {
            QTest::addRow("%s /dev/zero", command)
                << command << false << "/dev/zero" << QByteArray(": Not a regular file\n");
            QTest::addRow("%s FIFO", command) << command << false << "FIFO" << QByteArray(": Not a regular file\n");
            // The window's box says "File access denied" here.
            QTest::addRow("%s folder", command) << command << false << "folder" << QByteArray(" is a folder\n");
            QTest::addRow("%s settings /dev/zero", command)
                << command << true << "/dev/zero" << QByteArray(": Not a regular file\n");
            QTest::addRow("%s settings FIFO", command)
                << command << true << "FIFO" << QByteArray(": Not a regular file\n");
            QTest::addRow("%s settings folder", command)
                << command << true << "folder" << QByteArray(": File access denied\n");
            QTest::addRow("%s settings too large", command)
                << command << true << "large" << QByteArray(": File too large (over 65536 bytes)\n");
        }
    }
    void draftsThatAreNoFile()
    {
        QFETCH(QString, command);
        QFETCH(bool, settings);
        QFETCH(QString, kind);
        QFETCH(QByteArray, error);
        QTemporaryDir dir;
        const QString quests = questFolder(dir);
        QString odd = dir.filePath(settings ? QStringLiteral("config.ini") : QStringLiteral("draft.json"));
        if (kind == QLatin1String("/dev/zero"))
            odd = kind;
        else if (kind == QLatin1String("FIFO"))
            QVERIFY(plantFifo(odd));
        else if (kind == QLatin1String("folder"))
            QVERIFY(plantFolder(odd));
        else
            QVERIFY(writeFile(odd, "path=" + quests.toUtf8() + "\n" + QByteArray(65 * 1024, '#')));
        QStringList arguments{command, settings ? kDraft : odd};
        if (settings)
            arguments << "--config" << odd; // and the quest folder is its path setting
        else if (command == QLatin1String("compile"))
            arguments << "--path" << quests;
        const Run run = orvane(arguments);
        QCOMPARE(run.err, (settings ? "Settings file " : "") + QFile::encodeName(odd) + error);
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.out, QByteArray());
        QVERIFY(QDir(quests).isEmpty());
    }

    // A draft within the size limit whose quest needs more memory than the process may take is
    // told as too large, exit 2, and nothing is written, instead of the program aborting.
    void draftTooLargeForTheMemory_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("compile") << "compile";
        QTest::newRow("check") << "check";
    }
    void draftTooLargeForTheMemory()
    {
#ifdef ORVANE_SANITIZED
        QSKIP("the sanitizers take more address space than the limit leaves");
#endif
        QFETCH(QString, command);
        // 512 << 20 is 536870912 bytes, or 512 MiB, of address space. Soft and hard limit are the
        // same, so the program cannot raise the one to the other. orvane() runs this in the child,
        // and the test keeps its own memory for building the large draft.
        const auto limitMemory = [] {
            const rlimit limit{512 << 20, 512 << 20};
            ::setrlimit(RLIMIT_AS, &limit);
        };
        // The limit leaves room for an ordinary draft.
        const Run example = orvane({"check", kDraft, "--decimal-separator", ","}, {}, limitMemory);
        // Shows that the program starts and works under the limit. Without this, a limit too small
        // for any run could not be told from a draft that is too large.
        QCOMPARE(example.out, kExampleSecondRate + kExampleFinding);

        // 1.5 million starter NPCs: 40 MB, within the draft's size limit.
        QByteArray json = "{\"name\": \"Huge\", \"id\": \"1\", \"starterNpcs\": [\"Elder ( 30000 )\"";
        // Starts at 1 because the first NPC is already in the text without a leading comma. The
        // last one added is "Elder_1499999 ( 1529999 )", so no name or id occurs twice.
        for (int i = 1; i < 1500000; ++i)
            json += ", \"Elder_" + QByteArray::number(i) + " ( " + QByteArray::number(30000 + i) + " )\"";
        json += "]}";
        QTemporaryDir dir;
        const QString draft = writeDraft(dir, json);
        const QString quests = questFolder(dir);
        QStringList arguments{command, draft};
        if (command == QLatin1String("compile"))
            arguments << "--path" << quests;
        const Run run = orvane(arguments, {}, limitMemory);
        QCOMPARE(run.err, QFile::encodeName(draft) + ": too large for the memory available\n");
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.out, QByteArray());
        QVERIFY(QDir(quests).isEmpty());
    }

    // An empty draft stands for the fixture's example. Findings are the command's result and go to
    // stdout, with exit 1 even when they only say "will misbehave"; stderr is for a draft that
    // cannot be read, with exit 2.
    void check_data()
    {
        QTest::addColumn<QByteArray>("draft");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");
        QTest::newRow("clean") << smallDraft("Bat ( 20001 )") << QStringList{} << 0 << QByteArray() << QByteArray();
        QTest::newRow("will not load") << smallDraft("Quest ( 20001 )") << QStringList{} << 1 << kBadName
                                       << QByteArray();
        QTest::newRow("example") << QByteArray() << QStringList{"--decimal-separator", ","} << 1
                                 << kExampleSecondRate + kExampleFinding << QByteArray();
        // The draft says its rates are typed with a comma: read with a point, they mean the same.
        QTest::newRow("example, point separator")
            << QByteArray() << QStringList{"--decimal-separator", "."} << 1
            << QByteArray(kExampleSecondRate).replace("35,5", "35.5") + kExampleFinding << QByteArray();
        // Nothing says that the rates were typed with a comma, so a point is expected: 35,5 in row
        // 1 and 12,25 in row 3 do not read, while 50 in row 2 does. The finding for row 2 shows
        // row 1's rate as it was typed, and the findings follow the order of the rows.
        QTest::newRow("draft without a separator, point separator")
            << exampleWithoutSeparator() << QStringList{"--decimal-separator", "."} << 1
            << "will not load: Drop row 1: drop rate: '35,5' is not a valid floating point value (the compile stops "
               "here)\n"
               "will misbehave: Drop row 2: drop rate 50 never takes effect: Toad_Skin ( 9001 ) keeps the rate of "
               "Drop row 1 (35,5)\n"
               "will not load: Drop row 3: drop rate: '12,25' is not a valid floating point value (the compile stops "
               "here)\n" +
                   kExampleFinding
            << QByteArray();
        QTest::newRow("unreadable draft")
            << QByteArray("{ name: ") << QStringList{} << 2 << QByteArray() << QByteArray("not valid JSON");
    }
    void check()
    {
        QFETCH(QByteArray, draft);
        QFETCH(QStringList, extra);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        QTemporaryDir dir;
        const QString path = draft.isEmpty() ? kDraft : writeDraft(dir, draft);
        const Run run = orvane(QStringList{"check", path} + extra);
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(run.out, out);
        // An empty expectation has to be tested apart: contains() is true for an empty text, so
        // any error output would pass.
        QVERIFY2(err.isEmpty() ? run.err.isEmpty() : run.err.contains(err), run.err.constData());
    }

    // Findings never change what is written; --strict refuses before anything is.
    void compileWithFindings_data()
    {
        // The first two rows compile the same draft and expect the same line on stderr. Without
        // --strict the package is written and the exit code is 0; with it the exit code is 1 and
        // stdout stays empty. The last row shows that --strict lets a draft without findings
        // through.
        QTest::addColumn<bool>("strict");
        QTest::addColumn<QByteArray>("monster");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QByteArray>("err");
        QTest::newRow("will not load") << false << QByteArray("Quest ( 20001 )") << 0 << true << kBadName;
        QTest::newRow("will not load, strict") << true << QByteArray("Quest ( 20001 )") << 1 << false << kBadName;
        QTest::newRow("clean, strict") << true << QByteArray("Bat ( 20001 )") << 0 << true << QByteArray();
    }
    void compileWithFindings()
    {
        QFETCH(bool, strict);
        QFETCH(QByteArray, monster);
        QFETCH(int, exitCode);
        QFETCH(bool, written);
        QFETCH(QByteArray, err);
        QTemporaryDir dir;
        const QString quests = questFolder(dir);
        QStringList arguments{"compile", writeDraft(dir, smallDraft(monster)), "--path", quests};
        if (strict)
            arguments << "--strict";
        const Run run = orvane(arguments);
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(run.err, err);
        QCOMPARE(run.out,
                 written ? "Quest generation complete\n" + QFile::encodeName(quests) + "/OrbHunt\n" : QByteArray());
        QCOMPARE(QFileInfo::exists(quests + QStringLiteral("/OrbHunt/__init__.py")), written);
        // Goes further than the check for the script: a refused compile must not even leave an
        // empty OrbHunt folder.
        QCOMPARE(QDir(quests).isEmpty(), !written);
    }

    // One problem, one message: what the compile refused the quest for is not told again by the
    // check's finding about it; the findings that add something still follow.
    void refusalToldOnce_data()
    {
        QTest::addColumn<QStringList>("edits"); // "path=value", as exampleWith takes them
        QTest::addColumn<bool>("withPath");
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("notAgain");
        QTest::addColumn<QByteArray>("stillTold");
        QTest::newRow("quest ID") << QStringList{"id=9x1"} << true
                                  << QByteArray("'9x1' is not a valid integer value.\n") << QByteArray("Quest ID")
                                  << QByteArray();
        QTest::newRow("empty name") << QStringList{"name="} << true << QByteArray("Quest name not specified\n")
                                    << QByteArray("Quest name") << QByteArray();
        QTest::newRow("drop rate") << QStringList{"drops/2/dropRate=12.25"} << true
                                   << QByteArray("'12.25' is not a valid floating point value.\n")
                                   << QByteArray("Drop row 3") << QByteArray();
        // The compile stops at code in a number before it converts a single rate: the rate's
        // finding is told, the one the compile told is not.
        QTest::newRow("code before a rate")
            << QStringList{"drops/2/dropRate=abc", "exchanges/1/npc=Hermit"} << true
            << QByteArray("Exchange row 2: NPC 'Hermit' has no id: pick it with \"L\" or write it as 'Name ( id )'\n")
            << QByteArray("Exchange row 2") << QByteArray("will not load: Drop row 3: drop rate: 'abc' ");
        QTest::newRow("no quest folder before a rate")
            << QStringList{"drops/2/dropRate=abc"} << false << QByteArray("Quest path not specified\n") << QByteArray()
            << QByteArray("will not load: Drop row 3: drop rate: 'abc' ");
    }
    void refusalToldOnce()
    {
        QFETCH(QStringList, edits);
        QFETCH(bool, withPath);
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, notAgain);
        QFETCH(QByteArray, stillTold);
        QTemporaryDir dir;
        const QString quests = questFolder(dir);
        QByteArray draft = readFile(kDraft);
        for (const QString& edit : edits)
            draft = exampleWith(edit.section('=', 0, 0), edit.section('=', 1), draft);
        QStringList arguments{"compile", writeDraft(dir, draft), "--decimal-separator", ","};
        if (withPath)
            arguments << "--path" << quests;
        // No settings file, so no quest folder without --path.
        const Run run = orvane(arguments, {{"HOME", dir.path()}, {"XDG_CONFIG_HOME", dir.filePath("config")}});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.startsWith(message), run.err.constData());
        if (!notAgain.isEmpty())
            QVERIFY2(!run.err.mid(message.size()).contains(notAgain), run.err.constData());
        QVERIFY2(run.err.contains(stillTold), run.err.constData());
        QVERIFY2(run.err.endsWith(kExampleFinding), run.err.constData());
        QVERIFY(QDir(quests).isEmpty());
    }

    // A large draft: the script and the findings of the command line are those the library gives
    // in this process. Rows that meet (a second rate for a quest item, a name to clean) give
    // findings all through the draft, and it is far too large for Jython.
    void largeDraftAsInTheLibrary()
    {
        QJsonArray drops;
        for (int i = 0; i < 5000; ++i) {
            const int item = i % 4000;
            drops.append(
                QJsonObject{{"monster", QStringLiteral("Bog_Toad_%1 ( %2 )").arg(i % 300).arg(70000 + i % 300)},
                            {"questItem", QStringLiteral("Toad_Part_%1 ( %2 )").arg(item).arg(100000 + item)},
                            {"dropRate", i % 7 ? "35,5" : "12,25"}});
        }
        drops.append(
            QJsonObject{{"monster", "Old Pell's Stall ( 30506 )"}, {"questItem", "Ore ( 9 )"}, {"dropRate", "50"}});
        QJsonArray starters;
        for (int i = 0; i < 500; ++i)
            starters.append(QStringLiteral("Elder_%1 ( %2 )").arg(i % 450).arg(30000 + i));
        const QJsonObject draft{{"name", "LargeHunt"}, {"id", "651"}, {"drops", drops}, {"starterNpcs", starters}};
        QTemporaryDir dir;
        const QString path = writeDraft(dir, QJsonDocument(draft).toJson());
        QVERIFY(QFileInfo(path).size() > 400 * 1024);

        const TQuestDefinition quest = loadDraftFile(path, QLatin1Char(','));
        QByteArray findings;
        for (const QuestFinding& finding : questCheck(quest, QLatin1Char(',')))
            findings += questFindingLine(finding).toUtf8() + '\n';
        QVERIFY(findings.count('\n') > 100);

        const QString quests = questFolder(dir);
        const Run run = orvane({"compile", path, "--path", quests, "--decimal-separator", ","});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, "Quest generation complete\n" + QFile::encodeName(quests) + "/LargeHunt\n");
        QCOMPARE(run.err, findings);
        QCOMPARE(readFile(quests + QStringLiteral("/LargeHunt/__init__.py")), questScriptText(quest, QLatin1Char(',')));
        const Run checked = orvane({"check", path, "--decimal-separator", ","});
        QCOMPARE(checked.out, findings);
    }

    // An entry typed without its id is told as such, with the way to give it one that its
    // column offers, not as a cut piece of its name that is no number.
    void entryWithoutIdTold_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("message");
        const QByteArray L = "pick it with \"L\"";
        const struct {
            const char* field;
            const char* where;
            QByteArray pick;
        } columns[] = {
            {"drops/0/monster", "Drop row 1: monster ", L},
            {"drops/2/questItem", "Drop row 3: quest item ", L},
            {"rewards/0/questItem", "Reward row 1: quest item ", "choose it in the list of quest items"},
            {"rewards/0/rewardItem", "Reward row 1: reward item ", L},
            {"starterNpcs/0", "Starter NPC 1: ", "pick it with \"List\""},
            {"exchanges/1/npc", "Exchange row 2: NPC ", L},
            {"exchanges/1/itemNeeded", "Exchange row 2: needed item ", L},
            {"exchanges/0/itemReward", "Exchange row 1: reward item ", L},
        };
        for (const auto& c : columns) {
            for (const char* text : {"Giant Toad", "Giant Toad ( )"})
                QTest::addRow("%s, %s", c.field, text)
                    << c.field << text
                    << QByteArray(c.where) + '\'' + text + "' has no id: " + c.pick + " or write it as 'Name ( id )'\n";
        }
    }
    void entryWithoutIdTold()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QByteArray, message);
        QTemporaryDir dir;
        const QString quests = questFolder(dir);
        const Run run = orvane(
            {"compile", writeDraft(dir, exampleWith(field, text)), "--path", quests, "--decimal-separator", ","});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.startsWith(message), run.err.constData());
        QCOMPARE(run.err.count("has no id"), 1);
        QVERIFY(QDir(quests).isEmpty());
    }

    // Text that is not a whole number where the script takes code: the compile refuses it
    // before anything is written, and the check reports the same refusal.
    void hostileTextRefused_data()
    {
        QTest::addColumn<QString>("field");
        // True where the field holds a name with an id in parentheses. The text is then wrapped as
        // "Evil ( 1,2 )", so that it lands in the place of the id.
        QTest::addColumn<bool>("entry");
        QTest::addColumn<QString>("hostile");
        // How the refusal begins. Where this ends in "id ", an empty text makes the test drop
        // those three characters: "Drop row 1: monster id " becomes "Drop row 1: monster 'Evil (
        // )' has no id". "Starter NPC 1: " has no such ending and stays whole.
        QTest::addColumn<QString>("where");
        const struct {
            const char* field;
            bool entry;
            const char* where;
        } positions[] = {
            {"minLevel", false, "Player Level: "},
            {"xp", false, "XP amount: "},
            {"sp", false, "SP amount: "},
            {"drops/0/monster", true, "Drop row 1: monster id "},
            {"drops/2/questItem", true, "Drop row 3: quest item id "},
            {"rewards/0/questItem", true, "Reward row 1: quest item id "},
            {"rewards/1/questItemCount", false, "Reward row 2: quest item quantity "},
            {"rewards/0/rewardItem", true, "Reward row 1: reward item id "},
            {"rewards/1/rewardItemCount", false, "Reward row 2: reward quantity "},
            {"starterNpcs/0", true, "Starter NPC 1: "},
            {"exchanges/1/npc", true, "Exchange row 2: NPC id "},
            {"exchanges/1/itemNeeded", true, "Exchange row 2: needed item id "},
            {"exchanges/1/itemNeededCount", false, "Exchange row 2: needed quantity "},
            {"exchanges/0/itemReward", true, "Exchange row 1: reward item id "},
            {"exchanges/0/itemRewardCount", false, "Exchange row 1: reward quantity "},
        };
        // Expressions, statements over several lines, a plain call, two numbers with a comma, and
        // nothing at all: none is made of decimal digits alone, which is what the fields ask for.
        const char* const hostile[] = {
            "30501 if __import__('os').system('touch pwned') else 30501",
            "1)\nimport os\nos.system('touch pwned')\n#",
            "__import__('os').getpid()",
            "1,2",
            "",
        };
        // Fifteen positions by five texts give 75 rows. They are named by the number of the text,
        // as in "xp, text 3", because the texts hold quotes and line breaks.
        for (const auto& p : positions)
            for (int t = 0; t < int(std::size(hostile)); ++t)
                QTest::addRow("%s, text %d", p.field, t)
                    << p.field << p.entry << QString::fromUtf8(hostile[t]) << p.where;
    }
    void hostileTextRefused()
    {
        QFETCH(QString, field);
        QFETCH(bool, entry);
        QFETCH(QString, hostile);
        QFETCH(QString, where);
        QTemporaryDir dir;
        const QString quests = questFolder(dir);
        const QString draft = writeDraft(
            dir, exampleWith(field, entry ? QStringLiteral("Evil ( ") + hostile + QStringLiteral(" )") : hostile));
        // An entry whose parentheses hold nothing has no id at all.
        const QByteArray refusal =
            (entry && hostile.isEmpty()
                 ? (where.endsWith(QLatin1String("id ")) ? where.chopped(3) : where) +
                       QStringLiteral("'Evil (  )' has no id")
                 : where + QLatin1Char('\'') + hostile + QStringLiteral("' is not a whole number (decimal digits"))
                .toUtf8();

        const Run compiled = orvane({"compile", draft, "--path", quests, "--decimal-separator", ","});
        QCOMPARE(compiled.exitCode, 1);
        QCOMPARE(compiled.out, QByteArray());
        QVERIFY2(compiled.err.startsWith(refusal), compiled.err.constData());
        // Said once: the check's finding about it does not follow the compile's message.
        QCOMPARE(compiled.err.count(refusal), 1);
        QVERIFY(QDir(quests).isEmpty());

        // The check puts "will not load: " before the same sentence. It is searched for anywhere
        // in the output, since the example's own findings are printed as well.
        const Run checked = orvane({"check", draft, "--decimal-separator", ","});
        QCOMPARE(checked.exitCode, 1);
        QVERIFY2(checked.out.contains("will not load: " + refusal), checked.out.constData());
    }

    // A word that is no command and names no file is told as an unknown command, with no window:
    // no display here either.
    void unknownCommand_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("before a draft") << QStringList{"compil", "x.json"};
        QTest::newRow("alone") << QStringList{"frobnicate"};
        QTest::newRow("before an option") << QStringList{"lst", "--config", "none.ini"};
    }
    void unknownCommand()
    {
        QFETCH(QStringList, arguments);
        const Run run =
            orvane(arguments, {{"DISPLAY", QString()}, {"WAYLAND_DISPLAY", QString()}, {"QT_QPA_PLATFORM", QString()}});
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.err,
                 "orvane: unknown command '" + arguments.first().toUtf8() + "' (compile, check, import, list)\n");
        QCOMPARE(run.out, QByteArray());
    }

    // --help and --version answer before any window system is asked for: no display here.
    void helpAndVersion_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<bool>("whole"); // the whole output, or a part of it
        const QByteArray version = QByteArray("orvane " ORVANE_VERSION_TEXT "\n");
        QTest::newRow("--version") << QStringList{"--version"} << version << true;
        QTest::newRow("-v") << QStringList{"-v"} << version << true;
        // The test creates no draft.json: the option must be answered without the draft being
        // opened.
        QTest::newRow("after a draft") << QStringList{"draft.json", "--version"} << version << true;
        QTest::newRow("--help") << QStringList{"--help"} << QByteArray("orvane compile DRAFT.json") << false;
        QTest::newRow("-h") << QStringList{"-h"} << QByteArray("--config <FILE>") << false;
        QTest::newRow("--help-all") << QStringList{"--help-all"} << QByteArray("[DRAFT.json]") << false;
    }

    void helpAndVersion()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, expected);
        QFETCH(bool, whole);
        // A null QString makes orvane() remove the variable. QT_QPA_PLATFORM goes too, so that a
        // platform chosen in the calling shell, such as offscreen, cannot stand in for the missing
        // display.
        const Run run =
            orvane(arguments, {{"DISPLAY", QString()}, {"WAYLAND_DISPLAY", QString()}, {"QT_QPA_PLATFORM", QString()}});
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
        if (whole)
            QCOMPARE(run.out, expected);
        else
            QVERIFY2(run.out.contains(expected), run.out.constData());
    }
};

// The guiless main sets up a QCoreApplication, so the test itself needs no display either. The moc
// file is included below because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
