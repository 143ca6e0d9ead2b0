#include "draft.h"
#include "errors.h"
#include "filemode.h"

#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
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
