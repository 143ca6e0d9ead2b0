// What the command line tells of a quest against what lies around it: another package of the
// quest folder with the same quest ID, the package of another quest in the quest's own folder,
// and, with settings that reach the real game database, the ids it does not hold.

#include "processrunner.h"
#include "testdb.h"
#include "testfiles.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using Run = ProcessRun;

// The program with its settings and caches in the test's folder only.
Run orvane(const QStringList& arguments, const QString& home)
{
    // The built program runs as a process of its own, so the tests see just what a user sees: exit
    // code, stdout and stderr.
    return runProgram(QStringLiteral(ORVANE_BINARY), arguments, programEnvironment(home), 60000);
}

const QString kExample = QStringLiteral(ORVANE_FIXTURES "/toadhunt/draft.json");
// The findings the unchanged example has by itself. Tests compare whole outputs with them, so one
// finding more or less fails.
const QByteArray kExampleFindings =
    "will misbehave: Drop row 2: drop rate 50 never takes effect: Toad_Skin ( 9001 ) keeps the rate of Drop row 1 "
    "(35.5)\n"
    "will misbehave: Exchange row 1: Elder_Mira ( 30501 ) asks for nothing, so it gives Mira_Token ( 9002 ) on every "
    "talk\n";

} // namespace

// Runs the program on drafts and packages in a temporary folder and compares what it prints, its
// exit code and the files it leaves. The helpers take their paths from m_dir, which init() must
// have set. Most tests first compile an older package or write a settings file, then run the
// command under test against it.
class TestCheckAgainst : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    QString home() const { return m_dir->filePath(QStringLiteral("home")); }
    QString quests() const { return m_dir->filePath(QStringLiteral("quests")); }

    // The example with other values, written into the test's folder.
    QString example(const QJsonObject& changes, const QString& file)
    {
        // Only whole top-level values are replaced: a change inside "rewards" needs the array
        // rebuilt, as the database tests below do.
        QJsonObject draft = QJsonDocument::fromJson(readFile(kExample)).object();
        for (auto it = changes.begin(); it != changes.end(); ++it)
            draft.insert(it.key(), it.value());
        const QString path = m_dir->filePath(file);
        // QVERIFY returns without a value, which a function that returns a QString cannot do. A
        // failed write therefore only warns here, and the test goes on with the path.
        if (!writeFile(path, QJsonDocument(draft).toJson()))
            qWarning("cannot write %s", qPrintable(path));
        return path;
    }
    // Settings that reach the test server's game database, and no quest folder.
    static QByteArray testDatabaseSettings()
    {
        // An unset variable gives an empty value, so the tests that use these settings first skip
        // when the host is unset.
        return "hostname=" + qgetenv("ORVANE_TEST_DB_HOST") + ':' + qgetenv("ORVANE_TEST_DB_PORT") +
               "\r\ndbname=" + qgetenv("ORVANE_TEST_DB_NAME") + "\r\nadmin=" + qgetenv("ORVANE_TEST_DB_USER") +
               "\r\npass=" + qgetenv("ORVANE_TEST_DB_PASSWORD") + "\r\npath=\r\n";
    }
    // For the steps that prepare a test, where only success counts. Tests that look at the output
    // call orvane() themselves.
    bool compile(const QString& draft, const QStringList& extra = {})
    {
        return orvane(QStringList{"compile", draft, "--path", quests()} + extra, home()).exitCode == 0;
    }

private slots:
    void init()
    {
        // Qt Test calls init() before each test function and again for each data row, so no
        // package of one row is met by the next. Assigning a new folder also deletes the one
        // before.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir().mkpath(home()));
        QVERIFY(QDir().mkpath(quests()));
    }

    // Another package with the quest's ID: told by check --path and by the compile, which writes
    // anyway; its own folder is not another package.
    void anotherQuestWithTheId()
    {
        // Only the name changes: BatHunt keeps the example's ID 650 and gets a folder of its own
        // beside ToadHunt.
        QVERIFY(compile(example({{"name", "BatHunt"}}, "bat.json")));
        // Succeeds although the ID is taken by now: the clash is a finding, and findings do not
        // stop a compile on the command line.
        QVERIFY(compile(kExample));
        const QByteArray clash = "will misbehave: Quest ID 650 is also used by the quest in BatHunt; the game "
                                 "server loads only one of them\n";

        const Run checked = orvane({"check", kExample, "--path", quests()}, home());
        QCOMPARE(checked.exitCode, 1);
        // The clash is expected ahead of the example's own findings, and nothing besides them.
        QCOMPARE(checked.out, clash + kExampleFindings);

        const Run compiled = orvane({"compile", kExample, "--path", quests()}, home());
        QCOMPARE(compiled.exitCode, 0);
        // The compile tells its findings on stderr, where check uses stdout. Only the start is
        // compared, as more follows the clash.
        QVERIFY2(compiled.err.startsWith(clash), compiled.err.constData());

        // By now ToadHunt holds the very quest that is checked, compiled twice, and the output
        // must still name BatHunt alone. With ID 651 no package shares the ID, so only the
        // example's own findings remain, although the ToadHunt folder holds quest 650.
        const Run another = orvane({"check", kExample, "--path", quests()}, home());
        const Run elsewhere = orvane({"check", example({{"id", "651"}}, "other.json"), "--path", quests()}, home());
        QCOMPARE(another.out, checked.out);
        QCOMPARE(elsewhere.out, kExampleFindings);
    }

    // The quest's folder holds another quest: the compile asks, which the command line answers
    // with No, so it says why and writes nothing; --replace replaces it.
    void anotherQuestInTheFolder()
    {
        // The name stays ToadHunt, so quest 651 lands in the folder that quest 650 will want.
        QVERIFY(compile(example({{"id", "651"}}, "older.json")));
        const QString script = quests() + QStringLiteral("/ToadHunt/__init__.py");
        const QByteArray older = readFile(script);

        const Run refused = orvane({"compile", kExample, "--path", quests()}, home());
        QCOMPARE(refused.exitCode, 1);
        QCOMPARE(refused.out, QByteArray());
        // The path is expected in the file system's encoding, as the program prints it, not as a
        // QString would be written.
        QVERIFY2(refused.err.startsWith("The folder " + QFile::encodeName(quests()) +
                                        "/ToadHunt holds quest 651 \"ToadHunt\". Replace it with quest 650 "
                                        "\"ToadHunt\"?\n"),
                 refused.err.constData());
        // The bytes are compared, since the exit code alone would not show that the older package
        // was left untouched.
        QCOMPARE(readFile(script), older);

        QVERIFY(compile(kExample, {"--replace"}));
        QVERIFY(readFile(script) != older);
        // The same quest again replaces its own package without a word.
        const Run again = orvane({"compile", kExample, "--path", quests()}, home());
        QCOMPARE(again.exitCode, 0);
    }

    // A package the import cannot open still names its quest in its quest line: the compile asks
    // before it replaces another quest there, and the check meets its ID, both read alike.
    void anotherQuestInAFolderOrvaneCannotOpen_data()
    {
        // The ID of the package already in the folder. The quest compiled over it has ID 650 in
        // each row, so "asks" is true where the two differ as numbers.
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<bool>("asks");
        QTest::newRow("a comment after import sys") << "651"
                                                    << "comment" << true;
        QTest::newRow("no Start.htm") << "651"
                                      << "no start page" << true;
        QTest::newRow("Start.htm edited") << "651"
                                          << "start page" << true;
        QTest::newRow("line ends of another system") << "651"
                                                     << "LF" << true;
        // Being edited is no reason to ask: with the ID unchanged the compile replaces the package
        // silently.
        QTest::newRow("edited, the same quest") << "650"
                                                << "comment" << false;
        // 0x28A is 2 * 256 + 8 * 16 + 10 = 650, so the IDs must be compared as numbers. Compared
        // as text, this row would ask.
        QTest::newRow("edited, the same ID in hex") << "0x28A"
                                                    << "comment" << false;
    }
    void anotherQuestInAFolderOrvaneCannotOpen()
    {
        QFETCH(QString, id);
        QFETCH(QString, edit);
        QFETCH(bool, asks);
        QVERIFY(compile(example({{"id", id}}, "older.json")));
        const QString package = quests() + QStringLiteral("/ToadHunt/");
        QByteArray script = readFile(package + "__init__.py");
        // The first two edits change the script in memory, the other two change Start.htm on disk.
        // The script is written back in either case, so that the later comparison has the exact
        // bytes to look for.
        if (edit == "comment")
            script.replace("import sys\r\n", "import sys\r\n# checked by hand\r\n");
        else if (edit == "LF")
            script.replace("\r\n", "\n");
        else if (edit == "no start page")
            QVERIFY(QFile::remove(package + "Start.htm"));
        else
            QVERIFY(writeFile(package + "Start.htm", "<HTML><BODY>Ask Elder Mira</BODY></HTML>\r\n"));
        QVERIFY(writeFile(package + "__init__.py", script));
        const Run opened = orvane({"import", package}, home());
        // Shows that the edit took effect. A replace() that matched nothing would leave the
        // package readable, and the rest would prove nothing about packages the import refuses.
        QCOMPARE(opened.exitCode, 2);

        // Another quest of this ID and its own name: the package in ToadHunt is the other one.
        const Run checked =
            orvane({"check", example({{"id", id}, {"name", "BatHunt"}}, "bat.json"), "--path", quests()}, home());
        // The ID is expected as the draft spells it, so the hex row looks for "Quest ID 0x28A".
        QVERIFY2(
            checked.out.contains("will misbehave: Quest ID " + id.toUtf8() +
                                 " is also used by the quest in ToadHunt; the game server loads only one of them\n"),
            checked.out.constData());

        const Run compiled = orvane({"compile", kExample, "--path", quests()}, home());
        if (!asks) {
            QCOMPARE(compiled.exitCode, 0);
            // The edit must be gone: the script is again byte for byte the one expected of the
            // example.
            QCOMPARE(readFile(package + "__init__.py"), readFile(ORVANE_FIXTURES "/toadhunt/expected/__init__.py"));
            return;
        }
        QCOMPARE(compiled.exitCode, 1);
        QCOMPARE(compiled.out, QByteArray());
        QVERIFY2(compiled.err.startsWith("The folder " + QFile::encodeName(quests()) + "/ToadHunt holds quest " +
                                         id.toUtf8() + " \"ToadHunt\". Replace it with quest 650 \"ToadHunt\"?\n"),
                 compiled.err.constData());
        // Compared with the edited script, not with the expected one: a refusal must leave even a
        // broken package as it is.
        QCOMPARE(readFile(package + "__init__.py"), script);
        // A page that was removed must stay removed, so the refused compile has not repaired the
        // folder in part either.
        QCOMPARE(QFileInfo::exists(package + "Start.htm"), edit != "no start page");

        QVERIFY(compile(kExample, {"--replace"}));
        // Replacing restores the whole package, the removed or edited Start.htm included. The file
        // name is passed as the message, so a failure tells which one differs.
        for (const char* file : {"__init__.py", "Start.htm", "Started.htm", "Completed.htm"})
            QVERIFY2(readFile(package + file) == readFile(ORVANE_FIXTURES "/toadhunt/expected/" + QString(file)), file);
    }

    // With settings that reach the game database, ids it does not hold are told; without a
    // database nothing is said of them.
    void idsTheGameDatabaseDoesNotHold()
    {
        if (qEnvironmentVariableIsEmpty("ORVANE_TEST_DB_HOST"))
            QSKIP("No test database: start one with tools/test-db start and export what tools/test-db env prints");
        const QString draft = example({{"xp", "0"}}, "ids.json");
        QJsonObject json = QJsonDocument::fromJson(readFile(draft)).object();
        // The Qt JSON classes hand out copies. The changed reward has to go back into the array
        // and the array into the object, or the draft would be written unchanged.
        QJsonObject reward = json.value("rewards").toArray().at(0).toObject();
        reward.insert("rewardItem", "Phantom_Blade ( 99234 )");
        QJsonArray rewards = json.value("rewards").toArray();
        rewards[0] = reward;
        json.insert("rewards", rewards);
        QVERIFY(writeFile(draft, QJsonDocument(json).toJson()));

        const QString config = m_dir->filePath(QStringLiteral("config.ini"));
        QVERIFY(writeFile(config, testDatabaseSettings()));
        const QByteArray missing = "will misbehave: Reward row 1: reward item 99234 is not in the game database\n";
        const Run checked = orvane({"check", draft, "--config", config}, home());
        QCOMPARE(checked.exitCode, 1);
        QVERIFY2(checked.out.contains(missing), checked.out.constData());
        // Just one such finding: the draft's other ids are held by the test database, so a second
        // would be a false one.
        QCOMPARE(checked.out.count("is not in the game database"), 1);

        // The same draft without --config, so the silence comes from having no database and not
        // from the ids.
        const Run alone = orvane({"check", draft}, home());
        QVERIFY(!alone.out.contains("game database"));

        // Settings that name a server but cannot connect. This differs from having no database:
        // stderr says that the ids went unchecked, while stdout still has no finding about them.
        QVERIFY(writeFile(config, "hostname=127.0.0.1:1\r\ndbname=gamedb\r\nadmin=x\r\npass=y\r\n"));
        const Run unreachable = orvane({"check", draft, "--config", config}, home());
        QVERIFY(!unreachable.out.contains("game database"));
        QVERIFY2(
            unreachable.err.startsWith("The ids were not checked against the game database: Connection Failure : "),
            unreachable.err.constData());
    }

    // A statement the server refuses leaves the roles read by it unchecked: stderr says which and
    // why, and their ids are not called missing.
    void rolesThatCouldNotBeChecked_data()
    {
        QTest::addColumn<QString>("change"); // in the scratch copy, $db standing for it
        // The whole of stderr, with one line for each role that went unchecked. Weapons are read
        // for reward items only, so the first row has one line, while the etcitem table serves
        // four roles and gives four.
        QTest::addColumn<QByteArray>("told");
        QTest::newRow("a table refused")
            << "DROP TABLE $db.weapon"
            << QByteArray("Reward items were not checked against the game database: Table '$db.weapon' doesn't "
                          "exist\n");
        // The id is asked for by name: a table without that column is refused by the server.
        QTest::newRow("id column renamed")
            << "ALTER TABLE $db.etcitem RENAME COLUMN item_id TO its_id"
            << QByteArray("Quest items were not checked against the game database: Unknown column 'item_id' in "
                          "'WHERE'\n"
                          "Reward items were not checked against the game database: Unknown column 'item_id' in "
                          "'WHERE'\n"
                          "Exchange reward items were not checked against the game database: Unknown column "
                          "'item_id' in 'WHERE'\n"
                          "Needed items were not checked against the game database: Unknown column 'item_id' in "
                          "'WHERE'\n");
    }
    void rolesThatCouldNotBeChecked()
    {
        QFETCH(QString, change);
        QFETCH(QByteArray, told);
        const std::optional<testdb::Login> admin = testdb::adminLogin();
        // Has to stand before the next line, which dereferences the optional.
        TESTDB_REQUIRE(admin);
        // The change drops a table or renames a column, so it is made in a database of the test's
        // own and not in the one the other tests read.
        testdb::ScratchDatabase scratch(*admin);
        scratch.execIn(change);
        // If the change itself failed, the tables would still be whole and the comparison below
        // would fail for a misleading reason.
        QVERIFY2(scratch.error().isEmpty(), qPrintable(scratch.error()));
        const QString draft = example({{"xp", "0"}}, "unchecked.json");
        QJsonObject json = QJsonDocument::fromJson(readFile(draft)).object();
        QJsonArray rewards = json.value("rewards").toArray();
        QJsonObject reward = rewards.at(0).toObject();
        // An id the test database does not hold, as the test above shows. With the reward lookup
        // refused it must not be called missing, which makes the check on stdout below a real one.
        reward.insert("rewardItem", "Phantom_Blade ( 99234 )");
        rewards[0] = reward;
        json.insert("rewards", rewards);
        QVERIFY(writeFile(draft, QJsonDocument(json).toJson()));
        const QString config = m_dir->filePath(QStringLiteral("config.ini"));
        const testdb::Login login = scratch.login();
        // The last three values go in by one arg() call, so a "%1" inside the name, user or
        // password is not taken for a place to fill.
        QVERIFY(writeFile(config, QStringLiteral("hostname=%1:%2\r\ndbname=%3\r\nadmin=%4\r\npass=%5\r\npath=\r\n")
                                      .arg(login.host)
                                      .arg(login.port)
                                      .arg(login.database, login.user, login.password)
                                      .toUtf8()));
        const Run checked = orvane({"check", draft, "--config", config}, home());
        // replace() changes told in place and returns it, so the comparison sees the scratch
        // database's real name.
        QCOMPARE(checked.err, told.replace("$db", scratch.name().toUtf8()));
        QVERIFY2(!checked.out.contains("is not in the game database"), checked.out.constData());
        QCOMPARE(checked.exitCode, 1); // the example's own findings
    }

    // Each entry's id is looked up in the rows of the lookup whose window offers that entry, so
    // an id held elsewhere in the game database is missing all the same: an NPC as a monster, a
    // weapon as a quest item, an NPC that stands only at unset places. A quest item is looked up
    // in the whole etcitem table too, since the game server handles an item without durability
    // as well as the others.
    void eachEntryAgainstItsLookup_data()
    {
        QTest::addColumn<QString>("table"); // "" for a field of the quest
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("missing"); // the finding's text, or "" when the id is held
        // The entry equals the one the draft already has, so this row is the baseline: the draft
        // alone raises no finding, and what other rows report comes from their own entry.
        QTest::newRow("all held") << "drops"
                                  << "monster"
                                  << "Marsh_Toad ( 70001 )"
                                  << "";
        // The same id is the draft's starter NPC, where it counts as held. Only its use as a
        // monster makes it missing.
        QTest::newRow("monster") << "drops"
                                 << "monster"
                                 << "Stray ( 30501 )"
                                 << "Drop row 1: monster 30501";
        QTest::newRow("quest item of a drop") << "drops"
                                              << "questItem"
                                              << "Ghost_Scale ( 99301 )"
                                              << "Drop row 1: quest item 99301";
        QTest::newRow("quest item of no durability") << "drops"
                                                     << "questItem"
                                                     << "Old_Map ( 9003 )"
                                                     << "";
        // To be read with "reward item, a weapon" below: 9200 is missing as a quest item and held
        // as a reward item, so the role decides and not the id alone.
        QTest::newRow("a weapon as quest item") << "drops"
                                                << "questItem"
                                                << "Ferryman_s_Pole ( 9200 )"
                                                << "Drop row 1: quest item 9200";
        QTest::newRow("reward row's quest item") << "rewards"
                                                 << "questItem"
                                                 << "Ghost_Scale ( 99301 )"
                                                 << "Reward row 1: quest item 99301";
        QTest::newRow("reward row's reward item") << "rewards"
                                                  << "rewardItem"
                                                  << "Phantom_Blade ( 99234 )"
                                                  << "Reward row 1: reward item 99234";
        QTest::newRow("reward item of no durability") << "rewards"
                                                      << "rewardItem"
                                                      << "Old_Map ( 9003 )"
                                                      << "";
        QTest::newRow("reward item, a weapon") << "rewards"
                                               << "rewardItem"
                                               << "Ferryman_s_Pole ( 9200 )"
                                               << "";
        QTest::newRow("starter NPC") << "starterNpcs"
                                     << ""
                                     << "Lost_Ferryman ( 30599 )"
                                     << "Starter NPC 1: NPC 30599";
        // The reverse of the "monster" row: 70001 is held as a monster and missing as an NPC.
        QTest::newRow("a monster as starter NPC") << "starterNpcs"
                                                  << ""
                                                  << "Marsh_Toad ( 70001 )"
                                                  << "Starter NPC 1: NPC 70001";
        QTest::newRow("exchange NPC") << "exchanges"
                                      << "npc"
                                      << "Lost_Ferryman ( 30599 )"
                                      << "Exchange row 1: NPC 30599";
        QTest::newRow("needed item") << "exchanges"
                                     << "itemNeeded"
                                     << "Ghost_Scale ( 99301 )"
                                     << "Exchange row 1: needed item 99301";
        QTest::newRow("needed item of no durability") << "exchanges"
                                                      << "itemNeeded"
                                                      << "Silver_Coin ( 9101 )"
                                                      << "";
        // Exchange reward items are named "reward item" in the finding, like those of reward rows.
        // Only the row's kind before it tells them apart.
        QTest::newRow("exchange reward item") << "exchanges"
                                              << "itemReward"
                                              << "Ghost_Scale ( 99301 )"
                                              << "Exchange row 1: reward item 99301";
        QTest::newRow("exchange reward item of no durability") << "exchanges"
                                                               << "itemReward"
                                                               << "Old_Map ( 9003 )"
                                                               << "";
    }
    void eachEntryAgainstItsLookup()
    {
        if (qEnvironmentVariableIsEmpty("ORVANE_TEST_DB_HOST"))
            QSKIP("No test database: start one with tools/test-db start and export what tools/test-db env prints");
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(QString, entry);
        QFETCH(QString, missing);
        // One entry of each kind, every one of them offered by its window.
        QJsonObject drop{{"monster", "Marsh_Toad ( 70001 )"}, {"questItem", "Toad_Skin ( 9001 )"}, {"dropRate", "50"}};
        QJsonObject reward{{"questItem", "Toad_Skin ( 9001 )"},
                           {"questItemCount", "10"},
                           {"rewardItem", "Swamp_Boots ( 9100 )"},
                           {"rewardItemCount", "1"}};
        QJsonObject exchange{{"npc", "Hermit_Olek ( 30502 )"},
                             {"itemNeeded", "Mira_Token ( 9002 )"},
                             {"itemNeededCount", "1"},
                             {"itemReward", "Toad_Eye ( 9004 )"},
                             {"itemRewardCount", "1"}};
        QJsonArray starters{"Elder_Mira ( 30501 )"};
        // A reference, so that the insert below changes the object itself. For starterNpcs it ends
        // up at exchange, but that branch does not use it.
        QJsonObject& row = table == "drops" ? drop : table == "rewards" ? reward : exchange;
        if (table == "starterNpcs")
            starters[0] = entry;
        else
            row.insert(field, entry);
        // The arrays take copies of the rows, so the entry must be in place before this point. The
        // draft is built here and not from the example, which keeps each id in it known to the
        // test.
        const QJsonObject draft{{"decimalSeparator", ","},
                                {"name", "MarshWatch"},
                                {"id", "660"},
                                {"minLevel", "1"},
                                {"drops", QJsonArray{drop}},
                                {"rewards", QJsonArray{reward}},
                                {"starterNpcs", starters},
                                {"exchanges", QJsonArray{exchange}}};
        const QString file = m_dir->filePath(QStringLiteral("marsh.json"));
        QVERIFY(writeFile(file, QJsonDocument(draft).toJson()));
        const QString config = m_dir->filePath(QStringLiteral("config.ini"));
        QVERIFY(writeFile(config, testDatabaseSettings()));

        const Run checked = orvane({"check", file, "--config", config}, home());
        // An empty stderr shows that the database was reached and no lookup was refused. Otherwise
        // the rows that expect no finding would pass without any check having been made.
        QVERIFY2(checked.err.isEmpty(), checked.err.constData());
        QStringList told;
        for (const QByteArray& line : checked.out.split('\n')) {
            // Findings of other kinds do not matter here and are left out, as is the empty piece
            // after the last line end.
            if (line.contains("game database"))
                told.append(QString::fromUtf8(line));
        }
        // The whole list is compared, so an entry may raise its one finding and no other. For the
        // "monster" row that is "will misbehave: Drop row 1: monster 30501 is not in the game
        // database".
        QCOMPARE(told, missing.isEmpty() ? QStringList()
                                         : QStringList{"will misbehave: " + missing + " is not in the game database"});
    }
};

// Runs without a GUI application, so no display is needed. The moc include after it is required
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestCheckAgainst)
#include "tst_checkagainst.moc"
