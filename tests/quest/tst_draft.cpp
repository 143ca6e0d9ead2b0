/*
 * Checks that quest drafts survive being written as JSON, saved to disk and read back, and that
 * bad input is refused with an error naming the place. Helpers at the top turn a parsed quest, or
 * the DraftError it raised, into plain text, so that table rows can state a whole expected result
 * as one string. Some tests work on bytes in memory through serializeDraft and parseDraft; others
 * go through saveDraftFile and loadDraftFile in a temporary folder of their own. The decimal
 * separator is handed to those calls each time, and one group of rows checks how drop rates move
 * between separators.
 */
#include "base/errors.h"
#include "filemode.h"
#include "plantedfiles.h"
#include "quest/draft.h"
#include "quest/numbers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The separator the tests' drafts are written and read with, unless a test is about separators.
const QChar kSeparator(u',');

// A file that cannot be opened gives "<missing>", so a lost file never compares equal to an empty
// one.
QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Every text of a definition, one a line, a null text told from an empty one and every
// UTF-16 unit outside printable ASCII written as \uXXXX: two readings compare exactly, and
// a difference shows where it is.
QString described(const TQuestDefinition& quest)
{
    QString out;
    const auto text = [&out](const QString& place, const QString& value) {
        out += place + QLatin1Char('=');
        // A null text has no characters, so the loop below adds nothing after the "<null>" mark.
        // An empty text gives just "name=".
        if (value.isNull())
            out += QLatin1String("<null>");
        for (QChar c : value)
            out += c.unicode() >= 0x20 && c.unicode() < 0x7f
                       ? QString(c)
                       : QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        out += QLatin1Char('\n');
    };
    text(QStringLiteral("name"), quest.Name);
    text(QStringLiteral("id"), quest.Id);
    text(QStringLiteral("minLevel"), quest.MinLevel);
    text(QStringLiteral("xp"), quest.Xp);
    text(QStringLiteral("sp"), quest.Sp);
    // Both flags share one line, as 1 or 0. When one differs from a fresh quest, changedFromFresh
    // therefore reports both, which is why a row that sets giveXp alone expects "repeatable=0
    // giveXp=1".
    out += QStringLiteral("repeatable=%1 giveXp=%2\n").arg(quest.Repeatable).arg(quest.GiveXp);
    // Rows count from 0 here, while the parser's error messages count from 1: the first drop is
    // "drops[0]" in a description and "drops[1]" in a DraftError.
    for (qsizetype i = 0; i < quest.Drops.size(); ++i) {
        const QString row = QStringLiteral("drops[%1].").arg(i);
        text(row + QLatin1String("monster"), quest.Drops[i].Monster);
        text(row + QLatin1String("questItem"), quest.Drops[i].QuestItem);
        text(row + QLatin1String("dropRate"), quest.Drops[i].DropRate);
    }
    for (qsizetype i = 0; i < quest.Rewards.size(); ++i) {
        const QString row = QStringLiteral("rewards[%1].").arg(i);
        text(row + QLatin1String("questItem"), quest.Rewards[i].QuestItem);
        text(row + QLatin1String("questItemCount"), quest.Rewards[i].QuestItemCount);
        text(row + QLatin1String("rewardItem"), quest.Rewards[i].RewardItem);
        text(row + QLatin1String("rewardItemCount"), quest.Rewards[i].RewardItemCount);
    }
    for (qsizetype i = 0; i < quest.StarterNpcs.size(); ++i)
        text(QStringLiteral("starterNpcs[%1]").arg(i), quest.StarterNpcs[i]);
    for (qsizetype i = 0; i < quest.Exchanges.size(); ++i) {
        const QString row = QStringLiteral("exchanges[%1].").arg(i);
        text(row + QLatin1String("npc"), quest.Exchanges[i].Npc);
        text(row + QLatin1String("itemNeeded"), quest.Exchanges[i].ItemNeeded);
        text(row + QLatin1String("itemNeededCount"), quest.Exchanges[i].ItemNeededCount);
        text(row + QLatin1String("itemReward"), quest.Exchanges[i].ItemReward);
        text(row + QLatin1String("itemRewardCount"), quest.Exchanges[i].ItemRewardCount);
    }
    return out;
}

// The lines of a description that a fresh window's quest does not have.
QString changedFromFresh(const QString& description)
{
    // Whole lines are compared, so a text that was set to its default value, such as minLevel "1",
    // drops out just like one never set. The text after the last line feed is an empty piece,
    // skipped below.
    const QStringList fresh = described(TQuestDefinition()).split(QLatin1Char('\n'));
    QStringList changed;
    for (const QString& line : description.split(QLatin1Char('\n'))) {
        if (!line.isEmpty() && !fresh.contains(line))
            changed.append(line);
    }
    return changed.join(QLatin1Char('\n'));
}

// A quest as a draft keeps it: a draft has no null texts, only empty ones.
TQuestDefinition nullsAsEmpty(TQuestDefinition quest)
{
    // Assigning QLatin1String("") makes the text empty but not null. The difference matters
    // because described prints the two differently.
    const auto empty = [](QString& text) {
        if (text.isNull())
            text = QLatin1String("");
    };
    // The quest came in by value, so these pointers reach into the function's own copy and the
    // caller's quest keeps its nulls.
    for (QString* text : {&quest.Name, &quest.Id, &quest.MinLevel, &quest.Xp, &quest.Sp})
        empty(*text);
    for (TDropRow& row : quest.Drops)
        for (QString* text : {&row.Monster, &row.QuestItem, &row.DropRate})
            empty(*text);
    for (TRewardRow& row : quest.Rewards)
        for (QString* text : {&row.QuestItem, &row.QuestItemCount, &row.RewardItem, &row.RewardItemCount})
            empty(*text);
    for (QString& text : quest.StarterNpcs)
        empty(text);
    for (TExchangeRow& row : quest.Exchanges)
        for (QString* text : {&row.Npc, &row.ItemNeeded, &row.ItemNeededCount, &row.ItemReward, &row.ItemRewardCount})
            empty(*text);
    return quest;
}

// What dropNumber makes of a rate: its value, or which error.
QString reading(const QString& rate, QChar separator)
{
    try {
        // QString::number keeps six significant digits by default, so two rates count as the same
        // when they agree that far: 99999999999999999999.5 reads as "1e+20".
        return QString::number(dropNumber(rate, separator));
    } catch (const EConvertError& e) {
        // Matching the ending alone lets two different unreadable rates give the same "no number".
        // Another conversion error keeps its full text and so still tells cases apart.
        return e.text().endsWith(QLatin1String("is not a valid floating point value")) ? QStringLiteral("no number")
                                                                                       : e.text();
    }
}

// What a way of reading gives for a draft: the definition described, or the error's text.
template <typename Read> QString outcome(Read read)
{
    // Other exception types pass through and fail the test. A description starts with "name=", so
    // its caller can tell an error by the "DraftError" prefix.
    try {
        return described(read());
    } catch (const DraftError& e) {
        return QStringLiteral("DraftError: ") + e.text();
    }
}

// A draft with many rows: counts and rates repeating down the tables, some rows lacking a
// field, texts of many lengths.
TQuestDefinition largeQuest()
{
    TQuestDefinition quest = namedQuest("Large");
    // 300 turns give 300 drops, 60 rewards, 100 starters and 75 exchanges.
    for (int i = 0; i < 300; ++i) {
        const QString n = QString::number(i);
        // The filler is 0 to 39 letters long and starts again every 40 rows; row 42 gives
        // "Toad_Part_xx ( 42 )".
        const QString item = QStringLiteral("Toad_Part_%1 ( %2 )").arg(QString(i % 40, QLatin1Char('x')), n);
        // Dividing by 3 gives three neighbouring rows the same monster. Rows 0, 7, 14 and so on
        // have a null rate, which comes back from a draft as an empty text; expected values
        // therefore go through nullsAsEmpty.
        quest.Drops.append(
            {QStringLiteral("Bog_Toad ( %1 )").arg(i / 3), item, i % 7 == 0 ? QString() : QStringLiteral("35,5")});
        if (i % 5 == 0)
            quest.Rewards.append(
                {item, QStringLiteral("5"), QStringLiteral("Coin ( %1 )").arg(n), QStringLiteral("1")});
        // i is a multiple of 3 here, so the remainder runs 0, 3, 6 and the same three starters
        // repeat down the list.
        if (i % 3 == 0)
            quest.StarterNpcs.append(QStringLiteral("Elder ( %1 )").arg(i % 9));
        // Every second exchange, at i = 0, 8, 16 and so on, has a null needed item.
        if (i % 4 == 0)
            quest.Exchanges.append({QStringLiteral("Hermit ( 9 )"), i % 8 == 0 ? QString() : item, QStringLiteral("1"),
                                    QStringLiteral("Map ( %1 )").arg(n), QStringLiteral("1")});
    }
    return quest;
}

} // namespace

// Qt Test runs the private slots as tests. A slot named like another with _data added fills that
// test's table first, and the test then runs once per row. QFETCH finds a column by name, so the
// variable's name and type must match those given to addColumn.
class TestDraft : public QObject {
    Q_OBJECT

private slots:
    void missingFieldsTakeTheFreshWindowsValues()
    {
        const TQuestDefinition quest = parseDraft("{}", kSeparator);
        QCOMPARE(quest, TQuestDefinition());
        // The comparison above would still pass if the defaults themselves changed, since both
        // sides would change together. These two lines pin the actual values.
        QCOMPARE(quest.MinLevel, QStringLiteral("1"));
        QCOMPARE(quest.Xp, QStringLiteral("0"));
    }

    void roundTripKeepsEveryText()
    {
        TQuestDefinition quest;
        quest.Name = QStringLiteral("Quête \"x\"");
        // The leading blank and zero would be lost if the id were trimmed or passed through a
        // number.
        quest.Id = QStringLiteral(" 010");
        // "0" differs from the default "1", so a value that was dropped on the way would show.
        quest.MinLevel = QStringLiteral("0");
        quest.Repeatable = true;
        quest.Sp = QStringLiteral("\uFEFF300"); // Qt drops a byte order mark that starts a text it reads
        quest.Drops = {{QStringLiteral("A ( 1 )"), QStringLiteral("B ( 2 )"), QStringLiteral("35,5")}};
        quest.Rewards = {{QStringLiteral(""), QStringLiteral("0"), QStringLiteral("R ( 3 )"), QStringLiteral("0")}};
        // The same starter twice: the list must keep duplicates and their order.
        quest.StarterNpcs = {QStringLiteral("N ( 4 )"), QStringLiteral("N ( 4 )")};
        quest.Exchanges = {{QStringLiteral("N ( 4 )"), QString(), QStringLiteral("1"), QStringLiteral("T ( 5 )"),
                            QStringLiteral("1")}};
        // The round trip is first done in memory, then through a file below, so a failure here
        // points at the JSON and not at the file handling.
        QCOMPARE(parseDraft(serializeDraft(quest, kSeparator), kSeparator), quest);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("q.json"));
        saveDraftFile(path, quest, kSeparator);
        QCOMPARE(loadDraftFile(path, kSeparator), quest);
        // The hidden files are listed too, so a temporary file left beside the draft would show
        // whether or not its name starts with a dot.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"q.json"});
    }

    // The quest's texts are kept under "texts", each only when it is not its default: a quest whose
    // texts were never changed saves the draft it always did, and a draft without them reads the
    // defaults. Keys left out take their default one by one.
    void textsKeptOnlyWhenChanged()
    {
        TQuestDefinition quest;
        quest.Name = QStringLiteral("ToadHunt");
        const QByteArray untouched = serializeDraft(quest, kSeparator);
        // This searches the raw bytes, so the quest built above must not itself contain the word
        // "texts".
        QVERIFY(!untouched.contains("texts"));

        // Line feed, quotes, backslash, a character beyond U+FFFF and a closing U+0000 all need
        // care in JSON or in string handling.
        quest.Texts.StartedPage = QStringLiteral("Line one\nline \"two\" \\ \u00e9\U0001F43A") + QChar(0);
        // A label with nothing in it still differs from its default, so its key must be written;
        // left out, it would read back as the default label.
        quest.Texts.AgreeLabel = QString();
        const QByteArray changed = serializeDraft(quest, kSeparator);
        const QJsonObject texts = QJsonDocument::fromJson(changed).object().value(QStringLiteral("texts")).toObject();
        // QJsonObject gives its keys sorted, so this list is alphabetical whatever order the draft
        // was written in. It also shows that no unchanged text was saved.
        QCOMPARE(texts.keys(), QStringList({"agreeLabel", "startedPage"}));
        QCOMPARE(parseDraft(changed, kSeparator), quest);

        TQuestDefinition partly;
        partly.Texts.Reward = QStringLiteral("Here.");
        QCOMPARE(parseDraft("{\"texts\": {\"reward\": \"Here.\"}}", kSeparator), partly);
        QCOMPARE(parseDraft("{\"texts\": {}}", kSeparator), TQuestDefinition());
    }

    // A link planted where a fixed temporary name would be is neither followed nor replaced.
    void plantedTemporaryLinkChangesNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("q.json"));
        const QString victim = dir.filePath(QStringLiteral("victim"));
        QFile v(victim);
        QVERIFY(v.open(QIODevice::WriteOnly));
        v.write("keep");
        v.close();
        // The link sits at q.json.tmp and points to the victim. Writing through it would change
        // the victim's content, checked below.
        QVERIFY(plantLink(victim, path + QStringLiteral(".tmp")));

        saveDraftFile(path, namedQuest("Toad"), kSeparator);
        QCOMPARE(loadDraftFile(path, kSeparator), namedQuest("Toad"));
        QCOMPARE(contentOf(victim), QByteArray("keep"));
        QCOMPARE(QFileInfo(path + QStringLiteral(".tmp")).symLinkTarget(), victim);
        // Had the save written through the planted link and then renamed it into place, the draft
        // itself would now be a link.
        QVERIFY(!QFileInfo(path).isSymLink());
    }

    void permissionsFollowTheUmask_data()
    {
        QTest::addColumn<int>("umask");
        QTest::addColumn<int>("expected");
        // The expected mode is 0666 with the umask's bits taken away: 022 leaves 0644, 077 leaves
        // 0600 and 002 leaves 0664. The leading zeros make these octal numbers.
        QTest::newRow("022") << 022 << 0644;
        QTest::newRow("077") << 077 << 0600;
        QTest::newRow("002") << 002 << 0664;
    }

    // A draft, new or saved over an old one, gets what the umask gives a new file.
    void permissionsFollowTheUmask()
    {
        QFETCH(int, umask);
        QFETCH(int, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("q.json"));
        // The fetched variable hides the system call of the same name, hence the "::". The umask
        // belongs to the whole process, so it is put back before the comparisons, which leave the
        // function when they fail.
        const mode_t previous = ::umask(mode_t(umask));
        saveDraftFile(path, namedQuest("first"), kSeparator);
        const int created = fileMode(path);
        // This makes the mode 0606, which matches none of the expected values. The second save
        // must then set the mode afresh: one that kept the old file's mode would fail.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther);
        saveDraftFile(path, namedQuest("second"), kSeparator);
        ::umask(previous);
        QCOMPARE(created, expected);
        QCOMPARE(fileMode(path), expected);
    }

    // A save that fails leaves the old draft and no temporary file behind.
    void failedSaveKeepsTheOldDraft()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("q.json"));
        saveDraftFile(path, namedQuest("old"), kSeparator);
        // A folder in the target's place: the rename onto it fails after the temporary file
        // was written.
        const QString folder = dir.filePath(QStringLiteral("f.json"));
        // The folder is given a child, so it is not empty and could not simply be removed to make
        // room for the draft.
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("f.json/inside")));
        // Failed saves raise EInOutError, while failed loads raise DraftError.
        QVERIFY_THROWS_EXCEPTION(EInOutError, saveDraftFile(folder, namedQuest("new"), kSeparator));
        QVERIFY(QFileInfo(folder).isDir());
        // QDir::Files leaves folders out, so f.json is not listed, but a temporary file left by
        // the failed save would be.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"q.json"});
        QCOMPARE(loadDraftFile(path, kSeparator), namedQuest("old"));
        // The folder "none" does not exist, and a save must report that and not create it.
        const QString noFolder = dir.filePath(QStringLiteral("none/q.json"));
        QVERIFY_THROWS_EXCEPTION(EInOutError, saveDraftFile(noFolder, namedQuest("x"), kSeparator));
    }

    void errorsNameTheField_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("error");
        // The error column holds a fragment: the test looks for it anywhere in the message, so
        // offsets and surrounding words are left free here. draftsReadAsTheyAlwaysWere compares
        // whole messages.
        QTest::newRow("not JSON") << QByteArray("{\"name\": ") << "not valid JSON";
        QTest::newRow("not an object") << QByteArray("[]") << "one JSON object";
        QTest::newRow("number for a text") << QByteArray("{\"id\": 650}") << "field \"id\" must be a text";
        QTest::newRow("text for a flag") << QByteArray("{\"repeatable\": \"yes\"}")
                                         << "field \"repeatable\" must be true or false";
        QTest::newRow("object for a list") << QByteArray("{\"drops\": {}}") << "field \"drops\" must be a list";
        // The index in the message counts from 1, so "rewards[1]" is the first row; the 1 inside
        // the JSON is merely a value that is no object.
        QTest::newRow("row not an object")
            << QByteArray("{\"rewards\": [1]}") << "field \"rewards[1]\" must be an object";
        // The empty first row is accepted, since missing fields are allowed. A field that is
        // present but null is not, so the error falls on the second row.
        QTest::newRow("row field") << QByteArray("{\"exchanges\": [{}, {\"npc\": null}]}")
                                   << "field \"exchanges[2].npc\" must be a text";
        QTest::newRow("starter") << QByteArray("{\"starterNpcs\": [\"a\", 3]}")
                                 << "field \"starterNpcs[2]\" must be a text";
        QTest::newRow("texts not an object")
            << QByteArray("{\"texts\": \"Hello\"}") << "field \"texts\" must be an object";
        QTest::newRow("text not a text") << QByteArray("{\"texts\": {\"startPage\": [\"Hello\"]}}")
                                         << "field \"texts.startPage\" must be a text";
        const QString oneCharacter = QStringLiteral("field \"decimalSeparator\" must be one character");
        QTest::newRow("separator of two characters") << QByteArray("{\"decimalSeparator\": \",.\"}") << oneCharacter;
        QTest::newRow("empty separator") << QByteArray("{\"decimalSeparator\": \"\"}") << oneCharacter;
        QTest::newRow("separator not a text") << QByteArray("{\"decimalSeparator\": 44}") << oneCharacter;
        // A separator the numbers are written with could not tell where the fraction starts.
        const QString numberCharacter =
            QStringLiteral("field \"decimalSeparator\" must not be a digit, a sign, e, E or a blank");
        for (const char* c : {"5", "-", "e", " "})
            QTest::addRow("separator \"%s\"", c)
                << "{\"decimalSeparator\": \"" + QByteArray(c) + "\"}" << numberCharacter;
    }
    void errorsNameTheField()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        try {
            parseDraft(json, kSeparator);
            // QFAIL records the failure and returns without throwing, so the handler below does
            // not see it.
            QFAIL("accepted");
        } catch (const DraftError& e) {
            QVERIFY2(e.text().contains(error), qPrintable(e.text()));
        }
    }

    void ratesReadWithTheSeparatorInUse_data()
    {
        QTest::addColumn<QString>("typedWith"); // empty: the draft does not say
        QTest::addColumn<QChar>("inUse");
        QTest::addColumn<QString>("rate"); // null: the row has no rate
        QTest::addColumn<QString>("shown");
        // Plain literals become QString here, so "" is an empty text that is not null. A missing
        // rate has to be passed as QString().
        const auto row = [](const char* name, const QString& typedWith, QChar inUse, const QString& rate,
                            const QString& shown) { QTest::newRow(name) << typedWith << inUse << rate << shown; };
        row("comma draft under a point", ",", u'.', "35,5", "35.5");
        row("point draft under a comma", ".", u',', "12.25", "12,25");
        row("same separator", ",", u',', "35,5", "35,5");
        // Without a stated separator nothing is known about how the rate was typed, so it stays as
        // it is, even though "35,5" is no number under a point.
        row("draft that does not say", "", u'.', "35,5", "35,5");
        row("whole number", ",", u'.', "50", "50");
        // The surrounding blanks, the sign and the exponent all belong to a readable number, and
        // just the separator character changes.
        row("sign, blanks, exponent", ",", u'.', " -1,5E+1 ", " -1.5E+1 ");
        row("separator first", ",", u'.', ",5", ".5");
        row("separator last", ",", u'.', "5,", "5.");
        // All twenty digits before the separator survive, which they would not if the rate were
        // turned into a floating point value and printed again.
        row("too large, still a number", ",", u'.', "99999999999999999999,5", "99999999999999999999.5");
        // This is no number under either separator, so there is no meaning to protect and the text
        // stays as typed.
        row("no number", ",", u'.', "35,5%", "35,5%");
        row("two separators", ",", u'.', "1,2,3", "1,2,3");
        row("both separators", ",", u'.', "1.000,5", "1.000,5");
        row("empty", ",", u'.', "", "");
        row("missing", ",", u'.', QString(), QString());
        // Grouped thousands: no number where typed, and the point or comma must not make one here.
        row("thousands typed under a comma", ",", u'.', "1.000", "1,000");
        row("thousands typed under a point", ".", u',', "1,000", "1.000");
        row("from the Arabic separator", "\u066B", u'.', "35\u066B5", "35.5");
        row("to the Arabic separator", ",", u'\u066B', "35,5", "35\u066B5");
        row("any character", ";", u',', "0;5", "0,5");
        // The comma meant nothing in a draft that used ";", but here "0,5" would read as a half.
        // It becomes "0;5", the reverse of the case above.
        row("in-use separator in a draft of another", ";", u',', "0,5", "0;5");
    }

    // A draft's rates come back in the separator in use, meaning what they meant where they
    // were typed: a number the same number, anything else no number. Saved here and read where
    // they were typed, they are as typed.
    void ratesReadWithTheSeparatorInUse()
    {
        QFETCH(QString, typedWith);
        QFETCH(QChar, inUse);
        QFETCH(QString, rate);
        QFETCH(QString, shown);
        // A null rate leaves the key out, whereas an empty one writes an empty text, so the
        // "missing" and "empty" rows give different JSON.
        QJsonObject drop;
        if (!rate.isNull())
            drop.insert(QStringLiteral("dropRate"), rate);
        QJsonObject draft{{"drops", QJsonArray{drop}}};
        if (!typedWith.isEmpty())
            draft.insert(QStringLiteral("decimalSeparator"), typedWith);

        const TQuestDefinition quest = parseDraft(QJsonDocument(draft).toJson(), inUse);
        // value(0) returns a default row when the table is empty, so a lost row fails the
        // comparison and does not stop the program.
        QCOMPARE(quest.Drops.value(0).DropRate, shown);
        // QString's comparison treats null and empty as equal, so the line above cannot tell them
        // apart.
        QCOMPARE(quest.Drops.value(0).DropRate.isNull(), rate.isNull());
        // With no separator stated there is no original reading to compare with, so such rows end
        // here.
        if (typedWith.isEmpty())
            return;
        // For "1.000" typed under a comma, both sides give "no number"; for "35,5" shown as
        // "35.5", both give 35.5.
        QCOMPARE(reading(shown, inUse), reading(rate, typedWith.front()));

        const QByteArray saved = serializeDraft(quest, inUse);
        QCOMPARE(QJsonDocument::fromJson(saved).object().value(QLatin1String("decimalSeparator")).toString(),
                 QString(inUse));
        // The way back must undo the change: "1,000" saved under a point reads as "1.000" under a
        // comma again. A missing rate was saved as an empty text, which QString's comparison
        // accepts as equal to null.
        QCOMPARE(parseDraft(saved, typedWith.front()).Drops.value(0).DropRate, rate);
    }

    void draftsReadAsTheyAlwaysWere_data()
    {
        QTest::addColumn<QByteArray>("json");
        // What is read: the texts that differ from a fresh window's, or the error.
        QTest::addColumn<QString>("expected");
        const auto row = [](const char* name, const QByteArray& json, const QString& expected) {
            QTest::newRow(name) << json << expected;
        };
        // The expected value comes from the quest and not from the JSON, so an error in writing or
        // in reading shows.
        const QByteArray indented = serializeDraft(largeQuest(), kSeparator);
        row("saved draft, indented", indented, changedFromFresh(described(nullsAsEmpty(largeQuest()))));
        // Passing through QJsonDocument sorts the keys and removes the white space, so the same
        // quest is read from a different layout.
        row("saved draft, compact", QJsonDocument::fromJson(indented).toJson(QJsonDocument::Compact),
            changedFromFresh(described(nullsAsEmpty(largeQuest()))));
        // The empty itemNeeded is expected as "itemNeeded=" and not as "<null>", because the key
        // is present.
        row("every key, spaced as Python writes",
            "{\"name\": \"Toad\", \"id\": \"650\", \"minLevel\": \"12\", \"xp\": \"5000\", \"sp\": \"300\", "
            "\"repeatable\": true, "
            "\"giveXp\": false, \"drops\": [{\"monster\": \"A ( 1 )\", \"questItem\": \"B ( 2 )\", \"dropRate\": "
            "\"35,5\"}], "
            "\"rewards\": [{\"questItem\": \"B ( 2 )\", \"questItemCount\": \"5\", \"rewardItem\": \"R ( 3 )\", "
            "\"rewardItemCount\": \"1\"}], \"starterNpcs\": [\"N ( 4 )\"], \"exchanges\": [{\"npc\": \"N ( 4 )\", "
            "\"itemNeeded\": \"\", \"itemNeededCount\": \"1\", \"itemReward\": \"T ( 5 )\", \"itemRewardCount\": "
            "\"1\"}]}",
            "name=Toad\n"
            "id=650\n"
            "minLevel=12\n"
            "xp=5000\n"
            "sp=300\n"
            "repeatable=1 giveXp=0\n"
            "drops[0].monster=A ( 1 )\n"
            "drops[0].questItem=B ( 2 )\n"
            "drops[0].dropRate=35,5\n"
            "rewards[0].questItem=B ( 2 )\n"
            "rewards[0].questItemCount=5\n"
            "rewards[0].rewardItem=R ( 3 )\n"
            "rewards[0].rewardItemCount=1\n"
            "starterNpcs[0]=N ( 4 )\n"
            "exchanges[0].npc=N ( 4 )\n"
            "exchanges[0].itemNeeded=\n"
            "exchanges[0].itemNeededCount=1\n"
            "exchanges[0].itemReward=T ( 5 )\n"
            "exchanges[0].itemRewardCount=1");
        // The empty row "{ }" still counts as a drop with null fields. The texts not mentioned
        // keep their defaults and so do not appear.
        row("white space everywhere",
            " \t\r\n{ \"name\" \n:\t\"x\" ,\r\n\"drops\" : [ { } ,{\"monster\":\"m\"}\n] ,\"giveXp\"  :  true}\n ",
            "name=x\n"
            "repeatable=0 giveXp=1\n"
            "drops[0].monster=<null>\n"
            "drops[0].questItem=<null>\n"
            "drops[0].dropRate=<null>\n"
            "drops[1].monster=m\n"
            "drops[1].questItem=<null>\n"
            "drops[1].dropRate=<null>");
        row("nothing", "{}", "");
        // An empty list adds nothing, while an empty object in a list adds a row.
        row("empty lists and rows", "{\"drops\": [], \"rewards\": [{}, {}], \"starterNpcs\": [], \"exchanges\": [{}]}",
            "rewards[0].questItem=<null>\n"
            "rewards[0].questItemCount=<null>\n"
            "rewards[0].rewardItem=<null>\n"
            "rewards[0].rewardItemCount=<null>\n"
            "rewards[1].questItem=<null>\n"
            "rewards[1].questItemCount=<null>\n"
            "rewards[1].rewardItem=<null>\n"
            "rewards[1].rewardItemCount=<null>\n"
            "exchanges[0].npc=<null>\n"
            "exchanges[0].itemNeeded=<null>\n"
            "exchanges[0].itemNeededCount=<null>\n"
            "exchanges[0].itemReward=<null>\n"
            "exchanges[0].itemRewardCount=<null>");
        row("fields in any order, some missing",
            "{\"exchanges\": [{\"itemRewardCount\": \"2\", \"npc\": \"N\"}, {\"itemNeeded\": \"I\", \"npc\": \"M\"}], "
            "\"drops\": [{\"dropRate\": \"1\", \"monster\": \"A\"}, {\"questItem\": \"Q\"}], \"name\": \"late\"}",
            "name=late\n"
            "drops[0].monster=A\n"
            "drops[0].questItem=<null>\n"
            "drops[0].dropRate=1\n"
            "drops[1].monster=<null>\n"
            "drops[1].questItem=Q\n"
            "drops[1].dropRate=<null>\n"
            "exchanges[0].npc=N\n"
            "exchanges[0].itemNeeded=<null>\n"
            "exchanges[0].itemNeededCount=<null>\n"
            "exchanges[0].itemReward=<null>\n"
            "exchanges[0].itemRewardCount=2\n"
            "exchanges[1].npc=M\n"
            "exchanges[1].itemNeeded=I\n"
            "exchanges[1].itemNeededCount=<null>\n"
            "exchanges[1].itemReward=<null>\n"
            "exchanges[1].itemRewardCount=<null>");
        // A text written like the one above shares it; a row lacking the field must not pass
        // on the text two rows up (a null is no empty text), nor an escaped text its bytes.
        row("texts repeated down a table",
            "{\"drops\": [{\"monster\": \"\", \"dropRate\": \"5\"}, {\"dropRate\": \"5\"}, {\"monster\": \"\", "
            "\"dropRate\": \"5\"}, "
            "{\"dropRate\": \"5\\u0000\"}, {\"dropRate\": \"5\"}, {\"monster\": \"\\u0041\"}, {\"monster\": \"A\"}]}",
            "drops[0].monster=\n"
            "drops[0].questItem=<null>\n"
            "drops[0].dropRate=5\n"
            "drops[1].monster=<null>\n"
            "drops[1].questItem=<null>\n"
            "drops[1].dropRate=5\n"
            "drops[2].monster=\n"
            "drops[2].questItem=<null>\n"
            "drops[2].dropRate=5\n"
            "drops[3].monster=<null>\n"
            "drops[3].questItem=<null>\n"
            "drops[3].dropRate=5\\u0000\n"
            "drops[4].monster=<null>\n"
            "drops[4].questItem=<null>\n"
            "drops[4].dropRate=5\n"
            "drops[5].monster=A\n"
            "drops[5].questItem=<null>\n"
            "drops[5].dropRate=<null>\n"
            "drops[6].monster=A\n"
            "drops[6].questItem=<null>\n"
            "drops[6].dropRate=<null>");
        row("empty texts", "{\"name\": \"\", \"id\": \"\", \"starterNpcs\": [\"\", \"\"]}",
            "name=\n"
            "id=\n"
            "starterNpcs[0]=\n"
            "starterNpcs[1]=");
        row("every escape", "{\"name\": \"a\\\"b\\\\c\\/d\\be\\ff\\ng\\rh\\ti\"}",
            "name=a\"b\\c/d\\u0008e\\u000cf\\u000ag\\u000dh\\u0009i");
        row("unicode escapes", "{\"name\": \"\\u00e9\\u00E9\\u0000\\u001f\\uFFFF\", \"id\": \"x\\u0022y\"}",
            "name=\\u00e9\\u00e9\\u0000\\u001f\\uffff\n"
            "id=x\"y");
        row("surrogate pair escaped", "{\"name\": \"\\ud83d\\ude00\"}", "name=\\ud83d\\ude00");
        // Half a pair written as an escape is kept as it stands, whereas the same kind of value as
        // raw UTF-8 is refused in the "UTF-8 surrogate" row.
        row("lone surrogates escaped", "{\"name\": \"\\ud83d x \\ude00 \\udbff\"}", "name=\\ud83d x \\ude00 \\udbff");
        row("UTF-8 of every length",
            "{\"name\": \"Qu\xC3\xAAte \xE2\x9C\x93 \xF0\x9F\x98\x80 \xEF\xBF\xBF \xF4\x8F\xBF\xBF \xEE\x80\x80\"}",
            "name=Qu\\u00eate \\u2713 \\ud83d\\ude00 \\uffff \\udbff\\udfff \\ue000");
        // The literal is split because "c" is a hex digit and would otherwise be taken into \x01.
        static const char controls[] = "{\"name\": \"a\tb\x01"
                                       "c\x7f\0d\"}";
        // The length is given because a plain literal would stop at the embedded zero byte; taking
        // off 1 drops just the terminator.
        row("control bytes as they stand", QByteArray(controls, sizeof controls - 1),
            "name=a\\u0009b\\u0001c\\u007f\\u0000d");
        // In the name, an escape follows 15 plain characters, a two-byte letter follows 14, and
        // another escape follows 17. The id is exactly 16 long and the sp 8, so the closing quote
        // is tried at those places too.
        row("specials on either side of 16 bytes",
            "{\"name\": \"0123456789abcde\\n0123456789abcd\xC3\xA9x0123456789abcdef\\u0041\", "
            "\"id\": \"0123456789abcdef\", \"sp\": \"01234567\"}",
            "name=0123456789abcde\\u000a0123456789abcd\\u00e9x0123456789abcdefA\n"
            "id=0123456789abcdef\n"
            "sp=01234567");
        row("byte order mark", "\xEF\xBB\xBF{\"name\": \"x\"}", "name=x");
        // Past the first character, the mark is part of the text and is kept, also straight after
        // an escape.
        row("byte order mark within texts", "{\"name\": \"x\xEF\xBB\xBF\", \"id\": \"\\n\xEF\xBB\xBF\"}",
            "name=x\\ufeff\n"
            "id=\\u000a\\ufeff");

        // Keys a draft does not know, repeated keys, wrong types and broken JSON.
        row("repeated key, the last wins", "{\"name\": \"a\", \"name\": \"b\"}", "name=b");
        // The later list replaces the earlier one and does not add to it, so no drop is left.
        row("repeated list", "{\"drops\": [{\"monster\": \"a\"}], \"drops\": []}", "");
        row("repeated row field", "{\"drops\": [{\"monster\": \"a\", \"monster\": \"b\"}]}",
            "drops[0].monster=b\n"
            "drops[0].questItem=<null>\n"
            "drops[0].dropRate=<null>");
        row("unknown key", "{\"comment\": \"x\", \"name\": \"y\"}", "name=y");
        row("unknown row field", "{\"drops\": [{\"monsterId\": \"1\"}]}",
            "drops[0].monster=<null>\n"
            "drops[0].questItem=<null>\n"
            "drops[0].dropRate=<null>");
        row("key written with an escape", "{\"na\\u006de\": \"x\"}", "name=x");
        row("null text", "{\"id\": null}", "DraftError: field \"id\" must be a text");
        row("number for a text", "{\"id\": 650}", "DraftError: field \"id\" must be a text");
        row("nested junk", "{\"junk\": {\"a\": [1, {\"b\": null}, 2.5e3]}}", "");
        row("text for a flag", "{\"repeatable\": \"true\"}", "DraftError: field \"repeatable\" must be true or false");
        // Offsets count bytes from 0. The brace, the key, the colon and the blank take 0 to 14,
        // which puts the "T" at 15.
        row("flag in capitals", "{\"repeatable\": True}", "DraftError: not valid JSON at offset 15: illegal number");
        // The flag itself is read; the error comes from the "x", found where a comma or a closing
        // brace has to follow.
        row("flag run on", "{\"repeatable\": truex}", "DraftError: not valid JSON at offset 20: unterminated object");
        row("row not an object", "{\"drops\": [\"x\"]}", "DraftError: field \"drops[1]\" must be an object");
        row("starter not a text", "{\"starterNpcs\": [\"a\", 1]}",
            "DraftError: field \"starterNpcs[2]\" must be a text");
        row("escape Qt lets pass", "{\"name\": \"\\x\\'\"}", "name=x'");
        // The closing quote at offset 15 stands where the fourth hex digit belongs.
        row("short unicode escape", "{\"name\": \"\\u00e\"}",
            "DraftError: not valid JSON at offset 15: invalid escape sequence");
        row("bad hex digit", "{\"name\": \"\\u00g9\"}",
            "DraftError: not valid JSON at offset 14: invalid escape sequence");
        // 0xC0 0xAF is "/" spelled in more bytes than needed, which UTF-8 forbids. Offset 10 is
        // the first byte after the opening quote.
        row("overlong UTF-8", "{\"name\": \"\xC0\xAF\"}",
            "DraftError: not valid JSON at offset 10: invalid UTF8 string");
        row("overlong UTF-8 of three bytes", "{\"name\": \"\xE0\x80\xAF\"}",
            "DraftError: not valid JSON at offset 10: invalid UTF8 string");
        row("UTF-8 surrogate", "{\"name\": \"\xED\xA0\x80\"}",
            "DraftError: not valid JSON at offset 10: invalid UTF8 string");
        // These bytes would stand for U+110000, one past the last code point.
        row("UTF-8 past U+10FFFF", "{\"name\": \"\xF4\x90\x80\x80\"}",
            "DraftError: not valid JSON at offset 10: invalid UTF8 string");
        row("UTF-8 cut short", "{\"name\": \"\xC3\"}", "DraftError: not valid JSON at offset 10: invalid UTF8 string");
        row("stray continuation byte", "{\"name\": \"\x80\"}",
            "DraftError: not valid JSON at offset 10: invalid UTF8 string");
        row("UTF-8 outside a text", "{\"name\": \"x\"}\xC3\xA9",
            "DraftError: not valid JSON at offset 13: garbage at the end of the document");
        // roundTripKeepsEveryText expects a leading mark to survive, so a saved draft cannot hold
        // it as these raw bytes, which are dropped in reading.
        row("text starting with a byte order mark", "{\"name\": \"\xEF\xBB\xBFx\"}", "name=x");
        // Nothing follows the mark, and it is itself taken as the illegal value: the offset is 1,
        // just past its first byte, where an empty draft gives 0.
        row("byte order mark alone", "\xEF\xBB\xBF", "DraftError: not valid JSON at offset 1: illegal value");
        // One mark is skipped, and its three bytes still count in the offset: the second starts at
        // 3 and is reported at 4.
        row("byte order mark twice", "\xEF\xBB\xBF\xEF\xBB\xBF{}",
            "DraftError: not valid JSON at offset 4: illegal value");
        row("white space before the byte order mark", " \xEF\xBB\xBF{}",
            "DraftError: not valid JSON at offset 2: illegal value");
        // JSON's white space is blank, tab, line feed and carriage return, so a vertical tab is
        // not skipped.
        row("vertical tab", "{\v}", "DraftError: not valid JSON at offset 2: unterminated object");
        row("garbage after", "{} x", "DraftError: not valid JSON at offset 3: garbage at the end of the document");
        row("second object", "{}{}", "DraftError: not valid JSON at offset 2: garbage at the end of the document");
        row("trailing comma", "{\"name\": \"x\",}",
            "DraftError: not valid JSON at offset 14: object is missing after a comma");
        row("trailing comma in a list", "{\"starterNpcs\": [\"x\",]}",
            "DraftError: not valid JSON at offset 22: object is missing after a comma");
        row("missing colon", "{\"name\" \"x\"}", "DraftError: not valid JSON at offset 9: missing name separator");
        // This is valid JSON, so the refusal comes from the draft's own rule and has no offset.
        row("list at the top", "[]", "DraftError: a draft must be one JSON object");
        row("text at the top", "\"x\"", "DraftError: not valid JSON at offset 1: illegal value");
        row("empty", "", "DraftError: not valid JSON at offset 0: illegal value");
        // The draft is four bytes long, and the offset reported is one past its end.
        row("cut in a key", "{\"na", "DraftError: not valid JSON at offset 5: unterminated string");
        row("cut in a text", "{\"name\": \"x", "DraftError: not valid JSON at offset 12: unterminated string");
        // For an escape cut off by the end, the offset is that of the first hex digit, 12, and not
        // that of the missing one.
        row("cut in an escape", "{\"name\": \"\\u00",
            "DraftError: not valid JSON at offset 12: invalid escape sequence");
        row("cut after a backslash", "{\"name\": \"\\", "DraftError: not valid JSON at offset 11: unterminated string");
        row("cut in a row", "{\"drops\": [{\"monster\": \"a\"",
            "DraftError: not valid JSON at offset 26: unterminated string");
        row("cut before the end", "{\"drops\": []", "DraftError: not valid JSON at offset 12: unterminated object");
        // The nine bytes before the brackets plus 1024 brackets make 1033. The outer object counts
        // as a level as well, so the 1024th bracket opens level 1025. The depth is checked even
        // though the key is unknown.
        row("deep nesting", "{\"junk\": " + QByteArray(1100, '[') + QByteArray(1100, ']') + "}",
            "DraftError: not valid JSON at offset 1033: too deeply nested document");
    }

    // Tricky drafts read as they always were: null and empty texts told apart, escapes, byte
    // order marks, invalid UTF-8, unknown and repeated keys, wrong types and broken JSON.
    void draftsReadAsTheyAlwaysWere()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        const QString read = outcome([&] { return parseDraft(json, kSeparator); });
        // Error messages are compared whole. Taking out a fresh quest's lines applies to
        // descriptions alone.
        QCOMPARE(read.startsWith(QLatin1String("DraftError")) ? read : changedFromFresh(read), expected);
    }

    void filesAreReadWhole_data()
    {
        QTest::addColumn<int>("size");
        // The size is a lower limit for the draft, not its exact length.
        QTest::newRow("small file") << 100;
        QTest::newRow("file over 64 KiB") << 200000;
    }

    void filesAreReadWhole()
    {
        QFETCH(int, size);
        TQuestDefinition quest = namedQuest("Whole");
        // Each starter is reckoned at 24 bytes or more with its quotes and indentation: 200000
        // gives 8333 of them. The check on json.size() below fails if a change in the layout makes
        // that too few.
        for (int i = 0; i < size / 24; ++i)
            quest.StarterNpcs.append(QStringLiteral("Elder ( %1 )").arg(i));
        const QByteArray json = serializeDraft(quest, kSeparator);
        QVERIFY(json.size() >= size);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("q.json"));
        // The bytes are written directly and not with saveDraftFile, so this test depends on the
        // loading side alone.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(json);
        f.close();
        // A read that stopped early would give a DraftError or fewer starters, and either differs
        // from parsing the same bytes in memory.
        QCOMPARE(outcome([&] { return loadDraftFile(path, kSeparator); }),
                 outcome([&] { return parseDraft(json, kSeparator); }));
    }

    // Only a regular file is read, and only up to the limit: a FIFO, a device or a link to one
    // where a draft is expected would stall the program or fill its memory.
    void specialFilesAreRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("error");
        QTest::newRow("FIFO") << "fifo"
                              << "Not a regular file";
        QTest::newRow("link to /dev/zero") << "zero"
                                           << "Not a regular file";
        // The message holds the limit as a number, 64 * 1024 * 1024, so a change to MaxDraftBytes
        // needs this row changed too.
        QTest::newRow("file over the limit") << "large"
                                             << "File too large (over 67108864 bytes)";
        // A folder gets a different message from the other special files.
        QTest::newRow("folder") << "folder"
                                << "File access denied";
    }

    void specialFilesAreRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("q.json"));
        // A kind not named in these branches falls through to the oversized file, so a new row
        // needs a branch of its own.
        if (kind == QLatin1String("fifo"))
            QVERIFY(plantFifo(path));
        else if (kind == QLatin1String("zero"))
            QVERIFY(plantLink(QStringLiteral("/dev/zero"), path));
        else if (kind == QLatin1String("folder"))
            QVERIFY(plantFolder(path));
        else
            QVERIFY(plantOverSize(path, MaxDraftBytes));
        // loadDraftFile puts the path before the reason, and the whole message is compared.
        QCOMPARE(outcome([&] { return loadDraftFile(path, kSeparator); }),
                 QStringLiteral("DraftError: ") + path + QStringLiteral(": ") + error);
    }

    void fileErrorsNameTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("missing.json"));
        try {
            loadDraftFile(path, kSeparator);
            QFAIL("accepted");
        } catch (const DraftError& e) {
            // The file was never created. The caller gets a DraftError here too, so one handler
            // covers unreadable files and bad JSON.
            QCOMPARE(e.text(), path + QStringLiteral(": File not found"));
        }
    }
};

// This main creates a QCoreApplication, so the tests run without a display. The .moc file is
// included after it because a Q_OBJECT class defined in a .cpp file needs its generated code
// compiled in the same place.
QTEST_GUILESS_MAIN(TestDraft)
#include "tst_draft.moc"
