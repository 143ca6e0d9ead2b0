// Quest packages read back: every quest the compile writes comes back as a quest that compiles
// to the same bytes, what the script does not keep is told, and anything else is refused at the
// first line that does not fit, also when the package is hostile.

#include "plantedfiles.h"
#include "quest/check/questcheck.h"
#include "quest/numbers.h"
#include "quest/package/compile.h"
#include "quest/package/packagereader.h"
#include "quest/script/scriptwriter.h"
#include "randomquest.h"
#include "testfiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kToadHunt = QStringLiteral(ORVANE_FIXTURES "/toadhunt/expected/__init__.py");

// The worked example's script as compiled, with one text replaced.
QByteArray toadHuntWith(const QByteArray& from, const QByteArray& to)
{
    QByteArray script = readFile(kToadHunt);
    if (!from.isEmpty() && !script.contains(from))
        qWarning("the example has no %s", from.constData());
    return script.replace(from, to);
}

// What each variable holds when a script runs: the value of its last binding.
QHash<QString, QString> variableValues(const QByteArray& script)
{
    QHash<QString, QString> values;
    const QList<QByteArray> lines = script.split('\n');
    qsizetype i = lines.indexOf("# variable definition part\r") + 1;
    for (; i > 0 && i < lines.size() && lines[i] != "\r"; ++i) {
        const QList<QByteArray> parts = lines[i].chopped(1).split('=');
        values.insert(QString::fromUtf8(parts[0].trimmed()), QString::fromUtf8(parts.value(1).trimmed()));
    }
    return values;
}

// The label a note about an entry begins with ("Drop row 2"), for the rows where the read quest
// differs from the one written. An entry's id that differs is no difference when it is the id
// its variable holds when the script runs: the script uses that one, whatever the draft said.
QStringList rowsThatDiffer(const TQuestDefinition& written, const TQuestDefinition& read, const QByteArray& script,
                           QChar separator)
{
    QStringList rows;
    const QHash<QString, QString> values = variableValues(script);
    const auto idDiffers = [&values](const QString& a, const QString& b) {
        return EntryId(a) != EntryId(b) && values.value(EntryVariable(b)) != EntryId(b);
    };
    for (qsizetype r = 0; r < written.Drops.size(); ++r) {
        const TDropRow& w = written.Drops[r];
        const TDropRow& g = read.Drops[r];
        if (idDiffers(w.Monster, g.Monster) || idDiffers(w.QuestItem, g.QuestItem) ||
            dropNumber(w.DropRate, separator) != dropNumber(g.DropRate, separator))
            rows.append(QStringLiteral("Drop row %1:").arg(r + 1));
    }
    for (qsizetype r = 0; r < written.Rewards.size(); ++r) {
        if (idDiffers(written.Rewards[r].RewardItem, read.Rewards[r].RewardItem) ||
            idDiffers(written.Rewards[r].QuestItem, read.Rewards[r].QuestItem))
            rows.append(QStringLiteral("Reward row %1:").arg(r + 1));
    }
    for (qsizetype r = 0; r < written.Exchanges.size(); ++r) {
        const TExchangeRow& w = written.Exchanges[r];
        const TExchangeRow& g = read.Exchanges[r];
        if (idDiffers(w.Npc, g.Npc) || idDiffers(w.ItemNeeded, g.ItemNeeded) || idDiffers(w.ItemReward, g.ItemReward) ||
            w.ItemNeededCount != g.ItemNeededCount)
            rows.append(QStringLiteral("Exchange row %1:").arg(r + 1));
    }
    if (written.Xp != read.Xp || written.Sp != read.Sp)
        rows.append(QStringLiteral("XP and SP:"));
    return rows;
}

} // namespace

// The four texts the script returns, drawn from pieces that a literal must escape or that look
// like its end; drawn apart from the quest, so each seed draws the quests it always did.
void drawScriptTexts(TQuestTexts& texts, quint32 seed)
{
    static const QStringList pieces{"\"",
                                    "\\",
                                    "\"\"\"",
                                    "\n",
                                    "\r\n",
                                    QString(QChar(0)),
                                    "\t",
                                    "x",
                                    QString::fromUtf8("\u00e9\U0001F43A"),
                                    "&#65;",
                                    "</BODY></HTML>\"",
                                    " "};
    QRandomGenerator random(seed);
    for (QString TQuestTexts::*text :
         {&TQuestTexts::LevelTooLow, &TQuestTexts::Initialized, &TQuestTexts::Reward, &TQuestTexts::NotEnough}) {
        if (random.bounded(3) == 0)
            continue; // the default
        QString drawn;
        for (int n = int(random.bounded(8)); n > 0; --n)
            drawn += pieces[random.bounded(int(pieces.size()))];
        texts.*text = drawn;
    }
}

class TestPackageReader : public QObject {
    Q_OBJECT

private slots:
    void dropRateText_data()
    {
        QTest::addColumn<qint64>("chance");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("rate");
        QTest::newRow("whole") << qint64(10000) << ","
                               << "1";
        QTest::newRow("one decimal") << qint64(355000) << ","
                                     << "35,5";
        QTest::newRow("point") << qint64(355000) << "."
                               << "35.5";
        QTest::newRow("smallest") << qint64(1) << ","
                                  << "0,0001";
        QTest::newRow("negative") << qint64(-5000) << ","
                                  << "-0,5";
        QTest::newRow("zero") << qint64(0) << ","
                              << "0";
        QTest::newRow("largest") << std::numeric_limits<qint64>::max() << ","
                                 << "922337203685477,5807";
        QTest::newRow("most negative") << std::numeric_limits<qint64>::min() << ","
                                       << "-922337203685477,5808";
    }
    void dropRateText()
    {
        QFETCH(qint64, chance);
        QFETCH(QString, separator);
        QFETCH(QString, rate);
        QCOMPARE(::dropRateText(chance, separator.front()), rate);
        QCOMPARE(dropNumber(rate, separator.front()), chance);
    }

    // The exact inverse of dropNumber, over chances of every size.
    void dropRateTextReadsBack()
    {
        QRandomGenerator random(7);
        for (int i = 0; i < 20000; ++i) {
            const qint64 chance = qint64(random.generate64()) >> random.bounded(64);
            for (const QChar separator : {QLatin1Char(','), QLatin1Char('.')})
                QCOMPARE(dropNumber(::dropRateText(chance, separator), separator), chance);
        }
    }

    // Quests drawn at random compile, read back and compile again to the same script; whatever
    // comes back otherwise than it was written is told.
    void randomQuestsComeBack_data()
    {
        QTest::addColumn<QString>("separator");
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("maxRows");
        QTest::addColumn<int>("quests");
        QTest::newRow("comma") << "," << 1u << 6 << 2000;
        QTest::newRow("point") << "." << 2u << 6 << 2000;
        // Larger quests meet entries of one variable far apart, where ids are hardest to place.
        QTest::newRow("large") << "," << 7u << 24 << 9000;
    }
    void randomQuestsComeBack()
    {
        QFETCH(QString, separator);
        QFETCH(quint32, seed);
        QFETCH(int, maxRows);
        QFETCH(int, quests);
        const QChar sep = separator.front();
        RandomQuest draw(seed, maxRows);
        int notes = 0;
        for (int i = 0; i < quests; ++i) {
            TQuestDefinition quest = draw.next(sep);
            drawScriptTexts(quest.Texts, quint32(i) + seed * 100000);
            if (const QList<QuestFinding> refused = questRefusals(quest); !refused.isEmpty())
                QFAIL(qPrintable(refused.front().text));
            const QByteArray script = questScriptText(quest, sep);
            ReadQuest read;
            try {
                read = readQuestScript(script, sep);
            } catch (const PackageError& e) {
                QFAIL(qPrintable(QStringLiteral("quest %1: %2\n%3").arg(i).arg(e.text(), QString::fromUtf8(script))));
            }
            QCOMPARE(questScriptText(read.quest, sep), script);
            QCOMPARE(read.script, script);
            QCOMPARE(startPageText(read.quest.Name), startPageText(quest.Name));
            for (QString TQuestTexts::*text :
                 {&TQuestTexts::LevelTooLow, &TQuestTexts::Initialized, &TQuestTexts::Reward, &TQuestTexts::NotEnough})
                QCOMPARE(read.quest.Texts.*text, quest.Texts.*text);
            for (const QString& row : rowsThatDiffer(quest, read.quest, script, sep)) {
                const bool told = std::any_of(read.notes.cbegin(), read.notes.cend(),
                                              [&row](const QString& n) { return n.startsWith(row); });
                QVERIFY2(told, qPrintable(QStringLiteral("quest %1: %2 differs untold; notes: %3")
                                              .arg(i)
                                              .arg(row, read.notes.join(QStringLiteral(" | ")))));
            }
            notes += int(read.notes.size());
        }
        qInfo("%d notes told", notes);
    }

    // Scripts of quests once drawn at random that a simpler walk did not read back: exchange NPCs
    // of one variable whose ids are registered to talk far apart, and monsters whose variable is
    // their row's drop chance variable, where a binding may be either.
    void hardScriptsReadBack_data()
    {
        QTest::addColumn<QString>("file");
        const QDir folder(QStringLiteral(ORVANE_FIXTURES "/read-back"));
        for (const QString& name : folder.entryList(QDir::Files, QDir::Name))
            QTest::newRow(qPrintable(name)) << folder.filePath(name);
    }
    void hardScriptsReadBack()
    {
        QFETCH(QString, file);
        const QByteArray script = readFile(file);
        try {
            QCOMPARE(readQuestScript(script, QLatin1Char(',')).script, script);
        } catch (const PackageError& e) {
            QFAIL(qPrintable(e.text()));
        }
    }

    // Scripts of other versions open: their generator lines and the doubled apostrophes of earlier
    // versions do not stop the import, and the quest compiled again carries this version's lines.
    void otherVersionsOpen_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("note");
        QByteArray older = toadHuntWith("Orvane V 0.43 Beta", "Orvane V 0.39 Alpha");
        older.replace("You've", "You''ve").replace("don't", "don''t");
        QTest::newRow("older, doubled apostrophes")
            << older
            << "Written by Orvane V 0.39 Alpha: compiled again, it carries the lines of Orvane V 0.43 Beta, and "
               "\"You've\" and \"don't\" where it has \"You''ve\" and \"don''t\"";
        QTest::newRow("later") << toadHuntWith("Orvane V 0.43 Beta", "Orvane V 1.2")
                               << "Written by Orvane V 1.2: compiled again, it carries the lines of Orvane V 0.43 Beta";
        QTest::newRow("a closing line of another version")
            << toadHuntWith("# Orvane V 0.43 Beta created", "# Orvane V 0.41 created")
            << "The closing line names Orvane V 0.41, the first line Orvane V 0.43 Beta: compiled again, both name "
               "Orvane V 0.43 Beta";
    }
    void otherVersionsOpen()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, note);
        const ReadQuest read = readQuestScript(script, QLatin1Char(','));
        QCOMPARE(read.notes.value(0), note);
        QCOMPARE(questScriptText(read.quest, QLatin1Char(',')), readFile(kToadHunt));
    }

    // A script Orvane did not write is refused at the first line that does not fit, also when the
    // only thing wrong is a value the compile would refuse.
    void editedScriptsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("refusal");
        const auto row = [](const char* name, const QByteArray& script, int line, const QString& shown) {
            QTest::newRow(name)
                << script << QStringLiteral("Not a quest package Orvane can open: line %1: %2").arg(line).arg(shown);
        };
        row("a fixed line", toadHuntWith("import sys", "import os"), 6, "import os");
        row("another package root",
            toadHuntWith("from org.keldor.gameserver.model.quest import QuestState",
                         "from org.other.gameserver.model.quest import QuestState"),
            8, "from org.other.gameserver.model.quest import QuestState");
        // The quest's name must be the printed one.
        row("two names", toadHuntWith("\"ToadHunt\", \"ToadHunt\")", "\"ToadHunt\", \"FrogHunt\")"), 87,
            "QUEST     = Quest(650,\"ToadHunt\", \"FrogHunt\")");
        // Code where a number belongs would run on the server: the compile refuses it, so must this.
        row("code in a count", toadHuntWith("giveItems(SILVER_COIN,500)", "giveItems(SILVER_COIN,__import__('os'))"),
            42, "  st.giveItems(SILVER_COIN,__import__('os'))");
        row("code in an id", toadHuntWith("MARSH_TOAD = 70001", "MARSH_TOAD = 70001 or 1"), 13,
            "MARSH_TOAD = 70001 or 1");
        // A drop registered for a row the rest of the script does not have.
        row("a kill id less", toadHuntWith("STARTED.addKillId(MARSH_TOAD)\r\n", ""), 103,
            "STARTED.addKillId(GIANT_TOAD)");
        row("kill ids swapped",
            toadHuntWith("STARTED.addKillId(MARSH_TOAD)\r\nSTARTED.addKillId(GIANT_TOAD)",
                         "STARTED.addKillId(GIANT_TOAD)\r\nSTARTED.addKillId(MARSH_TOAD)"),
            103, "STARTED.addKillId(GIANT_TOAD)");
        row("a talk id more",
            toadHuntWith("STARTED.addTalkId(30502)", "STARTED.addTalkId(30502)\r\nSTARTED.addTalkId(1)"), 110,
            "STARTED.addTalkId(1)");
        row("a chance that was not written", toadHuntWith("TOAD_SKIN_DROP = 355000", "TOAD_SKIN_DROP = 35.5"), 14,
            "TOAD_SKIN_DROP = 35.5");
        row("a line after the end", readFile(kToadHunt) + "# mine\r\n", 113, "# mine");
        const QByteArray example = readFile(kToadHunt);
        qsizetype at = 0;
        for (int line = 0; line < 44; ++line)
            at = example.indexOf("\r\n", at) + 2;
        row("cut after a line", example.first(at), 45, "(the end of the file)");
        row("cut in a line", example.first(1500), 56, "    return \"<HTML><BODY>Sorry, your level is");
        row("line ends of another system", toadHuntWith("\r\n", "\n"), 1, "#");
        row("empty", QByteArray(), 1, "(the end of the file)");
        row("binary", toadHuntWith("import sys", QByteArray("import\0sys\x01\xff", 12)), 6,
            QStringLiteral("import\\x00sys\\x01\uFFFD"));
        row("a coding line without a need", "# -*- coding: utf-8 -*-\r\n" + readFile(kToadHunt), 1,
            "# -*- coding: utf-8 -*-");
        // Earlier builds wrote no coding line: Python 2 then refuses the first line outside ASCII.
        const QByteArray nonAscii =
            readFile(QStringLiteral(ORVANE_FIXTURES "/cleaned-names/expected/__init__.py")).sliced(25);
        row("outside ASCII without a coding line", nonAscii, 5,
            QString::fromUtf8("print \"importing quests: Kr\xc3\xb6tenjagd\""));
        row("outside ASCII without a coding line, edited after",
            QByteArray(nonAscii).replace("import sys", "import os"), 5,
            QString::fromUtf8("print \"importing quests: Kr\xc3\xb6tenjagd\""));
        row("outside ASCII without a coding line, its first line edited", "# mine" + nonAscii.sliced(1), 1, "# mine");
        row("a 10 MB line", toadHuntWith("import sys", QByteArray(10 * 1024 * 1024, 'A')), 6,
            QString(120, QLatin1Char('A')) + QChar(0x2026));
        // The generator lines hold a short version text and nothing else: Python ends a line at a
        // lone CR too, reads a coding declaration on the first two lines, and takes a long comment
        // only slowly (Jython in time growing with the square of the line).
        const QByteArray generated = "# Quest generated by Orvane V 0.43 Beta";
        const QByteArray closing = "# Orvane V 0.43 Beta created by Tessaly";
        const QByteArray secondQuest = "\rQUEST2 = Quest(651,\"Other\", \"Other\")\r";
        row("code after a lone CR in the generator line", toadHuntWith(generated, generated + secondQuest + "# x"), 2,
            "# Quest generated by Orvane V 0.43 Beta\\x0dQUEST2 = Quest(651,\"Other\", \"Other\")\\x0d# x");
        row("code after a lone CR in the closing line",
            toadHuntWith(closing, "# Orvane V 0.43 Beta" + secondQuest + "# created by Tessaly"), 111,
            "# Orvane V 0.43 Beta\\x0dQUEST2 = Quest(651,\"Other\", \"Other\")\\x0d# created by Tessaly");
        row("a lone CR in a line compared", toadHuntWith("import sys", "import sys\rimport os"), 6,
            "import sys\\x0dimport os");
        row("a coding declaration in the generator line", toadHuntWith(generated, generated + " -*- coding: bogus -*-"),
            2, "# Quest generated by Orvane V 0.43 Beta -*- coding: bogus -*-");
        row("utf-16 declared", toadHuntWith(generated, "# Quest generated by Orvane V coding=utf-16"), 2,
            "# Quest generated by Orvane V coding=utf-16");
        row("outside ASCII in the version", toadHuntWith(generated, "# Quest generated by Orvane V 0.43 B\xc3\xa9ta"),
            2, QString::fromUtf8("# Quest generated by Orvane V 0.43 B\xc3\xa9ta"));
        row("a 128 KB comment in the closing line",
            toadHuntWith(closing, "# Orvane V 0.43 Beta" + QByteArray(128 * 1024, 'A') + " created by Tessaly"), 111,
            QStringLiteral("# Orvane V 0.43 Beta") + QString(100, QLatin1Char('A')) + QChar(0x2026));
        row("NUL, ESC and form feed in the version",
            toadHuntWith(generated, QByteArray("# Quest generated by Orvane V 0.43\0\x1b[2J\x0c", 40)), 2,
            QStringLiteral("# Quest generated by Orvane V 0.43\\x00\\x1b[2J\\x0c"));
    }
    void editedScriptsAreRefused()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, refusal);
        QElapsedTimer timer;
        timer.start();
        try {
            readQuestScript(script, QLatin1Char(','));
            QFAIL("read");
        } catch (const PackageError& e) {
            QCOMPARE(e.text(), refusal);
        }
        QVERIFY(timer.elapsed() < 2000);
    }

    // A package folder is read only through regular files that are no links, up to a limit, and
    // its start page must name the quest.
    void hostilePackages_data()
    {
        QTest::addColumn<QString>("plant");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("no script") << "no script"
                                   << "no __init__.py";
        QTest::newRow("a link as the script") << "link"
                                              << "__init__.py is a symbolic link";
        QTest::newRow("a FIFO as the script") << "fifo"
                                              << "__init__.py: Not a regular file";
        QTest::newRow("a folder as the script") << "folder"
                                                << "__init__.py is a folder";
        QTest::newRow("a huge script") << "huge"
                                       << "__init__.py: File too large (over 16777216 bytes)";
        QTest::newRow("no start page") << "no start page"
                                       << "no Start.htm";
        QTest::newRow("a link as the start page") << "start link"
                                                  << "Start.htm is a symbolic link";
        QTest::newRow("start page of another quest")
            << "other start page"
            << "Start.htm line 1: <HTML><BODY>Do you agree to start this Quest<br><a action=\"bypass -h Quest "
               "FrogHunt agree\">Yes!</a></BODY></HTML>";
        QTest::newRow("not a folder") << "file"
                                      << "%1 is not a folder";
        QTest::newRow("no folder") << "nothing"
                                   << "%1: no such folder";
    }
    void hostilePackages()
    {
        QFETCH(QString, plant);
        QFETCH(QString, refusal);
        QTemporaryDir dir;
        const QString package = dir.filePath(QStringLiteral("ToadHunt"));
        const QString script = package + QStringLiteral("/__init__.py");
        const QString start = package + QStringLiteral("/Start.htm");
        QVERIFY(QDir().mkpath(package));
        QVERIFY(writeFile(start, startPageText(QStringLiteral("ToadHunt"))));
        const QString real = dir.filePath(QStringLiteral("real.py"));
        QVERIFY(writeFile(real, readFile(kToadHunt)));
        QVERIFY(plant == "link" || writeFile(script, readFile(kToadHunt)) || plant == "folder" || plant == "fifo");
        QString path = package;
        if (plant == "no script") {
            QVERIFY(QFile::remove(script));
        } else if (plant == "link") {
            QVERIFY(plantLink(real, script));
        } else if (plant == "fifo") {
            QVERIFY(QFile::remove(script));
            QVERIFY(plantFifo(script));
        } else if (plant == "folder") {
            QVERIFY(QFile::remove(script));
            QVERIFY(plantFolder(script));
        } else if (plant == "huge") {
            QVERIFY(plantOverSize(script, MaxPackageFileBytes));
        } else if (plant == "no start page") {
            QVERIFY(QFile::remove(start));
        } else if (plant == "start link") {
            QVERIFY(QFile::remove(start));
            const QString page = dir.filePath(QStringLiteral("page.htm"));
            QVERIFY(writeFile(page, startPageText(QStringLiteral("ToadHunt"))));
            QVERIFY(plantLink(page, start));
        } else if (plant == "other start page") {
            QVERIFY(writeFile(start, startPageText(QStringLiteral("FrogHunt"))));
        } else if (plant == "file") {
            path = script;
        } else if (plant == "nothing") {
            path = dir.filePath(QStringLiteral("Nothing"));
        }
        QElapsedTimer timer;
        timer.start();
        try {
            readQuestPackage(path, QLatin1Char(','));
            QFAIL("read");
        } catch (const PackageError& e) {
            QCOMPARE(e.text(), QStringLiteral("Not a quest package Orvane can open: ") +
                                   (refusal.contains(QLatin1String("%1")) ? refusal.arg(path) : refusal));
        }
        QVERIFY(timer.elapsed() < 2000);
    }

    // Started.htm is read back when its words stand between Orvane's HTML; whatever else stands
    // there, the package opens, and a note says that compiled again it gets Orvane's page.
    void pagesReadBack_data()
    {
        QTest::addColumn<QString>("plant");
        QTest::addColumn<QString>("note");
        const QString other = QStringLiteral("is not the page Orvane writes");
        QTest::newRow("Orvane's page") << "same" << QString();
        QTest::newRow("edited") << "edited" << QString();
        QTest::newRow("without Orvane's HTML") << "other html" << other;
        QTest::newRow("missing") << "missing"
                                 << "is missing";
        QTest::newRow("a link to Orvane's page") << "link" << other;
        QTest::newRow("a folder") << "folder" << other;
        QTest::newRow("a FIFO") << "fifo" << other;
    }
    void pagesReadBack()
    {
        QFETCH(QString, plant);
        QFETCH(QString, note);
        QTemporaryDir dir;
        const QString package = dir.filePath(QStringLiteral("ToadHunt"));
        const QString page = package + QStringLiteral("/Started.htm");
        QVERIFY(QDir().mkpath(package));
        QVERIFY(writeFile(package + QStringLiteral("/__init__.py"), readFile(kToadHunt)));
        QVERIFY(writeFile(package + QStringLiteral("/Start.htm"), startPageText(QStringLiteral("ToadHunt"))));
        QVERIFY(writeFile(package + QStringLiteral("/Completed.htm"), completedPageText()));
        if (plant == "same") {
            QVERIFY(writeFile(page, startedPageText()));
        } else if (plant == "edited") {
            QVERIFY(writeFile(page, startedPageText().replace("started", "begun")));
        } else if (plant == "other html") {
            QVERIFY(writeFile(page, startedPageText().replace("BODY", "body")));
        } else if (plant == "link") {
            QVERIFY(writeFile(dir.filePath(QStringLiteral("page.htm")), startedPageText()));
            QVERIFY(plantLink(dir.filePath(QStringLiteral("page.htm")), page));
        } else if (plant == "folder") {
            QVERIFY(plantFolder(page));
        } else if (plant == "fifo") {
            QVERIFY(plantFifo(page));
        }
        const ReadQuest read = openQuestPackage(package, QLatin1Char(','));
        QCOMPARE(read.quest.Texts.StartedPage,
                 plant == "edited" ? QStringLiteral("Quest has been begun") : TQuestTexts().StartedPage);
        QCOMPARE(read.notes.filter(QStringLiteral(".htm")),
                 note.isEmpty() ? QStringList()
                                : QStringList{QStringLiteral("Started.htm %1: compiled again, it is written anew with "
                                                             "Orvane's text")
                                                  .arg(note)});
    }

    // Start.htm's words come back from before and inside the agree link of this quest; one written
    // otherwise than the compile writes it is told, and the link must be there.
    void startPageWordsComeBack_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("told");
        const QByteArray link = "<br><a action=\"bypass -h Quest ToadHunt agree\">";
        QTest::newRow("Orvane's") << startPageText(QStringLiteral("ToadHunt")) << TQuestTexts().StartPage
                                  << TQuestTexts().AgreeLabel << false;
        QTest::newRow("words of the operator's")
            << "<HTML><BODY>Mira:\r\n&#8220;Hunt&#8221;" + link + "<b>Go</b></a></BODY></HTML>\r\n"
            << QString::fromUtf8("Mira:\n\u201cHunt\u201d") << "<b>Go</b>" << false;
        QTest::newRow("the link twice: the last is Orvane's")
            << "<HTML><BODY>A" + link + "B</a>" + link + "C</a></BODY></HTML>\r\n"
            << "A" + QString::fromLatin1(link) + "B</a>"
            << "C" << false;
        QTest::newRow("LF and UTF-8") << "<HTML><BODY>M\xc3\xaera\nHunt" + link + "Go</a></BODY></HTML>\n"
                                      << QString::fromUtf8("M\u00eera\nHunt") << "Go" << true;
    }
    void startPageWordsComeBack()
    {
        QFETCH(QByteArray, page);
        QFETCH(QString, text);
        QFETCH(QString, label);
        QFETCH(bool, told);
        QTemporaryDir dir;
        const QString package = dir.filePath(QStringLiteral("ToadHunt"));
        QVERIFY(QDir().mkpath(package));
        QVERIFY(writeFile(package + QStringLiteral("/__init__.py"), readFile(kToadHunt)));
        QVERIFY(writeFile(package + QStringLiteral("/Start.htm"), page));
        const ReadQuest read = readQuestPackage(package, QLatin1Char(','));
        QCOMPARE(read.quest.Texts.StartPage, text);
        QCOMPARE(read.quest.Texts.AgreeLabel, label);
        QCOMPARE(read.notes.filter(QStringLiteral("Start.htm is not written as Orvane writes pages")).size(),
                 told ? 1 : 0);
        if (!told)
            QCOMPARE(startPageText(read.quest.Name, read.quest.Texts), page);
    }

    // Entries beside the four files change what the server runs (a sys.py is imported in place
    // of sys, an org/ folder shadows the engine's classes): the import names them.
    void otherEntriesAreNoted()
    {
        QTemporaryDir dir;
        const QString package = dir.filePath(QStringLiteral("ToadHunt"));
        QVERIFY(QDir().mkpath(package));
        QVERIFY(writeFile(package + QStringLiteral("/__init__.py"), readFile(kToadHunt)));
        QVERIFY(writeFile(package + QStringLiteral("/Start.htm"), startPageText(QStringLiteral("ToadHunt"))));
        QVERIFY(writeFile(package + QStringLiteral("/Started.htm"), startedPageText()));
        QVERIFY(writeFile(package + QStringLiteral("/Completed.htm"), completedPageText()));
        const QStringList before = openQuestPackage(package, QLatin1Char(',')).notes;
        QVERIFY(before.filter(QStringLiteral("also holds")).isEmpty());
        QVERIFY(QDir().mkpath(package + QStringLiteral("/org/keldor")));
        QVERIFY(writeFile(package + QStringLiteral("/sys.py"), "import os\r\n"));
        QVERIFY(writeFile(package + QStringLiteral("/__init__$py.class"), "\xca\xfe\xba\xbe"));
        QCOMPARE(openQuestPackage(package, QLatin1Char(',')).notes,
                 before +
                     QStringList{"The package's folder also holds __init__$py.class, org/ and sys.py, which the game "
                                 "server may run with the script; compiled again, they stay as they are"});
    }

    // A package opens from its folder whatever the folder is called, and says where compiling puts it.
    void renamedFolder()
    {
        QTemporaryDir dir;
        const QString package = dir.filePath(QStringLiteral("toad hunt (2019)"));
        QVERIFY(QDir().mkpath(package));
        QVERIFY(writeFile(package + QStringLiteral("/__init__.py"), readFile(kToadHunt)));
        QVERIFY(writeFile(package + QStringLiteral("/Start.htm"), startPageText(QStringLiteral("ToadHunt"))));
        const ReadQuest read = readQuestPackage(package + QLatin1Char('/'), QLatin1Char(','));
        QCOMPARE(read.notes.last(),
                 QStringLiteral("The package's folder is toad hunt (2019): compiled again, the quest goes to the "
                                "folder ToadHunt"));
    }
};

QTEST_GUILESS_MAIN(TestPackageReader)
#include "tst_packagereader.moc"
