// Every quest fixture, one row each: a folder of tests/fixtures holding draft.json, the check's
// findings as `orvane check` prints them (findings.txt) and the package the compile writes
// (expected/). A fixture without expected/ is one the compile refuses: it writes nothing and
// says why in the box the first refusing finding names. Every package written is read back, and
// compiled again gives the same files; where the fixture has imported.json, the package reads
// back as that draft, telling what imported-notes.txt lists.

#include "base/messages.h"
#include "quest/check/questcheck.h"
#include "quest/draft.h"
#include "quest/package/compile.h"
#include "quest/package/packagereader.h"
#include "recordingsink.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

} // namespace

class TestFixtures : public QObject {
    Q_OBJECT

private slots:
    void fixtures_data()
    {
        QTest::addColumn<QString>("folder");
        const QDir root(QStringLiteral(ORVANE_FIXTURES));
        for (const QString& name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            if (QFileInfo::exists(root.filePath(name + QStringLiteral("/draft.json"))))
                QTest::newRow(qPrintable(name)) << root.filePath(name) + QLatin1Char('/');
        }
    }
    void fixtures()
    {
        QFETCH(QString, folder);
        const TQuestDefinition quest = loadDraftFile(folder + QStringLiteral("draft.json"), QLatin1Char(','));
        const QList<QuestFinding> findings = questCheck(quest, QLatin1Char(','));
        QByteArray printed;
        for (const QuestFinding& f : findings)
            printed += questFindingLine(f).toUtf8() + '\n';
        QCOMPARE(printed, readFile(folder + QStringLiteral("findings.txt")));

        QTemporaryDir dir;
        QString path = dir.path();
        RecordingSink sink;
        bool written = false;
        QVERIFY(Messages::guarded([&] { written = CompileQuest(quest, path, QLatin1Char(',')); }));
        QCOMPARE(sink.shown.size(), 1);
        const QString expected = folder + QStringLiteral("expected/");
        if (!QFileInfo::exists(expected)) {
            QVERIFY(!written);
            QVERIFY(!findings.isEmpty() && findings.front().refused);
            QCOMPARE(sink.shown[0].text, findings.front().text);
            QCOMPARE(sink.shown[0].caption, QStringLiteral("Quest compilation error"));
            QVERIFY(entries(dir.path()).isEmpty());
            return;
        }
        QVERIFY(written);
        QCOMPARE(sink.shown[0].text, QStringLiteral("Quest generation complete"));
        const QString package = questFolder(path, quest.Name);
        QCOMPARE(entries(package), entries(expected));
        for (const QString& file : entries(expected))
            QVERIFY2(readFile(package + file) == readFile(expected + file), qPrintable(file));

        const ReadQuest read = openQuestPackage(package, QLatin1Char(','));
        QTemporaryDir again;
        QString pathAgain = again.path();
        QVERIFY(Messages::guarded([&] { written = CompileQuest(read.quest, pathAgain, QLatin1Char(',')); }));
        QVERIFY(written);
        const QString packageAgain = questFolder(pathAgain, read.quest.Name);
        QCOMPARE(entries(packageAgain), entries(expected));
        for (const QString& file : entries(expected))
            QVERIFY2(readFile(packageAgain + file) == readFile(expected + file), qPrintable(file));
        if (QFileInfo::exists(folder + QStringLiteral("imported.json"))) {
            QCOMPARE(serializeDraft(read.quest, QLatin1Char(',')), readFile(folder + QStringLiteral("imported.json")));
            QCOMPARE(read.notes.join(QLatin1Char('\n')) + QLatin1Char('\n'),
                     QString::fromUtf8(readFile(folder + QStringLiteral("imported-notes.txt"))));
        }
    }
};

QTEST_GUILESS_MAIN(TestFixtures)
#include "tst_fixtures.moc"
