#include "questabout.h"
#include "questconfig.h"
#include "questgen.h"
#include "questselection.h"
#include "recordingsink.h"
#include "settings.h"
#include "windowsfixture.h"

#include <QFrame>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// How the windows take a size: the main, setup and about windows have their controls at fixed
// places and keep the size they are drawn for; a selection window's list takes all its room.
class TestWindowSize : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<RecordingSink> m_sink;
    std::unique_ptr<WindowsFixture> m_windows;

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        SetSettingsFilePath(m_dir->filePath(QStringLiteral("config.ini")));
        m_sink = std::make_unique<RecordingSink>();
        m_windows = std::make_unique<WindowsFixture>();
    }

    void cleanup()
    {
        m_windows.reset();
        m_sink.reset();
        SetSettingsFilePath(QString());
        m_dir.reset();
    }

    void fixedLayoutWindows_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QSize>("drawn"); // the client area the layout is drawn for
        QTest::newRow("main") << "main" << QSize(628, 610);
        QTest::newRow("setup") << "setup" << QSize(327, 210);
        QTest::newRow("about") << "about" << QSize(602, 133);
    }

    // Neither resized nor maximised: it would only add empty room beside the controls.
    void fixedLayoutWindows()
    {
        QFETCH(QString, window);
        QFETCH(QSize, drawn);
        QWidget* w = window == QLatin1String("main")    ? static_cast<QWidget*>(&m_windows->main())
                     : window == QLatin1String("setup") ? static_cast<QWidget*>(&m_windows->setup())
                                                        : static_cast<QWidget*>(&m_windows->about());
        QCOMPARE(w->size(), drawn);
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
        w->resize(drawn + QSize(300, 200));
        QCOMPARE(w->size(), drawn);
    }

    void selectionListsGrow_data()
    {
        QTest::addColumn<int>("window");
        for (const SelectionWindowDefinition& def : SelectionWindowTable)
            QTest::newRow(def.objectName) << int(def.window);
    }

    // The list takes the room the window is given; the filter line stays over its bottom edge.
    void selectionListsGrow()
    {
        QFETCH(int, window);
        TSelectionForm& f = m_windows->selection(LookupWindow(window));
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
        QCOMPARE(f.ListBox1->geometry(), drawn.adjusted(0, 0, 200, 150));
        QTest::keyClicks(f.ListBox1, QStringLiteral("toad"));
        QVERIFY(f.filterLine()->isVisible());
        QCOMPARE(f.filterLine()->geometry().bottom(), f.ListBox1->geometry().bottom());
        QCOMPARE(f.filterLine()->geometry().left(), f.ListBox1->geometry().left());
        QCOMPARE(f.filterLine()->width(), f.ListBox1->width());

        // And back, smaller than drawn.
        f.resize(size - QSize(100, 100));
        QCOMPARE(f.ListBox1->geometry(), drawn.adjusted(0, 0, -100, -100));
        QCOMPARE(f.filterLine()->geometry().bottom(), f.ListBox1->geometry().bottom());
        QCOMPARE(f.filterLine()->width(), f.ListBox1->width());
    }
};

QTEST_MAIN(TestWindowSize)
#include "tst_windowsize.moc"
