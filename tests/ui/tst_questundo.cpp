/*
 * Drives the main window through its own widgets and checks that a change to the quest becomes a
 * named undo step, that undoing gives back the earlier state and that redoing gives back the later
 * one. The typical test gets its form from showWindows(), makes an edit, takes snapshots of table
 * rows, list entries or the whole quest definition, and compares them after each undo and redo.
 * Steps are run either through the window's undo and redo actions or directly on undoHistory().
 * The last tests look at how the feature is presented: the context menu's entries and the
 * tooltips.
 */
#include "guihelpers.h"
#include "mainwindowtest.h"
#include "quest/draft.h"
#include "questtables.h"
#include "settings/settings.h"
#include "ui/grideditor.h"
#include "ui/questgen.h"
#include "ui/questundo.h"
#include "ui/spinedit.h"
#include "ui/stringgrid.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

#include <memory>

namespace {

// A row whose cells are named by a letter: "A" gives A0, A1, ...; the reward table's quest
// item column stays empty, as it only takes one of the quest item choices.
QStringList rowOf(const GridEditor* editor, const QString& name, QChar letter)
{
    QStringList v;
    // The column number is part of the text, so a value that comes back in the wrong column fails
    // a comparison of rows.
    for (int c = 0; c < editor->columnCount(); ++c)
        v << (name == QLatin1String("reward") && c == 0 ? QString() : QString(letter) + QString::number(c));
    return v;
}

// Data rows count from 1, so the loop includes dataRowCount() itself. A table without data gives
// an empty list, even though its entry row can still be clicked as row 1.
QList<QStringList> rowsOf(const GridEditor* editor)
{
    QList<QStringList> rows;
    for (int r = 1; r <= editor->dataRowCount(); ++r)
        rows << editor->cells(r);
    return rows;
}

} // namespace

// Qt Test runs the private slots as tests, apart from init(), cleanup() and the _data() functions,
// which it pairs with the test of the same name. A helper such as fillTable() therefore has to
// stay outside the slots section. QObject must remain the first base class, as moc requires.
class TestQuestUndo : public QObject, protected MainWindowTest {
    Q_OBJECT

private:
    // Two rows A and B in a table, entered through its inputs and its "Add" button.
    void fillTable(TForm1& f, const QString& name)
    {
        const Table t = tableOf(f, name);
        for (QChar letter : {QLatin1Char('A'), QLatin1Char('B')}) {
            // The rows go in through the same button a user presses, not straight into the grid. A
            // becomes row 1 and B row 2, which the row numbers in the expected step texts rely on.
            t.editor->setInputs(rowOf(t.editor, name, letter));
            t.add->click();
        }
    }

private slots:
    // Runs before each test function and again for each of its data rows, so no case sees the
    // state of another. If the check fails, Qt Test does not run the test itself.
    void init() { QVERIFY(openSandbox()); }

    void cleanup() { closeSandbox(); }

    // ---- Undo and redo

    void tableSteps_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("step");
        // Three tables with three actions each give nine cases. The row numbers follow from
        // fillTable(): an "Add" after A and B makes row 3, while tableSteps() selects row 1 to
        // modify and row 2 to remove.
        for (const char* table : {"drop", "reward", "NPC exchange"}) {
            const QString t = QLatin1String(table);
            QTest::newRow(qPrintable(t + " add")) << t << "add" << QStringLiteral("Add %1 row 3").arg(t);
            QTest::newRow(qPrintable(t + " modify")) << t << "modify" << QStringLiteral("Modify %1 row 1").arg(t);
            QTest::newRow(qPrintable(t + " remove")) << t << "remove" << QStringLiteral("Remove %1 row 2").arg(t);
        }
    }

    void tableSteps()
    {
        QFETCH(QString, table);
        // This local hides the helper function action(), which is why the calls below are written
        // ::action().
        QFETCH(QString, action);
        QFETCH(QString, step);
        TForm1& f = showWindows();
        fillTable(f, table);
        const Table t = tableOf(f, table);

        // A half-typed row in the inputs, and the row the change is about selected.
        const QStringList typed = rowOf(t.editor, table, QLatin1Char('C'));
        if (action == QLatin1String("modify"))
            clickRow(t.editor->grid(), 1);
        else if (action == QLatin1String("remove"))
            clickRow(t.editor->grid(), 2);
        // Set after the click on the row, so that the button meets the typed C row whatever
        // selecting a row does to the inputs.
        t.editor->setInputs(typed);
        const QList<QStringList> rowsBefore = rowsOf(t.editor);
        const TQuestDefinition questBefore = f.questDefinition();

        QPushButton* button = action == QLatin1String("add")      ? t.add
                              : action == QLatin1String("modify") ? t.modify
                                                                  : t.remove;
        button->click();
        const QList<QStringList> rowsAfter = rowsOf(t.editor);
        // What the inputs hold after the click is recorded, not prescribed: the test only asks
        // that redo brings back the same content.
        const QStringList inputsAfter = t.editor->inputs();
        // Without a real change here, the comparisons with rowsBefore after the undo would prove
        // nothing.
        QVERIFY(rowsAfter != rowsBefore);
        QCOMPARE(::action(f, "undoAction")->text(), QStringLiteral("Undo ") + step);

        ::action(f, "undoAction")->trigger();
        QCOMPARE(rowsOf(t.editor), rowsBefore);
        QCOMPARE(f.questDefinition(), questBefore);
        // An undone "Add" or "Modify" gives back what had been typed for it.
        QCOMPARE(t.editor->inputs(), typed);
        QCOMPARE(::action(f, "redoAction")->text(), QStringLiteral("Redo ") + step);
        // Undoing a removal also selects the row it put back, here row 2.
        if (action == QLatin1String("remove"))
            QCOMPARE(t.editor->selectedRow(), 2);

        ::action(f, "redoAction")->trigger();
        QCOMPARE(rowsOf(t.editor), rowsAfter);
        QCOMPARE(t.editor->inputs(), inputsAfter);
        QCOMPARE(::action(f, "undoAction")->text(), QStringLiteral("Undo ") + step);
    }

    void starterSteps_data()
    {
        // The button column holds the number in the button's member name, 15 to 17. The selected
        // column is a list index from 0, with -1 for no selection, while the step text counts from
        // 1: index 0 is "starter NPC 1".
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("add") << 15 << -1 << "Add starter NPC 3" << QStringList{"N1", "N2", "typed"};
        QTest::newRow("modify") << 16 << 0 << "Modify starter NPC 1" << QStringList{"typed", "N2"};
        // With nothing selected, "Modify" appends the typed name as a third entry, yet the step
        // keeps the name of the button: "Modify starter NPC 3".
        QTest::newRow("modify without selection appends")
            << 16 << -1 << "Modify starter NPC 3" << QStringList{"N1", "N2", "typed"};
        QTest::newRow("remove") << 17 << 1 << "Remove starter NPC 2" << QStringList{"N1"};
    }

    void starterSteps()
    {
        QFETCH(int, button);
        QFETCH(int, selected);
        QFETCH(QString, step);
        QFETCH(QStringList, after);
        TForm1& f = showWindows();
        for (const char* npc : {"N1", "N2"}) {
            type(f.Edit5, QLatin1String(npc));
            f.Button15->click();
        }
        // For -1 the list is left as the two adds left it. The check of selectedIndex() after the
        // undo then also expects -1, so adding must not leave an entry selected.
        if (selected >= 0)
            f.ListBox1->setCurrentRow(selected);
        f.Edit5->setText(QStringLiteral("typed"));
        QPushButton* buttons[] = {f.Button15, f.Button16, f.Button17};
        // Maps the button number to the array: 16 - 15 = 1 picks Button16.
        buttons[button - 15]->click();
        QCOMPARE(f.starterEditor()->entries(), after);
        QCOMPARE(action(f, "undoAction")->text(), QStringLiteral("Undo ") + step);

        action(f, "undoAction")->trigger();
        QCOMPARE(f.starterEditor()->entries(), (QStringList{"N1", "N2"}));
        QCOMPARE(f.Edit5->text(), QStringLiteral("typed"));
        // Undo restores the selection along with the entries: index 0 for the modified entry, 1
        // for the removed one.
        QCOMPARE(f.starterEditor()->selectedIndex(), selected);
        action(f, "redoAction")->trigger();
        QCOMPARE(f.starterEditor()->entries(), after);
    }

    // A refused "Add" and a "Modify" of the entry row change no quest: nothing to undo.
    void noStepWithoutAChange()
    {
        TForm1& f = showWindows();
        // Edit2 is an input of the drop table and not a field of the quest, so typing in it must
        // not record a step either.
        type(f.Edit2, QStringLiteral("only the monster"));
        f.Button4->click();
        clickRow(f.StringGrid1, 1); // the entry row of an empty table
        f.Button5->click();
        f.Button17->click(); // nothing selected
        QVERIFY(!f.undoHistory().stack().canUndo());
        // With nothing to undo the text is the bare word, without a step name after it.
        QCOMPARE(action(f, "undoAction")->text(), QStringLiteral("Undo"));
        QVERIFY(!action(f, "undoAction")->isEnabled());
    }

    void fieldEdits_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("step");
        QTest::newRow("typed name") << "name"
                                    << "Edit Quest name";
        QTest::newRow("typed ID") << "id"
                                  << "Edit Quest ID";
        QTest::newRow("spin arrow") << "level"
                                    << "Edit Player Level";
        QTest::newRow("typed XP") << "xp"
                                  << "Edit XP amount";
        QTest::newRow("check box") << "repeatable"
                                   << "Check Repetable";
    }

    // Typing in a field until it is left is one step, whatever the number of keys.
    void fieldEdits()
    {
        QFETCH(QString, field);
        QFETCH(QString, step);
        TForm1& f = showWindows();
        const TQuestDefinition before = f.questDefinition();
        // The last branch takes any name not listed before it, so a new data row needs its own
        // branch or it will click the check box.
        if (field == QLatin1String("name"))
            type(f.LabeledEdit1, QStringLiteral("ToadHunt"));
        else if (field == QLatin1String("id"))
            type(f.LabeledEdit2, QStringLiteral("650"));
        else if (field == QLatin1String("level"))
            QTest::mouseClick(f.SpinEdit1->findChildren<QToolButton*>().value(0), Qt::LeftButton);
        else if (field == QLatin1String("xp"))
            type(f.SpinEdit4->lineEdit(), QStringLiteral("5000"));
        else
            QTest::mouseClick(f.CheckBox1, Qt::LeftButton);
        // Moving the focus away ends the edit, so this has to come before the snapshot and the
        // count. The eight letters of "ToadHunt" must then add up to one step.
        f.Button3->setFocus(); // leaves the field
        const TQuestDefinition edited = f.questDefinition();
        QVERIFY(edited != before);
        QCOMPARE(f.undoHistory().stack().count(), 1);
        QCOMPARE(action(f, "undoAction")->text(), QStringLiteral("Undo ") + step);

        action(f, "undoAction")->trigger();
        QCOMPARE(f.questDefinition(), before);
        action(f, "redoAction")->trigger();
        QCOMPARE(f.questDefinition(), edited);
    }

    // A field still being typed in when a table changes is a step of its own, before that change.
    void fieldStillTypedInIsItsOwnStep()
    {
        TForm1& f = showWindows();
        type(f.LabeledEdit1, QStringLiteral("Toad"));
        type(f.Edit5, QStringLiteral("N1"));
        f.Button15->click();
        // One step for the name and one for the added starter. The name field gets no explicit end
        // of editing here, so the table change has to find its edit already recorded.
        QCOMPARE(f.undoHistory().stack().count(), 2);
        // Index 0 is the oldest step on the stack, which proves that the name was recorded before
        // the "Add".
        QCOMPARE(f.undoHistory().stack().text(0), QStringLiteral("Edit Quest name"));
        f.undoHistory().undo();
        f.undoHistory().undo();
        // With both steps undone, the quest equals a default-constructed one, the state a new
        // window starts from.
        QCOMPARE(f.questDefinition(), TQuestDefinition());
    }

    void keyboardShortcuts()
    {
        TForm1& f = showWindows();
        type(f.Edit5, QStringLiteral("N1"));
        f.Button15->click();
        // A button has no typing of its own to undo, so the keys pressed on it reach the quest's
        // undo.
        f.Button3->setFocus();
        QTest::keyClick(f.Button3, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(f.starterEditor()->entries(), QStringList());
        QTest::keyClick(f.Button3, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(f.starterEditor()->entries(), QStringList{"N1"});
        // Undoes once more so that Ctrl+Y, the second redo shortcut, has a step to bring back.
        QTest::keyClick(f.Button3, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(f.Button3, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(f.starterEditor()->entries(), QStringList{"N1"});

        // A field's own typing is undone first; a field with nothing of its own to undo leaves
        // the keys to the quest's undo.
        type(f.Edit2, QStringLiteral("typed"));
        QTest::keyClick(f.Edit2, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(f.Edit2->text().isEmpty());
        QCOMPARE(f.starterEditor()->entries(), QStringList{"N1"});
        // Nothing has been typed in this field, so it has no undo or redo of its own and both
        // shortcuts act on the starter list.
        f.LabeledEdit1->setFocus();
        QTest::keyClick(f.LabeledEdit1, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(f.starterEditor()->entries(), QStringList());
        QTest::keyClick(f.LabeledEdit1, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(f.starterEditor()->entries(), QStringList{"N1"});
    }

    // A double click in "NPC Starter Selection" adds to the starter list as "Add" does, and is
    // undone the same way.
    void pickerDoubleClick()
    {
        TForm1& f = showWindows();
        TSelectionForm& picker = m_windows->selection(LookupWindow::TForm7);
        picker.addNewEntries({QStringLiteral("Elder_Mira ( 30501 )")});
        picker.showLookupWindow();
        // The list has to be on screen before the position of its first item is worked out for the
        // mouse events.
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        const QModelIndex index = picker.ListBox1->model()->index(0, 0);
        const QPoint at = picker.ListBox1->visualRect(index).center();
        // Item views take their mouse events on the viewport, and visualRect() uses the viewport's
        // coordinates. The click and the double click together must add the entry only once.
        QTest::mouseClick(picker.ListBox1->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(picker.ListBox1->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(f.starterEditor()->entries(), QStringList{"Elder_Mira ( 30501 )"});
        QCOMPARE(action(f, "undoAction")->text(), QStringLiteral("Undo Add starter NPC 1"));

        action(f, "undoAction")->trigger();
        QCOMPARE(f.starterEditor()->entries(), QStringList());
        // The undone entry lands in the input as if it had been typed there and not yet added; the
        // redo below empties the input again.
        QCOMPARE(f.Edit5->text(), QStringLiteral("Elder_Mira ( 30501 )"));
        action(f, "redoAction")->trigger();
        QCOMPARE(f.starterEditor()->entries(), QStringList{"Elder_Mira ( 30501 )"});
        QVERIFY(f.Edit5->text().isEmpty());
    }

    // Nothing ever takes a quest item choice away: an undone "Add" leaves the choice it
    // appended, and redoing it does not append it a second time.
    void undoneAddKeepsItsChoice()
    {
        TForm1& f = showWindows();
        type(f.Edit2, QStringLiteral("Toad ( 1 )"));
        type(f.Edit3, QStringLiteral("Skin ( 2 )"));
        f.Button4->click();
        // One "Add" has two effects: a row in the drop table, and the item from Edit3 as a new
        // choice. Only the row takes part in undo and redo, and the exact comparison after the
        // redo would show a duplicate choice.
        QCOMPARE(f.questItemChoices().entries(), QStringList{"Skin ( 2 )"});
        f.undoHistory().undo();
        QCOMPARE(f.dropEditor()->dataRowCount(), 0);
        QCOMPARE(f.questItemChoices().entries(), QStringList{"Skin ( 2 )"});
        f.undoHistory().redo();
        QCOMPARE(f.dropEditor()->dataRowCount(), 1);
        QCOMPARE(f.questItemChoices().entries(), QStringList{"Skin ( 2 )"});
    }

    // Opening a draft replaces the whole quest; undoing it brings back the quest, the choices
    // and the title the window had.
    void openingADraftIsOneStep()
    {
        TForm1& f = showWindows();
        const QString plainTitle = f.windowTitle();
        type(f.LabeledEdit1, QStringLiteral("Mine"));
        // Gives the quest a choice of its own before the draft is opened, so that the restored
        // list can be told from an empty one.
        type(f.Edit8, QStringLiteral("Mine_Token ( 1 )"));
        type(f.Edit6, QStringLiteral("Npc ( 2 )"));
        f.Button18->click();
        const TQuestDefinition mine = f.questDefinition();

        // ORVANE_FIXTURES has to be defined as a string literal, since it is joined with the path
        // by placing the two side by side.
        const QString draft = QStringLiteral(ORVANE_FIXTURES "/toadhunt/draft.json");
        QVERIFY(f.loadDraft(draft));
        const TQuestDefinition opened = f.questDefinition();
        const QStringList openedChoices = f.questItemChoices().entries();
        // The [*] is Qt's placeholder for the mark of a modified window. windowTitle() returns it
        // unreplaced, so the comparison does not depend on whether the window counts as modified.
        QCOMPARE(f.windowTitle(), QStringLiteral("draft.json[*] - Orvane - Powered by Tessaly"));
        QCOMPARE(action(f, "undoAction")->text(), QStringLiteral("Undo Open draft draft.json"));

        // A single undo has to bring back quest, choices and title together. The steps made before
        // the draft was opened stay below it on the stack.
        f.undoHistory().undo();
        QCOMPARE(f.questDefinition(), mine);
        QCOMPARE(f.questItemChoices().entries(), QStringList{"Mine_Token ( 1 )"});
        QCOMPARE(f.windowTitle(), plainTitle);
        f.undoHistory().redo();
        QCOMPARE(f.questDefinition(), opened);
        QCOMPARE(f.questItemChoices().entries(), openedChoices);
        QCOMPARE(f.windowTitle(), QStringLiteral("draft.json[*] - Orvane - Powered by Tessaly"));
    }

    // The context menu names the step it undoes and shows every shortcut; the background says
    // the menu is there.
    void contextMenu()
    {
        TForm1& f = showWindows();
        fillTable(f, QStringLiteral("drop"));
        clickRow(f.StringGrid1, 2);
        f.Button6->click();
        QCOMPARE(f.toolTip(), QStringLiteral("Right-click for drafts, preview, texts, undo"));

        QStringList entries;
        // Scheduled before the event is sent, because sendEvent() does not return while the menu
        // is open. The timer fires in the menu's own event loop, reads the entries and closes the
        // menu, which lets the test go on.
        QTimer::singleShot(0, &f, [&entries] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            // If no menu is open, the list stays empty and the comparison below fails, instead of
            // a null pointer being followed.
            if (!menu)
                return;
            for (QAction* a : menu->actions()) {
                if (a->isSeparator() || !a->isVisible())
                    continue;
                QString entry = a->text();
                // A shortcut is added only if the menu would show it. The portable format gives
                // "Ctrl+Z" on any platform and in any language, so the expected strings can be
                // fixed.
                if (!a->shortcut().isEmpty() && a->isShortcutVisibleInContextMenu())
                    entry += QLatin1Char('\t') + a->shortcut().toString(QKeySequence::PortableText);
                entries << entry;
            }
            menu->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(600, 620), f.mapToGlobal(QPoint(600, 620)));
        QApplication::sendEvent(&f, &event);
        // "Redo" carries no step name, as nothing has been undone yet, while "Undo" names the
        // removal just made.
        QCOMPARE(entries,
                 (QStringList{"Undo Remove drop row 2\tCtrl+Z", "Redo\tCtrl+Shift+Z",
                              QStringLiteral("Open draft\u2026\tCtrl+O"),
                              QStringLiteral("Open quest package\u2026\tCtrl+Shift+O"),
                              QStringLiteral("Save draft\tCtrl+S"), QStringLiteral("Save draft as\u2026\tCtrl+Shift+S"),
                              QStringLiteral("Script preview\tCtrl+P"), QStringLiteral("Quest texts\tCtrl+T")}));
        // The menu shows only the first shortcut, so the second one is checked here. value(1)
        // gives an empty sequence if there is none, which fails the comparison without reading out
        // of range.
        QCOMPARE(action(f, "redoAction")->shortcuts().value(1), QKeySequence(Qt::CTRL | Qt::Key_Y));
    }

    // The hint shows over the background and the group boxes, not over a control without one.
    void backgroundTooltip()
    {
        TForm1& f = showWindows();
        // Returns the text of the tip that appears at a point of the widget, or an empty string if
        // none does. Sending the help event directly avoids waiting for the hover delay.
        const auto hintAt = [](QWidget* over, QPoint at) {
            // A hidden tip goes only after a moment.
            QToolTip::hideText();
            // A tip left over from the previous call would be taken for the answer, so the marker
            // text makes that case fail visibly.
            if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
                return QStringLiteral("<still shown>");
            QHelpEvent event(QEvent::ToolTip, at, over->mapToGlobal(at));
            QApplication::sendEvent(over, &event);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        const QString hint = QStringLiteral("Right-click for drafts, preview, texts, undo");
        QCOMPARE(hintAt(f.clientArea, QPoint(f.clientArea->width() - 60, 40)), hint);
        QCOMPARE(hintAt(f.GroupBox3, QPoint(f.GroupBox3->width() - 4, 4)), hint);
        // Qt hands a tooltip event that a widget does not accept on to its parent, so a button
        // without a hint could end up showing the background's. It must show nothing.
        QCOMPARE(hintAt(f.Button3, QPoint(5, 5)), QString());
        // The empty quest name is marked: what the check finds comes before the field's own hint.
        QCOMPARE(hintAt(f.LabeledEdit1, QPoint(5, 5)),
                 QStringLiteral("will not load: Quest name: empty: the compile refuses it\n\n"
                                "Quest name without blank or any special character"));
        QToolTip::hideText();
    }
};

// Supplies main() with a QApplication, which the widgets need. The .moc file has to be included
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestQuestUndo)
#include "tst_questundo.moc"
