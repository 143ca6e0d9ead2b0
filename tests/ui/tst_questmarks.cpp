#include "guihelpers.h"
#include "quest/check/questcheck.h"
#include "quest/draft.h"
#include "questtables.h"
#include "settings/settings.h"
#include "ui/questgen.h"
#include "ui/questundo.h"
#include "ui/spinedit.h"
#include "ui/stringgrid.h"
#include "windowsandbox.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

Q_DECLARE_METATYPE(TQuestDefinition)

// The script check's findings marked in the main window: on the field, the row or the table they
// name, red for "will not load" and amber for "will misbehave", and never in the quest itself.

namespace {

using Severity = QuestFinding::Severity;

// What a finding shows on a row of a table or the starter list: every cell agrees, or the row
// counts as unmarked.
struct RowMark {
    QColor tint; // invalid when unmarked
    QString tip;
    bool operator==(const RowMark&) const = default;
};

RowMark rowMark(const QAbstractItemView* view, int viewRow)
{
    const QAbstractItemModel* model = view->model();
    RowMark first;
    for (int c = 0; c < model->columnCount(); ++c) {
        const QModelIndex index = model->index(viewRow, c);
        const QVariant brush = index.data(Qt::BackgroundRole);
        const RowMark cell{brush.isValid() ? brush.value<QBrush>().color() : QColor(),
                           index.data(Qt::ToolTipRole).toString()};
        if (c == 0)
            first = cell;
        else if (!(cell == first))
            return {QColor(), QStringLiteral("<cells differ>")};
    }
    return first;
}

QAction* iconOf(QLineEdit* edit)
{
    return edit->findChild<QAction*>(QStringLiteral("findingMark"));
}

// The frame a mark draws over a field, when the field has one.
const QWidget* frameOf(const TForm1& form, const QWidget* field)
{
    for (const QWidget* w : form.findChildren<QWidget*>(QStringLiteral("findingFrame"))) {
        if (w->parentWidget() == field->parentWidget() && w->geometry() == field->geometry())
            return w;
    }
    return nullptr;
}

QColor baseOf(const QWidget* w)
{
    return w->palette().color(QPalette::Base);
}

// A quest without a single finding; each case spoils one thing in it.
TQuestDefinition cleanQuest()
{
    TQuestDefinition q;
    q.Name = QStringLiteral("ToadHunt");
    q.Id = QStringLiteral("650");
    q.Drops = {{"Marsh_Toad ( 70001 )", "Toad_Skin ( 9001 )", "35"},
               {"Giant_Toad ( 70002 )", "Toad_Eye ( 9004 )", "12"}};
    q.Rewards = {{"Toad_Skin ( 9001 )", "10", "Swamp_Boots ( 9100 )", "1"}};
    q.StarterNpcs = {QStringLiteral("Elder_Mira ( 30501 )")};
    q.Exchanges = {{"Hermit_Olek ( 30502 )", "Toad_Skin ( 9001 )", "1", "Old_Map ( 9003 )", "1"}};
    return q;
}

// The same rows, with findings in every field, every table and the starter list.
TQuestDefinition spoiltEverywhere()
{
    TQuestDefinition q = cleanQuest();
    q.Name = QStringLiteral("Toad Trouble");
    q.Id = QStringLiteral("6x");
    q.MinLevel = QStringLiteral("010");
    q.GiveXp = true;
    q.Xp = QStringLiteral("1x");
    q.Sp = QStringLiteral("1x");
    q.Drops[1] = {"Giant_Toad ( 70002 )", "Toad_Skin ( 9001 )", "50"};
    q.Rewards[0].RewardItemCount = QStringLiteral("5x");
    q.StarterNpcs = {QStringLiteral("Elder_Mira")};
    q.Exchanges[0].ItemNeeded.clear();
    return q;
}

} // namespace

class TestQuestMarks : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<WindowSandbox<>> m_sandbox;
    std::unique_ptr<TForm1> m_form;

    TForm1& showForm()
    {
        m_form = std::make_unique<TForm1>();
        m_form->show();
        m_form->activateWindow();
        if (!QTest::qWaitForWindowActive(m_form.get()))
            qWarning("the main window did not become active");
        return *m_form;
    }

    // Opens the quest as a draft, as "Open draft…" does.
    void open(TForm1& f, const TQuestDefinition& quest, const QString& name = QStringLiteral("quest.json"))
    {
        const QString path = m_sandbox->filePath(name);
        saveDraftFile(path, quest, f.decimalSeparator());
        QVERIFY(f.loadDraft(path));
    }

    void addDrop(TForm1& f, const QString& monster, const QString& item, const QString& rate)
    {
        type(f.Edit2, monster);
        type(f.Edit3, item);
        type(f.Edit1, rate);
        f.Button4->click();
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

    void cleanQuestHasNoFindings() { QCOMPARE(questCheck(cleanQuest(), u','), QList<QuestFinding>()); }

    // "Toad Trouble" compiles, but the start page's link breaks at the blank: the name field
    // says so once typing pauses, before its own hint, and stops saying so once it is fixed.
    void nameWithBlankMarksItsField()
    {
        TForm1& f = showForm();
        const QString hint = QStringLiteral("Quest name without blank or any special character");
        const QColor plain = baseOf(f.Edit5); // no quest field: never marked
        QAction* icon = iconOf(f.LabeledEdit1);
        QVERIFY(icon);
        // An empty name is refused by the compile: marked from the start.
        QTRY_VERIFY(f.LabeledEdit1->toolTip().startsWith(QStringLiteral("will not load: Quest name: empty")));

        type(f.LabeledEdit1, QStringLiteral("Toad Trouble"));
        QVERIFY(f.LabeledEdit1->toolTip().startsWith(QStringLiteral("will not load: "))); // typing is not held up
        const QString finding =
            QStringLiteral("will misbehave: Quest name: Toad Trouble holds a blank: the start page's link "
                           "\"bypass -h Quest Toad Trouble agree\" names the quest Toad");
        QTRY_COMPARE(f.LabeledEdit1->toolTip(), finding + QStringLiteral("\n\n") + hint);
        QVERIFY(icon->isVisible());
        QCOMPARE(icon->toolTip(), f.LabeledEdit1->toolTip());
        QVERIFY(baseOf(f.LabeledEdit1) != plain);
        const QColor marked = baseOf(f.LabeledEdit1);

        type(f.LabeledEdit2, QStringLiteral("650")); // leaving the name takes its edit as a step
        type(f.LabeledEdit1, QStringLiteral("ToadTrouble"));
        QTRY_COMPARE(f.LabeledEdit1->toolTip(), hint);
        QVERIFY(!icon->isVisible());
        QCOMPARE(baseOf(f.LabeledEdit1), plain);

        // Undo brings back the name with the blank, and its mark with it.
        f.undoHistory().undo();
        QCOMPARE(f.LabeledEdit1->text(), QStringLiteral("Toad Trouble"));
        QTRY_COMPARE(f.LabeledEdit1->toolTip(), finding + QStringLiteral("\n\n") + hint);
        QVERIFY(icon->isVisible());
        QCOMPARE(baseOf(f.LabeledEdit1), marked);
    }

    // A second drop row for the same quest item keeps the first row's rate; its row is tinted.
    // The marks follow the rows as they are removed and brought back, none is left behind.
    void dropRowMarksFollowTheTable()
    {
        TForm1& f = showForm();
        addDrop(f, QStringLiteral("Marsh_Toad ( 70001 )"), QStringLiteral("Toad_Skin ( 9001 )"), QStringLiteral("35"));
        addDrop(f, QStringLiteral("Giant_Toad ( 70002 )"), QStringLiteral("Toad_Skin ( 9001 )"), QStringLiteral("50"));
        QTRY_VERIFY(rowMark(f.StringGrid1, 2).tint.isValid());
        QVERIFY2(rowMark(f.StringGrid1, 2)
                     .tip.startsWith(QStringLiteral("will misbehave: Drop row 2: drop rate 50 never takes effect")),
                 qPrintable(rowMark(f.StringGrid1, 2).tip));
        QCOMPARE(rowMark(f.StringGrid1, 1), RowMark());
        QCOMPARE(rowMark(f.StringGrid1, 3), RowMark()); // the entry row

        // Without row 1, the rate of the row that moved up takes effect.
        clickRow(f.StringGrid1, 1);
        f.Button6->click();
        QCOMPARE(f.dropEditor()->dataRowCount(), 1);
        QTRY_COMPARE(rowMark(f.StringGrid1, 2), RowMark());
        QCOMPARE(rowMark(f.StringGrid1, 1), RowMark());

        f.undoHistory().undo();
        QTRY_VERIFY(rowMark(f.StringGrid1, 2).tint.isValid());
        QCOMPARE(rowMark(f.StringGrid1, 1), RowMark());
    }

    // Each table, and the starter list, marks the row a finding names, or itself for a finding
    // about the whole table; the rows without a finding stay as they are.
    void findingsMarkTheirRows_data()
    {
        QTest::addColumn<TQuestDefinition>("quest");
        QTest::addColumn<QString>("view");
        QTest::addColumn<int>("row"); // data row; 0 for the whole table
        QTest::addColumn<QString>("tip");

        TQuestDefinition q = cleanQuest();
        q.Drops[1] = {"Giant_Toad ( 70002 )", "Toad_Skin ( 9001 )", "50"};
        QTest::newRow("drop rate never takes effect")
            << q << "StringGrid1" << 2 << "will misbehave: Drop row 2: drop rate 50 never takes effect";
        q = cleanQuest();
        q.Rewards.prepend({"Toad_Skin ( 9001 )", "1", "Silver_Coin ( 9101 )", "5x"});
        QTest::newRow("reward quantity not a number") << q << "StringGrid2" << 1 << "will not load: Reward row 1:";
        q = cleanQuest();
        q.Exchanges.append({"Elder_Mira ( 30501 )", "", "1", "Mira_Token ( 9002 )", "1"});
        QTest::newRow("exchange asks for nothing") << q << "StringGrid3" << 2 << "will misbehave: Exchange row 2:";
        q = cleanQuest();
        q.StarterNpcs.append(QStringLiteral("Hermit_Olek"));
        QTest::newRow("starter without id") << q << "ListBox1" << 2 << "will not load: Starter NPC 2:";
        q = cleanQuest();
        q.Rewards.clear();
        QTest::newRow("no rewards") << q << "StringGrid2" << 0
                                    << "will misbehave: Rewards: no rows, so the quest can never complete";
    }

    void findingsMarkTheirRows()
    {
        QFETCH(TQuestDefinition, quest);
        QFETCH(QString, view);
        QFETCH(int, row);
        QFETCH(QString, tip);

        TForm1& f = showForm();
        auto* marked = f.findChild<QAbstractItemView*>(view);
        QVERIFY(marked);
        open(f, cleanQuest(), QStringLiteral("clean.json"));
        QTRY_COMPARE(f.LabeledEdit1->toolTip(), QStringLiteral("Quest name without blank or any special character"));
        const QColor plain = baseOf(marked);
        open(f, quest);
        const int firstRow = qobject_cast<QListWidget*>(marked) ? 0 : 1;
        if (row > 0) {
            QTRY_VERIFY(rowMark(marked, firstRow + row - 1).tint.isValid());
            QVERIFY2(rowMark(marked, firstRow + row - 1).tip.startsWith(tip),
                     qPrintable(rowMark(marked, firstRow + row - 1).tip));
            QCOMPARE(baseOf(marked), plain);
            QVERIFY(marked->toolTip().isEmpty());
        } else {
            QTRY_VERIFY(marked->toolTip().startsWith(tip));
            QVERIFY(baseOf(marked) != plain);
        }
        for (int r = firstRow; r < marked->model()->rowCount(); ++r) {
            if (r != firstRow + row - 1)
                QCOMPARE(rowMark(marked, r), RowMark());
        }

        // The same quest without the finding: the marks go.
        open(f, cleanQuest(), QStringLiteral("clean.json"));
        QTRY_COMPARE(baseOf(marked), plain);
        QTRY_VERIFY(marked->toolTip().isEmpty());
        for (int r = firstRow; r < marked->model()->rowCount(); ++r)
            QCOMPARE(rowMark(marked, r), RowMark());
    }

    // Red for what will not load, amber for what will misbehave, on fields and rows alike.
    void severitiesLookDifferent()
    {
        TForm1& f = showForm();
        TQuestDefinition q = cleanQuest();
        q.Name = QStringLiteral("Toad Trouble"); // will misbehave
        q.GiveXp = true;
        q.Xp = QStringLiteral("1x");                                       // will not load
        q.Drops[1] = {"Giant_Toad ( 70002 )", "Toad_Skin ( 9001 )", "50"}; // will misbehave
        q.StarterNpcs = {QStringLiteral("Elder_Mira")};                    // will not load
        q.Id = QStringLiteral("0700");                                     // will misbehave: octal
        q.MinLevel = QStringLiteral("010");                                // will not load
        open(f, q);
        QLineEdit* xp = f.SpinEdit4->lineEdit();
        QTRY_VERIFY(iconOf(f.LabeledEdit1)->isVisible() && iconOf(xp)->isVisible());
        // The fields too narrow for an icon get a frame instead, drawn over their edge.
        const QWidget* idFrame = frameOf(f, f.LabeledEdit2);
        const QWidget* levelFrame = frameOf(f, f.SpinEdit1);
        QVERIFY(idFrame && levelFrame);
        QTRY_VERIFY(idFrame->isVisible() && levelFrame->isVisible());
        QVERIFY(!iconOf(f.LabeledEdit2) && !iconOf(f.SpinEdit1->lineEdit()));
        QVERIFY(f.LabeledEdit2->toolTip().startsWith(QStringLiteral("will misbehave: Quest ID:")));
        const auto edgeOf = [](const QWidget* frame) {
            return const_cast<QWidget*>(frame)->grab().toImage().pixelColor(0, frame->height() / 2);
        };
        QTRY_VERIFY(rowMark(f.StringGrid1, 2).tint.isValid() && rowMark(f.ListBox1, 0).tint.isValid());
        QVERIFY(f.SpinEdit4->toolTip().startsWith(QStringLiteral("will not load: XP amount:")));

        const QImage misbehaveIcon = iconOf(f.LabeledEdit1)->icon().pixmap(16, 16).toImage();
        const QImage notLoadIcon = iconOf(xp)->icon().pixmap(16, 16).toImage();
        QVERIFY(!misbehaveIcon.isNull() && !notLoadIcon.isNull());
        QVERIFY(misbehaveIcon != notLoadIcon);

        struct Pair {
            const char* what;
            QColor notLoad;
            QColor misbehave;
        };
        const Pair pairs[] = {
            {"fields", baseOf(xp), baseOf(f.LabeledEdit1)},
            {"rows", rowMark(f.ListBox1, 0).tint, rowMark(f.StringGrid1, 2).tint},
            {"frames", edgeOf(levelFrame), edgeOf(idFrame)},
        };
        for (const Pair& p : pairs) {
            QVERIFY2(p.notLoad != p.misbehave, p.what);
            // Red: red well above green and blue alike. Amber: red and green well above blue.
            QVERIFY2(p.notLoad.red() - p.notLoad.green() > 30 && qAbs(p.notLoad.green() - p.notLoad.blue()) < 10,
                     p.what);
            QVERIFY2(p.misbehave.green() - p.misbehave.blue() > 30 && p.misbehave.red() >= p.misbehave.green(), p.what);
        }
    }

    // Marks are looks only: no control moves or changes size, not even the fields' own parts.
    // Both quests have as many rows in each table, so any change would be the marks'.
    void markingKeepsEveryControlInPlace()
    {
        TForm1& f = showForm();
        open(f, cleanQuest());
        QTRY_COMPARE(f.LabeledEdit1->toolTip(), QStringLiteral("Quest name without blank or any special character"));
        QList<QPointer<QWidget>> controls;
        QList<QRect> places;
        for (QWidget* w : f.findChildren<QWidget*>()) {
            // The icon a mark shows inside a field is the mark itself, not a control.
            if (qobject_cast<QToolButton*>(w) && qobject_cast<QLineEdit*>(w->parentWidget()))
                continue;
            controls << w;
            places << w->geometry();
        }
        const QSize size = f.size();

        open(f, spoiltEverywhere(), QStringLiteral("spoilt.json"));
        QTRY_VERIFY(iconOf(f.LabeledEdit1)->isVisible());
        for (const QuestField& field : kQuestFields) {
            if (field.text)
                QVERIFY2(f.findChild<QWidget*>(field.control)->toolTip().startsWith(QStringLiteral("will ")),
                         field.control);
        }
        for (QAbstractItemView* view :
             {static_cast<QAbstractItemView*>(f.StringGrid1), static_cast<QAbstractItemView*>(f.StringGrid2),
              static_cast<QAbstractItemView*>(f.StringGrid3), static_cast<QAbstractItemView*>(f.ListBox1)}) {
            bool anyRow = false;
            for (int r = 0; r < view->model()->rowCount(); ++r)
                anyRow = anyRow || rowMark(view, r).tint.isValid();
            QVERIFY2(anyRow, qPrintable(view->objectName()));
        }

        QCOMPARE(f.size(), size);
        for (int i = 0; i < controls.size(); ++i) {
            QVERIFY(controls[i]);
            QVERIFY2(controls[i]->geometry() == places[i], qPrintable(controls[i]->objectName()));
        }
    }

    // The quest read from the window, a saved draft and the undo history never hold a mark.
    void marksStayOutOfTheQuestAndItsHistory()
    {
        TForm1& f = showForm();
        const TQuestDefinition quest = spoiltEverywhere();
        open(f, quest);
        QTRY_VERIFY(rowMark(f.StringGrid1, 2).tint.isValid());
        QTRY_VERIFY(f.LabeledEdit1->toolTip().startsWith(QStringLiteral("will misbehave:")));
        QCOMPARE(f.questDefinition(), quest);
        QCOMPARE(f.undoHistory().stack().count(), 1);
        QCOMPARE(f.undoHistory().stack().undoText(), QStringLiteral("Open draft quest.json"));
        const QString saved = m_sandbox->filePath(QStringLiteral("saved.json"));
        QVERIFY(f.saveDraft(saved));
        QCOMPARE(loadDraftFile(saved, f.decimalSeparator()), quest);

        // Undone and redone, the marks follow; still one step, and nothing to redo after it.
        f.undoHistory().undo();
        QTRY_COMPARE(rowMark(f.StringGrid1, 1), RowMark());
        f.undoHistory().redo();
        QTRY_VERIFY(rowMark(f.StringGrid1, 2).tint.isValid());
        QCOMPARE(f.questDefinition(), quest);
        QCOMPARE(f.undoHistory().stack().count(), 1);
        QCOMPARE(f.undoHistory().stack().index(), 1);
    }
};

QTEST_MAIN(TestQuestMarks)
#include "tst_questmarks.moc"
