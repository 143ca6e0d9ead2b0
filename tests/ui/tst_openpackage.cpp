// "Open quest package…" in the main window: a folder dialog in the quest folder, the quest shown
// as "Open draft…" shows a draft, one step to undo, what the script does not keep told in a box,
// and a package that cannot be read back changing nothing. With the test server, the entries
// carry the game database's names.

#include "gamedata/packageimport.h"
#include "guihelpers.h"
#include "quest/draft.h"
#include "quest/package/compile.h"
#include "quest/script/scriptwriter.h"
#include "settings/settings.h"
#include "testdb.h"
#include "testfiles.h"
#include "ui/filedialogs.h"
#include "ui/questgen.h"
#include "ui/questundo.h"
#include "windowsandbox.h"
#include "windowsfixture.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTest>

#include <memory>

namespace {

// The file dialog's seam: records what the dialog would have offered and answers in its place.
class DialogAnswers {
public:
    explicit DialogAnswers(const QString& answer)
    {
        m_previous = FileDialogs::setHandler([this, answer](const FileDialogs::Request& request) {
            asked.append(request);
            return answer;
        });
    }
    ~DialogAnswers() { FileDialogs::setHandler(m_previous); }
    QList<FileDialogs::Request> asked;

private:
    FileDialogs::Handler m_previous;
};

const QString kFixtures = QStringLiteral(ORVANE_FIXTURES "/toadhunt/");

QStringList choicesOf(const TForm1& f)
{
    QStringList choices;
    for (int i = 0; i < f.ComboBox4->count(); ++i)
        choices << f.ComboBox4->itemText(i);
    return choices;
}

} // namespace

class TestOpenPackage : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<WindowSandbox<>> m_sandbox;
    std::unique_ptr<WindowsFixture> m_windows;

    QString quests() const { return m_sandbox->filePath(QStringLiteral("quests")); }

    // The program's windows with settings whose quest folder holds the example's package.
    TForm1& showWindows(const std::optional<testdb::Login>& login = std::nullopt)
    {
        TSettings s;
        if (login) {
            s.hostname = login->host;
            s.dbname = login->database;
            s.admin = login->user;
            s.pass = login->password;
        }
        s.path = quests();
        SaveSettings(s);
        QString path = quests();
        if (!QDir().mkpath(path) ||
            !CompileQuest(loadDraftFile(kFixtures + "draft.json", QLatin1Char(',')), path, QLatin1Char(',')))
            qWarning("the example was not compiled");
        m_windows = std::make_unique<WindowsFixture>();
        TForm1& f = login ? m_windows->showMainConnected(login->port) : m_windows->showMain();
        f.setDecimalSeparator(QLatin1Char(','));
        m_sandbox->sink.shown.clear();
        return f;
    }

private slots:
    void init()
    {
        m_sandbox = std::make_unique<WindowSandbox<>>();
        QVERIFY(m_sandbox->isValid());
    }

    void cleanup()
    {
        m_windows.reset();
        m_sandbox.reset();
    }

    void opensFromTheQuestFolder()
    {
        TForm1& f = showWindows();
        QAction* open = f.findChild<QAction*>(QStringLiteral("openPackageAction"));
        QVERIFY(open);
        QCOMPARE(open->text(), QStringLiteral("Open quest package\u2026"));
        QCOMPARE(open->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+O")));
        QVERIFY(f.actions().contains(open));

        DialogAnswers dialog(quests() + QStringLiteral("/ToadHunt/"));
        open->trigger();
        QCOMPARE(dialog.asked.size(), 1);
        QCOMPARE(dialog.asked[0].mode, FileDialogs::Request::Mode::Folder);
        QCOMPARE(dialog.asked[0].path, quests());

        QCOMPARE(f.questDefinition(), parseDraft(readFile(kFixtures + "imported.json"), f.decimalSeparator()));
        QCOMPARE(choicesOf(f), QStringList({"TOAD_SKIN ( 9001 )", "TOAD_SKIN ( 9001 )", "TOAD_EYE ( 9004 )",
                                            "MIRA_TOKEN ( 9002 )", "OLD_MAP ( 9003 )"}));
        QCOMPARE(f.windowTitle(), QStringLiteral("ToadHunt[*] - Orvane - Powered by Tessaly"));
        // What the script does not keep, and where the names came from, in one box after the quest.
        QCOMPARE(m_sandbox->sink.shown.size(), 1);
        QCOMPARE(m_sandbox->sink.shown[0].kind, Messages::Kind::Info);
        QCOMPARE(m_sandbox->sink.shown[0].caption, QStringLiteral("Open quest package"));
        QCOMPARE(m_sandbox->sink.shown[0].text,
                 QString::fromUtf8(readFile(kFixtures + "imported-notes.txt")) +
                     QStringLiteral("Names from the game database: none of 16 entries (no connection to the game "
                                    "database); 16 keep their variables' names"));

        QAction* undo = f.findChild<QAction*>(QStringLiteral("undoAction"));
        QCOMPARE(undo->text(), QStringLiteral("Undo Open quest package ToadHunt"));
        undo->trigger();
        QCOMPARE(f.questDefinition(), TQuestDefinition());
        QCOMPARE(f.windowTitle(), QStringLiteral("Orvane - Powered by Tessaly[*]"));
        QVERIFY(choicesOf(f).isEmpty());
    }

    // A page changed by hand is read back: the quest opens with its words. One without Orvane's
    // HTML around its words is not: the box says so, and the quest opens with Orvane's.
    void handEditedPage_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("note");
        QTest::newRow("words changed") << QByteArray("<HTML><BODY>Well done,\r\n<b>hunter</b></BODY></HTML>\r\n")
                                       << "Well done,\n<b>hunter</b>" << QString();
        QTest::newRow("no Orvane's HTML")
            << QByteArray("<html><body>Well done, hunter</body></html>\r\n") << TQuestTexts().CompletedPage
            << "Completed.htm is not the page Orvane writes: compiled again, it is written anew with Orvane's text\n";
    }
    void handEditedPage()
    {
        QFETCH(QByteArray, page);
        QFETCH(QString, text);
        QFETCH(QString, note);
        TForm1& f = showWindows();
        const QString package = quests() + QStringLiteral("/ToadHunt");
        QVERIFY(writeFile(package + "/Completed.htm", page));
        QVERIFY(f.loadPackage(package));
        TQuestDefinition expected = parseDraft(readFile(kFixtures + "imported.json"), f.decimalSeparator());
        expected.Texts.CompletedPage = text;
        QCOMPARE(f.questDefinition(), expected);
        QCOMPARE(m_sandbox->sink.shown.size(), 1);
        QCOMPARE(m_sandbox->sink.shown[0].kind, Messages::Kind::Info);
        QCOMPARE(m_sandbox->sink.shown[0].caption, QStringLiteral("Open quest package"));
        QCOMPARE(m_sandbox->sink.shown[0].text,
                 QString::fromUtf8(readFile(kFixtures + "imported-notes.txt")) + note +
                     QStringLiteral("Names from the game database: none of 16 entries (no "
                                    "connection to the game database); 16 keep their "
                                    "variables' names"));
    }

    // A package that cannot be read back is told in the error box; the quest, its title and its
    // undo history stay as they were.
    void refusedPackageChangesNothing()
    {
        TForm1& f = showWindows();
        const QString package = quests() + QStringLiteral("/ToadHunt");
        QVERIFY(writeFile(package + "/__init__.py",
                          readFile(package + "/__init__.py").replace("STARTED.addKillId(MARSH_TOAD)\r\n", "")));
        type(f.LabeledEdit1, QStringLiteral("Mine"));
        f.Button3->setFocus();
        const TQuestDefinition before = f.questDefinition();
        const int steps = f.undoHistory().stack().count();

        QVERIFY(!f.loadPackage(package));
        QCOMPARE(m_sandbox->sink.shown.size(), 1);
        QCOMPARE(m_sandbox->sink.shown[0].kind, Messages::Kind::Error);
        QCOMPARE(m_sandbox->sink.shown[0].text,
                 QStringLiteral("Not a quest package Orvane can open: line 103: STARTED.addKillId(GIANT_TOAD)"));
        QCOMPARE(f.questDefinition(), before);
        QCOMPARE(f.undoHistory().stack().count(), steps);
        QCOMPARE(f.windowTitle(), QStringLiteral("Orvane - Powered by Tessaly[*]"));
    }

    // Connected to the game database, the entries carry the names its windows show where they
    // compile to the same script.
    void namesFromTheGameDatabase()
    {
        const std::optional<testdb::Login> login = testdb::readerLogin();
        TESTDB_REQUIRE(login);
        TForm1& f = showWindows(login);
        QVERIFY(f.loadPackage(quests() + QStringLiteral("/ToadHunt")));
        QCOMPARE(f.questDefinition(), parseDraft(readFile(kFixtures + "imported-gamedb.json"), f.decimalSeparator()));
        QCOMPARE(m_sandbox->sink.shown.size(), 1);
        // Every entry named: the box tells only what the script does not keep.
        QVERIFY2(!m_sandbox->sink.shown[0].text.contains(QStringLiteral("Names from the game database")),
                 qPrintable(m_sandbox->sink.shown[0].text));
    }

    // A name from the game database comes in only where the quest compiles to the same script:
    // also one that needs cleaning, and one whose cleaned form another entry holds already.
    void namesThatNeedCleaning_data()
    {
        QTest::addColumn<QStringList>("starters");
        QTest::addColumn<QStringList>("named");
        QTest::addColumn<QString>("told");
        QTest::newRow("apostrophe kept in an NPC's name")
            << QStringList{"Old Pell's Stall ( 30506 )"} << QStringList{"Old_Pell's_Stall ( 30506 )"}
            << "Names from the game database: 1 of 1 entries";
        // The cleaned name is held by another id, so the script has it with the id appended.
        QTest::newRow("cleaned name held by another")
            << QStringList{"OLD_PELL_S_STALL ( 30515 )", "Old Pell's Stall ( 30506 )"}
            << QStringList{"OLD_PELL_S_STALL ( 30515 )", "Old_Pell's_Stall ( 30506 )"}
            << "Names from the game database: 1 of 2 entries; 1 keeps its variable's name (1 whose name there would "
               "compile to another variable)";
        QTest::newRow("another name, another variable")
            << QStringList{"Elder ( 30501 )"} << QStringList{"ELDER ( 30501 )"}
            << "Names from the game database: 0 of 1 entries; 1 keeps its variable's name (1 whose name there would "
               "compile to another variable)";
        QTest::newRow("only spawned at unset places")
            << QStringList{"Lost Ferryman ( 30599 )"} << QStringList{"LOST_FERRYMAN ( 30599 )"}
            << "Names from the game database: 0 of 1 entries; 1 keeps its variable's name (1 id it does not hold)";
    }
    void namesThatNeedCleaning()
    {
        const std::optional<testdb::Login> login = testdb::readerLogin();
        TESTDB_REQUIRE(login);
        QFETCH(QStringList, starters);
        QFETCH(QStringList, named);
        QFETCH(QString, told);
        TQuestDefinition quest;
        quest.Name = QStringLiteral("Pell");
        quest.Id = QStringLiteral("700");
        quest.StarterNpcs = starters;
        ReadQuest read = readQuestScript(questScriptText(quest, QLatin1Char(',')), QLatin1Char(','));
        TmySQLClient connection;
        testdb::applyLogin(connection, *login);
        connection.Connect();
        const PackageNaming naming = nameFromGameDatabase(read, connection);
        QCOMPARE(read.quest.StarterNpcs, named);
        QCOMPARE(namingText(naming), told);
        QCOMPARE(questScriptText(read.quest, QLatin1Char(',')), read.script);
    }
};

QTEST_MAIN(TestOpenPackage)
#include "tst_openpackage.moc"
