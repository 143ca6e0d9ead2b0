#include "screenmain.h"
#include "settings/settings.h"
#include "ui/questabout.h"
#include "ui/questconfig.h"
#include "ui/questgen.h"
#include "ui/questpreview.h"
#include "ui/windowplace.h"
#include "windowsandbox.h"
#include "windowsfixture.h"

#include <QScreen>
#include <QTest>

#include <memory>

// Where windows open on a 1280 x 1024 screen at 1.5x display scaling: 853 x 683 pixels as the
// windows count them, less than the main window and some selection windows are placed for.
class TestWindowPlace : public QObject {
    Q_OBJECT

private slots:
    void fitIntoArea_data()
    {
        QTest::addColumn<QRect>("outer");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QPoint>("expected");
        const QRect small(0, 0, 853, 683);
        QTest::newRow("inside: stays") << QRect(192, 107, 496, 453) << small << QPoint(192, 107);
        QTest::newRow("touching the edges: stays") << QRect(357, 230, 496, 453) << small << QPoint(357, 230);
        QTest::newRow("below the bottom: up just enough") << QRect(296, 545, 496, 453) << small << QPoint(296, 230);
        QTest::newRow("past the right: left just enough") << QRect(393, 195, 496, 453) << small << QPoint(357, 195);
        QTest::newRow("past both") << QRect(700, 600, 496, 453) << small << QPoint(357, 230);
        QTest::newRow("under a top panel") << QRect(200, 10, 610, 160) << QRect(0, 32, 1280, 992) << QPoint(200, 32);
        QTest::newRow("left of a second screen's area")
            << QRect(1200, 100, 496, 453) << QRect(1280, 0, 1920, 1080) << QPoint(1280, 100);
        // The title bar stays reachable, so the window can still be moved and closed.
        QTest::newRow("larger than the area") << QRect(201, 102, 636, 637) << QRect(0, 24, 600, 500) << QPoint(0, 24);
    }

    void fitIntoArea()
    {
        QFETCH(QRect, outer);
        QFETCH(QRect, area);
        QFETCH(QPoint, expected);
        QCOMPARE(::fitIntoArea(outer, area), expected);
    }

    // A selection window goes beside the main window, on the side with more room, staggered.
    void besideWindow_data()
    {
        QTest::addColumn<QRect>("anchor");
        QTest::addColumn<int>("step");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("room on the right") << QRect(201, 102, 636, 700) << 0 << QRect(837, 102, 496, 480);
        QTest::newRow("staggered") << QRect(201, 102, 636, 700) << 56 << QRect(837, 158, 496, 480);
        QTest::newRow("room on the left") << QRect(1200, 102, 636, 700) << 0 << QRect(704, 102, 496, 480);
        // Too low for its height: moved up into the area, still beside.
        QTest::newRow("near the bottom") << QRect(201, 800, 636, 200) << 0 << QRect(837, 1040 - 480, 496, 480);
        // A side with room for half of it: narrower, still beside.
        QTest::newRow("narrow room") << QRect(300, 0, 1300, 700) << 0 << QRect(1600, 0, 320, 480);
        // No room on either side: as little over the main window as the area allows.
        QTest::newRow("no room") << QRect(100, 0, 1700, 700) << 0 << QRect(1920 - 496, 0, 496, 480);
    }
    void besideWindow()
    {
        QFETCH(QRect, anchor);
        QFETCH(int, step);
        QFETCH(QRect, expected);
        QCOMPARE(::besideWindow(anchor, QSize(496, 480), QRect(0, 0, 1920, 1040), step, 248), expected);
    }

    void everyWindowOnASmallScreen()
    {
        WindowSandbox<> sandbox;
        QVERIFY(sandbox.isValid());
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(area, QRect(0, 0, 853, 683));

        WindowsFixture windows;
        struct Expected {
            QWidget* window;
            QRect outer;
        };
        using W = LookupWindow;
        // Moved where the layout's place would reach past the screen; kept otherwise.
        const Expected expected[] = {
            // 636 x 637 around the controls, with the menu bar above them and the status line below.
            {&windows.main(), QRect(QPoint(201, 683 - windows.main().drawnSize().height() - ClassicFrame.height()),
                                    windows.main().drawnSize() + ClassicFrame)},
            {&windows.setup(), QRect(423, 411, 335, 237)},
            {&windows.about(), QRect(200, 158, 610, 160)},
            {&windows.selection(W::TForm4), QRect(296, 230, 496, 453)},
            {&windows.selection(W::TForm5), QRect(357, 230, 496, 453)},
            {&windows.selection(W::TForm6), QRect(308, 220, 496, 454)},
            {&windows.selection(W::TForm7), QRect(357, 195, 496, 453)},
            {&windows.selection(W::TForm8), QRect(278, 136, 496, 453)},
            {&windows.selection(W::TForm9), QRect(192, 107, 496, 453)},
            {&windows.selection(W::TForm10), QRect(192, 107, 496, 453)},
        };
        for (const Expected& e : expected) {
            QCOMPARE(QRect(e.window->pos(), e.window->size() + ClassicFrame), e.outer);
            QVERIFY2(area.contains(e.outer), qPrintable(e.window->objectName()));
        }

        // The main window's bottom row, shown, lies on the screen.
        TForm1& main = windows.showMain();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        for (QWidget* button : {static_cast<QWidget*>(main.Button3), static_cast<QWidget*>(main.Button10),
                                static_cast<QWidget*>(main.Button12)}) {
            const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
            QVERIFY2(area.contains(onScreen), qPrintable(button->objectName()));
        }

        // The script preview, placed beside the main window, lies on the screen too.
        main.previewClick();
        QWidget* preview = main.previewForm();
        QVERIFY(preview);
        QVERIFY(QTest::qWaitForWindowExposed(preview));
        QVERIFY(area.contains(QRect(preview->pos(), preview->size() + ClassicFrame)));
    }
};

ORVANE_TEST_MAIN_ON_SCREEN(TestWindowPlace, 1280, 1024, 1.5)
#include "tst_windowplace.moc"
