// The script preview against the game database the main window is connected to: an id the
// database does not hold is a finding, and without a connection the preview says the ids were
// not checked. Against the real test server; skips without its variables.

#include "guihelpers.h"
#include "ownserver.h"
#include "quest/check/questcheck.h"
#include "quest/draft.h"
#include "settings/settings.h"
#include "testdb.h"
#include "ui/questconfig.h"
#include "ui/questgen.h"
#include "ui/questmarks.h"
#include "ui/questpreview.h"
#include "ui/questselection.h"
#include "windowsandbox.h"
#include "windowsfixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QTest>

#include <memory>

class TestPreviewIds : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowSandbox<>> m_sandbox;
    std::unique_ptr<WindowsFixture> m_windows;
    std::unique_ptr<OwnServer> m_second; // started by the first test that needs it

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
        s.path = m_sandbox->path();
        SaveSettings(s);
        m_windows = std::make_unique<WindowsFixture>();
        TForm1& f = login ? m_windows->showMainConnected(login->port) : m_windows->showMain();
        TQuestDefinition quest =
            loadDraftFile(QStringLiteral(ORVANE_FIXTURES "/toadhunt/draft.json"), f.decimalSeparator());
        quest.Rewards[0].RewardItem = rewardItem;
        const QString draft = m_sandbox->filePath(QStringLiteral("quest.json"));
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
        m_sandbox = std::make_unique<WindowSandbox<>>();
        QVERIFY(m_sandbox->isValid());
    }
    void cleanup()
    {
        m_windows.reset();
        m_sandbox.reset();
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

    // The ids are read once per connection: an id added to the game database is not seen while
    // the connection stays, and is after a reconnect, after settings saved in the setup window
    // that name the server otherwise, and after another settings file that does. Another quest
    // folder alone keeps the connection, and the ids with it.
    void idsReadAgainOnReconnectAndNewSettings_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("readAgain");
        QTest::newRow("reconnect") << "reconnect" << true;
        QTest::newRow("host saved in the setup window") << "setup window" << true;
        QTest::newRow("host in another settings file") << "settings file" << true;
        QTest::newRow("only the quest folder, in the setup window") << "setup folder" << false;
        QTest::newRow("only the quest folder, in another settings file") << "settings file folder" << false;
    }
    void idsReadAgainOnReconnectAndNewSettings()
    {
        QFETCH(QString, change);
        QFETCH(bool, readAgain);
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

        const QString otherFolder = m_sandbox->filePath(QStringLiteral("other"));
        QVERIFY(QDir().mkpath(otherFolder));
        // The same server named with its port: other settings, the same ids behind them.
        const QString sameServer = QStringLiteral("%1:%2").arg(scratch.login().host).arg(scratch.login().port);
        if (change == "reconnect") {
            f.mySQLClient1->Close();
            f.FormActivate();
            QVERIFY(f.mySQLClient1->Connected());
        } else if (change.startsWith(QLatin1String("setup"))) {
            TForm2& setup = m_windows->setup();
            setup.setSettings(f.settings());
            if (change == "setup folder")
                setup.LabeledEdit4->setText(otherFolder);
            else
                setup.LabeledEdit5->setText(sameServer);
            setup.Button2->click();
            QCOMPARE(f.settings().path, setup.LabeledEdit4->text());
            f.FormActivate();
        } else {
            TSettings s = f.settings();
            if (change == "settings file folder")
                s.path = otherFolder;
            else
                s.hostname = sameServer;
            SaveSettings(s);
            f.FormActivate();
        }
        QVERIFY(f.mySQLClient1->Connected());
        QCOMPARE(findings(f).contains(missing), !readAgain);
    }

    // Two ways an operator used to reach ids freed under the marks: a compile (which adds the
    // separator to the held quest folder), a lookup's window closed, a letter typed; and the
    // preview opened and closed, a setting saved in the setup window, a letter typed. The marks
    // must then be those of a fresh check, and the separator is no change of settings.
    void marksNeverReadIdsDroppedMeanwhile_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("compile, a lookup's window closed") << "compile";
        QTest::newRow("preview closed, settings saved") << "setup";
    }
    void marksNeverReadIdsDroppedMeanwhile()
    {
        QFETCH(QString, path);
        const std::optional<testdb::Login> login = testdb::readerLogin();
        TESTDB_REQUIRE(login);
        TForm1& f = showExample(login, QStringLiteral("Phantom_Blade ( 99234 )"));
        const QString missing = QStringLiteral("Reward row 1: reward item 99234 is not in the game database");
        QWidget* other = nullptr;
        if (path == "compile") {
            m_sandbox->sink.answer = true;
            f.Button3->click();
            QVERIFY(m_sandbox->sink.texts().contains(QStringLiteral("Quest generation complete")));
            QVERIFY(f.settings().path.endsWith(QLatin1Char('/')));
            f.Button1->click();
            TSelectionForm& monsters = m_windows->selection(LookupWindow::TForm4);
            QVERIFY(QTest::qWaitFor([&monsters] { return QApplication::activeWindow() == &monsters; }));
            QTest::keyClick(monsters.ListBox1, Qt::Key_Escape);
            other = &monsters;
        } else {
            findings(f);
            f.previewForm()->hide();
            f.Button10->click();
            TForm2& setup = m_windows->setup();
            QVERIFY(QTest::qWaitFor([&setup] { return QApplication::activeWindow() == &setup; }));
            setup.LabeledEdit4->setText(m_sandbox->filePath(QStringLiteral("elsewhere")));
            setup.Button2->click();
            other = &setup;
        }
        QVERIFY(!other->isVisible());
        f.activateWindow();
        QVERIFY(QTest::qWaitFor([&f] { return QApplication::activeWindow() == &f; }));
        QTest::keyClick(f.LabeledEdit1, Qt::Key_A);

        auto* marks = f.findChild<QuestMarks*>(QStringLiteral("questMarks"));
        QVERIFY(marks);
        marks->refreshPending();
        QCOMPARE(marks->shown(), questCheck(f.questDefinition(), f.decimalSeparator(), f.checkContext()));
        // Neither the separator nor another quest folder drops the ids of the open connection.
        QVERIFY(f.checkContext().gameIds);
        QVERIFY(std::any_of(marks->shown().cbegin(), marks->shown().cend(),
                            [&](const QuestFinding& finding) { return finding.text == missing; }));
    }

    // Settings saved in the setup window that name another server or database switch the open
    // connection at the next activation, and the ids the check reads come from there; another
    // quest folder alone keeps the connection. Against the shared server and one of this test's own.
    void savedSettingsSwitchTheConnection_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("switched");
        QTest::newRow("another server") << "server" << true;
        QTest::newRow("another database on the same server") << "database" << true;
        QTest::newRow("another quest folder") << "folder" << false;
    }
    void savedSettingsSwitchTheConnection()
    {
        QFETCH(QString, change);
        QFETCH(bool, switched);
        const std::optional<testdb::Login> login = testdb::readerLogin();
        const std::optional<testdb::Login> admin = testdb::adminLogin();
        if (!login || !admin)
            QSKIP("No admin login for scratch databases: export what tools/test-db env prints");
        if (!serverInstalled())
            QSKIP("No MariaDB server installed for a second server");
        if (!m_second) {
            m_second = std::make_unique<OwnServer>(QStringLiteral(ORVANE_TEST_DB_TOOL), freePort());
            QVERIFY(m_second->guard());
            QVERIFY2(m_second->start(), qPrintable(m_second->error()));
        }
        // Where the settings lead holds the weapon 99234 the first game database lacks.
        std::unique_ptr<testdb::ScratchDatabase> target;
        if (change == "server")
            target = std::make_unique<testdb::ScratchDatabase>(
                m_second->login("ORVANE_TEST_DB_ADMIN_USER", "ORVANE_TEST_DB_ADMIN_PASSWORD"));
        else
            target = std::make_unique<testdb::ScratchDatabase>(*admin);
        target->execIn("INSERT INTO $db.weapon (item_id, name, weapon_type, p_dam, weight, price) "
                       "VALUES (99234, 'Phantom Blade', 'sword', 10, 100, 1000)");
        QVERIFY2(target->error().isEmpty(), qPrintable(target->error()));

        TForm1& f = showExample(login, QStringLiteral("Phantom_Blade ( 99234 )"));
        const QString missing =
            QStringLiteral("will misbehave: Reward row 1: reward item 99234 is not in the game database");
        QVERIFY(findings(f).contains(missing));
        const quint64 before = f.mySQLClient1->ConnectionNumber();

        f.Button10->click();
        TForm2& setup = m_windows->setup();
        QVERIFY(QTest::qWaitFor([&setup] { return QApplication::activeWindow() == &setup; }));
        const testdb::Login to = target->login();
        if (change == "folder") {
            setup.LabeledEdit4->setText(m_sandbox->filePath(QStringLiteral("elsewhere")));
        } else {
            setup.LabeledEdit5->setText(QStringLiteral("%1:%2").arg(to.host).arg(to.port));
            setup.LabeledEdit1->setText(to.database);
            setup.LabeledEdit2->setText(to.user);
            setup.LabeledEdit3->setText(to.password);
        }
        setup.Button2->click();
        QCOMPARE(f.mySQLClient1->Connected(), !switched);
        f.activateWindow();
        QVERIFY(QTest::qWaitFor([&f] { return QApplication::activeWindow() == &f; }));
        QVERIFY2(f.mySQLClient1->Connected(), qPrintable(m_sandbox->sink.texts().join(QLatin1Char('\n'))));
        QCOMPARE(f.mySQLClient1->ConnectionNumber() != before, switched);
        QCOMPARE(findings(f).contains(missing), !switched);
    }

    // A table the database refuses to read leaves its roles unchecked: the line under the findings
    // says which and why, and the ids of that table are not called missing.
    void connectedPreviewSaysWhichRolesWereNotChecked()
    {
        const std::optional<testdb::Login> admin = testdb::adminLogin();
        TESTDB_REQUIRE(admin);
        testdb::ScratchDatabase scratch(*admin);
        scratch.execIn("DROP TABLE $db.weapon");
        QVERIFY2(scratch.error().isEmpty(), qPrintable(scratch.error()));
        TForm1& f = showExample(scratch.login(), QStringLiteral("Phantom_Blade ( 99234 )"));
        QCOMPARE(findings(f).filter(QStringLiteral("game database")), QStringList());
        QVERIFY(idsNoteShown(f));
        QCOMPARE(f.previewForm()->findChild<QLabel*>(QStringLiteral("IdsNote"))->text(),
                 QStringLiteral("Reward items were not checked against the game database: Table '%1.weapon' doesn't "
                                "exist")
                     .arg(scratch.name()));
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
