/*
 * Drives the entry selection windows and, in one test, the about window, through simulated clicks
 * and keys. Entries go in through addNewEntries, a click or key picks one, and the result is read
 * back from the main window's edits or its starter list. Other checks read the window's model,
 * which holds the full list and the part a filter currently shows. A fresh sandbox and set of
 * windows surrounds each test and data row, so texts, entries and filters start anew. Windows are
 * addressed by number; number 0 keeps its entries sorted, number 4 keeps them as they arrived.
 */
#include "screenmain.h"
#include "settings/settings.h"
#include "timelimit.h"
#include "ui/questabout.h"
#include "ui/questgen.h"
#include "ui/questselection.h"
#include "windowsandbox.h"
#include "windowsfixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

// Clicks a list entry the way the user does.
void clickEntry(QListView* list, int row, bool doubleClick = false)
{
    // The row counts among the entries currently shown, so a filter changes which entry a given
    // row means.
    const QModelIndex index = list->model()->index(row, 0);
    // An entry outside the visible part has a rectangle outside the viewport, and a click there
    // would miss it. Scrolling first brings it in; visualRect then gives viewport coordinates,
    // which is why the click goes to the viewport and not to the list.
    list->scrollTo(index);
    const QPoint at = list->visualRect(index).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    if (doubleClick)
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

// The full list, whether or not a filter hides part of it; shownOf gives the visible part. Tests
// compare the two to tell hiding from removing.
QStringList entriesOf(const TSelectionForm& form)
{
    return form.model()->entries();
}

// The entries the list shows, in its order.
QStringList shownOf(const TSelectionForm& form)
{
    QStringList shown;
    // rowCount and entry work on shown rows, so under a filter this loop passes over the hidden
    // entries.
    for (int row = 0; row < form.model()->rowCount(); ++row)
        shown << form.model()->entry(row);
    return shown;
}

// Keys as the user presses them: each goes to the widget of the window that has the focus.
void press(TSelectionForm& form, Qt::Key key)
{
    QTest::keyClick(form.focusWidget(), key);
}

// Sends one character per call so that the focus is looked up again before each. The first
// character opens the filter line, and a whole string sent at once would stay with the widget that
// had the focus at the start.
void typeInto(TSelectionForm& form, const QString& text)
{
    for (QChar c : text)
        QTest::keyClicks(form.focusWidget(), QString(c));
}

QStringList selectedOf(const TSelectionForm& form)
{
    QStringList selected;
    // Selected rows are rows of the shown list, so a chosen entry that the filter hides gives an
    // empty result here.
    for (const QModelIndex& index : form.ListBox1->selectionModel()->selectedIndexes())
        selected << form.model()->entry(index.row());
    return selected;
}

// Chosen to overlap: 70017 is also part of 170017, and Bog and Sedge each stand once in front and
// once behind. Sorted, the order is Bog_Toad, Eel, Fen_Newt, Marsh_Sedge, Marsh_Toad, Sedge_Bog,
// which differs from the arrival order, so a test can tell the two apart.
const QStringList Toads = {"Marsh_Toad ( 70001 )", "Bog_Toad ( 70017 )",  "Marsh_Sedge ( 70023 )",
                           "Sedge_Bog ( 70030 )",  "Fen_Newt ( 170017 )", "Eel ( 5 )"};

} // namespace

class TestQuestSelection : public QObject {
    Q_OBJECT

private:
    // Declared before the windows, so the windows are destroyed first even without cleanup,
    // members being destroyed in reverse order.
    std::unique_ptr<WindowSandbox<>> m_sandbox;
    std::unique_ptr<WindowsFixture> m_windows;
    // Borrowed from the fixture and not owned; usable between init and cleanup.
    TForm1* m_main = nullptr;

    // Numbers follow the rows of windows_data, from 0 for Form4 to 6 for Form10. The cast checks
    // no range.
    TSelectionForm& form(int window) { return m_windows->selection(LookupWindow(window)); }

private slots:
    // When the QVERIFY fails, init returns early with m_main still null; QTest then skips the test
    // function, so the null pointer is not used.
    void init()
    {
        m_sandbox = std::make_unique<WindowSandbox<>>();
        QVERIFY(m_sandbox->isValid());
        m_windows = std::make_unique<WindowsFixture>();
        m_main = &m_windows->main();
    }

    void cleanup()
    {
        // The windows go before the sandbox they were created in, the reverse of the order in
        // init.
        m_windows.reset();
        m_main = nullptr;
        m_sandbox.reset();
    }

    void windows_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        // Position and size including the window frame; the test takes the frame's share off
        // before comparing with the widget's own size.
        QTest::addColumn<QRect>("outer");
        QTest::addColumn<QString>("edit");
        QTest::newRow("TForm4") << 0 << "Form4"
                                << "Monster Selection" << QRect(296, 545, 496, 453) << "Edit2";
        QTest::newRow("TForm5") << 1 << "Form5"
                                << "Quest Item Selection" << QRect(373, 243, 496, 453) << "Edit3";
        QTest::newRow("TForm6") << 2 << "Form6"
                                << "Items Selection" << QRect(308, 220, 496, 454) << "Edit4";
        QTest::newRow("TForm7") << 3 << "Form7"
                                << "NPC Starter Selection" << QRect(393, 195, 496, 453) << "Edit5";
        QTest::newRow("TForm8") << 4 << "Form8"
                                << "NPC Talk Selection" << QRect(278, 136, 496, 453) << "Edit6";
        QTest::newRow("TForm9") << 5 << "Form9"
                                << "Quest Item Needed for NPC" << QRect(192, 107, 496, 453) << "Edit7";
        QTest::newRow("TForm10") << 6 << "Form10"
                                 << "Quest Item Reward from NPC" << QRect(192, 107, 496, 453) << "Edit8";
    }

    // Layout, and a click copying the entry into the right edit, replacing typed text.
    void windows()
    {
        QFETCH(int, window);
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QRect, outer);
        QFETCH(QString, edit);
        TSelectionForm& f = form(window);
        QCOMPARE(f.objectName(), name);
        QCOMPARE(f.windowTitle(), caption);
        QVERIFY(f.isHidden());
        QCOMPARE(f.pos(), outer.topLeft());
        // Takes 8 off the width and 27 off the height: 496 by 453 becomes 488 by 426. The list
        // below starts at 4 and is 421 high, so it ends one pixel above the bottom edge.
        QCOMPARE(f.size(), QSize(outer.width() - 8, outer.height() - 27));
        QCOMPARE(f.ListBox1->geometry(), QRect(4, 4, 477, 421));
        QCOMPARE(f.findChild<QListView*>(QStringLiteral("ListBox1")), f.ListBox1);

        auto* target = m_main->findChild<QLineEdit*>(edit);
        QVERIFY(target);
        target->setText(QStringLiteral("typed by hand"));
        f.addNewEntries({QStringLiteral("Marsh_Toad ( 70001 )"), QStringLiteral("Bog_Toad ( 70017 )")});
        f.showLookupWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QCOMPARE(f.ListBox1->visualRect(f.model()->index(1, 0)).height(), 13);
        clickEntry(f.ListBox1, 0);
        // Compared with the model's row and not with a fixed name, because the same two entries
        // stand in a different order in a sorted window than in one keeping arrival order.
        QCOMPARE(target->text(), f.model()->entry(0));
        clickEntry(f.ListBox1, 1);
        QCOMPARE(target->text(), f.model()->entry(1));
        QVERIFY(f.isVisible());
        // Keys move the selection, and the edit follows it.
        QTest::keyClick(f.ListBox1, Qt::Key_Up);
        QCOMPARE(target->text(), f.model()->entry(0));
        QCOMPARE(entriesOf(f).size(), 2);

        // Closing hides; the list stays for the next lookup, which shows the window again.
        f.close();
        QVERIFY(f.isHidden());
        // Added while the window is hidden: the list must take entries without being shown, and
        // the two from before must still be there, which makes three.
        f.addNewEntries({QStringLiteral("Fen_Toad ( 70032 )")});
        f.showLookupWindow();
        QVERIFY(f.isVisible());
        QCOMPARE(entriesOf(f).size(), 3);
        QVERIFY(m_sandbox->sink.shown.isEmpty());
    }

    void order_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<QList<QStringList>>("batches");
        QTest::addColumn<QStringList>("expected");
        // Ten entries in four batches, one of them empty. MARSH_TOAD ( 3 ) and bog_toad ( 2 )
        // repeat earlier ones in other letter case and are dropped, which leaves eight. Marsh ( 6
        // ) sorts before marsh_Toad ( 3 ) because a blank comes before an underscore.
        const QList<QStringList> batches = {
            {"marsh_Toad ( 3 )", "Bog_Toad ( 2 )", "Zeal ( 9 )", "apple ( 1 )"},
            {"Moss ( 4 )", "MARSH_TOAD ( 3 )", "Ant ( 5 )", "zulu ( 8 )", "bog_toad ( 2 )"},
            {},
            {"Marsh ( 6 )"},
        };
        // Caseless order; the first of entries equal but for letter case stays.
        QTest::newRow("sorted") << 0 << batches
                                << QStringList{"Ant ( 5 )",        "apple ( 1 )", "Bog_Toad ( 2 )", "Marsh ( 6 )",
                                               "marsh_Toad ( 3 )", "Moss ( 4 )",  "Zeal ( 9 )",     "zulu ( 8 )"};
        // Here new entries go behind those already listed, in batch order; duplicates are dropped
        // just as in the sorted window.
        QTest::newRow("arrival") << 4 << batches
                                 << QStringList{"marsh_Toad ( 3 )", "Bog_Toad ( 2 )", "Zeal ( 9 )", "apple ( 1 )",
                                                "Moss ( 4 )",       "Ant ( 5 )",      "zulu ( 8 )", "Marsh ( 6 )"};
    }

    void order()
    {
        QFETCH(int, window);
        QFETCH(QList<QStringList>, batches);
        QFETCH(QStringList, expected);
        TSelectionForm& f = form(window);
        for (const QStringList& batch : batches)
            f.addNewEntries(batch);
        QCOMPARE(entriesOf(f), expected);
        for (const QString& e : expected) {
            QVERIFY(f.containsEntry(e));
            QVERIFY(f.containsEntry(e.toUpper()));
        }
        // The id belongs to the comparison: Marsh is listed with id 6, so the same name with id 7
        // counts as another entry.
        QVERIFY(!f.containsEntry(QStringLiteral("Marsh ( 7 )")));
    }

    // A lookup adding entries around the selected one moves no choice into the main window.
    void selectionSurvivesAMerge()
    {
        TSelectionForm& f = form(0);
        f.addNewEntries({QStringLiteral("Marsh ( 2 )"), QStringLiteral("Bog ( 1 )")});
        f.showLookupWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        clickEntry(f.ListBox1, 1);
        QCOMPARE(m_main->Edit2->text(), QStringLiteral("Marsh ( 2 )"));
        // A marker: should the merge report the selection as a new choice, the edit would turn
        // back into Marsh ( 2 ).
        m_main->Edit2->setText(QStringLiteral("typed"));
        // Aa and Ant sort in front and Zeal behind, so the chosen entry moves from row 1 to row 3.
        // The selection has to follow the entry, not the row number.
        f.addNewEntries({QStringLiteral("Ant ( 3 )"), QStringLiteral("Zeal ( 4 )"), QStringLiteral("Aa ( 5 )")});
        QCOMPARE(m_main->Edit2->text(), QStringLiteral("typed"));
        const QModelIndexList selected = f.ListBox1->selectionModel()->selectedIndexes();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(f.model()->entry(selected.front().row()), QStringLiteral("Marsh ( 2 )"));
        // The current index must move along too, since the arrow keys start from it and not from
        // the selection.
        QCOMPARE(f.ListBox1->currentIndex().row(), selected.front().row());
    }

    void clickWithoutSelectionDoesNothing()
    {
        TSelectionForm& f = form(0);
        m_main->Edit2->setText(QStringLiteral("typed"));
        // Called directly, first with an empty list and then with one entry that nobody selected.
        // In both cases there is nothing to copy and the typed text has to stay.
        f.ListBox1Click();
        QCOMPARE(m_main->Edit2->text(), QStringLiteral("typed"));
        f.addNewEntries({QStringLiteral("Bog ( 1 )")});
        f.ListBox1Click();
        QCOMPARE(m_main->Edit2->text(), QStringLiteral("typed"));
    }

    void doubleClick_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<QStringList>("starters");
        QTest::addColumn<QString>("edit");
        // Twice the same entry: added twice, as "Add" does; Edit5 left empty.
        QTest::newRow("NPC Starter Selection")
            << 3 << QStringList{"Elder_Mira ( 30501 )", "Elder_Mira ( 30501 )"} << QString();
        // A double click here acts as a click: it fills Edit6 and adds nothing to the starter
        // list.
        QTest::newRow("NPC Talk Selection") << 4 << QStringList{} << QString();
    }

    void doubleClick()
    {
        QFETCH(int, window);
        QFETCH(QStringList, starters);
        QFETCH(QString, edit);
        TSelectionForm& f = form(window);
        f.addNewEntries({QStringLiteral("Elder_Mira ( 30501 )")});
        f.showLookupWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // Each round sends a single click and then a double click on the same entry. Two rounds
        // must give exactly two starters, so the single click and the clicks within the double
        // click must not add one of their own.
        for (int i = 0; i < 2; ++i)
            clickEntry(f.ListBox1, 0, true);
        QStringList listed;
        // This is the main window's starter list, which shares its name with the list of the
        // selection window.
        for (int i = 0; i < m_main->ListBox1->count(); ++i)
            listed << m_main->ListBox1->item(i)->text();
        QCOMPARE(listed, starters);
        if (window == 3)
            QCOMPARE(m_main->Edit5->text(), edit);
        else
            QCOMPARE(m_main->Edit6->text(), QStringLiteral("Elder_Mira ( 30501 )"));
    }

    // A whole table in one batch: one sort and one merge, never an insert with a scan per row.
    void largeBatch()
    {
        constexpr int Count = 100000;
        QStringList batch;
        batch.reserve(Count);
        // The fixed seed gives the same names on each run, so a failure can be repeated.
        QRandomGenerator random(42);
        for (int i = 0; i < Count; ++i) {
            QString name;
            for (int c = 0; c < 12; ++c) {
                const char letter = char('a' + random.bounded(26));
                // Subtracting 32 turns an ASCII small letter into its capital, as 97 for a becomes
                // 65 for A. About half the letters change, so a sort that heeds letter case would
                // give a different order.
                name += QChar(random.bounded(2) ? letter : char(letter - 32));
            }
            // The running number makes the entries distinct even if two names should agree. No
            // entry is therefore dropped as a duplicate, and the sorted order has just one
            // possible outcome, though std::sort is not stable.
            batch.append(name + QStringLiteral(" ( %1 )").arg(i));
        }
        QStringList reference = batch;
        QElapsedTimer timer;
        timer.start();
        // Serves twice: as the expected order and as a measure of how fast this machine sorts.
        std::sort(reference.begin(), reference.end(),
                  [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        const qint64 sortMs = timer.elapsed();

        TSelectionForm& f = form(2);
        // Shown before the entries arrive, so that the view's own work on the model's changes
        // counts in the time.
        f.showLookupWindow();
        // Half first, then the other half merged in, as a lookup chain does.
        timer.restart();
        f.addNewEntries(batch.mid(0, Count / 2));
        f.addNewEntries(batch.mid(Count / 2));
        // Runs the events queued by the two additions, such as layout and painting, before the
        // clock is read.
        QApplication::processEvents();
        const qint64 addMs = timer.elapsed();
        qInfo("sort %lld ms, add %lld ms", sortMs, addMs);
        // The limit is ten times the sort, but at least 1000 ms, then scaled. A sort of 60 ms
        // allows 1000 ms and one of 150 ms allows 1500 ms; the floor keeps a very quick sort from
        // making the limit too tight.
        QVERIFY2(addMs < qMax<qint64>(10 * sortMs, 1000) * TimeLimitScale,
                 qPrintable(QStringLiteral("adding took %1 ms, sorting %2 ms").arg(addMs).arg(sortMs)));
        QCOMPARE(f.model()->rowCount(), Count);
        QCOMPARE(entriesOf(f), reference);
    }

    // Shows the window with the given entries, the list having the focus, as a lookup leaves it.
    TSelectionForm& opened(int window, const QStringList& entries)
    {
        // Although it stands among the private slots, QTest does not run this as a test, since it
        // takes parameters.
        TSelectionForm& f = form(window);
        f.addNewEntries(entries);
        f.showLookupWindow();
        // QVERIFY cannot be used here: it returns without a value, and this function has to return
        // a reference. A window that stays inactive is therefore just reported.
        if (!QTest::qWaitForWindowActive(&f))
            qWarning("the window did not become active");
        // Typing must begin in the list, because that is where the filter is opened from.
        f.ListBox1->setFocus();
        return f;
    }

    void filter_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("count");
        QTest::newRow("word, letter case aside")
            << 0 << Toads << "tOAd" << QStringList{"Bog_Toad ( 70017 )", "Marsh_Toad ( 70001 )"} << "2 of 6";
        QTest::newRow("blank for underscore, every word")
            << 0 << Toads << "marsh sedge" << QStringList{"Marsh_Sedge ( 70023 )"} << "1 of 6";
        QTest::newRow("words in any order")
            << 0 << Toads << "bog sedge" << QStringList{"Sedge_Bog ( 70030 )"} << "1 of 6";
        // Ids are searched as plain text, so 70017 is also found inside 170017.
        QTest::newRow("id") << 0 << Toads << "70017" << QStringList{"Bog_Toad ( 70017 )", "Fen_Newt ( 170017 )"}
                            << "2 of 6";
        QTest::newRow("id and word") << 0 << Toads << "70017 fen" << QStringList{"Fen_Newt ( 170017 )"} << "1 of 6";
        QTest::newRow("nothing") << 0 << Toads << "toadstool" << QStringList{} << "0 of 6";
        // Trailing blanks make no further word, so the result is the same as for the word alone.
        QTest::newRow("blanks after") << 0 << Toads << "toad  "
                                      << QStringList{"Bog_Toad ( 70017 )", "Marsh_Toad ( 70001 )"} << "2 of 6";
        QTest::newRow("arrival order kept")
            << 4 << Toads << "toad" << QStringList{"Marsh_Toad ( 70001 )", "Bog_Toad ( 70017 )"} << "2 of 6";

        QStringList many, sedges;
        for (int i = 0; i < 20000; ++i) {
            // The number padded to five digits makes text order equal to numeric order, so sedges,
            // collected in ascending order, already matches the sorted window. Each hundredth
            // entry is a Sedge, which gives 200 of them.
            many << QStringLiteral("%1_%2 ( %3 )").arg(i % 100 ? "Bog" : "Sedge").arg(i, 5, 10, QChar(u'0')).arg(i);
            if (i % 100 == 0)
                sedges << many.last();
        }
        QTest::newRow("counts grouped") << 0 << many << "sedge" << sedges << "200 of 20,000";
    }

    void filterRule_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("passes");
        QTest::newRow("inside a word") << "ars"
                                       << "Marsh_Toad ( 1 )" << true;
        QTest::newRow("at the end") << "1 )"
                                    << "Marsh_Toad ( 1 )" << true; // "1" and ")"
        QTest::newRow("one word missing") << "marsh newt"
                                          << "Marsh_Toad ( 1 )" << false;
        // A word of 21 characters against an entry of 10: the search must end without reading past
        // the entry.
        QTest::newRow("longer than the entry") << "marsh_toad_of_the_fen"
                                               << "Marsh_Toad" << false;
        QTest::newRow("underscore typed") << "h_t"
                                          << "Marsh_Toad ( 1 )" << true;
        QTest::newRow("letters beyond ASCII") << "ÉLAN"
                                              << "Élan_Vital ( 3 )" << true;
        QTest::newRow("ASCII word after such letters") << "vital"
                                                       << "Élan_Vital ( 3 )" << true;
        // Everything up to the last letter matches, then a blank stands where the s should be. A
        // search that stops comparing too early would pass this.
        QTest::newRow("ASCII word, no match after them") << "vitals"
                                                         << "Élan_Vital ( 3 )" << false;
        // The Kelvin sign folds to k: found as the full rule finds it.
        QTest::newRow("folding into ASCII") << "kelp" << QString::fromUtf8("\u212Aelp ( 4 )") << true;
        QTest::newRow("sharp s stays one letter") << "strasse"
                                                  << "Straße ( 5 )" << false;
    }

    void filterRule()
    {
        QFETCH(QString, typed);
        QFETCH(QString, entry);
        QFETCH(bool, passes);
        QCOMPARE(ListFilter(typed).matches(entry), passes);
        // The same as every word found by Qt's own search, letter case aside.
        const QStringList words = typed.split(u' ', Qt::SkipEmptyParts);
        // Checks the table as well as the filter: a wrong expectation in a row fails here even if
        // the filter agrees with it. Both sides split at blanks alone, so an underscore stays part
        // of its word.
        QCOMPARE(passes, std::all_of(words.begin(), words.end(),
                                     [&](const QString& w) { return entry.contains(w, Qt::CaseInsensitive); }));
    }

    // Typing opens the filter line over the list's bottom edge; the list keeps its place.
    void filter()
    {
        QFETCH(int, window);
        QFETCH(QStringList, entries);
        QFETCH(QString, typed);
        QFETCH(QStringList, shown);
        QFETCH(QString, count);
        TSelectionForm& f = opened(window, entries);
        QVERIFY(f.filterLine()->isHidden());
        typeInto(f, typed);
        QVERIFY(f.filterLine()->isVisible());
        QCOMPARE(f.filterEdit()->text(), typed);
        QCOMPARE(shownOf(f), shown);
        QCOMPARE(f.filterCount()->text(), count);
        // The count must fit its label in full; the longest one tested is 200 of 20,000.
        QVERIFY(f.filterCount()->width() >= f.filterCount()->sizeHint().width());
        QCOMPARE(f.ListBox1->geometry(), QRect(4, 4, 477, 421));
        QCOMPARE(f.filterLine()->geometry().bottom(), f.ListBox1->geometry().bottom());
        QVERIFY(f.ListBox1->geometry().contains(f.filterLine()->geometry()));
        // No entry shown lies under the line.
        if (!shown.isEmpty()) {
            const QModelIndex last = f.model()->index(f.model()->rowCount() - 1);
            f.ListBox1->scrollTo(last);
            // visualRect is relative to the viewport and the line's geometry to the window, so the
            // row is moved into window coordinates before the two are compared. Without room kept
            // below the last entry, the line would cover it even when scrolled to the end.
            const QRect row = f.ListBox1->visualRect(last).translated(f.ListBox1->viewport()->mapTo(&f, QPoint()));
            QVERIFY(!row.intersects(f.filterLine()->geometry()));
        }
        // Filtering hides entries but drops none.
        QCOMPARE(entriesOf(f).size(), entries.size());
    }

    // Filtering never changes the edit; the chosen entry is selected again once it is shown.
    void filteringCopiesNothing()
    {
        TSelectionForm& f = opened(0, Toads);
        clickEntry(f.ListBox1, 4); // Marsh_Toad
        QCOMPARE(m_main->Edit2->text(), QStringLiteral("Marsh_Toad ( 70001 )"));
        m_main->Edit2->setText(QStringLiteral("typed by hand"));
        // Shows Bog_Toad and Sedge_Bog. The chosen Marsh_Toad is hidden, so nothing is selected,
        // yet neither that loss nor the new first row may reach the edit.
        typeInto(f, QStringLiteral("bog"));
        QCOMPARE(selectedOf(f), QStringList{});
        QCOMPARE(m_main->Edit2->text(), QStringLiteral("typed by hand"));
        press(f, Qt::Key_Backspace);
        press(f, Qt::Key_Backspace);
        press(f, Qt::Key_Backspace);
        // With its text deleted the filter passes everything, and the entry chosen before is
        // selected again without being copied a second time.
        QCOMPARE(f.filterCount()->text(), QStringLiteral("6 of 6"));
        QCOMPARE(selectedOf(f), QStringList{"Marsh_Toad ( 70001 )"});
        typeInto(f, QStringLiteral("toad"));
        QCOMPARE(selectedOf(f), QStringList{"Marsh_Toad ( 70001 )"});
        press(f, Qt::Key_Escape);
        QCOMPARE(selectedOf(f), QStringList{"Marsh_Toad ( 70001 )"});
        QCOMPARE(m_main->Edit2->text(), QStringLiteral("typed by hand"));
        QVERIFY(m_sandbox->sink.shown.isEmpty());
    }

    // Every keystroke gives what a fresh look at all entries gives, narrowing or widening.
    void editingTheFilter()
    {
        // Three words picked by the digits of i in base 6, so 45 gives toad_miremire ( 45 ). The
        // 216 combinations repeat within 600 entries, and the number keeps the repeats apart.
        QStringList entries;
        const QStringList words = {"bog", "mire", "reed", "toad", "sedge", "Marsh"};
        for (int i = 0; i < 600; ++i)
            entries
                << QStringLiteral("%1_%2%3 ( %4 )").arg(words[i % 6], words[(i / 6) % 6], words[(i / 36) % 6]).arg(i);
        TSelectionForm& f = opened(0, entries);
        QStringList all = entriesOf(f);
        const auto check = [&] {
            // Built anew from the text in the edit at each keystroke, so it knows nothing of
            // earlier steps. A list narrowed from a previous result has to agree with it.
            const ListFilter fresh(f.filterEdit()->text());
            QStringList expected;
            for (const QString& e : all)
                if (fresh.matches(e))
                    expected << e;
            return shownOf(f) == expected;
        };
        // The text grows to "marsh toad", shrinks to "marsh ", becomes "marsh r" and is then
        // deleted with nine backspaces for seven characters, so two of them meet an empty filter.
        // It ends as "12 bog", where narrowing starts over.
        for (const char* step : {"mar", "sh to", "ad", "\b\b\b\b", "r", "\b\b\b\b\b\b\b\b\b", "1", "2 bog"}) {
            for (QChar c : QString::fromLatin1(step)) {
                if (c == u'\b')
                    press(f, Qt::Key_Backspace);
                else
                    typeInto(f, QString(c));
                QVERIFY2(check(), qPrintable(f.filterEdit()->text()));
            }
        }
        // Makes sure the last filter shows some entries and hides others; with none or all of them
        // shown, the comparison would prove little.
        QVERIFY(f.model()->rowCount() > 0);
        QVERIFY(f.model()->rowCount() < entries.size());
    }

    void keys_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QStringList>("starters");
        // "toad" shows Bog_Toad and Marsh_Toad; the first is current, not yet chosen.
        QTest::newRow("Enter picks the first shown")
            << 0 << QList<int>{Qt::Key_Return} << "Bog_Toad ( 70017 )" << QStringList{};
        QTest::newRow("arrows within the filter")
            << 0 << QList<int>{Qt::Key_Down} << "Marsh_Toad ( 70001 )" << QStringList{};
        QTest::newRow("no further than the last")
            << 0 << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down} << "Marsh_Toad ( 70001 )" << QStringList{};
        // Down has already copied Marsh_Toad, so Up must overwrite it with Bog_Toad.
        QTest::newRow("back up") << 0 << QList<int>{Qt::Key_Down, Qt::Key_Up} << "Bog_Toad ( 70017 )" << QStringList{};
        // Down copies Marsh_Toad into the edit; Enter then adds it to the starters and leaves the
        // edit empty.
        QTest::newRow("Enter in the starter window")
            << 3 << QList<int>{Qt::Key_Down, Qt::Key_Enter} << QString() << QStringList{"Marsh_Toad ( 70001 )"};
        // The second Enter finds the same entry still current, so adding a starter must leave the
        // filter and the current row as they are.
        QTest::newRow("Enter twice adds twice") << 3 << QList<int>{Qt::Key_Return, Qt::Key_Return} << QString()
                                                << QStringList{"Bog_Toad ( 70017 )", "Bog_Toad ( 70017 )"};
    }

    void keys()
    {
        QFETCH(int, window);
        QFETCH(QList<int>, keys);
        QFETCH(QString, edit);
        QFETCH(QStringList, starters);
        TSelectionForm& f = opened(window, Toads);
        // The window's definition holds a pointer to a member of the main form, which names the
        // edit this window fills, so the test needs no table of its own.
        QLineEdit* target = m_main->*f.definition().edit;
        target->setText(QStringLiteral("typed by hand"));
        typeInto(f, QStringLiteral("toad"));
        QCOMPARE(target->text(), QStringLiteral("typed by hand"));
        for (int key : keys)
            press(f, Qt::Key(key));
        QCOMPARE(target->text(), edit);
        QStringList listed;
        for (int i = 0; i < m_main->ListBox1->count(); ++i)
            listed << m_main->ListBox1->item(i)->text();
        QCOMPARE(listed, starters);
        QVERIFY(f.isVisible());
    }

    // Enter without a filter picks the current entry, as a click does.
    void enterWithoutFilter()
    {
        // This window keeps arrival order, so the rows match the indexes of Toads: Enter takes
        // entry 0 and two steps down reach entry 2.
        TSelectionForm& f = opened(4, Toads);
        m_main->Edit6->setText(QStringLiteral("typed by hand"));
        press(f, Qt::Key_Return);
        QCOMPARE(m_main->Edit6->text(), Toads[0]);
        press(f, Qt::Key_Down);
        press(f, Qt::Key_Down);
        QCOMPARE(m_main->Edit6->text(), Toads[2]);
        m_main->Edit6->setText(QStringLiteral("typed again"));
        // The entry is already selected, so no selection change occurs. Enter has to copy it all
        // the same, or the typed text would remain.
        press(f, Qt::Key_Enter);
        QCOMPARE(m_main->Edit6->text(), Toads[2]);
        QVERIFY(f.filterLine()->isHidden());
    }

    void escapeTwiceCloses()
    {
        TSelectionForm& f = opened(0, Toads);
        typeInto(f, QStringLiteral("toadx"));
        QCOMPARE(f.filterCount()->text(), QStringLiteral("0 of 6"));
        // Taking away the x has to bring entries back from an empty list, not just narrow what is
        // shown.
        press(f, Qt::Key_Backspace);
        QCOMPARE(f.filterEdit()->text(), QStringLiteral("toad"));
        QCOMPARE(f.filterCount()->text(), QStringLiteral("2 of 6"));
        // The first Escape clears and hides the filter line and returns the focus to the list; the
        // second one, sent to the list, hides the window.
        press(f, Qt::Key_Escape);
        QVERIFY(f.isVisible());
        QVERIFY(f.filterLine()->isHidden());
        QCOMPARE(f.filterEdit()->text(), QString());
        QCOMPARE(shownOf(f), entriesOf(f));
        QCOMPARE(f.focusWidget(), f.ListBox1);
        press(f, Qt::Key_Escape);
        QVERIFY(f.isHidden());
        // Shown again by the next lookup, unfiltered.
        f.showLookupWindow();
        QCOMPARE(f.model()->rowCount(), 6);
    }

    void entriesAddedWhileFiltering_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("all");
        const QStringList added = {"Fen_Toad ( 8 )", "Moss ( 9 )", "Aa_Toad ( 10 )", "bog_toad ( 70017 )"};
        QTest::newRow("sorted") << 0
                                << QStringList{"Aa_Toad ( 10 )", "Bog_Toad ( 70017 )", "Fen_Toad ( 8 )",
                                               "Marsh_Toad ( 70001 )"}
                                << QStringList{"Aa_Toad ( 10 )",       "Bog_Toad ( 70017 )", "Eel ( 5 )",
                                               "Fen_Newt ( 170017 )",  "Fen_Toad ( 8 )",     "Marsh_Sedge ( 70023 )",
                                               "Marsh_Toad ( 70001 )", "Moss ( 9 )",         "Sedge_Bog ( 70030 )"};
        QTest::newRow("arrival") << 4
                                 << QStringList{"Marsh_Toad ( 70001 )", "Bog_Toad ( 70017 )", "Fen_Toad ( 8 )",
                                                "Aa_Toad ( 10 )"}
                                 << Toads + QStringList{"Fen_Toad ( 8 )", "Moss ( 9 )", "Aa_Toad ( 10 )"};
    }

    // A lookup while a filter is on shows the new entries that pass; the selection stays.
    void entriesAddedWhileFiltering()
    {
        QFETCH(int, window);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, all);
        TSelectionForm& f = opened(window, Toads);
        QLineEdit* target = m_main->*f.definition().edit;
        typeInto(f, QStringLiteral("toad"));
        press(f, Qt::Key_Down); // the second shown, Marsh_Toad (sorted) or Bog_Toad (arrival)
        // Read from the edit because the second entry shown depends on the window's order.
        const QString chosen = target->text();
        QCOMPARE(selectedOf(f), QStringList{chosen});
        target->setText(QStringLiteral("typed by hand"));
        // bog_toad repeats a listed entry in other letter case and is dropped, so six entries
        // become nine, four of them with toad. In the sorted window Aa_Toad and Fen_Toad come in
        // front of the chosen Marsh_Toad and move it from row 1 to row 3.
        f.addNewEntries({"Fen_Toad ( 8 )", "Moss ( 9 )", "Aa_Toad ( 10 )", "bog_toad ( 70017 )"});
        QCOMPARE(shownOf(f), shown);
        QCOMPARE(f.filterCount()->text(), QStringLiteral("4 of 9"));
        QCOMPARE(selectedOf(f), QStringList{chosen});
        QCOMPARE(f.model()->entry(f.ListBox1->currentIndex().row()), chosen);
        QCOMPARE(target->text(), QStringLiteral("typed by hand"));
        press(f, Qt::Key_Escape);
        QCOMPARE(shownOf(f), all);
        QCOMPARE(selectedOf(f), QStringList{chosen});
        QCOMPARE(target->text(), QStringLiteral("typed by hand"));
    }

    // Keys that are no text leave the list as it is; a blank alone is no filter.
    void keysThatAreNoText()
    {
        TSelectionForm& f = opened(0, Toads);
        // Sent straight to the list: a shortcut, a blank and a lone modifier key, none of which
        // may open the filter line.
        QTest::keyClick(f.ListBox1, Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(f.ListBox1, Qt::Key_Space);
        QTest::keyClick(f.ListBox1, Qt::Key_Shift);
        QVERIFY(f.filterLine()->isHidden());
        QCOMPARE(f.model()->rowCount(), 6);
    }

    void escapeClosesAboutWindow()
    {
        TForm3& about = m_windows->about();
        about.showWindow();
        QVERIFY(QTest::qWaitForWindowActive(&about));
        // Puts the focus into the text field, so that Escape has to close the window even while
        // that field is in use. The window is just hidden and can be shown again.
        about.Memo1->setFocus();
        QTest::keyClick(&about, Qt::Key_Escape);
        QVERIFY(about.isHidden());
        about.showWindow();
        QVERIFY(about.isVisible());
    }
};

// A screen that holds every window at the place its layout gives.
ORVANE_TEST_MAIN_ON_SCREEN(TestQuestSelection, 1280, 1024, 1)
#include "tst_questselection.moc"
