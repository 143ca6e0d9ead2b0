// The lookup buttons against the real test server and the sample game database: what the
// selection windows show, what a click there puts into the main window, and a whole quest
// composed that way and compiled.

#include "db/mysqlclient.h"
#include "guihelpers.h"
#include "quest/draft.h"
#include "recordingsink.h"
#include "settings/settings.h"
#include "testdb.h"
#include "testfiles.h"
#include "ui/questconfig.h"
#include "ui/questgen.h"
#include "ui/questselection.h"
#include "ui/spinedit.h"
#include "windowsandbox.h"
#include "windowsfixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// Records like RecordingSink and also lets a test look at the windows while a box is "open".
struct PeekingSink : RecordingSink {
    // Runs inside show, after the box is recorded and before the code that raised it goes on, so a
    // callback sees the windows as they stand at that moment. Left empty, the sink only records.
    std::function<void()> onShow;
    // Detailed boxes reach onShow too, because the base's showDetailed goes through this virtual
    // show. Questions do not: ask and askSave append to the record directly.
    void show(Messages::Kind kind, const QString& text, const QString& caption) override
    {
        RecordingSink::show(kind, text, caption);
        // Calling an empty std::function throws, and the tests that need no peek never set one.
        if (onShow)
            onShow();
    }
};

// Strictly ascending without regard to case, so neighbours that compare equal fail as well: "Toad"
// followed by "toad" gives 0 and returns false. A true result therefore also means no entry is
// listed twice. Lists of zero or one entry pass.
bool caselessSorted(const QStringList& list)
{
    for (qsizetype i = 1; i < list.size(); ++i) {
        if (list[i - 1].compare(list[i], Qt::CaseInsensitive) >= 0)
            return false;
    }
    return true;
}

// Entries as the lookups build them, read straight from the server for comparison.
QStringList entriesFromServer(const testdb::Login& login, const QString& sql, const QString& idField)
{
    // A connection of its own, apart from the main window's client, so that reading the expected
    // rows leaves the tested client's queries alone.
    TmySQLClient client;
    testdb::applyLogin(client, login);
    QStringList out;
    client.Connect();
    // Problems come back as marker entries, here and in the error callback below. A comparison
    // then fails with the cause in its output, where an empty list could match an equally empty
    // window.
    if (!client.Query())
        return {QStringLiteral("<no connection>")};
    // Both callbacks hold references to client and out, which are locals. They have to run before
    // this function returns, that is, within Execute below.
    client.Query()->Add(
        sql, QStringLiteral("Search 1"),
        [&](QObject*) {
            for (int r = 0; r < client.Query()->RowCount(); ++r)
                out << lookupEntry(client.Query()->FieldValue(r, QStringLiteral("name")), NameCleaning::Full,
                                   client.Query()->FieldValue(r, idField));
        },
        [&](QObject*, const QString& msg) { out << QStringLiteral("<error> ") + msg; });
    client.Execute();
    return out;
}

} // namespace

// Tests follow one pattern: openMain connects the windows, a button click runs a lookup, and the
// selection window's model is compared with rows read separately through entriesFromServer.
// Sandbox and windows are new for each test; only the login is shared.
class TestLookupWindows : public QObject {
    Q_OBJECT

private:
    // Filled once in initTestCase; the tests dereference it without checking again.
    std::optional<testdb::Login> m_login;
    // Declared before the windows because members are destroyed in reverse order: even without
    // cleanup(), the windows would go while the sink and the settings path still exist.
    std::unique_ptr<WindowSandbox<PeekingSink>> m_sandbox;
    std::unique_ptr<WindowsFixture> m_windows;
    // Borrowed from m_windows, set by openMain and valid only until cleanup() drops the windows.
    TForm1* m_main = nullptr;

    TSelectionForm& form(LookupWindow w) { return m_windows->selection(w); }

    // The program's windows, the main one shown and connected with these settings.
    TForm1& openMain(const testdb::Login& login)
    {
        // The sandbox begins with no settings file. Saving one before the main window is shown
        // keeps its first activation from opening the setup window, which would take the focus.
        TSettings s;
        s.hostname = login.host;
        s.dbname = login.database;
        s.admin = login.user;
        s.pass = login.password;
        s.path = m_sandbox->filePath(QStringLiteral("quests"));
        // The compile at the end of wholeQuestThroughLookups writes its quest folder below this
        // one.
        QDir().mkpath(s.path);
        SaveSettings(s);
        m_windows = std::make_unique<WindowsFixture>();
        m_main = &m_windows->main();
        m_main->setSettings(s);
        // Fixed here so that rates typed as "12,5" mean the same whatever the locale of the
        // machine.
        m_main->setDecimalSeparator(QLatin1Char(','));
        // The program always talks to port 3306; the test server listens elsewhere.
        return m_windows->showMainConnected(login.port);
    }

    // Clicks an entry as a user would, finding its row by exact text, case included. The window
    // must already be open and filled. A failed check returns from this helper alone: the test
    // counts as failed, but the caller's next line still runs.
    void clickEntry(LookupWindow w, const QString& entry, bool doubleClick = false)
    {
        TSelectionForm& f = form(w);
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        const int row = int(f.model()->entries().indexOf(entry));
        QVERIFY2(row >= 0, qPrintable(entry + QStringLiteral(" not in ") + f.windowTitle()));
        const QModelIndex index = f.model()->index(row, 0);
        // Must come before visualRect: a row scrolled out of view has its rectangle outside the
        // viewport, and the click would miss it.
        f.ListBox1->scrollTo(index);
        const QPoint at = f.ListBox1->visualRect(index).center();
        QTest::mouseClick(f.ListBox1->viewport(), Qt::LeftButton, {}, at);
        // The double click comes on top of the plain click above, so a double-clicked entry is
        // first selected like any other.
        if (doubleClick)
            QTest::mouseDClick(f.ListBox1->viewport(), Qt::LeftButton, {}, at);
    }

private slots:
    void initTestCase()
    {
        m_login = testdb::readerLogin();
        TESTDB_REQUIRE(m_login);
    }

    void init()
    {
        // Made before any window, since its constructor points the program at the temporary
        // settings file and puts the recording sink in place.
        m_sandbox = std::make_unique<WindowSandbox<PeekingSink>>();
        QVERIFY(m_sandbox->isValid());
    }

    void cleanup()
    {
        // The windows go first, while the sink can still take their messages and the settings path
        // still leads into the sandbox.
        m_windows.reset();
        m_main = nullptr;
        m_sandbox.reset();
    }

    void monsterLookup()
    {
        TForm1& f = openMain(*m_login);
        QVERIFY(f.mySQLClient1->Connected());
        TSelectionForm& monsters = form(LookupWindow::TForm4);
        QTest::mouseClick(f.Button1, Qt::LeftButton);
        QVERIFY(monsters.isVisible());
        const QStringList shown = monsters.model()->entries();
        // These rows arrive in the server's order of raw names, while the window orders finished
        // entries without regard to case. Hence the sort below before the lists are compared.
        QStringList expected = entriesFromServer(
            *m_login, QStringLiteral("Select * From npc where type like \"ZorMonster\" order by name"),
            QStringLiteral("id"));
        QCOMPARE(shown.size(), expected.size());
        QVERIFY(caselessSorted(shown));
        std::sort(expected.begin(), expected.end(),
                  [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        QCOMPARE(shown, expected);
        // The expected list is built with lookupEntry too, so a change in name cleaning could
        // alter both sides alike. These literal entries pin the cleaned form itself.
        QVERIFY(shown.contains(QStringLiteral("Toad_s_Bane ( 70003 )")));
        QVERIFY(shown.contains(QStringLiteral("Grandmother__Warts__Toad ( 70004 )")));

        // Text is put in first so that the click has to replace it, not merely fill an empty edit.
        type(f.Edit2, QStringLiteral("typed"));
        clickEntry(LookupWindow::TForm4, QStringLiteral("Marsh_Toad ( 70001 )"));
        QCOMPARE(f.Edit2->text(), QStringLiteral("Marsh_Toad ( 70001 )"));

        // Closed and looked up again: the same list, shown again, nothing doubled.
        monsters.close();
        QVERIFY(monsters.isHidden());
        f.Button1->click();
        QVERIFY(monsters.isVisible());
        QCOMPARE(monsters.model()->entries(), shown);
        QVERIFY(m_sandbox->sink.shown.isEmpty());
        // Other windows stay untouched.
        QVERIFY(form(LookupWindow::TForm5).isHidden());
        QCOMPARE(form(LookupWindow::TForm5).model()->rowCount(), 0);
    }

    void rewardChainFillsOneSortedList()
    {
        TForm1& f = openMain(*m_login);
        f.Button13->click();
        TSelectionForm& items = form(LookupWindow::TForm6);
        QVERIFY(items.isVisible());
        QStringList expected;
        // The order of the tables does not matter here, as the combined list is sorted before the
        // comparison.
        for (const char* table : {"etcitem", "weapon", "armor"})
            expected += entriesFromServer(*m_login, QStringLiteral("Select * From %1 order by name").arg(table),
                                          QStringLiteral("item_id"));
        std::sort(expected.begin(), expected.end(),
                  [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        QCOMPARE(items.model()->entries(), expected);
        // Checking expected is enough: it has just been found equal to the window's list.
        for (const char* entry : {"Old_Map ( 9003 )", "Ferryman_s_Pole ( 9200 )", "Mira_s__Lucky__Hood ( 9103 )"})
            QVERIFY2(expected.contains(QLatin1String(entry)), entry);
        QVERIFY(m_sandbox->sink.shown.isEmpty());

        type(f.Edit4, QStringLiteral("typed by hand"));
        clickEntry(LookupWindow::TForm6, QStringLiteral("Ferryman_s_Pole ( 9200 )"));
        QCOMPARE(f.Edit4->text(), QStringLiteral("Ferryman_s_Pole ( 9200 )"));
    }

    void rewardChainWithTrouble_data()
    {
        QTest::addColumn<QString>("change");     // run in the scratch copy
        QTest::addColumn<QStringList>("tables"); // whose entries end up in the window
        QTest::addColumn<QString>("message");    // "$db" for the scratch database's name
        QTest::addColumn<QString>("caption");
        // Rows in the window while the box is open; a negative number leaves that unchecked. The 0
        // for the empty table shows that the box comes before the weapons and armour are added.
        QTest::addColumn<int>("entriesAtMessage");
        // The empty table is told; the weapons and the armour still come in after the box.
        QTest::newRow("empty etcitem") << "DELETE FROM $db.etcitem" << QStringList{"weapon", "armor"}
                                       << "Table etcitem is empty in$db"
                                       << "Query NPC" << 0;
        // A failing link ends the chain; what came before stays.
        QTest::newRow("no weapon table") << "DROP TABLE $db.weapon" << QStringList{"etcitem"}
                                         << "Query Failure : Table '$db.weapon' doesn't exist"
                                         << "Query" << -1;
    }

    void rewardChainWithTrouble()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, tables);
        QFETCH(QString, message);
        QFETCH(QString, caption);
        QFETCH(int, entriesAtMessage);
        const auto admin = testdb::adminLogin();
        if (!admin)
            QSKIP("No admin login for scratch databases: export what tools/test-db env prints");
        // The change deletes rows or drops a table, so it runs in a scratch copy and the sample
        // database the other tests read stays whole. It has to be done before the windows connect
        // and look anything up.
        testdb::ScratchDatabase scratch(*admin);
        scratch.execIn(change);
        QVERIFY2(scratch.error().isEmpty(), qPrintable(scratch.error()));

        TForm1& f = openMain(scratch.login());
        TSelectionForm& items = form(LookupWindow::TForm6);
        // Stays -1 unless a box opens while the item window is visible. An expected 0 thus proves
        // two things: the window was already showing, and it was still empty.
        int atMessage = -1;
        m_sandbox->sink.onShow = [&] {
            if (items.isVisible())
                atMessage = items.model()->rowCount();
        };
        f.Button13->click();
        QCOMPARE(m_sandbox->sink.shown.size(), 1);
        // The scratch name is known only at run time, so the placeholder is filled in here. For a
        // database called "x", "empty in$db" becomes "empty inx", with no space between.
        QCOMPARE(m_sandbox->sink.shown[0].text, QString(message).replace(QStringLiteral("$db"), scratch.name()));
        QCOMPARE(m_sandbox->sink.shown[0].caption, caption);
        if (entriesAtMessage >= 0)
            QCOMPARE(atMessage, entriesAtMessage);
        // Only the tables named in the row are read back; asking for the dropped one would add an
        // error marker to the list.
        QStringList expected;
        for (const QString& table : tables)
            expected += entriesFromServer(scratch.login(), QStringLiteral("Select * From %1 order by name").arg(table),
                                          QStringLiteral("item_id"));
        std::sort(expected.begin(), expected.end(),
                  [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        QVERIFY(items.isVisible());
        QCOMPARE(items.model()->entries(), expected);
    }

    void npcStarterDoubleClick()
    {
        TForm1& f = openMain(*m_login);
        f.Button14->click();
        TSelectionForm& npcs = form(LookupWindow::TForm7);
        const QStringList shown = npcs.model()->entries();
        QVERIFY(caselessSorted(shown));
        // Four spawns, listed once; an apostrophe stays in an NPC's name; "Unset" is no "unset".
        QCOMPARE(shown.count(QStringLiteral("Elder_Mira ( 30501 )")), 1);
        QVERIFY(shown.contains(QStringLiteral("Old_Pell's_Stall ( 30506 )")));
        QVERIFY(shown.contains(QStringLiteral("Surveyor_Nell ( 30598 )")));
        QVERIFY(!shown.contains(QStringLiteral("Lost_Ferryman ( 30599 )")));
        QVERIFY(m_sandbox->sink.shown.isEmpty());

        // Twice on purpose: each double click appends a starter, and a repeated NPC is kept, not
        // merged.
        for (int i = 0; i < 2; ++i)
            clickEntry(LookupWindow::TForm7, QStringLiteral("Elder_Mira ( 30501 )"), true);
        QCOMPARE(f.ListBox1->count(), 2);
        QCOMPARE(f.ListBox1->item(0)->text(), QStringLiteral("Elder_Mira ( 30501 )"));
        QCOMPARE(f.ListBox1->item(1)->text(), QStringLiteral("Elder_Mira ( 30501 )"));
        // Empty even though clickEntry sends a plain click before each double click.
        QVERIFY(f.Edit5->text().isEmpty());

        // The talk lookup reads the same rows into a list that keeps their order.
        f.Button21->click();
        const QStringList talk = form(LookupWindow::TForm8).model()->entries();
        // Both checks are needed. A set hides repeats, but shown has none, so equal sizes and
        // equal sets together mean that the talk list holds each entry exactly once, in whatever
        // order.
        QCOMPARE(talk.size(), shown.size());
        QCOMPARE(QSet<QString>(talk.begin(), talk.end()), QSet<QString>(shown.begin(), shown.end()));
    }

    // A quest put together only by lookups, clicks and typed numbers, compiled byte for byte.
    void wholeQuestThroughLookups()
    {
        using enum LookupWindow;
        TForm1& f = openMain(*m_login);
        type(f.LabeledEdit2, QStringLiteral("702"));
        type(f.LabeledEdit1, QStringLiteral("HeronHunt"));
        type(f.SpinEdit1->lineEdit(), QStringLiteral("15"));
        QTest::mouseClick(f.CheckBox2, Qt::LeftButton);
        type(f.SpinEdit4->lineEdit(), QStringLiteral("1200"));
        type(f.SpinEdit5->lineEdit(), QStringLiteral("80"));

        // Each lookup window is opened once and stays open, so the loop can click entries in both
        // for every row.
        f.Button1->click();
        f.Button2->click();
        // Monster, quest item and rate of each drop row.
        const QString drops[][3] = {{"Toad_s_Bane ( 70003 )", "Heron_s_Feather ( 9005 )", "12,5"},
                                    {"Grandmother__Warts__Toad ( 70004 )", "Jar_of__Bog__Water ( 9006 )", "100"}};
        for (const auto& d : drops) {
            clickEntry(TForm4, d[0]);
            clickEntry(TForm5, d[1]);
            type(f.Edit1, d[2]);
            f.Button4->click();
        }

        f.Button21->click();
        f.Button22->click();
        f.Button23->click();
        clickEntry(TForm8, QStringLiteral("Hermit_Olek ( 30502 )"));
        clickEntry(TForm9, QStringLiteral("Heron_s_Feather ( 9005 )"));
        type(f.SpinEdit6->lineEdit(), QStringLiteral("3"));
        clickEntry(TForm10, QStringLiteral("Leech_Tooth ( 9007 )"));
        type(f.SpinEdit7->lineEdit(), QStringLiteral("2"));
        f.Button18->click();

        f.Button13->click();
        // Quest item, its count, reward item and its count. Both quest items are among the drops
        // above, which must be added first so that the combo box can offer them.
        const QString rewards[][4] = {{"Heron_s_Feather ( 9005 )", "5", "Ferryman_s_Pole ( 9200 )", "1"},
                                      {"Jar_of__Bog__Water ( 9006 )", "2", "Mira_s__Lucky__Hood ( 9103 )", "1"}};
        for (const auto& r : rewards) {
            // findText gives -1 for a missing entry, which would clear the selection; the
            // comparison with the fixture's draft below would then show the difference.
            f.ComboBox4->setCurrentIndex(f.ComboBox4->findText(r[0]));
            type(f.SpinEdit3->lineEdit(), r[1]);
            clickEntry(TForm6, r[2]);
            type(f.SpinEdit2->lineEdit(), r[3]);
            f.Button7->click();
        }

        f.Button14->click();
        clickEntry(TForm7, QStringLiteral("Elder_Mira ( 30501 )"), true);

        // Nothing may have been reported so far, so the single message counted after the compile
        // is the compile's own.
        QVERIFY(m_sandbox->sink.shown.isEmpty());
        // The fixture's draft is this quest, so the round trip of the fixtures reads this package too.
        QCOMPARE(f.questDefinition(),
                 loadDraftFile(QStringLiteral(ORVANE_FIXTURES "/ui-lookups/draft.json"), f.decimalSeparator()));
        f.Button3->click();
        QCOMPARE(m_sandbox->sink.shown.size(), 1);
        QCOMPARE(m_sandbox->sink.shown[0].text, QStringLiteral("Quest generation complete"));
        // The compile names the folder after the quest, as typed at the start.
        const QString folder = f.settings().path + QStringLiteral("/HeronHunt/");
        // A file that cannot be read yields a marker with its own path. The two paths differ, so a
        // file missing on both sides still fails.
        for (const char* file : {"__init__.py", "Start.htm", "Started.htm", "Completed.htm"})
            QCOMPARE(readFile(folder + QLatin1String(file)),
                     readFile(QStringLiteral(ORVANE_FIXTURES "/ui-lookups/expected/") + QLatin1String(file)));
    }
};

// Provides main with a QApplication and runs the private slots. The moc file is included after it
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TestLookupWindows)
#include "tst_lookupwindows.moc"
