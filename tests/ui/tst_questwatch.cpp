#include "guihelpers.h"
#include "quest/check/questcheck.h"
#include "quest/draft.h"
#include "ui/questgen.h"
#include "ui/questmarks.h"
#include "ui/questpreview.h"
#include "ui/questundo.h"
#include "ui/questwatch.h"
#include "windowsandbox.h"

#include <QAction>
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>

// The main window reads and checks its quest once a change, however many show what the check
// finds: the marks, the preview and recovery are handed the same snapshot.

namespace {

enum class Change { Name, Id, Flag, DropRow, Undo, Texts, Draft, TwoPauses };

} // namespace

Q_DECLARE_METATYPE(Change)

class TestQuestWatch : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<WindowSandbox<>> m_sandbox;
    std::unique_ptr<TForm1> m_form;

    QString stateFolder() const { return m_sandbox->filePath(QStringLiteral("state/orvane")); }

    TForm1& showForm()
    {
        m_form = std::make_unique<TForm1>();
        m_form->show();
        m_form->activateWindow();
        if (!QTest::qWaitForWindowActive(m_form.get()))
            qWarning("the main window did not become active");
        return *m_form;
    }

    // Lets every change made so far be checked, so that the next one is counted alone.
    static void settle(TForm1& f)
    {
        QTest::qWait(2 * QuestWatch::TypingPause);
        f.questWatch().refreshPending();
    }

    void addDrop(TForm1& f)
    {
        type(f.Edit2, QStringLiteral("Marsh_Toad ( 70001 )"));
        type(f.Edit3, QStringLiteral("Toad_Skin ( 9001 )"));
        type(f.Edit1, QStringLiteral("35"));
        f.Button4->click();
    }

    void make(TForm1& f, Change change)
    {
        switch (change) {
        case Change::Name:
            type(f.LabeledEdit1, QStringLiteral("Toad Trouble"));
            break;
        case Change::Id:
            type(f.LabeledEdit2, QStringLiteral("650"));
            break;
        case Change::Flag:
            f.CheckBox2->click();
            break;
        case Change::DropRow:
            addDrop(f);
            break;
        case Change::Undo:
            f.undoHistory().undo();
            break;
        case Change::Texts: {
            TQuestTexts texts = f.questTexts();
            texts.StartPage = QStringLiteral("East of the mill");
            f.setQuestTexts(texts);
            break;
        }
        case Change::Draft: {
            TQuestDefinition quest;
            quest.Name = QStringLiteral("ToadHunt");
            quest.Id = QStringLiteral("6x");
            quest.Drops = {{"Marsh_Toad ( 70001 )", "Toad_Skin ( 9001 )", "35"}};
            quest.StarterNpcs = {QStringLiteral("Elder_Mira ( 30501 )")};
            const QString path = m_sandbox->filePath(QStringLiteral("quest.json"));
            saveDraftFile(path, quest, f.decimalSeparator());
            QVERIFY(f.loadDraft(path));
            break;
        }
        case Change::TwoPauses:
            type(f.LabeledEdit1, QStringLiteral("Toad"));
            QTest::qWait(3 * QuestWatch::TypingPause);
            QTest::keyClicks(f.LabeledEdit1, QStringLiteral("Hunt"));
            break;
        }
    }

private slots:
    void init()
    {
        m_sandbox = std::make_unique<WindowSandbox<>>();
        QVERIFY(m_sandbox->isValid());
    }

    void cleanup()
    {
        m_form.reset();
        m_sandbox.reset();
    }

    void oneCheckPerPause_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("preview");
        QTest::addColumn<int>("checks");
        const std::pair<const char*, Change> changes[] = {
            {"typing a name", Change::Name},       {"typing an ID", Change::Id}, {"a check box", Change::Flag},
            {"a drop row added", Change::DropRow}, {"an undo", Change::Undo},    {"a quest text", Change::Texts},
            {"a draft opened", Change::Draft},
        };
        for (const auto& [name, change] : changes) {
            QTest::addRow("%s, preview closed", name) << change << false << 1;
            QTest::addRow("%s, preview open", name) << change << true << 1;
        }
        // A pause in typing, then more typing: each pause has its check.
        QTest::addRow("two pauses, preview closed") << Change::TwoPauses << false << 2;
        QTest::addRow("two pauses, preview open") << Change::TwoPauses << true << 2;
    }

    // The marks, the preview and recovery all follow a change, by one check between them.
    void oneCheckPerPause()
    {
        QFETCH(Change, change);
        QFETCH(bool, preview);
        QFETCH(int, checks);
        TForm1& f = showForm();
        f.setStateFolder(stateFolder());
        if (change == Change::Undo) {
            addDrop(f);
            settle(f);
        }
        if (preview)
            f.previewClick();
        settle(f);
        QuestWatch& watch = f.questWatch();
        const int before = watch.checkCount();
        const int madeBefore = QuestSnapshot::made();

        make(f, change);
        QTRY_VERIFY(watch.checkCount() >= before + checks);
        // Long enough for a second check of the same change to have come, the preview's own too.
        QTest::qWait(4 * QuestWatch::TypingPause);
        QCOMPARE(watch.checkCount() - before, checks);
        QCOMPARE(QuestSnapshot::made() - madeBefore, checks);

        // Each of them shows the one snapshot, which is the quest in the window.
        const std::shared_ptr<const QuestSnapshot> snapshot = watch.current();
        QCOMPARE(watch.checkCount() - before, checks);
        QCOMPARE(snapshot->quest(), f.questDefinition());
        QCOMPARE(snapshot->findings(), questCheck(f.questDefinition(), f.decimalSeparator(), f.checkContext()));
        auto* marks = f.findChild<QuestMarks*>(QStringLiteral("questMarks"));
        QVERIFY(marks);
        QCOMPARE(marks->shown(), snapshot->findings());
        if (preview) {
            const auto* list = f.previewForm()->findChild<QListWidget*>(QStringLiteral("FindingsList"));
            QStringList shown;
            for (int i = 0; i < list->count(); ++i)
                shown << list->item(i)->text();
            QStringList expected;
            for (const QuestFinding& finding : snapshot->findings())
                expected << questFindingLine(finding);
            if (expected.isEmpty())
                expected << QStringLiteral("No problems found");
            QCOMPARE(shown, expected);
        }
        // Recovery keeps the quest the watch read, within its moment.
        const QString recovery = stateFolder() + QStringLiteral("/recovery.json");
        QTRY_VERIFY(QFile::exists(recovery) && loadDraftFile(recovery, f.decimalSeparator()) == snapshot->quest());
        QCOMPARE(watch.checkCount() - before, checks);
    }

    // The quest typed just before the window closes is kept for recovery, though no pause came.
    void closingKeepsWhatWasTypedLast()
    {
        TForm1& f = showForm();
        f.setStateFolder(stateFolder());
        settle(f);
        type(f.LabeledEdit1, QStringLiteral("ToadHunt"));
        f.close();
        QCOMPARE(loadDraftFile(stateFolder() + QStringLiteral("/recovery.json"), f.decimalSeparator()).Name,
                 QStringLiteral("ToadHunt"));
    }
};

QTEST_MAIN(TestQuestWatch)
#include "tst_questwatch.moc"
