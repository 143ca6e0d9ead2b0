// Game data written to break the lookups: quotes, backslashes, percent signs, control
// characters, NUL bytes, invalid UTF-8, a 64 KiB name and NULL in every field the lookups read.
// The entries must follow the cleaning rules, nothing may crash, and none of the data may ever
// reach the server as part of a statement.
//
// The last is checked on the server's side of the very connection the lookups used: its session
// counters say how many statements it received (Questions, Com_select) and how many bytes
// (Bytes_received). Each statement costs its text plus a 4-byte packet header and the command
// byte, so the bytes received equal those of the fixed statements exactly; a name spliced into
// a statement, or one statement more, would show.

#include "db/mysqlclient.h"
#include "lookuplists.h"
#include "settings/settings.h"
#include "testdb.h"
#include "ui/questgen.h"
#include "ui/questselection.h"
#include "windowsandbox.h"
#include "windowsfixture.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <optional>

using namespace testdb;

namespace {

using Bytes = std::optional<QByteArray>;
using Id = std::optional<int>;

// 64 KiB of a name with blanks, apostrophes and backquotes all the way to its last byte.
const QByteArray LongPiece = QByteArrayLiteral("Long's `name` x ");
const QByteArray LongName = LongPiece.repeated(65536 / LongPiece.size());

struct HostileName {
    const char* label;
    Bytes name;
    bool validUtf8; // whether a utf8mb4 text column can hold it
    QString full;   // the name as the monster and item lookups list it
    QString blanks; // the name as the NPC lookups list it
};

QString u(const char16_t* text)
{
    return QString::fromUtf16(text);
}

// Names for every table; each table gives them ids of its own (base + index), a NULL id too.
const QList<HostileName>& hostileNames()
{
    static const QList<HostileName> names = {
        {"quotes", QByteArrayLiteral("It's \"quoted\" `tick`"), true, u(u"It_s_\"quoted\"__tick_"),
         u(u"It's_\"quoted\"_`tick`")},
        {"backslashes and percent", QByteArrayLiteral("C:\\dir\\ 100% %s %% \\'"), true, u(u"C:\\dir\\_100%_%s_%%_\\_"),
         u(u"C:\\dir\\_100%_%s_%%_\\'")},
        {"statement", QByteArrayLiteral("x'); DROP TABLE npc; -- "), true, u(u"x_);_DROP_TABLE_npc;_--_"),
         u(u"x');_DROP_TABLE_npc;_--_")},
        {"control characters", QByteArrayLiteral("Tab\tCR\rLF\nEnd"), true, u(u"Tab\tCR\rLF\nEnd"),
         u(u"Tab\tCR\rLF\nEnd")},
        {"NUL inside", QByteArray("Nul\0In side", 11), true, QStringView(u"Nul\0In_side", 11).toString(),
         QStringView(u"Nul\0In_side", 11).toString()},
        {"not ASCII", QByteArrayLiteral("Zo\xc3\xab's \xf0\x9f\x90\xb8"), true, u(u"Zo\u00eb_s_\U0001F438"),
         u(u"Zo\u00eb's_\U0001F438")},
        // Every byte that is not part of a valid sequence reads as one U+FFFD, also each byte of
        // a cut-off sequence; the ASCII character behind it is kept, and cleaned as usual.
        {"invalid UTF-8", QByteArrayLiteral("Bad\xff \xc3' \xe2\x82`\x80\xc0\xaf \xed\xa0\x80!"), false,
         u(u"Bad\ufffd_\ufffd__\ufffd\ufffd_\ufffd\ufffd\ufffd_\ufffd\ufffd\ufffd!"),
         u(u"Bad\ufffd_\ufffd'_\ufffd\ufffd`\ufffd\ufffd\ufffd_\ufffd\ufffd\ufffd!")},
        {"64 KiB", LongName, true, u(u"Long_s__name__x_").repeated(4096), u(u"Long's_`name`_x_").repeated(4096)},
        {"NULL name", std::nullopt, true, QString(), QString()},
    };
    return names;
}

QString sqlValue(const Bytes& bytes)
{
    return bytes ? QStringLiteral("X'%1'").arg(QString::fromLatin1(bytes->toHex())) : QStringLiteral("NULL");
}

QString sqlValue(const Id& id)
{
    return id ? QString::number(*id) : QStringLiteral("NULL");
}

QString entry(const QString& name, const Id& id)
{
    return name + QStringLiteral(" ( ") + (id ? QString::number(*id) : QString()) + QStringLiteral(" )");
}

// Builds the hostile game database in a scratch copy and knows the entries each window must list.
struct HostileData {
    // Monster and item tables: every hostile name twice, once with an id and once with NULL.
    // NULL ids make equal entries across the item tables, which the reward window keeps once.
    static constexpr int MonsterBase = 100, EtcitemBase = 200, WeaponBase = 300, ArmorBase = 400, NpcBase = 500;

    QStringList statements;
    QSet<QString> monsters, questItems, rewardItems, npcs;

    HostileData()
    {
        const QString nameBlob = QStringLiteral("MEDIUMBLOB NULL");
        statements << QStringLiteral("DELETE FROM $db.npc") << QStringLiteral("DELETE FROM $db.spawnlist")
                   << QStringLiteral("ALTER TABLE $db.npc DROP PRIMARY KEY, MODIFY id INT NULL, MODIFY name %1, "
                                     "MODIFY type VARCHAR(40) NULL")
                          .arg(nameBlob)
                   << QStringLiteral("ALTER TABLE $db.spawnlist MODIFY location BLOB NULL, "
                                     "MODIFY npc_templateid INT NULL");
        for (const char* table : {"etcitem", "weapon", "armor"}) {
            // The weapons keep a text column, as a real game database has, the others take any byte.
            const QString nameType = QLatin1String(table) == QLatin1String("weapon")
                                         ? QStringLiteral("MEDIUMTEXT CHARACTER SET utf8mb4 NULL")
                                         : nameBlob;
            statements << QStringLiteral("DELETE FROM $db.%1").arg(QLatin1String(table))
                       << QStringLiteral("ALTER TABLE $db.%1 DROP PRIMARY KEY, MODIFY item_id INT NULL, MODIFY name %2")
                              .arg(QLatin1String(table), nameType);
        }

        const QList<HostileName>& names = hostileNames();
        for (int i = 0; i < names.size(); ++i) {
            const HostileName& n = names[i];
            for (const Id& id : {Id(MonsterBase + i), Id()}) {
                npc(id, n.name, QByteArrayLiteral("ZorMonster"));
                monsters << entry(n.full, id);
            }
            for (const Id& id : {Id(EtcitemBase + i), Id()}) {
                item("etcitem", id, n.name);
                questItems << entry(n.full, id);
                rewardItems << entry(n.full, id);
            }
            for (const Id& id : {Id(ArmorBase + i), Id()}) {
                item("armor", id, n.name);
                rewardItems << entry(n.full, id);
            }
            if (n.validUtf8) {
                for (const Id& id : {Id(WeaponBase + i), Id()}) {
                    item("weapon", id, n.name);
                    rewardItems << entry(n.full, id);
                }
            }
            // An NPC is listed through its spawns; with a NULL id it has none that join.
            npc(NpcBase + i, n.name, QByteArrayLiteral("Guard"));
            spawn(NpcBase + i, QByteArrayLiteral("Town square"));
            npcs << entry(n.blanks, NpcBase + i);
        }
        // Two names whose invalid bytes differ read as the same text: one entry.
        item("etcitem", 290, QByteArrayLiteral("\xff"));
        item("etcitem", 290, QByteArrayLiteral("\xfe"));
        questItems << entry(u(u"\ufffd"), 290);
        rewardItems << entry(u(u"\ufffd"), 290);

        // NPCs and their locations: NULL, bytes behind a NUL, letter case, several spawns.
        npc(Id(), QByteArrayLiteral("No id"), QByteArrayLiteral("Guard"));
        spawn(Id(), QByteArrayLiteral("Town square"));
        npc(601, QByteArrayLiteral("No type"), std::nullopt); // neither monster nor NPC
        spawn(601, QByteArrayLiteral("Town square"));
        npc(602, QByteArrayLiteral("Unset behind NUL"), QByteArrayLiteral("Guard"));
        spawn(602, QByteArray("a\0unset", 7));
        npc(603, QByteArrayLiteral("No location"), QByteArrayLiteral("Guard"));
        spawn(603, std::nullopt);
        npcs << entry(u(u"No_location"), 603);
        npc(604, QByteArrayLiteral("Many spawns"), QByteArrayLiteral("Guard"));
        spawn(604, QByteArrayLiteral("UNSET\xff"));
        spawn(604, QByteArrayLiteral("x\ty"));
        spawn(604, QByteArrayLiteral("%unset%"));
        spawn(604, std::nullopt);
        npcs << entry(u(u"Many_spawns"), 604);
        spawn(605, QByteArrayLiteral("Town square")); // a spawn of no NPC
    }

    void npc(const Id& id, const Bytes& name, const Bytes& type)
    {
        statements << QStringLiteral("INSERT INTO $db.npc (id, name, type) VALUES (%1, %2, %3)")
                          .arg(sqlValue(id), sqlValue(name), sqlValue(type));
    }
    void spawn(const Id& npcId, const Bytes& location)
    {
        statements << QStringLiteral("INSERT INTO $db.spawnlist (location, npc_templateid) VALUES (%1, %2)")
                          .arg(sqlValue(location), sqlValue(npcId));
    }
    void item(const char* table, const Id& id, const Bytes& name)
    {
        // Quest items are the etcitem rows of positive durability.
        const bool etcitem = qstrcmp(table, "etcitem") == 0;
        statements << QStringLiteral("INSERT INTO $db.%1 (item_id, name%2) VALUES (%3, %4%5)")
                          .arg(QLatin1String(table), etcitem ? QStringLiteral(", durability") : QString(), sqlValue(id),
                               sqlValue(name), etcitem ? QStringLiteral(", 1") : QString());
    }

    QSet<QString> expected(LookupWindow window) const
    {
        switch (window) {
        case LookupWindow::TForm4:
            return monsters;
        case LookupWindow::TForm6:
            return rewardItems;
        case LookupWindow::TForm7:
        case LookupWindow::TForm8:
            return npcs;
        default:
            return questItems;
        }
    }
};

// The server's counters for the session of this connection, read through the connection.
struct SessionCounters {
    qint64 questions = -1, selects = -1, bytesReceived = -1;
};

const QString CountersStatement =
    QStringLiteral("SHOW SESSION STATUS WHERE Variable_name IN ('Questions', 'Com_select', 'Bytes_received')");

SessionCounters sessionCounters(TmySQLClient& client)
{
    SessionCounters c;
    if (!client.Query())
        return c;
    client.Query()->Clear();
    client.Query()->Add(
        CountersStatement, QStringLiteral("Search 1"),
        [&](QObject*) {
            const TmySQLClientQuery* q = client.Query();
            for (int r = 0; r < q->RowCount(); ++r) {
                const QString name = q->FieldValue(r, QStringLiteral("Variable_name"));
                const qint64 value = q->FieldValue(r, QStringLiteral("Value")).toLongLong();
                if (name == QLatin1String("Questions"))
                    c.questions = value;
                else if (name == QLatin1String("Com_select"))
                    c.selects = value;
                else if (name == QLatin1String("Bytes_received"))
                    c.bytesReceived = value;
            }
        },
        [](QObject*, const QString&) {});
    client.Execute();
    return c;
}

// Checks that between two readings the server got exactly these statements and nothing else.
void verifyOnlyStatements(const SessionCounters& before, const SessionCounters& after, const QList<Lookup>& sent)
{
    qint64 bytes = 0;
    for (Lookup lookup : sent)
        bytes += qint64(qstrlen(LookupTable[std::size_t(lookup)].statement)) + 5;
    bytes += CountersStatement.toUtf8().size() + 5; // the second reading itself
    QVERIFY(before.questions >= 0 && after.questions >= 0);
    QCOMPARE(after.selects - before.selects, qint64(sent.size()));
    QCOMPARE(after.questions - before.questions, qint64(sent.size()) + 1);
    QCOMPARE(after.bytesReceived - before.bytesReceived, bytes);
}

// Every lookup as the buttons start them, and the statements that go out for them.
const QList<Lookup> Started = {Lookup::Monster, Lookup::QuestItem,  Lookup::RewardItem, Lookup::NpcStarter,
                               Lookup::NpcTalk, Lookup::ItemNeeded, Lookup::ItemGiven};
const QList<Lookup> Sent = {Lookup::Monster,      Lookup::QuestItem,   Lookup::RewardItem,
                            Lookup::RewardWeapon, Lookup::RewardArmor, Lookup::NpcStarter,
                            Lookup::NpcTalk,      Lookup::ItemNeeded,  Lookup::ItemGiven};

QString describe(const QSet<QString>& entries)
{
    QStringList list(entries.begin(), entries.end());
    std::sort(list.begin(), list.end());
    for (QString& e : list) {
        if (e.size() > 80)
            e = e.left(40) + QStringLiteral("...(%1 characters)").arg(e.size());
        e = QString::fromLatin1(e.toUtf8().toPercentEncoding(" ()_'`\"%"));
    }
    return list.join(QStringLiteral(" | "));
}

#define COMPARE_ENTRIES(actual, expected)                                                                              \
    QVERIFY2((actual) == (expected), qPrintable(QStringLiteral("\n got:      ") + describe(actual) +                   \
                                                QStringLiteral("\n expected: ") + describe(expected)))

} // namespace

class TestHostileContent : public QObject {
    Q_OBJECT

private:
    std::optional<Login> m_admin;
    std::unique_ptr<ScratchDatabase> m_scratch;
    HostileData m_data;

private slots:
    void initTestCase()
    {
        m_admin = adminLogin();
        TESTDB_REQUIRE(m_admin);
        m_scratch = std::make_unique<ScratchDatabase>(*m_admin);
        for (const QString& statement : m_data.statements)
            m_scratch->execIn(statement);
        QVERIFY2(m_scratch->error().isEmpty(), qPrintable(m_scratch->error()));
    }

    void cleanupTestCase() { m_scratch.reset(); }

    // Through the lookups with plain lists: every entry as the rules make it, nothing else.
    void lookupsListHostileNames()
    {
        Journal journal;
        RecordingSink sink(journal);
        TmySQLClient client;
        applyLogin(client, m_scratch->login());
        client.Connect();
        QVERIFY(client.Connected());
        LookupLists lists(journal);
        Lookups lookups(client, [] { return QStringLiteral("hostile"); });
        lists.attach(lookups);

        const SessionCounters before = sessionCounters(client);
        for (Lookup lookup : Started)
            lookups.start(lookup);
        const SessionCounters after = sessionCounters(client);
        QVERIFY2(sink.shown.isEmpty(), qPrintable(sink.texts().value(0)));

        for (int l = 0; l < LookupCount; ++l) {
            const QStringList& list = lists[Lookup(l)].entries;
            COMPARE_ENTRIES(QSet<QString>(list.begin(), list.end()), m_data.expected(lookupWindow(Lookup(l))));
        }
        // Nothing was read past a NUL or cut at the 64 KiB name's end.
        const QString longEntry = entry(hostileNames()[7].full, HostileData::MonsterBase + 7);
        QCOMPARE(longEntry.size(), 65536 + 8);
        QVERIFY(lists[Lookup::Monster].entries.contains(longEntry));
        verifyOnlyStatements(before, after, Sent);
    }

    // Through the real windows: the same entries, and a click hands the very text to the main window.
    void windowsListHostileNames()
    {
        Journal journal;
        WindowSandbox<> sandbox(WindowSandbox<>::Settings::Missing, journal);
        QVERIFY(sandbox.isValid());
        const Login login = m_scratch->login();
        TSettings s;
        s.hostname = login.host;
        s.dbname = login.database;
        s.admin = login.user;
        s.pass = login.password;
        s.path = sandbox.path();
        SaveSettings(s);

        WindowsFixture windows;
        TForm1& main = windows.showMainConnected(login.port);
        QVERIFY(main.mySQLClient1->Connected());

        const SessionCounters before = sessionCounters(*main.mySQLClient1);
        for (QPushButton* button :
             {main.Button1, main.Button2, main.Button13, main.Button14, main.Button21, main.Button22, main.Button23})
            QTest::mouseClick(button, Qt::LeftButton);
        const SessionCounters after = sessionCounters(*main.mySQLClient1);
        QVERIFY2(sandbox.sink.shown.isEmpty(), qPrintable(sandbox.sink.texts().value(0)));
        verifyOnlyStatements(before, after, Sent);

        for (const SelectionWindowDefinition& def : SelectionWindowTable) {
            const TSelectionForm& form = windows.selection(def.window);
            QVERIFY(form.isVisible());
            const QStringList list = form.model()->entries();
            QCOMPARE(list.size(), m_data.expected(def.window).size());
            COMPARE_ENTRIES(QSet<QString>(list.begin(), list.end()), m_data.expected(def.window));
        }

        // A click copies the entry into the edit as it is: control characters, NUL, U+FFFD, 64 KiB.
        TSelectionForm& monsters = windows.selection(LookupWindow::TForm4);
        for (int i : {3, 4, 6, 8, 7}) {
            const QString wanted = entry(hostileNames()[i].full, HostileData::MonsterBase + i);
            const int row = int(monsters.model()->entries().indexOf(wanted));
            QVERIFY2(row >= 0, hostileNames()[i].label);
            monsters.ListBox1->setCurrentIndex(monsters.model()->index(row, 0));
            QCOMPARE(main.Edit2->text(), wanted);
        }
    }

    // A game database whose id column holds code: the entry reaches the starter list through the
    // lookup and a click, as it stands, and the compile refuses it before anything is written.
    void codeInAnIdColumnIsRefused()
    {
        ScratchDatabase scratch(*m_admin);
        const QString code = QStringLiteral("30501 if __import__('os').system('touch pwned') else 30501");
        QString sqlCode = code;
        sqlCode.replace(QLatin1Char('\''), QStringLiteral("''"));
        scratch.execIn(QStringLiteral("ALTER TABLE $db.npc MODIFY id VARCHAR(200) NOT NULL"));
        scratch.execIn(QStringLiteral("ALTER TABLE $db.spawnlist MODIFY npc_templateid VARCHAR(200) NOT NULL"));
        scratch.execIn(
            QStringLiteral("INSERT INTO $db.npc (id, name, type) VALUES ('%1', 'Evil', 'Guard')").arg(sqlCode));
        scratch.execIn(
            QStringLiteral("INSERT INTO $db.spawnlist (location, npc_templateid) VALUES ('Town square', '%1')")
                .arg(sqlCode));
        QVERIFY2(scratch.error().isEmpty(), qPrintable(scratch.error()));

        Journal journal;
        WindowSandbox<> sandbox(WindowSandbox<>::Settings::Missing, journal);
        QVERIFY(sandbox.isValid());
        const Login login = scratch.login();
        TSettings s;
        s.hostname = login.host;
        s.dbname = login.database;
        s.admin = login.user;
        s.pass = login.password;
        s.path = sandbox.filePath(QStringLiteral("quests"));
        SaveSettings(s);
        QVERIFY(QDir().mkpath(s.path));

        WindowsFixture windows;
        TForm1& main = windows.showMainConnected(login.port);
        QVERIFY(main.mySQLClient1->Connected());
        main.LabeledEdit1->setText(QStringLiteral("EvilQuest"));
        main.LabeledEdit2->setText(QStringLiteral("700"));
        QTest::mouseClick(main.Button14, Qt::LeftButton);
        TSelectionForm& starters = windows.selection(LookupWindow::TForm7);
        const QString wanted = QStringLiteral("Evil ( %1 )").arg(code);
        const int row = int(starters.model()->entries().indexOf(wanted));
        QVERIFY2(row >= 0, qPrintable(starters.model()->entries().join(QLatin1Char('\n'))));
        starters.ListBox1->setCurrentIndex(starters.model()->index(row, 0));
        QCOMPARE(main.Edit5->text(), wanted);
        QTest::mouseClick(main.Button15, Qt::LeftButton);

        sandbox.sink.shown.clear();
        QTest::mouseClick(main.Button3, Qt::LeftButton);
        QCOMPARE(sandbox.sink.shown.size(), 1);
        QCOMPARE(sandbox.sink.shown[0].text, QStringLiteral("Starter NPC 1: '%1' is not a whole number (decimal digits "
                                                            "without a sign, no leading zero, 0 to 2147483647)")
                                                 .arg(code));
        QCOMPARE(sandbox.sink.shown[0].caption, QStringLiteral("Quest compilation error"));
        QVERIFY(QDir(s.path).isEmpty());
    }
};

QTEST_MAIN(TestHostileContent)
#include "tst_hostilecontent.moc"
