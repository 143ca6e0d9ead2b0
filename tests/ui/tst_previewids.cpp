// The script preview against the game database the main window is connected to: an id the
// database does not hold is a finding, and without a connection the preview says the ids were
// not checked. Against the real test server; skips without its variables.

#include "draft.h"
#include "guihelpers.h"
#include "questconfig.h"
#include "questgen.h"
#include "questpreview.h"
#include "recordingsink.h"
#include "settings.h"
#include "testdb.h"
#include "windowsfixture.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TestPreviewIds : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<RecordingSink> m_sink;
    std::unique_ptr<WindowsFixture> m_windows;

    // The main window, connected to the test server when a login is given, with the example
    // quest whose first reward is an item of the given id.
    TForm1& showExample(const std::optional<testdb::Login>& login, const QString& rewardItem)
    {
        TSettings s;
        if (login) {
            s.hostname = login->host;
            s.dbname = login->database;
            s.admin = login->user;
            s.pass = login->password;
        }
        s.path = m_dir->path();
        SaveSettings(s);
        m_windows = std::make_unique<WindowsFixture>();
        TForm1& f = login ? m_windows->showMainConnected(login->port) : m_windows->showMain();
        TQuestDefinition quest =
            loadDraftFile(QStringLiteral(ORVANE_FIXTURES "/toadhunt/draft.json"), f.decimalSeparator());
        quest.Rewards[0].RewardItem = rewardItem;
        const QString draft = m_dir->filePath(QStringLiteral("quest.json"));
        saveDraftFile(draft, quest, f.decimalSeparator());
        if (!f.loadDraft(draft))
            qWarning("the draft did not open");
        return f;
    }

    static QStringList findings(TForm1& f)
    {
        f.findChild<QAction*>(QStringLiteral("previewAction"))->trigger();
        auto* list = f.previewForm()->findChild<QListWidget*>(QStringLiteral("FindingsList"));
        QStringList lines;
        for (int i = 0; i < list->count(); ++i)
            lines << list->item(i)->text();
        return lines;
    }
    static bool idsNoteShown(TForm1& f)
    {
        return !f.previewForm()->findChild<QLabel*>(QStringLiteral("IdsNote"))->isHidden();
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        SetSettingsFilePath(m_dir->filePath(QStringLiteral("config.ini")));
        m_sink = std::make_unique<RecordingSink>();
    }
    void cleanup()
    {
        m_windows.reset();
        m_sink.reset();
    }

    void connectedPreviewTellsMissingIds_data()
    {
        QTest::addColumn<QString>("rewardItem");
        QTest::addColumn<QStringList>("told");
        QTest::newRow("an item the database lacks")
            << "Phantom_Blade ( 99234 )"
            << QStringList{
                   QStringLiteral("will misbehave: Reward row 1: reward item 99234 is not in the game database")};
        QTest::newRow("armour it holds") << "Swamp_Boots ( 9100 )" << QStringList{};
    }
    void connectedPreviewTellsMissingIds()
    {
        QFETCH(QString, rewardItem);
        QFETCH(QStringList, told);
        const std::optional<testdb::Login> login = testdb::readerLogin();
        TESTDB_REQUIRE(login);
        TForm1& f = showExample(login, rewardItem);
        QCOMPARE(findings(f).filter(QStringLiteral("game database")), told);
        QVERIFY(!idsNoteShown(f));
    }

    // The ids are read once per connection and settings: an id added to the game database is
    // not seen while the connection and the settings stay, and is after a reconnect, after
    // settings saved in the setup window, and after another settings file.
    void idsReadAgainOnReconnectAndNewSettings_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("reconnect") << "reconnect";
        QTest::newRow("settings saved in the setup window") << "setup window";
        QTest::newRow("another settings file") << "settings file";
    }
    void idsReadAgainOnReconnectAndNewSettings()
    {
        QFETCH(QString, change);
        const std::optional<testdb::Login> admin = testdb::adminLogin();
        if (!admin)
            QSKIP("No admin login for scratch databases: export what tools/test-db env prints");
        testdb::ScratchDatabase scratch(*admin);
        QVERIFY2(scratch.error().isEmpty(), qPrintable(scratch.error()));
        TForm1& f = showExample(scratch.login(), QStringLiteral("Phantom_Blade ( 99234 )"));
        const QString missing =
            QStringLiteral("will misbehave: Reward row 1: reward item 99234 is not in the game database");
        QVERIFY(findings(f).contains(missing));

        scratch.execIn("INSERT INTO $db.weapon (item_id, name, weapon_type, p_dam, weight, price) "
                       "VALUES (99234, 'Phantom Blade', 'sword', 10, 100, 1000)");
        QVERIFY2(scratch.error().isEmpty(), qPrintable(scratch.error()));
        QVERIFY(findings(f).contains(missing));

        const QString otherFolder = m_dir->filePath(QStringLiteral("other"));
        QVERIFY(QDir().mkpath(otherFolder));
        if (change == "reconnect") {
            f.mySQLClient1->Close();
            f.FormActivate();
            QVERIFY(f.mySQLClient1->Connected());
        } else if (change == "setup window") {
            TForm2& setup = m_windows->setup();
            setup.setSettings(f.settings());
            setup.LabeledEdit4->setText(otherFolder);
            setup.Button2->click();
            QCOMPARE(f.settings().path, otherFolder);
            f.FormActivate();
        } else {
            TSettings s = f.settings();
            s.path = otherFolder;
            SaveSettings(s);
            f.FormActivate();
        }
        QVERIFY2(!findings(f).contains(missing), qPrintable(findings(f).join('\n')));
    }

    void unconnectedPreviewSaysIdsWereNotChecked()
    {
        TForm1& f = showExample(std::nullopt, QStringLiteral("Phantom_Blade ( 99234 )"));
        QVERIFY(findings(f).filter(QStringLiteral("game database")).isEmpty());
        QVERIFY(idsNoteShown(f));
    }
};

QTEST_MAIN(TestPreviewIds)
#include "tst_previewids.moc"
