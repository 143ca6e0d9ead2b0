/*
 * Tests the Python script written for a quest definition, from its smallest parts up to whole
 * scripts. Entries such as "Toad ( 5 )" are first cut into name, variable and id; then come the
 * names a ScriptPlan gives them, the conversion of drop rates, and the script text itself, checked
 * as blocks of lines or byte by byte. The helpers at the top build small definitions, which the
 * cases change where they need to and hand to questScriptText, WriteQuestScript or a plan. Most
 * cases use a comma as decimal separator, so a rate is typed as "1,5". The expected order of lines
 * matters throughout, because a variable is bound where its first row comes up.
 */
#include "base/errors.h"
#include "base/textfile.h"
#include "quest/definition.h"
#include "quest/draft.h"
#include "quest/numbers.h"
#include "quest/script/scriptnames.h"
#include "quest/script/scriptplan.h"
#include "quest/script/scriptwriter.h"
#include "randomquest.h"
#include "timelimit.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

// Lets structure_data put a whole definition in a table column and QFETCH take it out again. The
// macro has to stand at global scope, so it comes before the unnamed namespace.
Q_DECLARE_METATYPE(TQuestDefinition)

namespace {

// Reads a fixture in binary mode, without QIODevice::Text, so CR LF pairs arrive unchanged on
// every platform; the byte comparison in workedExampleIsByteExact depends on that. A file that
// cannot be opened ends the whole run through qFatal instead of passing as empty.
QByteArray fixture(const QString& relative)
{
    QFile file(QStringLiteral(ORVANE_FIXTURES "/") + relative);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(relative));
    return file.readAll();
}

// Splits the script at CR LF and drops the line ends, so tests compare plain lines. Blanks at the
// end of a line stay and count in comparisons, as in "  if False : ".
QStringList scriptLines(const TQuestDefinition& quest)
{
    const QByteArray text = questScriptText(quest, QLatin1Char(','));
    // The removeLast below relies on this: "a\r\nb\r\n" splits into "a", "b" and an empty string,
    // and that last piece is what gets dropped. Without a final line end, a real line would go
    // instead.
    Q_ASSERT(text.endsWith("\r\n"));
    QStringList lines = QString::fromUtf8(text).split(QStringLiteral("\r\n"));
    lines.removeLast(); // after the final line end
    return lines;
}

// The smallest definition the cases start from: a name, an id and no rows. All other fields keep
// their defaults, and some expected lines depend on those, such as the level check against 1 and
// exitQuest(False).
TQuestDefinition baseQuest()
{
    TQuestDefinition quest;
    quest.Name = QStringLiteral("Q");
    quest.Id = QStringLiteral("7");
    return quest;
}

// The braces fill TDropRow by position: monster, item, rate. The rate stays text as typed, since
// turning it into a number is part of what is tested; the default "1" becomes 10000 in the script.
TDropRow drop(const char* monster, const char* item, const char* rate = "1")
{
    return {QString::fromUtf8(monster), QString::fromUtf8(item), QString::fromUtf8(rate)};
}

TRewardRow reward(const char* item, const char* count, const char* rewardItem, const char* rewardCount = "1")
{
    return {QString::fromUtf8(item), QString::fromUtf8(count), QString::fromUtf8(rewardItem),
            QString::fromUtf8(rewardCount)};
}

// Both counts are set to "1"; a case that needs others assigns ItemNeededCount or ItemRewardCount
// afterwards. An empty needed stands for an exchange that asks for no item.
TExchangeRow exchange(const char* npc, const char* needed, const char* give)
{
    return {QString::fromUtf8(npc), QString::fromUtf8(needed), QStringLiteral("1"), QString::fromUtf8(give),
            QStringLiteral("1")};
}

// The words of a script that are the script's own, whatever the quest's entries are called.
const QSet<QString>& scriptOwnNames()
{
    // Built once, on the first call, by writing a sample script and collecting each word in it.
    // The words of its comments and strings count too, and so do the sample's own variables such
    // as ZZ or ZY_DROP, so an entry with one of these names is left out by the caller. The Z names
    // make such a clash unlikely for ordinary entries.
    static const QSet<QString> names = [] {
        TQuestDefinition quest = baseQuest();
        quest.GiveXp = true;
        quest.Drops = {drop("Zz ( 1 )", "Zy ( 2 )")};
        quest.Rewards = {reward("Zy ( 2 )", "1", "Zx ( 3 )")};
        quest.StarterNpcs = {QStringLiteral("Zw ( 4 )")};
        // One exchange asks for an item and the other does not, so the sample holds both the if
        // and the elif branch and both forms of giving. With GiveXp and the drop, reward and
        // starter above, each kind of row adds its words to the set.
        quest.Exchanges = {exchange("Zv ( 5 )", "Zy ( 2 )", "Zu ( 6 )"), exchange("Zt ( 7 )", "", "Zu ( 6 )")};
        QSet<QString> own;
        const QRegularExpression word(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*"));
        for (auto m = word.globalMatch(QString::fromUtf8(questScriptText(quest, QLatin1Char(',')))); m.hasNext();)
            own.insert(m.next().captured());
        return own;
    }();
    return names;
}

} // namespace

class TestScriptWriter : public QObject {
    Q_OBJECT

private slots:
    // The rows fit two separate searches. The name is what stands before the first " ( ", and is
    // empty without one; the variable is that name with a to z raised. The id starts right after
    // the first "( " and loses the last two characters of the entry, normally " )". For "A ( B ( 3
    // )" that gives the name "A" and the id "B ( 3".
    void cuttingRules_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("id");
        QTest::newRow("well formed") << "Marsh_Toad ( 70001 )"
                                     << "Marsh_Toad"
                                     << "MARSH_TOAD"
                                     << "70001";
        QTest::newRow("empty") << ""
                               << ""
                               << ""
                               << "";
        // With no "( " in the entry, the id is cut from the second character up to two before the
        // end, which leaves "o" of "Toad". The odd result is expected as it stands.
        QTest::newRow("typed without parentheses") << "Toad"
                                                   << ""
                                                   << ""
                                                   << "o";
        // After "( " just one character is left, fewer than the two cut from the end, so the id
        // must come out empty.
        QTest::newRow("no id") << "Marsh_Toad ( )"
                               << "Marsh_Toad"
                               << "MARSH_TOAD"
                               << "";
        // The first parenthesis has no blank after it, so neither search stops there.
        // EntryVariable raises letters and nothing more: the parentheses stay in its result,
        // whereas the variables in a script are cleaned for Python, as the structure cases show.
        QTest::newRow("parenthesis inside the name") << "Toad(big) ( 12 )"
                                                     << "Toad(big)"
                                                     << "TOAD(BIG)"
                                                     << "12";
        // The two searches differ here: the name needs the blank before the parenthesis and finds
        // none, while the id does without it and is still 12.
        QTest::newRow("only '( ' without blank before") << "Toad( 12 )"
                                                        << ""
                                                        << ""
                                                        << "12";
        QTest::newRow("accented letters keep their case") << "Crâne_é ( 5 )"
                                                          << "Crâne_é"
                                                          << "CRâNE_é"
                                                          << "5";
        QTest::newRow("first ' ( ' cuts the name") << "A ( B ( 3 )"
                                                   << "A"
                                                   << "A"
                                                   << "B ( 3";
        // These three lengths mark where an entry without parentheses begins to yield an id:
        // nothing is left of two or three characters once the first and the last two are cut, and
        // one letter is left of four.
        QTest::newRow("two characters") << "ab"
                                        << ""
                                        << ""
                                        << "";
        QTest::newRow("three characters") << "abc"
                                          << ""
                                          << ""
                                          << "";
        QTest::newRow("four characters") << "abcd"
                                         << ""
                                         << ""
                                         << "b";
    }
    void cuttingRules()
    {
        QFETCH(QString, entry);
        QFETCH(QString, name);
        QFETCH(QString, variable);
        QFETCH(QString, id);
        QCOMPARE(EntryName(entry), name);
        QCOMPARE(EntryVariable(entry), variable);
        QCOMPARE(EntryId(entry), id);
    }

    // Entries spelt alike once raised share a variable; a to z are the only letters raised, and an
    // entry named like a drop chance meets it. A wrong comparison would merge two variables or
    // split one.
    void variablesMeetBySpelling_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        const auto row = [](const char* name, const QString& a, const QString& b, bool same) {
            QTest::newRow(name) << a << b << same;
        };
        // The two ids differ on purpose. Names that Python accepts are compared by their raised
        // spelling alone, so entries 1 and 2 both get BOG_TOAD.
        row("raised equals capitals", "Bog_toad ( 1 )", "BOG_TOAD ( 2 )", true);
        row("raised from two spellings", "bog_Toad ( 1 )", "BOG_toad ( 2 )", true);
        row("only a to z are raised", "\u00e9 ( 1 )", "\u00c9 ( 2 )", false);
        row("prefix", "TOA ( 1 )", "TOAD ( 2 )", false);
        // The item orb gets the variable ORB and its drop chance the name ORB_DROP, which is
        // exactly the variable of the second entry.
        row("name of a drop chance", "orb ( 1 )", "ORB_DROP ( 2 )", true);
        row("drop chance of one letter", "o ( 1 )", "O_DROP ( 2 )", true);
        row("longer than the drop chance", "orb ( 1 )", "ORB_DROP_ ( 2 )", false);
    }

    void variablesMeetBySpelling()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        // Entry a is the item of the single drop and b is the single starter, so both go through
        // one plan. The monster is always Bat, whose variable BAT none of the rows use.
        TQuestDefinition quest;
        quest.Drops = {{QStringLiteral("Bat ( 9 )"), a, QStringLiteral("1")}};
        quest.StarterNpcs = {b};
        const ScriptPlan plan(quest, QLatin1Char(','));
        const QString variableOfA = plan.names().dropItem(0).variable;
        const QString variableOfB = plan.names().starter(0).variable;
        // The spelling of b decides what is compared: with "_DROP" in it, the starter's variable
        // is held against the name of the drop chance instead of the item's variable. The
        // ORB_DROP_ row takes this path too and must differ by its last character.
        if (b.contains(QLatin1String("_DROP")))
            QCOMPARE(plan.dropChanceName(0) == variableOfB, same);
        else
            QCOMPARE(variableOfA == variableOfB, same);
    }

    // The names the script's module level binds itself, which a variable of the same name would
    // mean instead of its id; names it only uses, or binds inside a handler, are not among them.
    void scriptsOwnNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("own");
        for (const char* name : {"QUEST", "CREATED", "STARTED", "COMPLETED", "completed", "check", "st_check", "Quest",
                                 "State", "QuestState", "JQuest", "sys", "True", "False", "None"})
            QTest::newRow(name) << QString::fromLatin1(name) << true;
        // These rows must come out false. The first argument is the reason, used as the row's
        // name; the second is the name asked about.
        const auto other = [](const char* why, const char* name) {
            QTest::newRow(why) << QString::fromLatin1(name) << false;
        };
        other("imported under another name", "QuestJython");
        other("a package on the import path", "gameserver");
        other("bound inside a handler", "id");
        other("a parameter", "st");
        other("letter case differs", "STATE");
        other("a count function", "getCount_9001");
        other("a variable", "BAT");
    }

    void scriptsOwnNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, own);
        // The question is put to the class and not to a plan, so the answer cannot depend on a
        // quest's rows. That is why a count function or an entry's variable, which come from the
        // rows, is expected to be false.
        QCOMPARE(ScriptPlan::isScriptName(name), own);
    }

    // Many names keep one variable each, in the order of their rows.
    void manyNamesStayApart()
    {
        TQuestDefinition quest;
        for (int i = 0; i < 5000; ++i)
            quest.StarterNpcs.append(QStringLiteral("item_%1 ( %2 )").arg(i).arg(i + 1));
        // QuestNames is built directly, without a ScriptPlan, so this covers the naming alone. Row
        // i is asked for by its index and must give ITEM_i, although its id is i + 1.
        const QuestNames names(quest);
        QSet<QString> seen;
        for (int i = 0; i < 5000; ++i) {
            QCOMPARE(names.starter(i).variable, QStringLiteral("ITEM_%1").arg(i));
            seen.insert(names.starter(i).variable);
        }
        QCOMPARE(seen.size(), 5000);
    }

    // Ids meet without regard to letter case, by Unicode folding where they are not ASCII.
    void idsMeetWhateverTheirCase()
    {
        TQuestDefinition quest;
        // "1f" and "1F" differ in ASCII case, and U+03A3 and U+03C3 are the capital and small
        // Greek sigma, which need Unicode folding. "1e" is there to show that ids differing in
        // more than case keep separate keys.
        quest.StarterNpcs = {QStringLiteral("A ( 1f )"), QStringLiteral("B ( 1F )"), QStringLiteral("C ( \u03a3 )"),
                             QStringLiteral("D ( \u03c3 )"), QStringLiteral("E ( 1e )")};
        QuestNames names(quest);
        QCOMPARE(names.starter(0).key, names.starter(1).key);
        QCOMPARE(names.starter(2).key, names.starter(3).key);
        QVERIFY(names.starter(0).key != names.starter(4).key);
        QVERIFY(names.starter(0).key != names.starter(2).key);
        // Sharing a key with B does not change the variable of the first entry, which still
        // follows its own name.
        QCOMPARE(names.starter(0).variable, QStringLiteral("A"));
    }

    // The check judges a name by where the plan says its variable stands (a line of the module,
    // or inside a handler); in the script written, each variable stands exactly there.
    void variablesStandWhereThePlanSays()
    {
        const QRegularExpression word(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*"));
        // Matches a quoted string, so that the words of a quest name or a message do not count as
        // uses of a variable.
        const QRegularExpression literal(QStringLiteral("\"[^\"]*\""));
        RandomQuest draw(11, 8);
        for (int n = 0; n < 1500; ++n) {
            const TQuestDefinition quest = draw.next(QLatin1Char(','));
            const ScriptPlan plan(quest, QLatin1Char(','));
            QHash<QString, QPair<bool, bool>> planned; // variable -> used at module level, in a handler
            for (int i = 0; i < plan.names().entries().size(); ++i) {
                // Several entries can share one variable, for example the same starter listed
                // twice. Their uses are therefore joined; plain assignment would keep just the
                // last entry's.
                auto& uses = planned[plan.entry(i).variable];
                uses.first = uses.first || plan.uses(i).moduleRef;
                uses.second = uses.second || plan.uses(i).functionRef;
            }
            QSet<QString> chances;
            for (const ScriptPlan::Binding& b : plan.bindings()) {
                // A binding with a negative entry index belongs to no entry. Its name is kept as a
                // drop chance so that the comparison at the end can leave it out.
                if (b.entry < 0)
                    chances.insert(b.name);
            }
            TextFile script;
            // The plan that was just read is also the one written from, so any difference lies
            // between its uses and the lines written. The output is read back from the TextFile's
            // memory.
            WriteQuestScript(plan, QStringLiteral("0"), QStringLiteral("org.keldor"), script);
            const QStringList lines = QString::fromUtf8(script.memory()).split(QStringLiteral("\r\n"));
            QHash<QString, QPair<bool, bool>> written;
            bool variablePart = false;
            // Each line is taken by copy because its quoted strings are removed further down.
            for (QString line : lines) {
                // The variable part runs from its heading to the next empty line. It binds the
                // variables, as in GUARD = 31, and counting those lines would mark each bound
                // variable as used at module level.
                if (line == QLatin1String("# variable definition part"))
                    variablePart = true;
                else if (line.isEmpty())
                    variablePart = false;
                if (variablePart || line.startsWith(QLatin1Char('#')))
                    continue;
                // Function bodies are indented and module lines start in the first column, so a
                // leading blank is enough to tell a handler. A def line itself counts as module
                // level.
                const bool inHandler = line.startsWith(QLatin1Char(' '));
                line.remove(literal);
                for (auto m = word.globalMatch(line); m.hasNext();) {
                    // This also records words such as def or self. They do no harm, since the
                    // comparison goes through the planned variables and looks up just those.
                    auto& uses = written[m.next().captured()];
                    (inHandler ? uses.second : uses.first) = true;
                }
            }
            for (auto it = planned.cbegin(); it != planned.cend(); ++it) {
                // A name the script uses for its own ends (QUEST, st, …) or a drop chance's is
                // not the entry's alone.
                if (chances.contains(it.key()) || scriptOwnNames().contains(it.key()))
                    continue;
                // A variable that does not occur in the lines counted reads as false for both
                // places, because value() then returns a default pair. So an entry planned without
                // any use must indeed leave no trace outside the variable part.
                QVERIFY2(written.value(it.key()) == it.value(),
                         qPrintable(QStringLiteral("quest %1, %2: planned module %3 handler %4, written module %5 "
                                                   "handler %6")
                                        .arg(n)
                                        .arg(it.key())
                                        .arg(it.value().first)
                                        .arg(it.value().second)
                                        .arg(written.value(it.key()).first)
                                        .arg(written.value(it.key()).second)));
            }
        }
    }

    // Writes the script for the stored draft and holds it against the stored script, including
    // blanks and line ends.
    void workedExampleIsByteExact()
    {
        const TQuestDefinition quest = parseDraft(fixture(QStringLiteral("toadhunt/draft.json")), QLatin1Char(','));
        const QByteArray expected = fixture(QStringLiteral("toadhunt/expected/__init__.py"));
        const QByteArray actual = questScriptText(quest, QLatin1Char(','));
        // The line by line pass serves to give a readable message with the first line that
        // differs. Splitting at '\n' leaves each '\r' in its line, so a wrong line end is found as
        // well. If all shared lines agree, one script is longer than the other and the comparison
        // of sizes fails.
        if (actual != expected) {
            const QList<QByteArray> a = actual.split('\n'), e = expected.split('\n');
            for (qsizetype i = 0; i < qMin(a.size(), e.size()); ++i)
                QVERIFY2(a[i] == e[i], qPrintable(QStringLiteral("line %1: got [%2] want [%3]")
                                                      .arg(i + 1)
                                                      .arg(QString::fromUtf8(a[i]), QString::fromUtf8(e[i]))));
            QCOMPARE(a.size(), e.size());
        }
        // Counts the line ends of the fixture, not of the result: it fails if the stored file
        // loses its CR LF, for instance through a conversion to LF.
        QCOMPARE(expected.count("\r\n"), 112);
    }

    // Each case: a definition, a block of lines that must stand together in the script,
    // and lines that must not appear at all.
    void structure_data()
    {
        QTest::addColumn<TQuestDefinition>("quest");
        QTest::addColumn<QStringList>("block");
        QTest::addColumn<QStringList>("absent");

        // With no rewards there is nothing to test, yet Python needs a condition, so check gets
        // "if False" and its body stays valid. With no exchanges the onTalk handler is left out
        // altogether.
        TQuestDefinition empty = baseQuest();
        QTest::newRow("all lists empty") << empty
                                         << QStringList{"# variable definition part",
                                                        "",
                                                        "# Count Code part",
                                                        "# Complete code part",
                                                        "def completed(st) :",
                                                        "  st.setState(COMPLETED)",
                                                        "  st.clearQuestDrops()",
                                                        "  st.exitQuest(False)",
                                                        "  return",
                                                        "",
                                                        "def check(st) :",
                                                        "  if False : ",
                                                        "    completed(st)"}
                                         << QStringList{"  def onTalk (self,npcid,st):",
                                                        "  st.getPlayer().addExpAndSp(0,0)"};
        QTest::newRow("empty lists: registrations keep their comments")
            << empty
            << QStringList{"# Quest NPC starter initialization",
                           "",
                           "# Quest Item Drop initialization",
                           "",
                           "# Quest mob initialization",
                           "",
                           "# Quest NPC initialization",
                           "#",
                           "# Orvane V 0.43 Beta created by Tessaly",
                           "#"}
            << QStringList{};

        // Neither "010" nor "x" is read as a number; both go into the call character by character.
        TQuestDefinition repeatXp = baseQuest();
        repeatXp.Repeatable = true;
        repeatXp.GiveXp = true;
        repeatXp.Xp = QStringLiteral("010");
        repeatXp.Sp = QStringLiteral("x");
        QTest::newRow("repeatable with XP copied as typed")
            << repeatXp << QStringList{"  st.getPlayer().addExpAndSp(010,x)", "  st.exitQuest(True)", "  return"}
            << QStringList{"  st.exitQuest(False)"};

        // Repeatable decides the exit in completed, not the one in the level check, which is
        // expected to be True although this quest cannot be repeated.
        TQuestDefinition notRepeatable = baseQuest();
        notRepeatable.Xp = QStringLiteral("5");
        QTest::newRow("XP off leaves it out, start check still exits True")
            << notRepeatable << QStringList{"  if st.getPlayer().getLevel() < 1 :", "    st.exitQuest(True)"}
            << QStringList{"  st.getPlayer().addExpAndSp(5,0)"};

        // Three rows look at the same quest because the parts treat a repeated starter
        // differently: addStartNpc is written once per row, while the variable and the talk id are
        // written once per NPC.
        TQuestDefinition starterTwice = baseQuest();
        starterTwice.StarterNpcs = {"Guard ( 31 )", "Guard ( 31 )"};
        QTest::newRow("starter twice: two J2 lines")
            << starterTwice
            << QStringList{"# Quest NPC starter initialization", "QUEST.addStartNpc(31)", "QUEST.addStartNpc(31)", ""}
            << QStringList{};
        QTest::newRow("starter twice: one variable and one talk id")
            << starterTwice << QStringList{"# variable definition part", "GUARD = 31", ""} << QStringList{};
        QTest::newRow("starter twice: talk id once")
            << starterTwice << QStringList{"# Quest NPC initialization", "STARTED.addTalkId(31)", "#"} << QStringList{};

        // Exchange rows bind their variables before the starters do, so id 1 is already taken by
        // MIRA_EXCHANGE when the starter Mira comes up, and just ANN is left to add. Talk ids go
        // the other way round: starters give 2 and 1, then the exchanges add 3, as 1 is already
        // there.
        TQuestDefinition both = baseQuest();
        both.StarterNpcs = {"Ann ( 2 )", "Mira ( 1 )"};
        both.Exchanges = {exchange("Mira_Exchange ( 1 )", "", "Coin ( 9 )"), exchange("Bob ( 3 )", "", "Hat ( 8 )")};
        QTest::newRow("starter also exchange NPC: bound by its exchange row")
            << both << QStringList{"# variable definition part",
                                   "MIRA_EXCHANGE = 1",
                                   "COIN = 9",
                                   "BOB = 3",
                                   "HAT = 8",
                                   "ANN = 2",
                                   ""}
            << QStringList{"MIRA = 1"};
        QTest::newRow("talk ids: starters first, then exchange NPCs, once each")
            << both
            << QStringList{"# Quest NPC initialization", "STARTED.addTalkId(2)", "STARTED.addTalkId(1)",
                           "STARTED.addTalkId(3)", "#"}
            << QStringList{};

        // The needed count 4 appears in the test of the second branch, while takeItems gets -1.
        // The giveItems lines are indented alike with or without a test above them, which Python
        // accepts because any deeper indentation opens a block.
        TQuestDefinition three = baseQuest();
        three.Exchanges = {exchange("A ( 1 )", "", "X ( 11 )"), exchange("B ( 2 )", "Y ( 12 )", "Z ( 13 )"),
                           exchange("C ( 3 )", "", "X ( 11 )")};
        three.Exchanges[1].ItemNeededCount = QStringLiteral("4");
        three.Exchanges[2].ItemRewardCount = QStringLiteral("7");
        QTest::newRow("three exchanges: if, elif, elif; no item needed gives H5 directly")
            << three
            << QStringList{"  def onTalk (self,npcid,st):",
                           "    if npcid == A : ",
                           "        st.giveItems(X,1)",
                           "    elif npcid == B : ",
                           "      if st.getQuestItemsCount(Y) >= 4 :",
                           "        st.takeItems(Y,-1)",
                           "        st.giveItems(Z,1)",
                           "    elif npcid == C : ",
                           "        st.giveItems(X,7)",
                           "    return",
                           "",
                           "# Quest class and state definition"}
            << QStringList{};

        // A row binds its item first, then the monster, then the chance: SKIN, TOAD, SKIN_DROP.
        // The second row finds TOAD bound and adds EYE and EYE_DROP. Drops and kill ids are still
        // written for each row, so addKillId(TOAD) stands twice.
        TQuestDefinition twoItems = baseQuest();
        twoItems.Drops = {drop("Toad ( 5 )", "Skin ( 9 )", "1"), drop("Toad ( 5 )", "Eye ( 8 )", "2")};
        QTest::newRow("one monster, two items: two drops and two kill ids")
            << twoItems
            << QStringList{"# Quest Item Drop initialization",
                           "STARTED.addQuestDrop(TOAD,SKIN,SKIN_DROP)",
                           "STARTED.addQuestDrop(TOAD,EYE,EYE_DROP)",
                           "",
                           "# Quest mob initialization",
                           "STARTED.addKillId(TOAD)",
                           "STARTED.addKillId(TOAD)",
                           ""}
            << QStringList{};
        QTest::newRow("one monster, two items: variables in order")
            << twoItems
            << QStringList{"# variable definition part", "SKIN = 9", "TOAD = 5", "SKIN_DROP = 10000", "EYE = 8",
                           "EYE_DROP = 20000",           ""}
            << QStringList{};

        // "skin" raised is SKIN with the same id 9, so its chance is already bound at 30000. Were
        // the second rate converted, it would raise EConvertError and there would be no script to
        // compare.
        TQuestDefinition laterRateNotRead = baseQuest();
        laterRateNotRead.Drops = {drop("A ( 1 )", "Skin ( 9 )", "3"), drop("B ( 2 )", "skin ( 9 )", "not a number")};
        QTest::newRow("a repeated item's later rate is never converted")
            << laterRateNotRead << QStringList{"SKIN = 9", "A = 1", "SKIN_DROP = 30000", "B = 2", ""} << QStringList{};

        // Count functions are named by item id and written once per id, so Token and token, both
        // 20, share getCount_20. The condition in check has one term per reward row instead, and
        // the shared function is called twice there.
        TQuestDefinition fromExchange = baseQuest();
        fromExchange.Drops = {drop("A ( 1 )", "Skin ( 9 )")};
        fromExchange.Exchanges = {exchange("N ( 3 )", "", "Token ( 20 )")};
        fromExchange.Rewards = {reward("Skin ( 9 )", "2", "Hat ( 30 )"), reward("Token ( 20 )", "1", "Cap ( 31 )"),
                                reward("token ( 20 )", "1", "Cap ( 31 )")};
        QTest::newRow("reward from an exchange gets its count function once")
            << fromExchange
            << QStringList{"# Count Code part",
                           "def getCount_9(st) :",
                           "  return st.getQuestItemsCount(SKIN)",
                           "",
                           "def getCount_20(st) :",
                           "  return st.getQuestItemsCount(TOKEN)",
                           "",
                           "# Complete code part"}
            << QStringList{};
        QTest::newRow("two rewards: the condition line")
            << fromExchange
            << QStringList{"def check(st) :",
                           "  if getCount_9(st) >= 2   and getCount_20(st) >= 1   and getCount_20(st) >= 1 : "}
            << QStringList{};

        // The blank in front of 12 must survive into "Quest( 12", since the id is copied as typed.
        TQuestDefinition blankName = baseQuest();
        blankName.Name = QStringLiteral("Toad Hunt");
        blankName.Id = QStringLiteral(" 12");
        QTest::newRow("name with a blank and ID as typed")
            << blankName << QStringList{"print \"importing quests: Toad Hunt\"", "import sys"} << QStringList{};
        QTest::newRow("quest object line")
            << blankName << QStringList{"QUEST     = Quest( 12,\"Toad Hunt\", \"Toad Hunt\")"} << QStringList{};

        // Each character Python does not take in a name turns into an underscore: "Wîng-x" gives
        // W_NG_X and "Mage's" gives MAGE_S. That leaves the script in pure ASCII, so the encoding
        // line must be absent. The rate 0,0001 is the smallest that comes out as exactly 1.
        TQuestDefinition oddNames = baseQuest();
        oddNames.Drops = {drop("Mage's Orb ( 4 )", "Wîng-x ( 6 )", "0,0001")};
        QTest::newRow("names Python refuses are cleaned")
            << oddNames << QStringList{"W_NG_X = 6", "MAGE_S_ORB = 4", "W_NG_X_DROP = 1", ""}
            << QStringList{"# -*- coding: utf-8 -*-"};

        // A cleaned name that another id holds gets its own id; names Python takes stay as they are.
        TQuestDefinition meeting = baseQuest();
        // Orb_s needs no cleaning and holds ORB_S with id 5. Orb's cleans to the same name with id
        // 4 and becomes ORB_S_4; the spelling with the acute accent also has id 4 and shares that
        // variable, so it adds no line. Orb+s becomes ORB_S_9. The chances follow the final names,
        // as in ORB_S_4_DROP, and 2Bat gets an underscore in front because a Python name cannot
        // start with a digit.
        meeting.Drops = {drop("2Bat ( 7 )", "Orb_s ( 5 )", "1"), drop("Bat ( 8 )", "Orb's ( 4 )", "2"),
                         drop("Bat ( 8 )", "Orb\u00b4s ( 4 )", "2"), drop("Bat ( 8 )", "Orb+s ( 9 )", "3")};
        QTest::newRow("cleaned names that meet") << meeting
                                                 << QStringList{"ORB_S = 5",
                                                                "_2BAT = 7",
                                                                "ORB_S_DROP = 10000",
                                                                "ORB_S_4 = 4",
                                                                "BAT = 8",
                                                                "ORB_S_4_DROP = 20000",
                                                                "ORB_S_9 = 9",
                                                                "ORB_S_9_DROP = 30000",
                                                                ""}
                                                 << QStringList{};

        // Text outside ASCII is left only in the quest name; the script then names its encoding first.
        TQuestDefinition foreign = baseQuest();
        // Python looks for an encoding declaration in the first two lines alone, so it has to come
        // before the usual heading.
        foreign.Name = QString::fromUtf8("Krötenjagd");
        QTest::newRow("encoding line for text outside ASCII")
            << foreign << QStringList{"# -*- coding: utf-8 -*-", "#", "# Quest generated by Orvane V 0.43 Beta"}
            << QStringList{};
    }
    void structure()
    {
        QFETCH(TQuestDefinition, quest);
        QFETCH(QStringList, block);
        QFETCH(QStringList, absent);
        const QStringList lines = scriptLines(quest);
        bool found = false;
        // Slides a window the size of the block over the script, so its lines must follow one
        // another without gaps. A block longer than the script skips the loop and counts as not
        // found.
        for (qsizetype i = 0; !found && i + block.size() <= lines.size(); ++i)
            found = lines.mid(i, block.size()) == block;
        QVERIFY2(found, qPrintable(QStringLiteral("block not found:\n%1\nin:\n%2")
                                       .arg(block.join(QLatin1Char('\n')), lines.join(QLatin1Char('\n')))));
        // Whole lines are compared, so "MIRA = 1" is not mistaken for part of a longer line such
        // as "MIRA_EXCHANGE = 1".
        for (const QString& line : absent)
            QVERIFY2(!lines.contains(line), qPrintable(line));
    }

    // A rate is a percentage and the result counts millionths, so the factor is 10000: "35,5"
    // gives 355000 and "100" gives 1000000. Rows with an error carry 0 as a filler that is not
    // compared.
    void dropNumbers_data()
    {
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<qint64>("millionths");
        QTest::addColumn<QString>("error");
        const QChar comma(QLatin1Char(',')), point(QLatin1Char('.'));
        const QString none;
        // The message is expected to quote the rate exactly as typed, blanks included.
        const auto invalid = [](const char* text) {
            return QStringLiteral("'%1' is not a valid floating point value").arg(QString::fromUtf8(text));
        };
        const QString overflow = QStringLiteral("Invalid floating point operation");
        QTest::newRow("100") << "100" << comma << qint64(1000000) << none;
        QTest::newRow("35,5") << "35,5" << comma << qint64(355000) << none;
        QTest::newRow("0,0001") << "0,0001" << comma << qint64(1) << none;
        // 0,00005 times 10000 is 0.5, which lies between 0 and 1 and goes to the even 0; the next
        // row gives 1.5, which goes to 2. The slightest excess over the half, as in 0,000050001,
        // rounds up.
        QTest::newRow("half goes to even 0") << "0,00005" << comma << qint64(0) << none;
        QTest::newRow("half goes to even 2") << "0,00015" << comma << qint64(2) << none;
        QTest::newRow("above half rounds up") << "0,000050001" << comma << qint64(1) << none;
        QTest::newRow("far below half") << "0,0000001" << comma << qint64(0) << none;
        QTest::newRow("exponent") << "1E2" << comma << qint64(1000000) << none;
        QTest::newRow("negative exponent") << "25e-1" << comma << qint64(25000) << none;
        QTest::newRow("blanks and sign") << "  -12,25 " << comma << qint64(-122500) << none;
        QTest::newRow("plus sign") << "+1" << comma << qint64(10000) << none;
        QTest::newRow("leading separator") << ",5" << comma << qint64(5000) << none;
        QTest::newRow("trailing separator") << "7," << comma << qint64(70000) << none;
        QTest::newRow("point locale") << "35.5" << point << qint64(355000) << none;
        // A zero stays zero whatever its exponent, and a huge negative exponent brings a value
        // down to zero; neither may be reported as an overflow.
        QTest::newRow("zero with huge exponent") << "0E999999999999999" << comma << qint64(0) << none;
        QTest::newRow("tiny with huge negative exponent") << "5E-999999999999" << comma << qint64(0) << none;
        // Times 10000 this is exactly the largest qint64, with 19 digits. A double holds about 16,
        // so the row fails if the conversion passes through one. The rows below cover the smallest
        // value and the first one too large.
        QTest::newRow("largest") << "922337203685477,5807" << comma << qint64(9223372036854775807LL) << none;
        QTest::newRow("smallest") << "-922337203685477,5808" << comma << std::numeric_limits<qint64>::min() << none;
        QTest::newRow("one past largest") << "922337203685477,5808" << comma << qint64(0) << overflow;
        QTest::newRow("huge exponent") << "1E30" << comma << qint64(0) << overflow;
        // A point is refused where the comma is the separator, although the same text is valid in
        // the point locale row.
        QTest::newRow("point in comma locale") << "35.5" << comma << qint64(0) << invalid("35.5");
        QTest::newRow("empty") << "" << comma << qint64(0) << invalid("");
        QTest::newRow("blanks only") << "   " << comma << qint64(0) << invalid("   ");
        QTest::newRow("separator only") << "," << comma << qint64(0) << invalid(",");
        QTest::newRow("two separators") << "1,2,3" << comma << qint64(0) << invalid("1,2,3");
        QTest::newRow("exponent without digits") << "1E" << comma << qint64(0) << invalid("1E");
        QTest::newRow("exponent with sign only") << "1e+" << comma << qint64(0) << invalid("1e+");
        QTest::newRow("two signs") << "--1" << comma << qint64(0) << invalid("--1");
        QTest::newRow("blank inside") << "1 0" << comma << qint64(0) << invalid("1 0");
        QTest::newRow("hex is not a rate") << "$10" << comma << qint64(0) << invalid("$10");
        QTest::newRow("percent sign") << "5%" << comma << qint64(0) << invalid("5%");
    }
    void dropNumbers()
    {
        QFETCH(QString, rate);
        QFETCH(QChar, separator);
        QFETCH(qint64, millionths);
        QFETCH(QString, error);
        // Both outcomes are checked: a result where an error was expected fails at the QVERIFY2,
        // and an error where none was expected fails because its text is compared with an empty
        // one.
        try {
            const qint64 result = dropNumber(rate, separator);
            QVERIFY2(error.isEmpty(), "no error raised");
            QCOMPARE(result, millionths);
        } catch (const EConvertError& e) {
            QCOMPARE(e.text(), error);
        }
    }

    void badRateStopsTheScriptAtItsLine()
    {
        TQuestDefinition quest = baseQuest();
        // The second rate uses a point while the script is written for a comma, so it fails to
        // convert. Its item is new, which makes the writer reach the conversion at all.
        quest.Drops = {drop("A ( 1 )", "Skin ( 9 )", "1"), drop("B ( 2 )", "Eye ( 8 )", "35.5")};
        TextFile out;
        QVERIFY_THROWS_EXCEPTION(EConvertError, WriteQuestScript(quest, "0.43 Beta", "org.keldor", ',', out));
        const QByteArray written = out.memory();
        // Lines go out as they are made and stay in the output after the exception. The second
        // row's item and monster are already written when its chance fails, so the text ends at B
        // = 2.
        QVERIFY(written.endsWith("SKIN_DROP = 10000\r\nEYE = 8\r\nB = 2\r\n"));
    }

    // Guards against lookups that slow down with the number of rows. Monster ids start at 100000
    // and item ids stay below 5000, so the two do not meet, while each item occurs in two rows.
    void tenThousandDropRowsAreFast()
    {
        TQuestDefinition quest = baseQuest();
        for (int i = 0; i < 10000; ++i)
            quest.Drops.append({QStringLiteral("Mob%1 ( %1 )").arg(100000 + i),
                                QStringLiteral("Item%1 ( %1 )").arg(i % 5000), QStringLiteral("1,5")});
        // Ten thousand rows for one NPC put the load on recognising repeats, which share one
        // variable and one talk id.
        quest.StarterNpcs.fill(QStringLiteral("Npc ( 77 )"), 10000);
        QElapsedTimer timer;
        timer.start();
        const QByteArray script = questScriptText(quest, QLatin1Char(','));
        // The limit is one second times TimeLimitScale, and it covers both planning and writing.
        QVERIFY2(timer.elapsed() < 1000 * TimeLimitScale, qPrintable(QString::number(timer.elapsed()) + " ms"));
        // Two rows share each item, so 10000 rows must give 5000 chances, each 1,5 times 10000.
        QCOMPARE(script.count("_DROP = 15000\r\n"), 5000);
    }
};

// Supplies main with an event loop but no GUI, so the tests run without a display. The moc output
// is included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestScriptWriter)
#include "tst_scriptwriter.moc"
