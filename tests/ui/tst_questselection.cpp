#include "questgen.h"
#include "questselection.h"
#include "recordingsink.h"
#include "settings.h"
#include "timelimit.h"
#include "windowsfixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

// Clicks a list entry the way the user does.
void clickEntry(QListView* list, int row, bool doubleClick = false)
{
    const QModelIndex index = list->model()->index(row, 0);
    list->scrollTo(index);
    const QPoint at = list->visualRect(index).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    if (doubleClick)
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

QStringList entriesOf(const TSelectionForm& form)
{
    return form.model()->entries();
}

} // namespace

class TestQuestSelection : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<RecordingSink> m_sink;
    std::unique_ptr<WindowsFixture> m_windows;
    TForm1* m_main = nullptr;

    TSelectionForm& form(int window) { return m_windows->selection(LookupWindow(window)); }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        SetSettingsFilePath(m_dir->filePath(QStringLiteral("config.ini")));
        m_sink = std::make_unique<RecordingSink>();
        m_windows = std::make_unique<WindowsFixture>();
        m_main = &m_windows->main();
    }

    void cleanup()
    {
        m_windows.reset();
        m_main = nullptr;
        m_sink.reset();
        SetSettingsFilePath(QString());
        m_dir.reset();
    }

    void windows_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("outer");
        QTest::addColumn<QString>("edit");
        QTest::newRow("TForm4") << 0 << "Form4" << "Monster Selection" << QRect(296, 545, 496, 453) << "Edit2";
        QTest::newRow("TForm5") << 1 << "Form5" << "Quest Item Selection" << QRect(373, 243, 496, 453) << "Edit3";
        QTest::newRow("TForm6") << 2 << "Form6" << "Items Selection" << QRect(308, 220, 496, 454) << "Edit4";
        QTest::newRow("TForm7") << 3 << "Form7" << "NPC Starter Selection" << QRect(393, 195, 496, 453) << "Edit5";
        QTest::newRow("TForm8") << 4 << "Form8" << "NPC Talk Selection" << QRect(278, 136, 496, 453) << "Edit6";
        QTest::newRow("TForm9") << 5 << "Form9" << "Quest Item Needed for NPC" << QRect(192, 107, 496, 453)
                                << "Edit7";
        QTest::newRow("TForm10") << 6 << "Form10" << "Quest Item Reward from NPC" << QRect(192, 107, 496, 453)
                                 << "Edit8";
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
        f.addNewEntries({QStringLiteral("Fen_Toad ( 70032 )")});
        f.showLookupWindow();
        QVERIFY(f.isVisible());
        QCOMPARE(entriesOf(f).size(), 3);
        QVERIFY(m_sink->shown.isEmpty());
    }

    void order_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<QList<QStringList>>("batches");
        QTest::addColumn<QStringList>("expected");
        const QList<QStringList> batches = {
            {"marsh_Toad ( 3 )", "Bog_Toad ( 2 )", "Zeal ( 9 )", "apple ( 1 )"},
            {"Moss ( 4 )", "MARSH_TOAD ( 3 )", "Ant ( 5 )", "zulu ( 8 )", "bog_toad ( 2 )"},
            {},
            {"Marsh ( 6 )"},
        };
        // Caseless order; the first of entries equal but for letter case stays.
        QTest::newRow("sorted") << 0 << batches
                                << QStringList{"Ant ( 5 )", "apple ( 1 )", "Bog_Toad ( 2 )", "Marsh ( 6 )",
                                               "marsh_Toad ( 3 )", "Moss ( 4 )", "Zeal ( 9 )", "zulu ( 8 )"};
        QTest::newRow("arrival") << 4 << batches
                                 << QStringList{"marsh_Toad ( 3 )", "Bog_Toad ( 2 )", "Zeal ( 9 )", "apple ( 1 )",
                                                "Moss ( 4 )", "Ant ( 5 )", "zulu ( 8 )", "Marsh ( 6 )"};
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
        m_main->Edit2->setText(QStringLiteral("typed"));
        f.addNewEntries({QStringLiteral("Ant ( 3 )"), QStringLiteral("Zeal ( 4 )"), QStringLiteral("Aa ( 5 )")});
        QCOMPARE(m_main->Edit2->text(), QStringLiteral("typed"));
        const QModelIndexList selected = f.ListBox1->selectionModel()->selectedIndexes();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(f.model()->entry(selected.front().row()), QStringLiteral("Marsh ( 2 )"));
        QCOMPARE(f.ListBox1->currentIndex().row(), selected.front().row());
    }

    void clickWithoutSelectionDoesNothing()
    {
        TSelectionForm& f = form(0);
        m_main->Edit2->setText(QStringLiteral("typed"));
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
        for (int i = 0; i < 2; ++i)
            clickEntry(f.ListBox1, 0, true);
        QStringList listed;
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
        QRandomGenerator random(42);
        for (int i = 0; i < Count; ++i) {
            QString name;
            for (int c = 0; c < 12; ++c) {
                const char letter = char('a' + random.bounded(26));
                name += QChar(random.bounded(2) ? letter : char(letter - 32));
            }
            batch.append(name + QStringLiteral(" ( %1 )").arg(i));
        }
        QStringList reference = batch;
        QElapsedTimer timer;
        timer.start();
        std::sort(reference.begin(), reference.end(),
                  [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        const qint64 sortMs = timer.elapsed();

        TSelectionForm& f = form(2);
        f.showLookupWindow();
        // Half first, then the other half merged in, as a lookup chain does.
        timer.restart();
        f.addNewEntries(batch.mid(0, Count / 2));
        f.addNewEntries(batch.mid(Count / 2));
        QApplication::processEvents();
        const qint64 addMs = timer.elapsed();
        qInfo("sort %lld ms, add %lld ms", sortMs, addMs);
        QVERIFY2(addMs < qMax<qint64>(10 * sortMs, 1000) * TimeLimitScale,
                 qPrintable(QStringLiteral("adding took %1 ms, sorting %2 ms").arg(addMs).arg(sortMs)));
        QCOMPARE(f.model()->rowCount(), Count);
        QCOMPARE(entriesOf(f), reference);
    }
};

QTEST_MAIN(TestQuestSelection)
#include "tst_questselection.moc"
