/*
 * Checks how the per-user state is kept on disk: where its folder lies, which permissions it gets,
 * what survives in state.json, and how a quest in progress is written for recovery. Tests that
 * touch the disk work in their own QTemporaryDir, so they don't depend on each other's files.
 * Values are mostly read back through a second StateFolder on the same path, or with
 * loadDraftFile(), so that the file is what gets tested. RecoveryDraft gets its quest by calling a
 * lambda, which lets a test change the quest between writes.
 */
#include "filemode.h"
#include "quest/draft.h"
#include "quest/recovery.h"
#include "recordingsink.h"

#include <QTemporaryDir>
#include <QtTest>

// Qt Test runs the private slots as tests; a slot ending in _data supplies the rows for the slot
// of the same name without that ending.
class TestStateFolder : public QObject {
    Q_OBJECT

private slots:
    void defaultPath_data()
    {
        QTest::addColumn<QByteArray>("stateHome");
        QTest::addColumn<QString>("expected");
        const QString fallback = QDir::homePath() + QStringLiteral("/.local/state/orvane");
        // The trailing slash in the input must not show up as a double slash in the result.
        QTest::newRow("set") << QByteArray("/var/tmp/st/") << "/var/tmp/st/orvane";
        QTest::newRow("unset") << QByteArray() << fallback;
        // A relative value is to be ignored.
        QTest::newRow("relative") << QByteArray("st") << fallback;
    }

    void defaultPath()
    {
        QFETCH(QByteArray, stateHome);
        QFETCH(QString, expected);
        const QByteArray previous = qgetenv("XDG_STATE_HOME");
        if (stateHome.isEmpty())
            qunsetenv("XDG_STATE_HOME");
        else
            qputenv("XDG_STATE_HOME", stateHome);
        const QString path = StateFolder::defaultPath();
        // This comes before QCOMPARE because a failing QCOMPARE returns at once, which would leave
        // the row's value set for later tests.
        qputenv("XDG_STATE_HOME", previous);
        QCOMPARE(path, expected);
    }

    // Every level made is owner-only whatever the umask; levels that were there keep theirs.
    void createdLevelsAreOwnerOnly()
    {
        QTemporaryDir dir;
        // QTemporaryDir makes its folder 0700; widening it to 0755 lets the check below tell an
        // untouched level from one that create() set to 0700.
        QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7755));
        // With a umask of 0 no bits are masked off, so a 0700 result can only come from the code
        // that makes the folders. The umask belongs to the whole process, hence the reset before
        // any check can return.
        const mode_t previous = ::umask(0);
        StateFolder(dir.filePath(QStringLiteral("a/b/orvane"))).create();
        ::umask(previous);
        QCOMPARE(fileMode(dir.path()), 0755);
        QCOMPARE(fileMode(dir.filePath(QStringLiteral("a"))), 0700);
        QCOMPARE(fileMode(dir.filePath(QStringLiteral("a/b/orvane"))), 0700);
    }

    void draftFolderIsRemembered()
    {
        QTemporaryDir dir;
        const StateFolder state(dir.filePath(QStringLiteral("orvane")));
        QCOMPARE(state.draftFolder(), QString());
        // The line break has to survive being stored as JSON and read back.
        state.setDraftFolder(QStringLiteral("/srv/quests/new\nline"));
        QCOMPARE(StateFolder(dir.filePath(QStringLiteral("orvane"))).draftFolder(),
                 QStringLiteral("/srv/quests/new\nline"));
        QCOMPARE(fileMode(state.filePath(QStringLiteral("state.json"))), 0600);
        // Without a folder nothing is kept.
        StateFolder().setDraftFolder(QStringLiteral("/x"));
        QCOMPARE(StateFolder().draftFolder(), QString());
    }

    // The recent files, newest first, each once, at most MaxRecentFiles; the keys of state.json
    // are kept beside each other, whichever is written last.
    void recentFilesAndGeometryBesideTheDraftFolder()
    {
        QTemporaryDir dir;
        const StateFolder state(dir.filePath(QStringLiteral("orvane")));
        QCOMPARE(state.recentFiles(), QStringList());
        state.setDraftFolder(QStringLiteral("/srv/quests"));
        // Adds q0 to q9, which with the eight places the checks below imply leaves q9 down to q2.
        // Adding q5 again then moves it to the front without pushing another out: q5, q9, q8, q7,
        // q6, q4, q3, q2.
        for (int i = 0; i < StateFolder::MaxRecentFiles + 2; ++i)
            state.addRecentFile(QStringLiteral("/srv/quests/q%1.json").arg(i));
        state.addRecentFile(QStringLiteral("/srv/quests/q5.json"));
        // The length of 12 takes in the literal's closing zero byte. Control bytes, 0xff and a
        // final zero are not plain text, so they show that the geometry comes back byte for byte.
        state.setWindowGeometry(QByteArray("\x01\x02geometry\xff", 12));
        const StateFolder again(dir.filePath(QStringLiteral("orvane")));
        const QStringList recent = again.recentFiles();
        QCOMPARE(recent.size(), StateFolder::MaxRecentFiles);
        QCOMPARE(recent.first(), QStringLiteral("/srv/quests/q5.json"));
        QCOMPARE(recent.value(1), QStringLiteral("/srv/quests/q9.json"));
        QCOMPARE(recent.count(QStringLiteral("/srv/quests/q5.json")), 1);
        QVERIFY(!recent.contains(QStringLiteral("/srv/quests/q1.json"))); // the oldest went
        QCOMPARE(again.windowGeometry(), QByteArray("\x01\x02geometry\xff", 12));
        QCOMPARE(again.draftFolder(), QStringLiteral("/srv/quests"));
        // Written through the first object after the second has read, so the recent files must
        // outlast a later write of another key.
        state.setDraftFolder(QStringLiteral("/srv/other"));
        QCOMPARE(again.recentFiles(), recent);
    }

    // Many changes within the moment are one write, of the quest as it stands when it comes.
    void changesWithinTheMomentAreOneWrite()
    {
        QTemporaryDir dir;
        int reads = 0;
        TQuestDefinition quest = namedQuest("T");
        // The lambda captures quest by reference, so it returns the name as it is when the write
        // happens, not when schedule() was called.
        RecoveryDraft recovery(StateFolder(dir.filePath(QStringLiteral("orvane"))), TQuestDefinition(), [&] {
            ++reads;
            return quest;
        });
        recovery.schedule();
        quest.Name = QStringLiteral("To");
        recovery.schedule();
        quest.Name = QStringLiteral("Toad");
        recovery.schedule();
        // QTRY_VERIFY runs the event loop while it waits; until here no event was processed, so
        // the three schedule() calls fall together.
        QTRY_VERIFY(QFile::exists(recovery.path()));
        QCOMPARE(reads, 1);
        QCOMPARE(loadDraftFile(recovery.path(), QLatin1Char(',')), namedQuest("Toad"));
        QCOMPARE(fileMode(recovery.path()), 0600);
    }

    void previousRun_data()
    {
        QTest::addColumn<bool>("emptyQuest");
        QTest::addColumn<bool>("offered");
        QTest::newRow("half-made quest") << false << true;
        QTest::newRow("empty quest") << true << false;
    }

    // The previous run's quest is set aside before this run writes, and offered unless empty;
    // what a killed write left behind is removed.
    void previousRun()
    {
        QFETCH(bool, emptyQuest);
        QFETCH(bool, offered);
        QTemporaryDir dir;
        const StateFolder state(dir.filePath(QStringLiteral("orvane")));
        const TQuestDefinition last = emptyQuest ? TQuestDefinition() : namedQuest("Half");
        {
            // The inner scope destroys the first draft before the second is made, as when one run
            // ends and another starts.
            RecoveryDraft run(state, TQuestDefinition(), [&] { return last; });
            run.writeNow();
        }
        const QString leftover = state.filePath(QStringLiteral("recovery.json.1f2e.tmp"));
        QFile file(leftover);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // JSON cut off in the middle, as a write that was killed would leave it.
        file.write("{ \"na");
        file.close();

        TQuestDefinition now = namedQuest("Next");
        RecoveryDraft next(state, TQuestDefinition(), [&] { return now; });
        // Has to run before the first writeNow(), which puts this run's quest in the recovery
        // file. The last check reads "Half" after "Next" was written, so the earlier quest must be
        // held apart from that file.
        next.keepPreviousRun();
        QVERIFY(!QFile::exists(leftover));
        QCOMPARE(next.previousQuest().has_value(), offered);
        next.writeNow();
        QCOMPARE(loadDraftFile(next.path(), QLatin1Char(',')), now);
        if (offered)
            QCOMPARE(*next.previousQuest(), last);
    }

    // A recovery draft that cannot be written is told once, not at every try; once a write has
    // worked again, the next failure is told again.
    void failedWritesAreToldOnce()
    {
        QTemporaryDir dir;
        // A file where a folder of the path should be: the folder cannot be made, even by root.
        const QString blocker = dir.filePath(QStringLiteral("state"));
        // Also works when the path is already a folder, as it is after a successful write: the
        // folder goes with its contents and an empty file takes its place.
        const auto block = [&] {
            QDir(blocker).removeRecursively();
            QFile file(blocker);
            return file.open(QIODevice::WriteOnly);
        };
        QVERIFY(block());
        TQuestDefinition quest = namedQuest("T");
        RecoveryDraft recovery(StateFolder(blocker + QStringLiteral("/orvane")), TQuestDefinition(),
                               [&] { return quest; });
        RecordingSink sink;
        // Calls writeNow() directly, so each change is one attempt with no waiting.
        const auto change = [&](const char* name) {
            quest.Name = QLatin1String(name);
            recovery.writeNow();
        };
        const QString told = QStringLiteral("The quest in the window is not being kept for recovery: %1 cannot be "
                                            "written (Invalid filename). Orvane tries again at each change.")
                                 .arg(recovery.path());
        change("To");
        change("Toa");
        change("Toad");
        QCOMPARE(sink.texts(), QStringList{told});
        QCOMPARE(sink.shown[0].caption, QStringLiteral("Recovery"));

        // With the file gone the folders can be made, so the next write succeeds, and it adds no
        // message.
        QVERIFY(QFile::remove(blocker));
        change("ToadH");
        QCOMPARE(loadDraftFile(recovery.path(), QLatin1Char(',')), namedQuest("ToadH"));
        QCOMPARE(sink.shown.size(), 1);

        QVERIFY(block());
        change("ToadHu");
        change("ToadHun");
        // Four changes failed before the good write and after it, yet there is one message for
        // each run of failures.
        QCOMPARE(sink.texts(), QStringList({told, told}));
    }

    void withoutAFolderNothingIsWritten()
    {
        // The quest has a name, so it is the lack of a folder, not an empty quest, that keeps it
        // from being written.
        RecoveryDraft recovery(StateFolder(), TQuestDefinition(), [] { return namedQuest("T"); });
        recovery.keepPreviousRun();
        recovery.writeNow();
        QVERIFY(!recovery.previousQuest());
        QVERIFY(!QFile::exists(recovery.path()));
    }
};

// Starts a QCoreApplication without a GUI, which is enough for the event loop the delayed write
// needs.
QTEST_GUILESS_MAIN(TestStateFolder)
#include "tst_statefolder.moc"
