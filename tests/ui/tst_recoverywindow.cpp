// The recovery draft as the window keeps it: written a moment after each change into the state
// folder, owner-only, offered back by the next run, and never read from or written through a
// special file or a folder that is not the user's own.
#include "filemode.h"
#include "guihelpers.h"
#include "mainwindowtest.h"
#include "plantedfiles.h"
#include "quest/definition.h"
#include "quest/draft.h"
#include "quest/recovery.h"
#include "testfiles.h"
#include "ui/questgen.h"
#include "ui/questundo.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

#include <unistd.h>

class TestRecoveryWindow : public QObject, protected MainWindowTest {
    Q_OBJECT

private slots:
    void init() { QVERIFY(openSandbox()); }

    void cleanup() { closeSandbox(); }

    // The quest is kept a short moment after each change, owner-only; the next run opens empty
    // and offers it back.
    void recoveryDraftSurvivesTheRun()
    {
        const QString recovery = stateFolder() + QStringLiteral("/recovery.json");
        TQuestDefinition kept;
        {
            TForm1& f = showWindows();
            f.setStateFolder(stateFolder());
            QVERIFY(!action(f, "reopenLastQuestAction")->isVisible());
            type(f.Edit5, QStringLiteral("N1"));
            f.Button15->click();
            type(f.LabeledEdit1, QStringLiteral("Toa")); // still in the field
            QTRY_VERIFY(readFile(recovery).contains("\"Toa\""));
            QCOMPARE(fileMode(recovery), 0600);
            QCOMPARE(fileMode(stateFolder()), 0700);
            kept = f.questDefinition();
        }
        m_windows.reset();

        TForm1& f = showWindows();
        f.setStateFolder(stateFolder());
        QCOMPARE(f.questDefinition(), TQuestDefinition());
        QAction* reopen = action(f, "reopenLastQuestAction");
        QVERIFY(reopen->isVisible());
        // This run's changes do not replace the quest that can be reopened.
        type(f.LabeledEdit2, QStringLiteral("7"));
        f.Button3->setFocus();
        QTRY_VERIFY(readFile(recovery).contains("\"7\""));
        reopen->trigger();
        QCOMPARE(f.questDefinition(), kept);
        QCOMPARE(action(f, "undoAction")->text(), QStringLiteral("Undo Reopen last quest"));
        f.undoHistory().undo();
        QCOMPARE(f.questDefinition().Id, QStringLiteral("7"));
        QCOMPARE(f.questDefinition().StarterNpcs, QStringList());
    }

    // The kept quest names the separator its rates were typed with: a run whose separator is
    // another reopens them in its own.
    void reopenedRatesShowInTheSeparatorInUse()
    {
        {
            TForm1& f = showWindows();
            f.setDecimalSeparator(u',');
            f.setStateFolder(stateFolder());
            QVERIFY(f.loadDraft(QStringLiteral(ORVANE_FIXTURES "/toadhunt/draft.json")));
            f.close(); // writes at once
        }
        m_windows.reset();
        TForm1& f = showWindows();
        f.setStateFolder(stateFolder());
        // One no locale has, so the test holds whatever locale it runs under.
        f.setDecimalSeparator(u';');
        action(f, "reopenLastQuestAction")->trigger();
        QStringList rates;
        for (const TDropRow& row : f.questDefinition().Drops)
            rates << row.DropRate;
        QCOMPARE(rates, QStringList({"35;5", "50", "12;25"}));
    }

    // Links to a device or a FIFO where the state files should be are read as nothing: the
    // window starts at once, offers nothing to reopen, and keeps the quest as usual.
    void specialStateFilesOfferNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("target");
        for (const char* name : {"recovery.json", "previous-quest.json", "state.json"})
            for (const char* target : {"/dev/zero", "FIFO"})
                QTest::addRow("%s to %s", name, target) << name << target;
    }
    void specialStateFilesOfferNothing()
    {
        QFETCH(QString, name);
        QFETCH(QString, target);
        QVERIFY(QDir().mkpath(stateFolder()));
        QString pointee = target;
        if (target == QLatin1String("FIFO")) {
            pointee = m_sandbox->filePath(QStringLiteral("pipe"));
            QVERIFY(plantFifo(pointee));
        }
        QVERIFY(plantLink(pointee, stateFolder() + '/' + name));

        TForm1& f = showWindows();
        f.setStateFolder(stateFolder());
        QVERIFY(!action(f, "reopenLastQuestAction")->isVisible());
        QCOMPARE(f.draftFolder(), QDir::homePath());
        type(f.LabeledEdit1, QStringLiteral("Toad"));
        f.Button3->setFocus();
        // The link is replaced, never written through; only then is it read here.
        const QString recovery = stateFolder() + QStringLiteral("/recovery.json");
        QTRY_VERIFY(!QFileInfo(recovery).isSymLink() && QFileInfo(recovery).isFile());
        QCOMPARE(loadDraftFile(recovery, QLatin1Char(',')).Name, QStringLiteral("Toad"));
        for (const auto& shown : std::as_const(m_sandbox->sink.shown))
            QVERIFY2(shown.caption != QLatin1String("Recovery"), qPrintable(shown.text));
    }

    // A state folder that belongs to another user or that others can write in may hold a
    // planted quest or draft folder: it is not used, and one box at the start says why and
    // what to do.
    void untrustedStateFolderIsNotUsed_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("otherOwner");
        QTest::addColumn<QString>("why"); // empty: used
        QTest::newRow("writable by others") << 0777 << false << "can be written by other users";
        QTest::newRow("writable by the group") << 0770 << false << "can be written by other users";
        QTest::newRow("another user's") << 0700 << true << "belongs to another user";
        QTest::newRow("own and private") << 0700 << false << QString();
    }
    void untrustedStateFolderIsNotUsed()
    {
        QFETCH(int, mode);
        QFETCH(bool, otherOwner);
        QFETCH(QString, why);
        if (otherOwner && ::geteuid() != 0)
            QSKIP("only root can give a folder to another user");
        // What a previous run leaves: a quest to reopen and the folder of the last draft.
        QVERIFY(QDir().mkpath(stateFolder()));
        saveDraftFile(stateFolder() + QStringLiteral("/previous-quest.json"), namedQuest("Planted"), QLatin1Char(','));
        StateFolder(stateFolder()).setDraftFolder(m_sandbox->path());
        const QStringList planted{"previous-quest.json", "state.json"};
        QCOMPARE(QDir(stateFolder()).entryList(QDir::Files), planted);
        QVERIFY(plantMode(stateFolder(), mode));
        if (otherOwner)
            QVERIFY(plantOwner(stateFolder(), 65534));

        TForm1& f = showWindows();
        m_sandbox->sink.shown.clear();
        f.setStateFolder(stateFolder());
        const bool used = why.isEmpty();
        QCOMPARE(action(f, "reopenLastQuestAction")->isVisible(), used);
        QCOMPARE(QDir(f.draftFolder()) == QDir(m_sandbox->path()), used);
        type(f.LabeledEdit1, QStringLiteral("Toad"));
        f.Button3->setFocus();
        if (used) {
            QTRY_VERIFY(readFile(stateFolder() + QStringLiteral("/recovery.json")).contains("\"Toad\""));
            QCOMPARE(m_sandbox->sink.texts(), QStringList());
            return;
        }
        QCOMPARE(m_sandbox->sink.shown.size(), 1);
        QCOMPARE(m_sandbox->sink.shown[0].caption, QStringLiteral("Recovery"));
        QCOMPARE(m_sandbox->sink.shown[0].text,
                 QStringLiteral("The folder %1 %2, so the quest in the window is not kept there for recovery and "
                                "nothing is reopened from it. Make it yours and private (chmod 700 %1) and start "
                                "Orvane again.")
                     .arg(stateFolder(), why));
        QTest::qWait(3 * RecoveryDraft::DelayMs);
        f.close();
        QCOMPARE(QDir(stateFolder()).entryList(QDir::Files | QDir::Hidden), planted);
        // Nothing more of the folder; only the question whether to save the quest typed.
        QCOMPARE(m_sandbox->sink.shown.size(), 2);
        QCOMPARE(m_sandbox->sink.shown[1].text, QStringLiteral("Save the changes to the quest before closing?"));
    }

    // A run that ends with the empty quest has nothing worth offering.
    void emptyQuestIsNotOffered()
    {
        {
            TForm1& f = showWindows();
            f.setStateFolder(stateFolder());
            type(f.Edit5, QStringLiteral("N1"));
            f.Button15->click();
            f.undoHistory().undo();
            f.close(); // writes at once
        }
        m_windows.reset();
        TForm1& f = showWindows();
        f.setStateFolder(stateFolder());
        QVERIFY(!action(f, "reopenLastQuestAction")->isVisible());
    }
};

QTEST_MAIN(TestRecoveryWindow)
#include "tst_recoverywindow.moc"
