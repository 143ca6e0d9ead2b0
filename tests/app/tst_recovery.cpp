#include "quest/draft.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

// The recovery draft of a real `orvane` process that is killed with SIGKILL: whenever the kill
// comes, what is on disk is a whole quest, and once the quest has had its moment to be
// written, the kill loses none of it.
class TestRecovery : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    TQuestDefinition m_quest;
    QString m_draft;

    QString statePath(const QString& name) const { return m_dir.filePath(QStringLiteral("state/orvane/")) + name; }

    // The window started with the draft, as `orvane DRAFT.json` does; its settings file is
    // missing, so it shows the setup window and opens no connection. `tracer` runs it under
    // another program (strace).
    void start(QProcess& orvane, const QStringList& tracer = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_STATE_HOME"), m_dir.filePath(QStringLiteral("state")));
        env.insert(QStringLiteral("HOME"), m_dir.path());
        orvane.setProcessEnvironment(env);
        orvane.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList command = tracer;
        command << QStringLiteral(ORVANE_BINARY) << QStringLiteral("--config")
                << m_dir.filePath(QStringLiteral("config.ini")) << m_draft;
        orvane.start(command.takeFirst(), command);
        QVERIFY(orvane.waitForStarted());
    }

    static void killHard(QProcess& orvane, pid_t pid = 0)
    {
        // A program that has already ended has no id: kill(0) would end this test's whole group.
        const pid_t target = pid ? pid : pid_t(orvane.processId());
        QVERIFY2(target > 0, qPrintable(QStringLiteral("the program ended before the kill: ") +
                                        QString::fromLocal8Bit(orvane.readAllStandardError())));
        ::kill(target, SIGKILL);
        QVERIFY(orvane.waitForFinished());
        QCOMPARE(orvane.exitStatus(), QProcess::CrashExit);
    }

    // A file the program wrote is either not there yet or a whole draft of the quest.
    void verifyWholeOrMissing(const QString& path)
    {
        QFile file(path);
        if (!file.exists())
            return;
        QVERIFY(file.open(QIODevice::ReadOnly));
        try {
            QCOMPARE(parseDraft(file.readAll(), QLatin1Char(',')), m_quest);
        } catch (const DraftError& e) {
            QFAIL(qPrintable(path + QStringLiteral(": ") + e.text()));
        }
    }

    bool recoveryHoldsTheQuest() const
    {
        QFile file(statePath(QStringLiteral("recovery.json")));
        if (!file.open(QIODevice::ReadOnly))
            return false;
        try {
            return parseDraft(file.readAll(), QLatin1Char(',')) == m_quest;
        } catch (const DraftError&) {
            return false;
        }
    }

    // The program a tracer started: the tracer's only child.
    static pid_t tracedChild(const QProcess& tracer)
    {
        const QString children = QStringLiteral("/proc/%1/task/%1/children").arg(tracer.processId());
        QFile file(children);
        return file.open(QIODevice::ReadOnly) ? pid_t(file.readAll().trimmed().toInt()) : 0;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Large enough that writing it takes a while, so some kills land in the middle of a write.
        m_quest.Name = QStringLiteral("HalfMade");
        m_quest.Id = QStringLiteral("650");
        for (int i = 0; i < 4000; ++i)
            m_quest.Drops.append({QStringLiteral("Toad_%1 ( %1 )").arg(70000 + i), QStringLiteral("Skin ( 9001 )"),
                                  QStringLiteral("35,5")});
        m_quest.StarterNpcs = {QStringLiteral("Elder_Mira ( 30501 )")};
        m_draft = m_dir.filePath(QStringLiteral("halfmade.json"));
        saveDraftFile(m_draft, m_quest, QLatin1Char(','));
    }

    void killAtAnyMomentLeavesAReadableDraft()
    {
        for (int run = 0; run < 8; ++run) {
            QProcess orvane;
            start(orvane);
            QTest::qWait(int(QRandomGenerator::global()->bounded(1500)));
            killHard(orvane);
            verifyWholeOrMissing(statePath(QStringLiteral("recovery.json")));
            verifyWholeOrMissing(statePath(QStringLiteral("previous-quest.json")));
        }
    }

    // The kill comes while the recovery draft is being written: strace holds the program for
    // two seconds right after it opens the recovery draft's own name and right before it
    // renames anything onto it. A program that wrote the draft in place would leave it empty.
    void killDuringTheWrite()
    {
        const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
        if (strace.isEmpty())
            QSKIP("strace is not installed");
        QDir(statePath(QString())).removeRecursively();
        const QString recovery = statePath(QStringLiteral("recovery.json"));
        QProcess tracer;
        start(tracer,
              {strace, QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
               QStringLiteral("-P"), recovery, QStringLiteral("-e"), QStringLiteral("trace=openat,rename"),
               QStringLiteral("-e"), QStringLiteral("inject=openat:delay_exit=2000000"), QStringLiteral("-e"),
               QStringLiteral("inject=rename:delay_enter=2000000")});
        // Any file of the recovery draft's name, final or temporary, means the write has begun.
        const auto writing = [this] {
            return !QDir(statePath(QString()))
                        .entryList({QStringLiteral("recovery.json*")}, QDir::Files | QDir::Hidden)
                        .isEmpty();
        };
        QTRY_VERIFY_WITH_TIMEOUT(writing() || tracer.state() != QProcess::Running, 30000);
        if (tracer.state() != QProcess::Running)
            QSKIP("strace may not trace here");
        const pid_t orvane = tracedChild(tracer);
        QVERIFY(orvane > 0);
        killHard(tracer, orvane);
        verifyWholeOrMissing(recovery);
    }

    void killAfterTheMomentLosesNothing()
    {
        // A draft an earlier case left would pass for this run's before the program has begun.
        QDir(statePath(QString())).removeRecursively();
        QProcess orvane;
        start(orvane);
        QTRY_VERIFY_WITH_TIMEOUT(recoveryHoldsTheQuest(), 30000);
        QCOMPARE(orvane.state(), QProcess::Running);
        killHard(orvane);
        QVERIFY(recoveryHoldsTheQuest());
        QCOMPARE(QFile::permissions(statePath(QStringLiteral("recovery.json"))),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    }
};

QTEST_GUILESS_MAIN(TestRecovery)
#include "tst_recovery.moc"
