/*
 * Runs the lookups against a live MySQL database and checks what reaches their lists. A test
 * builds a Bench from a login, starts a lookup and then compares the filled lists, the journal's
 * order of events and the messages shown. Tests that only read use the reader login, while those
 * that alter tables do so in a ScratchDatabase made with the admin login. The tests of name
 * cleaning and of the lookup table need no connection.
 */
#include "lookuplists.h"
#include "testdb.h"

#include <QObject>
#include <QTest>

using namespace testdb;

namespace {

// The lookups' lists, wired into a Lookups over one connection.
struct Bench {
    // Only stores the login; the connection stays closed until a lookup starts. Both lambdas
    // capture this, so a Bench must stay where it was built: a copy's callbacks would still reach
    // the first one.
    Bench(const Login& login, const QString& databaseName = QStringLiteral("gamedb"))
        : sink(journal), dbName(databaseName), lists(journal), lookups(client, [this] { return dbName; })
    {
        applyLogin(client, login);
        // Connect failures are collected apart from the messages in sink, so a test can tell the
        // two apart.
        client.OnConnectError = [this](QObject*, const QString& msg) { connectErrors.append(msg); };
        lists.attach(lookups);
    }
    ListTarget& list(Lookup lookup) { return lists[lookup]; }

    // Members are built in the order declared here, whatever the initialiser list says. The
    // journal must precede sink and lists, and client must precede lookups, since each is handed
    // to the later ones.
    Journal journal;
    RecordingSink sink;
    QString dbName;
    TmySQLClient client;
    QStringList connectErrors;
    LookupLists lists;
    Lookups lookups;
};

} // namespace

class TestLookups : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs this once, before the first test. The logins are optional, so each database test
    // names the one it needs in TESTDB_REQUIRE before dereferencing it.
    void initTestCase()
    {
        m_reader = readerLogin();
        m_admin = adminLogin();
    }

    // QtTest pairs a slot with its rows by the _data suffix, so the two must be renamed together.
    void cleaning_data();
    void cleaning();
    void tableReadsLikeTheRoutines();
    void lookupFillsItsList_data();
    void lookupFillsItsList();
    void secondLookupAddsNothing();
    void rewardChainFillsOneList();
    void rewardChainGoesOnAfterEmptyTable_data();
    void rewardChainGoesOnAfterEmptyTable();
    void rewardChainStopsAtFailure();
    void namesFromTheDatabase();
    void firstOfEntriesEqualButForCaseWins();
    void closedConnectionConnectsFirst();
    void connectionThatStaysClosedDoesNothing();

private:
    std::optional<Login> m_reader;
    std::optional<Login> m_admin;
};

void TestLookups::cleaning_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("cleaning");
    QTest::addColumn<QString>("expected");
    // Full cleaning turns blank, apostrophe and backtick into one underscore each, without merging
    // neighbours: the blank and backtick before Warty give two.
    QTest::newRow("full") << "Grandma's `Warty` Toad" << int(NameCleaning::Full) << "Grandma_s__Warty__Toad";
    QTest::newRow("blanks only") << "Grandma's `Warty` Toad" << int(NameCleaning::BlanksOnly)
                                 << "Grandma's_`Warty`_Toad";
    // A tab is not a blank here and stays, as do quotes, hyphens, parentheses and letters outside
    // ASCII.
    QTest::newRow("other characters stay")
        << "\tM\u00f6rk-Toad.\"(1)\"" << int(NameCleaning::Full) << "\tM\u00f6rk-Toad.\"(1)\"";
    // Nothing is trimmed: two blanks at either end become two underscores.
    QTest::newRow("leading and trailing blanks") << "  Toad  " << int(NameCleaning::Full) << "__Toad__";
    QTest::newRow("empty") << "" << int(NameCleaning::Full) << "";
}

void TestLookups::cleaning()
{
    QFETCH(QString, name);
    QFETCH(int, cleaning);
    QFETCH(QString, expected);
    QCOMPARE(cleanLookupName(name, NameCleaning(cleaning)), expected);
    QCOMPARE(lookupEntry(name, NameCleaning(cleaning), "70001"), expected + " ( 70001 )");
    // An empty id still gets its parentheses, which leaves two blanks between them.
    QCOMPARE(lookupEntry(name, NameCleaning(cleaning), ""), expected + " (  )");
}

void TestLookups::tableReadsLikeTheRoutines()
{
    // Each row sits at its lookup's place, so the table can be indexed by Lookup.
    for (int i = 0; i < LookupCount; ++i)
        QCOMPARE(int(LookupTable[std::size_t(i)].lookup), i);
    // Only links 1 and 2 of the reward item chain go on.
    QCOMPARE(LookupTable[int(Lookup::RewardItem)].next, int(Lookup::RewardWeapon));
    QCOMPARE(LookupTable[int(Lookup::RewardWeapon)].next, int(Lookup::RewardArmor));
    // A next of -1 ends a chain. RewardArmor is the last link of the reward chain; the others here
    // run alone.
    for (Lookup l : {Lookup::Monster, Lookup::QuestItem, Lookup::RewardArmor, Lookup::NpcStarter, Lookup::NpcTalk,
                     Lookup::ItemNeeded, Lookup::ItemGiven})
        QCOMPARE(LookupTable[int(l)].next, -1);
}

void TestLookups::lookupFillsItsList_data()
{
    QTest::addColumn<int>("lookup");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    QTest::newRow("monster") << int(Lookup::Monster)
                             << QStringList{"Marsh_Toad ( 70001 )", "Giant_Toad ( 70002 )", "Toad_s_Bane ( 70003 )",
                                            "Grandmother__Warts__Toad ( 70004 )", "O_Brann_the_Drowned ( 70005 )"}
                             << QStringList{"Elder_Mira ( 30501 )"};
    // Old_Map is missing here although the reward chain lists it: both read etcitem, but this
    // lookup takes only part of it.
    QTest::newRow("quest item") << int(Lookup::QuestItem)
                                << QStringList{"Toad_Skin ( 9001 )", "Mira_Token ( 9002 )", "Toad_Eye ( 9004 )",
                                               "Heron_s_Feather ( 9005 )", "Jar_of__Bog__Water ( 9006 )"}
                                << QStringList{"Old_Map ( 9003 )", "Silver_Coin ( 9101 )"};
    // Elder Mira has four spawns; Lost Ferryman only spawns at unset places; "Unset" does not filter.
    const QStringList npcs{"Elder_Mira ( 30501 )",    "Hermit_Olek ( 30502 )",         "Surveyor_Nell ( 30598 )",
                           "Tanner_O'Hule ( 30515 )", "Captain_`Mud`_Ressa ( 30508 )", "Old_Pell's_Stall ( 30506 )"};
    const QStringList notNpcs{"Lost_Ferryman ( 30599 )", "Marsh_Toad ( 70001 )"};
    QTest::newRow("NPC starter") << int(Lookup::NpcStarter) << npcs << notNpcs;
    QTest::newRow("NPC talk") << int(Lookup::NpcTalk) << npcs << notNpcs;
    QTest::newRow("item needed") << int(Lookup::ItemNeeded) << QStringList{"Toad_Skin ( 9001 )"}
                                 << QStringList{"Old_Map ( 9003 )"};
    QTest::newRow("item given") << int(Lookup::ItemGiven) << QStringList{"Mira_Token ( 9002 )"}
                                << QStringList{"Silver_Coin ( 9101 )"};
}

void TestLookups::lookupFillsItsList()
{
    TESTDB_REQUIRE(m_reader);
    QFETCH(int, lookup);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    Bench bench(*m_reader);

    bench.lookups.start(Lookup(lookup));

    QVERIFY(bench.connectErrors.isEmpty());
    QCOMPARE(bench.sink.shown.size(), 0);
    ListTarget& target = bench.list(Lookup(lookup));
    // Only the target may be shown or filled. This also keeps NpcStarter and NpcTalk apart, which
    // expect the same entries in different lists.
    for (const ListTarget* list : bench.lists.all()) {
        QCOMPARE(list->shown, list == &target ? 1 : 0);
        if (list != &target)
            QVERIFY(list->entries.isEmpty());
    }
    QCOMPARE(target.batches, 1);
    // Counting, rather than asking whether the entry is there, catches an NPC listed once per
    // spawn.
    for (const QString& entry : present)
        QCOMPARE(target.entries.count(entry), 1);
    for (const QString& entry : absent)
        QVERIFY2(!target.entries.contains(entry), qPrintable(entry));
}

void TestLookups::secondLookupAddsNothing()
{
    TESTDB_REQUIRE(m_reader);
    Bench bench(*m_reader);
    ListTarget& npcs = bench.list(Lookup::NpcStarter);
    bench.lookups.start(Lookup::NpcStarter);
    // A copy taken before the second run, so the last check compares order as well as content.
    const QStringList first = npcs.entries;
    QVERIFY(!first.isEmpty());

    bench.lookups.start(Lookup::NpcStarter);

    // The list is shown again, but no second batch arrives.
    QCOMPARE(npcs.shown, 2);
    QCOMPARE(npcs.batches, 1);
    QCOMPARE(npcs.entries, first);
}

void TestLookups::rewardChainFillsOneList()
{
    TESTDB_REQUIRE(m_reader);
    Bench bench(*m_reader);
    bench.lookups.start(Lookup::RewardItem);

    ListTarget& items = bench.list(Lookup::RewardItem);
    // One start runs all three links, each showing the list before adding to it. The numbers
    // follow the rows of the test data: 90 from etcitem, then 45 each from weapon and armor. When
    // those rows change, the next two tests need the same update.
    QCOMPARE(bench.journal.events,
             QStringList({"show Queryit2", QStringLiteral("add Queryit2 %1").arg(90), "show Queryit2",
                          "add Queryit2 45", "show Queryit2", "add Queryit2 45"}));
    for (const char* entry : {"Old_Map ( 9003 )", "Toad_Skin ( 9001 )", "Ferryman_s_Pole ( 9200 )",
                              "The__Croak__Blade ( 9201 )", "Swamp_Boots ( 9100 )", "Mira_s__Lucky__Hood ( 9103 )"})
        QVERIFY2(items.entries.contains(QString::fromLatin1(entry)), entry);
}

void TestLookups::rewardChainGoesOnAfterEmptyTable_data()
{
    QTest::addColumn<bool>("namedDatabase");
    QTest::newRow("database name") << true;
    QTest::newRow("empty database name") << false;
}

void TestLookups::rewardChainGoesOnAfterEmptyTable()
{
    QFETCH(bool, namedDatabase);
    TESTDB_REQUIRE(m_admin);
    ScratchDatabase scratch(*m_admin);
    // The emptied table still answers its statement, just without rows, so the chain reports it
    // and goes on. A dropped table makes the statement fail and ends the chain.
    scratch.execIn("DELETE FROM $db.etcitem");
    QVERIFY2(scratch.error().isEmpty(), qPrintable(scratch.error()));
    Bench bench(scratch.login(), namedDatabase ? scratch.name() : QString());

    bench.lookups.start(Lookup::RewardItem);

    // The name in the message comes from the callback given to Lookups, not from the connection,
    // so with an empty name the text ends at "in" though the same database is read.
    const QString message = "Table etcitem is empty in" + (namedDatabase ? scratch.name() : QString());
    QCOMPARE(bench.sink.shown.size(), 1);
    QCOMPARE(bench.sink.shown[0].text, message);
    QCOMPARE(bench.sink.shown[0].caption, "Query NPC");
    // The list shown first, the message next, and only then the weapons and the armour.
    QCOMPARE(bench.journal.events, QStringList({"show Queryit2", "message " + message, "show Queryit2",
                                                "add Queryit2 45", "show Queryit2", "add Queryit2 45"}));
    QVERIFY(bench.list(Lookup::RewardItem).entries.contains("Swamp_Boots ( 9100 )"));
}

void TestLookups::rewardChainStopsAtFailure()
{
    TESTDB_REQUIRE(m_admin);
    ScratchDatabase scratch(*m_admin);
    scratch.execIn("DROP TABLE $db.weapon");
    QVERIFY2(scratch.error().isEmpty(), qPrintable(scratch.error()));
    Bench bench(scratch.login());

    bench.lookups.start(Lookup::RewardItem);

    QCOMPARE(bench.sink.shown.size(), 1);
    const QString text = bench.sink.shown.first().text;
    const QString caption = bench.sink.shown.first().caption;
    QCOMPARE(caption, "Query");
    // Only parts of the text are compared, because the rest is the server's own wording.
    QVERIFY2(text.startsWith("Query Failure : ") && text.contains("weapon") && text.contains("doesn't exist"),
             qPrintable(text));
    // The armor statement never ran; the etcitem entries stay.
    QCOMPARE(bench.journal.events, QStringList({"show Queryit2", "add Queryit2 90", "message " + text}));
    QVERIFY(bench.list(Lookup::RewardItem).entries.contains("Old_Map ( 9003 )"));
}

void TestLookups::namesFromTheDatabase()
{
    TESTDB_REQUIRE(m_admin);
    ScratchDatabase scratch(*m_admin);
    QString longName;
    // 100 times three characters gives 300, ending in a blank that must survive as an underscore.
    for (int i = 0; i < 100; ++i)
        longName += QStringLiteral("ab ");
    scratch.execIn("DELETE FROM $db.npc");
    scratch.execIn("DELETE FROM $db.spawnlist");
    // Makes room for the 300 characters and allows the NULL name of row 5.
    scratch.execIn("ALTER TABLE $db.npc MODIFY name VARCHAR(400) NULL");
    scratch.execIn("INSERT INTO $db.npc (id, name, type) VALUES (1, 'It''s a `Toad` Day', 'ZorMonster'), "
                   "(2, 'It''s a `Toad` Day', 'ZorNpc'), (3, '" +
                   longName +
                   "', 'ZorMonster'), "
                   "(4, '" +
                   longName + "', 'ZorNpc'), (5, NULL, 'ZorNpc')");
    // Only the NPCs get spawns; monsters 1 and 3 must be listed without one.
    scratch.execIn("INSERT INTO $db.spawnlist (npc_templateid, location) VALUES (2, 'docks'), (4, NULL), (5, '')");
    QVERIFY2(scratch.error().isEmpty(), qPrintable(scratch.error()));
    Bench bench(scratch.login());

    bench.lookups.start(Lookup::Monster);
    bench.lookups.start(Lookup::NpcTalk);

    const QString cleanLong = QString(longName).replace(' ', '_');
    QCOMPARE(cleanLong.size(), 300);
    // Entries come by name, not id: "ab" sorts before "It", so 3 precedes 1. The same name loses
    // its apostrophe and backticks here but keeps them as an NPC's.
    QCOMPARE(bench.list(Lookup::Monster).entries, QStringList({cleanLong + " ( 3 )", "It_s_a__Toad__Day ( 1 )"}));
    // A NULL name reads as empty text; empty and NULL locations are not filtered.
    QCOMPARE(bench.list(Lookup::NpcTalk).entries,
             QStringList({" ( 5 )", cleanLong + " ( 4 )", "It's_a_`Toad`_Day ( 2 )"}));
}

void TestLookups::firstOfEntriesEqualButForCaseWins()
{
    TESTDB_REQUIRE(m_admin);
    ScratchDatabase scratch(*m_admin);
    scratch.execIn("DELETE FROM $db.etcitem");
    // Without the key, two rows may share an id, which entries differing only in case require.
    scratch.execIn("ALTER TABLE $db.etcitem DROP PRIMARY KEY");
    // Blank sorts before underscore, so the statement's order is certain; both clean to one entry but for case.
    scratch.execIn("INSERT INTO $db.etcitem (item_id, name, durability) VALUES (7, 'FROG_CROWN', 1), "
                   "(7, 'Frog Crown', 1), (8, 'Lily Pad', 1), (8, 'lily pad', 1), (9, 'Reed', 1)");
    QVERIFY2(scratch.error().isEmpty(), qPrintable(scratch.error()));
    Bench bench(scratch.login());
    ListTarget& items = bench.list(Lookup::QuestItem);
    // Already held before the lookup, so the row Reed must give way to it. Of five rows only two
    // are added: one for id 7 and one for id 8.
    items.addEntries({"REED ( 9 )"});

    bench.lookups.start(Lookup::QuestItem);

    QCOMPARE(items.entries.size(), 3);
    QCOMPARE(items.entries.at(0), "REED ( 9 )");
    QCOMPARE(items.entries.at(1), "Frog_Crown ( 7 )");
    // The two names differ only in case, so sorting by name may put either first.
    QVERIFY(items.entries.at(2) == "Lily_Pad ( 8 )" || items.entries.at(2) == "lily_pad ( 8 )");
}

void TestLookups::closedConnectionConnectsFirst()
{
    TESTDB_REQUIRE(m_reader);
    Bench bench(*m_reader);
    QVERIFY(!bench.client.Connected());
    bench.lookups.start(Lookup::Monster);
    QVERIFY(bench.client.Connected());
    QVERIFY(bench.list(Lookup::Monster).entries.contains("Marsh_Toad ( 70001 )"));
}

void TestLookups::connectionThatStaysClosedDoesNothing()
{
    TESTDB_REQUIRE(m_reader);
    Bench bench(*m_reader);
    // Must follow the Bench constructor, which sets the login's own password.
    bench.client.Password = QStringLiteral("not the password");
    bench.lookups.start(Lookup::RewardItem);
    // One error for the whole chain: the later links do not try to connect again. The empty
    // journal shows that the list is not even shown before a connection stands.
    QCOMPARE(bench.connectErrors.size(), 1);
    QVERIFY(bench.journal.events.isEmpty());
}

// Runs without a GUI, so no display is needed. The moc include below is required because the
// Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestLookups)
#include "tst_lookups.moc"
