#include "draft.h"

#include <QTemporaryDir>
#include <QtTest>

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
        QVERIFY(!QFile::exists(path + QStringLiteral(".tmp")));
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
        QTest::newRow("row not an object") << QByteArray("{\"rewards\": [1]}")
                                           << "field \"rewards[1]\" must be an object";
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
