// The script check against what Jython really does. One table of quests: each row gives the
// findings the check must report, and the same rows are compiled and loaded in one Jython start,
// where a clean quest must load, a "will not load" quest must fail to load, and a "will
// misbehave" quest must load and show its fault where the engine stand-ins can see it.

#include "errors.h"
#include "jythonrunner.h"
#include "questcheck.h"
#include "scriptwriter.h"
#include "timelimit.h"

#include <QtTest>

#include <functional>

using Handler = JythonScenario::Handler;
using Area = QuestFinding::Area;

namespace {

const QString ContinuePage = "<HTML><BODY>You don''t have enough item, continue your quest</BODY></HTML>";
const QString RewardPage = "<HTML><BODY>You''ve got all items, here is your reward</BODY></HTML>";

// A quest with one of everything that the check calls clean.
TQuestDefinition orbHunt()
{
    TQuestDefinition q;
    q.Name = "OrbHunt";
    q.Id = "700";
    q.MinLevel = "5";
    q.Repeatable = true;
    q.GiveXp = true;
    q.Xp = "100";
    q.Sp = "10";
    q.Drops = {{"Bat ( 20001 )", "Orb ( 8001 )", "50"}};
    q.Rewards = {{"Orb ( 8001 )", "5", "Ring ( 8100 )", "1"}};
    q.StarterNpcs = {"Sage ( 30001 )"};
    q.Exchanges = {{"Sage ( 30001 )", "Orb ( 8001 )", "1", "Map ( 8002 )", "1"}};
    return q;
}

TQuestDefinition with(const std::function<void(TQuestDefinition&)>& change)
{
    TQuestDefinition q = orbHunt();
    change(q);
    return q;
}

JythonScenario complete(const QMap<int, qint64>& items, const QString& name = "complete")
{
    JythonScenario s;
    s.name = name;
    s.event = "x";
    s.state = "Started";
    s.level = 5;
    s.items = items;
    return s;
}

JythonScenario start(int level)
{
    JythonScenario s;
    s.name = "start";
    s.event = "x";
    s.level = level;
    return s;
}

JythonScenario talk(int npc, const QMap<int, qint64>& items = {})
{
    JythonScenario s;
    s.name = "talk";
    s.handler = Handler::OnTalk;
    s.npc = npc;
    s.state = "Started";
    s.items = items;
    return s;
}

QString findingRow(const QuestFinding& f)
{
    static const char* const areas[] = {"Name", "Id", "MinLevel", "Xp", "Sp",
                                        "Drops", "Rewards", "Starters", "Exchanges"};
    return QStringLiteral("%1 %2:%3 %4").arg(QLatin1String(areas[int(f.area)])).arg(f.row).arg(f.column).arg(
        QuestFindingLine(f));
}

// Returns true when the script's registrations or handlers show the fault the check names.
using Shows = std::function<bool(const JythonScriptResult&)>;

struct Case {
    QString name;
    TQuestDefinition quest;
    QStringList findings;
    QList<JythonScenario> scenarios; // run on a clean or misbehaving quest
    Shows shows;                     // for "will misbehave": the fault seen in Jython
};

JythonState started(const JythonScriptResult& r)
{
    return r.quests.isEmpty() ? JythonState{} : r.quests.front().state("Started");
}

QList<Case> cases()
{
    QList<Case> all;
    const auto clean = [&](const QString& name, const TQuestDefinition& q, QList<JythonScenario> scenarios = {}) {
        all.append({name, q, {}, scenarios, {}});
    };
    const auto found = [&](const QString& name, const TQuestDefinition& q, const QStringList& findings,
                           QList<JythonScenario> scenarios = {}, Shows shows = {}) {
        all.append({name, q, findings, scenarios, shows});
    };

    // Clean: everything the writer writes is valid Python meaning what was typed.
    clean("one of everything", orbHunt(),
          {start(5), complete({{8001, 5}}), talk(30001, {{8001, 1}})});
    clean("same entry twice", with([](TQuestDefinition& q) {
              q.StarterNpcs = {"Guard ( 31 )", "Guard ( 31 )"};
              q.Drops.append({"Guard ( 31 )", "Orb ( 8001 )", "not read"}); // a later rate is never converted
          }));
    // Bound by the exchange row first; the starter's own name is written nowhere.
    clean("starter named otherwise than its exchange row",
          with([](TQuestDefinition& q) { q.StarterNpcs = {"Old Sage's ( 30001 )"}; }));
    clean("hex and blank-led ids read as typed", with([](TQuestDefinition& q) { q.Id = " 0x2BC"; }));
    clean("largest drop rate", with([](TQuestDefinition& q) { q.Drops[0].DropRate = "214748,3647"; }));
    clean("reward item from an exchange", with([](TQuestDefinition& q) {
              q.Rewards = {{"Map ( 8002 )", "1", "Ring ( 8100 )", "1"}};
          }),
          {complete({{8002, 1}})});
    clean("XP and SP not given are not written", with([](TQuestDefinition& q) {
              q.GiveXp = false;
              q.Xp = "x";
              q.Sp = "08";
          }));
    clean("XP is a Java long", with([](TQuestDefinition& q) { q.Xp = "3000000000"; }), {complete({{8001, 5}})});

    // Will not load.
    const auto dropItem = [](const char* item) {
        return with([item](TQuestDefinition& q) {
            q.Drops[0].QuestItem = QLatin1String(item);
            q.Rewards[0].QuestItem = QLatin1String(item);
            q.Exchanges.clear();
            q.StarterNpcs.clear();
        });
    };
    const auto monster = [](const QString& text) {
        return with([text](TQuestDefinition& q) { q.Drops[0].Monster = text; });
    };
    found("apostrophe", dropItem("Mage's_Orb ( 8001 )"),
          {"Drops 1:1 will not load: Drop row 1: variable name MAGE'S_ORB is not a valid name in the script",
           "Rewards 1:0 will not load: Reward row 1: variable name MAGE'S_ORB is not a valid name in the script"});
    found("non-ASCII letter", monster(QString::fromUtf8("Bät ( 20001 )")),
          {QString::fromUtf8("Drops 1:0 will not load: Drop row 1: variable name BäT is not a valid name in the "
                             "script")});
    found("colon", monster("Bat:Red ( 20001 )"),
          {"Drops 1:0 will not load: Drop row 1: variable name BAT:RED is not a valid name in the script"});
    found("percent", monster("Bat%2 ( 20001 )"),
          {"Drops 1:0 will not load: Drop row 1: variable name BAT%2 is not a valid name in the script"});
    found("hyphen", monster("Red-Bat ( 20001 )"),
          {"Drops 1:0 will not load: Drop row 1: variable name RED-BAT is not a valid name in the script"});
    found("starts with a digit", monster("2Bat ( 20001 )"),
          {"Drops 1:0 will not load: Drop row 1: variable name 2BAT is not a valid name in the script"});
    found("typed without the parentheses", monster("Bat"),
          {"Drops 1:0 will not load: Drop row 1: Bat has no variable name (no \" ( \" in it)",
           "Drops 1:0 will not load: Drop row 1: id (empty) leaves a gap in the script"});
    found("collides with the quest object", monster("Quest ( 20001 )"),
          {"Drops 1:0 will not load: Drop row 1: variable name QUEST collides with the script's own QUEST"});
    // The second row's id is bound already, so its own name is never bound.
    found("same id, another name", with([](TQuestDefinition& q) {
              q.Drops.append({"Bat ( 20001 )", "Shiny_Orb ( 8001 )", "10"});
          }),
          {"Drops 2:1 will not load: Drop row 2: variable name SHINY_ORB is never bound: its id 8001 is bound as "
           "ORB (Drop row 1)"});
    found("octal id with 8", with([](TQuestDefinition& q) { q.Id = "08"; }),
          {"Id 0:-1 will not load: Quest ID: 08 has a leading zero: Python reads it as an octal number, and 8 and 9 "
           "are no octal digits"});
    found("hex id with $", with([](TQuestDefinition& q) { q.Id = "$2BC"; }),
          {"Id 0:-1 will not load: Quest ID: $2BC has the hex prefix $, which Python does not know"});
    found("hex id with x", with([](TQuestDefinition& q) { q.Id = "x2BC"; }),
          {"Id 0:-1 will not load: Quest ID: x2BC has the hex prefix x: Python reads it as a name"});
    found("empty id", with([](TQuestDefinition& q) { q.Id = ""; }),
          {"Id 0:-1 will not load: Quest ID: (empty) is not a whole number of 1 or more: the compile refuses it"});
    found("quote in the name", with([](TQuestDefinition& q) { q.Name = "Orb\"Hunt"; }),
          {"Name 0:-1 will not load: Quest name: Orb\"Hunt holds a character the compile refuses (\", \\, / or a "
           "control character)"});
    found("empty level", with([](TQuestDefinition& q) { q.MinLevel = ""; }),
          {"MinLevel 0:-1 will not load: Minimum level: (empty) leaves a gap in the script"});
    found("octal quantity with 9", with([](TQuestDefinition& q) { q.Rewards[0].RewardItemCount = "09"; }),
          {"Rewards 1:3 will not load: Reward row 1: quantity 09 has a leading zero: Python reads it as an octal "
           "number, and 8 and 9 are no octal digits"});
    found("decimal quantity", with([](TQuestDefinition& q) { q.Rewards[0].QuestItemCount = "1,5"; }),
          {"Rewards 1:1 will not load: Reward row 1: quantity 1,5 is not a whole number"});
    found("entry id with 9", with([](TQuestDefinition& q) { q.Exchanges[0].ItemReward = "Map ( 09 )"; }),
          {"Exchanges 1:3 will not load: Exchange row 1: id 09 has a leading zero: Python reads it as an octal "
           "number, and 8 and 9 are no octal digits"});
    found("drop number beyond int", with([](TQuestDefinition& q) { q.Drops[0].DropRate = "214748,3648"; }),
          {"Drops 1:2 will not load: Drop row 1: drop rate 214748,3648 gives the drop number 2147483648, beyond the "
           "Java int range"});
    found("drop rate that does not convert", with([](TQuestDefinition& q) { q.Drops[0].DropRate = "35.5"; }),
          {"Drops 1:2 will not load: Drop row 1: drop rate: '35.5' is not a valid floating point value (the compile "
           "stops here)"});

    // Will misbehave.
    found("two monsters called Guard", with([](TQuestDefinition& q) {
              q.Drops = {{"Guard ( 31 )", "Orb ( 8001 )", "50"}, {"Guard ( 32 )", "Orb ( 8001 )", "50"}};
          }),
          {"Drops 1:0 will misbehave: Drop row 1: variable name GUARD is bound to 31 here, but later to the id 32 "
           "(Drop row 2), which wins: 31 is never used"},
          {}, [](const JythonScriptResult& r) { return !started(r).killIds.contains(31); });
    found("exchange NPC renamed by a starter", with([](TQuestDefinition& q) {
              q.Exchanges[0].Npc = "Guard ( 32 )";
              q.StarterNpcs = {"Guard ( 31 )"};
          }),
          {"Exchanges 1:0 will misbehave: Exchange row 1: variable name GUARD is bound to 32 here, but later to the "
           "id 31 (Starter NPC 1), which wins: 32 is never used"},
          {talk(32, {{8001, 1}})},
          [](const JythonScriptResult& r) { return r.scenarios.value(0).calls.isEmpty(); });
    found("monster named like the drop chance", with([](TQuestDefinition& q) { q.Drops[0].Monster = "Orb_Drop ( 20001 )"; }),
          {"Drops 1:0 will misbehave: Drop row 1: variable name ORB_DROP is bound to 20001 here, but later to the "
           "drop chance 500000 (Drop row 1), which wins: 20001 is never used"},
          {}, [](const JythonScriptResult& r) { return started(r).killIds == QList<int>{500000}; });
    found("exchange NPC called Created", with([](TQuestDefinition& q) { q.Exchanges[0].Npc = "Created ( 30001 )"; }),
          {"Exchanges 1:0 will misbehave: Exchange row 1: variable name CREATED collides with the script's own "
           "CREATED"},
          {talk(30001, {{8001, 1}})}, [](const JythonScriptResult& r) { return r.scenarios.value(0).calls.isEmpty(); });
    found("octal quest id", with([](TQuestDefinition& q) { q.Id = "0700"; }),
          {"Id 0:-1 will misbehave: Quest ID: 0700 has a leading zero: Python reads it as the octal number 448"},
          {}, [](const JythonScriptResult& r) { return r.quests.value(0).id == 448; });
    found("octal quantity", with([](TQuestDefinition& q) { q.Rewards[0].QuestItemCount = "010"; }),
          {"Rewards 1:1 will misbehave: Reward row 1: quantity 010 has a leading zero: Python reads it as the octal "
           "number 8"},
          {complete({{8001, 8}})}, [](const JythonScriptResult& r) { return r.scenarios.value(0).returned == RewardPage; });
    found("octal entry id", with([](TQuestDefinition& q) { q.Drops[0].Monster = "Bat ( 020001 )"; }),
          {"Drops 1:0 will misbehave: Drop row 1: id 020001 has a leading zero: Python reads it as the octal number "
           "8193"},
          {}, [](const JythonScriptResult& r) { return started(r).killIds == QList<int>{8193}; });
    found("level typed as a name", with([](TQuestDefinition& q) { q.MinLevel = "x5"; }),
          {"MinLevel 0:-1 will misbehave: Minimum level: x5 has the hex prefix x: Python reads it as a name"},
          {start(5)}, [](const JythonScriptResult& r) { return r.scenarios.value(0).error.contains("NameError"); });
    found("SP beyond int", with([](TQuestDefinition& q) { q.Sp = "3000000000"; }),
          {"Sp 0:-1 will misbehave: SP amount: 3000000000 is beyond the Java int range"},
          {complete({{8001, 5}})}, [](const JythonScriptResult& r) { return !r.scenarios.value(0).error.isEmpty(); });
    found("empty reward quantity", with([](TQuestDefinition& q) { q.Rewards[0].RewardItemCount = ""; }),
          {"Rewards 1:3 will misbehave: Reward row 1: quantity (empty) makes the call fail when it runs"},
          {complete({{8001, 5}})}, [](const JythonScriptResult& r) { return !r.scenarios.value(0).error.isEmpty(); });
    found("no reward rows", with([](TQuestDefinition& q) { q.Rewards.clear(); }),
          {"Rewards 0:-1 will misbehave: Rewards: no rows, so the quest can never complete"},
          {complete({{8001, 1000}})},
          [](const JythonScriptResult& r) { return r.scenarios.value(0).returned == ContinuePage; });
    found("reward item nobody brings", with([](TQuestDefinition& q) { q.Rewards[0].QuestItem = "Gem ( 8500 )"; }),
          {"Rewards 1:0 will misbehave: Reward row 1: quest item Gem ( 8500 ) is neither dropped nor given by an "
           "exchange: the quest cannot complete"},
          {complete({{8500, 5}})}, [](const JythonScriptResult& r) { return !r.scenarios.value(0).error.isEmpty(); });
    found("exchange that needs nothing", with([](TQuestDefinition& q) { q.Exchanges[0].ItemNeeded.clear(); }),
          {"Exchanges 1:1 will misbehave: Exchange row 1: Sage ( 30001 ) asks for nothing, so it gives Map ( 8002 ) "
           "on every talk"},
          {talk(30001)}, [](const JythonScriptResult& r) { return r.scenarios.value(0).calls == QStringList{"giveItems(8002,1)"}; });
    found("blank in the name", with([](TQuestDefinition& q) { q.Name = "Orb Hunt"; }),
          {"Name 0:-1 will misbehave: Quest name: Orb Hunt holds a blank: the start page's link \"bypass -h Quest "
           "Orb Hunt agree\" names the quest Orb"});
    found("name outside ASCII", with([](TQuestDefinition& q) { q.Name = QString::fromUtf8("Orbjagd_Süd"); }),
          {QString::fromUtf8("Name 0:-1 will not load: Quest name: Orbjagd_Süd holds letters outside ASCII, which a "
                             "script without an encoding line may not hold")});
    return all;
}

} // namespace

class TestQuestCheck : public QObject {
    Q_OBJECT

private slots:
    void findings_data()
    {
        QTest::addColumn<int>("index");
        const QList<Case> all = cases();
        for (qsizetype i = 0; i < all.size(); ++i) QTest::newRow(qPrintable(all[i].name)) << int(i);
    }
    void findings()
    {
        QFETCH(int, index);
        const Case c = cases()[index];
        QStringList actual;
        for (const QuestFinding& f : QuestCheck(c.quest, QLatin1Char(','))) actual.append(findingRow(f));
        QCOMPARE(actual, c.findings);
    }

    // A large quest stays fast: the check is linear in its rows.
    void largeQuest()
    {
        TQuestDefinition q = orbHunt();
        for (int i = 0; i < 20000; ++i) {
            q.Drops.append({QStringLiteral("Bat%1 ( %2 )").arg(i).arg(100000 + i),
                            QStringLiteral("Orb%1 ( %2 )").arg(i).arg(200000 + i), "1"});
            q.Rewards.append({QStringLiteral("Orb%1 ( %2 )").arg(i).arg(200000 + i), "1", "Ring ( 8100 )", "1"});
            q.StarterNpcs.append(QStringLiteral("Guard ( %1 )").arg(300000 + i % 7));
        }
        QElapsedTimer timer;
        timer.start();
        const QList<QuestFinding> found = QuestCheck(q, QLatin1Char(','));
        QVERIFY2(timer.elapsed() < 2000 * TimeLimitScale, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(found.size(), 6); // GUARD bound to seven ids: the first six lose
    }

    // Every row of the table in one Jython start: the check and the interpreter must agree.
    void jythonAgrees()
    {
        if (const QString why = JythonRunner::unavailableReason(); !why.isEmpty()) QSKIP(qPrintable(why));
        const QList<Case> all = cases();
        QList<JythonJob> jobs;
        QList<qsizetype> jobCase;
        for (qsizetype i = 0; i < all.size(); ++i) {
            const Case& c = all[i];
            try {
                jobs.append({QuestScriptText(c.quest, QLatin1Char(',')), c.scenarios});
                jobCase.append(i);
            } catch (const EConvertError&) {
                // The compile stops before anything loads; the check must have said so.
                QVERIFY2(c.findings.size() == 1 && c.findings[0].contains("will not load: Drop row"),
                         qPrintable(c.name));
            }
        }
        const QList<JythonScriptResult> results = JythonRunner().run(jobs);
        for (qsizetype j = 0; j < results.size(); ++j) {
            const Case& c = all[jobCase[j]];
            const JythonScriptResult& r = results[j];
            const bool notLoad = std::any_of(c.findings.begin(), c.findings.end(),
                                             [](const QString& f) { return f.contains(" will not load: "); });
            const QString what = c.name + ": " + r.error;
            if (notLoad) {
                QVERIFY2(!r.loaded, qPrintable(c.name + ": loaded although the check said it would not"));
                continue;
            }
            QVERIFY2(r.loaded, qPrintable(what));
            QVERIFY2(!r.quests.isEmpty(), qPrintable(what));
            if (c.findings.isEmpty()) {
                for (const JythonScenarioResult& s : r.scenarios)
                    QVERIFY2(s.error.isEmpty(), qPrintable(c.name + " / " + s.name + ": " + s.error));
            } else if (c.shows) {
                QVERIFY2(c.shows(r), qPrintable(c.name + ": the fault does not show"));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestQuestCheck)
#include "tst_questcheck.moc"
