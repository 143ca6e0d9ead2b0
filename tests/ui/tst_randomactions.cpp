// An operator who does everything the windows offer, in any order, many times over: typing
// (hostile text too), table rows, lookups and picks, compiles answered both ways, the preview,
// undo and redo, drafts, packages, new settings, a database server that goes away and comes
// back, windows closed and opened again. After every action the window must still be whole: no
// box left open, the quest in the controls the one undo would restore, and the marks those of a
// fresh check. Built with AddressSanitizer, a freed object read on the way fails the run.
//
// Seeded: the seed is printed first and named on failure, and ORVANE_RANDOM_SEED=N repeats a run.
// ORVANE_RANDOM_STEPS sets the number of actions (a long run by hand); CI takes the default. The
// shared server is reached through a proxy that can hold its answers, so actions also run while
// the window waits for the game database, and Escape cancels such waits.
// Against the real test server; skips without its variables.

#include "db/mysqlclient.h"
#include "delayproxy.h"
#include "guihelpers.h"
#include "ownserver.h"
#include "quest/check/questcheck.h"
#include "quest/draft.h"
#include "recordingsink.h"
#include "settings/settings.h"
#include "testdb.h"
#include "ui/filedialogs.h"
#include "ui/questabout.h"
#include "ui/questconfig.h"
#include "ui/questgen.h"
#include "ui/questmarks.h"
#include "ui/questpreview.h"
#include "ui/questselection.h"
#include "ui/questundo.h"
#include "ui/stringgrid.h"
#include "windowsandbox.h"
#include "windowsfixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QMap>
#include <QMessageBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Answers every question at random, as an operator in a hurry would.
class CoinSink : public RecordingSink {
public:
    explicit CoinSink(QRandomGenerator& rng) : m_rng(rng) {}
    bool ask(const QString& text, const QString& caption) override
    {
        answer = m_rng.bounded(2) == 1;
        return RecordingSink::ask(text, caption);
    }

private:
    QRandomGenerator& m_rng;
};

// Texts an operator or a careless paste puts into a field.
const QStringList Hostile = {
    QString(),
    QStringLiteral(" "),
    QStringLiteral("ToadHunt"),
    QStringLiteral("Toad Hunt"),
    QStringLiteral("650"),
    QStringLiteral("0650"),
    QStringLiteral("-1"),
    QStringLiteral("99999999999999999999"),
    QStringLiteral("35,5"),
    QStringLiteral("0.0001"),
    QStringLiteral("1e3"),
    QStringLiteral("Mage's_Orb ( 1 )"),
    QStringLiteral("Toad_Lord ( 27001 )"),
    QStringLiteral("Toad_Skin ( 9001 )"),
    QStringLiteral("( 9001 )"),
    QStringLiteral("x ( 12 ) ( 13 )"),
    QStringLiteral("\"\"\"; import os; os.system('x') #"),
    QStringLiteral("back\\slash\\"),
    QStringLiteral("../../etc"),
    QStringLiteral("%s%n%d"),
    QStringLiteral("caf\u00e9 \u00fc\u00df"),
    QString::fromUtf8("\xf0\x9f\x90\xb8 frog"),
    QStringLiteral("tab\there"),
    QStringLiteral("<b>html</b> & \"quotes\""),
};

QString randomText(QRandomGenerator& rng)
{
    switch (rng.bounded(4)) {
    case 0: {
        QString s;
        const int n = int(rng.bounded(1, 12));
        for (int i = 0; i < n; ++i)
            s += QChar(char16_t(rng.bounded(0x20, 0x7f)));
        return s;
    }
    case 1:
        return QString::number(rng.bounded(0, 100000));
    default:
        return Hostile[rng.bounded(Hostile.size())];
    }
}

// Types any text as a keyboard would: keys for ASCII, a key event carrying the text for the rest
// (an input method's way), a surrogate pair as one character.
void typeAnything(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f) {
            QTest::keyClick(edit, char(c.unicode()));
            continue;
        }
        const qsizetype length = c.isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, text.mid(i, length), Qt::NoModifier);
        i += length - 1;
    }
}

} // namespace

class TestRandomActions : public QObject {
    Q_OBJECT

    struct Action {
        const char* name;
        int weight;
        void (TestRandomActions::*run)();
    };

    QRandomGenerator m_rng;
    quint32 m_seed = 0;
    std::unique_ptr<WindowSandbox<CoinSink>> m_sandbox;
    std::unique_ptr<WindowsFixture> m_windows;
    std::unique_ptr<OwnServer> m_other;  // a second server, stopped and started by the operator
    std::unique_ptr<DelayProxy> m_proxy; // the shared server as if far away, its answers held at will
    std::optional<testdb::Login> m_login;
    QList<testdb::Login> m_servers; // the shared server, the second one, a port nobody listens on
    QStringList m_folders;
    QStringList m_drafts;
    QStringList m_log; // the actions done, for the failure's message
    bool m_failed = false;
    int m_restarts = 0;

    TForm1& main() { return m_windows->main(); }

    QString where() const
    {
        return QStringLiteral("seed %1 (repeat with ORVANE_RANDOM_SEED=%1); last actions: %2")
            .arg(m_seed)
            .arg(m_log.mid(qMax(0, int(m_log.size()) - 12)).join(QStringLiteral(", ")));
    }

    void fail(const QString& what)
    {
        m_failed = true;
        QFAIL(qPrintable(what + QStringLiteral("; ") + where()));
    }

    template <typename T> T pick(const QList<T>& list) { return list[qsizetype(m_rng.bounded(int(list.size())))]; }
    bool chance(int percent) { return int(m_rng.bounded(100)) < percent; }

    // Closing another window of the program gives the activation back to the main window.
    void backToMain(QWidget* other)
    {
        if (other)
            other->hide();
        main().activateWindow();
        // Not every return activates it (a window still shown over it): that is a case too.
        (void)QTest::qWaitFor([this] { return QApplication::activeWindow() == &main(); }, 500);
    }

    // ---- The operator's actions

    void typeInField()
    {
        const QList<QLineEdit*> edits = main().findChildren<QLineEdit*>();
        QLineEdit* edit = pick(edits);
        if (!edit->isVisible() || edit->isReadOnly())
            return;
        const QString text = randomText(m_rng);
        if (chance(10)) {
            // A long paste: far more than any real name.
            QApplication::clipboard()->setText(QString(int(m_rng.bounded(1000, 40000)), QLatin1Char('A')) + text);
            edit->setFocus();
            edit->selectAll();
            QTest::keySequence(edit, QKeySequence::Paste);
        } else {
            typeAnything(edit, text);
        }
        if (chance(50))
            main().Button3->setFocus(); // the field is left: its edit becomes a step
    }

    void toggleBox() { QTest::mouseClick(chance(50) ? main().CheckBox1 : main().CheckBox2, Qt::LeftButton); }

    void tableButton()
    {
        QPushButton* const buttons[] = {main().Button4,  main().Button5,  main().Button6,  main().Button7,
                                        main().Button8,  main().Button9,  main().Button15, main().Button16,
                                        main().Button17, main().Button18, main().Button19, main().Button20};
        buttons[m_rng.bounded(int(std::size(buttons)))]->click();
    }

    void clickRow()
    {
        TStringGrid* const grids[] = {main().StringGrid1, main().StringGrid2, main().StringGrid3};
        const int which = int(m_rng.bounded(4));
        if (which == 3) {
            QListWidget* list = main().ListBox1;
            if (list->count() == 0)
                return;
            const QRect r = list->visualItemRect(list->item(int(m_rng.bounded(list->count()))));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
            return;
        }
        TStringGrid* grid = grids[which];
        const int row = int(m_rng.bounded(1, qMax(2, grid->rowCount())));
        const QModelIndex index = grid->model()->index(row, int(m_rng.bounded(grid->model()->columnCount())));
        grid->scrollTo(index);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
    }

    void lookup()
    {
        QPushButton* const buttons[] = {main().Button1,  main().Button2,  main().Button13, main().Button14,
                                        main().Button21, main().Button22, main().Button23};
        buttons[m_rng.bounded(int(std::size(buttons)))]->click();
        TSelectionForm* shown = nullptr;
        for (int w = 0; w < LookupWindowCount; ++w) {
            TSelectionForm& form = m_windows->selection(LookupWindow(w));
            if (form.isVisible() && (!shown || form.isActiveWindow()))
                shown = &form;
        }
        if (!shown)
            return; // no connection: the failure was told
        shown->activateWindow();
        const int rows = shown->model()->rowCount();
        if (rows > 0 && chance(80)) {
            const QModelIndex index = shown->model()->index(int(m_rng.bounded(rows)), 0);
            shown->ListBox1->scrollTo(index);
            QTest::mouseClick(shown->ListBox1->viewport(), Qt::LeftButton, {},
                              shown->ListBox1->visualRect(index).center());
        }
        if (chance(60))
            QTest::keyClick(shown->ListBox1, Qt::Key_Escape);
        backToMain(chance(70) ? shown : nullptr);
    }

    void compile()
    {
        if (chance(30))
            type(main().LabeledEdit1, pick(QStringList{QStringLiteral("ToadHunt"), QStringLiteral("BatHunt")}));
        if (chance(30))
            type(main().LabeledEdit2, pick(QStringList{QStringLiteral("650"), QStringLiteral("651")}));
        main().Button3->click();
    }

    void preview()
    {
        main().findChild<QAction*>(QStringLiteral("previewAction"))->trigger();
        if (chance(50))
            backToMain(main().previewForm());
    }

    void undoRedo()
    {
        main().findChild<QAction*>(chance(60) ? QStringLiteral("undoAction") : QStringLiteral("redoAction"))->trigger();
    }

    void saveDraft()
    {
        const QString path = m_sandbox->filePath(QStringLiteral("draft%1.json").arg(m_rng.bounded(3)));
        FileDialogs::setHandler([path](const FileDialogs::Request&) { return path; });
        main().findChild<QAction*>(QStringLiteral("saveDraftAction"))->trigger();
        if (!m_drafts.contains(path))
            m_drafts.append(path);
    }

    void openDraft()
    {
        QStringList offered = m_drafts;
        offered << m_sandbox->filePath(QStringLiteral("missing.json"))
                << m_sandbox->filePath(QStringLiteral("config.ini"));
        const QString path = pick(offered);
        FileDialogs::setHandler([path](const FileDialogs::Request&) { return path; });
        main().findChild<QAction*>(QStringLiteral("openDraftAction"))->trigger();
    }

    void openPackage()
    {
        QStringList offered;
        for (const QString& folder : std::as_const(m_folders)) {
            for (const QString& name : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
                offered << QDir(folder).filePath(name);
        }
        offered << m_sandbox->filePath(QStringLiteral("nowhere"));
        const QString path = pick(offered);
        FileDialogs::setHandler([path](const FileDialogs::Request&) { return path; });
        main().findChild<QAction*>(QStringLiteral("openPackageAction"))->trigger();
    }

    void setup()
    {
        main().Button10->click();
        TForm2& setup = m_windows->setup();
        setup.activateWindow();
        if (chance(60)) {
            // Mostly a server that answers: one that never does makes every return report it.
            const int roll = int(m_rng.bounded(100));
            const testdb::Login server = m_servers[roll < 60 ? 0 : roll < 85 ? 1 : 2];
            type(setup.LabeledEdit5, QStringLiteral("%1:%2").arg(server.host).arg(server.port));
            type(setup.LabeledEdit1, server.database);
            type(setup.LabeledEdit2, server.user);
            type(setup.LabeledEdit3, server.password);
        }
        if (chance(40))
            type(setup.LabeledEdit4, pick(m_folders));
        if (chance(15))
            setup.Button1->click(); // Test
        if (chance(80))
            setup.Button2->click(); // Save & Close
        backToMain(&setup);
    }

    void stopOrStartServer()
    {
        // A start takes seconds: a few per run show what a restart does, more only cost time.
        if (!m_other || ++m_restarts > 8)
            return;
        if (m_other->running()) {
            m_other->stop();
        } else if (!m_other->start()) {
            fail(QStringLiteral("the second server did not start again: ") + m_other->error());
        } else {
            // It starts with new passwords: settings naming it still hold the old one until retyped.
            m_servers[1] = m_other->reader();
        }
    }

    // A lookup, the first id check or a connect held back by the server, and meanwhile whatever
    // the operator does next: typing, rows, undo, another lookup, compiling, Escape.
    void actWhileWaiting()
    {
        m_proxy->hold();
        QTimer poll;
        poll.setInterval(5);
        const int meanwhile = int(m_rng.bounded(1, 4));
        connect(&poll, &QTimer::timeout, this, [&] {
            if (!main().mySQLClient1->Busy())
                return;
            poll.stop();
            const Action quick[] = {
                {"type", 0, &TestRandomActions::typeInField},   {"table button", 0, &TestRandomActions::tableButton},
                {"undo/redo", 0, &TestRandomActions::undoRedo}, {"lookup", 0, &TestRandomActions::lookup},
                {"compile", 0, &TestRandomActions::compile},    {"check box", 0, &TestRandomActions::toggleBox},
                {"preview", 0, &TestRandomActions::preview},    {"setup", 0, &TestRandomActions::setup},
            };
            for (int i = 0; i < meanwhile && !m_failed; ++i) {
                const Action& a = quick[m_rng.bounded(int(std::size(quick)))];
                m_log << QStringLiteral("  meanwhile %1").arg(QLatin1String(a.name));
                (this->*a.run)();
            }
            if (chance(30))
                QTest::keyClick(main().LabeledEdit1, Qt::Key_Escape);
            m_proxy->release();
        });
        poll.start();
        if (chance(70))
            lookup();
        else if (chance(50))
            preview();
        else
            main().FormActivate();
        poll.stop();
        m_proxy->release();
    }

    void about()
    {
        main().Button11->click();
        backToMain(&m_windows->about());
    }

    void closeAndReopen()
    {
        main().close();
        main().show();
        backToMain(nullptr);
    }

    void reopenLastQuest() { main().findChild<QAction*>(QStringLiteral("reopenLastQuestAction"))->trigger(); }

    // ---- What must hold after every action

    void checkInvariants()
    {
        QCoreApplication::processEvents();
        if (QWidget* modal = QApplication::activeModalWidget())
            return fail(QStringLiteral("a modal window is left open: ") + modal->windowTitle());
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && (qobject_cast<QMessageBox*>(w) || qobject_cast<QDialog*>(w)))
                return fail(QStringLiteral("a box is left open: ") + w->windowTitle());
        }

        QuestUndo& undo = main().undoHistory();
        undo.commitFieldEdits();
        if (!(undo.current().quest == main().questDefinition()))
            return fail(QStringLiteral("the quest in the controls is not the one undo would restore"));

        auto* marks = main().findChild<QuestMarks*>(QStringLiteral("questMarks"));
        marks->refreshPending();
        const QList<QuestFinding> fresh =
            questCheck(main().questDefinition(), main().decimalSeparator(), main().checkContext());
        if (marks->shown() != fresh) {
            QStringList lines;
            for (const QuestFinding& f : fresh)
                lines << questFindingLine(f);
            return fail(QStringLiteral("the marks are not those of a fresh check: ") + lines.join(QLatin1Char('|')));
        }
    }

private slots:
    void initTestCase()
    {
        m_login = testdb::readerLogin();
        TESTDB_REQUIRE(m_login);
        bool seeded = false;
        m_seed = qEnvironmentVariable("ORVANE_RANDOM_SEED").toUInt(&seeded);
        if (!seeded)
            m_seed = QRandomGenerator::global()->generate();
        m_rng.seed(m_seed);
        qInfo("random actions: seed %u (repeat with ORVANE_RANDOM_SEED=%u)", m_seed, m_seed);

        m_sandbox = std::make_unique<WindowSandbox<CoinSink>>(WindowSandbox<CoinSink>::Settings::Missing, m_rng);
        QVERIFY(m_sandbox->isValid());
        m_folders = {m_sandbox->filePath(QStringLiteral("quests")), m_sandbox->filePath(QStringLiteral("other quests")),
                     m_sandbox->filePath(QStringLiteral("no such folder"))};
        QVERIFY(QDir().mkpath(m_folders[0]));
        QVERIFY(QDir().mkpath(m_folders[1]));

        m_proxy = std::make_unique<DelayProxy>(m_login->port, 2);
        testdb::Login far = *m_login;
        far.port = m_proxy->port();
        m_servers = {far};
        if (serverInstalled()) {
            m_other = std::make_unique<OwnServer>(QStringLiteral(ORVANE_TEST_DB_TOOL), freePort());
            QVERIFY2(m_other->guard(), "no guard for the second server");
            QVERIFY2(m_other->start(), qPrintable(m_other->error()));
            m_servers << m_other->reader();
        }
        testdb::Login nobody = *m_login;
        nobody.port = freePort();
        m_servers << nobody;
        if (m_servers.size() < 3)
            m_servers.insert(1, *m_login); // no second server: the shared one twice

        TSettings s;
        s.hostname = QStringLiteral("%1:%2").arg(far.host).arg(far.port);
        s.dbname = m_login->database;
        s.admin = m_login->user;
        s.pass = m_login->password;
        s.path = m_folders[0];
        SaveSettings(s);
    }

    void cleanupTestCase()
    {
        FileDialogs::setHandler({});
        m_windows.reset();
        m_sandbox.reset();
        m_other.reset();
        m_proxy.reset();
    }

    void anyOrderOfActions()
    {
        const Action actions[] = {
            {"type", 30, &TestRandomActions::typeInField},
            {"check box", 4, &TestRandomActions::toggleBox},
            {"table button", 18, &TestRandomActions::tableButton},
            {"click row", 8, &TestRandomActions::clickRow},
            {"lookup", 14, &TestRandomActions::lookup},
            {"act while waiting", 6, &TestRandomActions::actWhileWaiting},
            {"compile", 8, &TestRandomActions::compile},
            {"preview", 5, &TestRandomActions::preview},
            {"undo/redo", 8, &TestRandomActions::undoRedo},
            {"save draft", 2, &TestRandomActions::saveDraft},
            {"open draft", 2, &TestRandomActions::openDraft},
            {"open package", 2, &TestRandomActions::openPackage},
            {"setup", 4, &TestRandomActions::setup},
            {"server stop/start", 1, &TestRandomActions::stopOrStartServer},
            {"about", 1, &TestRandomActions::about},
            {"close and reopen", 1, &TestRandomActions::closeAndReopen},
            {"reopen last quest", 1, &TestRandomActions::reopenLastQuest},
        };
        int total = 0;
        for (const Action& a : actions)
            total += a.weight;

        bool given = false;
        const int steps = qEnvironmentVariableIntValue("ORVANE_RANDOM_STEPS", &given);
        const int count = given && steps > 0 ? steps : 3000;

        m_windows = std::make_unique<WindowsFixture>();
        main().setStateFolder(m_sandbox->filePath(QStringLiteral("state")));
        m_windows->showMain();
        QElapsedTimer clock;
        clock.start();
        QMap<QString, qint64> spent; // ms by kind of action, to see where a slow run went
        for (int step = 0; step < count && !m_failed; ++step) {
            int roll = int(m_rng.bounded(total));
            const Action* chosen = &actions[0];
            for (const Action& a : actions) {
                if (roll < a.weight) {
                    chosen = &a;
                    break;
                }
                roll -= a.weight;
            }
            m_log << QStringLiteral("%1:%2").arg(step).arg(QLatin1String(chosen->name));
            QElapsedTimer took;
            took.start();
            (this->*chosen->run)();
            spent[QLatin1String(chosen->name)] += took.elapsed();
            if (m_failed)
                return;
            checkInvariants();
        }
        qInfo("random actions: %d steps in %lld ms", count, clock.elapsed());
        for (auto it = spent.cbegin(); it != spent.cend(); ++it)
            qInfo("  %7lld ms in %s", it.value(), qPrintable(it.key()));
        // What the operator was told, by kind: a run that never got past an error box tested little.
        QMap<QString, int> told;
        for (const RecordingSink::Shown& box : std::as_const(m_sandbox->sink.shown))
            ++told[box.text.left(40).replace(QLatin1Char('\n'), QLatin1Char(' '))];
        for (auto it = told.cbegin(); it != told.cend(); ++it)
            qInfo("  %5d x %s", it.value(), qPrintable(it.key()));
    }
};

QTEST_MAIN(TestRandomActions)
#include "tst_randomactions.moc"
