/*
 * Drives real windows through resizes and compares widget geometry with the pixel rectangles they
 * are drawn for. Qt Test calls init before each data row and cleanup after it, so a row gets a
 * newly built sandbox and set of windows and no size carries over from the row before. The _data
 * slots supply the rows, and the slot of the same name fetches one row, looks up the window or
 * control it names, and checks it as drawn, then after resizing. Where a layout may settle only
 * once events are handled, the QTRY macros wait for it, and the plain comparisons after them rely
 * on that wait.
 */
#include "settings/settings.h"
#include "ui/questabout.h"
#include "ui/questconfig.h"
#include "ui/questgen.h"
#include "ui/questselection.h"
#include "ui/stringgrid.h"
#include "windowsandbox.h"
#include "windowsfixture.h"

#include <QFrame>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <memory>

// How the windows take a size: the setup and about windows have their controls at fixed places
// and keep the size they are drawn for; the main window's tables and a selection window's list
// take the room they are given.
class TestWindowSize : public QObject {
    Q_OBJECT

private:
    // Declared before m_windows because members are destroyed in reverse order: should cleanup not
    // have run, the windows still go before the sandbox they were built in.
    std::unique_ptr<WindowSandbox<>> m_sandbox;
    // Held by pointer so that a test can replace the whole set of windows halfway through, as
    // mainWindowSizeIsKept does to imitate a second run.
    std::unique_ptr<WindowsFixture> m_windows;

private slots:
    // The sandbox has to exist and be valid before any window is built. A failing QVERIFY returns
    // from here at once, leaving m_windows empty, and Qt Test then does not run the test function
    // for that row.
    void init()
    {
        m_sandbox = std::make_unique<WindowSandbox<>>();
        QVERIFY(m_sandbox->isValid());
        m_windows = std::make_unique<WindowsFixture>();
    }

    void cleanup()
    {
        // The reverse of the order in init: the windows are destroyed while their sandbox still
        // exists. Resetting a pointer that is already empty does nothing.
        m_windows.reset();
        m_sandbox.reset();
    }

    void fixedLayoutWindows_data()
    {
        // The rows name the window instead of pointing to it, because Qt Test calls a _data slot
        // before init, when the windows for the row are not built yet.
        QTest::addColumn<QString>("window");
        QTest::addColumn<QSize>("drawn"); // the client area the layout is drawn for
        QTest::newRow("setup") << "setup" << QSize(327, 210);
        QTest::newRow("about") << "about" << QSize(602, 133);
    }

    // Neither resized nor maximised: it would only add empty room beside the controls.
    void fixedLayoutWindows()
    {
        QFETCH(QString, window);
        QFETCH(QSize, drawn);
        // Any name other than "setup" selects the about window, so a row for a third window needs
        // a branch here as well. The casts give both branches the one type the conditional needs.
        QWidget* w = window == QLatin1String("setup") ? static_cast<QWidget*>(&m_windows->setup())
                                                      : static_cast<QWidget*>(&m_windows->about());
        QCOMPARE(w->size(), drawn);
        // A minimum and a maximum both equal to the drawn size are what pins a Qt widget; with
        // only one of them it could still be resized in the other direction.
        QCOMPARE(w->minimumSize(), drawn);
        QCOMPARE(w->maximumSize(), drawn);
        const Qt::WindowFlags flags = w->windowFlags();
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        // Still a window of its own with a title, to be minimised and closed as before.
        QCOMPARE(w->windowType(), Qt::Window);
        QVERIFY(flags.testFlag(Qt::WindowTitleHint));
        QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));

        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // resize() is bounded by the maximum size, so asking the setup window for 627 x 410 has to
        // leave it at 327 x 210.
        w->resize(drawn + QSize(300, 200));
        QCOMPARE(w->size(), drawn);
    }

    // Every control of the main window, its parent, its place as drawn, and how it moves when the
    // window grows: "fixed", "right" (with the right edge), "groupN"/"tableN" (the Nth table group
    // from the top and its table, which take a share of the height), "belowN" (down with that
    // group's share), "bottom", "bottomWide", "bottomRight" (with the bottom edge).
    void mainWindowControls_data()
    {
        // Each rectangle is relative to the control's parent, so a control inside a group box is
        // listed by its place in that box. "window" as a parent stands for the main window's
        // client area and is translated in mainWindowControls.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("drawn");
        QTest::addColumn<QString>("role");
        QTest::newRow("LabeledEdit2") << "LabeledEdit2"
                                      << "window" << QRect(4, 16, 53, 21) << "fixed";
        QTest::newRow("LabeledEdit1") << "LabeledEdit1"
                                      << "window" << QRect(60, 16, 277, 21) << "fixed";
        QTest::newRow("SpinEdit1") << "SpinEdit1"
                                   << "window" << QRect(340, 16, 53, 22) << "fixed";
        QTest::newRow("CheckBox1") << "CheckBox1"
                                   << "window" << QRect(396, 24, 97, 17) << "fixed";
        QTest::newRow("Button11") << "Button11"
                                  << "window" << QRect(552, 4, 75, 25) << "right";
        // The digit in a role counts the groups from the top and has nothing to do with the digit
        // in the object name: GroupBox3 is group 0, GroupBox4 is 1, GroupBox1 is 2 and GroupBox2
        // is 3.
        QTest::newRow("GroupBox3") << "GroupBox3"
                                   << "window" << QRect(4, 40, 617, 117) << "group0";
        QTest::newRow("ListBox1") << "ListBox1"
                                  << "GroupBox3" << QRect(4, 16, 529, 69) << "table0";
        // A control below a table moves by its own group's share alone. The shares of the groups
        // above it already move the group box, and the coordinates here are relative to that box.
        QTest::newRow("Edit5") << "Edit5"
                               << "GroupBox3" << QRect(4, 88, 449, 21) << "below0";
        QTest::newRow("Button14") << "Button14"
                                  << "GroupBox3" << QRect(456, 88, 75, 21) << "below0";
        // Buttons beside a table follow the right edge of their group but keep their distance from
        // its top, so they do not spread out when the table becomes higher.
        QTest::newRow("Button15") << "Button15"
                                  << "GroupBox3" << QRect(536, 16, 75, 21) << "right";
        QTest::newRow("Button16") << "Button16"
                                  << "GroupBox3" << QRect(536, 40, 75, 21) << "right";
        QTest::newRow("Button17") << "Button17"
                                  << "GroupBox3" << QRect(536, 64, 75, 21) << "right";
        QTest::newRow("GroupBox4") << "GroupBox4"
                                   << "window" << QRect(4, 160, 613, 121) << "group1";
        QTest::newRow("StringGrid3") << "StringGrid3"
                                     << "GroupBox4" << QRect(8, 16, 521, 73) << "table1";
        QTest::newRow("Button18") << "Button18"
                                  << "GroupBox4" << QRect(532, 16, 75, 21) << "right";
        QTest::newRow("Button19") << "Button19"
                                  << "GroupBox4" << QRect(532, 40, 75, 21) << "right";
        QTest::newRow("Button20") << "Button20"
                                  << "GroupBox4" << QRect(532, 64, 75, 21) << "right";
        QTest::newRow("Edit6") << "Edit6"
                               << "GroupBox4" << QRect(8, 92, 121, 21) << "below1";
        QTest::newRow("Button21") << "Button21"
                                  << "GroupBox4" << QRect(132, 92, 17, 21) << "below1";
        QTest::newRow("Edit7") << "Edit7"
                               << "GroupBox4" << QRect(152, 92, 117, 21) << "below1";
        QTest::newRow("Button22") << "Button22"
                                  << "GroupBox4" << QRect(272, 92, 17, 21) << "below1";
        QTest::newRow("SpinEdit6") << "SpinEdit6"
                                   << "GroupBox4" << QRect(292, 92, 41, 22) << "below1";
        QTest::newRow("Edit8") << "Edit8"
                               << "GroupBox4" << QRect(336, 92, 109, 21) << "below1";
        QTest::newRow("Button23") << "Button23"
                                  << "GroupBox4" << QRect(448, 92, 17, 21) << "below1";
        QTest::newRow("SpinEdit7") << "SpinEdit7"
                                   << "GroupBox4" << QRect(468, 92, 41, 22) << "below1";
        QTest::newRow("GroupBox1") << "GroupBox1"
                                   << "window" << QRect(4, 284, 617, 129) << "group2";
        QTest::newRow("StringGrid1") << "StringGrid1"
                                     << "GroupBox1" << QRect(8, 20, 529, 81) << "table2";
        QTest::newRow("Button4") << "Button4"
                                 << "GroupBox1" << QRect(540, 20, 71, 25) << "right";
        QTest::newRow("Button5") << "Button5"
                                 << "GroupBox1" << QRect(540, 48, 71, 25) << "right";
        QTest::newRow("Button6") << "Button6"
                                 << "GroupBox1" << QRect(540, 76, 71, 25) << "right";
        QTest::newRow("Edit2") << "Edit2"
                               << "GroupBox1" << QRect(8, 104, 177, 21) << "below2";
        QTest::newRow("Button1") << "Button1"
                                 << "GroupBox1" << QRect(188, 104, 17, 21) << "below2";
        QTest::newRow("Edit3") << "Edit3"
                               << "GroupBox1" << QRect(208, 104, 177, 21) << "below2";
        QTest::newRow("Button2") << "Button2"
                                 << "GroupBox1" << QRect(388, 104, 17, 21) << "below2";
        QTest::newRow("Edit1") << "Edit1"
                               << "GroupBox1" << QRect(408, 104, 109, 21) << "below2";
        QTest::newRow("GroupBox2") << "GroupBox2"
                                   << "window" << QRect(4, 416, 617, 133) << "group3";
        QTest::newRow("StringGrid2") << "StringGrid2"
                                     << "GroupBox2" << QRect(8, 16, 525, 85) << "table3";
        QTest::newRow("Button7") << "Button7"
                                 << "GroupBox2" << QRect(534, 16, 75, 25) << "right";
        QTest::newRow("Button8") << "Button8"
                                 << "GroupBox2" << QRect(534, 44, 75, 25) << "right";
        QTest::newRow("Button9") << "Button9"
                                 << "GroupBox2" << QRect(534, 72, 75, 25) << "right";
        QTest::newRow("ComboBox4") << "ComboBox4"
                                   << "GroupBox2" << QRect(8, 104, 205, 21) << "below3";
        QTest::newRow("SpinEdit3") << "SpinEdit3"
                                   << "GroupBox2" << QRect(216, 103, 49, 22) << "below3";
        QTest::newRow("Edit4") << "Edit4"
                               << "GroupBox2" << QRect(268, 104, 177, 21) << "below3";
        QTest::newRow("Button13") << "Button13"
                                  << "GroupBox2" << QRect(448, 104, 17, 21) << "below3";
        QTest::newRow("SpinEdit2") << "SpinEdit2"
                                   << "GroupBox2" << QRect(468, 103, 45, 22) << "below3";
        QTest::newRow("CheckBox2") << "CheckBox2"
                                   << "window" << QRect(8, 564, 69, 17) << "bottom";
        QTest::newRow("SpinEdit4") << "SpinEdit4"
                                   << "window" << QRect(84, 560, 121, 22) << "bottom";
        QTest::newRow("SpinEdit5") << "SpinEdit5"
                                   << "window" << QRect(208, 560, 121, 22) << "bottom";
        // This button takes all the extra width of its row. At 160 px wider it ends at 8 + 561 =
        // 569, and Button10 moves to 572, which keeps the drawn gap of 3 px.
        QTest::newRow("Button3") << "Button3"
                                 << "window" << QRect(8, 584, 401, 25) << "bottomWide";
        QTest::newRow("Button10") << "Button10"
                                  << "window" << QRect(412, 584, 105, 25) << "bottomRight";
        QTest::newRow("Button12") << "Button12"
                                  << "window" << QRect(520, 584, 105, 25) << "bottomRight";
    }

    // At its default size every control stands exactly where it is drawn, below the menu bar.
    // Made larger, the tables take the room; made smaller, it scrolls; back, all is as drawn.
    void mainWindowControls()
    {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QRect, drawn);
        QFETCH(QString, role);
        TForm1& f = m_windows->showMain();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // The search goes through all descendants by object name, so it finds controls inside the
        // group boxes too. The parent check that follows makes sure the drawn rectangle is read in
        // the right coordinates.
        auto* control = f.findChild<QWidget*>(name);
        QVERIFY(control);
        QCOMPARE(control->parentWidget()->objectName(), parent == QLatin1String("window") ? "clientArea" : parent);
        QCOMPARE(f.size(), f.drawnSize());
        QCOMPARE(f.clientArea->size(), QSize(628, 610));
        // The client area starts right under the menu bar, which is why the window's drawn size is
        // higher than the 610 px of the controls.
        QCOMPARE(f.clientArea->mapTo(&f, QPoint(0, 0)), QPoint(0, f.menuBar()->height()));
        QCOMPARE(control->geometry(), drawn);

        // Larger: 160 px wider, 200 px higher, 50 px for each table group.
        const int dx = 160;
        const int dy = 200;
        f.resize(f.drawnSize() + QSize(dx, dy));
        // The scroll area passes the new size on to the client area, so wait for 788 x 810 before
        // looking at any control.
        QTRY_COMPARE(f.clientArea->size(), QSize(628 + dx, 610 + dy));
        // Only the "group" branch uses this number. Roles without a digit get 0, and the role must
        // not be empty, since back() needs a last character.
        const int group = role.back().isDigit() ? role.back().digitValue() : 0;
        // Four table groups divide the extra height evenly. A dy that is not a multiple of 4 would
        // leave a remainder this expectation does not account for.
        const int share = dy / 4;
        QRect expected = drawn;
        // A "fixed" role matches no branch and keeps the drawn rectangle. As an example, GroupBox2
        // is group 3: its top goes from 416 to 416 + 3 * 50 = 566, its height from 133 to 183 and
        // its width from 617 to 777.
        if (role == QLatin1String("right"))
            expected.translate(dx, 0);
        else if (role.startsWith(QLatin1String("group")))
            expected = QRect(drawn.x(), drawn.y() + group * share, drawn.width() + dx, drawn.height() + share);
        else if (role.startsWith(QLatin1String("table")))
            expected.adjust(0, 0, dx, share);
        else if (role.startsWith(QLatin1String("below")))
            expected.translate(0, share);
        else if (role == QLatin1String("bottom"))
            expected.translate(0, dy);
        else if (role == QLatin1String("bottomWide"))
            expected = QRect(drawn.x(), drawn.y() + dy, drawn.width() + dx, drawn.height());
        else if (role == QLatin1String("bottomRight"))
            expected.translate(dx, dy);
        QCOMPARE(control->geometry(), expected);
        QVERIFY(!f.clientScroll()->verticalScrollBar()->isVisible());
        // The labels stay over their spin edits.
        for (auto [label, spin] : {std::pair<QWidget*, QWidget*>{f.Label2, f.SpinEdit4}, {f.Label3, f.SpinEdit5}})
            QCOMPARE(label->y(), spin->y() - 12);

        // Smaller than drawn: nothing moves, the controls scroll into view.
        f.resize(500, 400);
        // 500 x 400 is less than the 628 x 610 the controls need, so the client area must keep its
        // drawn size and the scroll bar must appear instead.
        QTRY_VERIFY(f.clientScroll()->verticalScrollBar()->isVisible());
        QCOMPARE(f.clientArea->size(), QSize(628, 610));
        QCOMPARE(control->geometry(), drawn);
        // With margins of 0 this scrolls no further than needed to bring the control into view.
        f.clientScroll()->ensureWidgetVisible(control, 0, 0);
        const QRect shown(control->mapTo(f.clientScroll()->viewport(), QPoint(0, 0)), control->size());
        // Overlapping the viewport is enough, because a group box 617 px wide can never fit whole
        // into a window 500 px wide.
        QVERIFY2(f.clientScroll()->viewport()->rect().intersects(shown), qPrintable(name));

        f.resize(f.drawnSize());
        QTRY_COMPARE(f.clientArea->size(), QSize(628, 610));
        QCOMPARE(control->geometry(), drawn);
    }

    // Each grid's columns show their headings in full and fill the grid; a wider grid widens them.
    void gridColumnsFitTheirHeadings()
    {
        TForm1& f = m_windows->showMain();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // All three grids share one window, so each pass has to put the window back to its drawn
        // size before the next grid is measured.
        for (TStringGrid* grid : {f.StringGrid1, f.StringGrid2, f.StringGrid3}) {
            // Reads the current widths anew on each call, which lets QTRY_COMPARE below call it
            // repeatedly until the columns have settled.
            const auto widths = [grid] {
                QList<int> w;
                for (int c = 0; c < grid->columnCount(); ++c)
                    w << grid->columnWidth(c);
                return w;
            };
            const QList<int> drawn = widths();
            int total = 0;
            for (int c = 0; c < grid->columnCount(); ++c) {
                const QString heading = grid->cell(c, 0);
                // Row 0 holds the headings. A column must leave at least 6 px beyond the text as
                // measured in the grid's own font.
                QVERIFY2(grid->fontMetrics().horizontalAdvance(heading) + 6 <= drawn[c], qPrintable(heading));
                total += drawn[c];
            }
            // Columns adding up to more than the viewport would push the last one partly out of
            // sight.
            QVERIFY2(total <= grid->viewport()->width(), qPrintable(grid->objectName()));
            f.resize(f.drawnSize() + QSize(200, 0));
            QTRY_COMPARE(f.clientArea->width(), 828);
            const QList<int> wider = widths();
            int widerTotal = 0;
            for (int c = 0; c < grid->columnCount(); ++c) {
                QVERIFY(wider[c] >= drawn[c]);
                widerTotal += wider[c];
            }
            // The 200 px must reach the columns in full: if dividing them lost even one pixel to
            // rounding, the sum would not match.
            QCOMPARE(widerTotal, total + 200);
            f.resize(f.drawnSize());
            QTRY_COMPARE(widths(), drawn);
        }
        // The drop table's are drawn wide enough already.
        QCOMPARE(f.StringGrid1->columnWidth(0), 198);
    }

    // The main window is resizable and maximisable; its size and place are kept for the next run.
    void mainWindowSizeIsKept()
    {
        const QString state = m_sandbox->filePath(QStringLiteral("state"));
        QSize size;
        {
            // The reference is confined to this block because the window it refers to is destroyed
            // when m_windows is replaced below.
            TForm1& f = m_windows->main();
            f.setStateFolder(state);
            QVERIFY(f.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
            QVERIFY(f.maximumSize().width() > f.drawnSize().width());
            m_windows->showMain();
            QVERIFY(QTest::qWaitForWindowExposed(&f));
            f.resize(f.drawnSize() + QSize(120, 90));
            QTRY_COMPARE(f.size(), f.drawnSize() + QSize(120, 90));
            // Copied out by value, since the comparison at the end happens after this window is
            // gone.
            size = f.size();
            QVERIFY(f.close());
        }
        // The new set is built before the assignment destroys the old one. The sandbox stays the
        // same, so the state folder is still there for the second window.
        m_windows = std::make_unique<WindowsFixture>();
        TForm1& next = m_windows->main();
        // Without a state folder the new window has its drawn size, which shows that the size
        // found afterwards comes from the folder and not from anything left in memory.
        QCOMPARE(next.size(), next.drawnSize());
        next.setStateFolder(state);
        // The kept size applies as soon as the folder is set, before the window is shown.
        QCOMPARE(next.size(), size);
    }

    void selectionListsGrow_data()
    {
        QTest::addColumn<int>("window");
        // The rows come from the same table that defines the selection windows, so a window added
        // there is tested without a change here. The window travels as an int and is cast back to
        // LookupWindow in the test.
        for (const SelectionWindowDefinition& def : SelectionWindowTable)
            QTest::newRow(def.objectName) << int(def.window);
    }

    // The list takes the room the window is given; the filter line stays over its bottom edge.
    void selectionListsGrow()
    {
        QFETCH(int, window);
        TSelectionForm& f = m_windows->selection(LookupWindow(window));
        // Read before the window is shown, so that the comparisons after showing it prove that
        // opening neither moves nor resizes it.
        const QPoint place = f.pos();
        const QSize size = f.size();
        f.addNewEntries({QStringLiteral("Marsh_Toad ( 70001 )"), QStringLiteral("Bog_Toad ( 70017 )")});
        f.showLookupWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // Opened as drawn.
        QCOMPARE(f.pos(), place);
        QCOMPARE(f.size(), size);
        const QRect drawn(4, 4, 477, 421);
        QCOMPARE(f.ListBox1->geometry(), drawn);

        f.resize(size + QSize(200, 150));
        // Only the right and bottom edges move: the list grows from 477 x 421 to 677 x 571, with
        // its corner still at 4, 4.
        QCOMPARE(f.ListBox1->geometry(), drawn.adjusted(0, 0, 200, 150));
        // The keys go to the list, not to the filter line; typing in the list is what brings the
        // filter line up.
        QTest::keyClicks(f.ListBox1, QStringLiteral("toad"));
        QVERIFY(f.filterLine()->isVisible());
        QCOMPARE(f.filterLine()->geometry().bottom(), f.ListBox1->geometry().bottom());
        QCOMPARE(f.filterLine()->geometry().left(), f.ListBox1->geometry().left());
        QCOMPARE(f.filterLine()->width(), f.ListBox1->width());

        // And back, smaller than drawn.
        f.resize(size - QSize(100, 100));
        // The filter line is still open here, so this also checks that it follows the list when it
        // shrinks to 377 x 321.
        QCOMPARE(f.ListBox1->geometry(), drawn.adjusted(0, 0, -100, -100));
        QCOMPARE(f.filterLine()->geometry().bottom(), f.ListBox1->geometry().bottom());
        QCOMPARE(f.filterLine()->width(), f.ListBox1->width());
    }
};

// Supplies main() with an application object for the widgets and runs the private slots. The moc
// output has to be included after the class because the class is declared in a source file.
QTEST_MAIN(TestWindowSize)
#include "tst_windowsize.moc"
