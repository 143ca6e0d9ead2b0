// The script check against what Jython really does. One table of quests: each row gives the
// findings the check must report, and the same rows are compiled and loaded in one Jython start,
// where a clean quest must load, a "will not load" quest must fail to load, and a "will
// misbehave" quest must load and show its fault where the engine stand-ins can see it.

#include "base/errors.h"
#include "jythonrunner.h"
#include "quest/check/questcheck.h"
#include "quest/script/scriptwriter.h"
#include "timelimit.h"

#include <QtTest>

#include <functional>

using Handler = JythonScenario::Handler;
using Area = QuestFinding::Area;

namespace {

// jythonAgrees compares this whole with the page a completion returned, so wording and tags must
// equal what the written script sends for a quest whose texts were left alone. The "no reward
// rows" case expects it even with 1000 Orbs in the bag.
const QString ContinuePage = "<HTML><BODY>You don't have enough item, continue your quest</BODY></HTML>";
const QString RewardPage = "<HTML><BODY>You've got all items, here is your reward</BODY></HTML>";

// A quest with one of everything that the check calls clean.
TQuestDefinition orbHunt()
{
    // The rows lean on one another: the Bat drops the Orb that both the reward row and the
    // exchange ask for, and the Sage who starts the quest also makes the exchange. Changing an id
    // here changes the expected texts of many cases below, and the scenarios that carry 8001 or
    // talk to 30001.
    TQuestDefinition q;
    q.Name = "OrbHunt";
    q.Id = "700";
    q.MinLevel = "5";
    q.Repeatable = true;
    q.GiveXp = true;
    q.Xp = "100";
    q.Sp = "10";
    // The position in the braces is the column a finding names, counted from 0: monster, quest
    // item, rate. A bad rate in this row is therefore reported as "Drops 1:2".
    q.Drops = {{"Bat ( 20001 )", "Orb ( 8001 )", "50"}};
    // The columns are quest item, its quantity, reward item, its quantity, so a bad reward
    // quantity is "Rewards 1:3". The five Orbs asked for here are why most completion scenarios
    // carry {8001, 5}.
    q.Rewards = {{"Orb ( 8001 )", "5", "Ring ( 8100 )", "1"}};
    q.StarterNpcs = {"Sage ( 30001 )"};
    // The columns are NPC, needed item, its quantity, reward item, its quantity. One Orb buys one
    // Map, so talk(30001, {{8001, 1}}) is just enough for the exchange to happen.
    q.Exchanges = {{"Sage ( 30001 )", "Orb ( 8001 )", "1", "Map ( 8002 )", "1"}};
    return q;
}

TQuestDefinition with(const std::function<void(TQuestDefinition&)>& change)
{
    // Each call starts from a fresh orbHunt(), so a change made for one case never reaches
    // another, and a case spells out only what differs from the clean quest. A finding it brings
    // can then be put down to that change.
    TQuestDefinition q = orbHunt();
    change(q);
    return q;
}

JythonScenario complete(const QMap<int, qint64>& items, const QString& name = "complete")
{
    // The bag is filled before the event is sent and the quest is already in the state Started.
    // Level 5 equals orbHunt's MinLevel, so the level is at the quest's own minimum.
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
    // Sends the same event as complete() but leaves the state at the scenario's default and the
    // bag untouched. The state is thus what separates starting the quest from completing it.
    JythonScenario s;
    s.name = "start";
    s.event = "x";
    s.level = level;
    return s;
}

JythonScenario talk(int npc, const QMap<int, qint64>& items = {})
{
    // Goes to the talk handler instead of the event handler, so it names an NPC id and no event.
    // Items are empty by default, which the cases use where an NPC hands something over without
    // being given anything.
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
    // Indexed by the number of the Area value, so the order here must follow the enumeration. A
    // value added in the middle there without a name here would shift the later names or read past
    // the end.
    static const char* const areas[] = {"Name",  "Id",      "MinLevel", "Xp",        "Sp",
                                        "Drops", "Rewards", "Starters", "Exchanges", "Texts"};
    // Row 0 stands for the quest itself or a whole table, and column -1 for no single cell; rows
    // count from 1 and columns from 0. For Texts the row is the text: 1 the start page, 2 the
    // agree link. The finding's own text goes in last, so a percent sign in it, as in the monster
    // Bat%2, is not taken for a place to fill.
    return QStringLiteral("%1 %2:%3 %4")
        .arg(QLatin1String(areas[int(f.area)]))
        .arg(f.row)
        .arg(f.column)
        .arg(questFindingLine(f));
}

// Returns true when the script's registrations or handlers show the fault the check names.
using Shows = std::function<bool(const JythonScriptResult&)>;

// One quest serves two tests: findings() compares the check's report with the findings, and
// jythonAgrees() derives from the same strings whether the script must load, must fail to load, or
// must load and show a fault. The phrases "will not load" and "will misbehave" therefore steer the
// second test and are not just wording.
struct Case {
    QString name;
    TQuestDefinition quest;
    // Compared whole, so the order counts as well as the text. An empty list means the quest is
    // clean, and then each of its scenarios must also run without an error.
    QStringList findings;
    QList<JythonScenario> scenarios; // run on a clean or misbehaving quest
    Shows shows;                     // for "will misbehave": the fault seen in Jython
    // Set for a form whose rows each bring a finding of their own, which would bury the one about
    // size under hundreds of lines. Only findings with row 0 are then compared.
    bool skipRowFindings = false;    // only the findings of the quest and its whole tables are compared
    bool early = false;              // reported as too large within the check's margin: Jython still loads it
};

JythonState started(const JythonScriptResult& r)
{
    // An empty state stands in when no quest registered, so a Shows function can index freely. A
    // fault shown by something absent, such as 31 missing from killIds, would hold for that empty
    // state too; jythonAgrees rules this out by requiring a registered quest before it calls
    // shows.
    return r.quests.isEmpty() ? JythonState{} : r.quests.front().state("Started");
}

QList<Case> cases()
{
    // The table is built anew on every call, and findings() looks a case up by the index
    // findings_data() gave it. The content and order must therefore come out the same each time:
    // nothing here may depend on chance or on earlier calls.
    QList<Case> all;
    const auto clean = [&](const QString& name, const TQuestDefinition& q, QList<JythonScenario> scenarios = {}) {
        all.append({name, q, {}, scenarios, {}});
    };
    // Without shows, a "will misbehave" case asks no more of Jython than that the script loads and
    // registers a quest. For a "will not load" case the scenarios and shows are not looked at.
    const auto found = [&](const QString& name, const TQuestDefinition& q, const QStringList& findings,
                           QList<JythonScenario> scenarios = {}, Shows shows = {}) {
        all.append({name, q, findings, scenarios, shows});
    };

    // Clean: everything the writer writes is valid Python meaning what was typed.
    clean("one of everything", orbHunt(), {start(5), complete({{8001, 5}}), talk(30001, {{8001, 1}})});
    // Repeats do no harm while name and number agree: Guard is 31 as a starter twice and as a
    // monster. The second Orb rate, 50,0, gives the same drop number as 50, namely 500000, so no
    // rate is lost. Compare "second rate for an item", where the rates differ.
    clean("same entry twice", with([](TQuestDefinition& q) {
              q.StarterNpcs = {"Guard ( 31 )", "Guard ( 31 )"};
              q.Drops.append({"Guard ( 31 )", "Orb ( 8001 )", "50,0"}); // the same rate written otherwise
          }));
    // Bound by the exchange row first; the starter's own name is written nowhere.
    clean("starter named otherwise than its exchange row",
          with([](TQuestDefinition& q) { q.StarterNpcs = {"Old Sage's ( 30001 )"}; }));
    // 0x2BC is 2 * 256 + 11 * 16 + 12 = 700, the same quest ID as before. The quest ID may be
    // written in hex; the ids in the tables may not, as "hex ids spelt two ways" shows.
    clean("hex and blank-led ids read as typed", with([](TQuestDefinition& q) { q.Id = " 0x2BC"; }));
    // A reward item needs a source, and an exchange counts as one just as a drop does. The Map
    // comes only from the Sage here; without that rule this quest would be reported like "reward
    // item nobody brings".
    clean("reward item from an exchange", with([](TQuestDefinition& q) {
              q.Rewards = {{"Map ( 8002 )", "1", "Ring ( 8100 )", "1"}};
          }),
          {complete({{8002, 1}})});
    // GiveXp governs both amounts. Written out, neither x nor 08 would pass as a whole number, so
    // the quest is clean only because the check leaves them alone while the flag is off.
    clean("XP and SP not given are not written", with([](TQuestDefinition& q) {
              q.GiveXp = false;
              q.Xp = "x";
              q.Sp = "08";
          }));
    // The amount must fit -2147483648 to 2147483647, and 3000000000 lies above that. Row 0 and
    // column -1 appear since the amount belongs to the quest and to no table.
    found("XP past a Java int", with([](TQuestDefinition& q) { q.Xp = "3000000000"; }),
          {"Xp 0:-1 will not load: XP amount: '3000000000' is not a whole number (decimal digits, an optional sign, no "
           "leading zero, -2147483648 to 2147483647)"});
    // Names Python would refuse are cleaned into valid ones.
    const auto dropItem = [](const QString& item) {
        // The item is renamed in the drop and in the reward together, so the reward still has its
        // source. Exchanges and starters are emptied because the exchange would otherwise go on
        // asking for the item under its old name.
        return with([item](TQuestDefinition& q) {
            q.Drops[0].QuestItem = item;
            q.Rewards[0].QuestItem = item;
            q.Exchanges.clear();
            q.StarterNpcs.clear();
        });
    };
    // Nothing else in orbHunt refers to the monster, so its text can change alone without
    // upsetting another row.
    const auto monster = [](const QString& text) {
        return with([text](TQuestDefinition& q) { q.Drops[0].Monster = text; });
    };
    // The apostrophe touches only the variable name; the id stays 8001. The scenario brings five
    // of that id, which shows that the cleaned name still leads to the right item.
    clean("apostrophe", dropItem("Mage's_Orb ( 8001 )"), {complete({{8001, 5}})});
    clean("non-ASCII letter", monster(QString::fromUtf8("Bät ( 20001 )")));
    clean("colon", monster("Bat:Red ( 20001 )"));
    clean("percent", monster("Bat%2 ( 20001 )"));
    clean("hyphen", monster("Red-Bat ( 20001 )"));
    clean("starts with a digit", monster("2Bat ( 20001 )"));
    // Orb's and Orb_s come to the same name once cleaned, but were typed differently and have
    // different ids. They must stay two variables, so the scenario brings the exact amount of
    // each. The same typed name with two ids is another matter: see "two monsters called Guard".
    clean("cleaned names that meet keep apart", with([](TQuestDefinition& q) {
              q.Drops.append({"Bat ( 20001 )", "Orb's ( 8012 )", "10"});
              q.Drops.append({"Bat ( 20001 )", "Orb_s ( 8013 )", "20"});
              q.Rewards.append({"Orb's ( 8012 )", "1", "Ring ( 8100 )", "1"});
              q.Rewards.append({"Orb_s ( 8013 )", "2", "Ring ( 8100 )", "1"});
          }),
          {complete({{8001, 5}, {8012, 1}, {8013, 2}})});

    // Will not load.
    found("typed without the parentheses", monster("Giant Toad"),
          {"Drops 1:0 will not load: Drop row 1: monster 'Giant Toad' has no id: pick it with \"L\" or write it as "
           "'Name ( id )'"});
    found("empty parentheses", with([](TQuestDefinition& q) { q.StarterNpcs = {"Sage ( )"}; }),
          {"Starters 1:0 will not load: Starter NPC 1: 'Sage ( )' has no id: pick it with \"List\" or write it as "
           "'Name ( id )'"});
    // A number alone is not taken for an id, however plain it looks: the id is what stands between
    // the parentheses. Accepting it would leave the entry without a name to build a variable from.
    found("bare number for a starter", with([](TQuestDefinition& q) { q.StarterNpcs = {"30001"}; }),
          {"Starters 1:0 will not load: Starter NPC 1: '30001' has no id: pick it with \"List\" or write it as "
           "'Name ( id )'"});
    // One name breaks two rules, and both are reported, the blank first. Jython fails on the
    // folder Orbjagd_Süd, and since any "will not load" finding decides the matter, jythonAgrees
    // expects no load in spite of the milder first line.
    found("name outside ASCII", with([](TQuestDefinition& q) { q.Name = QString::fromUtf8("Orbjagd Süd"); }),
          {QString::fromUtf8("Name 0:-1 will misbehave: Quest name: Orbjagd Süd holds a blank: the start page's link "
                             "\"bypass -h Quest Orbjagd Süd agree\" names the quest Orbjagd"),
           QString::fromUtf8("Name 0:-1 will not load: Quest name: Orbjagd Süd gives the quest folder Orbjagd_Süd, "
                             "which the game server cannot import: Jython 2.7 imports only package names in ASCII")});
    // The start page's own agree link is Orvane's; one more in the operator's words, however
    // spelt, lets a player start the quest twice. Links to other quests or events are theirs.
    const QString twice = QStringLiteral(
        "will misbehave: %1: holds a link to the agree event of quest OrbHunt beside the one Orvane writes: players "
        "could start the quest twice");
    // Upper case, doubled blanks, a tab and single quotes must not hide the link, so the two texts
    // use a different spelling each. Both are reported because the page and the label end up on
    // the same start page.
    found("second agree link on the start page", with([](TQuestDefinition& q) {
              q.Texts.StartPage = "Help me!<br><a action=\"bypass -h Quest OrbHunt agree\">Now</a>";
              q.Texts.AgreeLabel = "Yes <a action='BYPASS  -h quest OrbHunt\tagree'>twice</a>";
          }),
          {"Texts 1:-1 " + twice.arg("Start page"), "Texts 2:-1 " + twice.arg("Agree link")}, {start(5)});
    // Jython keeps a text as one constant of its function, whatever its length: long texts make
    // no function too large, so they are no finding of the size check.
    clean("100 KB in every text", with([](TQuestDefinition& q) {
              // Walking kQuestTexts covers each text it lists, also one added later. At 102400
              // characters each, a single text is already longer than the 65535 bytes of code a
              // method may hold, so the quest would fail if texts counted towards that size.
              for (const QuestText& text : kQuestTexts)
                  q.Texts.*text.text = QString(100 * 1024, QLatin1Char('w'));
          }),
          {start(5), complete({{8001, 5}})});
    // Words that end inside a tag, a quoted value or a comment take in the agree link after them.
    const QString noLink = QStringLiteral(
        "Texts 1:-1 will misbehave: Start page: ends inside %1, which takes in the agree link after it: players could "
        "not start the quest");
    // The third value is the wording the finding must use for what was left open. In the last text
    // the quote before bypass is never closed, so the > after agree belongs to the value and ends
    // no tag.
    for (const auto& [name, text, open] :
         {std::tuple("open comment", "Hello <!-- a note", "a comment"),
          std::tuple("open tag", "Hello <font color=LEVEL", "a tag"),
          std::tuple("open quoted value", "Hello <a action=\"bypass -h Quest Other agree>x</a>", "a quoted value")})
        found(name, with([text](TQuestDefinition& q) { q.Texts.StartPage = QString::fromUtf8(text); }),
              {noLink.arg(QLatin1String(open))}, {start(5)});
    // Looks like open HTML but is not: the < before a blank and the one before a digit begin no
    // tag, the comment and the font tag are closed, and quotes outside a tag are plain text.
    clean("HTML closed before the link", with([](TQuestDefinition& q) {
              q.Texts.StartPage = "a < b, <!-- note --> <font color='LEVEL'>\"x > y\"</font> <br/> 3<4";
          }));
    // Near misses of the agree link: a longer quest name, a longer event name, and another event
    // of the same quest. A comparison that stopped at the first matching letters would report the
    // first two.
    clean("links of other quests and events", with([](TQuestDefinition& q) {
              q.Texts.StartPage = "<a action=\"bypass -h Quest OrbHunter agree\">x</a> <a action=\"bypass -h Quest "
                                  "OrbHunt agreed\">y</a> <a action=\"bypass -h Quest OrbHunt talk\">z</a>";
              // The same link is fine here because it is not beside Orvane's own link on the start
              // page. The rule is about two ways to agree on one page, not about the link as such.
              q.Texts.StartedPage = "<a action=\"bypass -h Quest OrbHunt agree\">again</a>";
              // Three double quotes, a backslash and a line break each mean something inside a
              // Python string. The script must carry them as plain text; the scenarios then run
              // the handlers on the loaded script.
              q.Texts.Reward = "\"\"\" \\ \n";
          }),
          {start(5), complete({{8001, 5}})});
    found("dot in the name", with([](TQuestDefinition& q) { q.Name = "Orb.Hunt"; }),
          {"Name 0:-1 will not load: Quest name: Orb.Hunt gives the quest folder Orb.Hunt, which the game server "
           "cannot import: to Python a \".\" separates packages"});
    // The variable name is the typed name in capitals, so a monster called Quest wants the name
    // QUEST, which the script uses itself. This one stops the load; CREATED, further down, lets
    // the script load and breaks its talk handler instead.
    found("collides with the quest object", monster("Quest ( 20001 )"),
          {"Drops 1:0 will not load: Drop row 1: variable name QUEST collides with the script's own QUEST"});
    // The second row's id is bound already, so its own name is never bound.
    found("same id, another name", with([](TQuestDefinition& q) {
              q.Drops.append({"Bat ( 20001 )", "Shiny_Orb ( 8001 )", "10"});
          }),
          {"Drops 2:1 will not load: Drop row 2: variable name SHINY_ORB is never bound: its id 8001 is bound as "
           "ORB (Drop row 1)"});
    // Python 2 takes a leading zero as the sign of an octal number, and 8 is no octal digit, so
    // the script does not even parse. With digits that are octal, as in 0700 below, it loads under
    // another number.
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
          {"MinLevel 0:-1 will not load: Player Level: '' is not a whole number (decimal digits, an optional sign, no "
           "leading zero, -2147483648 to 2147483647)"});
    found("octal quantity with 9", with([](TQuestDefinition& q) { q.Rewards[0].RewardItemCount = "09"; }),
          {"Rewards 1:3 will not load: Reward row 1: reward quantity '09' is not a whole number (decimal digits, an "
           "optional sign, no leading zero, -2147483648 to 2147483647)"});
    // The comma is the decimal separator these tests hand to the check, and a drop rate may use
    // it. A quantity may not: it has to be a whole number.
    found("decimal quantity", with([](TQuestDefinition& q) { q.Rewards[0].QuestItemCount = "1,5"; }),
          {"Rewards 1:1 will not load: Reward row 1: quest item quantity '1,5' is not a whole number (decimal digits, "
           "an optional sign, no leading zero, -2147483648 to 2147483647)"});
    found("empty reward quantity", with([](TQuestDefinition& q) { q.Rewards[0].RewardItemCount = ""; }),
          {"Rewards 1:3 will not load: Reward row 1: reward quantity '' is not a whole number (decimal digits, an "
           "optional sign, no leading zero, -2147483648 to 2147483647)"});
    // Code where a number belongs would run on the server: the compile refuses it.
    found("code in a starter id", with([](TQuestDefinition& q) {
              q.StarterNpcs = {"Sage ( 30001 if __import__('os').system('id') else 30001 )"};
          }),
          {"Starters 1:0 will not load: Starter NPC 1: '30001 if __import__('os').system('id') else 30001' is not a "
           "whole number (decimal digits without a sign, no leading zero, 0 to 2147483647)"});
    found("code in the level", with([](TQuestDefinition& q) { q.MinLevel = "__import__('os').getpid()"; }),
          {"MinLevel 0:-1 will not load: Player Level: '__import__('os').getpid()' is not a whole number (decimal "
           "digits, an optional sign, no leading zero, -2147483648 to 2147483647)"});
    found("code in XP", with([](TQuestDefinition& q) { q.Xp = "1,__import__('os').getpid()"; }),
          {"Xp 0:-1 will not load: XP amount: '1,__import__('os').getpid()' is not a whole number (decimal digits, an "
           "optional sign, no leading zero, -2147483648 to 2147483647)"});
    // 0 or 1 is a proper Python expression with the value 1, so Python itself would raise no
    // objection. The field is judged by its form, which must be digits, and not by whether Python
    // could work it out.
    found("code in an exchange quantity", with([](TQuestDefinition& q) { q.Exchanges[0].ItemNeededCount = "0 or 1"; }),
          {"Exchanges 1:2 will not load: Exchange row 1: needed quantity '0 or 1' is not a whole number (decimal "
           "digits, an optional sign, no leading zero, -2147483648 to 2147483647)"});
    found("entry id with 9", with([](TQuestDefinition& q) { q.Exchanges[0].ItemReward = "Map ( 09 )"; }),
          {"Exchanges 1:3 will not load: Exchange row 1: reward item id '09' is not a whole number (decimal digits "
           "without a sign, no leading zero, 0 to 2147483647)"});
    // Past a Java int a count fails only at the player's completion, after the quest items were taken.
    found("count past a Java int", with([](TQuestDefinition& q) { q.Rewards[0].RewardItemCount = "2147483648"; }),
          {"Rewards 1:3 will not load: Reward row 1: reward quantity '2147483648' is not a whole number (decimal "
           "digits, an optional sign, no leading zero, -2147483648 to 2147483647)"});
    // A sign is allowed in quantities and amounts but not in an id, hence the two wordings of the
    // range: ids run from 0 to 2147483647, quantities from -2147483648.
    found("sign in an entry id", with([](TQuestDefinition& q) { q.Drops[0].Monster = "Bat ( +20001 )"; }),
          {"Drops 1:0 will not load: Drop row 1: monster id '+20001' is not a whole number (decimal digits "
           "without a sign, no leading zero, 0 to 2147483647)"});
    // Numbers Python reads otherwise than the operator meant, or not as numbers at all.
    found("octal quantity", with([](TQuestDefinition& q) { q.Rewards[0].QuestItemCount = "010"; }),
          {"Rewards 1:1 will not load: Reward row 1: quest item quantity '010' is not a whole number (decimal digits, "
           "an optional sign, no leading zero, -2147483648 to 2147483647)"});
    // Python 2 would read 020001 as 2 * 4096 + 1 = 8193 and quietly register another monster. In
    // the tables a leading zero is therefore refused outright, whereas for the quest ID it is only
    // reported as misbehaving when the digits are octal.
    found("octal entry id", with([](TQuestDefinition& q) { q.Drops[0].Monster = "Bat ( 020001 )"; }),
          {"Drops 1:0 will not load: Drop row 1: monster id '020001' is not a whole number (decimal digits "
           "without a sign, no leading zero, 0 to 2147483647)"});
    found("level typed as a name", with([](TQuestDefinition& q) { q.MinLevel = "x5"; }),
          {"MinLevel 0:-1 will not load: Player Level: 'x5' is not a whole number (decimal digits, an optional sign, "
           "no leading zero, -2147483648 to 2147483647)"});
    // The starter XA gives the script a variable of that name, so the level would find a value in
    // Python and mean NPC id 1. The level is refused all the same, because it must be a number as
    // typed, whatever names the script binds.
    found("level named like an NPC", with([](TQuestDefinition& q) {
              q.MinLevel = "XA";
              q.StarterNpcs = {"XA ( 1 )"};
          }),
          {"MinLevel 0:-1 will not load: Player Level: 'XA' is not a whole number (decimal digits, an optional sign, "
           "no leading zero, -2147483648 to 2147483647)"});
    found("count that is a name", with([](TQuestDefinition& q) { q.Rewards[0].RewardItemCount = "XCAFE"; }),
          {"Rewards 1:3 will not load: Reward row 1: reward quantity 'XCAFE' is not a whole number (decimal digits, an "
           "optional sign, no leading zero, -2147483648 to 2147483647)"});
    // Both spellings are the number 31, yet each cell gets its own finding: the form is judged
    // cell by cell before the ids are compared with each other.
    found("hex ids spelt two ways", with([](TQuestDefinition& q) {
              q.Drops[0].QuestItem = "Orb ( 0x1f )";
              q.Rewards[0].QuestItem = "Orb ( 0X1F )";
          }),
          {"Drops 1:1 will not load: Drop row 1: quest item id '0x1f' is not a whole number (decimal digits without a "
           "sign, no leading zero, 0 to 2147483647)",
           "Rewards 1:0 will not load: Reward row 1: quest item id '0X1F' is not a whole number (decimal digits "
           "without a sign, no leading zero, 0 to 2147483647)"});
    found("hex id beyond int", with([](TQuestDefinition& q) { q.Exchanges[0].Npc = "Sage ( 0x100000000 )"; }),
          {"Exchanges 1:0 will not load: Exchange row 1: NPC id '0x100000000' is not a whole number (decimal digits "
           "without a sign, no leading zero, 0 to 2147483647)"});
    found("id beyond int", with([](TQuestDefinition& q) { q.Drops[0].Monster = "Bat ( 2147483648 )"; }),
          {"Drops 1:0 will not load: Drop row 1: monster id '2147483648' is not a whole number (decimal digits without "
           "a sign, no leading zero, 0 to 2147483647)"});
    found("id the game database keeps as text", with([](TQuestDefinition& q) { q.StarterNpcs = {"Sage ( 12abc )"}; }),
          {"Starters 1:0 will not load: Starter NPC 1: '12abc' is not a whole number (decimal digits without a sign, "
           "no leading zero, 0 to 2147483647)"});
    found("SP beyond int", with([](TQuestDefinition& q) { q.Sp = "3000000000"; }),
          {"Sp 0:-1 will not load: SP amount: '3000000000' is not a whole number (decimal digits, an optional sign, no "
           "leading zero, -2147483648 to 2147483647)"});
    // Jython compiles the top level and each function into one Java method each, and refuses a
    // script where one comes to more code than a method holds.
    const auto drops = [](int rows) {
        // The rows come on top of orbHunt's own, so drops(360) makes 361. Each row binds three
        // names, the monster, the item and its drop chance; with the six of orbHunt that is 360 *
        // 3 + 6 = 1086, the count of variables in the finding.
        return with([rows](TQuestDefinition& q) {
            for (int i = 0; i < rows; ++i)
                q.Drops.append({QStringLiteral("Bat%1 ( %2 )").arg(i).arg(21000 + i),
                                QStringLiteral("Orb%1 ( %2 )").arg(i).arg(9000 + i), "1"});
        });
    };
    clean("as many drop rows as load", drops(320));
    found("too many drop rows", drops(360),
          {"Drops 0:-1 will not load: Drops: the script is too large for Jython to load (\"Module or method too "
           "large\"): with 361 drop rows, 1 starter NPC and 1086 variables, its top level comes to about 72035 "
           "bytes of code, over the 65535 of one Java method"});
    // Reward rows weigh on the completion function, not on the top level, so the finding names
    // another part of the script and another table. All rows ask for the same Orb, which has a
    // source, so no row brings a finding of its own.
    found("too many reward rows", with([](TQuestDefinition& q) {
              for (int i = 0; i < 1000; ++i)
                  q.Rewards.append({"Orb ( 8001 )", "1", QStringLiteral("Ring%1 ( %2 )").arg(i).arg(41000 + i), "1"});
          }),
          {"Rewards 0:-1 will not load: Rewards: the script is too large for Jython to load (\"Module or method too "
           "large\"): with 1001 reward rows, its completion comes to about 73889 bytes of code, over the 65535 of "
           "one Java method"});
    found("too many exchange rows", with([](TQuestDefinition& q) {
              for (int i = 0; i < 450; ++i)
                  q.Exchanges.append({QStringLiteral("Hermit%1 ( %2 )").arg(i).arg(31000 + i), "Orb ( 8001 )", "1",
                                      "Map ( 8002 )", "1"});
          }),
          {"Exchanges 0:-1 will not load: Exchanges: the script is too large for Jython to load (\"Module or method "
           "too large\"): with 451 exchange rows, its NPC talk handler comes to about 76083 bytes of code, over the "
           "65535 of one Java method"});
    // Each kind of row at the edge of the size check, in the costliest form it takes (and exchange
    // rows also in the form the estimate once missed): the most rows the check calls clean; one
    // more, which it reports a few percent before Jython's limit, so it still loads; and the fewest
    // Jython refuses. The counts include the quest's own row.
    struct SizeEdge {
        // Each entry gives three cases, at clean, clean + 1 and refused rows. The stretch between
        // the first and the last is the margin by which the check reports before Jython gives up,
        // so a change to the size estimate or to the written script moves these numbers.
        QString kind;
        std::function<void(TQuestDefinition&, int)> add; // the row numbered i
        QString table;                                   // where the check reports it
        int clean;                                       // the most rows the check calls clean
        // Holds only the middle of the message, from the row count to the size; tooLarge() puts
        // the fixed words around it.
        QString reported;                                // how large it says one row more is
        int refused;                                     // the fewest rows Jython refuses
        QString refusedSize;
        bool skipRowFindings = false;
    };
    const auto indexed = [](const char* name, int i, int id) {
        // The number goes into the name and is added to the base id, so indexed("Bat", 3, 21000)
        // is "Bat3 ( 21003 )". The bases used below lie far enough apart that the kinds never
        // share an id, which would otherwise bring findings about names that are never bound.
        return QStringLiteral("%1%2 ( %3 )").arg(name).arg(i).arg(id + i);
    };
    const QString widest = "2147483647"; // the widest constant a quantity gives
    // The functions in this list hold references to indexed and widest, which live only as long as
    // this call of cases(). That works because the quests are built in the loop below, and a Case
    // keeps the finished quest and not the function.
    const QList<SizeEdge> edges = {
        {"drop rows",
         [&](TQuestDefinition& q, int i) {
             // By the expected texts the estimate grows from 65718 at 329 rows to 69271 at 347,
             // about 197 bytes a row. The check stops at 328 rows, the last count that stays
             // within 65535.
             q.Drops.append({indexed("Bat", i, 21000), indexed("Orb", i, 9000), "1"});
         },
         "Drops", 328, "with 329 drop rows, 1 starter NPC and 990 variables, its top level comes to about 65718", 347,
         "with 347 drop rows, 1 starter NPC and 1044 variables, its top level comes to about 69271"},
        {"reward rows",
         [&](TQuestDefinition& q, int i) {
             // Here the size is that of the completion, which grows by about 74 bytes a row:
             // (70067 - 65583) / 61. Only the rings differ from row to row, while both quantities
             // take their widest form.
             q.Rewards.append({"Orb ( 8001 )", widest, indexed("Ring", i, 41000), widest});
         },
         "Rewards", 887, "with 888 reward rows, its completion comes to about 65583", 949,
         "with 949 reward rows, its completion comes to about 70067"},
        {"starter NPCs", [&](TQuestDefinition& q, int i) { q.StarterNpcs.append(indexed("Guard", i, 50000)); }, "Drops",
         699, "with 1 drop row, 700 starter NPCs and 705 variables, its top level comes to about 65558", 758,
         "with 1 drop row, 758 starter NPCs and 763 variables, its top level comes to about 70917"},
        // Each NPC a row of its own, all asking for the same item: the wide jumps of the long if/elif
        // chain make 432 rows too large, which a cost per row taken from small handlers misses.
        {"exchange rows needing an item",
         [&](TQuestDefinition& q, int i) {
             q.Exchanges.append({indexed("Hermit", i, 31000), "Orb ( 8001 )", "1", "Map ( 8002 )", "1"});
         },
         "Exchanges", 388, "with 389 exchange rows, its NPC talk handler comes to about 65667", 432,
         "with 432 exchange rows, its NPC talk handler comes to about 72891"},
        {"exchange rows needing items of their own, the widest quantities",
         [&](TQuestDefinition& q, int i) {
             // The estimate is the same 65667 bytes at 389 rows as for a shared item, but Jython
             // refuses this form from 413 rows on instead of 432. It therefore leaves the smaller
             // margin of the two.
             q.Exchanges.append(
                 {indexed("Hermit", i, 31000), indexed("Orb", i, 9000), widest, indexed("Map", i, 60000), widest});
         },
         "Exchanges", 388, "with 389 exchange rows, its NPC talk handler comes to about 65667", 413,
         "with 413 exchange rows, its NPC talk handler comes to about 69699"},
        {"exchange rows needing nothing",
         [&](TQuestDefinition& q, int i) {
             // An empty needed item makes each row a finding of its own, as in "exchange that
             // needs nothing", so this entry sets skipRowFindings. Without anything to check or
             // take, a row costs far less and more than twice as many fit.
             q.Exchanges.append({indexed("Hermit", i, 31000), "", "1", "Map ( 8002 )", widest});
         },
         "Exchanges", 861, "with 862 exchange rows, its NPC talk handler comes to about 65575", 911,
         "with 911 exchange rows, its NPC talk handler comes to about 69279", true},
        // A row of each table, the exchange asking for the row's dropped item.
        {"mixed rows",
         [&](TQuestDefinition& q, int i) {
             // One step adds seven names: Bat, Orb, the Orb's drop chance, Guard, Hermit, Map and
             // Ring. At 163 rows that is 162 * 7 + 6 = 1140 variables. The top level is the part
             // that outgrows its method first, so Drops is the only table reported.
             q.Drops.append({indexed("Bat", i, 21000), indexed("Orb", i, 9000), "1"});
             q.StarterNpcs.append(indexed("Guard", i, 50000));
             q.Exchanges.append(
                 {indexed("Hermit", i, 31000), indexed("Orb", i, 9000), "1", indexed("Map", i, 60000), "1"});
             q.Rewards.append({indexed("Orb", i, 9000), "1", indexed("Ring", i, 41000), "1"});
         },
         "Drops", 162, "with 163 drop rows, 163 starter NPCs and 1140 variables, its top level comes to about 65609",
         174, "with 174 drop rows, 174 starter NPCs and 1217 variables, its top level comes to about 69998"},
    };
    for (const SizeEdge& e : edges) {
        const auto quest = [&e](int rows) {
            return with([&e, rows](TQuestDefinition& q) {
                // One row fewer is added than asked for, because orbHunt already has one row in
                // each table. For 329 rows, i runs from 0 to 327.
                for (int i = 0; i + 1 < rows; ++i)
                    e.add(q, i);
            });
        };
        const auto tooLarge = [&e](const QString& size) {
            return e.table + " 0:-1 will not load: " + e.table +
                   ": the script is too large for Jython to load (\"Module or method too large\"): " + size +
                   " bytes of code, over the 65535 of one Java method";
        };
        const auto edge = [&](int rows, const char* what, const QStringList& findings, bool early = false) {
            Case c{QStringLiteral("%1: %2, %3").arg(e.kind).arg(rows).arg(QLatin1String(what)),
                   quest(rows),
                   findings,
                   {},
                   {}};
            // Set after the Case is built, because these two flags come after the fields that the
            // braces fill.
            c.skipRowFindings = e.skipRowFindings;
            c.early = early;
            all.append(c);
        };
        edge(e.clean, "the most the check calls clean", {});
        // The check already says "will not load" here although Jython still manages, which is why
        // this case alone is marked early. Without the mark jythonAgrees would demand that the
        // load fails.
        edge(e.clean + 1, "reported before Jython's limit", {tooLarge(e.reported)}, true);
        edge(e.refused, "the fewest Jython refuses", {tooLarge(e.refusedSize)});
    }
    // The drop number is the rate times 10000, so 214748,3648 gives 2147483648, one more than a
    // Java int holds. The rate also lies above 100 %, and both findings name the same cell, the
    // one that stops the load first.
    found("drop number beyond int", with([](TQuestDefinition& q) { q.Drops[0].DropRate = "214748,3648"; }),
          {"Drops 1:2 will not load: Drop row 1: drop rate 214748,3648 gives the drop number 2147483648, beyond the "
           "Java int range",
           "Drops 1:2 will misbehave: Drop row 1: drop rate 214748,3648 is outside 0 to 100 %"});
    // With the comma as separator a point makes the text no number at all, so there is no drop
    // number to judge and the range finding stays away. The single line has the form that
    // jythonAgrees asks for when writing the script throws EConvertError.
    found("drop rate that does not convert", with([](TQuestDefinition& q) { q.Drops[0].DropRate = "35.5"; }),
          {"Drops 1:2 will not load: Drop row 1: drop rate: '35.5' is not a valid floating point value (the compile "
           "stops here)"});

    // Will misbehave.
    found("two monsters called Guard", with([](TQuestDefinition& q) {
              // Both rows bind GUARD, and the later binding holds when the script registers its
              // monsters. So 31 must be missing from the kill ids, though the first row asked for
              // it.
              q.Drops = {{"Guard ( 31 )", "Orb ( 8001 )", "50"}, {"Guard ( 32 )", "Orb ( 8001 )", "50"}};
          }),
          {"Drops 1:0 will misbehave: Drop row 1: variable name GUARD is bound to 31 here, but later to the id 32 "
           "(Drop row 2), which wins: 31 is never used"},
          {}, [](const JythonScriptResult& r) { return !started(r).killIds.contains(31); });
    // Starters are bound after the exchange rows, so GUARD ends up as 31 and the talk handler no
    // longer knows 32. The scenario gives NPC 32 the Orb it wants; the missing calls show that the
    // row is dead.
    found("exchange NPC renamed by a starter", with([](TQuestDefinition& q) {
              q.Exchanges[0].Npc = "Guard ( 32 )";
              q.StarterNpcs = {"Guard ( 31 )"};
          }),
          {"Exchanges 1:0 will misbehave: Exchange row 1: variable name GUARD is bound to 32 here, but later to the "
           "id 31 (Starter NPC 1), which wins: 32 is never used"},
          {talk(32, {{8001, 1}})}, [](const JythonScriptResult& r) { return r.scenarios.value(0).calls.isEmpty(); });
    // The item Orb brings a variable ORB_DROP for its chance, 50 * 10000 = 500000. It is bound
    // after the monster of that name, so the script registers the chance as the monster to kill.
    found("monster named like the drop chance",
          with([](TQuestDefinition& q) { q.Drops[0].Monster = "Orb_Drop ( 20001 )"; }),
          {"Drops 1:0 will misbehave: Drop row 1: variable name ORB_DROP is bound to 20001 here, but later to the "
           "drop chance 500000 (Drop row 1), which wins: 20001 is never used"},
          {}, [](const JythonScriptResult& r) { return started(r).killIds == QList<int>{500000}; });
    // Unlike QUEST, this clash leaves a script that loads. The fault shows only on the talk: the
    // Sage's id and the Orb are right, yet the handler makes no call.
    found("exchange NPC called Created", with([](TQuestDefinition& q) { q.Exchanges[0].Npc = "Created ( 30001 )"; }),
          {"Exchanges 1:0 will misbehave: Exchange row 1: variable name CREATED collides with the script's own "
           "CREATED"},
          {talk(30001, {{8001, 1}})}, [](const JythonScriptResult& r) { return r.scenarios.value(0).calls.isEmpty(); });
    // 0700 in octal is 7 * 64 = 448. The script loads without complaint and the quest registers
    // under that number, so the id has to be compared and not just the load.
    found("octal quest id", with([](TQuestDefinition& q) { q.Id = "0700"; }),
          {"Id 0:-1 will misbehave: Quest ID: 0700 has a leading zero: Python reads it as the octal number 448"}, {},
          [](const JythonScriptResult& r) { return r.quests.value(0).id == 448; });
    // The item has one chance variable, set by its first row. The second drop therefore registers
    // with 500000 as well, where 12,5 would have given 125000.
    found("second rate for an item", with([](TQuestDefinition& q) {
              q.Drops.append({"Rat ( 20002 )", "Orb ( 8001 )", "12,5"});
          }),
          {"Drops 2:2 will misbehave: Drop row 2: drop rate 12,5 never takes effect: Orb ( 8001 ) keeps the rate of "
           "Drop row 1 (50)"},
          {}, [](const JythonScriptResult& r) { return started(r).drops.value(1).chance == 500000; });
    found("drop rate above 100 %", with([](TQuestDefinition& q) { q.Drops[0].DropRate = "150"; }),
          {"Drops 1:2 will misbehave: Drop row 1: drop rate 150 is outside 0 to 100 %"}, {},
          [](const JythonScriptResult& r) { return started(r).drops.value(0).chance == 1500000; });
    // The rate gives 2147483647, the last drop number that fits. It marks the border with "drop
    // number beyond int": one step less and only the range finding is left, and the script loads.
    found("largest drop rate", with([](TQuestDefinition& q) { q.Drops[0].DropRate = "214748,3647"; }),
          {"Drops 1:2 will misbehave: Drop row 1: drop rate 214748,3647 is outside 0 to 100 %"}, {},
          [](const JythonScriptResult& r) { return started(r).drops.value(0).chance == 2147483647; });
    found("drop rate below 0", with([](TQuestDefinition& q) { q.Drops[0].DropRate = "-1"; }),
          {"Drops 1:2 will misbehave: Drop row 1: drop rate -1 is outside 0 to 100 %"}, {},
          [](const JythonScriptResult& r) { return started(r).drops.value(0).chance == -10000; });
    // The bag is empty and the reward page comes back all the same, since having none already
    // meets a demand for none.
    found("nothing to collect", with([](TQuestDefinition& q) { q.Rewards[0].QuestItemCount = "0"; }),
          {"Rewards 1:1 will misbehave: Reward row 1: quantity 0 is not more than 0: the quest completes without "
           "collecting anything"},
          {complete({})}, [](const JythonScriptResult& r) { return r.scenarios.value(0).returned == RewardPage; });
    found("reward of nothing", with([](TQuestDefinition& q) { q.Rewards[0].RewardItemCount = "0"; }),
          {"Rewards 1:3 will misbehave: Reward row 1: quantity 0 is not more than 0: the reward gives nothing"},
          {complete({{8001, 5}})},
          [](const JythonScriptResult& r) { return r.scenarios.value(0).calls.contains("giveItems(8100,0)"); });
    found("exchange needing none", with([](TQuestDefinition& q) { q.Exchanges[0].ItemNeededCount = "0"; }),
          {"Exchanges 1:2 will misbehave: Exchange row 1: quantity 0 is not more than 0: the NPC gives its reward "
           "without taking anything"},
          {talk(30001)},
          [](const JythonScriptResult& r) { return r.scenarios.value(0).calls.contains("giveItems(8002,1)"); });
    // A minus sign is allowed in a quantity, so the script loads and the call really goes out with
    // -1. The fault has to be caught as misbehaving and not as a bad number.
    found("exchange giving none", with([](TQuestDefinition& q) { q.Exchanges[0].ItemRewardCount = "-1"; }),
          {"Exchanges 1:4 will misbehave: Exchange row 1: quantity -1 is not more than 0: the NPC gives nothing"},
          {talk(30001, {{8001, 1}})},
          [](const JythonScriptResult& r) { return r.scenarios.value(0).calls.contains("giveItems(8002,-1)"); });
    found("no reward rows", with([](TQuestDefinition& q) { q.Rewards.clear(); }),
          {"Rewards 0:-1 will misbehave: Rewards: no rows, so the quest can never complete"},
          {complete({{8001, 1000}})},
          [](const JythonScriptResult& r) { return r.scenarios.value(0).returned == ContinuePage; });
    // The Gem reaches no table that would give the player one. Even with five of them put in the
    // bag by hand the completion ends in an error, while loading the script goes through.
    found("reward item nobody brings", with([](TQuestDefinition& q) { q.Rewards[0].QuestItem = "Gem ( 8500 )"; }),
          {"Rewards 1:0 will misbehave: Reward row 1: quest item Gem ( 8500 ) is neither dropped nor given by an "
           "exchange: the quest cannot complete"},
          {complete({{8500, 5}})}, [](const JythonScriptResult& r) { return !r.scenarios.value(0).error.isEmpty(); });
    // Compares the whole list of calls, so a call that takes an item would fail the case as well.
    // The two cases on quantities of none only look for the one giveItems call.
    found("exchange that needs nothing", with([](TQuestDefinition& q) { q.Exchanges[0].ItemNeeded.clear(); }),
          {"Exchanges 1:1 will misbehave: Exchange row 1: Sage ( 30001 ) asks for nothing, so it gives Map ( 8002 ) "
           "on every talk"},
          {talk(30001)},
          [](const JythonScriptResult& r) { return r.scenarios.value(0).calls == QStringList{"giveItems(8002,1)"}; });
    found("blank in the name", with([](TQuestDefinition& q) { q.Name = "Orb Hunt"; }),
          {"Name 0:-1 will misbehave: Quest name: Orb Hunt holds a blank: the start page's link \"bypass -h Quest "
           "Orb Hunt agree\" names the quest Orb"});
    return all;
}

} // namespace

// The table from cases() is judged twice, by findings() against the check alone and by
// jythonAgrees() against the interpreter. A wrong expectation that slips through the first should
// fail in the second. The folder clashes and the speed of the check need inputs of their own and
// stand apart from the table.
class TestQuestCheck : public QObject {
    Q_OBJECT

private slots:
    void findings_data()
    {
        QTest::addColumn<int>("index");
        const QList<Case> all = cases();
        for (qsizetype i = 0; i < all.size(); ++i)
            QTest::newRow(qPrintable(all[i].name)) << int(i);
    }
    void findings()
    {
        QFETCH(int, index);
        // Copies the case out of a table that lives only for this line; a reference into it would
        // dangle. Each data row builds the whole table again.
        const Case c = cases()[index];
        QStringList actual;
        for (const QuestFinding& f : questCheck(c.quest, QLatin1Char(',')))
            if (!c.skipRowFindings || f.row == 0)
                actual.append(findingRow(f));
        QCOMPARE(actual, c.findings);
    }

    // Another package of the quest folder with this quest's ID: the server loads only one of them.
    // The quest's own folder is the one it replaces, and IDs meet by the number the server reads.
    void questFolderClash_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("findings");
        const QString clash = QStringLiteral(
            "Id 0:-1 will misbehave: Quest ID 700 is also used by the quest in %1; the game server loads only one of "
            "them");
        // The ID is orbHunt's own, 700, and the folder is another one, which together make the
        // clash. The rows below change one of the two at a time.
        QTest::newRow("another quest, same ID") << "BatHunt"
                                                << "700" << QStringList{clash.arg("BatHunt")};
        QTest::newRow("same ID spelt in hex") << "BatHunt"
                                              << "0x2BC" << QStringList{clash.arg("BatHunt")};
        // The folder bears the quest's own name, so the same ID there is the earlier copy of this
        // quest. Without this exception each quest already in its folder would clash with itself.
        QTest::newRow("its own folder") << "OrbHunt"
                                        << "700" << QStringList{};
        QTest::newRow("another ID") << "BatHunt"
                                    << "701" << QStringList{};
        QTest::newRow("a package without a readable ID") << "BatHunt"
                                                         << "" << QStringList{};
        // As the script's Python reads them: 01274 is octal 700, 0700 is 448, 700L is 700, and an ID
        // Python cannot read is no quest's.
        QTest::newRow("octal 01274 is 700") << "BatHunt"
                                            << "01274" << QStringList{clash.arg("BatHunt")};
        QTest::newRow("0700 is octal 448") << "BatHunt"
                                           << "0700" << QStringList{};
        QTest::newRow("700L") << "BatHunt"
                              << "700L" << QStringList{clash.arg("BatHunt")};
        QTest::newRow("x2BC, which Python cannot read") << "BatHunt"
                                                        << "x2BC" << QStringList{};
        // Jython runs a compiled class beside the script while it looks newer than the script.
        QTest::newRow("a compiled class beside its own script")
            << "OrbHunt*"
            << "700"
            << QStringList{"Name 0:-1 will misbehave: the server may run the compiled __init__$py.class instead of "
                           "this script"};
    }
    void questFolderClash()
    {
        QFETCH(QString, folder);
        QFETCH(QString, id);
        QFETCH(QStringList, findings);
        QuestCheckContext context;
        // The star at the end is a mark of this table, not part of a folder name: it says that a
        // compiled class lies beside the script, and it is cut off before the folder goes into the
        // context.
        const bool compiled = folder.endsWith(QLatin1Char('*'));
        // The second entry has the ID 9 and is there in every row, so the check must also pass
        // over a quest that does not clash. It appears in none of the expected findings.
        context.folderQuests = {{compiled ? folder.chopped(1) : folder, id, QStringLiteral("Other"), compiled},
                                {QStringLiteral("Elsewhere"), "9", "Nine"}};
        QStringList actual;
        for (const QuestFinding& f : questCheck(orbHunt(), QLatin1Char(','), context))
            actual.append(findingRow(f));
        QCOMPARE(actual, findings);
    }

    // A large quest stays fast: the check is linear in its rows.
    void largeQuest()
    {
        TQuestDefinition q = orbHunt();
        for (int i = 0; i < 20000; ++i) {
            // Each row has its own monster and item ids, and the reward row asks for the item
            // dropped in the same step. So 20000 rows bring no finding of their own, and what is
            // left can be counted.
            q.Drops.append({QStringLiteral("Bat%1 ( %2 )").arg(i).arg(100000 + i),
                            QStringLiteral("Orb%1 ( %2 )").arg(i).arg(200000 + i), "1"});
            q.Rewards.append({QStringLiteral("Orb%1 ( %2 )").arg(i).arg(200000 + i), "1", "Ring ( 8100 )", "1"});
            // i % 7 gives the one name Guard the ids 300000 to 300006 over and over. The losing
            // ids are reported once each and not once per row, which keeps the list at six for
            // this name.
            q.StarterNpcs.append(QStringLiteral("Guard ( %1 )").arg(300000 + i % 7));
        }
        // Started after the quest is built, so only the check itself is timed. The limit of two
        // seconds is stretched by TimeLimitScale.
        QElapsedTimer timer;
        timer.start();
        const QList<QuestFinding> found = questCheck(q, QLatin1Char(','));
        QVERIFY2(timer.elapsed() < 2000 * TimeLimitScale, qPrintable(QString::number(timer.elapsed())));
        // GUARD bound to seven ids: the first six lose; and far too large for Jython: its top level,
        // completion check and completion.
        QCOMPARE(found.size(), 9);
    }

    // Every row of the table in one Jython start: the check and the interpreter must agree.
    void jythonAgrees()
    {
        if (const QString why = JythonRunner::unavailableReason(); !why.isEmpty())
            QSKIP(qPrintable(why));
        const QList<Case> all = cases();
        QList<JythonJob> jobs;
        // Cases that the compile refuses give no job, so results and cases do not line up by
        // position. This list leads from a result back to its case and must grow by one with each
        // job.
        QList<qsizetype> jobCase;
        for (qsizetype i = 0; i < all.size(); ++i) {
            const Case& c = all[i];
            // Asked before the script is written. A refused quest is still tested: its first
            // finding must say that it will not load, so a refusal the check keeps quiet about
            // fails here.
            if (!questRefusals(c.quest).isEmpty()) {
                // The compile writes nothing, so nothing can load; the check must have said so.
                QVERIFY2(!c.findings.isEmpty() && c.findings[0].contains(" will not load: "), qPrintable(c.name));
                continue;
            }
            try {
                // Imported by its folder's name, as the game server imports a quest.
                jobs.append({questScriptText(c.quest, QLatin1Char(',')), c.scenarios,
                             QString(c.quest.Name).replace(QLatin1Char(' '), QLatin1Char('_'))});
                // Comes after the job was added, so that a script which throws while being written
                // adds to neither list and the two stay in step.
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
            // One such finding is enough, also beside others that only speak of misbehaving. The
            // quest name outside ASCII has one of each and counts as not loading.
            const bool notLoad = std::any_of(c.findings.begin(), c.findings.end(),
                                             [](const QString& f) { return f.contains(" will not load: "); });
            const QString what = c.name + ": " + r.error;
            // Must come before the test for notLoad: an early case also carries a "will not load"
            // finding, and the branch below would then insist that the load fails.
            if (c.early) {
                QVERIFY2(r.loaded, qPrintable(c.name + ": reported early, yet Jython refuses it already: " + r.error));
                continue;
            }
            if (notLoad) {
                QVERIFY2(!r.loaded, qPrintable(c.name + ": loaded although the check said it would not"));
                continue;
            }
            QVERIFY2(r.loaded, qPrintable(what));
            // Checked apart from loading, because a script can run to its end without registering
            // a quest. The Shows functions below rely on it.
            QVERIFY2(!r.quests.isEmpty(), qPrintable(what));
            if (c.findings.isEmpty()) {
                // For a clean quest the scenarios only have to run without an error; what they
                // return or call is not compared. The fault of a misbehaving quest is looked for
                // by its own shows instead.
                for (const JythonScenarioResult& s : r.scenarios)
                    QVERIFY2(s.error.isEmpty(), qPrintable(c.name + " / " + s.name + ": " + s.error));
            } else if (c.shows) {
                QVERIFY2(c.shows(r), qPrintable(c.name + ": the fault does not show"));
            }
        }
    }
};

// The test needs no window system: it runs with a core application only, so it also works where
// there is no display.
QTEST_GUILESS_MAIN(TestQuestCheck)
#include "tst_questcheck.moc"
