// Files that fail under the settings and the compile command, as the user meets them:
// through the general error box, with its full stop. Root ignores permission bits, so
// every failure here comes from the kind of file that is in the way (a folder, a file
// where a folder should be, a full device). Each test also proves what is left alone.

#include "compile.h"
#include "draft.h"
#include "errors.h"
#include "messages.h"
#include "recordingsink.h"
#include "settings.h"
#include "testfiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(TSettings)

namespace {

// Every entry below a folder with its content ("/" for a folder, "-> target" for a link),
// so a test can show that nothing else changed.
QMap<QString, QByteArray> snapshot(const QString& root)
{
    QMap<QString, QByteArray> all;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString name = QDir(root).relativeFilePath(info.filePath());
        if (info.isSymLink())
            all.insert(name, "-> " + QFile::encodeName(info.symLinkTarget()));
        else
            all.insert(name, info.isDir() ? QByteArray("/") : readFile(info.filePath()));
    }
    return all;
}

TSettings filled()
{
    return {QStringLiteral("h0"), QStringLiteral("d0"), QStringLiteral("a0"), QStringLiteral("p0"),
            QStringLiteral("q0")};
}

TQuestDefinition toadHunt()
{
    return parseDraft(readFile(QStringLiteral(ORVANE_FIXTURES "/toadhunt/draft.json")));
}

const QString kExpected = QStringLiteral(ORVANE_FIXTURES "/toadhunt/expected/");
// The order in which the command writes the package.
const QStringList kWriteOrder{"__init__.py", "Started.htm", "Completed.htm", "Start.htm"};

} // namespace

class TestRobust : public QObject {
    Q_OBJECT

private slots:
    void cleanupTestCase() { SetSettingsFilePath(QString()); }

    void settingsFileFails_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<bool>("saving");
        QTest::addColumn<QString>("box");
        QTest::newRow("load: the file is a folder") << "folder" << false << "File access denied.";
        QTest::newRow("save: the file is a folder") << "folder" << true << "File access denied.";
        QTest::newRow("load: its folder cannot be made") << "file above" << false << "Invalid filename.";
        QTest::newRow("save: its folder cannot be made") << "file above" << true << "Invalid filename.";
        QTest::newRow("save: out of space") << "full device" << true << "Disk full.";
    }
    void settingsFileFails()
    {
        QFETCH(QString, obstacle);
        QFETCH(bool, saving);
        QFETCH(QString, box);
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("config.ini"));
        if (obstacle == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
            QVERIFY(writeFile(path + QStringLiteral("/inside.txt"), "kept"));
        } else if (obstacle == QLatin1String("file above")) {
            QVERIFY(writeFile(dir.filePath(QStringLiteral("orvane")), "a file, not a folder"));
            path = dir.filePath(QStringLiteral("orvane/config.ini"));
        } else {
            path = QStringLiteral("/dev/full");
        }
        const QMap<QString, QByteArray> before = snapshot(dir.path());
        SetSettingsFilePath(path);

        RecordingSink sink;
        TSettings settings = filled();
        const bool finished = Messages::guarded([&] {
            if (saving)
                SaveSettings(settings);
            else
                LoadSettings(settings);
        });
        QVERIFY(!finished);
        QCOMPARE(sink.shown.size(), 1);
        QCOMPARE(sink.shown[0].kind, Messages::Kind::Error);
        QCOMPARE(sink.shown[0].text, box);
        QCOMPARE(sink.shown[0].caption, Messages::programTitle());
        QCOMPARE(settings, filled());
        QCOMPARE(snapshot(dir.path()), before);
    }

    void questPathIsAFile()
    {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath(QStringLiteral("quests")), "not a folder"));
        const QMap<QString, QByteArray> before = snapshot(dir.path());
        QString path = dir.filePath(QStringLiteral("quests"));
        RecordingSink sink;
        QVERIFY(!Messages::guarded([&] { CompileQuest(toadHunt(), path, QLatin1Char(',')); }));
        QCOMPARE(sink.texts(), QStringList{"Invalid filename."});
        QCOMPARE(snapshot(dir.path()), before);
    }

    // A second compile into a package folder where one of the four files cannot be written:
    // the files before it are written anew, it and the files after it and everything else
    // in the folder stay exactly as they were.
    void secondCompileMeetsAnObstacle_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<QString>("box");
        for (const QString& file : kWriteOrder)
            QTest::addRow("%s is a folder", qPrintable(file)) << file << "folder" << "File access denied.";
        QTest::newRow("__init__.py runs out of space") << "__init__.py" << "full device" << "Disk full.";
        QTest::newRow("Start.htm runs out of space") << "Start.htm" << "full device" << "Disk full.";
    }
    void secondCompileMeetsAnObstacle()
    {
        QFETCH(QString, file);
        QFETCH(QString, obstacle);
        QFETCH(QString, box);
        QTemporaryDir dir;
        QString path = dir.path() + QLatin1Char('/');
        const QString folder = dir.filePath(QStringLiteral("ToadHunt/"));
        {
            RecordingSink first;
            QVERIFY(Messages::guarded([&] { CompileQuest(toadHunt(), path, QLatin1Char(',')); }));
        }
        // Marks every file of the package, so a rewrite shows; the obstacle takes one's place.
        for (const QString& name : kWriteOrder) QVERIFY(writeFile(folder + name, "before the second compile\r\n"));
        QVERIFY(writeFile(folder + QStringLiteral("notes.txt"), "the user's own file"));
        QVERIFY(QFile::remove(folder + file));
        if (obstacle == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(folder + file));
            QVERIFY(writeFile(folder + file + QStringLiteral("/inside.txt"), "kept"));
        } else {
            QVERIFY(QFile::link(QStringLiteral("/dev/full"), folder + file));
        }
        QMap<QString, QByteArray> expected = snapshot(dir.path());
        for (const QString& name : kWriteOrder.mid(0, kWriteOrder.indexOf(file)))
            expected[QStringLiteral("ToadHunt/") + name] = readFile(kExpected + name);

        RecordingSink sink;
        QVERIFY(!Messages::guarded([&] { CompileQuest(toadHunt(), path, QLatin1Char(',')); }));
        QCOMPARE(sink.shown.size(), 1);
        QCOMPARE(sink.shown[0].kind, Messages::Kind::Error);
        QCOMPARE(sink.shown[0].text, box);
        QCOMPARE(sink.shown[0].caption, Messages::programTitle());
        QCOMPARE(snapshot(dir.path()), expected);
    }
};

QTEST_GUILESS_MAIN(TestRobust)
#include "tst_robust.moc"
