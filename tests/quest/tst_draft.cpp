#include "draft.h"
#include "draftreader.h"
#include "errors.h"
#include "filemode.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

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
    out += QStringLiteral("repeatable=%1 giveXp=%2\n").arg(quest.Repeatable).arg(quest.GiveXp);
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

// What a way of reading gives for a draft: the definition described, or the error's text.
template <typename Read> QString outcome(Read read)
{
    try {
        return described(read());
    } catch (const DraftError& e) {
        return QStringLiteral("DraftError: ") + e.text();
    }
}

// A draft with many rows: counts and rates repeating down the tables, some rows lacking a
// field, texts of every length around the 8 and 16 bytes the reader scans at once.
TQuestDefinition largeQuest()
{
    TQuestDefinition quest = namedQuest("Large");
    for (int i = 0; i < 300; ++i) {
        const QString n = QString::number(i);
        const QString item = QStringLiteral("Toad_Part_%1 ( %2 )").arg(QString(i % 40, QLatin1Char('x')), n);
        quest.Drops.append(
            {QStringLiteral("Bog_Toad ( %1 )").arg(i / 3), item, i % 7 == 0 ? QString() : QStringLiteral("35,5")});
        if (i % 5 == 0)
            quest.Rewards.append(
                {item, QStringLiteral("5"), QStringLiteral("Coin ( %1 )").arg(n), QStringLiteral("1")});
        if (i % 3 == 0)
            quest.StarterNpcs.append(QStringLiteral("Elder ( %1 )").arg(i % 9));
        if (i % 4 == 0)
            quest.Exchanges.append({QStringLiteral("Hermit ( 9 )"), i % 8 == 0 ? QString() : item, QStringLiteral("1"),
                                    QStringLiteral("Map ( %1 )").arg(n), QStringLiteral("1")});
    }
    return quest;
}

} // namespace

class TestDraft : public QObject {
    Q_OBJECT

private slots:
    void missingFieldsTakeTheFreshWindowsValues()
    {
        const TQuestDefinition quest = parseDraft("{}");
        QCOMPARE(quest, TQuestDefinition());
        QCOMPARE(quest.MinLevel, QStringLiteral("1"));
        QCOMPARE(quest.Xp, QStringLiteral("0"));
    }

    void roundTripKeepsEveryText()
    {
        TQuestDefinition quest;
        quest.Name = QStringLiteral("Quête \"x\"");
        quest.Id = QStringLiteral(" 010");
        quest.MinLevel = QStringLiteral("0");
        quest.Repeatable = true;
        quest.Sp = QStringLiteral("\uFEFF300"); // Qt drops a byte order mark that starts a text it reads
        quest.Drops = {{QStringLiteral("A ( 1 )"), QStringLiteral("B ( 2 )"), QStringLiteral("35,5")}};
        quest.Rewards = {{QStringLiteral(""), QStringLiteral("0"), QStringLiteral("R ( 3 )"), QStringLiteral("0")}};
        quest.StarterNpcs = {QStringLiteral("N ( 4 )"), QStringLiteral("N ( 4 )")};
        quest.Exchanges = {{QStringLiteral("N ( 4 )"), QString(), QStringLiteral("1"), QStringLiteral("T ( 5 )"),
                            QStringLiteral("1")}};
        QCOMPARE(parseDraft(serializeDraft(quest)), quest);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("q.json"));
        saveDraftFile(path, quest);
        QCOMPARE(loadDraftFile(path), quest);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"q.json"});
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
        QVERIFY(QFile::link(victim, path + QStringLiteral(".tmp")));

        saveDraftFile(path, namedQuest("Toad"));
        QCOMPARE(loadDraftFile(path), namedQuest("Toad"));
        QCOMPARE(contentOf(victim), QByteArray("keep"));
        QCOMPARE(QFileInfo(path + QStringLiteral(".tmp")).symLinkTarget(), victim);
        QVERIFY(!QFileInfo(path).isSymLink());
    }

    void permissionsFollowTheUmask_data()
    {
        QTest::addColumn<int>("umask");
        QTest::addColumn<int>("expected");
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
        const mode_t previous = ::umask(mode_t(umask));
        saveDraftFile(path, namedQuest("first"));
        const int created = fileMode(path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther);
        saveDraftFile(path, namedQuest("second"));
        ::umask(previous);
        QCOMPARE(created, expected);
        QCOMPARE(fileMode(path), expected);
    }

    // A save that fails leaves the old draft and no temporary file behind.
    void failedSaveKeepsTheOldDraft()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("q.json"));
        saveDraftFile(path, namedQuest("old"));
        // A folder in the target's place: the rename onto it fails after the temporary file
        // was written.
        const QString folder = dir.filePath(QStringLiteral("f.json"));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("f.json/inside")));
        QVERIFY_THROWS_EXCEPTION(EInOutError, saveDraftFile(folder, namedQuest("new")));
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"q.json"});
        QCOMPARE(loadDraftFile(path), namedQuest("old"));
        const QString noFolder = dir.filePath(QStringLiteral("none/q.json"));
        QVERIFY_THROWS_EXCEPTION(EInOutError, saveDraftFile(noFolder, namedQuest("x")));
    }

    void errorsNameTheField_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("error");
        QTest::newRow("not JSON") << QByteArray("{\"name\": ") << "not valid JSON";
        QTest::newRow("not an object") << QByteArray("[]") << "one JSON object";
        QTest::newRow("number for a text") << QByteArray("{\"id\": 650}") << "field \"id\" must be a text";
        QTest::newRow("text for a flag") << QByteArray("{\"repeatable\": \"yes\"}")
                                         << "field \"repeatable\" must be true or false";
        QTest::newRow("object for a list") << QByteArray("{\"drops\": {}}") << "field \"drops\" must be a list";
        QTest::newRow("row not an object")
            << QByteArray("{\"rewards\": [1]}") << "field \"rewards[1]\" must be an object";
        QTest::newRow("row field") << QByteArray("{\"exchanges\": [{}, {\"npc\": null}]}")
                                   << "field \"exchanges[2].npc\" must be a text";
        QTest::newRow("starter") << QByteArray("{\"starterNpcs\": [\"a\", 3]}")
                                 << "field \"starterNpcs[2]\" must be a text";
    }
    void errorsNameTheField()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        try {
            parseDraft(json);
            QFAIL("accepted");
        } catch (const DraftError& e) {
            QVERIFY2(e.text().contains(error), qPrintable(e.text()));
        }
    }

    void directReaderAgreesWithTheDocument_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("direct"); // whether the direct reader takes it rather than leaving it
        const auto row = [](const char* name, const QByteArray& json, bool direct) {
            QTest::newRow(name) << json << direct;
        };
        const QByteArray indented = serializeDraft(largeQuest());
        row("saved draft, indented", indented, true);
        row("saved draft, compact", QJsonDocument::fromJson(indented).toJson(QJsonDocument::Compact), true);
        row("every key, spaced as Python writes",
            "{\"name\": \"Toad\", \"id\": \"650\", \"minLevel\": \"12\", \"xp\": \"5000\", \"sp\": \"300\", "
            "\"repeatable\": true, "
            "\"giveXp\": false, \"drops\": [{\"monster\": \"A ( 1 )\", \"questItem\": \"B ( 2 )\", \"dropRate\": "
            "\"35,5\"}], "
            "\"rewards\": [{\"questItem\": \"B ( 2 )\", \"questItemCount\": \"5\", \"rewardItem\": \"R ( 3 )\", "
            "\"rewardItemCount\": \"1\"}], \"starterNpcs\": [\"N ( 4 )\"], \"exchanges\": [{\"npc\": \"N ( 4 )\", "
            "\"itemNeeded\": \"\", \"itemNeededCount\": \"1\", \"itemReward\": \"T ( 5 )\", \"itemRewardCount\": "
            "\"1\"}]}",
            true);
        row("white space everywhere",
            " \t\r\n{ \"name\" \n:\t\"x\" ,\r\n\"drops\" : [ { } ,{\"monster\":\"m\"}\n] ,\"giveXp\"  :  true}\n ",
            true);
        row("nothing", "{}", true);
        row("empty lists and rows", "{\"drops\": [], \"rewards\": [{}, {}], \"starterNpcs\": [], \"exchanges\": [{}]}",
            true);
        row("fields in any order, some missing",
            "{\"exchanges\": [{\"itemRewardCount\": \"2\", \"npc\": \"N\"}, {\"itemNeeded\": \"I\", \"npc\": \"M\"}], "
            "\"drops\": [{\"dropRate\": \"1\", \"monster\": \"A\"}, {\"questItem\": \"Q\"}], \"name\": \"late\"}",
            true);
        // A text written like the one above shares it; a row lacking the field must not pass
        // on the text two rows up (a null is no empty text), nor an escaped text its bytes.
        row("texts repeated down a table",
            "{\"drops\": [{\"monster\": \"\", \"dropRate\": \"5\"}, {\"dropRate\": \"5\"}, {\"monster\": \"\", "
            "\"dropRate\": \"5\"}, "
            "{\"dropRate\": \"5\\u0000\"}, {\"dropRate\": \"5\"}, {\"monster\": \"\\u0041\"}, {\"monster\": \"A\"}]}",
            true);
        row("empty texts", "{\"name\": \"\", \"id\": \"\", \"starterNpcs\": [\"\", \"\"]}", true);
        row("every escape", "{\"name\": \"a\\\"b\\\\c\\/d\\be\\ff\\ng\\rh\\ti\"}", true);
        row("unicode escapes", "{\"name\": \"\\u00e9\\u00E9\\u0000\\u001f\\uFFFF\", \"id\": \"x\\u0022y\"}", true);
        row("surrogate pair escaped", "{\"name\": \"\\ud83d\\ude00\"}", true);
        row("lone surrogates escaped", "{\"name\": \"\\ud83d x \\ude00 \\udbff\"}", true);
        row("UTF-8 of every length",
            "{\"name\": \"Qu\xC3\xAAte \xE2\x9C\x93 \xF0\x9F\x98\x80 \xEF\xBF\xBF \xF4\x8F\xBF\xBF \xEE\x80\x80\"}",
            true);
        static const char controls[] = "{\"name\": \"a\tb\x01"
                                       "c\x7f\0d\"}";
        row("control bytes as they stand", QByteArray(controls, sizeof controls - 1), true);
        row("specials on either side of 16 bytes",
            "{\"name\": \"0123456789abcde\\n0123456789abcd\xC3\xA9x0123456789abcdef\\u0041\", "
            "\"id\": \"0123456789abcdef\", \"sp\": \"01234567\"}",
            true);
        row("byte order mark", "\xEF\xBB\xBF{\"name\": \"x\"}", true);
        row("byte order mark within texts", "{\"name\": \"x\xEF\xBB\xBF\", \"id\": \"\\n\xEF\xBB\xBF\"}", true);

        // Left to the document path, which decides them as before.
        row("repeated key, the last wins", "{\"name\": \"a\", \"name\": \"b\"}", false);
        row("repeated list", "{\"drops\": [{\"monster\": \"a\"}], \"drops\": []}", false);
        row("repeated row field", "{\"drops\": [{\"monster\": \"a\", \"monster\": \"b\"}]}", false);
        row("unknown key", "{\"comment\": \"x\", \"name\": \"y\"}", false);
        row("unknown row field", "{\"drops\": [{\"monsterId\": \"1\"}]}", false);
        row("key written with an escape", "{\"na\\u006de\": \"x\"}", false);
        row("null text", "{\"id\": null}", false);
        row("number for a text", "{\"id\": 650}", false);
        row("nested junk", "{\"junk\": {\"a\": [1, {\"b\": null}, 2.5e3]}}", false);
        row("text for a flag", "{\"repeatable\": \"true\"}", false);
        row("flag in capitals", "{\"repeatable\": True}", false);
        row("flag run on", "{\"repeatable\": truex}", false);
        row("row not an object", "{\"drops\": [\"x\"]}", false);
        row("starter not a text", "{\"starterNpcs\": [\"a\", 1]}", false);
        row("escape Qt lets pass", "{\"name\": \"\\x\\'\"}", false);
        row("short unicode escape", "{\"name\": \"\\u00e\"}", false);
        row("bad hex digit", "{\"name\": \"\\u00g9\"}", false);
        row("overlong UTF-8", "{\"name\": \"\xC0\xAF\"}", false);
        row("overlong UTF-8 of three bytes", "{\"name\": \"\xE0\x80\xAF\"}", false);
        row("UTF-8 surrogate", "{\"name\": \"\xED\xA0\x80\"}", false);
        row("UTF-8 past U+10FFFF", "{\"name\": \"\xF4\x90\x80\x80\"}", false);
        row("UTF-8 cut short", "{\"name\": \"\xC3\"}", false);
        row("stray continuation byte", "{\"name\": \"\x80\"}", false);
        row("UTF-8 outside a text", "{\"name\": \"x\"}\xC3\xA9", false);
        row("text starting with a byte order mark", "{\"name\": \"\xEF\xBB\xBFx\"}", false);
        row("byte order mark alone", "\xEF\xBB\xBF", false);
        row("byte order mark twice", "\xEF\xBB\xBF\xEF\xBB\xBF{}", false);
        row("white space before the byte order mark", " \xEF\xBB\xBF{}", false);
        row("vertical tab", "{\v}", false);
        row("garbage after", "{} x", false);
        row("second object", "{}{}", false);
        row("trailing comma", "{\"name\": \"x\",}", false);
        row("trailing comma in a list", "{\"starterNpcs\": [\"x\",]}", false);
        row("missing colon", "{\"name\" \"x\"}", false);
        row("list at the top", "[]", false);
        row("text at the top", "\"x\"", false);
        row("empty", "", false);
        row("cut in a key", "{\"na", false);
        row("cut in a text", "{\"name\": \"x", false);
        row("cut in an escape", "{\"name\": \"\\u00", false);
        row("cut after a backslash", "{\"name\": \"\\", false);
        row("cut in a row", "{\"drops\": [{\"monster\": \"a\"", false);
        row("cut before the end", "{\"drops\": []", false);
        row("deep nesting", "{\"junk\": " + QByteArray(1100, '[') + QByteArray(1100, ']') + "}", false);
    }

    // The direct reader gives exactly what the document path gives, null and empty texts
    // told apart; what it leaves, parseDraft hands on, errors and all.
    void directReaderAgreesWithTheDocument()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, direct);
        const QString expected = outcome([&] { return parseDraftThroughDocument(json); });
        const std::optional<TQuestDefinition> read = readDraftDirectly(json);
        QCOMPARE(read.has_value(), direct);
        if (read)
            QCOMPARE(described(*read), expected);
        QCOMPARE(outcome([&] { return parseDraft(json); }), expected);
    }

    void filesAreReadWhole_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("pipe");
        QTest::newRow("small file") << 100 << false;
        QTest::newRow("file over 64 KiB") << 200000 << false;
        QTest::newRow("pipe over 64 KiB") << 200000 << true;
    }

    // A draft is read to its end whatever kind of file holds it; a pipe has no size to go by.
    void filesAreReadWhole()
    {
        QFETCH(int, size);
        QFETCH(bool, pipe);
        TQuestDefinition quest = namedQuest("Whole");
        for (int i = 0; i < size / 24; ++i)
            quest.StarterNpcs.append(QStringLiteral("Elder ( %1 )").arg(i));
        const QByteArray json = serializeDraft(quest);
        QVERIFY(json.size() >= size);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("q.json"));
        std::thread writer;
        if (pipe) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            writer = std::thread([path, json] {
                QFile f(path);
                if (f.open(QIODevice::WriteOnly))
                    f.write(json);
            });
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(json);
        }
        const QString read = outcome([&] { return loadDraftFile(path); });
        if (writer.joinable())
            writer.join();
        QCOMPARE(read, outcome([&] { return parseDraft(json); }));
    }

    void fileErrorsNameTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("missing.json"));
        try {
            loadDraftFile(path);
            QFAIL("accepted");
        } catch (const DraftError& e) {
            QCOMPARE(e.text(), path + QStringLiteral(": File not found"));
        }
    }
};

QTEST_GUILESS_MAIN(TestDraft)
#include "tst_draft.moc"
