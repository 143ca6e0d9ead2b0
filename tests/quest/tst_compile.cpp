/*
 * Drives the quest compile command against real files in temporary folders and checks what the
 * user sees and what is left on disk. A quest, read from the ToadHunt fixture or filled in by
 * hand, goes through CompileQuest inside Messages::guarded, which turns an error into a box and
 * reports whether the command finished. A RecordingSink created before the call collects the boxes
 * and answers No to a question, so a test can check their text, caption and kind. The folder is
 * then compared with the fixture's expected package or with a snapshot taken just before the
 * command ran. Two tables need no files: they check the number conversion and the error box's full
 * stop directly.
 */
#include "base/errors.h"
#include "base/messages.h"
#include "foldersnapshot.h"
#include "plantedfiles.h"
#include "quest/draft.h"
#include "quest/numbers.h"
#include "quest/package/compile.h"
#include "quest/package/packagereader.h"
#include "quest/script/scriptwriter.h"
#include "recordingsink.h"
#include "testfiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Parses the draft anew on every call, so a test may change its copy without affecting another.
// The comma is the decimal separator, which is why the tests can use a rate of 35.5, with a point,
// as one that does not convert.
TQuestDefinition toadHunt()
{
    return parseDraft(readFile(QStringLiteral(ORVANE_FIXTURES "/toadhunt/draft.json")), QLatin1Char(','));
}

// Names in one folder, without subfolders' content. Hidden entries are not listed, so a test that
// looks for temporary files, whose names begin with a dot, has to ask for QDir::Hidden itself.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
}

// Runs the command as the window's button does: errors end it in the general error box.
void compile(const TQuestDefinition& quest, QString& path)
{
    // The path goes in by reference because the command may change it: a final separator is added
    // to the caller's string. The result of guarded is dropped, so callers of this helper learn
    // the outcome from their sink.
    Messages::guarded([&] { CompileQuest(quest, path, QLatin1Char(',')); });
}

// Caption of the command's own refusals. Errors that arrive through the general error box carry
// the program title instead, so the caption tells the two routes apart.
const QString kCompilationError = QStringLiteral("Quest compilation error");

// The script's bytes straight from the writer, without a compile, for comparison with a file that
// a compile left on disk.
QByteArray QuestScriptFor(const TQuestDefinition& quest)
{
    return questScriptText(quest, QLatin1Char(','));
}

// Ends in a slash so that a file name can be appended directly.
const QString kExpected = QStringLiteral(ORVANE_FIXTURES "/toadhunt/expected/");
// The order in which the command writes the package.
const QStringList kWriteOrder{"__init__.py", "Started.htm", "Completed.htm", "Start.htm"};

} // namespace

// Qt Test finds the private slots through the meta-object. For a slot with a partner named with
// _data, it runs the partner first to fill the table and then the slot once per row; column names
// and types must match the QFETCH lines exactly. Tests that write files make their own
// QTemporaryDir, so no row depends on what an earlier one left.
class TestCompile : public QObject {
    Q_OBJECT

private slots:
    // The accepted form is leading blanks, at most one sign, then decimal digits, or hex digits
    // after $, x, X, 0x or 0X, with nothing behind them. The result must fit a signed 32-bit
    // integer. In the refused rows the value is only a filler, since the test does not reach its
    // comparison.
    void idConversion_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("value");
        QTest::newRow("decimal") << "650" << true << 650;
        QTest::newRow("leading blanks") << "  12" << true << 12;
        QTest::newRow("plus") << "+7" << true << 7;
        QTest::newRow("minus") << "-5" << true << -5;
        // 1 * 16 + 15 = 31; the three hex spellings without a sign differ only in their prefix.
        QTest::newRow("dollar hex") << "$1F" << true << 31;
        QTest::newRow("x hex") << "x1f" << true << 31;
        QTest::newRow("X hex") << "Xff" << true << 255;
        QTest::newRow("0x hex") << "0x10" << true << 16;
        QTest::newRow("0X hex, signed") << "-0X10" << true << -16;
        // Differs from the Python of the generated script, where a leading zero means octal; the
        // question table further down relies on that difference with 0650.
        QTest::newRow("leading zero stays decimal") << "010" << true << 10;
        QTest::newRow("max") << "2147483647" << true << 2147483647;
        // The minus is applied to 2147483648, which is too large for an int, so LL makes the
        // literal a long long. The cast then brings the value back to the column's declared type,
        // which the table requires.
        QTest::newRow("min") << "-2147483648" << true << int(-2147483648LL);
        QTest::newRow("hex max") << "$7FFFFFFF" << true << 2147483647;
        QTest::newRow("past max") << "2147483648" << false << 0;
        QTest::newRow("past min") << "-2147483649" << false << 0;
        // 0x80000000 is 2147483648, one past the maximum. It must be refused, not wrapped round to
        // -2147483648.
        QTest::newRow("hex past max") << "$80000000" << false << 0;
        QTest::newRow("trailing blank") << "12 " << false << 0;
        QTest::newRow("letters") << "abc" << false << 0;
        QTest::newRow("prefix only") << "0x" << false << 0;
        QTest::newRow("dollar only") << "$" << false << 0;
        QTest::newRow("sign only") << "-" << false << 0;
        QTest::newRow("two signs") << "+-1" << false << 0;
        QTest::newRow("blank after sign") << "- 1" << false << 0;
        QTest::newRow("hex digit in decimal") << "1A" << false << 0;
        QTest::newRow("empty") << "" << false << 0;
    }
    // A row passes by one of two routes: StrToInt returns and the value matches, or it throws
    // EConvertError and the text matches. The check on ok in each route catches a row that took
    // the wrong one.
    void idConversion()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, value);
        try {
            const int result = StrToInt(text);
            QVERIFY2(ok, "accepted");
            QCOMPARE(result, value);
        } catch (const EConvertError& e) {
            QVERIFY2(!ok, qPrintable(e.text()));
            // The text quotes the input unchanged, blanks included, and has no full stop yet. The
            // error box adds that, as the expected texts in the refusals table show.
            QCOMPARE(e.text(), QStringLiteral("'%1' is not a valid integer value").arg(text));
        }
    }

    // Refusals that must come before anything is created.
    void refusals_data()
    {
        // Apart from the first row, each row breaks one rule, so the box names that rule alone.
        // The caption column separates the command's own refusals from conversion errors, which
        // come through the general error box with the program title and a full stop.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("withPath");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("caption");
        const QString title = Messages::programTitle();
        // Both fields are empty, yet one box about the name is expected: the name is checked
        // before the ID and the first refusal ends the command.
        QTest::newRow("name and ID empty") << ""
                                           << "" << true << "Quest name not specified" << kCompilationError;
        // An empty ID must be caught before the conversion; otherwise the box would say that '' is
        // not a valid integer value.
        QTest::newRow("ID empty") << "Q"
                                  << "" << true << "Quest ID incorrect" << kCompilationError;
        // 0 and -5 both convert, so these rows test the range rule: an ID has to be above zero.
        QTest::newRow("ID 0") << "Q"
                              << "0" << true << "Quest ID incorrect" << kCompilationError;
        QTest::newRow("ID -5") << "Q"
                               << "-5" << true << "Quest ID incorrect" << kCompilationError;
        QTest::newRow("ID abc") << "Q"
                                << "abc" << true << "'abc' is not a valid integer value." << title;
        QTest::newRow("ID with trailing blank") << "Q"
                                                << "12 " << true << "'12 ' is not a valid integer value." << title;
        QTest::newRow("name with a slash") << "a/b"
                                           << "1" << true << "Quest name incorrect" << kCompilationError;
        QTest::newRow("name with a backslash") << "a\\b"
                                               << "1" << true << "Quest name incorrect" << kCompilationError;
        QTest::newRow("name with a quote") << "a\"b"
                                           << "1" << true << "Quest name incorrect" << kCompilationError;
        QTest::newRow("name with a line feed") << "a\nb"
                                               << "1" << true << "Quest name incorrect" << kCompilationError;
        // The name becomes a folder name below the quest path. There \"..\" would mean the quest
        // path's parent and \".\" the quest path itself, so neither can name a quest.
        QTest::newRow("name dot dot") << ".."
                                      << "1" << true << "Quest name incorrect" << kCompilationError;
        QTest::newRow("name dot") << "."
                                  << "1" << true << "Quest name incorrect" << kCompilationError;
        QTest::newRow("path empty") << "Q"
                                    << "1" << false << "Quest path not specified" << kCompilationError;
    }
    // One box and an empty folder are expected in every row: a refusal ends the command before the
    // quest folder is made.
    void refusals()
    {
        QFETCH(QString, name);
        QFETCH(QString, id);
        QFETCH(bool, withPath);
        QFETCH(QString, text);
        QFETCH(QString, caption);
        QTemporaryDir dir;
        TQuestDefinition quest;
        quest.Name = name;
        quest.Id = id;
        QString path = withPath ? dir.path() : QString();
        RecordingSink sink;
        compile(quest, path);
        QCOMPARE(sink.shown.size(), 1);
        QCOMPARE(sink.shown[0].text, text);
        QCOMPARE(sink.shown[0].caption, caption);
        QVERIFY(entries(dir.path()).isEmpty());
    }

    // Checks the whole result of a plain compile: the normalised path, the single closing box, the
    // set of files and their bytes, line ends included.
    void writesThePackageByteForByte()
    {
        QTemporaryDir dir;
        QString path = dir.path(); // no final separator: the held path gets one
        RecordingSink sink;
        compile(toadHunt(), path);
        QCOMPARE(path, dir.path() + QLatin1Char('/'));
        QCOMPARE(sink.shown.size(), 1);
        QCOMPARE(sink.shown[0].text, QStringLiteral("Quest generation complete"));
        QCOMPARE(sink.shown[0].caption, QStringLiteral("Quest compilation"));
        QCOMPARE(sink.shown[0].kind, Messages::Kind::Info);
        const QString folder = dir.filePath(QStringLiteral("ToadHunt"));
        const QString expected = QStringLiteral(ORVANE_FIXTURES "/toadhunt/expected/");
        // Comparing the names first catches an extra file, which the loop over the expected folder
        // would not notice.
        QCOMPARE(entries(folder), entries(expected));
        for (const QString& file : entries(expected))
            QVERIFY2(readFile(folder + QLatin1Char('/') + file) == readFile(expected + file), qPrintable(file));
    }

    // Starts from a folder that holds an old page but no script, so the first compile has nothing
    // to ask about. The second finds this quest's own script and must not ask either, which the
    // two completion texts prove.
    void secondCompileRewritesAndLeavesOtherFiles()
    {
        QTemporaryDir dir;
        QString path = dir.path() + QLatin1Char('/');
        const QString folder = dir.filePath(QStringLiteral("ToadHunt/"));
        QDir().mkpath(folder);
        QFile stale(folder + QStringLiteral("Start.htm"));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        // If the rewrite left any of these 5000 bytes in place, the comparison with the expected
        // page would fail.
        stale.write(QByteArray(5000, 'x'));
        // Closing writes out Qt's buffer, so the bytes are on disk before the compile starts; the
        // QFile object itself lives until the test ends.
        stale.close();
        QFile other(folder + QStringLiteral("notes.txt"));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("keep");
        other.close();

        RecordingSink sink;
        compile(toadHunt(), path);
        compile(toadHunt(), path);
        QCOMPARE(sink.texts(), QStringList({"Quest generation complete", "Quest generation complete"}));
        QCOMPARE(readFile(folder + QStringLiteral("Start.htm")),
                 readFile(QStringLiteral(ORVANE_FIXTURES "/toadhunt/expected/Start.htm")));
        QCOMPARE(readFile(folder + QStringLiteral("notes.txt")), QByteArray("keep"));
        QCOMPARE(path, dir.path() + QLatin1Char('/'));
    }

    // Blanks become underscores in the folder name only; the page and the script keep the quest's
    // name as typed.
    void nameWithBlanks()
    {
        QTemporaryDir dir;
        QString path = dir.path();
        TQuestDefinition quest;
        quest.Name = QStringLiteral("Toad Hunt");
        quest.Id = QStringLiteral("$1F");
        RecordingSink sink;
        compile(quest, path);
        QCOMPARE(sink.texts(), QStringList{"Quest generation complete"});
        QCOMPARE(readFile(dir.filePath(QStringLiteral("Toad_Hunt/Start.htm"))),
                 QByteArray("<HTML><BODY>Do you agree to start this Quest<br><a action=\"bypass -h Quest Toad Hunt "
                            "agree\">Yes!</a></BODY></HTML>\r\n"));
        // The ID also stands in the script as typed, $1F, not as its converted value 31.
        QVERIFY(readFile(dir.filePath(QStringLiteral("Toad_Hunt/__init__.py")))
                    .contains("QUEST     = Quest($1F,\"Toad Hunt\", \"Toad Hunt\")\r\n"));

        // A name made of blanks does not count as empty. Each blank gives one underscore, so two
        // blanks give the folder \"__\". The path is the same variable as before and already has
        // its final separator.
        quest.Name = QStringLiteral("  ");
        compile(quest, path);
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("__/__init__.py"))).isFile());
    }

    // Stops: the general error box, and the quest path as it was before.
    void stops_data()
    {
        // The last column lists what may exist below the temporary folder afterwards, as sorted
        // relative paths. For the missing quest path it is empty, so the command must not create
        // that path itself.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("quest path missing") << "missing"
                                            << "Invalid filename." << QStringList{};
        QTest::newRow("quest path is a file") << "file"
                                              << "Invalid filename." << QStringList{"quests"};
        QTest::newRow("bad drop rate") << "badrate"
                                       << "'35.5' is not a valid floating point value." << QStringList{};
        // Completed.htm comes third in the write order, so the script and Started.htm come before
        // the obstacle. Neither may remain; the quest folder does, because it was there before the
        // compile.
        QTest::newRow("a page is a folder")
            << "pagefolder"
            << "File access denied." << QStringList{"ToadHunt", "ToadHunt/Completed.htm"};
    }
    // Each setup puts one obstacle in the way of an otherwise valid quest, so the one box expected
    // must come from that obstacle.
    void stops()
    {
        QFETCH(QString, setup);
        QFETCH(QString, error);
        QFETCH(QStringList, left);
        QTemporaryDir dir;
        QString path = dir.path() + QLatin1Char('/');
        TQuestDefinition quest = toadHunt();
        if (setup == QLatin1String("missing")) {
            path += QStringLiteral("nowhere");
        } else if (setup == QLatin1String("file")) {
            QFile file(dir.filePath(QStringLiteral("quests")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            path += QStringLiteral("quests");
        } else if (setup == QLatin1String("badrate")) {
            // A point where the decimal separator is a comma, so the rate does not convert.
            quest.Drops[2].DropRate = QStringLiteral("35.5");
        } else if (setup == QLatin1String("pagefolder")) {
            QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("ToadHunt/Completed.htm"))));
        }
        RecordingSink sink;
        compile(quest, path);
        QCOMPARE(sink.shown.size(), 1);
        QCOMPARE(sink.shown[0].kind, Messages::Kind::Error);
        QCOMPARE(sink.shown[0].text, error);
        QCOMPARE(sink.shown[0].caption, Messages::programTitle());

        QStringList found;
        QDirIterator it(dir.path(), QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            found.append(QDir(dir.path()).relativeFilePath(it.next()));
        // QDirIterator promises no order, so the paths are sorted to match the table.
        found.sort();
        QCOMPARE(found, left);
    }

    // What killed compiles leave beside a whole package, hidden temporary files and earlier files
    // set aside (an earlier version appended "x" to these), is removed by the next compile into
    // the folder; anything else there stays, however close its name.
    void leftoversOfKilledCompilesAreRemoved()
    {
        QTemporaryDir dir;
        QString path = dir.path();
        const QString folder = dir.filePath(QStringLiteral("ToadHunt/"));
        {
            // This sink ends with its block, so the box of the preparing compile is not counted
            // with those of the compile under test.
            RecordingSink first;
            compile(toadHunt(), path);
        }
        // A leftover's name is a dot, a package file's name, a dot and six letters or digits,
        // optionally followed by .old and further x characters. For example, .Start.htm.a1B2c3 is
        // a temporary file and .Completed.htm.Qw3rty.oldxx an earlier file set aside.
        const QStringList leftovers{".Start.htm.a1B2c3", ".__init__.py.Zz9Yy8.old", ".Started.htm.000000",
                                    ".Completed.htm.Qw3rty.oldxx", ".__init__.py.Kp2Lm4"};
        // Near misses of that pattern: a three-letter ending, text after the six characters, no
        // leading dot, a file that is not part of the package, five characters instead of six, and
        // a hyphen among the six. The last is a plain user file.
        const QStringList foreign{".Start.htm.swp",   ".Start.htm.a1B2c3.bak", "Start.htm.a1B2c3", ".Other.htm.a1B2c3",
                                  ".Start.htm.a1B2c", ".Start.htm.a1-2c3",     "notes.txt"};
        for (const QString& name : leftovers + foreign)
            QVERIFY(writeFile(folder + name, QByteArray(100000, 'x')));
        // The name fits the pattern completely, so only the check for a folder can keep it.
        QVERIFY(plantFolder(folder + QStringLiteral(".Start.htm.Dir123"))); // a folder is never ours

        RecordingSink sink;
        compile(toadHunt(), path);
        QCOMPARE(sink.texts(), QStringList{"Quest generation complete"});
        // What must remain is the foreign files, the planted folder and the package; a leftover
        // still there would make the lists differ.
        QStringList expected =
            foreign + QStringList{".Start.htm.Dir123"} + entries(QStringLiteral(ORVANE_FIXTURES "/toadhunt/expected"));
        expected.sort();
        // Hidden is needed here because the leftovers begin with a dot. Both lists are then sorted
        // by QStringList, so QDir's own order does not matter.
        QStringList found = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        found.sort();
        QCOMPARE(found, expected);
        for (const QString& name : foreign)
            QCOMPARE(QFileInfo(folder + name).size(), 100000);
    }

    // A compile killed between setting an earlier file aside and putting its new one in place
    // left that name empty. The next compile puts the earlier file back before it looks at the
    // folder: a script of another quest is then asked about, not deleted as a leftover.
    void earlierFileSetAsideIsPutBack()
    {
        QTemporaryDir dir;
        QString path = dir.path();
        const QString folder = dir.filePath(QStringLiteral("ToadHunt/"));
        TQuestDefinition other = toadHunt();
        // Only the ID differs. The name, and with it the folder, is the same, so the next compile
        // meets a script of quest 651 where it wants to write quest 650.
        other.Id = QStringLiteral("651");
        {
            RecordingSink first;
            compile(other, path);
        }
        const QByteArray script = readFile(folder + QStringLiteral("__init__.py"));
        // Rebuilds by hand the state after the kill: the real script under its .old name, the new
        // one half written under the temporary name, and no __init__.py.
        QVERIFY(
            QFile::rename(folder + QStringLiteral("__init__.py"), folder + QStringLiteral(".__init__.py.Ab12Cd.old")));
        QVERIFY(writeFile(folder + QStringLiteral(".__init__.py.Ab12Cd"), "the new script, half written"));

        RecordingSink sink;
        compile(toadHunt(), path);
        // The question proves the order of steps: had the old script not been put back first, the
        // folder would hold no script to ask about.
        QCOMPARE(sink.shown.size(), 1);
        QCOMPARE(sink.shown[0].kind, Messages::Kind::Question);
        // cleanPath takes off the final slash, because the question names the folder without one.
        QCOMPARE(sink.shown[0].text, QStringLiteral("The folder %1 holds quest 651 \"ToadHunt\". Replace it with quest "
                                                    "650 \"ToadHunt\"?")
                                         .arg(QDir::cleanPath(folder)));
        QCOMPARE(readFile(folder + QStringLiteral("__init__.py")), script);
        // The sink answered No, yet the half-written temporary file is gone: tidying up happens
        // before the question and does not depend on its answer.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
                 entries(QStringLiteral(ORVANE_FIXTURES "/toadhunt/expected")));
    }

    // The quest's folder holds a script that is not recognisably this quest, as the script's
    // Python reads its quest line: the compile asks, naming what is there and what else the
    // folder holds; a script that is this quest, however its line is spelt, is replaced unasked.
    void asksUnlessTheScriptIsThisQuest_data()
    {
        QTest::addColumn<QByteArray>("questLine"); // replaces the quest line; "" to keep it
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("held"); // what the question says the folder holds; "" for no question
        // The line as the compile writes it. Rows that use it leave the script's bytes unchanged,
        // so only their setup can cause a question.
        const QByteArray exact = "QUEST     = Quest(650,\"ToadHunt\", \"ToadHunt\")";
        QTest::newRow("this quest") << QByteArray() << ""
                                    << "";
        // 0x28A is 2 * 256 + 8 * 16 + 10 = 650, the same ID in another spelling.
        QTest::newRow("this quest, hex ID") << QByteArray("QUEST     = Quest(0x28A,\"ToadHunt\", \"ToadHunt\")") << ""
                                            << "";
        // The L suffix marks a long integer in Python 2 and does not change the value.
        QTest::newRow("this quest, 650L") << QByteArray("QUEST     = Quest(650L,\"ToadHunt\", \"ToadHunt\")") << ""
                                          << "";
        // The third argument differs as well; ID and name alone decide whether the script is this
        // quest.
        QTest::newRow("this quest, spaced otherwise, single quotes, a comment")
            << QByteArray("QUEST = Quest( 650 ,\t'ToadHunt', 'Toads of the marsh' ) # edited") << ""
            << "";
        // Read as octal, 0650 is 6 * 64 + 5 * 8 = 424, so this is another quest although StrToInt
        // would take the same text as 650. The question shows the ID as it is written.
        QTest::newRow("octal 0650 is 424") << QByteArray("QUEST     = Quest(0650,\"ToadHunt\", \"ToadHunt\")") << ""
                                           << "quest 0650 \"ToadHunt\"";
        // StrToInt accepts the x prefix, but to Python x28A is a name and not a number, so the ID
        // cannot be matched.
        QTest::newRow("ID Python cannot read") << QByteArray("QUEST     = Quest(x28A,\"ToadHunt\", \"ToadHunt\")") << ""
                                               << "quest x28A \"ToadHunt\"";
        QTest::newRow("another quest, a blank after the line") << QByteArray("QUEST     = Quest(651,\"ToadHunt\", "
                                                                             "\"ToadHunt\") ")
                                                               << ""
                                                               << "quest 651 \"ToadHunt\"";
        // The name is compared as written, with its blank, not as the folder name made from it.
        QTest::newRow("another name") << QByteArray("QUEST     = Quest(650,\"Toad Hunt\", \"Toad Hunt\")") << ""
                                      << "quest 650 \"Toad Hunt\"";
        // A lone carriage return ends a line for Python, so QUEST2 begins a line of its own and
        // counts as a second quest. The first one matches, but replacing the script would lose the
        // other, hence the question.
        QTest::newRow("a second quest after a lone CR")
            << QByteArray(exact + "\rQUEST2 = Quest(651,\"Other\", \"Other\")\r# x") << ""
            << "quest 650 \"ToadHunt\", whose script makes 1 more quest";
        QTest::newRow("no quest line") << QByteArray("QUEST     = Quest(650,") << ""
                                       << "an __init__.py with no quest line Orvane can read";
        // The other entries are listed by name, with a slash after a folder, and the question says
        // that they stay.
        QTest::newRow("beside it a sys.py and a folder")
            << QByteArray("QUEST     = Quest(651,\"ToadHunt\", \"ToadHunt\")") << "others"
            << "quest 651 \"ToadHunt\", and beside it notes.txt, org/ and sys.py, which stay";
        // Other files alone are no reason to ask; they are only mentioned when the script itself
        // raises the question.
        QTest::newRow("this quest beside others") << exact << "others"
                                                  << "";
        // The limit is 16 * 1024 * 1024 = 16777216 bytes; the quest line is not looked for in a
        // larger script.
        QTest::newRow("unreadable") << exact << "unreadable"
                                    << "an __init__.py that cannot be read (File too large (over 16777216 bytes))";
        // The text stops before the link's target, because the temporary folder's path is known
        // only when the test runs; the test appends it.
        QTest::newRow("a link to another quest's script") << exact << "link"
                                                          << "an __init__.py that is a link to ";
    }
    // Compiles the package once, alters its script or surroundings, then compiles again. Either
    // the only box is the completion message and the script is the expected one, or the only box
    // is the question and the script keeps its bytes.
    void asksUnlessTheScriptIsThisQuest()
    {
        QFETCH(QByteArray, questLine);
        QFETCH(QString, setup);
        QFETCH(QString, held);
        QTemporaryDir dir;
        QString path = dir.path();
        const QString folder = dir.filePath(QStringLiteral("ToadHunt"));
        {
            RecordingSink first;
            compile(toadHunt(), path);
        }
        const QString script = folder + QStringLiteral("/__init__.py");
        QByteArray bytes = readFile(script);
        if (!questLine.isEmpty())
            bytes.replace("QUEST     = Quest(650,\"ToadHunt\", \"ToadHunt\")", questLine);
        QVERIFY(writeFile(script, bytes));
        if (setup == QLatin1String("others")) {
            QVERIFY(writeFile(folder + QStringLiteral("/sys.py"), "import os\r\n"));
            QVERIFY(writeFile(folder + QStringLiteral("/notes.txt"), "mine"));
            QVERIFY(QDir().mkpath(folder + QStringLiteral("/org/keldor")));
        } else if (setup == QLatin1String("unreadable")) {
            // Past what is read of a script: a sparse file, so that it costs no disk.
            QVERIFY(plantOverSize(script, MaxPackageFileBytes));
        } else if (setup == QLatin1String("link")) {
            // The moved file still holds quest 650, so it is the link alone that brings up the
            // question.
            const QString elsewhere = dir.filePath(QStringLiteral("BatHunt.py"));
            QVERIFY(QFile::rename(script, elsewhere));
            QVERIFY(plantLink(elsewhere, script));
            held += elsewhere;
        }
        // Read after the setup, so it holds what the second compile finds; for a link these are
        // the bytes of its target.
        const QByteArray before = readFile(script);

        RecordingSink sink;
        compile(toadHunt(), path);
        QCOMPARE(sink.shown.size(), 1);
        if (held.isEmpty()) {
            QCOMPARE(sink.texts(), QStringList{"Quest generation complete"});
            QCOMPARE(readFile(script), readFile(QStringLiteral(ORVANE_FIXTURES "/toadhunt/expected/__init__.py")));
            return;
        }
        QCOMPARE(sink.shown[0].kind, Messages::Kind::Question);
        // Both arguments go into one arg call, which fills the two places in a single pass, so a
        // percent sign in the folder or the held text is not taken for a place marker.
        QCOMPARE(sink.shown[0].text,
                 QStringLiteral("The folder %1 holds %2. Replace it with quest 650 \"ToadHunt\"?").arg(folder, held));
        QCOMPARE(readFile(script), before);
    }

    // The box adds a full stop only if the last character sorts after one. The full stop has code
    // 46: a blank (32) and a comma (44) come before it and get nothing, while a slash (47), digits
    // and letters come after it and do.
    void generalErrorFullStop_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Disk full"
                                << "Disk full.";
        QTest::newRow("digit") << "I/O error 21"
                               << "I/O error 21.";
        QTest::newRow("full stop") << "Done."
                                   << "Done.";
        QTest::newRow("blank sorts before") << "x "
                                            << "x ";
        QTest::newRow("comma sorts before") << "x,"
                                            << "x,";
        QTest::newRow("slash sorts after") << "a/"
                                           << "a/.";
    }
    void generalErrorFullStop()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        RecordingSink sink;
        Messages::error(text);
        QCOMPARE(sink.shown[0].text, shown);
    }

    // Files that fail under the command, as the user meets them: through the general error box,
    // with its full stop. Root ignores permission bits, so each failure comes from the kind of
    // file that is in the way (a folder, a file where a folder should be); each test also proves
    // what is left alone.
    void questPathIsAFile()
    {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath(QStringLiteral("quests")), "not a folder"));
        // Taken after the obstacle is in place, so the comparison at the end also covers the
        // obstacle's own content.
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
        // One row per position in the write order: with the script blocked, no file has been
        // renamed before it; with Start.htm blocked, three have and must be put back.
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
            // The file has to go first, because a folder cannot be made under a name that is
            // taken.
            QVERIFY(QFile::remove(folder + file));
            QVERIFY(QDir().mkpath(folder + file));
            // Gives the folder content, so the final snapshot shows whether the failed compile
            // touched it.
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
            // Exceeding the limit raises SIGXFSZ, which by default ends the process. With the
            // signal ignored, the write fails with an error instead, and that error is what the
            // box reports. So this has to come before the limit is lowered.
            const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
            struct rlimit small = old;
            // Only the soft limit is lowered. The hard limit stays as it was, so the process can
            // raise the soft one again without special rights.
            small.rlim_cur = 1000;
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
            finished = Messages::guarded([&] { CompileQuest(quest, path, QLatin1Char(',')); });
            ::setrlimit(RLIMIT_FSIZE, &old);
            // Limit and signal are restored before the checks below, because a failing check
            // returns from the test at once and the limit applies to the whole process, later
            // tests included.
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
        // Made by hand and holding nothing but the link. When the link stands for a page there is
        // no script in the folder, so nothing is asked.
        QVERIFY(QDir().mkpath(folder));
        const QString secret = dir.filePath(QStringLiteral("private.txt"));
        QVERIFY(writeFile(secret, "private"));
        // Owner-only access, so that a change of mode on the target would show as well as a change
        // of content.
        QVERIFY(QFile::setPermissions(secret, QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(plantLink(secret, folder + file));

        QString path = quests;
        RecordingSink sink;
        // A script that is a link is not this quest's: asked, and answered No, nothing changes.
        const bool script = file == QLatin1String("__init__.py");
        // Answering No is not an error: guarded returns true while CompileQuest returns false. The
        // inner QCOMPARE can only leave the lambda, so the checks after it run in either case.
        QCOMPARE(Messages::guarded([&] { QCOMPARE(CompileQuest(toadHunt(), path, QLatin1Char(',')), !script); }), true);
        QCOMPARE(sink.shown.size(), 1);
        QCOMPARE(sink.shown[0].kind, script ? Messages::Kind::Question : Messages::Kind::Info);
        if (script) {
            QVERIFY(QFileInfo(folder + file).isSymLink());
            QVERIFY2(sink.shown[0].text.contains(QStringLiteral("holds an __init__.py that is a link to ") + secret),
                     qPrintable(sink.shown[0].text));
            // With the last argument true the command goes ahead despite the link, so the checks
            // below hold for the script as for the pages.
            QVERIFY(Messages::guarded([&] { CompileQuest(toadHunt(), path, QLatin1Char(','), true); }));
        }
        QCOMPARE(readFile(secret), QByteArray("private"));
        // Qt reports the current user's rights beside the owner's. The test owns the file, so the
        // User flags appear although only the Owner flags were set.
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
        // Makes the two scripts differ, so that a file mixed from both would match neither.
        other.MinLevel = QStringLiteral("42");
        const QByteArray first = QuestScriptFor(toadHunt()), second = QuestScriptFor(other);
        constexpr int kChildren = 4, kRounds = 25;
        QList<pid_t> children;
        for (int c = 0; c < kChildren; ++c) {
            const pid_t pid = ::fork();
            QVERIFY(pid >= 0);
            // The child works on its own copy of the variables and reports through its exit code
            // alone. It must leave with _exit: returning would carry on with the remaining tests
            // in the child and delete the temporary folder while the others still use it.
            if (pid == 0) {
                RecordingSink quiet;
                QString path = quests;
                bool ok = true;
                // Children 0 and 2 compile the fixture quest, 1 and 3 the changed one, 100
                // compiles in all. The call stands left of &&, so a failed round does not skip the
                // later ones, yet ok stays false.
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
            // The exit code means something only if the child ended normally, so WIFEXITED is
            // tested first; a child killed by a signal fails here too.
            QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        const QMap<QString, QByteArray> left = snapshot(dir.path());
        // QMap keeps its keys sorted by character code, so Start.htm precedes Started.htm and the
        // underscore of __init__.py puts it after the capital letters.
        QCOMPARE(left.keys(), (QStringList{"ToadHunt", "ToadHunt/Completed.htm", "ToadHunt/Start.htm",
                                           "ToadHunt/Started.htm", "ToadHunt/__init__.py"}));
        const QByteArray script = left.value(QStringLiteral("ToadHunt/__init__.py"));
        // Which compile finishes last is left to chance, so either script is right as long as it
        // is whole.
        QVERIFY(script == first || script == second);
    }
};

// Starts a QCoreApplication without a GUI, so no display is needed. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCompile)
#include "tst_compile.moc"
