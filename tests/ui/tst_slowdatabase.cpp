// The main window against a game database that is slow to answer: the real test server behind a
// proxy that holds its answers back until the test lets them through. While the window waits it
// goes on working (a key typed then shows before the answer arrives); Escape and Cancel abandon
// the wait and leave lists, quest and connection as stated; a lookup pressed meanwhile waits its
// turn. Skips without the test server's variables.

#include "db/gamenames.h"
#include "db/mysqlclient.h"
#include "delayproxy.h"
#include "guihelpers.h"
#include "quest/definition.h"
#include "settings/settings.h"
#include "testdb.h"
#include "ui/questgen.h"
#include "ui/questpreview.h"
#include "ui/questselection.h"
#include "windowsandbox.h"
#include "windowsfixture.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

class TestSlowDatabase : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowSandbox<>> m_sandbox;
    std::unique_ptr<WindowsFixture> m_windows;
    std::unique_ptr<DelayProxy> m_proxy;
    QTimer m_poll;

    TForm1& main() { return m_windows->main(); }

    // The program's windows, connected to the test server through the proxy.
    TForm1& openMain(const testdb::Login& login)
    {
        m_proxy = std::make_unique<DelayProxy>(login.port, 0);
        TSettings s;
        s.hostname = QStringLiteral("127.0.0.1:%1").arg(m_proxy->port());
        s.dbname = login.database;
        s.admin = login.user;
        s.pass = login.password;
        s.path = m_sandbox->path();
        SaveSettings(s);
        m_windows = std::make_unique<WindowsFixture>();
        m_windows->showMain();
        if (!QTest::qWaitFor([this] { return main().mySQLClient1->Connected(); }))
            qWarning("no connection through the proxy");
        return main();
    }

    // Runs `then` once the window waits for the server, from the event loop the wait runs.
    void whenWaiting(std::function<void()> then)
    {
        m_poll.disconnect();
        m_poll.setInterval(5);
        connect(&m_poll, &QTimer::timeout, this, [this, then] {
            if (!main().mySQLClient1->Busy())
                return;
            m_poll.stop();
            then();
        });
        m_poll.start();
    }

    static bool lookupDone(TSelectionForm& form) { return form.isVisible() && form.model()->rowCount() > 0; }

private slots:
    void init()
    {
        m_sandbox = std::make_unique<WindowSandbox<>>();
        QVERIFY(m_sandbox->isValid());
    }
    void cleanup()
    {
        m_poll.stop();
        m_windows.reset();
        m_proxy.reset();
        m_sandbox.reset();
    }

    // Each kind of wait: a key typed into the quest name after the wait began shows while the
    // answer is still held back, and what was waited for is done once it is let through.
    void windowWorksWhileItWaits_data()
    {
        QTest::addColumn<QString>("wait");
        QTest::newRow("monster lookup") << "monsters";
        QTest::newRow("reward item chain") << "rewards";
        QTest::newRow("starter NPC lookup") << "starters";
        QTest::newRow("first id check") << "ids";
        QTest::newRow("connect at activation") << "connect";
    }
    void windowWorksWhileItWaits()
    {
        QFETCH(QString, wait);
        const std::optional<testdb::Login> login = testdb::readerLogin();
        TESTDB_REQUIRE(login);
        TForm1& f = openMain(*login);
        QVERIFY(f.mySQLClient1->Connected());
        if (wait == "connect")
            f.mySQLClient1->Close();

        m_proxy->hold();
        QString typedWhileWaiting;
        bool stillWaiting = false;
        whenWaiting([&] {
            QTest::keyClick(f.LabeledEdit1, Qt::Key_Q);
            QCoreApplication::processEvents();
            typedWhileWaiting = f.LabeledEdit1->text();
            stillWaiting = f.mySQLClient1->Busy();
            m_proxy->release();
        });
        f.LabeledEdit1->setFocus();
        if (wait == "monsters")
            f.Button1->click();
        else if (wait == "rewards")
            f.Button13->click();
        else if (wait == "starters")
            f.Button14->click();
        else if (wait == "ids") {
            // The marks ask for the ids of an entry as soon as the quest names it.
            f.Edit5->setText(QStringLiteral("Elder_Moss ( 30001 )"));
            f.Button15->click();
            QVERIFY(QTest::qWaitFor([&f] { return bool(f.checkContext().gameIds); }));
        } else
            f.FormActivate();

        QCOMPARE(typedWhileWaiting, QStringLiteral("q"));
        QVERIFY(stillWaiting);
        QVERIFY2(m_sandbox->sink.shown.isEmpty(), qPrintable(m_sandbox->sink.texts().join('\n')));
        QVERIFY(f.mySQLClient1->Connected());
        if (wait == "monsters")
            QVERIFY(lookupDone(m_windows->selection(LookupWindow::TForm4)));
        else if (wait == "rewards")
            QVERIFY(lookupDone(m_windows->selection(LookupWindow::TForm6)));
        else if (wait == "starters")
            QVERIFY(lookupDone(m_windows->selection(LookupWindow::TForm7)));
        else if (wait == "ids")
            QVERIFY(f.checkContext().gameIds);
    }

    // Escape (in any window of the program) or the wait line's Cancel abandon a lookup: no box,
    // no window, nothing in the lists, the quest as it was, the connection closed; the next
    // lookup connects again and fills its window.
    void cancelAbandonsTheLookup_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Escape in the main window") << "escape";
        QTest::newRow("the wait line's Cancel") << "cancel";
    }
    void cancelAbandonsTheLookup()
    {
        QFETCH(QString, how);
        const std::optional<testdb::Login> login = testdb::readerLogin();
        TESTDB_REQUIRE(login);
        TForm1& f = openMain(*login);
        type(f.LabeledEdit1, QStringLiteral("ToadHunt"));
        const TQuestDefinition before = f.questDefinition();

        m_proxy->hold();
        QString told;
        QString toldRows;
        QString button;
        whenWaiting([&] {
            button = f.Button1->text();
            // The line shows after a moment, saying what is read.
            QTest::qWait(400);
            auto* line = f.findChild<QWidget*>(QStringLiteral("waitLine"));
            if (line && line->isVisible())
                told = f.findChild<QLabel*>(QStringLiteral("waitText"))->toolTip();
            // Rows as the connection tells them while a long answer comes in.
            emit f.mySQLClient1->rowsReceived(3000);
            toldRows = f.findChild<QLabel*>(QStringLiteral("waitText"))->toolTip();
            if (how == "escape")
                QTest::keyClick(f.LabeledEdit1, Qt::Key_Escape);
            else
                f.findChild<QPushButton*>(QStringLiteral("waitCancel"))->click();
        });
        f.Button1->click();
        QCOMPARE(button, QStringLiteral("\u2026"));
        QCOMPARE(told, QStringLiteral("Reading monsters from the game database\u2026"));
        QCOMPARE(toldRows,
                 QStringLiteral("Reading monsters from the game database\u2026 %1 rows").arg(QLocale().toString(3000)));

        TSelectionForm& monsters = m_windows->selection(LookupWindow::TForm4);
        QVERIFY2(m_sandbox->sink.shown.isEmpty(), qPrintable(m_sandbox->sink.texts().join('\n')));
        QVERIFY(!monsters.isVisible());
        QCOMPARE(monsters.model()->rowCount(), 0);
        QVERIFY(f.questDefinition() == before);
        QCOMPARE(f.LabeledEdit1->text(), QStringLiteral("ToadHunt")); // Escape did not reach the field
        QVERIFY(!f.mySQLClient1->Connected());
        QVERIFY(QTest::qWaitFor([&f] { return !f.findChild<QWidget*>(QStringLiteral("waitLine"))->isVisible(); }));
        QCOMPARE(f.Button1->text(), QStringLiteral("L"));

        m_proxy->release();
        f.Button1->click();
        QVERIFY(lookupDone(monsters));
        QVERIFY(m_sandbox->sink.shown.isEmpty());
    }

    // The same lookup pressed again while it runs is not sent twice; another one pressed then
    // runs after it, and both windows fill in that order.
    void lookupsPressedWhileWaitingTakeTurns()
    {
        const std::optional<testdb::Login> login = testdb::readerLogin();
        TESTDB_REQUIRE(login);
        TForm1& f = openMain(*login);
        TSelectionForm& monsters = m_windows->selection(LookupWindow::TForm4);
        TSelectionForm& questItems = m_windows->selection(LookupWindow::TForm5);
        m_proxy->resetCounts();
        m_proxy->hold();
        whenWaiting([&] {
            f.Button1->click();
            f.Button2->click();
            QVERIFY(!questItems.isVisible());
            m_proxy->release();
        });
        f.Button1->click();
        QVERIFY(lookupDone(monsters));
        QVERIFY(!questItems.isVisible());
        QVERIFY(QTest::qWaitFor([&] { return lookupDone(questItems); }));
        QCOMPARE(m_proxy->statements().size(), 2);
        QVERIFY(m_sandbox->sink.shown.isEmpty());
    }

    // The check asks the game database only for the ids the quest names, each as a number, not
    // for the lookups' whole tables.
    void idCheckAsksOnlyTheQuestsIds()
    {
        const std::optional<testdb::Login> login = testdb::readerLogin();
        TESTDB_REQUIRE(login);
        TForm1& f = openMain(*login);
        m_proxy->resetCounts();
        QVERIFY(f.loadDraft(QStringLiteral(ORVANE_FIXTURES "/toadhunt/draft.json")));
        QVERIFY(QTest::qWaitFor([&f] { return bool(f.checkContext().gameIds); }));
        const QList<QByteArray> sent = m_proxy->statements();
        QVERIFY(!sent.isEmpty());
        // One statement for monsters, one for every item table, one for NPCs.
        QVERIFY2(sent.size() <= 3, qPrintable(QString::number(sent.size())));
        QSet<QByteArray> ids;
        for (const TDropRow& row : f.questDefinition().Drops)
            ids << EntryId(row.Monster).toLatin1() << EntryId(row.QuestItem).toLatin1();
        for (const TRewardRow& row : f.questDefinition().Rewards)
            ids << EntryId(row.QuestItem).toLatin1() << EntryId(row.RewardItem).toLatin1();
        for (const TExchangeRow& row : f.questDefinition().Exchanges)
            ids << EntryId(row.Npc).toLatin1() << EntryId(row.ItemNeeded).toLatin1()
                << EntryId(row.ItemReward).toLatin1();
        for (const QString& starter : f.questDefinition().StarterNpcs)
            ids << EntryId(starter).toLatin1();
        const QRegularExpression list(QStringLiteral(" in \\(([0-9,]+)\\)"));
        for (const QByteArray& statement : sent) {
            QRegularExpressionMatchIterator lists = list.globalMatch(QString::fromLatin1(statement));
            QVERIFY2(lists.hasNext(), statement.constData());
            while (lists.hasNext()) {
                for (const QString& id : lists.next().captured(1).split(QLatin1Char(',')))
                    QVERIFY2(ids.contains(id.toLatin1()), qPrintable(id + QStringLiteral(" in ") + statement));
            }
        }
        const qint64 quest = m_proxy->bytesFromServer();

        // What the lookups' whole tables would have brought, for comparison.
        m_proxy->resetCounts();
        GameNames whole(*f.mySQLClient1);
        QVERIFY2(quest * 5 < m_proxy->bytesFromServer(),
                 qPrintable(QStringLiteral("%1 against %2").arg(quest).arg(m_proxy->bytesFromServer())));

        // The same ids again ask nothing more.
        m_proxy->resetCounts();
        f.refreshCheckContext();
        QCOMPARE(m_proxy->statements().size(), 0);
    }

    // An id the quest names while the game database is read is shown as not checked yet in the
    // preview, and checked once the answer is in.
    void previewTellsIdsBeingRead()
    {
        const std::optional<testdb::Login> login = testdb::readerLogin();
        TESTDB_REQUIRE(login);
        TForm1& f = openMain(*login);
        f.findChild<QAction*>(QStringLiteral("previewAction"))->trigger();
        TPreviewForm* preview = f.previewForm();
        auto* note = preview->findChild<QLabel*>(QStringLiteral("IdsNote"));
        QVERIFY(note->isHidden());

        m_proxy->hold();
        QString toldMeanwhile;
        whenWaiting([&] {
            // What the preview shows after its pause in typing, the answer still held back.
            preview->setQuest(f.questDefinition());
            preview->refreshNow();
            if (!note->isHidden())
                toldMeanwhile = note->text();
            m_proxy->release();
        });
        f.Edit5->setText(QStringLiteral("Elder_Moss ( 99999 )"));
        f.Button15->click();
        QVERIFY(QTest::qWaitFor([&] { return toldMeanwhile.size() > 0 && !f.mySQLClient1->Busy(); }));
        QCOMPARE(toldMeanwhile,
                 QStringLiteral("Some ids were not checked against the game database yet: they are being read."));
        preview->setQuest(f.questDefinition());
        preview->refreshNow();
        QVERIFY(note->isHidden());
        QVERIFY(preview->findChild<QListWidget*>(QStringLiteral("FindingsList"))
                    ->findItems(QStringLiteral("not in the game database"), Qt::MatchContains)
                    .size() == 1);
    }

    // Closing the main window while a lookup waits ends the wait at once, without a box.
    void closingTheWindowEndsTheWait()
    {
        const std::optional<testdb::Login> login = testdb::readerLogin();
        TESTDB_REQUIRE(login);
        TForm1& f = openMain(*login);
        m_proxy->hold();
        whenWaiting([&] { f.close(); });
        f.Button13->click();
        QVERIFY(!f.mySQLClient1->Busy());
        QVERIFY(!f.mySQLClient1->Connected());
        QVERIFY(m_sandbox->sink.shown.isEmpty());
        QVERIFY(!m_windows->selection(LookupWindow::TForm6).isVisible());
    }
};

QTEST_MAIN(TestSlowDatabase)
#include "tst_slowdatabase.moc"
