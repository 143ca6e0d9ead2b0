/*
 * Works the main window as a user would, by typing, clicking and activating, and checks the grids,
 * the boxes told and the files written. Each test starts in a fresh sandbox and gets its window
 * from showForm(), which makes a main window alone, or from a WindowsFixture, whose setup and
 * about windows are connected to it. Most compile tests start from toadHuntToCompile(), which
 * enters a worked example, and compareWithFixture() holds the package written against the expected
 * files. Boxes gather in the sandbox's sink, whose answer member decides the questions, so tests
 * clear the list before the click they judge.
 */
#include "guihelpers.h"
#include "plantedfiles.h"
#include "quest/draft.h"
#include "quest/package/compile.h"
#include "quest/questfields.h"
#include "questtables.h"
#include "recordingsink.h"
#include "settings/settings.h"
#include "testfiles.h"
#include "ui/grideditor.h"
#include "ui/questabout.h"
#include "ui/questconfig.h"
#include "ui/questgen.h"
#include "ui/questpreview.h"
#include "ui/spinedit.h"
#include "ui/stringgrid.h"
#include "windowsandbox.h"
#include "windowsfixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Row values named by a letter: "A" gives A0, A1, ... one per column.
QStringList rowOf(const TStringGrid* grid, QChar letter)
{
    // Each cell holds its own column number, so a value that lands in the wrong column fails the
    // comparison.
    QStringList v;
    for (int c = 0; c < grid->columnCount(); ++c)
        v << QString(letter) + QString::number(c);
    return v;
}

// Row 0 holds the headings, the data rows follow from row 1, and the last row is the blank entry
// row.
QStringList cellsOf(const TStringGrid* grid, int row)
{
    QStringList v;
    for (int c = 0; c < grid->columnCount(); ++c)
        v << grid->cell(c, row);
    return v;
}

// The files of a package that compareWithFixture() reads; a new file with a fixture of its own has
// to be added here to be compared.
const QStringList FixtureFiles = {QStringLiteral("__init__.py"), QStringLiteral("Started.htm"),
                                  QStringLiteral("Completed.htm"), QStringLiteral("Start.htm")};

} // namespace

class TestQuestGen : public QObject {
    Q_OBJECT

private:
    // Declared first and so destroyed last, after the windows that use it.
    std::unique_ptr<WindowSandbox<>> m_sandbox;
    // Filled by showForm(), as m_windows is by showWindows(); a test uses one or the other, and
    // the one not used stays null.
    std::unique_ptr<TForm1> m_form;
    std::unique_ptr<WindowsFixture> m_windows;

    // A shown main window whose first activation found no settings file.
    TForm1& showForm()
    {
        // Showing alone is not enough: the first activation fills in the grid headings, which
        // tests read afterwards.
        m_form = std::make_unique<TForm1>();
        m_form->show();
        m_form->activateWindow();
        // The first activation may hand the focus on to the setup window at once.
        if (!QTest::qWaitFor([] { return QApplication::activeWindow() != nullptr; }))
            qWarning("no window became active");
        // Without an active window the test goes on, and the checks that depend on focus or
        // headings report the failure.
        return *m_form;
    }

    // The program's windows, connected, with the main window shown.
    TForm1& showWindows()
    {
        m_windows = std::make_unique<WindowsFixture>();
        return m_windows->showMain();
    }

    // A settings file whose connection attempt fails at once and is reported.
    void writeFailingSettings(const QByteArray& dbname)
    {
        // The database name is the mark by which a test tells which version of the file the window
        // has read. A QVERIFY that fails in a helper leaves only the helper; the test is marked as
        // failed but runs on.
        QVERIFY(writeFile(m_sandbox->settingsFile(), "hostname=127.0.0.1\r\ndbname=" + dbname +
                                                         "\r\nadmin=orvane_no_such_user\r\npass=x\r\npath=\r\n"));
    }

    // Counts a box only if both caption and text fit, so settings errors and other boxes stay out.
    // The condition adds 0 or 1.
    int connectionFailures() const
    {
        int n = 0;
        for (const auto& s : m_sandbox->sink.shown)
            n += s.caption == QLatin1String("DB connection test") && s.text.startsWith("Connection Failure : ");
        return n;
    }

    // Enters the worked example by way of the edits and the "Add" buttons. Drops and exchanges
    // come before rewards, because a reward's quest item is picked from the choices those two have
    // brought in. Each add resets its inputs, so every round types all of them again.
    void enterToadHunt(TForm1& f)
    {
        type(f.LabeledEdit2, QStringLiteral("650"));
        type(f.LabeledEdit1, QStringLiteral("ToadHunt"));
        type(f.SpinEdit1->lineEdit(), QStringLiteral("12"));
        // A click toggles the box, so this needs a window in its starting state; a second call on
        // the same window would undo both.
        QTest::mouseClick(f.CheckBox1, Qt::LeftButton);
        QTest::mouseClick(f.CheckBox2, Qt::LeftButton);
        type(f.SpinEdit4->lineEdit(), QStringLiteral("5000"));
        type(f.SpinEdit5->lineEdit(), QStringLiteral("300"));
        // The rates are written with a decimal comma, so a test that compiles this quest sets the
        // window's separator to a comma. Row 2 is the second rate for Toad_Skin, which
        // previewFollowsTheQuest() expects as a finding.
        const QStringList drops[] = {{"Marsh_Toad ( 70001 )", "Toad_Skin ( 9001 )", "35,5"},
                                     {"Giant_Toad ( 70002 )", "Toad_Skin ( 9001 )", "50"},
                                     {"Giant_Toad ( 70002 )", "Toad_Eye ( 9004 )", "12,25"}};
        for (const QStringList& d : drops) {
            type(f.Edit2, d[0]);
            type(f.Edit3, d[1]);
            type(f.Edit1, d[2]);
            f.Button4->click();
        }
        // The two exchanges form a chain: Elder_Mira gives the token for nothing, and Hermit_Olek
        // takes it for the map.
        const QStringList exchanges[] = {
            {"Elder_Mira ( 30501 )", "", "1", "Mira_Token ( 9002 )", "1"},
            {"Hermit_Olek ( 30502 )", "Mira_Token ( 9002 )", "1", "Old_Map ( 9003 )", "1"}};
        for (const QStringList& e : exchanges) {
            type(f.Edit6, e[0]);
            type(f.Edit7, e[1]);
            type(f.SpinEdit6->lineEdit(), e[2]);
            type(f.Edit8, e[3]);
            type(f.SpinEdit7->lineEdit(), e[4]);
            f.Button18->click();
        }
        const QStringList rewards[] = {{"Toad_Skin ( 9001 )", "10", "Swamp_Boots ( 9100 )", "1"},
                                       {"Toad_Eye ( 9004 )", "3", "Silver_Coin ( 9101 )", "500"}};
        for (const QStringList& r : rewards) {
            // findText() returns the first match. Toad_Skin stands twice among the choices, at 0
            // and 1, so index 0 is chosen; an item no drop or exchange had added would give -1 and
            // an empty quest item.
            f.ComboBox4->setCurrentIndex(f.ComboBox4->findText(r[0]));
            type(f.SpinEdit3->lineEdit(), r[1]);
            type(f.Edit4, r[2]);
            type(f.SpinEdit2->lineEdit(), r[3]);
            f.Button7->click();
        }
        type(f.Edit5, QStringLiteral("Elder_Mira ( 30501 )"));
        f.Button15->click();
    }

    // The worked example entered in a shown window whose quest folder is "quests" in the test's folder.
    TForm1& toadHuntToCompile()
    {
        TForm1& f = showForm();
        if (!QDir(m_sandbox->path()).mkdir(QStringLiteral("quests")))
            qWarning("no quest folder");
        // Left without a slash at the end on purpose of the compile, which adds it;
        // compileFromTheWindow() checks that.
        f.settings().path = m_sandbox->filePath(QStringLiteral("quests"));
        // Set before the rates are typed, as those contain commas.
        f.setDecimalSeparator(u',');
        enterToadHunt(f);
        return f;
    }

    // The folder must end in a slash, because the file name is appended to it as it is. The
    // contents are compared as bytes, so line ends count too.
    void compareWithFixture(const QString& folder)
    {
        for (const QString& file : FixtureFiles)
            QCOMPARE(readFile(folder + file), readFile(QStringLiteral(ORVANE_FIXTURES "/toadhunt/expected/") + file));
    }

private slots:
    void init()
    {
        m_sandbox = std::make_unique<WindowSandbox<>>();
        QVERIFY(m_sandbox->isValid());
    }

    void cleanup()
    {
        // The windows go first, while the sandbox they report to still stands. Resetting the
        // pointer a test did not use does nothing.
        m_form.reset();
        m_windows.reset();
        m_sandbox.reset();
    }

    // Findings and undo steps name each of the quest's fields by the label the window shows for
    // it: the check box's own text, or the label standing just above the control.
    void fieldLabelsAreTheWindows()
    {
        TForm1& f = showForm();
        // kQuestFields gives each field's control by object name and the label that findings use
        // for it, so a control renamed in the window alone is caught here.
        for (const QuestField& field : kQuestFields) {
            const QWidget* control = f.findChild<QWidget*>(QLatin1String(field.control));
            QVERIFY2(control, field.control);
            QStringList shown;
            if (const auto* box = qobject_cast<const QCheckBox*>(control)) {
                shown << box->text();
            } else {
                // A label belongs to the control if it has the same parent and left edge and
                // starts at most 20 pixels higher. With the control at y 60, a label at 44 counts
                // and one at 30 does not.
                for (const QLabel* label : f.findChildren<QLabel*>()) {
                    if (label->parentWidget() == control->parentWidget() && label->x() == control->x() &&
                        label->y() < control->y() && control->y() - label->y() <= 20)
                        shown << label->text();
                }
            }
            // Comparing the whole list demands exactly one label: none found, or two that fit,
            // fails as well as a wrong text.
            QCOMPARE(shown, QStringList{QLatin1String(field.label)});
        }
    }

    void freshWindow()
    {
        TForm1& f = showForm();
        QCOMPARE(f.questDefinition(), TQuestDefinition());
        // The placeholder is where the modified mark shows; a fresh quest has none.
        QCOMPARE(f.windowTitle(), QStringLiteral("Orvane - Powered by Tessaly[*]"));
        QVERIFY(!f.isWindowModified());
        QVERIFY(f.Button3->hasFocus());
        QCOMPARE(f.Edit1->text(), QStringLiteral("1"));
        QCOMPARE(f.SpinEdit3->text(), QStringLiteral("1"));
        QCOMPARE(f.SpinEdit6->text(), QStringLiteral("0"));
        QCOMPARE(f.GroupBox3->title(), QStringLiteral(" Quest NPC Starter "));
        // An empty table has two rows, the headings and the entry row, and the entry row is the
        // one selected.
        for (TStringGrid* grid : {f.StringGrid1, f.StringGrid2, f.StringGrid3}) {
            QCOMPARE(grid->rowCount(), 2);
            QCOMPARE(grid->selectedRow(), 1);
        }
        // Headings come from the activation, left to right.
        QCOMPARE(cellsOf(f.StringGrid3, 0),
                 QStringList({"NPC ID", "Item Needed", "Quantity", "Item Reward", "Quantity"}));
        QCOMPARE(f.StringGrid1->columnWidth(0), 198);
        QCOMPARE(f.ComboBox4->count(), 0);
    }

    // Each case is a small script of operations with the state expected after it. gridEditing()
    // carries it out on the grid named in the first column.
    void gridEditing_data()
    {
        QTest::addColumn<QString>("grid");
        QTest::addColumn<QString>("ops");    // addX, fillX, modify, remove, clickN
        QTest::addColumn<QString>("rows");   // letters of the data rows, in order
        QTest::addColumn<QString>("entry");  // letter in the entry row, empty when blank
        QTest::addColumn<QString>("inputs"); // letter the inputs hold, "-" when empty, "" not checked

        // The eleven cases are made once for each of the three grids, 33 rows in all, so the
        // tables cannot come to behave differently unnoticed.
        for (const char* grid : {"drop", "reward", "exchange"}) {
            // Starts a row named like "drop: modify a row" and fills its first column. It returns
            // the row by reference so that the caller streams in the other four.
            const auto row = [grid](const char* name) -> QTestData& {
                return QTest::addRow("%s: %s", grid, name) << QString::fromLatin1(grid);
            };
            row("remove on an empty grid") << "remove"
                                           << ""
                                           << ""
                                           << "";
            // Removing a row does not touch the inputs: they still hold the A that the click
            // copied.
            row("remove the only row") << "addA click1 remove"
                                       << ""
                                       << ""
                                       << "A";
            row("remove the first of two") << "addA addB click1 remove"
                                           << "B"
                                           << ""
                                           << "";
            row("remove the last of two") << "addA addB click2 remove"
                                          << "A"
                                          << ""
                                          << "";
            // With one data row, row 2 is the entry row. It cannot be removed, and the click on it
            // has emptied the inputs.
            row("remove with the entry row selected") << "addA click2 remove"
                                                      << "A"
                                                      << ""
                                                      << "-";
            row("two equal adds give two rows") << "addA addA"
                                                << "AA"
                                                << ""
                                                << "";
            row("modify a row") << "addA addB click1 fillC modify"
                                << "CB"
                                << ""
                                << "";
            // Modify on the entry row writes C there but makes no data row of it, so it stays out
            // of the compiled quest.
            row("modify the entry row") << "addA click2 fillC modify"
                                        << "A"
                                        << "C"
                                        << "";
            // The add puts B where C stood and opens a new blank entry row below, which is why C
            // is gone and not moved down.
            row("add overwrites the entry row") << "addA click2 fillC modify addB"
                                                << "AB"
                                                << ""
                                                << "";
            row("click copies the row") << "addA addB click2"
                                        << "AB"
                                        << ""
                                        << "B";
            row("click on the entry row empties the inputs") << "addA fillB click2"
                                                             << "A"
                                                             << ""
                                                             << "-";
        }
    }

    void gridEditing()
    {
        QFETCH(QString, grid);
        QFETCH(QString, ops);
        QFETCH(QString, rows);
        QFETCH(QString, entry);
        QFETCH(QString, inputs);

        TForm1& f = showForm();
        const Table table = tableOf(f, grid);
        TStringGrid* const tableGrid = table.editor->grid();
        if (grid == QLatin1String("reward")) {
            // The reward's quest item comes from the choices that drops and exchanges bring in.
            for (QChar letter : QStringLiteral("ABC")) {
                // Three exchanges offer A0, B0 and C0, the values that rowOf() gives the reward's
                // first column; a value not offered could not be selected there.
                f.Edit6->setText(QStringLiteral("npc"));
                f.Edit8->setText(QString(letter) + u'0');
                f.Button18->click();
            }
        }
        for (const QString& op : ops.split(u' ', Qt::SkipEmptyParts)) {
            if (op.startsWith(QLatin1String("add"))) {
                // The last character of the operation is the row's letter: "addB" enters B0, B1
                // and so on, then presses the button.
                table.editor->setInputs(rowOf(tableGrid, op.back()));
                table.add->click();
            } else if (op.startsWith(QLatin1String("fill"))) {
                table.editor->setInputs(rowOf(tableGrid, op.back()));
            } else if (op == QLatin1String("modify")) {
                table.modify->click();
            } else if (op == QLatin1String("remove")) {
                table.remove->click();
            } else if (op.startsWith(QLatin1String("click"))) {
                // What follows the five letters of "click" is the row, headings counted as row 0,
                // so "click1" is the first data row.
                clickRow(tableGrid, op.mid(5).toInt());
                QCOMPARE(tableGrid->selectedRow(), op.mid(5).toInt());
            }
        }
        // The headings and the entry row come on top of the data rows: "AB" expects 4 rows.
        QCOMPARE(tableGrid->rowCount(), rows.size() + 2);
        for (int r = 0; r < rows.size(); ++r)
            QCOMPARE(cellsOf(tableGrid, r + 1), rowOf(tableGrid, rows[r]));
        const QStringList blank(tableGrid->columnCount(), QString());
        QCOMPARE(cellsOf(tableGrid, rows.size() + 1), entry.isEmpty() ? blank : rowOf(tableGrid, entry[0]));
        if (inputs == QLatin1String("-"))
            QCOMPARE(table.editor->inputs(), blank);
        else if (!inputs.isEmpty())
            QCOMPARE(table.editor->inputs(), rowOf(tableGrid, inputs[0]));
        // The compiled tables are the data rows only.
        const TQuestDefinition quest = f.questDefinition();
        // Picks the compiled table that belongs to the grid under test, the exchanges being what
        // is left after the other two names.
        const qsizetype compiled = grid == QLatin1String("drop")     ? quest.Drops.size()
                                   : grid == QLatin1String("reward") ? quest.Rewards.size()
                                                                     : quest.Exchanges.size();
        QCOMPARE(compiled, rows.size());
    }

    // The entry points that commands on a table build on: a row as its cells, in and out.
    void editorRows()
    {
        TForm1& f = showForm();
        GridEditor& editor = *f.exchangeEditor();
        const TStringGrid* grid = editor.grid();
        QSignalSpy changed(&editor, &GridEditor::changed);
        // The rows grow from A to B, A and then B, A, C. Index 1 is the first data row, and index
        // 3 is the entry row at the time of the last call.
        editor.insertRow(1, rowOf(grid, u'A')); // into the empty table
        editor.insertRow(1, rowOf(grid, u'B')); // before A
        editor.insertRow(3, rowOf(grid, u'C')); // at the entry row: appended
        QCOMPARE(editor.dataRowCount(), 3);
        QCOMPARE(editor.cells(1), rowOf(grid, u'B'));
        QCOMPARE(editor.cells(2), rowOf(grid, u'A'));
        QCOMPARE(editor.cells(3), rowOf(grid, u'C'));
        QCOMPARE(editor.cells(4), QStringList(grid->columnCount(), QString()));
        // From B, A, C this makes B, D, C, and the removal leaves D, C; hence D in row 1 and C0 as
        // the second compiled exchange below.
        editor.setRow(2, rowOf(grid, u'D'));
        editor.removeRow(1);
        QCOMPARE(editor.dataRowCount(), 2);
        QCOMPARE(editor.cells(1), rowOf(grid, u'D'));
        QCOMPARE(f.questDefinition().Exchanges.size(), 2);
        QCOMPARE(f.questDefinition().Exchanges[1].Npc, QStringLiteral("C0"));
        // Three inserts, one change and one removal, each signalled once.
        QCOMPARE(changed.count(), 5);
    }

    void headingRowIsNeverSelected()
    {
        TForm1& f = showForm();
        // Adds one drop, so that there is a data row 1 and the entry row 2 to move between.
        f.Edit2->setText(QStringLiteral("m"));
        f.Edit3->setText(QStringLiteral("i"));
        f.Button4->click();
        // A marker in the input: a click handler that ran would replace it with the row's monster.
        f.Edit2->setText(QStringLiteral("typed"));
        clickRow(f.StringGrid1, 0);
        QCOMPARE(f.StringGrid1->selectedRow(), 1);
        QCOMPARE(f.Edit2->text(), QStringLiteral("typed")); // no click handler ran
        f.StringGrid1->setFocus();
        // Row 1 is the top of what can be selected, so the key changes nothing.
        QTest::keyClick(f.StringGrid1, Qt::Key_Up);
        QCOMPARE(f.StringGrid1->selectedRow(), 1);
        QTest::keyClick(f.StringGrid1, Qt::Key_Down); // a keyboard move runs the click handler
        QCOMPARE(f.StringGrid1->selectedRow(), 2);
        // The entry row is blank, and moving onto it has copied that into the input.
        QCOMPARE(f.Edit2->text(), QString());
    }

    void refusedAdds_data()
    {
        // The "Add" button to press and the one edit left empty, the rest being filled.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("emptyEdit");
        QTest::newRow("drop without monster") << "Button4"
                                              << "Edit2";
        QTest::newRow("drop without quest item") << "Button4"
                                                 << "Edit3";
        QTest::newRow("reward without reward item") << "Button7"
                                                    << "Edit4";
        QTest::newRow("exchange without NPC") << "Button18"
                                              << "Edit6";
        QTest::newRow("exchange without item given") << "Button18"
                                                     << "Edit8";
    }

    void refusedAdds()
    {
        QFETCH(QString, button);
        QFETCH(QString, emptyEdit);
        TForm1& f = showForm();
        // Each edit holds its own name, so an edit that was cleared or swapped by a refused add
        // shows at once.
        for (QLineEdit* e : {f.Edit1, f.Edit2, f.Edit3, f.Edit4, f.Edit6, f.Edit7, f.Edit8})
            e->setText(e->objectName());
        f.findChild<QLineEdit*>(emptyEdit)->clear();
        // An add that goes through resets this field to "0", so the 7 still standing at the end
        // shows that the refusal came before the reset.
        f.SpinEdit3->setText(QStringLiteral("7"));
        f.findChild<QPushButton*>(button)->click();

        for (TStringGrid* grid : {f.StringGrid1, f.StringGrid2, f.StringGrid3})
            QCOMPARE(grid->rowCount(), 2);
        // A refused drop or exchange must not leave its item among the reward's choices either.
        QCOMPARE(f.ComboBox4->count(), 0);
        for (QLineEdit* e : {f.Edit1, f.Edit2, f.Edit3, f.Edit4, f.Edit6, f.Edit7, f.Edit8})
            QCOMPARE(e->text(), e == f.findChild<QLineEdit*>(emptyEdit) ? QString() : e->objectName());
        QCOMPARE(f.SpinEdit3->text(), QStringLiteral("7"));
    }

    void addsResetTheirInputsAndFeedTheChoices()
    {
        TForm1& f = showForm();
        // Reward before any choice exists: an empty quest item.
        f.Edit4->setText(QStringLiteral("Boots ( 1 )"));
        f.Button7->click();
        QCOMPARE(cellsOf(f.StringGrid2, 1), QStringList({"", "1", "Boots ( 1 )", "1"}));
        // The window starts this field at "1" but an add resets it to "0", which the second reward
        // further down then stores.
        QCOMPARE(f.SpinEdit3->text(), QStringLiteral("0"));
        QCOMPARE(f.SpinEdit2->text(), QStringLiteral("0"));
        QCOMPARE(f.ComboBox4->currentIndex(), -1);

        f.Edit2->setText(QStringLiteral("Toad ( 1 )"));
        f.Edit3->setText(QStringLiteral("Skin ( 2 )"));
        // The rate is not checked when the row is added; the text goes into the table as typed.
        f.Edit1->setText(QStringLiteral("abc"));
        f.Button4->click();
        QCOMPARE(cellsOf(f.StringGrid1, 1), QStringList({"Toad ( 1 )", "Skin ( 2 )", "abc"}));
        QCOMPARE(f.Edit1->text(), QStringLiteral("1"));
        QVERIFY(f.Edit2->text().isEmpty() && f.Edit3->text().isEmpty());
        QCOMPARE(f.ComboBox4->currentIndex(), -1); // appended, not chosen

        f.Edit6->setText(QStringLiteral("Mira ( 3 )"));
        f.SpinEdit6->setText(QStringLiteral("5"));
        f.Edit8->setText(QStringLiteral("Skin ( 2 )"));
        f.SpinEdit7->setText(QStringLiteral("2"));
        f.Button18->click();
        QCOMPARE(cellsOf(f.StringGrid3, 1), QStringList({"Mira ( 3 )", "", "5", "Skin ( 2 )", "2"}));
        // Exchanges reset their quantities to "1", unlike rewards, which go to "0".
        QCOMPARE(f.SpinEdit6->text(), QStringLiteral("1"));
        QCOMPARE(f.SpinEdit7->text(), QStringLiteral("1"));
        QVERIFY(f.Edit6->text().isEmpty() && f.Edit8->text().isEmpty());

        // Equal entries are kept; a drop's removal leaves its choice.
        clickRow(f.StringGrid1, 1);
        // Two choices remain: one from the drop now removed and one from the exchange with the
        // same item.
        f.Button6->click();
        QCOMPARE(f.ComboBox4->count(), 2);
        QCOMPARE(f.ComboBox4->itemText(1), QStringLiteral("Skin ( 2 )"));

        // The reset "0" is what a second add stores; the first choice is selected after it.
        f.Edit4->setText(QStringLiteral("Coin ( 9 )"));
        f.Button7->click();
        QCOMPARE(cellsOf(f.StringGrid2, 2), QStringList({"", "0", "Coin ( 9 )", "0"}));
        QCOMPARE(f.ComboBox4->currentIndex(), 0);
    }

    void rewardClickSelectsChoice_data()
    {
        QTest::addColumn<QString>("cell");
        // The index expected in the list of choices after the click, -1 for nothing selected.
        QTest::addColumn<int>("choice");
        QTest::newRow("exact") << "Eye ( 4 )" << 1;
        // Both "Skin ( 2 )" at 0 and "skin ( 2 )" at 2 match when case is ignored, and the first
        // one wins.
        QTest::newRow("letter case ignored, first of equals") << "SKIN ( 2 )" << 0;
        QTest::newRow("not among the choices") << "Map ( 5 )" << -1;
        QTest::newRow("empty") << "" << -1;
    }

    void rewardClickSelectsChoice()
    {
        QFETCH(QString, cell);
        QFETCH(int, choice);
        TForm1& f = showForm();
        // Builds the choices in this order, so Skin is 0, Eye is 1 and the lower-case skin is 2.
        for (const char* item : {"Skin ( 2 )", "Eye ( 4 )", "skin ( 2 )"}) {
            f.Edit2->setText(QStringLiteral("Toad ( 1 )"));
            f.Edit3->setText(QLatin1String(item));
            f.Button4->click();
        }
        f.Edit4->setText(QStringLiteral("Boots ( 1 )"));
        f.Button7->click();
        // Written straight into the table, since the inputs could not produce an item that is not
        // among the choices.
        f.StringGrid2->setCell(0, 1, cell);
        f.StringGrid2->setCell(1, 1, QStringLiteral("10"));
        // Starts from an index that none of the rows expects, so the result has to come from the
        // click.
        f.ComboBox4->setCurrentIndex(2);
        clickRow(f.StringGrid2, 1);
        QCOMPARE(f.ComboBox4->currentIndex(), choice);
        QCOMPARE(f.SpinEdit3->text(), QStringLiteral("10"));
        QCOMPARE(f.Edit4->text(), QStringLiteral("Boots ( 1 )"));
        // Modify writes what is selected: nothing selected gives an empty quest item.
        f.Button8->click();
        // Modify can change the spelling of the cell: "SKIN ( 2 )" selected choice 0 and is
        // written back as "Skin ( 2 )".
        QCOMPARE(f.StringGrid2->cell(0, 1), choice < 0 ? QString() : f.ComboBox4->itemText(choice));
    }

    void starterList_data()
    {
        QTest::addColumn<QString>("ops"); // addX, add-, modX, mod-, removeN?, selN, none
        // The list expected at the end, then the index of the selected entry or -1, then what is
        // left in the edit.
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("edit5");

        QTest::newRow("add an empty text adds nothing") << "add-" << QStringList() << -1 << "";
        QTest::newRow("equal entries are both added") << "addA addA" << QStringList({"A", "A"}) << -1 << "";
        QTest::newRow("click copies into the edit") << "addA addB sel1" << QStringList({"A", "B"}) << 1 << "B";
        // The entry is replaced in place and stays selected, while the edit is cleared as after an
        // add.
        QTest::newRow("modify the selected entry") << "addA addB sel0 modC" << QStringList({"C", "B"}) << 0 << "";
        QTest::newRow("modify with nothing selected appends") << "addA modC" << QStringList({"A", "C"}) << -1 << "";
        // Unlike "Add", which refuses an empty text, modify without a selection appends one.
        QTest::newRow("modify appends even an empty text") << "addA mod-" << QStringList({"A", ""}) << -1 << "";
        QTest::newRow("remove with nothing selected") << "addA remove" << QStringList({"A"}) << -1 << "";
        // The click copied B into the edit, and removing the entry neither clears that text nor
        // selects a neighbour.
        QTest::newRow("remove the selected entry")
            << "addA addB addC sel1 remove" << QStringList({"A", "C"}) << -1 << "B";
    }

    void starterList()
    {
        QFETCH(QString, ops);
        QFETCH(QStringList, entries);
        QFETCH(int, selected);
        QFETCH(QString, edit5);
        TForm1& f = showForm();
        for (const QString& op : ops.split(u' ')) {
            // The last character is the text to enter, with "-" for none. For "remove" and "sel"
            // operations the value is not used.
            const QString text = op.back() == u'-' ? QString() : QString(op.back());
            if (op.startsWith(QLatin1String("add"))) {
                f.Edit5->setText(text);
                f.Button15->click();
            } else if (op.startsWith(QLatin1String("mod"))) {
                f.Edit5->setText(text);
                f.Button16->click();
            } else if (op == QLatin1String("remove")) {
                f.Button17->click();
            } else if (op.startsWith(QLatin1String("sel"))) {
                QListWidgetItem* item = f.ListBox1->item(op.back().digitValue());
                // The entries are drawn on the list's viewport, and visualItemRect() is in its
                // coordinates, so the click has to go there and not to the list itself.
                QTest::mouseClick(f.ListBox1->viewport(), Qt::LeftButton, {},
                                  f.ListBox1->visualItemRect(item).center());
            }
        }
        QCOMPARE(f.questDefinition().StarterNpcs, entries);
        // Turned into an index, with -1 when nothing is selected, to compare with the table's
        // column.
        const QList<QListWidgetItem*> sel = f.ListBox1->selectedItems();
        QCOMPARE(sel.isEmpty() ? -1 : f.ListBox1->row(sel.front()), selected);
        QCOMPARE(f.Edit5->text(), edit5);
    }

    void firstActivationWithoutSettingsShowsSetup()
    {
        TForm1& f = showWindows();
        TForm2& form2 = m_windows->setup();
        // The setup window opens as a result of the activation, which may come a little later, so
        // the check is repeated until it holds.
        QTRY_VERIFY(form2.isVisible());
        // The activation itself has created the file, as nothing was saved in the setup window.
        QVERIFY(QFile::exists(m_sandbox->settingsFile()));
        QCOMPARE(form2.LabeledEdit5->text(), QStringLiteral("localhost")); // not filled from the window
        // With no settings to go by, no connection is tried, so the user gets no failure before
        // having entered anything.
        QCOMPARE(connectionFailures(), 0);
        QVERIFY(m_sandbox->sink.shown.isEmpty());
        QCOMPARE(f.StringGrid1->cell(2, 0), QStringLiteral("Drop Rate %"));
    }

    void activationOnReturnFromProgramWindowsOnly()
    {
        // Written before the window is shown, so that the first activation reads it, tries to
        // connect and fails once.
        writeFailingSettings("first");
        TForm1& f = showWindows();
        TForm3& about = m_windows->about();
        QCOMPARE(f.settings().dbname, QStringLiteral("first"));
        QCOMPARE(connectionFailures(), 1);
        QCOMPARE(f.StringGrid2->cell(3, 0), QStringLiteral("Quantity"));

        // A message box that closes gives the focus back without an activation.
        writeFailingSettings("second");
        {
            QMessageBox box(QMessageBox::NoIcon, QStringLiteral("c"), QStringLiteral("t"), QMessageBox::Ok, &f);
            box.show();
            QVERIFY(QTest::qWaitForWindowExposed(&box));
            box.activateWindow();
            // isActiveWindow() is shared between a dialog and its parent; ask who really has it.
            QTRY_COMPARE(QApplication::activeWindow(), &box);
        }
        // The box is closed at the end of its scope, so this is the return to the main window that
        // must not count.
        f.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        QCOMPARE(f.settings().dbname, QStringLiteral("first"));
        QCOMPARE(connectionFailures(), 1);

        // Leaving for another program and coming back is no activation either.
        f.programWindowActivated(nullptr);
        // A null window stands for the focus going to another program; the return after it must
        // leave the settings as they are.
        f.programWindowActivated(&f);
        QCOMPARE(f.settings().dbname, QStringLiteral("first"));

        // Coming back from the about window reads the file again and tries to connect again.
        f.Button11->click();
        QVERIFY(QTest::qWaitForWindowActive(&about));
        about.Button1->click();
        f.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        QCOMPARE(f.settings().dbname, QStringLiteral("second"));
        // One failure from the first activation and one from this return; the visits to the box
        // and to another program added none.
        QCOMPARE(connectionFailures(), 2);
        const auto& failure = m_sandbox->sink.shown.back();
        QVERIFY2(failure.text.endsWith(QLatin1String(", check parameters")), qPrintable(failure.text));
        // A connection that fails is told as information, not as an error.
        QCOMPARE(failure.kind, Messages::Kind::Info);
    }

    void activationStopsAtSettingsError()
    {
        // A settings "file" that is a folder cannot be read.
        QVERIFY(QDir(m_sandbox->path()).mkdir(QStringLiteral("config-folder")));
        // Points the program at the folder before the window is shown, as the first activation
        // reads the path at once.
        setSettingsFilePath(m_sandbox->filePath(QStringLiteral("config-folder")));
        TForm1& f = showWindows();
        TForm2& form2 = m_windows->setup();
        QCOMPARE(m_sandbox->sink.shown.size(), 1);
        QCOMPARE(m_sandbox->sink.shown[0].kind, Messages::Kind::Error);
        // Unlike a missing file, one that cannot be read does not open the setup window.
        QVERIFY(!form2.isVisible());
        QCOMPARE(f.StringGrid1->cell(0, 0), QString()); // headings skipped too
    }

    // A settings folder that others could have planted the file in is told once, not at every
    // return to the window; a file that cannot be read is told each time it is read.
    void settingsRefusalsOnReturn_data()
    {
        QTest::addColumn<bool>("planted");
        // The first activation and two returns read the settings three times, so a refusal told at
        // each reading gives 3 and one told once gives 1.
        QTest::addColumn<int>("told"); // after the first activation and two returns
        QTest::newRow("folder others can write in") << true << 1;
        QTest::newRow("settings file that is a folder") << false << 3;
    }
    void settingsRefusalsOnReturn()
    {
        QFETCH(bool, planted);
        QFETCH(int, told);
        const QString home = m_sandbox->filePath(QStringLiteral("xdg"));
        QVERIFY(QDir().mkpath(home + "/orvane"));
        const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home));
        // Puts the variable back even when a failing check leaves the test early; otherwise the
        // tests after it would look for settings in this sandbox.
        const auto restore = qScopeGuard([&] { qputenv("XDG_CONFIG_HOME", previous); });
        if (planted) {
            QVERIFY(writeFile(home + "/orvane/config.ini", "path=/planted\r\n"));
            // Gives read, write and execute to everyone, which is what makes the folder one that
            // others can write in.
            QVERIFY(QFile::setPermissions(home + "/orvane", QFile::Permissions(0x7777)));
            setSettingsFilePath(QString());
        } else {
            // Makes a folder where the settings file should be, which cannot be read as a file.
            QVERIFY(QDir().mkpath(home + "/orvane/config.ini"));
            setSettingsFilePath(home + "/orvane/config.ini");
        }
        TForm1& f = showWindows();
        TForm3& about = m_windows->about();
        // Each round is one return from the about window, the kind that makes the main window read
        // its settings again.
        for (int i = 0; i < 2; ++i) {
            f.Button11->click();
            QVERIFY(QTest::qWaitForWindowActive(&about));
            about.Button1->click();
            f.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&f));
        }
        QCOMPARE(m_sandbox->sink.shown.size(), told);
        for (const auto& shown : m_sandbox->sink.shown)
            QCOMPARE(shown.kind, Messages::Kind::Error);
        // Besides telling the refusal, the window must not have taken the path from the planted
        // file.
        QVERIFY(f.settings().path != QLatin1String("/planted"));
    }

    void setupCopiesHeldSettings()
    {
        TForm1& f = showWindows();
        TForm2& form2 = m_windows->setup();
        // The first activation without a settings file has shown the setup window, so it is hidden
        // to prove that the button opens it.
        form2.hide();
        f.setSettings(
            {QStringLiteral("h"), QStringLiteral("d"), QStringLiteral("a"), QStringLiteral("p"), QStringLiteral("q")});
        f.Button10->click();
        QVERIFY(form2.isVisible());
        // Read in the order of the edits' numbers, while the settings begin with the host. The
        // host belongs to LabeledEdit5, so "h" comes last in the list expected.
        const QStringList edits = {form2.LabeledEdit1->text(), form2.LabeledEdit2->text(), form2.LabeledEdit3->text(),
                                   form2.LabeledEdit4->text(), form2.LabeledEdit5->text()};
        QCOMPARE(edits, QStringList({"d", "a", "p", "q", "h"}));
    }

    void exitClosesTheWindow()
    {
        TForm1& f = showForm();
        bool closed = false;
        connect(&f, &TForm1::closed, this, [&closed] { closed = true; });
        // The signal is sent during the click, so the flag can be checked right after it.
        f.Button12->click();
        QVERIFY(closed);
        QVERIFY(!f.isVisible());
        QVERIFY(m_sandbox->sink.shown.isEmpty());
    }

    void compileFromTheWindow()
    {
        TForm1& f = toadHuntToCompile();
        f.Button3->click();
        // A single box: the example's two known findings do not raise a question before writing.
        QCOMPARE(m_sandbox->sink.shown.size(), 1);
        QCOMPARE(m_sandbox->sink.shown[0].text, QStringLiteral("Quest generation complete"));
        // The window has completed the path in its settings with the slash that
        // toadHuntToCompile() left out.
        QVERIFY(f.settings().path.endsWith(u'/'));
        compareWithFixture(m_sandbox->filePath(QStringLiteral("quests/ToadHunt/")));
    }

    // Code typed where the script takes a number is refused before anything is written.
    void compileRefusesCodeWhereNumbersBelong_data()
    {
        // "starter" and "monster" are entered through the window; any other name is the key to
        // change in a saved draft.
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("box");
        const QString code = QStringLiteral("1 if __import__('os').system('touch pwned') else 1");
        // Amounts may carry a sign and ids may not, so the box ends in one of two rules depending
        // on the field.
        const QString intRule =
            QStringLiteral(" (decimal digits, an optional sign, no leading zero, -2147483648 to 2147483647)");
        const QString idRule = QStringLiteral(" (decimal digits without a sign, no leading zero, 0 to 2147483647)");
        // The example already has one starter and three drops, so what is added here is starter 2
        // or drop row 4.
        QTest::newRow("starter") << "starter" << QStringLiteral("Evil ( %1 )").arg(code)
                                 << QStringLiteral("Starter NPC 2: '%1' is not a whole number").arg(code) + idRule;
        QTest::newRow("monster") << "monster" << QStringLiteral("Evil ( %1 )").arg(code)
                                 << QStringLiteral("Drop row 4: monster id '%1' is not a whole number").arg(code) +
                                        idRule;
        // Without an id in brackets there is no number to judge, so the box explains how to write
        // one.
        QTest::newRow("monster without its id")
            << "monster" << QStringLiteral("Giant Toad")
            << QStringLiteral("Drop row 4: monster 'Giant Toad' has no id: pick it with \"L\" or write it as 'Name "
                              "( id )'");
        QTest::newRow("level from a draft")
            << "minLevel" << code << QStringLiteral("Player Level: '%1' is not a whole number").arg(code) + intRule;
        QTest::newRow("XP from a draft") << "xp" << QStringLiteral("5000,__import__('os').getpid()")
                                         << QStringLiteral(
                                                "XP amount: '5000,__import__('os').getpid()' is not a whole number") +
                                                intRule;
    }
    void compileRefusesCodeWhereNumbersBelong()
    {
        QFETCH(QString, control);
        QFETCH(QString, text);
        QFETCH(QString, box);
        TForm1& f = toadHuntToCompile();
        if (control == QLatin1String("starter")) {
            type(f.Edit5, text);
            f.Button15->click();
        } else if (control == QLatin1String("monster")) {
            type(f.Edit2, text);
            type(f.Edit3, QStringLiteral("Toad_Eye ( 9004 )"));
            type(f.Edit1, QStringLiteral("12,25"));
            f.Button4->click();
        } else {
            // The number fields take digits only when typed into; a shared draft brings anything.
            const QString draft = m_sandbox->filePath(QStringLiteral("shared.json"));
            // Saves the quest, replaces one value in the JSON and loads it back. The load itself
            // must succeed: the refusal is the compile's task.
            QVERIFY(f.saveDraft(draft));
            QJsonObject json = QJsonDocument::fromJson(readFile(draft)).object();
            json.insert(control, text);
            QVERIFY(writeFile(draft, QJsonDocument(json).toJson()));
            QVERIFY(f.loadDraft(draft));
        }
        // Drops whatever was told while the quest was entered, so that only the compile's box is
        // counted.
        m_sandbox->sink.shown.clear();
        f.Button3->click();
        QCOMPARE(m_sandbox->sink.shown.size(), 1);
        QCOMPARE(m_sandbox->sink.shown[0].kind, Messages::Kind::Info);
        QCOMPARE(m_sandbox->sink.shown[0].caption, QStringLiteral("Quest compilation error"));
        QCOMPARE(m_sandbox->sink.shown[0].text, box);
        // The refusal comes before the quest's own folder is made, so the quest folder stays
        // empty.
        QVERIFY(QDir(m_sandbox->filePath(QStringLiteral("quests"))).isEmpty());
    }

    // A quest the server will not load is written only when the user says so; a quest that
    // only misbehaves is written without a question (compileFromTheWindow).
    void compileAsksBeforeWritingWhatWillNotLoad_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("no") << false;
        QTest::newRow("yes") << true;
    }
    void compileAsksBeforeWritingWhatWillNotLoad()
    {
        QFETCH(bool, answer);
        TForm1& f = toadHuntToCompile();
        // The script names its variables after the monsters, so a monster called Quest becomes
        // QUEST, a name the script already uses.
        type(f.Edit2, QStringLiteral("Quest ( 70003 )"));
        type(f.Edit3, QStringLiteral("Toad_Eye ( 9004 )"));
        type(f.Edit1, QStringLiteral("12,25"));
        f.Button4->click();
        m_sandbox->sink.shown.clear();
        // Has to be set before the compile, which asks its question during the click.
        m_sandbox->sink.answer = answer;
        f.Button3->click();
        // "No" ends with the question alone; "yes" adds the box that reports the finished quest.
        QCOMPARE(m_sandbox->sink.shown.size(), answer ? 2 : 1);
        QCOMPARE(m_sandbox->sink.shown[0].kind, Messages::Kind::Question);
        QCOMPARE(m_sandbox->sink.shown[0].caption, QStringLiteral("Quest compilation"));
        QCOMPARE(m_sandbox->sink.shown[0].text,
                 QStringLiteral("The game server will not load this quest:\n"
                                "Drop row 4: variable name QUEST collides with the script's own QUEST\n\n"
                                "Write it anyway?"));
        const QString script = m_sandbox->filePath(QStringLiteral("quests/ToadHunt/__init__.py"));
        QCOMPARE(QFileInfo::exists(script), answer);
        if (answer)
            QCOMPARE(m_sandbox->sink.shown[1].text, QStringLiteral("Quest generation complete"));
    }

    // Another quest's package in the quest folder, written before the window's quest.
    void compileOtherQuest(const QString& name, const QString& id)
    {
        // Takes the example's draft under another name and ID and compiles it without the window.
        // QTest runs only slots without parameters as tests, so this one serves as a helper.
        TQuestDefinition other = loadDraftFile(QStringLiteral(ORVANE_FIXTURES "/toadhunt/draft.json"), u',');
        other.Name = name;
        other.Id = id;
        QString path = m_sandbox->filePath(QStringLiteral("quests"));
        RecordingSink quiet;
        QVERIFY(CompileQuest(other, path, u','));
    }

    // The quest's folder holds another quest: the compile asks before it replaces it.
    void compileAsksBeforeReplacingAnotherQuest_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("no") << false;
        QTest::newRow("yes") << true;
    }
    void compileAsksBeforeReplacingAnotherQuest()
    {
        QFETCH(bool, answer);
        TForm1& f = toadHuntToCompile();
        // The same name leads to the same folder, but ID 651 against the window's 650 makes it
        // another quest.
        compileOtherQuest(QStringLiteral("ToadHunt"), QStringLiteral("651"));
        const QString folder = m_sandbox->filePath(QStringLiteral("quests/ToadHunt"));
        // Kept to show that after a "no" the other quest's script is unchanged to the byte.
        const QByteArray older = readFile(folder + QStringLiteral("/__init__.py"));
        m_sandbox->sink.shown.clear();
        m_sandbox->sink.answer = answer;
        f.Button3->click();
        QCOMPARE(m_sandbox->sink.shown.size(), answer ? 2 : 1);
        QCOMPARE(m_sandbox->sink.shown[0].kind, Messages::Kind::Question);
        QCOMPARE(m_sandbox->sink.shown[0].caption, QStringLiteral("Quest compilation"));
        QCOMPARE(m_sandbox->sink.shown[0].text,
                 QStringLiteral("The folder %1 holds quest 651 \"ToadHunt\". Replace it with "
                                "quest 650 \"ToadHunt\"?")
                     .arg(folder));
        if (answer)
            compareWithFixture(folder + QLatin1Char('/'));
        else
            QCOMPARE(readFile(folder + QStringLiteral("/__init__.py")), older);
        // Its own package is replaced without a question.
        if (answer) {
            m_sandbox->sink.shown.clear();
            // The folder now holds quest 650 itself, so the same click as before goes through
            // without asking.
            f.Button3->click();
            QCOMPARE(m_sandbox->sink.texts(), QStringList{QStringLiteral("Quest generation complete")});
        }
    }

    // Another compile holds the quest's folder: a dialog says so while the compile waits, and its
    // Cancel ends the wait with nothing written.
    void compileWaitingForTheFolderCanBeCancelled()
    {
        TForm1& f = toadHuntToCompile();
        const QString folder = m_sandbox->filePath(QStringLiteral("quests/ToadHunt"));
        // The folder must exist before it can be opened and locked, and it stays empty until a
        // compile writes into it.
        QVERIFY(QDir().mkpath(folder));
        const int held = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(held >= 0);
        // A lock taken with flock() belongs to this opening of the folder, so it holds off the
        // compile although both run in the same process.
        QCOMPARE(::flock(held, LOCK_EX), 0);
        m_sandbox->sink.shown.clear();
        QString label;
        // Set up before the click, because the click does not return until the wait is over. The
        // timer fires from the event loop that keeps the dialog alive during it.
        QTimer::singleShot(300, &f, [&] {
            if (auto* dialog = f.findChild<QProgressDialog*>(QStringLiteral("lockWaitDialog"))) {
                label = dialog->labelText();
                dialog->cancel();
            }
        });
        // Returns only after the timer has cancelled the dialog; the lock is still held at that
        // moment, so the compile cannot have ended by getting it.
        f.Button3->click();
        ::close(held);
        QCOMPARE(label, QStringLiteral("Waiting for another compile of %1\u2026").arg(folder));
        QCOMPARE(m_sandbox->sink.shown.size(), 1);
        QCOMPARE(m_sandbox->sink.shown[0].kind, Messages::Kind::Error);
        QCOMPARE(m_sandbox->sink.shown[0].text,
                 QStringLiteral("Waiting for another compile of %1 was cancelled: nothing was written.").arg(folder));
        // The folder made above is still there and empty, so the cancelled compile wrote nothing
        // into it.
        QVERIFY(QDir(folder).isEmpty());
        QVERIFY(!f.findChild<QProgressDialog*>(QStringLiteral("lockWaitDialog")));
    }

    // Another package of the quest folder has the quest's ID: the server would load only one of
    // them, so the compile asks first.
    void compileAsksBeforeSharingAnId()
    {
        TForm1& f = toadHuntToCompile();
        // A different name gives a different folder, so nothing would be replaced; only the ID 650
        // is shared.
        compileOtherQuest(QStringLiteral("BatHunt"), QStringLiteral("650"));
        m_sandbox->sink.shown.clear();
        m_sandbox->sink.answer = false;
        f.Button3->click();
        QCOMPARE(m_sandbox->sink.shown.size(), 1);
        QCOMPARE(m_sandbox->sink.shown[0].kind, Messages::Kind::Question);
        QCOMPARE(m_sandbox->sink.shown[0].text,
                 QStringLiteral("Another quest in the quest folder has this quest's ID:\n"
                                "Quest ID 650 is also used by the quest in BatHunt; the game server loads only one of "
                                "them\n\nWrite it anyway?"));
        // After a "no" not even the folder for the quest has been made.
        QVERIFY(!QFileInfo::exists(m_sandbox->filePath(QStringLiteral("quests/ToadHunt"))));
    }

    // The quest's own folder is the one its current name gives: renamed while the preview is
    // open, the folder it had is another quest's, and the one it takes is its own.
    void previewClashFollowsTheName_data()
    {
        // The name typed while the preview is open, then the folders that must be reported as
        // clashing after it.
        QTest::addColumn<QString>("renamed");
        QTest::addColumn<QStringList>("clashes");
        QTest::newRow("to a name of no package") << "FrogHunt" << QStringList{"BatHunt", "ToadHunt"};
        QTest::newRow("to the other package's name") << "BatHunt" << QStringList{"ToadHunt"};
    }
    void previewClashFollowsTheName()
    {
        QFETCH(QString, renamed);
        QFETCH(QStringList, clashes);
        TForm1& f = toadHuntToCompile();
        // Both packages carry the window's own ID 650, so it depends on the quest's name alone
        // which of them counts as its own.
        compileOtherQuest(QStringLiteral("BatHunt"), QStringLiteral("650"));
        compileOtherQuest(QStringLiteral("ToadHunt"), QStringLiteral("650"));
        // Collects the folder names from the findings about a shared ID, in the order of the list.
        // The pattern is anchored at both ends, so the example's other findings are passed over.
        const auto clashesShown = [&f] {
            auto* list = f.previewForm()->findChild<QListWidget*>(QStringLiteral("FindingsList"));
            QStringList folders;
            for (int i = 0; i < list->count(); ++i) {
                static const QRegularExpression clash(
                    QStringLiteral("^will misbehave: Quest ID 650 is also used by the quest in (\\w+); the game "
                                   "server loads only one of them$"));
                if (const QRegularExpressionMatch m = clash.match(list->item(i)->text()); m.hasMatch())
                    folders << m.captured(1);
            }
            return folders;
        };
        f.findChild<QAction*>(QStringLiteral("previewAction"))->trigger();
        // The quest is still called ToadHunt, so the package of that name is its own and only
        // BatHunt clashes.
        QCOMPARE(clashesShown(), QStringList{"BatHunt"});
        type(f.LabeledEdit1, renamed);
        // The preview is brought up to date some time after the typing, so the list is read again
        // until it fits.
        QTRY_COMPARE(clashesShown(), clashes);
    }

    // The preview follows the window's quest and takes the user to what a finding names.
    void previewFollowsTheQuest()
    {
        TForm1& f = showForm();
        // Set before the preview opens, because the rates typed with commas have to be read for
        // the script.
        f.setDecimalSeparator(QLatin1Char(','));
        enterToadHunt(f);
        f.findChild<QAction*>(QStringLiteral("previewAction"))->trigger();
        TPreviewForm* preview = f.previewForm();
        QVERIFY(preview && preview->isVisible());
        auto* script = preview->findChild<QPlainTextEdit*>(QStringLiteral("ScriptText"));
        auto* findings = preview->findChild<QListWidget*>(QStringLiteral("FindingsList"));
        const QByteArray expected = readFile(QStringLiteral(ORVANE_FIXTURES "/toadhunt/expected/__init__.py"));
        // The text widget holds plain line feeds, so the carriage returns are taken out of the
        // expected file. That happens on a copy, as replace() changes its object.
        QCOMPARE(script->toPlainText().toUtf8(), QByteArray(expected).replace("\r", ""));

        // The second rate for Toad_Skin and the exchange that asks for nothing are findings; a
        // click selects the row and cell one names.
        QCOMPARE(findings->count(), 2);
        // The rate of 50 comes from Giant_Toad, the second drop entered, for an item that
        // Marsh_Toad already gives at 35,5.
        QVERIFY(findings->item(0)->text().contains(QStringLiteral("Drop row 2: drop rate 50 never takes effect")));
        QVERIFY(findings->item(1)->text().contains(QStringLiteral("Elder_Mira")));
        QTest::mouseClick(findings->viewport(), Qt::LeftButton, {},
                          findings->visualItemRect(findings->item(1)).center());
        // Elder_Mira's exchange was entered first, so the click on its finding has to lead to data
        // row 1 of the exchanges.
        QCOMPARE(f.StringGrid3->currentRow(), 1);

        // Typing goes on at once; the preview catches up after a pause.
        type(f.LabeledEdit1, QStringLiteral("Toad Hunt"));
        // Checked straight after the typing: the old script must still stand, which shows that a
        // key press does not rebuild it at once.
        QVERIFY(!script->toPlainText().contains(QStringLiteral("Toad Hunt")));
        QTRY_VERIFY(script->toPlainText().contains(QStringLiteral("print \"importing quests: Toad Hunt\"")));
        // The new name brings a third finding next to the two from before.
        QTRY_VERIFY(findings->count() == 3);
    }

    void draftRoundTrip()
    {
        TForm1& f = showForm();
        enterToadHunt(f);
        const QString draft = m_sandbox->filePath(QStringLiteral("toad.json"));
        QVERIFY(f.saveDraft(draft));
        const TQuestDefinition entered = f.questDefinition();

        // This window is never shown, so loading a draft has to work without any activation before
        // it.
        TForm1 other;
        // Text typed into an input but not yet added is no part of the quest; the load must leave
        // it alone.
        other.Edit5->setText(QStringLiteral("kept"));
        QVERIFY(other.loadDraft(draft));
        QCOMPARE(other.questDefinition(), entered);
        QCOMPARE(other.Edit5->text(), QStringLiteral("kept"));
        for (TStringGrid* grid : {other.StringGrid1, other.StringGrid2, other.StringGrid3}) {
            // Loading must rebuild the blank entry row below the data, or the next add would have
            // no place to go.
            QCOMPARE(cellsOf(grid, grid->rowCount() - 1), QStringList(grid->columnCount(), QString()));
            QCOMPARE(grid->selectedRow(), 1);
        }
        QStringList choices;
        for (int i = 0; i < other.ComboBox4->count(); ++i)
            choices << other.ComboBox4->itemText(i);
        QStringList added; // what the "Add" buttons appended while the quest was entered
        for (int i = 0; i < f.ComboBox4->count(); ++i)
            added << f.ComboBox4->itemText(i);
        // The three drops in row order, then the two exchanges. Toad_Skin appears twice because
        // equal items are kept.
        QCOMPARE(choices, QStringList({"Toad_Skin ( 9001 )", "Toad_Skin ( 9001 )", "Toad_Eye ( 9004 )",
                                       "Mira_Token ( 9002 )", "Old_Map ( 9003 )"}));
        // A loaded quest must offer the same choices, in the same order, as one typed in by hand.
        QCOMPARE(choices, added);
        QCOMPARE(other.ComboBox4->currentIndex(), -1);
    }

    // A draft that cannot be opened is told in the general error box with the file error's own
    // text (the command line says "is a folder" where the box says "File access denied"), and the
    // window keeps its quest.
    void draftsThatCannotBeOpened_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("a folder") << "folder"
                                  << "File access denied";
        QTest::newRow("missing") << "missing"
                                 << "File not found";
        QTest::newRow("a FIFO") << "fifo"
                                << "Not a regular file";
    }
    void draftsThatCannotBeOpened()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        TForm1& f = showForm();
        f.setDecimalSeparator(u',');
        // Gives the window a full quest first, so that a failed load has something it could
        // damage.
        QVERIFY(f.loadDraft(QStringLiteral(ORVANE_FIXTURES "/toadhunt/draft.json")));
        const TQuestDefinition before = f.questDefinition();
        const QString path = m_sandbox->filePath(QStringLiteral("odd.json"));
        // For "missing" nothing is put at the path, which is the whole of that case.
        if (kind == QLatin1String("folder"))
            QVERIFY(plantFolder(path));
        else if (kind == QLatin1String("fifo"))
            QVERIFY(plantFifo(path));
        QVERIFY(!f.loadDraft(path));
        QCOMPARE(m_sandbox->sink.shown.size(), 1);
        QCOMPARE(m_sandbox->sink.shown[0].kind, Messages::Kind::Error);
        // The box reads as the path, a colon, the reason and a full stop, for example
        // ".../odd.json: File not found."
        QCOMPARE(m_sandbox->sink.shown[0].text, path + QStringLiteral(": ") + text + QLatin1Char('.'));
        QCOMPARE(f.questDefinition(), before);
    }

    void compileFixtureDraft()
    {
        TForm1& f = showForm();
        f.setDecimalSeparator(u',');
        QVERIFY(f.loadDraft(QStringLiteral(ORVANE_FIXTURES "/toadhunt/draft.json")));
        // Here the sandbox itself is the quest folder and the path already ends in a slash, the
        // other form of the path compared with toadHuntToCompile().
        f.settings().path = m_sandbox->path() + u'/';
        f.Button3->click();
        QCOMPARE(m_sandbox->sink.shown.size(), 1);
        compareWithFixture(m_sandbox->filePath(QStringLiteral("ToadHunt/")));
    }

    // The example, typed under a comma, opens under a point with its rates in the point and
    // compiles to the same package; saved, it says the point is its separator, and opened under a
    // comma again it is as typed.
    void draftsFollowTheSeparatorInUse()
    {
        const QString typed = QStringLiteral(ORVANE_FIXTURES "/toadhunt/draft.json");
        TForm1& f = showForm();
        f.setDecimalSeparator(u'.');
        QVERIFY(f.loadDraft(typed));
        // The draft's 35,5 and 12,25 are turned into 35.5 and 12.25, and 50, which has no
        // separator, stays as it is.
        QCOMPARE(f.StringGrid1->cell(2, 1), QStringLiteral("35.5"));
        QCOMPARE(f.StringGrid1->cell(2, 2), QStringLiteral("50"));
        QCOMPARE(f.StringGrid1->cell(2, 3), QStringLiteral("12.25"));
        f.settings().path = m_sandbox->path() + u'/';
        f.Button3->click();
        QCOMPARE(m_sandbox->sink.shown.size(), 1);
        // The fixture was made from rates with commas, so an equal package shows that the
        // separator does not reach the files.
        compareWithFixture(m_sandbox->filePath(QStringLiteral("ToadHunt/")));

        const QString saved = m_sandbox->filePath(QStringLiteral("point.json"));
        QVERIFY(f.saveDraft(saved));
        const QJsonObject json = QJsonDocument::fromJson(readFile(saved)).object();
        QCOMPARE(json.value(QLatin1String("decimalSeparator")).toString(), QStringLiteral("."));
        // The rates are saved as the window shows them, which is why the draft has to state its
        // separator as well.
        QCOMPARE(json.value(QLatin1String("drops"))[0][QLatin1String("dropRate")].toString(), QStringLiteral("35.5"));

        TForm1 other;
        other.setDecimalSeparator(u',');
        QVERIFY(other.loadDraft(saved));
        // Compared with the original draft read under a comma, so the way through the point and
        // back must lose nothing.
        QCOMPARE(other.questDefinition(), loadDraftFile(typed, u','));
    }

    void badDraftChangesNothing()
    {
        TForm1& f = showForm();
        f.LabeledEdit1->setText(QStringLiteral("Mine"));
        const QString draft = m_sandbox->filePath(QStringLiteral("bad.json"));
        // JSON that breaks off after a key, so that the file opens well but cannot be parsed.
        QVERIFY(writeFile(draft, "{ \"name\": "));
        QVERIFY(!f.loadDraft(draft));
        QVERIFY(!f.loadDraft(m_sandbox->filePath(QStringLiteral("missing.json"))));
        // One box for each failed load; the failed save further down makes it three.
        QCOMPARE(m_sandbox->sink.shown.size(), 2);
        QCOMPARE(m_sandbox->sink.shown[0].kind, Messages::Kind::Error);
        QCOMPARE(f.LabeledEdit1->text(), QStringLiteral("Mine"));
        // Saving does not create missing folders: it fails and is told.
        QVERIFY(!f.saveDraft(m_sandbox->filePath(QStringLiteral("no-such-folder/x.json"))));
        QCOMPARE(m_sandbox->sink.shown.size(), 3);
    }

    void aboutWindow()
    {
        m_windows = std::make_unique<WindowsFixture>();
        TForm3& about = m_windows->about();
        // Kept for the second comparison below, which shows that typing does not change the text.
        const QStringList lines = about.Memo1->toPlainText().split(u'\n');
        QCOMPARE(lines.size(), 41);
        QVERIFY(lines[0].endsWith(u' '));
        QCOMPARE(lines[1], QStringLiteral("server"));
        QCOMPARE(lines[3], QStringLiteral("Project Version : 0.43 Beta"));
        QCOMPARE(lines[4], QStringLiteral("Project created by : Tessaly"));
        QCOMPARE(lines[6], QString(58, u'-'));
        QCOMPARE(lines[8], QStringLiteral("Version 0.1 Alpha"));
        QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^Version "))).last(),
                 QStringLiteral("Version 0.43 Beta"));
        QVERIFY(!lines.last().isEmpty());
        QCOMPARE(about.windowTitle(), QStringLiteral("About Orvane"));

        TForm1& f = m_windows->showMain();
        f.Button11->click();
        QVERIFY(QTest::qWaitForWindowActive(&about));
        QVERIFY(about.Button1->hasFocus());
        about.Memo1->setFocus();
        // Keys sent to the memo while it has the focus must leave it as it was, since the text is
        // only for reading.
        QTest::keyClicks(about.Memo1, QStringLiteral("typed"));
        QCOMPARE(about.Memo1->toPlainText().split(u'\n'), lines);
        // The button works while the window is already open: it brings the same one forward again.
        f.Button11->click(); // pressed again: the same window, still one
        QVERIFY(about.isVisible());
        QVERIFY(QTest::qWaitForWindowActive(&about));
        about.Button1->click();
        QVERIFY(!about.isVisible());
    }
};

// Provides the main function with a QApplication, which the widgets need, and runs the private
// slots as tests.
QTEST_MAIN(TestQuestGen)
#include "tst_questgen.moc"
