#include "filedialoganswers.h"
#include "guihelpers.h"
#include "mainwindowtest.h"
#include "quest/draft.h"
#include "quest/recovery.h"
#include "questtables.h"
#include "settings/settings.h"
#include "testfiles.h"
#include "ui/grideditor.h"
#include "ui/questabout.h"
#include "ui/questconfig.h"
#include "ui/questgen.h"
#include "ui/questpreview.h"
#include "ui/questselection.h"
#include "ui/questundo.h"
#include "ui/stringgrid.h"
#include "ui/windowplace.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>
#include <QUrl>

#include <memory>

namespace {

const QString Fixture = QStringLiteral(ORVANE_FIXTURES "/toadhunt/draft.json");

// A menu as the menu bar shows it: its title, then each entry with its first shortcut.
QStringList entriesOf(const QMenu* menu)
{
    QStringList entries{menu->title()};
    for (const QAction* a : menu->actions()) {
        if (a->isSeparator()) {
            entries << QStringLiteral("-");
            continue;
        }
        QString entry = a->text();
        if (a->menu())
            entry += QStringLiteral(" >");
        if (!a->shortcut().isEmpty())
            entry += QLatin1Char('\t') + a->shortcut().toString(QKeySequence::PortableText);
        entries << entry;
    }
    return entries;
}

// The control the focus is in, by the name the window knows it by (a spin edit's inner field
// counts as the spin edit).
QString focusName(const QStringList& names)
{
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (names.contains(w->objectName()))
            return w->objectName();
    }
    return QApplication::focusWidget() ? QStringLiteral("<%1>").arg(QApplication::focusWidget()->objectName())
                                       : QStringLiteral("<none>");
}

} // namespace

// The main window as a desktop program: its menu bar and shortcuts, saving and the question on
// closing, the recent files, and the keyboard in every window.
class TestMainWindow : public QObject, protected MainWindowTest {
    Q_OBJECT

private:
    QString stateFolder() const { return m_sandbox->filePath(QStringLiteral("state")); }

    // A copy of the worked example's draft, to be written over.
    QString draftCopy(const QString& name = QStringLiteral("toad.json"))
    {
        const QString path = m_sandbox->filePath(name);
        if (!QFile::copy(Fixture, path))
            qWarning("no copy of the draft");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }

private slots:
    void init() { QVERIFY(openSandbox()); }

    void cleanup() { closeSandbox(); }

    // ---- The menu bar

    void menuBar()
    {
        TForm1& f = showWindows();
        QStringList menus;
        for (const QAction* a : f.menuBar()->actions())
            menus << entriesOf(a->menu()).join(QLatin1Char('|'));
        QCOMPARE(menus, (QStringList{
                            QStringLiteral(
                                "&File|&New\tCtrl+N|Open draft\u2026\tCtrl+O|Open quest package\u2026\tCtrl+Shift+O|"
                                "Open &recent >|Reopen last quest|-|Save draft\tCtrl+S|Save draft as\u2026\t"
                                "Ctrl+Shift+S|Compile && save quest|-|E&xit\tCtrl+Q"),
                            QStringLiteral("E&dit|Undo\tCtrl+Z|Redo\tCtrl+Shift+Z"),
                            QStringLiteral("&View|Script preview\tCtrl+P|Quest texts\tCtrl+T"),
                            QStringLiteral("&Help|User &guide\tF1|&About Orvane"),
                        }));
        // The standard keys, where the desktop has them.
        for (auto [name, key] : {std::pair{"newAction", QKeySequence::New},
                                 {"openDraftAction", QKeySequence::Open},
                                 {"saveDraftAction", QKeySequence::Save},
                                 {"undoAction", QKeySequence::Undo},
                                 {"redoAction", QKeySequence::Redo}}) {
            if (!QKeySequence::keyBindings(key).isEmpty())
                QVERIFY2(action(f, name)->shortcuts().contains(QKeySequence::keyBindings(key).first()), name);
        }
    }

    // The keys reach their commands from wherever the focus is in the window.
    void shortcuts_data()
    {
        QTest::addColumn<QKeyCombination>("key");
        QTest::addColumn<QString>("effect");
        QTest::newRow("new") << QKeyCombination(Qt::CTRL, Qt::Key_N) << "empty quest";
        QTest::newRow("open") << QKeyCombination(Qt::CTRL, Qt::Key_O) << "open dialog";
        QTest::newRow("save without a draft") << QKeyCombination(Qt::CTRL, Qt::Key_S) << "save dialog";
        QTest::newRow("save as") << QKeyCombination(Qt::CTRL | Qt::SHIFT, Qt::Key_S) << "save dialog";
        QTest::newRow("undo") << QKeyCombination(Qt::CTRL, Qt::Key_Z) << "empty quest";
        QTest::newRow("quit") << QKeyCombination(Qt::CTRL, Qt::Key_Q) << "closed";
        QTest::newRow("preview") << QKeyCombination(Qt::CTRL, Qt::Key_P) << "preview";
    }
    void shortcuts()
    {
        QFETCH(QKeyCombination, key);
        QFETCH(QString, effect);
        TForm1& f = showWindows();
        type(f.Edit5, QStringLiteral("Elder ( 30501 )"));
        f.Button15->click();
        f.Edit1->setFocus();
        QSignalSpy closed(&f, &TForm1::closed);
        m_sandbox->sink.saveAnswer = Messages::SaveAnswer::Discard;
        DialogAnswers dialog;
        QTest::keyClick(f.Edit1, key.key(), key.keyboardModifiers());
        if (effect == QLatin1String("empty quest")) {
            QCOMPARE(f.questDefinition(), TQuestDefinition());
        } else if (effect == QLatin1String("closed")) {
            QCOMPARE(closed.count(), 1);
        } else if (effect == QLatin1String("preview")) {
            QVERIFY(f.previewForm() && f.previewForm()->isVisible());
        } else {
            QCOMPARE(dialog.asked.size(), 1);
            QCOMPARE(dialog.asked[0].mode, effect == QLatin1String("open dialog") ? FileDialogs::Request::Mode::Open
                                                                                  : FileDialogs::Request::Mode::Save);
        }
        if (effect != QLatin1String("closed"))
            QCOMPARE(closed.count(), 0);
    }

    // "New" empties the window as a step that can be undone, and forgets the draft.
    void newQuest()
    {
        TForm1& f = showWindows();
        QVERIFY(f.loadDraft(draftCopy()));
        const TQuestDefinition opened = f.questDefinition();
        action(f, "newAction")->trigger();
        QCOMPARE(f.questDefinition(), TQuestDefinition());
        QCOMPARE(f.draftPath(), QString());
        QVERIFY(!f.isWindowModified());
        f.undoHistory().undo();
        QCOMPARE(f.questDefinition(), opened);
    }

    // ---- Save and the modified mark

    void saveWritesToTheOpenDraft()
    {
        TForm1& f = showWindows();
        const QString path = draftCopy();
        QVERIFY(f.loadDraft(path));
        QVERIFY(!f.isWindowModified());
        QCOMPARE(f.windowTitle(), QStringLiteral("toad.json[*] - Orvane - Powered by Tessaly"));
        type(f.LabeledEdit1, QStringLiteral("ToadHunt2"));
        f.Button3->setFocus();
        QVERIFY(f.isWindowModified());

        DialogAnswers dialog;
        m_sandbox->sink.shown.clear();
        QTest::keyClick(f.Button3, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(dialog.asked.size(), 0);
        QVERIFY(m_sandbox->sink.shown.isEmpty()); // no "already exists" either
        QCOMPARE(loadDraftFile(path, f.decimalSeparator()).Name, QStringLiteral("ToadHunt2"));
        QVERIFY(!f.isWindowModified());
        // Undoing the edit makes the quest differ from the draft again; redoing makes it equal.
        f.undoHistory().undo();
        QVERIFY(f.isWindowModified());
        f.undoHistory().redo();
        QVERIFY(!f.isWindowModified());

        // Save as asks for a name and from then on saves there.
        const QString other = m_sandbox->filePath(QStringLiteral("other.json"));
        dialog.answers << other;
        action(f, "saveDraftAsAction")->trigger();
        QCOMPARE(dialog.asked.size(), 1);
        QCOMPARE(f.draftPath(), other);
        type(f.LabeledEdit2, QStringLiteral("9100"));
        f.Button3->setFocus();
        action(f, "saveDraftAction")->trigger();
        QCOMPARE(dialog.asked.size(), 1);
        QCOMPARE(loadDraftFile(other, f.decimalSeparator()).Id, QStringLiteral("9100"));
        // The first draft is left as it was saved.
        QCOMPARE(loadDraftFile(path, f.decimalSeparator()).Id, loadDraftFile(Fixture, f.decimalSeparator()).Id);
    }

    // A quest opened from a package is saved as a draft under a name asked for, never into the
    // package's folder.
    void packageIsSavedAsADraft()
    {
        TForm1& f = showWindows();
        f.settings().path = m_sandbox->path();
        QVERIFY(f.loadDraft(draftCopy()));
        f.Button3->click(); // the package ToadHunt in the test's folder
        const QString package = m_sandbox->filePath(QStringLiteral("ToadHunt"));
        QVERIFY(QFileInfo(package).isDir());
        QVERIFY(f.loadPackage(package));
        m_sandbox->sink.shown.clear();
        DialogAnswers dialog;
        action(f, "saveDraftAction")->trigger();
        QCOMPARE(dialog.asked.size(), 1);
        QCOMPARE(dialog.asked[0].mode, FileDialogs::Request::Mode::Save);
    }

    // Closing with unsaved changes asks Save, Discard or Cancel; recovery keeps the quest whatever
    // the answer.
    void closeAsks_data()
    {
        QTest::addColumn<QString>("quest");  // fresh, typed, draft, draft changed
        QTest::addColumn<int>("answer");     // SaveAnswer; -1 when no question is expected
        QTest::addColumn<QString>("dialog"); // what the save dialog answers: a file name or ""
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("written"); // the draft file that holds the quest after, or ""
        using A = Messages::SaveAnswer;
        QTest::newRow("empty, never saved") << "fresh" << -1 << "" << true << "";
        QTest::newRow("draft unchanged") << "draft" << -1 << "" << true << "";
        QTest::newRow("typed, discard") << "typed" << int(A::Discard) << "" << true << "";
        QTest::newRow("typed, cancel") << "typed" << int(A::Cancel) << "" << false << "";
        QTest::newRow("typed, save under a name") << "typed" << int(A::Save) << "new.json" << true << "new.json";
        QTest::newRow("typed, save cancelled") << "typed" << int(A::Save) << "" << false << "";
        QTest::newRow("draft changed, save") << "draft changed" << int(A::Save) << "" << true << "toad.json";
        QTest::newRow("draft changed, discard") << "draft changed" << int(A::Discard) << "" << true << "";
    }
    void closeAsks()
    {
        QFETCH(QString, quest);
        QFETCH(int, answer);
        QFETCH(QString, dialog);
        QFETCH(bool, closes);
        QFETCH(QString, written);
        TForm1& f = showWindows();
        f.setStateFolder(stateFolder());
        const QString draft = draftCopy();
        if (quest.startsWith(QLatin1String("draft")))
            QVERIFY(f.loadDraft(draft));
        if (quest == QLatin1String("typed") || quest == QLatin1String("draft changed"))
            type(f.LabeledEdit1, QStringLiteral("Marsh")); // still in the field when closing
        m_sandbox->sink.shown.clear();
        if (answer >= 0)
            m_sandbox->sink.saveAnswer = Messages::SaveAnswer(answer);
        DialogAnswers dialogs;
        if (!dialog.isEmpty())
            dialogs.answers << m_sandbox->filePath(dialog);
        QSignalSpy closed(&f, &TForm1::closed);

        QCOMPARE(f.close(), closes);
        QCOMPARE(closed.count(), closes ? 1 : 0);
        if (answer < 0) {
            QVERIFY(m_sandbox->sink.shown.isEmpty());
        } else {
            QCOMPARE(m_sandbox->sink.shown.size(), 1);
            QCOMPARE(m_sandbox->sink.shown[0].kind, Messages::Kind::Question);
            QCOMPARE(
                m_sandbox->sink.shown[0].text,
                QStringLiteral("Save the changes to %1 before closing?")
                    .arg(quest == QLatin1String("typed") ? QStringLiteral("the quest") : QStringLiteral("toad.json")));
        }
        // The dialog is asked only for a quest without a draft.
        QCOMPARE(dialogs.asked.size(),
                 answer == int(Messages::SaveAnswer::Save) && quest == QLatin1String("typed") ? 1 : 0);
        if (!written.isEmpty())
            QCOMPARE(loadDraftFile(m_sandbox->filePath(written), f.decimalSeparator()).Name, QStringLiteral("Marsh"));
        else if (quest.startsWith(QLatin1String("draft")))
            QCOMPARE(loadDraftFile(draft, f.decimalSeparator()).Name, QStringLiteral("ToadHunt"));
        if (quest != QLatin1String("fresh"))
            QVERIFY(readFile(stateFolder() + QStringLiteral("/recovery.json"))
                        .contains(quest == QLatin1String("draft") ? "\"ToadHunt\"" : "\"Marsh\""));
    }

    // ---- Recent files

    void recentFiles()
    {
        const QString first = draftCopy(QStringLiteral("first.json"));
        const QString second = draftCopy(QStringLiteral("second & more.json"));
        {
            TForm1& f = showWindows();
            f.setStateFolder(stateFolder());
            QMenu* recent = f.findChild<QMenu*>(QStringLiteral("recentMenu"));
            QVERIFY(!recent->isEnabled());
            QVERIFY(f.loadDraft(first));
            QVERIFY(f.loadDraft(second));
            QVERIFY(f.loadDraft(first));
            QCOMPARE(recent->actions().size(), 2);
            QCOMPARE(recent->actions()[0]->data().toString(), QFileInfo(first).absoluteFilePath());
            QVERIFY(recent->actions()[1]->text().endsWith(QStringLiteral("second && more.json")));
            QVERIFY(recent->actions()[1]->text().startsWith(QStringLiteral("&2 ")));
        }
        // Kept in the state folder for the next run, where an entry opens its draft.
        TForm1& f = showWindows();
        f.setStateFolder(stateFolder());
        QMenu* recent = f.findChild<QMenu*>(QStringLiteral("recentMenu"));
        QCOMPARE(recent->actions().size(), 2);
        recent->actions()[1]->trigger();
        QCOMPARE(f.draftPath(), QFileInfo(second).absoluteFilePath());
        QCOMPARE(recent->actions()[0]->data().toString(), QFileInfo(second).absoluteFilePath());
    }

    // ---- Messages that say where and why

    // After a compile the line under the controls names the package's folder, with a link to open it.
    void compileTellsTheFolder()
    {
        TForm1& f = showWindows();
        QVERIFY(f.loadDraft(Fixture));
        QVERIFY(QDir(m_sandbox->path()).mkdir(QStringLiteral("quests")));
        f.settings().path = m_sandbox->filePath(QStringLiteral("quests"));
        QCOMPARE(f.compileStatus()->text(), QString());
        m_sandbox->sink.answer = true;
        m_sandbox->sink.shown.clear();
        f.Button3->click();
        QCOMPARE(m_sandbox->sink.texts().value(m_sandbox->sink.shown.size() - 1),
                 QStringLiteral("Quest generation complete"));
        const QString folder = m_sandbox->filePath(QStringLiteral("quests/ToadHunt"));
        QVERIFY(QFileInfo(folder + QStringLiteral("/__init__.py")).isFile());
        QCOMPARE(f.compileStatus()->text(),
                 QStringLiteral("Quest package written to %1 \u2014 <a href=\"%2\">Open folder</a>")
                     .arg(folder.toHtmlEscaped(), QUrl::fromLocalFile(folder).toString().toHtmlEscaped()));
        QVERIFY(f.compileStatus()->isVisible());
        // Below the controls, not over them.
        QVERIFY(f.compileStatus()->mapTo(&f, QPoint(0, 0)).y() >= f.clientScroll()->geometry().bottom());
    }

    // A drop rate that does not convert is told with its row and column, and with how to write
    // a number typed with the other decimal separator.
    void dropRateRefusalNamesTheRow_data()
    {
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("told");
        QTest::newRow("comma read with a point")
            << QChar(u'.') << "35,5"
            << "Drop row 3: drop rate '35,5' is not a valid floating point value. It is a number written with ',' as "
               "the decimal separator; drop rates are read with '.' here, so write it as 35.5.";
        QTest::newRow("point read with a comma")
            << QChar(u',') << "0.25"
            << "Drop row 3: drop rate '0.25' is not a valid floating point value. It is a number written with '.' as "
               "the decimal separator; drop rates are read with ',' here, so write it as 0,25.";
        QTest::newRow("no number") << QChar(u'.') << "abc"
                                   << "Drop row 3: drop rate 'abc' is not a valid floating point value.";
    }
    void dropRateRefusalNamesTheRow()
    {
        QFETCH(QChar, separator);
        QFETCH(QString, rate);
        QFETCH(QString, told);
        TForm1& f = showWindows();
        f.setDecimalSeparator(separator);
        QVERIFY(f.loadDraft(Fixture));
        QVERIFY(QDir(m_sandbox->path()).mkdir(QStringLiteral("quests")));
        f.settings().path = m_sandbox->filePath(QStringLiteral("quests"));
        // The third row's rate is the one its quest item drops with.
        f.StringGrid1->setCell(2, 3, rate);
        m_sandbox->sink.answer = true; // compile despite the findings
        m_sandbox->sink.shown.clear();
        f.Button3->click();
        QVERIFY2(!m_sandbox->sink.shown.isEmpty(), "nothing told");
        QCOMPARE(m_sandbox->sink.shown.last().text, told);
        QCOMPARE(m_sandbox->sink.shown.last().kind, Messages::Kind::Error);
        QCOMPARE(m_sandbox->sink.shown.last().text, told);
        QVERIFY(QDir(f.settings().path).isEmpty());
        QCOMPARE(f.compileStatus()->text(), QString());
    }

    // Each "L" and "List" button names the list it opens.
    void lookupButtonsNameTheirLists()
    {
        TForm1& f = showWindows();
        for (const SelectionWindowDefinition& def : SelectionWindowTable) {
            QPushButton* button = f.*def.button;
            QCOMPARE(button->toolTip(), QStringLiteral("Opens the list \"%1\"").arg(QLatin1String(def.caption)));
        }
    }

    // An entry put into a box, from a selection window or a row clicked, shows from its start.
    void entriesShowFromTheirStart()
    {
        TForm1& f = showWindows();
        const QString entry = QStringLiteral("A_Monster_Whose_Name_Is_Far_Too_Long_For_The_Box ( 70001 )");
        emit m_windows->selection(LookupWindow::TForm4).entryChosen(entry);
        QCOMPARE(f.Edit2->text(), entry);
        QCOMPARE(f.Edit2->cursorPosition(), 0);
        type(f.Edit3, QStringLiteral("Toad_Skin ( 9001 )"));
        f.Button4->click();
        f.Edit2->clear();
        f.StringGrid1->setSelectedRow(1);
        f.StringGrid1Click();
        QCOMPARE(f.Edit2->text(), entry);
        QCOMPARE(f.Edit2->cursorPosition(), 0);
    }

    // A selection window opens beside the main window, staggered after the one before it, and
    // the one in use comes to the front.
    void selectionWindowsBeside()
    {
        TForm1& f = showWindows();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        const QRect area = f.screen()->availableGeometry();
        for (LookupWindow w : {LookupWindow::TForm5, LookupWindow::TForm4}) {
            TSelectionForm& form = m_windows->selection(w);
            const QSize outer = form.size() + ClassicFrame;
            form.showLookupWindow();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            const QRect beside = besideWindow(f.frameGeometry(), outer, area, 28 * int(w), outer.width() / 2);
            QCOMPARE(form.pos(), beside.topLeft());
            QCOMPARE(form.size() + ClassicFrame, beside.size());
            QTRY_COMPARE(QApplication::activeWindow(), &form);
        }
        // Placed once: moved by the user, it stays where it was put.
        TSelectionForm& monsters = m_windows->selection(LookupWindow::TForm4);
        monsters.move(10, 10);
        monsters.showLookupWindow();
        QCOMPARE(monsters.pos(), QPoint(10, 10));
    }

    // ---- The keyboard

    // Tab goes through every window's controls in the order they stand, top to bottom and left to
    // right, and round again; a table is left with one press.
    void tabOrder_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("main") << "main"
                              << QStringList{"Button3",     "Button10",    "Button12",  "LabeledEdit2", "LabeledEdit1",
                                             "SpinEdit1",   "CheckBox1",   "Button11",  "ListBox1",     "Button15",
                                             "Button16",    "Button17",    "Edit5",     "Button14",     "StringGrid3",
                                             "Button18",    "Button19",    "Button20",  "Edit6",        "Button21",
                                             "Edit7",       "Button22",    "SpinEdit6", "Edit8",        "Button23",
                                             "SpinEdit7",   "StringGrid1", "Button4",   "Button5",      "Button6",
                                             "Edit2",       "Button1",     "Edit3",     "Button2",      "Edit1",
                                             "StringGrid2", "Button7",     "Button8",   "Button9",      "ComboBox4",
                                             "SpinEdit3",   "Edit4",       "Button13",  "SpinEdit2",    "CheckBox2",
                                             "SpinEdit4",   "SpinEdit5"};
        QTest::newRow("setup") << "setup" << QStringList{"LabeledEdit5", "LabeledEdit1", "LabeledEdit2", "LabeledEdit3",
                                                         "LabeledEdit4", "Button1",      "Button2"};
        // Opened with the focus on "Close"; the text above it is next.
        QTest::newRow("about") << "about" << QStringList{"Button1", "Memo1"};
        QTest::newRow("preview") << "preview" << QStringList{"FindingsList", "ScriptText"};
    }
    void tabOrder()
    {
        QFETCH(QString, window);
        QFETCH(QStringList, order);
        TForm1& f = showWindows();
        QWidget* w = &f;
        if (window == QLatin1String("setup")) {
            f.Button10->click();
            w = &m_windows->setup();
            QTRY_COMPARE(QApplication::activeWindow(), w);
        } else if (window == QLatin1String("about")) {
            f.Button11->click();
            w = &m_windows->about();
            QTRY_COMPARE(QApplication::activeWindow(), w);
        } else if (window == QLatin1String("preview")) {
            f.previewClick();
            w = f.previewForm();
            QTRY_COMPARE(QApplication::activeWindow(), w);
            w->findChild<QWidget*>(QStringLiteral("FindingsList"))->setFocus();
        } else {
            // Rows in the tables and texts in the inputs: moving through must change none of them.
            f.loadDraft(Fixture);
            type(f.Edit2, QStringLiteral("Typed ( 1 )"));
            f.Button3->setFocus();
        }
        const TQuestDefinition quest = f.questDefinition();
        const QString typed = f.Edit2->text();
        QStringList visited;
        for (int i = 0; i <= order.size(); ++i) {
            visited << focusName(order);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(visited, order + QStringList{order.first()});
        // And back.
        QStringList back;
        for (int i = 0; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            back.prepend(focusName(order));
        }
        QCOMPARE(back, order.mid(1) + QStringList{order.first()});
        QCOMPARE(f.questDefinition(), quest);
        QCOMPARE(f.Edit2->text(), typed);
    }

    // Escape closes the setup, preview, about and user guide windows.
    void escapeCloses_data()
    {
        QTest::addColumn<QString>("window");
        for (const char* w : {"setup", "preview", "about", "guide"})
            QTest::newRow(w) << w;
    }
    void escapeCloses()
    {
        QFETCH(QString, window);
        TForm1& f = showWindows();
        QWidget* w = nullptr;
        if (window == QLatin1String("setup")) {
            f.Button10->click();
            w = &m_windows->setup();
        } else if (window == QLatin1String("preview")) {
            f.previewClick();
            w = f.previewForm();
        } else if (window == QLatin1String("about")) {
            action(f, "aboutAction")->trigger();
            w = &m_windows->about();
        } else {
            action(f, "userGuideAction")->trigger();
            w = f.findChild<QWidget*>(QStringLiteral("userGuide"));
            QVERIFY(w);
            // The guide itself, from the program's resources.
            auto* guide = qobject_cast<QTextBrowser*>(w);
            QVERIFY(guide && guide->toPlainText().contains(QStringLiteral("Compile")));
        }
        QVERIFY(w);
        QTRY_COMPARE(QApplication::activeWindow(), w);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w, Qt::Key_Escape);
        QTRY_VERIFY(!w->isVisible());
    }

    // Delete in a table removes its selected row, as "Remove" does, as one step that can be undone.
    void deleteRemovesTheRow_data()
    {
        QTest::addColumn<QString>("table");
        for (const char* t : {"drop", "reward", "starter", "exchange"})
            QTest::newRow(t) << t;
    }
    void deleteRemovesTheRow()
    {
        QFETCH(QString, table);
        TForm1& f = showWindows();
        f.loadDraft(Fixture);
        const TQuestDefinition before = f.questDefinition();
        QWidget* view = nullptr;
        int rows = 0;
        const auto count = [&] {
            const TQuestDefinition q = f.questDefinition();
            return table == QLatin1String("drop")      ? q.Drops.size()
                   : table == QLatin1String("reward")  ? q.Rewards.size()
                   : table == QLatin1String("starter") ? q.StarterNpcs.size()
                                                       : q.Exchanges.size();
        };
        if (table == QLatin1String("starter")) {
            view = f.ListBox1;
            f.ListBox1->setCurrentRow(0);
        } else {
            TStringGrid* grid = table == QLatin1String("drop")     ? f.StringGrid1
                                : table == QLatin1String("reward") ? f.StringGrid2
                                                                   : f.StringGrid3;
            grid->setSelectedRow(1);
            view = grid;
        }
        rows = int(count());
        QVERIFY(rows > 0);
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Delete);
        QCOMPARE(int(count()), rows - 1);
        f.undoHistory().undo();
        QCOMPARE(f.questDefinition(), before);
        // Elsewhere Delete is the field's own.
        f.Edit2->setText(QStringLiteral("ab"));
        f.Edit2->setFocus();
        f.Edit2->setCursorPosition(0);
        QTest::keyClick(f.Edit2, Qt::Key_Delete);
        QCOMPARE(f.Edit2->text(), QStringLiteral("b"));
        QCOMPARE(f.questDefinition(), before);
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
