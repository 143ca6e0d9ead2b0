// Drafts easy to keep: the save and open dialogs suggest the quest's name and the folder of the
// last draft, remembered across runs in the state folder.
#include "filedialoganswers.h"
#include "filemode.h"
#include "guihelpers.h"
#include "mainwindowtest.h"
#include "testfiles.h"
#include "ui/filedialogs.h"
#include "ui/questgen.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>

#include <memory>

class TestDraftDialogs : public QObject, protected MainWindowTest {
    Q_OBJECT

private slots:
    void init() { QVERIFY(openSandbox()); }

    void cleanup() { closeSandbox(); }

    void saveDialogSuggestsNameAndFolder()
    {
        TForm1& f = showWindows();
        f.setStateFolder(stateFolder());
        DialogAnswers dialog;
        type(f.LabeledEdit1, QStringLiteral("ToadHunt"));

        // Nothing remembered yet: the home folder.
        dialog.answers << m_sandbox->filePath(QStringLiteral("mine"));
        action(f, "saveDraftAction")->trigger();
        QCOMPARE(dialog.asked.size(), 1);
        QCOMPARE(dialog.asked[0].mode, FileDialogs::Request::Mode::Save);
        QCOMPARE(dialog.asked[0].path, QDir::home().filePath(QStringLiteral("ToadHunt.json")));
        // The typed name had no extension: ".json" is added, so "Open draft…" lists it.
        const QString saved = m_sandbox->filePath(QStringLiteral("mine.json"));
        QVERIFY(QFileInfo::exists(saved));
        QVERIFY(!QFileInfo::exists(m_sandbox->filePath(QStringLiteral("mine"))));
        QCOMPARE(f.draftPath(), saved);
        QVERIFY(f.windowTitle().startsWith(QLatin1String("mine.json[*] - ")));

        // Then the folder of the last draft saved, for saving and for opening.
        dialog.answers << m_sandbox->filePath(QStringLiteral("other.quest"));
        action(f, "saveDraftAsAction")->trigger();
        QCOMPARE(dialog.asked[1].path, m_sandbox->filePath(QStringLiteral("ToadHunt.json")));
        QVERIFY(QFileInfo::exists(m_sandbox->filePath(QStringLiteral("other.quest"))));
        action(f, "openDraftAction")->trigger(); // cancelled
        QCOMPARE(dialog.asked[2].mode, FileDialogs::Request::Mode::Open);
        QCOMPARE(QDir(dialog.asked[2].path), QDir(m_sandbox->path()));
        QCOMPARE(f.questDefinition().Name, QStringLiteral("ToadHunt"));

        // A cancelled save writes nothing; a nameless quest suggests the folder alone.
        type(f.LabeledEdit1, QString());
        action(f, "saveDraftAsAction")->trigger();
        QCOMPARE(QDir(dialog.asked[3].path), QDir(m_sandbox->path()));
        QCOMPARE(QDir(m_sandbox->path()).entryList({"*.json"}, QDir::Files), QStringList{"mine.json"});
    }

    // The folder is remembered across runs in the state folder, and a draft opened counts too.
    void draftFolderIsRememberedAcrossRuns()
    {
        QDir(m_sandbox->path()).mkdir(QStringLiteral("drafts"));
        const QString draft = m_sandbox->filePath(QStringLiteral("drafts/toad.json"));
        QVERIFY(QFile::copy(QStringLiteral(ORVANE_FIXTURES "/toadhunt/draft.json"), draft));
        {
            TForm1& f = showWindows();
            f.setStateFolder(stateFolder());
            DialogAnswers dialog;
            dialog.answers << draft;
            action(f, "openDraftAction")->trigger();
            QCOMPARE(f.draftPath(), draft);
        }
        m_windows.reset();
        TForm1& next = showWindows();
        next.setStateFolder(stateFolder());
        DialogAnswers dialog;
        action(next, "saveDraftAction")->trigger();
        QCOMPARE(QDir(dialog.asked.value(0).path), QDir(m_sandbox->filePath(QStringLiteral("drafts"))));
        // Remembered beside the recovery draft, owner-only; the settings file keeps its keys.
        QCOMPARE(fileMode(stateFolder()), 0700);
        QCOMPARE(fileMode(stateFolder() + QStringLiteral("/state.json")), 0600);
        QVERIFY(!readFile(m_sandbox->filePath(QStringLiteral("config.ini"))).contains("drafts"));
    }
};

QTEST_MAIN(TestDraftDialogs)
#include "tst_draftdialogs.moc"
