// The game database's names by id: for every lookup exactly the entries its selection window
// shows, read once over the connection, and a failure said rather than hidden.

#include "db/gamenames.h"
#include "lookuplists.h"
#include "testdb.h"

#include <QObject>
#include <QTest>

using namespace testdb;

namespace {

// The id of an entry "Name ( id )": cleaned names hold no blank, so the first " ( " opens it.
QString idOf(const QString& entry)
{
    const qsizetype open = entry.indexOf(QLatin1String(" ( "));
    return entry.mid(open + 3, entry.size() - open - 5);
}

// The statements this session of the server has run, by its own count.
int selectsRun(TmySQLClient& client)
{
    int count = -1;
    TmySQLClientQuery* query = client.Query();
    if (!query)
        return count;
    query->Clear();
    query->Add(
        QStringLiteral("show session status like 'Com_select'"), QStringLiteral("Count"),
        [&](QObject*) { count = client.Query()->FieldValue(0, QStringLiteral("Value")).toInt(); },
        [](QObject*, const QString&) {});
    client.Execute();
    return count;
}

// Every id each lookup's whole read holds, and one no table holds.
GameNames::IdsByLookup idsOf(const GameNames& whole, const QStringList& candidates)
{
    GameNames::IdsByLookup ids;
    for (int l = 0; l < LookupCount; ++l) {
        for (const QString& id : candidates) {
            if (whole.holds(Lookup(l), id) || id == QLatin1String("4242424"))
                ids[std::size_t(l)].insert(id.toLongLong());
        }
    }
    return ids;
}

} // namespace

class TestGameNames : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_reader = readerLogin();
        m_admin = adminLogin();
    }

    // Each window's list, filled by the lookups themselves, is what GameNames holds for its ids.
    void sameEntriesAsTheWindows()
    {
        TESTDB_REQUIRE(m_reader);
        TmySQLClient client;
        applyLogin(client, *m_reader);
        client.Connect();
        QVERIFY(client.Connected());
        Journal journal;
        RecordingSink sink(journal);
        LookupLists lists(journal);
        Lookups lookups(client, {});
        lists.attach(lookups);
        for (const Lookup lookup : {Lookup::Monster, Lookup::QuestItem, Lookup::RewardItem, Lookup::NpcStarter,
                                    Lookup::NpcTalk, Lookup::ItemNeeded, Lookup::ItemGiven})
            lookups.start(lookup);
        const GameNames names(client);
        QVERIFY(names.errors().isEmpty());

        for (const Lookup lookup : {Lookup::Monster, Lookup::QuestItem, Lookup::RewardItem, Lookup::NpcStarter,
                                    Lookup::NpcTalk, Lookup::ItemNeeded, Lookup::ItemGiven}) {
            // The reward item chain's three tables fill one window.
            QList<Lookup> links{lookup};
            if (lookup == Lookup::RewardItem)
                links << Lookup::RewardWeapon << Lookup::RewardArmor;
            const QStringList shown = lists[lookup].entries;
            QVERIFY(shown.size() > 5);
            QSet<QString> ids;
            for (const QString& entry : shown)
                ids.insert(idOf(entry));
            QStringList held;
            for (const QString& id : std::as_const(ids)) {
                for (const Lookup link : links)
                    held += names.entries(link, id);
            }
            QCOMPARE(QSet<QString>(held.cbegin(), held.cend()), QSet<QString>(shown.cbegin(), shown.cend()));
            QCOMPARE(held.size(), shown.size());
        }
    }

    void heldAndMissing_data()
    {
        QTest::addColumn<int>("lookup");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("monster") << int(Lookup::Monster) << "70001" << QStringList{"Marsh_Toad ( 70001 )"};
        QTest::newRow("an NPC is no monster") << int(Lookup::Monster) << "30501" << QStringList();
        QTest::newRow("ids compared as sent") << int(Lookup::Monster) << "+70001" << QStringList();
        QTest::newRow("item without durability") << int(Lookup::QuestItem) << "9003" << QStringList();
        QTest::newRow("all items for a reward") << int(Lookup::RewardItem) << "9003" << QStringList{"Old_Map ( 9003 )"};
        QTest::newRow("armour") << int(Lookup::RewardArmor) << "9100" << QStringList{"Swamp_Boots ( 9100 )"};
        // Three spawns, one entry; apostrophes stay in an NPC's name.
        QTest::newRow("NPC spawned thrice")
            << int(Lookup::NpcStarter) << "30506" << QStringList{"Old_Pell's_Stall ( 30506 )"};
        QTest::newRow("NPC spawned at unset places only") << int(Lookup::NpcTalk) << "30599" << QStringList();
        QTest::newRow("\"Unset\" is no unset place")
            << int(Lookup::NpcTalk) << "30598" << QStringList{"Surveyor_Nell ( 30598 )"};
    }
    void heldAndMissing()
    {
        TESTDB_REQUIRE(m_reader);
        QFETCH(int, lookup);
        QFETCH(QString, id);
        QFETCH(QStringList, entries);
        TmySQLClient client;
        applyLogin(client, *m_reader);
        client.Connect();
        const GameNames names(client);
        QCOMPARE(names.entries(Lookup(lookup), id), entries);
        QCOMPARE(names.holds(Lookup(lookup), id), !entries.isEmpty());
    }

    // A statement that fails is told and leaves only its own lookups empty; a closed connection
    // gives no names and says so.
    void failuresAreTold()
    {
        TESTDB_REQUIRE(m_admin);
        ScratchDatabase scratch(*m_admin);
        scratch.execIn("DROP TABLE $db.weapon");
        QVERIFY2(scratch.error().isEmpty(), qPrintable(scratch.error()));
        TmySQLClient client;
        applyLogin(client, scratch.login());
        client.Connect();
        const GameNames names(client);
        QCOMPARE(names.errors().size(), 1);
        QVERIFY2(names.errors()[0].startsWith("Query Failure : ") && names.errors()[0].contains("weapon"),
                 qPrintable(names.errors()[0]));
        QVERIFY(!names.holds(Lookup::RewardWeapon, "9200"));
        QVERIFY(!names.isRead(Lookup::RewardWeapon) && names.isRead(Lookup::RewardArmor));
        QCOMPARE(QStringLiteral("Query Failure : ") + names.whyNotRead(Lookup::RewardWeapon), names.errors()[0]);
        QCOMPARE(names.whyNotRead(Lookup::RewardArmor), QString());
        QVERIFY(names.holds(Lookup::RewardArmor, "9100"));
        QVERIFY(client.Connected());

        TmySQLClient closed;
        const GameNames none(closed);
        QCOMPARE(none.errors(), QStringList{"Not connected to the game database"});
        QVERIFY(!none.holds(Lookup::Monster, "70001"));
    }

    // Read for given ids, each lookup holds for them exactly what the whole read holds, and the
    // item tables are asked together: one statement for monsters, one for items, one for NPCs.
    // Where that one statement cannot answer (a table gone), each table is read and told alone.
    void idsReadAsTheWholeRead_data()
    {
        QTest::addColumn<QString>("drop");
        QTest::addColumn<int>("statements");
        QTest::newRow("every table") << QString() << 3;
        // The one statement tried, then quest items, etcitem, weapon, armor, each alone.
        QTest::newRow("weapon table gone") << QStringLiteral("weapon") << 7;
    }
    void idsReadAsTheWholeRead()
    {
        QFETCH(QString, drop);
        QFETCH(int, statements);
        TESTDB_REQUIRE(m_admin);
        ScratchDatabase scratch(*m_admin);
        if (!drop.isEmpty()) {
            scratch.execIn(QStringLiteral("DROP TABLE $db.") + drop);
            QVERIFY2(scratch.error().isEmpty(), qPrintable(scratch.error()));
        }
        TmySQLClient client;
        applyLogin(client, scratch.login());
        client.Connect();
        QVERIFY(client.Connected());
        const GameNames whole(client);
        // Monsters, NPCs, quest items, an item without durability, weapons, armour, a missing id.
        const QStringList candidates{"70001", "70005", "30501", "30503", "9001", "9005",   "9003",
                                     "9101",  "9200",  "9201",  "9100",  "9103", "4242424"};
        const GameNames::IdsByLookup ids = idsOf(whole, candidates);

        const int before = selectsRun(client);
        const GameNames byIds(client, ids);
        QCOMPARE(selectsRun(client) - before, statements);
        QCOMPARE(byIds.errors(), whole.errors());
        for (int l = 0; l < LookupCount; ++l) {
            const Lookup lookup = Lookup(l);
            QCOMPARE(byIds.isRead(lookup), whole.isRead(lookup));
            QCOMPARE(byIds.whyNotRead(lookup), whole.whyNotRead(lookup));
            for (const QString& id : candidates) {
                if (ids[std::size_t(l)].contains(id.toLongLong()))
                    QCOMPARE(byIds.entries(lookup, id), whole.entries(lookup, id));
            }
        }
    }

private:
    std::optional<Login> m_reader;
    std::optional<Login> m_admin;
};

QTEST_GUILESS_MAIN(TestGameNames)
#include "tst_gamenames.moc"
