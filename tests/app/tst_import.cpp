// `orvane import` and `orvane list` end to end: the real program on real quest folders, and the
// real game database for the names when its variables are exported.

#include "plantedfiles.h"
#include "processrunner.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utime.h>

namespace {

using Run = ProcessRun;

// The program with its settings in the test's folder only: a settings file there or none at all.
Run orvane(const QStringList& arguments, const QString& home)
{
    return runProgram(QStringLiteral(ORVANE_BINARY), arguments,
                      programEnvironment(home, {{QStringLiteral("TZ"), QStringLiteral("UTC")}}), 60000);
}

QString fixture(const QString& name)
{
    return QStringLiteral(ORVANE_FIXTURES "/") + name + QLatin1Char('/');
}

const QStringList kPackageFiles{"__init__.py", "Start.htm", "Started.htm", "Completed.htm"};

} // namespace

class TestImport : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;

    QString home() const { return m_dir->filePath(QStringLiteral("home")); }
    QString defaultSettings() const { return home() + QStringLiteral("/.config/orvane/config.ini"); }

    // Compiles a draft into the quest folder with the program itself.
    bool compile(const QString& draft, const QString& quests)
    {
        QDir().mkpath(quests);
        const Run run = orvane({"compile", draft, "--path", quests, "--decimal-separator", ","}, home());
        if (run.exitCode != 0)
            qWarning("compile failed: %s", run.err.constData());
        return run.exitCode == 0;
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir().mkpath(home()));
    }

    // Without a game database each entry is named after its variable; the notes and the names go to
    // stderr, and no settings file comes into being.
    void importPrintsTheDraft()
    {
        const QString quests = m_dir->filePath(QStringLiteral("quests"));
        QVERIFY(compile(fixture("toadhunt") + "draft.json", quests));
        const Run run = orvane({"import", quests + "/ToadHunt", "--decimal-separator", ","}, home());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, readFile(fixture("toadhunt") + "imported.json"));
        QCOMPARE(run.err, readFile(fixture("toadhunt") + "imported-notes.txt") +
                              "Names from the game database: none of 16 entries (no settings file); 16 keep their "
                              "variables' names\n");
        QVERIFY(!QFileInfo::exists(defaultSettings()));
    }

    // The draft written compiles, through the program, to the package it was read from.
    void importThenCompileGivesTheSameFiles_data()
    {
        QTest::addColumn<QString>("name");
        const QDir root(QStringLiteral(ORVANE_FIXTURES));
        for (const QString& name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            if (QFileInfo::exists(fixture(name) + "draft.json") && QFileInfo::exists(fixture(name) + "expected"))
                QTest::newRow(qPrintable(name)) << name;
        }
    }
    void importThenCompileGivesTheSameFiles()
    {
        QFETCH(QString, name);
        const QString quests = m_dir->filePath(QStringLiteral("quests"));
        QVERIFY(compile(fixture(name) + "draft.json", quests));
        const QString package =
            quests + QLatin1Char('/') + QDir(quests).entryList(QDir::Dirs | QDir::NoDotAndDotDot)[0];
        const QString draft = m_dir->filePath(QStringLiteral("imported.json"));
        const Run run = orvane({"import", package, "-o", draft, "--decimal-separator", ","}, home());
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.isEmpty());
        const QString again = m_dir->filePath(QStringLiteral("again"));
        QVERIFY(compile(draft, again));
        const QString packageAgain = again + QLatin1Char('/') + QFileInfo(package).fileName() + QLatin1Char('/');
        for (const QString& file : kPackageFiles)
            QVERIFY2(readFile(packageAgain + file) == readFile(fixture(name) + "expected/" + file), qPrintable(file));
    }

    // The pages' words are read back, so a page changed by hand is what the next compile writes:
    // byte for byte when it is written as Orvane writes pages, with Orvane's line ends and
    // references otherwise (told). A page without Orvane's HTML around its words, or missing, is
    // told, and compiled again it is Orvane's.
    void handEditedPages_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QByteArray>("bytes"); // empty: the page is removed
        QTest::addColumn<QByteArray>("note");
        QTest::addColumn<QByteArray>("compiled"); // empty: Orvane's page again
        const QByteArray notKept =
            " is not the page Orvane writes: compiled again, it is written anew with Orvane's text\n";
        const QByteArray missing = " is missing: compiled again, it is written anew with Orvane's text\n";
        const QByteArray rewritten = " is not written as Orvane writes pages: compiled again, its words are written "
                                     "with CR LF line ends and characters outside ASCII as &#NNN; references\n";
        const QByteArray toads = "<HTML><BODY>The toads await you.<br>\r\n<i>Bring &#8220;skins&#8221;</i>\r\n"
                                 "</BODY></HTML>\r\n";
        QTest::newRow("Started.htm edited") << "Started.htm" << toads << QByteArray() << toads;
        const QByteArray start("<HTML><BODY>Elder Mira: \"Help\" &amp; <b>hunt</b>\r\n<a action=\"bypass -h Quest "
                               "ToadHunt agree\">me</a><br><a action=\"bypass -h Quest ToadHunt agree\">I will</a>"
                               "</BODY></HTML>\r\n");
        QTest::newRow("Start.htm edited") << "Start.htm" << start << QByteArray() << start;
        QTest::newRow("Completed.htm with LF and UTF-8")
            << "Completed.htm" << QByteArray("<HTML><BODY>Well done,\nh\xc3\xa9ro</BODY></HTML>\n")
            << "Completed.htm" + rewritten << QByteArray("<HTML><BODY>Well done,\r\nh&#233;ro</BODY></HTML>\r\n");
        QTest::newRow("Started.htm without Orvane's HTML")
            << "Started.htm" << QByteArray("<html><body>The toads await you</body></html>\r\n")
            << "Started.htm" + notKept << QByteArray();
        QTest::newRow("Started.htm missing")
            << "Started.htm" << QByteArray() << "Started.htm" + missing << QByteArray();
        QTest::newRow("Completed.htm missing")
            << "Completed.htm" << QByteArray() << "Completed.htm" + missing << QByteArray();
    }
    void handEditedPages()
    {
        QFETCH(QString, page);
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, note);
        QFETCH(QByteArray, compiled);
        const QString quests = m_dir->filePath(QStringLiteral("quests"));
        QVERIFY(compile(fixture("toadhunt") + "draft.json", quests));
        const QString package = quests + QStringLiteral("/ToadHunt/");
        if (bytes.isEmpty())
            QVERIFY(QFile::remove(package + page));
        else
            QVERIFY(writeFile(package + page, bytes));
        const QString draft = m_dir->filePath(QStringLiteral("imported.json"));
        const Run run = orvane({"import", package, "-o", draft, "--decimal-separator", ","}, home());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, readFile(fixture("toadhunt") + "imported-notes.txt") + note +
                              "Names from the game database: none of 16 entries (no settings file); 16 keep their "
                              "variables' names\n");
        // The words changed, the draft keeps them; the rest of it is the fixture's.
        if (compiled.isEmpty())
            QCOMPARE(readFile(draft), readFile(fixture("toadhunt") + "imported.json"));
        else
            QVERIFY(readFile(draft).contains("\"texts\": {"));
        const QString again = m_dir->filePath(QStringLiteral("again"));
        QVERIFY(compile(draft, again));
        for (const QString& file : kPackageFiles) {
            const QByteArray expected =
                file == page && !compiled.isEmpty() ? compiled : readFile(fixture("toadhunt") + "expected/" + file);
            QVERIFY2(readFile(again + "/ToadHunt/" + file) == expected, qPrintable(file));
        }
    }

    // What cannot be opened writes nothing, says why and exits 2.
    void refusals_data()
    {
        QTest::addColumn<QString>("plant");
        QTest::addColumn<QByteArray>("err");
        QTest::newRow("no folder") << "none" << QByteArray("Not a quest package Orvane can open: %1: no such folder\n");
        QTest::newRow("no script") << "empty" << QByteArray("Not a quest package Orvane can open: no __init__.py\n");
        QTest::newRow("edited") << "edited" << QByteArray("Not a quest package Orvane can open: line 6: import os\n");
    }
    void refusals()
    {
        QFETCH(QString, plant);
        QFETCH(QByteArray, err);
        const QString package = m_dir->filePath(QStringLiteral("ToadHunt"));
        if (plant != "none")
            QVERIFY(QDir().mkpath(package));
        if (plant == "edited") {
            QVERIFY(
                writeFile(package + "/__init__.py",
                          readFile(fixture("toadhunt") + "expected/__init__.py").replace("import sys", "import os")));
            QVERIFY(QFile::copy(fixture("toadhunt") + "expected/Start.htm", package + "/Start.htm"));
        }
        const QString draft = m_dir->filePath(QStringLiteral("out.json"));
        const Run run = orvane({"import", package, "-o", draft}, home());
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.err, err.replace("%1", QFile::encodeName(package)));
        QVERIFY(run.out.isEmpty());
        QVERIFY(!QFileInfo::exists(draft));
    }

    // One line per package, sorted by quest ID as the server reads it, one it cannot read ($1F)
    // after those; what cannot be opened last, with the reason; files and hidden folders are no
    // packages.
    void listsTheQuestFolder()
    {
        const QString quests = m_dir->filePath(QStringLiteral("quests"));
        QVERIFY(compile(fixture("toadhunt") + "draft.json", quests));
        QVERIFY(compile(fixture("cleaned-names") + "draft.json", quests));
        const QString hex = m_dir->filePath(QStringLiteral("hex.json"));
        QVERIFY(writeFile(hex, "{\"name\": \"Hex Quest\", \"id\": \"$1F\", \"drops\": [{\"monster\": \"Toad ( 1 )\", "
                               "\"questItem\": \"Skin ( 2 )\", \"dropRate\": \"5\"}]}"));
        QVERIFY(compile(hex, quests));
        QVERIFY(QDir(quests).mkpath(QStringLiteral("Broken")));
        QVERIFY(QDir(quests).mkpath(QStringLiteral("Edited")));
        QVERIFY(writeFile(quests + "/Edited/__init__.py", readFile(quests + "/ToadHunt/__init__.py") + "# mine\r\n"));
        QVERIFY(QDir(quests).mkpath(QStringLiteral(".hidden/ToadHunt")));
        QVERIFY(writeFile(quests + "/notes.txt", "x"));
        const utimbuf time{1767323045, 1767323045}; // 2026-01-02T03:04:05Z
        for (const char* package : {"ToadHunt", "Hex_Quest", "Edited"})
            QCOMPARE(::utime(QFile::encodeName(quests + "/" + package + "/__init__.py").constData(), &time), 0);
        QCOMPARE(::utime(QFile::encodeName(quests + QString::fromUtf8("/Krötenjagd/__init__.py")).constData(), &time),
                 0);

        const Run run = orvane({"list", quests}, home());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.out, QByteArray("ToadHunt\t650\tToadHunt\tOrvane V 0.43 Beta\t3\t2\t1\t2\t2026-01-02T03:04:05Z\n"
                                     "Kr\xc3\xb6tenjagd\t661\tKr\xc3\xb6tenjagd\tOrvane V 0.43 Beta\t3\t3\t1\t1\t"
                                     "2026-01-02T03:04:05Z\n"
                                     "Hex_Quest\t$1F\tHex Quest\tOrvane V 0.43 Beta\t1\t0\t0\t0\t2026-01-02T03:04:05Z\n"
                                     "Broken\tNot a quest package Orvane can open: no __init__.py\n"
                                     "Edited\tNot a quest package Orvane can open: line 113: # mine\n"));

        // What the listing read is kept in the cache folder, and a package changed since is read
        // again, though its size and modification time are those of before.
        const QStringList kept = QDir(home() + "/.cache/orvane").entryList({"list-*.json"}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(orvane({"list", quests}, home()).out, run.out);
        const QString script = quests + "/ToadHunt/__init__.py";
        QVERIFY(writeFile(script, readFile(script).replace("import sys", "import xyz")));
        QCOMPARE(::utime(QFile::encodeName(script).constData(), &time), 0);
        const QByteArray changed = orvane({"list", quests}, home()).out;
        QVERIFY2(changed.contains("ToadHunt\tNot a quest package Orvane can open: line 6: import xyz\n"),
                 changed.constData());
        // A cache that does not read is passed over.
        const QString cache = home() + "/.cache/orvane/" + kept[0];
        QVERIFY(writeFile(cache, "{\"orvane\": "));
        QCOMPARE(orvane({"list", quests}, home()).out, changed);

        // What is kept is believed only from a folder no one else can write in: a name planted
        // there shows while the folder is private, and not once others could have planted it.
        QCOMPARE(QFileInfo(home() + "/.cache/orvane").permissions() & (QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
        QVERIFY(writeFile(cache, readFile(cache).replace("\"name\":\"Hex Quest\"", "\"name\":\"Planted\"")));
        QVERIFY(orvane({"list", quests}, home()).out.contains("\tPlanted\t"));
        QVERIFY(QFile::setPermissions(home() + "/.cache/orvane", QFile::Permissions(0x7777)));
        QCOMPARE(orvane({"list", quests}, home()).out, changed);
        QVERIFY(readFile(cache).contains("\"name\":\"Planted\"")); // neither believed nor written
    }

    // What the listing cannot read as this version's listing would is read again, and a folder of
    // any name is listed: an ID in the cache past 32 bits, a folder whose name is not UTF-8, and
    // the entries beside a package's four files, which are named whether or not the cache has
    // it.
    void listsWhatItCannotTrust()
    {
        const QString quests = m_dir->filePath(QStringLiteral("quests"));
        QVERIFY(compile(fixture("toadhunt") + "draft.json", quests));
        const QByteArray first = orvane({"list", quests}, home()).out;
        QVERIFY2(first.startsWith("ToadHunt\t650\t"), first.constData());
        const QStringList kept = QDir(home() + "/.cache/orvane").entryList({"list-*.json"}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        const QString cache = home() + "/.cache/orvane/" + kept[0];
        QVERIFY(readFile(cache).contains("\"id\":\"650\""));
        QVERIFY(writeFile(cache, readFile(cache).replace("\"id\":\"650\"", "\"id\":\"99999999999\"")));
        const Run overflow = orvane({"list", quests}, home());
        QCOMPARE(overflow.exitCode, 0);
        QCOMPARE(overflow.out, first);

        const QByteArray latin1 = QFile::encodeName(quests) + "/Kr\xf6tenjagd";
        QCOMPARE(::mkdir(latin1.constData(), 0755), 0);
        QVERIFY(QDir().mkpath(quests + "/ToadHunt/org/keldor"));
        QVERIFY(writeFile(quests + "/ToadHunt/sys.py", "import os\r\n"));
        const Run listed = orvane({"list", quests}, home());
        QCOMPARE(listed.exitCode, 0);
        QCOMPARE(listed.out,
                 first.chopped(1) +
                     "\tThe package's folder also holds org/ and sys.py, which the game server may run with the "
                     "script; compiled again, they stay as they are\n"
                     "Kr\\xf6tenjagd\tNot a quest package Orvane can open: its folder's name is not UTF-8, which no "
                     "quest's folder has\n");

        const Run imported = orvane({"import", quests + "/ToadHunt"}, home());
        QCOMPARE(imported.exitCode, 0);
        QVERIFY2(imported.err.contains("The package's folder also holds org/ and sys.py"), imported.err.constData());
    }

    // An output that is a device or a FIFO is written into, never replaced by a regular file; a
    // FIFO that no program reads is refused at once instead of stalling.
    void importWritesIntoSpecialFiles()
    {
        const QString quests = m_dir->filePath(QStringLiteral("quests"));
        QVERIFY(compile(fixture("toadhunt") + "draft.json", quests));
        const QString fifo = m_dir->filePath(QStringLiteral("pipe"));
        QVERIFY(plantFifo(fifo));
        const Run unread = orvane({"import", quests + "/ToadHunt", "-o", fifo}, home());
        QCOMPARE(unread.exitCode, 1);
        QCOMPARE(unread.err, (fifo + ": A FIFO that no program reads: nothing was written\n").toUtf8());
        QVERIFY(QFileInfo(fifo).isFile() == false);

        if (::geteuid() != 0)
            QSKIP("making a device node needs root");
        // A device of its own, in the test's folder: the null device's numbers.
        const QString device = m_dir->filePath(QStringLiteral("null"));
        QVERIFY(plantDevice(device, 1, 3));
        const QString link = m_dir->filePath(QStringLiteral("stdout"));
        QVERIFY(plantLink(device, link));
        for (const QString& output : {device, link}) {
            const Run run = orvane({"import", quests + "/ToadHunt", "-o", output}, home());
            QCOMPARE(run.exitCode, 0);
            struct stat info;
            QCOMPARE(::stat(QFile::encodeName(device).constData(), &info), 0);
            QVERIFY(S_ISCHR(info.st_mode));
            QCOMPARE(info.st_rdev, makedev(1, 3));
        }
        QVERIFY(QFileInfo(link).isSymLink());
    }

    // Without PATH, the path setting of the settings file; without one, a clear refusal, and the
    // command line never creates a settings file.
    void listTakesThePathSetting()
    {
        const QString quests = m_dir->filePath(QStringLiteral("quests"));
        QVERIFY(compile(fixture("toadhunt") + "draft.json", quests));
        const QString config = m_dir->filePath(QStringLiteral("config.ini"));
        QVERIFY(writeFile(config, "path=" + QFile::encodeName(quests) + "\r\n"));
        const Run listed = orvane({"list", "--config", config}, home());
        QCOMPARE(listed.exitCode, 0);
        QVERIFY(listed.out.startsWith("ToadHunt\t650\t"));

        const Run none = orvane({"list"}, home());
        QCOMPARE(none.exitCode, 2);
        QCOMPARE(none.err, QByteArray("No quest folder: give one, or set path in the settings (no settings file)\n"));
        QVERIFY(!QFileInfo::exists(defaultSettings()));
    }

    // With a settings file that reaches the game database, the entries carry its names where
    // they compile to the same script; an id it does not hold keeps its variable's name.
    void importNamesFromTheGameDatabase()
    {
        if (qEnvironmentVariableIsEmpty("ORVANE_TEST_DB_HOST"))
            QSKIP("No test database: start one with tools/test-db start and export what tools/test-db env prints");
        const QString quests = m_dir->filePath(QStringLiteral("quests"));
        QVERIFY(compile(fixture("toadhunt") + "draft.json", quests));
        const QString config = m_dir->filePath(QStringLiteral("config.ini"));
        const QByteArray login = "hostname=" + qgetenv("ORVANE_TEST_DB_HOST") + ':' + qgetenv("ORVANE_TEST_DB_PORT") +
                                 "\r\ndbname=" + qgetenv("ORVANE_TEST_DB_NAME") +
                                 "\r\nadmin=" + qgetenv("ORVANE_TEST_DB_USER") +
                                 "\r\npass=" + qgetenv("ORVANE_TEST_DB_PASSWORD") + "\r\npath=\r\n";
        QVERIFY(writeFile(config, login));
        const Run run =
            orvane({"import", quests + "/ToadHunt", "--config", config, "--decimal-separator", ","}, home());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, readFile(fixture("toadhunt") + "imported-gamedb.json"));
        QVERIFY2(run.err.endsWith("Names from the game database: 16 of 16 entries\n"), run.err.constData());

        // An id the game database does not hold.
        QJsonObject draft = QJsonDocument::fromJson(readFile(fixture("toadhunt") + "draft.json")).object();
        QJsonArray exchanges = draft.value("exchanges").toArray();
        QJsonObject exchange = exchanges[1].toObject();
        exchange.insert("itemReward", "Ghost_Scale ( 99301 )");
        exchanges[1] = exchange;
        draft.insert("exchanges", exchanges);
        draft.insert("name", "GhostHunt");
        const QString ghost = m_dir->filePath(QStringLiteral("ghost.json"));
        QVERIFY(writeFile(ghost, QJsonDocument(draft).toJson()));
        QVERIFY(compile(ghost, quests));
        const Run unknown =
            orvane({"import", quests + "/GhostHunt", "--config", config, "--decimal-separator", ","}, home());
        QCOMPARE(unknown.exitCode, 0);
        QVERIFY2(unknown.out.contains("\"itemReward\": \"GHOST_SCALE ( 99301 )\""), unknown.out.constData());
        QVERIFY2(unknown.err.endsWith("Names from the game database: 15 of 16 entries; 1 keeps its variable's name (1 "
                                      "id it does not hold)\n"),
                 unknown.err.constData());

        // A server that cannot be reached: every name is the variable's, and why is told.
        QVERIFY(writeFile(config, "hostname=127.0.0.1:1\r\ndbname=gamedb\r\nadmin=x\r\npass=y\r\n"));
        const Run unreached =
            orvane({"import", quests + "/ToadHunt", "--config", config, "--decimal-separator", ","}, home());
        QCOMPARE(unreached.exitCode, 0);
        QCOMPARE(unreached.out, readFile(fixture("toadhunt") + "imported.json"));
        QVERIFY2(unreached.err.contains("Names from the game database: none of 16 entries (Connection Failure : "
                                        "Can't connect"),
                 unreached.err.constData());
    }
};

QTEST_GUILESS_MAIN(TestImport)
#include "tst_import.moc"
